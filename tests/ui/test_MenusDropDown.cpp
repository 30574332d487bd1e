#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>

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

// An item that is not shown takes no key: its mnemonic neither opens it
// nor turns the shown item of the same letter into a mere highlight.
TEST(TMenuItemDropDown, AHiddenItemsMnemonicLeavesTheLetterToTheShownOne) {
    TForm form(nullptr);
    auto* menu = new TMainMenu(&form);
    auto* page = new TMenuItem(&form);
    page->Caption = "ページ(&P)";
    menu->Items->Add(page);
    std::vector<std::string> log;
    auto add = [&](const char* caption, const char* name, bool visible) {
        auto* item = new TMenuItem(&form);
        item->Caption = caption;
        item->Visible = visible;
        item->OnClick = [&log, name](TObject*) { log.push_back(name); };
        page->Add(item);
        return item;
    };
    add("次へ(&N)", "next", true);
    TMenuItem* number = add("ページ番号指定(&N)", "number", false);
    form.Menu = menu;
    QMenu* shown = page->SubMenu();
    shown->popup(QPoint(0, 0));
    log.clear();  // the drop-down's own OnClick of the page item
    QTest::keyClick(shown, Qt::Key_N);
    EXPECT_EQ(log, std::vector<std::string>{"next"});
    EXPECT_FALSE(shown->isVisible());
    // Shown again, the item has its letter again (and the two now share it).
    number->Visible = true;
    EXPECT_NE(number->Action()->text().indexOf('&'), -1);
}
