// The body viewer (TBodyViewer) on a host in the main window's manner and
// the body editor (TBodyEditor) with the mail editor's subject field: real
// widgets offscreen, the edit commands through the edit menu.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <string>
#include <vector>

#include "../../Common/ui/DialogTestSupport.h"
#include "BodyEditorForm.h"
#include "BodyViewerForm.h"
#include "ExtCtrls.h"
#include "Menus.h"

namespace {

// A window with an edit menu, a field standing for the mail list (or the
// subject) and a panel for the text.
class Host : public TForm {
public:
    // The client area is 420 by 260. Other sits at the top, Panel fills the rest, and the edit
    // menu hangs from the main menu. The viewer and editor are given Panel to show their text on
    // and Edit1 for their commands.
    Host() : TForm(nullptr) {
        ClientWidth = 420;
        ClientHeight = 260;
        Other = new TEdit(this);
        Other->Align = alTop;
        Other->Parent = this;
        Panel = new TPanel(this);
        Panel->Align = alClient;
        Panel->Parent = this;
        MainMenu1 = new TMainMenu(this);
        Edit1 = new TMenuItem(this);
        Edit1->Caption = "編集(&E)";
        MainMenu1->Items->Add(Edit1);
        Menu = MainMenu1;
    }
    TEdit* Other;
    TPanel* Panel;
    TMainMenu* MainMenu1;
    TMenuItem* Edit1;
};

std::string Text(TRichEditEx* e) { return e->GetText().std(); }

// Sets the start before the length, so for example Select(e, 1, 2) on "Words" selects "or".
void Select(TRichEditEx* e, int start, int length) {
    e->RichEdit->SelStart = start;
    e->RichEdit->SelLength = length;
}

}  // namespace

// --- TBodyViewer -----------------------------------------------------------

TEST(BodyViewer, DeleteAndSelectAllGoToTheTextOnlyWhileItHasTheFocus) {
    struct Case {
        const char* name;
        bool textFocused;
        bool selectAll;  // else Delete
        int deletes, selects;
        const char* selected;  // the viewer's selection afterwards
    };
    // With the list focused, each command goes to its mail handler and the text keeps "or"
    // selected. With the text focused, Delete does nothing on the read-only viewer, and Select all
    // widens the selection from "or" to all of "Words".
    const Case cases[] = {
        {"Delete, focus on the list", false, false, 1, 0, "or"},
        {"Delete, focus on the text", true, false, 0, 0, "or"},
        {"Select all, focus on the list", false, true, 0, 1, "or"},
        {"Select all, focus on the text", true, true, 0, 0, "Words"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        // The last argument true gives the read-only viewer; the editable case below passes false.
        auto* viewer = new TBodyViewer(&host, host.Panel, host.Edit1, true);
        int deletes = 0, selects = 0;
        viewer->OnDeleteMails = [&] { ++deletes; };
        viewer->OnSelectAllMails = [&] { ++selects; };
        host.Show();
        viewer->SetText("Words");
        Select(viewer, 1, 2);
        if (c.textFocused) viewer->RichEdit->SetFocus();
        else host.Other->SetFocus();
        // Checked before the click, so that a focus that failed to move cannot pass as a command
        // result.
        ASSERT_EQ(viewer->Focused, c.textFocused);
        (c.selectAll ? viewer->MenuSelectAll : viewer->MenuDelete)->Click();
        EXPECT_EQ(deletes, c.deletes);
        EXPECT_EQ(selects, c.selects);
        // The viewer is read-only: nothing is ever removed from its text.
        EXPECT_EQ(Text(viewer), "Words");
        EXPECT_EQ(AnsiString(viewer->RichEdit->SelText).std(), c.selected);
        EXPECT_FALSE(viewer->IsModified());
    }
}

TEST(BodyViewer, TheKeyboardShortcutsReachTheMailsFromTheList) {
    Host host;
    auto* viewer = new TBodyViewer(&host, host.Panel, host.Edit1, true);
    int deletes = 0, selects = 0;
    viewer->OnDeleteMails = [&] { ++deletes; };
    viewer->OnSelectAllMails = [&] { ++selects; };
    host.Show();
    host.Other->SetFocus();
    // Ctrl+D and Ctrl+A pressed in the other field reach the mail handlers once each, without
    // going through the menu.
    PressKey(host.Other, Qt::Key_D, Qt::ControlModifier);
    PressKey(host.Other, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(selects, 1);
}

TEST(BodyViewer, AnEditableViewerDeletesTheSelectionAndWithoutHandlersNothingHappens) {
    Host host;
    // With false the text is editable. With the text focused, Delete removes the selection at 2 of
    // length 2, so "abcdef" loses "cd" and becomes "abef".
    auto* viewer = new TBodyViewer(&host, host.Panel, host.Edit1, false);
    host.Show();
    viewer->SetText("abcdef");
    // No handlers set: the mail commands do nothing.
    host.Other->SetFocus();
    viewer->MenuDelete->Click();
    viewer->MenuSelectAll->Click();
    EXPECT_EQ(Text(viewer), "abcdef");
    viewer->RichEdit->SetFocus();
    Select(viewer, 2, 2);
    viewer->MenuDelete->Click();
    EXPECT_EQ(Text(viewer), "abef");
    // Leaving the text keeps its selection and focus state plain.
    viewer->MenuSelectAll->Click();
    host.Other->SetFocus();
    EXPECT_FALSE(viewer->Focused);
    EXPECT_EQ(AnsiString(viewer->RichEdit->SelText).std(), "abef");
}

TEST(BodyViewer, ShowsTheMailOnItsPanel) {
    Host host;
    auto* viewer = new TBodyViewer(&host, host.Panel, host.Edit1, true);
    // The viewer puts its text on the panel it was given, and being read-only it hides Cut and
    // Paste.
    EXPECT_EQ(viewer->RichEdit->Parent, host.Panel);
    EXPECT_FALSE(viewer->MenuCut->Visible);
    EXPECT_FALSE(viewer->MenuPaste->Visible);
    host.Show();
    viewer->SetText("田中様\r\n\r\nいつもお世話になっております。\r\n");
    viewer->SetFontSize(12);
    EXPECT_FALSE(viewer->IsModified());
    SaveFormShot(&host, "BodyViewer");
}

// --- TBodyEditor -----------------------------------------------------------

namespace {

// The mail editor's two fields: the subject ("Other") and the body, with
// some text selected in each.
struct EditorHost {
    // The body editor gets the subject field as its last argument. "Sub" (start 0, length 3) is
    // selected in the subject and "text" (start 5, length 4) in "Body text".
    EditorHost() {
        editor = new TBodyEditor(&host, host.Panel, host.Edit1, false, host.Other);
        host.Show();
        host.Other->Text = "Subject";
        editor->SetText("Body text");
        host.Other->SelStart = 0;
        host.Other->SelLength = 3;
        Select(editor, 5, 4);
    }
    // Gives the focus to the subject (1), the body (2) or neither (0: a
    // third field elsewhere in the window).
    void Focus(int mode) {
        if (mode == 1) host.Other->SetFocus();
        else if (mode == 2) editor->RichEdit->SetFocus();
        else elsewhere->SetFocus();
    }
    std::string Subject() { return AnsiString(host.Other->Text).std(); }
    Host host;
    TBodyEditor* editor;
    // Built in its default initialiser. host is declared first, so &host is already valid here,
    // and the field sits at the bottom of the window as the third place for the focus.
    TEdit* elsewhere = [this] {
        auto* e = new TEdit(&host);
        e->Align = alBottom;
        e->Parent = &host;
        return e;
    }();
};

std::string Clipboard() { return QApplication::clipboard()->text().toStdString(); }

}  // namespace

// A fresh editor starts at FocusMode 0. The order then moves between all three modes in both
// directions, and each change must show at once.
TEST(BodyEditor, TheFocusModeFollowsTheTwoFields) {
    {
        Host host;
        auto* editor = new TBodyEditor(&host, host.Panel, host.Edit1, false, host.Other);
        EXPECT_EQ(editor->FocusMode, 0);
        EXPECT_EQ(editor->RichEdit->Parent, host.Panel);
    }
    EditorHost h;
    EXPECT_EQ(h.editor->EDSubject, h.host.Other);
    const int order[] = {1, 0, 2, 1, 2, 0};
    for (int mode : order) {
        h.Focus(mode);
        EXPECT_EQ(h.editor->FocusMode, mode);
    }
}

TEST(BodyEditor, CommandsActOnTheFocusedField) {
    struct Case {
        const char* name;
        int mode;
        // A pointer to member, so one table drives Copy, Cut, Delete and Paste.
        TMenuItem* TRichEditEx::*item;
        const char* subject;
        const char* body;
        const char* clipboard;
    };
    // The clipboard is reset to "-" before each case, so "-" in the clipboard column means nothing
    // was copied. Pasting "-" over the selection turns "Subject" into "-ject" and "Body text" into
    // "Body -". With mode 0 neither field changes.
    const Case cases[] = {
        {"copy from the subject", 1, &TRichEditEx::MenuCopy, "Subject", "Body text", "Sub"},
        {"copy from the body", 2, &TRichEditEx::MenuCopy, "Subject", "Body text", "text"},
        {"copy with neither", 0, &TRichEditEx::MenuCopy, "Subject", "Body text", "-"},
        {"cut from the subject", 1, &TRichEditEx::MenuCut, "ject", "Body text", "Sub"},
        {"cut from the body", 2, &TRichEditEx::MenuCut, "Subject", "Body ", "text"},
        {"delete in the subject", 1, &TRichEditEx::MenuDelete, "ject", "Body text", "-"},
        {"delete in the body", 2, &TRichEditEx::MenuDelete, "Subject", "Body ", "-"},
        {"delete with neither", 0, &TRichEditEx::MenuDelete, "Subject", "Body text", "-"},
        {"paste into the subject", 1, &TRichEditEx::MenuPaste, "-ject", "Body text", "-"},
        {"paste into the body", 2, &TRichEditEx::MenuPaste, "Subject", "Body -", "-"},
        {"paste with neither", 0, &TRichEditEx::MenuPaste, "Subject", "Body text", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorHost h;
        QApplication::clipboard()->setText("-");
        h.Focus(c.mode);
        (h.editor->*c.item)->Click();
        EXPECT_EQ(h.Subject(), c.subject);
        EXPECT_EQ(Text(h.editor), c.body);
        EXPECT_EQ(Clipboard(), c.clipboard);
    }
}

// Select all with the subject focused selects all of "Subject" and leaves the body's "text"
// selection alone. Typing X then replaces the whole subject, and Undo brings it back.
TEST(BodyEditor, UndoAndSelectAllFollowTheFocusToo) {
    EditorHost h;
    h.Focus(1);
    h.editor->MenuSelectAll->Click();
    EXPECT_EQ(AnsiString(h.host.Other->SelText).std(), "Subject");
    EXPECT_EQ(AnsiString(h.editor->RichEdit->SelText).std(), "text");
    TypeText(h.host.Other, "X");
    EXPECT_EQ(h.Subject(), "X");
    h.editor->MenuUndo->Click();
    EXPECT_EQ(h.Subject(), "Subject");

    h.Focus(2);
    h.editor->PopupSelectAll->Click();  // the context menu goes the same way
    EXPECT_EQ(AnsiString(h.editor->RichEdit->SelText).std(), "Body text");
    TypeText(h.editor->RichEdit, "Y");
    EXPECT_EQ(Text(h.editor), "Y");
    h.editor->MenuUndo->Click();
    EXPECT_EQ(Text(h.editor), "Body text");

    // With the focus elsewhere, Select all and Undo leave both fields as they were.
    h.Focus(0);
    h.editor->MenuSelectAll->Click();
    h.editor->MenuUndo->Click();
    EXPECT_EQ(h.Subject(), "Subject");
    EXPECT_EQ(Text(h.editor), "Body text");
}

// Cut, Copy and Delete are first set to the opposite of the expected state, and the edit menu is
// then shown and hidden. The expected Enabled can therefore only come from what showing the menu
// sets. It depends on the focused field's own selection alone, and with mode 0 the items are
// disabled even though both fields have a selection.
TEST(BodyEditor, TheSelectionItemsFollowTheFocusedFieldsSelection) {
    struct Case {
        const char* name;
        int mode;
        bool subjectSelected, bodySelected;
        bool enabled;
    };
    const Case cases[] = {
        {"neither focused, both selected", 0, true, true, false},
        {"subject focused with a selection", 1, true, false, true},
        {"subject focused, only the body selected", 1, false, true, false},
        {"body focused with a selection", 2, false, true, true},
        {"body focused, only the subject selected", 2, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorHost h;
        h.Focus(c.mode);
        // The subject keeps SelStart 0 from EditorHost, so a length of 3 selects "Sub" and 0
        // selects nothing.
        h.host.Other->SelLength = c.subjectSelected ? 3 : 0;
        Select(h.editor, 5, c.bodySelected ? 4 : 0);
        for (TMenuItem* item : {h.editor->MenuCut, h.editor->MenuCopy, h.editor->MenuDelete}) item->Enabled = !c.enabled;
        h.host.Edit1->SubMenu()->popup(QPoint(0, 0));
        h.host.Edit1->SubMenu()->hide();
        EXPECT_EQ(h.editor->MenuCut->Enabled, c.enabled);
        EXPECT_EQ(h.editor->MenuCopy->Enabled, c.enabled);
        EXPECT_EQ(h.editor->MenuDelete->Enabled, c.enabled);
        // Paste stays enabled in every case, whether or not a selection exists.
        EXPECT_TRUE(h.editor->MenuPaste->Enabled);
        EXPECT_EQ(h.editor->FocusMode, c.mode);
    }
}

// A read-only body ignores Delete, Cut and Paste and hides Cut and Paste, yet Copy still puts the
// selected "only" on the clipboard.
TEST(BodyEditor, AReadOnlyBodyKeepsItsTextButCanBeCopied) {
    Host host;
    auto* editor = new TBodyEditor(&host, host.Panel, host.Edit1, true, host.Other);
    host.Show();
    editor->SetText("Read only");
    editor->RichEdit->SetFocus();
    Select(editor, 5, 4);
    QApplication::clipboard()->setText("-");
    for (TMenuItem* item : {editor->MenuDelete, editor->MenuCut, editor->MenuPaste}) item->Click();
    EXPECT_EQ(Text(editor), "Read only");
    EXPECT_FALSE(editor->MenuCut->Visible);
    EXPECT_FALSE(editor->MenuPaste->Visible);
    editor->MenuCopy->Click();
    EXPECT_EQ(Clipboard(), "only");
}
