/*
 * Tests for TRichEditEx, which moves a rich edit into a host panel and adds undo, cut, copy,
 * paste, delete and select-all commands to the host's edit menu and to its own popup menu.
 * HostForm builds that host, with an item already in the edit menu. captionsOf turns a menu into
 * strings that can be compared. CountingEditor records its overridden calls so the tests can see
 * how both menus and focus changes reach them. The tests cover construction, read-only mode,
 * enabling items when a menu opens, the text commands, the modified flag and deleting the parts in
 * any order.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <memory>

#include "DialogTestSupport.h"
#include "ExtCtrls.h"
#include "RichEditExForm.h"

namespace {

// A host window in the suite's manner: a main menu with an edit menu that
// already holds an item, and a panel for the text.
class HostForm : public TForm {
public:
    // The editor is built last, after the panel and the menu it joins exist. Other is a second
    // control that can take the focus away from the rich edit. With withMenu false, Edit1 stays
    // null and the editor gets no edit menu.
    explicit HostForm(bool withMenu = true, bool readOnly = false) : TForm(nullptr) {
        ClientWidth = 400;
        ClientHeight = 300;
        PanelMain = new TPanel(this);
        PanelMain->Align = alClient;
        PanelMain->Parent = this;
        Other = new TEdit(this);
        Other->Align = alTop;
        Other->Parent = this;
        if (withMenu) {
            MainMenu1 = new TMainMenu(this);
            Edit1 = new TMenuItem(this);
            Edit1->Caption = "編集(&E)";
            MainMenu1->Items->Add(Edit1);
            auto* find = new TMenuItem(this);
            find->Caption = "検索(&F)";
            Edit1->Add(find);
            Menu = MainMenu1;
        }
        Editor = new TRichEditEx(this, PanelMain, Edit1, readOnly);
    }
    TPanel* PanelMain;
    TEdit* Other;
    TMainMenu* MainMenu1 = nullptr;
    TMenuItem* Edit1 = nullptr;
    TRichEditEx* Editor;
};

// Each entry is the caption, then a space and the shortcut text if there is one, then " (hidden)"
// if the item is invisible, so for example "コピー(&C) Ctrl+C".
std::vector<std::string> captionsOf(TMenuItem* menu) {
    std::vector<std::string> r;
    for (int i = 0; i < menu->Count; ++i) {
        TMenuItem* item = menu->Items[i];
        std::string s = item->Caption.std();
        if (item->ShortCut) s += " " + ShortCutToText(item->ShortCut).std();
        if (!item->Visible) s += " (hidden)";
        r.push_back(s);
    }
    return r;
}

// Opens a menu as the user does and closes it again.
void openAndClose(QMenu* menu) {
    // The menu is shown and at once hidden, which is enough to run whatever happens when it opens,
    // such as the editor updating its items.
    menu->popup(QPoint(0, 0));
    menu->hide();
}

// An editor that sends its commands elsewhere and counts focus changes.
class CountingEditor : public TRichEditEx {
public:
    // Each override logs its name in place of the real work, so a call from the edit menu and one
    // from the popup look the same in log.
    CountingEditor(TComponent* owner, TWinControl* parent, TMenuItem* menu) : TRichEditEx(owner, parent, menu, false) {}
    void Copy() override { log.push_back("Copy"); }
    void DoEnter() override { log.push_back("DoEnter"); }
    void DoExit() override { log.push_back("DoExit"); }
    void UpdateEditMenu(TObject*) override { log.push_back("UpdateEditMenu"); }
    std::vector<std::string> log;
};

}  // namespace

TEST(RichEditEx, TheRichEditMovesIntoTheHostAndTheCommandsIntoItsMenus) {
    HostForm host;
    TRichEditEx* ed = host.Editor;
    EXPECT_EQ(Dialogs().Count(), 0u);
    EXPECT_FALSE(ed->Visible);
    EXPECT_EQ(ed->RichEdit->Parent, host.PanelMain);
    EXPECT_EQ(ed->RichEdit->Align, alClient);
    EXPECT_EQ(ed->RichEdit->Owner, static_cast<TComponent*>(ed));
    EXPECT_EQ(ed->RichEdit->ScrollBars, ssVertical);
    EXPECT_EQ(ed->RichEdit->PopupMenu, ed->PopupMenu);
    EXPECT_FALSE(ed->RichEdit->ReadOnly);
    EXPECT_EQ(ed->EditMenu, host.Edit1);
    EXPECT_FALSE(ed->Modified);
    EXPECT_FALSE(ed->Focused);
    // The host's own item stays first and the editor's nine entries follow it, separators
    // included. So MenuUndo is at index 1 and MenuSelectAll at index 9.
    EXPECT_EQ(captionsOf(host.Edit1),
              (std::vector<std::string>{"検索(&F)", "元に戻す(&U) Ctrl+Z", "-", "切り取り(&T) Ctrl+X",
                                        "コピー(&C) Ctrl+C", "貼り付け(&P) Ctrl+V", "-", "削除(&D) Ctrl+D", "-",
                                        "すべて選択(&A) Ctrl+A"}));
    // The popup holds the same nine entries without shortcut text, so PopupDelete is at index 6.
    EXPECT_EQ(captionsOf(ed->PopupMenu->Items),
              (std::vector<std::string>{"元に戻す(&U)", "-", "切り取り(&T)", "コピー(&C)", "貼り付け(&P)", "-",
                                        "削除(&D)", "-", "すべて選択(&A)"}));
    EXPECT_EQ(host.Edit1->Items[1], ed->MenuUndo);
    EXPECT_EQ(host.Edit1->Items[9], ed->MenuSelectAll);
    EXPECT_EQ(ed->PopupMenu->Items->Items[6], ed->PopupDelete);
    EXPECT_EQ(ed->MenuCut->Owner, static_cast<TComponent*>(ed));
    host.Show();
    SaveFormShot(&host, "RichEditExHost");
}

TEST(RichEditEx, WithoutAnEditMenuOnlyTheContextMenuIsMade) {
    HostForm host(false);
    TRichEditEx* ed = host.Editor;
    EXPECT_EQ(ed->EditMenu, nullptr);
    EXPECT_EQ(ed->MenuCut, nullptr);
    EXPECT_EQ(ed->PopupMenu->Items->Count, 9);
    // Without an edit menu the Menu items are null, and these calls must not touch them. The popup
    // items keep their enabled state.
    ed->EnableSelectionMenu(false);  // nothing to do
    ed->UpdateEditMenu(ed);
    EXPECT_TRUE(ed->PopupCut->Enabled);
}

TEST(RichEditEx, AReadOnlyEditorHidesCutAndPaste) {
    HostForm host(true, true);
    TRichEditEx* ed = host.Editor;
    EXPECT_TRUE(ed->RichEdit->ReadOnly);
    for (TMenuItem* menu : {host.Edit1, ed->PopupMenu->Items}) {
        for (int i = 0; i < menu->Count; ++i) {
            TMenuItem* item = menu->Items[i];
            // Only the four cut and paste items are hidden, in both menus. Undo, copy, delete and
            // select all stay visible.
            bool hidden = item == ed->MenuCut || item == ed->MenuPaste || item == ed->PopupCut || item == ed->PopupPaste;
            EXPECT_EQ(item->Visible, !hidden) << item->Caption.c_str();
        }
    }
}

TEST(RichEditEx, TheMenusFollowTheSelectionWhenTheyOpen) {
    HostForm host;
    TRichEditEx* ed = host.Editor;
    ed->SetText("abc def");
    openAndClose(ed->PopupMenu->Items->SubMenu());
    ed->PopupMenu->Popup(0, 0);
    ed->PopupMenu->Items->SubMenu()->hide();
    // With no selection, cut, copy and delete are off, while undo, paste and select all stay on.
    EXPECT_FALSE(ed->PopupCut->Enabled);
    EXPECT_FALSE(ed->PopupCopy->Enabled);
    EXPECT_FALSE(ed->PopupDelete->Enabled);
    EXPECT_TRUE(ed->PopupUndo->Enabled);
    EXPECT_TRUE(ed->PopupPaste->Enabled);
    EXPECT_TRUE(ed->PopupSelectAll->Enabled);
    openAndClose(host.Edit1->SubMenu());  // opening the host's edit menu
    EXPECT_FALSE(ed->MenuCut->Enabled);
    EXPECT_FALSE(ed->MenuCopy->Enabled);
    EXPECT_FALSE(ed->MenuDelete->Enabled);
    EXPECT_TRUE(ed->MenuPaste->Enabled);

    ed->RichEdit->SelStart = 0;
    ed->RichEdit->SelLength = 3;
    ed->PopupMenu->Popup(0, 0);
    ed->PopupMenu->Items->SubMenu()->hide();
    EXPECT_TRUE(ed->PopupCut->Enabled);
    EXPECT_TRUE(ed->PopupCopy->Enabled);
    EXPECT_TRUE(ed->PopupDelete->Enabled);
    openAndClose(host.Edit1->SubMenu());
    EXPECT_TRUE(ed->MenuCut->Enabled);
    EXPECT_TRUE(ed->MenuCopy->Enabled);
    EXPECT_TRUE(ed->MenuDelete->Enabled);
    // This switches only the edit menu's selection items, so the popup copy item stays enabled.
    ed->EnableSelectionMenu(false);
    EXPECT_FALSE(ed->MenuCopy->Enabled);
    EXPECT_TRUE(ed->PopupCopy->Enabled);  // only the edit menu
}

TEST(RichEditEx, TheCommandsWorkOnTheText) {
    HostForm host;
    host.Show();
    TRichEditEx* ed = host.Editor;
    ed->SetText("abc");
    // The sequence traces the text: select all and copy put "abc" on the clipboard, delete leaves
    // "", two pastes give "abcabc", cutting the first three gives "abc" and undo restores
    // "abcabc".
    ed->MenuSelectAll->Click();
    EXPECT_EQ(ed->RichEdit->SelText, "abc");
    ed->PopupCopy->Click();
    EXPECT_EQ(QApplication::clipboard()->text(), "abc");
    ed->MenuDelete->Click();
    EXPECT_EQ(ed->GetText(), "");
    ed->PopupPaste->Click();
    ed->MenuPaste->Click();
    EXPECT_EQ(ed->GetText(), "abcabc");
    ed->RichEdit->SelStart = 0;
    ed->RichEdit->SelLength = 3;
    ed->MenuCut->Click();
    EXPECT_EQ(ed->GetText(), "abc");
    ed->MenuUndo->Click();
    EXPECT_EQ(ed->GetText(), "abcabc");
    ed->SetSelText("日本");  // at the caret, nothing selected
    ed->RichEdit->SelStart = 0;
    ed->RichEdit->SelLength = 0;
    ed->SetSelText("[");
    // Pos is 1-based, so "[" inserted with the caret at 0 is found at position 1.
    EXPECT_EQ(ed->GetText().Pos("["), 1);
    // The shortcuts through the keyboard: select all, then delete.
    ed->RichEdit->SetFocus();
    // Ctrl+A then Ctrl+D through the keyboard empty the text, which shows the shortcuts reach the
    // commands while the rich edit has focus.
    PressKey(ed->RichEdit, Qt::Key_A, Qt::ControlModifier);
    PressKey(ed->RichEdit, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(ed->GetText(), "");
}

// SetText and SetFontSize leave the flag as it is, whether it is clear or set. Typing, and
// assigning the rich edit's Text directly, both set it.
TEST(RichEditEx, ModifiedFollowsTheEditsButNotSetTextOrTheFontSize) {
    HostForm host;
    host.Show();
    TRichEditEx* ed = host.Editor;
    ed->SetText("本文");
    EXPECT_FALSE(ed->IsModified());
    EXPECT_EQ(ed->GetText(), "本文");
    ed->RichEdit->SetFocus();
    TypeText(ed->RichEdit, "x");
    EXPECT_TRUE(ed->IsModified());
    ed->ClearModified();
    EXPECT_FALSE(ed->IsModified());
    ed->SetFontSize(14);
    EXPECT_EQ(ed->RichEdit->Font->Size, 14);
    EXPECT_FALSE(ed->IsModified());
    ed->RichEdit->Text = "by the program";
    EXPECT_TRUE(ed->IsModified());
    ed->SetFontSize(9);
    EXPECT_TRUE(ed->IsModified());
}

TEST(RichEditEx, OverridesServeBothMenusAndTheFocusIsTracked) {
    HostForm host(true);
    // Deleting the editor takes its items out of the host's menu and its rich edit out of the
    // panel. That leaves room for a second editor on the same host.
    delete host.Editor;
    EXPECT_EQ(host.Edit1->Count, 1);  // the host's own item is left
    EXPECT_EQ(host.PanelMain->ControlCount, 0);
    auto* ed = new CountingEditor(&host, host.PanelMain, host.Edit1);
    host.Editor = ed;
    host.Show();
    host.Other->SetFocus();
    ed->log.clear();
    ed->MenuCopy->Click();
    ed->PopupCopy->Click();
    ed->RichEdit->SetFocus();
    EXPECT_TRUE(ed->Focused);
    host.Other->SetFocus();
    EXPECT_FALSE(ed->Focused);
    openAndClose(host.Edit1->SubMenu());
    // The two Copy entries come one from each menu. DoEnter and DoExit follow the focus into the
    // rich edit and out again, and opening the host's edit menu calls UpdateEditMenu.
    EXPECT_EQ(ed->log, (std::vector<std::string>{"Copy", "Copy", "DoEnter", "DoExit", "UpdateEditMenu"}));
}

TEST(RichEditEx, TheHostMayLetGoOfItsPartsInAnyOrder) {
    {
        // The host's panel first: the rich edit goes with it.
        HostForm host;
        // When the panel is deleted the rich edit goes with it and RichEdit becomes null. Deleting
        // the editor after that still removes its edit-menu items.
        delete host.PanelMain;
        EXPECT_EQ(host.Editor->RichEdit, nullptr);
        delete host.Editor;
        EXPECT_EQ(host.Edit1->Count, 1);
    }
    {
        // The host's edit menu first: the editor forgets its items.
        HostForm host;
        // After the edit menu is deleted the editor's EditMenu and Menu item pointers are null.
        // Later calls skip them, and the text still works.
        delete host.Edit1;  // with the commands in it
        EXPECT_EQ(host.Editor->EditMenu, nullptr);
        EXPECT_EQ(host.Editor->MenuCut, nullptr);
        host.Editor->EnableSelectionMenu(true);
        host.Editor->SetText("still works");
        EXPECT_EQ(host.Editor->GetText(), "still works");
    }
    {
        // The whole host: the editor is deleted with it.
        auto* host = new HostForm;
        host->Editor->SetText("x");
        // The host owns the editor, so deleting the host deletes the editor with it.
        delete host;
    }
    EXPECT_EQ(Dialogs().Count(), 0u);
}
