/*
 * Tests the common controls. A page control's active page, tab bar, change events, hidden tabs,
 * page order and FindNextPage. Status bar panels and docking. Progress bar clamping, stepping and
 * deferred painting. Rich edit lines and clipboard, speed button groups, the New* factory helpers,
 * and a composed dialog whose layout is checked and optionally saved as a picture. PagesTest
 * builds a shown form with three sheets for each test and deletes it afterwards; the form owns the
 * page control and sheets.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QProgressBar>
#include <QTabBar>
#include <QTextEdit>

#include "Buttons.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "StdCtrls.h"
#include "TestSupport.h"
#include "UiSupport.h"

namespace {

class PagesTest : public ::testing::Test {
protected:
    PagesTest() : form(new TForm(nullptr)) {
        pages = new TPageControl(form);
        pages->Parent = form;
        pages->Align = alClient;
        for (const char* caption : {"基本", "SMTP", "POP"}) {
            auto* sheet = new TTabSheet(form);
            sheet->Caption = caption;
            sheet->PageControl = pages;
            sheets.push_back(sheet);
        }
        form->Show();
    }
    ~PagesTest() override { delete form; }
    // The page control's own QTabBar, found as the first QTabBar child of its widget; tests read
    // tab order, text and count from it.
    QTabBar* bar() const { return pages->Widget()->findChild<QTabBar*>(); }
    TForm* form;
    TPageControl* pages;
    std::vector<TTabSheet*> sheets;
};

}  // namespace

// Setting the active page from code swaps which sheet is visible and moves the tab bar to match.
// OnChange is kept for the user's changes only, so the count stays 0.
TEST_F(PagesTest, OnlyTheActivePageIsVisibleAndSettingItFiresNoEvent) {
    int changes = 0;
    pages->OnChange = [&](TObject*) { ++changes; };
    EXPECT_EQ(pages->PageCount, 3);
    EXPECT_EQ(pages->ActivePage, sheets[0]);
    EXPECT_TRUE(sheets[0]->Visible);
    EXPECT_FALSE(sheets[1]->Visible);
    pages->ActivePageIndex = 2;
    EXPECT_EQ(pages->ActivePage, sheets[2]);
    EXPECT_FALSE(sheets[0]->Visible);
    EXPECT_TRUE(sheets[2]->Visible);
    EXPECT_EQ(bar()->currentIndex(), 2);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(pages->Pages[1]->Caption, "SMTP");
    EXPECT_EQ(sheets[1]->PageIndex, 1);
}

TEST_F(PagesTest, NewTabSheetAddsANamedPageLast) {
    // Arguments are owner, page control, component name and caption. The new page goes last, at
    // index 3, and the active page does not change.
    TTabSheet* sheet = NewTabSheet(form, pages, "TabSheetDetails", "詳細設定");
    EXPECT_EQ(sheet->Owner, form);
    EXPECT_EQ(sheet->Name, "TabSheetDetails");
    EXPECT_EQ(sheet->PageControl, pages);
    EXPECT_EQ(sheet->PageIndex, 3);
    EXPECT_EQ(pages->ActivePage, sheets[0]);
    EXPECT_FALSE(sheet->Visible);
    ASSERT_EQ(bar()->count(), 4);
    EXPECT_EQ(bar()->tabText(3), QString::fromStdU16String(u"詳細設定"));
}

TEST_F(PagesTest, AClickOnATabAsksAndTellsTheOwner) {
    std::vector<std::string> log;
    bool allow = false;
    pages->OnChanging = [&](TObject*, bool& allowChange) {
        log.push_back("changing");
        allowChange = allow;
    };
    pages->OnChange = [&](TObject*) { log.push_back("change"); };
    // Setting the tab bar's index stands for a click on a tab. OnChanging refuses the first
    // change, so the bar snaps back to 0 and no OnChange follows. The second change is allowed,
    // and the log reads changing, changing, change.
    bar()->setCurrentIndex(1);
    EXPECT_EQ(pages->ActivePage, sheets[0]);
    EXPECT_EQ(bar()->currentIndex(), 0);
    allow = true;
    bar()->setCurrentIndex(1);
    EXPECT_EQ(pages->ActivePage, sheets[1]);
    EXPECT_EQ(log, (std::vector<std::string>{"changing", "changing", "change"}));
}

TEST_F(PagesTest, HiddenTabsCanStillBeTheActivePage) {
    // With every tab hidden, the tab bar itself is hidden.
    for (TTabSheet* s : sheets) s->TabVisible = false;
    EXPECT_FALSE(bar()->isVisibleTo(pages->Widget()));
    pages->ActivePage = sheets[1];
    EXPECT_TRUE(sheets[1]->Visible);
    // TabIndex counts only shown tabs: sheet 1's tab is hidden, so it is -1 although its page is
    // active. Sheet 2, once alone in being shown, becomes tab 0.
    EXPECT_EQ(sheets[1]->TabIndex, -1);
    sheets[2]->TabVisible = true;
    EXPECT_EQ(sheets[2]->TabIndex, 0);
    EXPECT_EQ(bar()->count(), 1);
    // The page fills the control when no tab shows.
    sheets[2]->TabVisible = false;
    EXPECT_EQ(sheets[1]->Width, pages->Width);
    EXPECT_EQ(sheets[1]->Height, pages->Height);
}

TEST_F(PagesTest, PagesMoveAndGo) {
    // Moving sheet 2 to index 0 reorders the pages and the tabs alike, so tab 0 reads "POP".
    sheets[2]->PageIndex = 0;
    EXPECT_EQ(pages->Pages[0], sheets[2]);
    EXPECT_EQ(bar()->tabText(0), "POP");
    pages->ActivePage = sheets[0];
    EXPECT_EQ(pages->FindNextPage(sheets[0], true, true), sheets[1]);
    EXPECT_EQ(pages->FindNextPage(sheets[1], true, true), sheets[2]);
    // Deleting a sheet takes it out of the control, leaving two pages; another page becomes active
    // and visible.
    delete sheets[0];
    EXPECT_EQ(pages->PageCount, 2);
    ASSERT_NE(pages->ActivePage, nullptr);
    EXPECT_TRUE(pages->ActivePage->Visible);
    // Controls on a page that is not active cannot take the focus.
    auto* edit = new TEdit(form);
    edit->Parent = sheets[1];
    pages->ActivePage = sheets[2];
    EXPECT_FALSE(edit->CanFocus());
    pages->ActivePage = sheets[1];
    EXPECT_TRUE(edit->CanFocus());
}

TEST_F(PagesTest, FindNextPageGoesRoundInEitherDirection) {
    // sheets: 0 "基本", 1 "SMTP" (tab hidden), 2 "POP"
    sheets[1]->TabVisible = false;
    struct Case {
        int from;  // -1: no current page
        bool forward;
        bool checkTabVisible;
        int expected;
    };
    const Case cases[] = {
        {0, true, false, 1},  {2, true, false, 0},  {0, false, false, 2}, {2, false, false, 1},
        {0, true, true, 2},   {2, false, true, 0},  {-1, true, false, 0}, {-1, false, false, 2},
        {1, true, true, 2},   {1, false, true, 0},
    };
    for (const Case& c : cases) {
        TTabSheet* from = c.from < 0 ? nullptr : sheets[c.from];
        // Two rows traced: from sheet 0 forward, with only shown tabs, sheet 1 is skipped and
        // sheet 2 comes next. With no current page (-1), forward gives the first page and backward
        // the last.
        EXPECT_EQ(pages->FindNextPage(from, c.forward, c.checkTabVisible), sheets[c.expected])
            << c.from << (c.forward ? " forward" : " backward") << (c.checkTabVisible ? " visible" : "");
    }
    // The current page is tried last; with no other tab shown it is the one.
    sheets[2]->TabVisible = false;
    // Only sheet 0's tab is shown, so the search wraps back round to sheet 0 itself. Once that one
    // is hidden too, nothing qualifies and the result is null.
    EXPECT_EQ(pages->FindNextPage(sheets[0], true, true), sheets[0]);
    sheets[0]->TabVisible = false;
    EXPECT_EQ(pages->FindNextPage(sheets[0], true, true), nullptr);
    TPageControl empty(nullptr);
    EXPECT_EQ(empty.FindNextPage(nullptr, true, false), nullptr);
}

TEST(TStatusBar, PanelsAndSimpleText) {
    TForm form(nullptr);
    form.ClientWidth = 300;
    form.ClientHeight = 200;
    auto* bar = new TStatusBar(&form);
    bar->Parent = &form;
    // A new status bar docks at the bottom without being told: 200 high client, so its bottom edge
    // is at 200.
    EXPECT_EQ(bar->Align, alBottom);
    EXPECT_EQ(bar->Top + bar->Height, 200);
    TStatusPanel* first = bar->Panels->Add();
    first->Width = 120;
    first->Text = "送信中";
    bar->Panels->Add()->Text = "3/10";
    EXPECT_EQ(bar->Panels->Count, 2);
    EXPECT_EQ(bar->Panels->Items[1]->Text, "3/10");
    EXPECT_EQ(bar->ShownText(0), "送信中");
    bar->SimplePanel = true;
    bar->SimpleText = "待機中";
    // With SimplePanel on, panel 0 shows SimpleText and every other panel shows nothing. The
    // panels themselves keep their texts.
    EXPECT_EQ(bar->ShownText(0), "待機中");
    EXPECT_EQ(bar->ShownText(1), "");
    bar->Panels->Delete(0);
    // Deleting the first panel renumbers the rest, so the former "3/10" panel has Index 0.
    EXPECT_EQ(bar->Panels->Items[0]->Index, 0);
}

TEST(TStatusBar, NewStatusBarSitsAtTheBottomBelowLaterBottomPanels) {
    TForm form(nullptr);
    form.ClientWidth = 300;
    form.ClientHeight = 200;
    // The status bar is made before the bottom panel, yet stays below it: the panel's bottom edge
    // meets the bar's top.
    TStatusBar* simple = NewStatusBar(&form, &form, "StatusBar");
    TPanel* panel = NewPanel(&form, &form, "PanelBottom");
    panel->SetBounds(0, 140, 300, 41);
    panel->Align = alBottom;
    EXPECT_EQ(simple->Owner, &form);
    EXPECT_EQ(simple->Parent, &form);
    EXPECT_EQ(simple->Name, "StatusBar");
    EXPECT_TRUE(simple->SimplePanel);
    EXPECT_EQ(simple->Align, alBottom);
    EXPECT_EQ(simple->Top + simple->Height, 200);
    EXPECT_EQ(panel->Top + panel->Height, simple->Top);
    // The last argument false gives a bar with panels instead of a simple one. Parented to the
    // 41-high panel, it docks at that panel's bottom, 41.
    TStatusBar* paneled = NewStatusBar(&form, panel, "StatusPanels", false);
    EXPECT_FALSE(paneled->SimplePanel);
    EXPECT_EQ(paneled->Top + paneled->Height, 41);
}

TEST(TProgressBar, PositionStaysInRangeAndStepItStartsOver) {
    TProgressBar bar(nullptr);
    bar.Max = 25;
    // Position is clamped to 0..Max: 40 becomes 25 and -1 becomes 0.
    bar.Position = 40;
    EXPECT_EQ(bar.Position, 25);
    bar.Position = -1;
    EXPECT_EQ(bar.Position, 0);
    // Step starts at 10: two steps go 0, 10, 20. A third would pass Max 25, so it starts over at
    // 0. Then Step 5 after StepBy(3) gives 3 + 5 = 8.
    bar.StepIt();
    bar.StepIt();
    EXPECT_EQ(bar.Position, 20);
    bar.StepIt();
    EXPECT_EQ(bar.Position, 0);
    bar.Step = 5;
    bar.StepBy(3);
    bar.StepIt();
    EXPECT_EQ(bar.Position, 8);
}

// A bar moved many times between two passes of the event loop is painted
// once, with the last position, at the next pass: never on the spot.
TEST(TProgressBar, MovesArePaintedAtTheNextPassOfTheEventLoop) {
    TForm form(nullptr);
    auto* bar = new TProgressBar(&form);
    bar->Parent = &form;
    bar->Max = 1000;
    form.Show();
    // The paints of showing the form are run before counting starts, so only the moves are
    // counted.
    QCoreApplication::processEvents();
    struct Paints : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++count;
            return false;
        }
    } paints;
    bar->Widget()->installEventFilter(&paints);
    // Nine moves with no event loop in between cause no paint on the spot. The single pass that
    // follows paints once or twice, and the widget ends at 900.
    for (int p = 100; p <= 900; p += 100) bar->Position = p;
    EXPECT_EQ(paints.count, 0);
    QCoreApplication::processEvents();
    EXPECT_GE(paints.count, 1);
    EXPECT_LE(paints.count, 2);
    EXPECT_EQ(static_cast<QProgressBar*>(bar->Widget())->value(), 900);
    // paints is declared after form and so is destroyed first; the filter is removed so the widget
    // never refers to it afterwards.
    bar->Widget()->removeEventFilter(&paints);
}

TEST(TRichEdit, LinesAndEditingCommands) {
    TForm form(nullptr);
    auto* rich = new TRichEdit(&form);
    rich->Parent = &form;
    rich->Lines->Add("one@example.jp");
    rich->Lines->Add("");
    rich->Lines->Add("二行目");
    EXPECT_EQ(rich->Lines->Count, 3);
    // Text joins the lines with CRLF, the last line included; the empty middle line gives the
    // double CRLF.
    EXPECT_EQ(rich->Text, "one@example.jp\r\n\r\n二行目\r\n");
    EXPECT_TRUE(rich->Modified);
    rich->Modified = false;
    rich->SelectAll();
    // Cutting everything leaves no lines. Pasting brings all three back and marks the control
    // modified, after Modified was cleared.
    rich->CutToClipboard();
    EXPECT_EQ(rich->Lines->Count, 0);
    rich->PasteFromClipboard();
    EXPECT_EQ(rich->Lines->Strings[2], "二行目");
    EXPECT_TRUE(rich->Modified);
    // Pasted rich text arrives as plain text.
    EXPECT_FALSE(static_cast<QTextEdit*>(rich->Widget())->acceptRichText());
}

TEST(TSpeedButton, ButtonsOfAGroupGoDownOneAtATime) {
    TForm form(nullptr);
    auto* a = new TSpeedButton(&form);
    a->Parent = &form;
    a->GroupIndex = 1;
    auto* b = new TSpeedButton(&form);
    b->Parent = &form;
    b->GroupIndex = 1;
    int clicks = 0;
    b->OnClick = [&](TObject*) { ++clicks; };
    // Buttons sharing a GroupIndex behave as radio buttons: clicking b raises a, and the click
    // fires OnClick once.
    a->Down = true;
    b->Click();
    EXPECT_FALSE(a->Down);
    EXPECT_TRUE(b->Down);
    EXPECT_EQ(clicks, 1);
    b->Down = false;  // the last one down stays down
    EXPECT_TRUE(b->Down);
    b->AllowAllUp = true;
    b->Down = false;
    EXPECT_FALSE(b->Down);
    auto* single = new TSpeedButton(&form);
    single->Down = true;  // no group: never down
    EXPECT_FALSE(single->Down);
}

TEST(TSpeedButton, NewToolButtonIsFlatAndShowsItsHintOnlyWhenGivenOne) {
    TForm form(nullptr);
    form.ShowHint = false;
    // Arguments are owner, parent, name, caption, hint, then left, top, width and height.
    TSpeedButton* hinted = NewToolButton(&form, &form, "TBNew", "新規", "[新規作成]", 4, 2, 64, 30);
    TSpeedButton* plain = NewToolButton(&form, &form, "TBBack", "前へ", "", 72, 2, 39, 38);
    EXPECT_EQ(hinted->Owner, &form);
    EXPECT_EQ(hinted->Parent, &form);
    EXPECT_EQ(hinted->Name, "TBNew");
    EXPECT_EQ(hinted->Caption, "新規");
    EXPECT_TRUE(hinted->Flat);
    EXPECT_EQ(hinted->Hint, "[新規作成]");
    // A given hint turns ShowHint on even though the form's ShowHint is false.
    EXPECT_TRUE(hinted->ShowHint);
    EXPECT_EQ(std::vector<int>({hinted->Left, hinted->Top, hinted->Width, hinted->Height}),
              std::vector<int>({4, 2, 64, 30}));
    EXPECT_TRUE(plain->Flat);
    EXPECT_EQ(plain->Hint, "");
    // With no hint, the button keeps following its window's ShowHint, which is false here.
    EXPECT_TRUE(plain->ParentShowHint);  // follows its window's setting
    EXPECT_FALSE(plain->ShowHint);
    EXPECT_EQ(std::vector<int>({plain->Left, plain->Top, plain->Width, plain->Height}),
              std::vector<int>({72, 2, 39, 38}));
}

TEST(FormPictures, AnAccountEditorLikeForm) {
    TForm form(nullptr);
    form.Caption = "アカウントの編集";
    form.BorderStyle = bsDialog;
    form.ClientWidth = 420;
    form.ClientHeight = 300;
    auto* bottom = new TPanel(&form);
    bottom->SetBounds(0, 260, 420, 40);
    bottom->Parent = &form;
    bottom->Align = alBottom;
    bottom->Color = clWhite;
    bottom->BevelOuter = bvNone;
    auto* ok = new TButton(&form);
    ok->Caption = "OK(&O)";
    ok->SetBounds(250, 8, 75, 25);
    ok->Parent = bottom;
    auto* cancel = new TButton(&form);
    cancel->Caption = "キャンセル";
    cancel->SetBounds(330, 8, 75, 25);
    cancel->Parent = bottom;
    auto* pages = new TPageControl(&form);
    pages->Parent = &form;
    pages->Align = alClient;
    auto* basic = new TTabSheet(&form);
    basic->Caption = "基本";
    basic->PageControl = pages;
    auto* smtp = new TTabSheet(&form);
    smtp->Caption = "SMTP";
    smtp->PageControl = pages;
    auto* label = new TLabel(&form);
    label->Caption = "アカウント設定名(&A)";
    label->SetBounds(12, 12, 100, 13);
    label->Parent = basic;
    auto* name = new TEdit(&form);
    name->SetBounds(12, 30, 250, 21);
    name->Parent = basic;
    name->Text = "会社";
    label->FocusControl = name;
    auto* group = new TGroupBox(&form);
    group->Caption = "送信者の情報";
    group->SetBounds(12, 64, 380, 100);
    group->Parent = basic;
    auto* check = new TCheckBox(&form);
    check->Caption = "このサーバーには認証が必要(&A)";
    check->SetBounds(12, 24, 250, 17);
    check->Parent = group;
    check->Checked = true;
    auto* combo = new TComboBox(&form);
    combo->SetBounds(12, 52, 200, 21);
    combo->Parent = group;
    combo->Items->Add("既定のアカウント");
    combo->ItemIndex = 0;
    auto* status = new TStatusBar(&form);
    status->Parent = &form;
    status->SimplePanel = true;
    status->SimpleText = "準備完了";
    auto* list = new TListBox(&form);
    list->SetBounds(12, 12, 200, 80);
    list->Parent = smtp;
    list->Items->CommaText = "smtp.example.jp,mail.example.jp";
    EXPECT_GT(name->Top, label->Top);
    // Made at the top, the status bar docks above the bottom panel, whose
    // bottom edge is lower; moved down, it docks at the very bottom.
    EXPECT_EQ(bottom->Top, 300 - 40);
    // The status bar is made after the bottom panel, so it docks above it: 300 - 40 - 19 = 241, a
    // bar 19 high.
    EXPECT_EQ(status->Top, 300 - 40 - 19);
    // Moving the bar past the bottom panel re-docks it at the very bottom, at 281. The panel moves
    // up to 241, and the page control fills the remaining 241 rows.
    status->Top = 1000;
    EXPECT_EQ(status->Top, 300 - 19);
    EXPECT_EQ(bottom->Top, 300 - 19 - 40);
    EXPECT_EQ(pages->Height, 300 - 19 - 40);
    // Writes a picture only when CORVANE_FORM_SHOTS is set, and its result is not checked, so the
    // test passes either way.
    SaveFormShot(&form, "AccountEditorLike");
}
