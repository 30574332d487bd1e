#include <gtest/gtest.h>

#include <QMenu>

#include "FormsUI.h"
#include "Menus.h"
#include "TestSupport.h"
#include "UiSupport.h"

TEST(TMenuItemDropDown, AnItemFiresOnClickWhenItsItemsDropDown) {
    TForm form(nullptr);
    auto* menu = new TMainMenu(&form);
    auto* edit = new TMenuItem(&form);
    edit->Caption = "編集(&E)";
    menu->Items->Add(edit);
    auto* cut = new TMenuItem(&form);
    cut->Caption = "切り取り(&T)";
    edit->Add(cut);
    form.Menu = menu;
    std::vector<std::string> log;
    edit->OnClick = [&](TObject*) {
        log.push_back("edit");
        cut->Enabled = false;  // brought up to date before the items show
    };
    cut->OnClick = [&](TObject*) { log.push_back("cut"); };
    edit->SubMenu()->popup(QPoint(0, 0));
    EXPECT_EQ(log, std::vector<std::string>{"edit"});
    EXPECT_FALSE(cut->Enabled);
    edit->SubMenu()->hide();
    // A disabled item does not.
    edit->Enabled = false;
    edit->SubMenu()->popup(QPoint(0, 0));
    edit->SubMenu()->hide();
    EXPECT_EQ(log, std::vector<std::string>{"edit"});

    // The popup menu's own root has no OnClick to fire; OnPopup serves.
    TPopupMenu popup(&form);
    auto* item = new TMenuItem(&form);
    popup.Items->Add(item);
    int popups = 0;
    popup.OnPopup = [&](TObject*) { ++popups; };
    popup.Popup(0, 0);
    popup.Items->SubMenu()->hide();
    EXPECT_EQ(popups, 1);
}
