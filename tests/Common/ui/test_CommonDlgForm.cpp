/*
 * Checks the TCommonDlg base through small subclasses: the frame it builds around a content panel,
 * buttons created from bit flags, how buttons and the Enter and Esc keys reach OKClick and
 * ModalResult, the first focus, and the message boxes it raises. Each subclass that has content
 * builds its controls first and only then calls InitDialog and DoCreate, so the base can find the
 * content panel among the form's children. The fixture queues a hook with WhileModal and then
 * calls ShowModal, so each hook runs while the modal loop is active. Dialogs() holds the message
 * boxes raised, which the tests count and inspect. The last test covers TWinControlList, which
 * flattens nested containers into a list of controls.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "ComCtrls.h"
#include "CommonDlgForm.h"
#include "DateTimePicker.h"
#include "DialogTestSupport.h"
#include "WinControlList.h"

namespace {

// A dialog in the suite's manner: a content panel with a label, an edit,
// a drop-down list and a memo.
class SampleDlg : public TCommonDlg {
public:
    // The content panel is 455 x 282; the frame adds the bottom strip below it, and InitDialog
    // moves the panel onto PanelBase.
    explicit SampleDlg(TComponent* owner) : TCommonDlg(owner) {
        Caption = "SampleDlg";
        PanelMain = new TPanel(this);
        PanelMain->Name = "PanelMain";
        PanelMain->SetBounds(0, 0, 455, 282);
        PanelMain->Parent = this;
        Label = new TLabel(this);
        Label->Caption = "名前(&N)";
        Label->Left = 8;
        Label->Top = 12;
        Label->Parent = PanelMain;
        Edit = new TEdit(this);
        Edit->Name = "Edit";
        Edit->SetBounds(80, 8, 200, 21);
        Edit->Parent = PanelMain;
        Combo = new TComboBox(this);
        Combo->Name = "Combo";
        Combo->Style = csDropDownList;
        Combo->SetBounds(80, 40, 200, 21);
        Combo->Parent = PanelMain;
        Combo->Items->Add("いち");
        Combo->Items->Add("に");
        Combo->ItemIndex = 0;
        Memo = new TMemo(this);
        Memo->Name = "Memo";
        Memo->SetBounds(80, 72, 200, 100);
        Memo->Parent = PanelMain;
        // All content must exist by now: InitDialog searches the form for the content panel, and
        // EmptyDlg below shows the report when there is none.
        InitDialog();
        DoCreate();
    }
    AnsiString ClassName() const override { return "SampleDlg"; }
    // Every call is counted; returning false keeps the dialog open, as
    // ARefusingOKClickKeepsTheDialogOpen relies on.
    bool OKClick() override {
        ++okClicks;
        return accept;
    }
    // Records whether the edit already has the focus, so a test can tell that focusing happens
    // before ShowData.
    void ShowData() override { log.push_back(std::string("ShowData") + (Edit->Focused() ? " edit focused" : "")); }
    void AfterShowData() override { log.push_back("AfterShowData"); }
    void HelpClick() override { ++helpClicks; }
    // When false, neither Enter nor Esc acts on the dialog (see
    // TheFlagsAndIsAllowShortcutTurnTheKeysOff).
    bool IsAllowShortcut() override { return allowShortcut; }

    TPanel* PanelMain;
    TLabel* Label;
    TEdit* Edit;
    TComboBox* Combo;
    TMemo* Memo;
    bool accept = true;
    bool allowShortcut = true;
    int okClicks = 0;
    int helpClicks = 0;
    // Entries in call order, compared as a whole by the focus and warning tests.
    std::vector<std::string> log;
};

// A dialog that overrides nothing.
class BareDlg : public TCommonDlg {
public:
    // Overrides neither ShowData nor OKClick, so showing it and pressing Enter run the base
    // versions, which report by message box.
    explicit BareDlg(TComponent* owner) : TCommonDlg(owner) {
        auto* panel = new TPanel(this);
        panel->Name = "PanelMain";
        panel->Parent = this;
        InitDialog();
        DoCreate();
    }
    AnsiString ClassName() const override { return "TBareDlg"; }
};

// A dialog whose OKClick accepts and counts its calls, with no data to show.
class AcceptingDlg : public TCommonDlg {
public:
    using TCommonDlg::TCommonDlg;
    // Always accepts; the empty ShowData keeps the base from reporting on each show.
    bool OKClick() override {
        ++okClicks;
        return true;
    }
    void ShowData() override {}
    int okClicks = 0;
};

// A dialog that forgot its content panel.
class EmptyDlg : public AcceptingDlg {
public:
    // The edit sits straight on the form, so the base finds no content panel and reports it while
    // the dialog is being built.
    explicit EmptyDlg(TComponent* owner) : AcceptingDlg(owner) {
        Edit = new TEdit(this);  // on the form itself: not a content panel
        Edit->Parent = this;
        InitDialog();
        DoCreate();
    }
    TEdit* Edit;
};

class CommonDlgTest : public ::testing::Test {
protected:
    // A fresh dialog without an owner for each test, destroyed with the fixture.
    std::unique_ptr<SampleDlg> dlg = std::make_unique<SampleDlg>(nullptr);

    // Shows the dialog modally with the hook; returns what ShowModal gave.
    int run(std::function<void()> hook) {
        // The hook is queued first because ShowModal returns only when the modal loop ends.
        WhileModal(std::move(hook));
        return dlg->ShowModal();
    }
    // mrNone means no button or key has ended the modal loop yet.
    bool stillOpen() const { return dlg->ModalResult == mrNone; }
};

}  // namespace

TEST_F(CommonDlgTest, TheFrameHoldsTheContentPanelAndTheOKAndCancelButtons) {
    EXPECT_EQ(dlg->ClientWidth, 455);
    // 282 for the content plus a 41-pixel bottom strip gives 323.
    EXPECT_EQ(dlg->ClientHeight, 323);
    EXPECT_EQ(dlg->BorderStyle, bsDialog);
    EXPECT_EQ(dlg->Position, poOwnerFormCenter);
    EXPECT_TRUE(dlg->KeyPreview);
    EXPECT_EQ(dlg->Font->Name, "ＭＳ Ｐゴシック");
    EXPECT_EQ(dlg->Font->Height, -12);
    EXPECT_EQ(dlg->Font->Charset, SHIFTJIS_CHARSET);

    EXPECT_EQ(dlg->PanelBase->Align, alClient);
    EXPECT_EQ(dlg->PanelBase->GetBoundsRect(), Rect(0, 0, 455, 282));
    EXPECT_EQ(dlg->PanelBottom->Align, alBottom);
    EXPECT_EQ(dlg->PanelBottom->GetBoundsRect(), Rect(0, 282, 455, 323));
    EXPECT_EQ(dlg->PanelBottom->Color, clWhite);
    ASSERT_EQ(dlg->ContentPanel, dlg->PanelMain);
    EXPECT_EQ(dlg->PanelMain->Parent, dlg->PanelBase);
    EXPECT_EQ(dlg->PanelMain->Align, alClient);

    TPanel* right = dlg->PanelBottomRight;
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->Parent, dlg->PanelBottom);
    EXPECT_EQ(right->Align, alRight);
    EXPECT_EQ(right->Color, clWhite);
    EXPECT_EQ(right->Caption, "");
    EXPECT_EQ(right->Width, 162);
    // A width of 162 ending at 454 puts Left at 292, leaving one pixel for the bottom panel's
    // edge.
    EXPECT_EQ(right->Left + right->Width, 454);  // inside PanelBottom's bevel
    ASSERT_NE(dlg->ButtonOK, nullptr);
    ASSERT_NE(dlg->ButtonCancel, nullptr);
    EXPECT_EQ(dlg->ButtonOK->Caption, "OK(&O)");
    EXPECT_EQ(dlg->ButtonCancel->Caption, "キャンセル");
    // Buttons are 75 wide and 25 high at top 8; Cancel starts at 83 = 4 + 75 + a 4-pixel gap.
    EXPECT_EQ(dlg->ButtonOK->GetBoundsRect(), Rect(4, 8, 79, 33));
    EXPECT_EQ(dlg->ButtonCancel->GetBoundsRect(), Rect(83, 8, 158, 33));
    EXPECT_EQ(dlg->ButtonOK->Parent, right);
    // OK is not the default button; Enter still accepts through the form's key handling
    // (KeyPreview is on), as the keyboard tests show.
    EXPECT_FALSE(dlg->ButtonOK->Default);
    EXPECT_EQ(dlg->ButtonYes, nullptr);
    EXPECT_EQ(dlg->ButtonNo, nullptr);
    EXPECT_EQ(dlg->ButtonClose, nullptr);
    EXPECT_EQ(dlg->ButtonAdd, nullptr);
    EXPECT_EQ(dlg->ButtonHelp, nullptr);
    // ButtonLeft equals the right panel's width: 4 + 2 buttons x 79.
    EXPECT_EQ(dlg->ButtonLeft, 162);
    EXPECT_TRUE(dlg->AutoFocus);
    EXPECT_TRUE(dlg->EnterKeyOK);
    EXPECT_TRUE(dlg->EscKeyClose);
    EXPECT_FALSE(dlg->IsOK);
    // Building the dialog raised no message box.
    EXPECT_EQ(Dialogs().Count(), 0u);
    dlg->Show();
    SaveFormShot(dlg.get(), "CommonDlg");
}

TEST_F(CommonDlgTest, CreateButtonsPlacesTheAskedButtonsInTheirOrder) {
    // 0x7F sets all seven button bits, so every button is created.
    dlg->CreateButtons(0x7F);
    struct Expected {
        // A pointer to member lets one loop check each button field by its own name.
        TButton* SampleDlg::*field;
        const char* name;
        const char* caption;
    };
    const Expected all[] = {
        {&SampleDlg::ButtonOK, "ButtonOK", "OK(&O)"},         {&SampleDlg::ButtonCancel, "ButtonCancel", "キャンセル"},
        {&SampleDlg::ButtonYes, "ButtonYes", "はい(&Y)"},     {&SampleDlg::ButtonNo, "ButtonNo", "いいえ(&N)"},
        {&SampleDlg::ButtonClose, "ButtonClose", "閉じる(&C)"}, {&SampleDlg::ButtonAdd, "ButtonAdd", "追加(&A)"},
        {&SampleDlg::ButtonHelp, "ButtonHelp", "ヘルプ(&H)"},
    };
    // Buttons sit 79 apart (75 wide plus a 4-pixel gap), the first at 4: OK 4, Cancel 83, Yes 162,
    // and so on in the table's order.
    int left = 4;
    for (const Expected& e : all) {
        TButton* b = dlg.get()->*e.field;
        ASSERT_NE(b, nullptr) << e.name;
        EXPECT_EQ(b->Caption, e.caption);
        EXPECT_EQ(b->Left, left) << e.name;
        EXPECT_EQ(b->Top, 8);
        EXPECT_EQ(b->Width, 75);
        EXPECT_EQ(b->Parent, dlg->PanelBottomRight);
        EXPECT_EQ(dlg->FindComponent(e.name), b);
        left += 79;
    }
    // Seven slots: 4 + 7 x 79 = 557.
    EXPECT_EQ(dlg->PanelBottomRight->Width, 4 + 7 * 79);

    // Asked again: the old panel and its buttons go.
    dlg->CreateButtons(cdbOK | cdbYes);
    // Only asked buttons take slots, so Yes moves up to 83 and the width is back to 4 + 2 x 79 =
    // 162.
    EXPECT_EQ(dlg->PanelBottomRight->Width, 162);
    EXPECT_EQ(dlg->ButtonOK->Left, 4);
    EXPECT_EQ(dlg->ButtonYes->Left, 83);
    EXPECT_EQ(dlg->ButtonYes->Caption, "はい(&Y)");
    EXPECT_EQ(dlg->ButtonCancel, nullptr);
    EXPECT_EQ(dlg->ButtonHelp, nullptr);
    EXPECT_EQ(dlg->FindComponent("ButtonCancel"), nullptr);
    // The old right panel is destroyed along with its buttons; only the new one stays on
    // PanelBottom.
    EXPECT_EQ(dlg->PanelBottom->ControlCount, 1);

    // No flags leaves an empty right panel and every button field null.
    dlg->CreateButtons(0);
    EXPECT_EQ(dlg->PanelBottomRight->ControlCount, 0);
    EXPECT_EQ(dlg->ButtonOK, nullptr);
}

// OK, Yes and Add go through OKClick and set IsOK from its result; Cancel, No and Close close the
// dialog without calling it.
TEST_F(CommonDlgTest, AcceptingButtonsAskOKClickAndClosingButtonsJustClose) {
    struct Case {
        TCommonDlgButtons button;
        bool accepts;
    };
    const Case cases[] = {{cdbOK, true},  {cdbYes, true},    {cdbAdd, true},
                          {cdbCancel, false}, {cdbNo, false}, {cdbClose, false}};
    for (const Case& c : cases) {
        dlg->CreateButtons(c.button);
        dlg->okClicks = 0;
        // Each pass created exactly one button, so the chain picks whichever field is set.
        TButton* b = dlg->ButtonOK ? dlg->ButtonOK
                     : dlg->ButtonYes ? dlg->ButtonYes
                     : dlg->ButtonAdd ? dlg->ButtonAdd
                     : dlg->ButtonCancel ? dlg->ButtonCancel
                     : dlg->ButtonNo ? dlg->ButtonNo
                     : dlg->ButtonClose;
        run([&] { b->Click(); });
        EXPECT_EQ(dlg->IsOK, c.accepts) << c.button;
        EXPECT_EQ(dlg->okClicks, c.accepts ? 1 : 0) << c.button;
        // Every button in the table ends the modal loop, hiding the dialog.
        EXPECT_FALSE(dlg->Visible);
    }
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(CommonDlgTest, TheHelpButtonCallsHelpClickAndLeavesTheDialogOpen) {
    dlg->CreateButtons(cdbOK | cdbCancel | cdbHelp);
    run([&] {
        dlg->ButtonHelp->Click();
        EXPECT_EQ(dlg->helpClicks, 1);
        EXPECT_TRUE(stillOpen());
    });
    // The dialog was never accepted, so IsOK stays false.
    EXPECT_FALSE(dlg->IsOK);
}

// With AutoFocus on, the first input in the content panel gets the focus before ShowData runs, and
// AfterShowData follows ShowData.
TEST_F(CommonDlgTest, ShowingFocusesTheFirstInputThenShowsTheData) {
    run([&] {
        EXPECT_TRUE(dlg->Edit->Focused());
        EXPECT_EQ(dlg->ActiveControl, dlg->Edit);
    });
    EXPECT_EQ(dlg->log, (std::vector<std::string>{"ShowData edit focused", "AfterShowData"}));
    // Without AutoFocus the base leaves the focus alone.
    dlg->AutoFocus = false;
    dlg->ActiveControl = dlg->Memo;
    run([&] { EXPECT_TRUE(dlg->Memo->Focused()); });
}

// Enter in an edit runs OKClick; since the dialog accepts, IsOK becomes true.
TEST_F(CommonDlgTest, EnterAcceptsAndEscClosesThroughTheKeyboard) {
    run([&] { PressEnter(dlg->Edit); });
    EXPECT_TRUE(dlg->IsOK);
    EXPECT_EQ(dlg->okClicks, 1);
    // Shown again: IsOK starts false; Esc closes without OKClick.
    run([&] {
        EXPECT_FALSE(dlg->IsOK);
        PressEsc(dlg->Edit);
    });
    EXPECT_FALSE(dlg->IsOK);
    EXPECT_EQ(dlg->okClicks, 1);
    // Enter on the drop-down list (closed) accepts too.
    run([&] {
        dlg->Combo->SetFocus();
        PressEnter(dlg->Combo);
    });
    EXPECT_TRUE(dlg->IsOK);
}

// OKClick is called each time (Enter, then the button, then Enter again: three calls), and only
// its last, accepting answer closes the dialog.
TEST_F(CommonDlgTest, ARefusingOKClickKeepsTheDialogOpen) {
    dlg->accept = false;
    run([&] {
        PressEnter(dlg->Edit);
        EXPECT_TRUE(stillOpen());
        EXPECT_FALSE(dlg->IsOK);
        dlg->ButtonOK->Click();
        EXPECT_TRUE(stillOpen());
        EXPECT_EQ(dlg->okClicks, 2);
        dlg->accept = true;
        PressEnter(dlg->Edit);
    });
    EXPECT_TRUE(dlg->IsOK);
    EXPECT_EQ(dlg->okClicks, 3);
}

// While the list is open, Enter and Esc work the list and never reach OKClick or close the dialog.
TEST_F(CommonDlgTest, WhileTheComboListIsDroppedDownEnterAndEscBelongToTheList) {
    run([&] {
        dlg->Combo->SetFocus();
        dlg->Combo->DroppedDown = true;
        ASSERT_TRUE(dlg->Combo->DroppedDown);
        // Down moves from the first item to the second, which Enter then picks.
        PressKeyboardKey(dlg->Combo, Qt::Key_Down);
        PressEnter(dlg->Combo);  // picks the item and closes the list
        EXPECT_FALSE(dlg->Combo->DroppedDown);
        EXPECT_EQ(dlg->Combo->Text, "に");
        EXPECT_EQ(dlg->okClicks, 0);
        EXPECT_TRUE(stillOpen());

        dlg->Combo->DroppedDown = true;
        PressEsc(dlg->Combo);  // closes the list only
        EXPECT_FALSE(dlg->Combo->DroppedDown);
        EXPECT_TRUE(stillOpen());

        // A key that reaches the combo box itself while its list is down
        // is not taken as OK or Close either.
        dlg->Combo->DroppedDown = true;
        // Keys sent straight to the combo box, with their text, are not taken as OK or Close
        // either while the list is open.
        PressKey(dlg->Combo, Qt::Key_Return, Qt::NoModifier, "\r");
        PressKey(dlg->Combo, Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)));
        EXPECT_EQ(dlg->okClicks, 0);
        EXPECT_TRUE(stillOpen());
        dlg->Combo->DroppedDown = false;

        PressEnter(dlg->Combo);  // list closed: OK
    });
    EXPECT_TRUE(dlg->IsOK);
    EXPECT_EQ(dlg->okClicks, 1);
}

// The date picker follows the same rule as the combo box: while its calendar is open, Enter and
// Esc act on the calendar.
TEST(CommonDlgDatePicker, WhileTheCalendarIsOpenEnterAndEscBelongToIt) {
    class DateDlg : public AcceptingDlg {
    public:
        explicit DateDlg(TComponent* owner) : AcceptingDlg(owner) {
            auto* panel = new TPanel(this);
            panel->Name = "PanelMain";
            panel->Parent = this;
            Picker = new TDateTimePicker(this);
            Picker->SetBounds(8, 8, 186, 21);
            Picker->Parent = panel;
            InitDialog();
            DoCreate();
        }
        TDateTimePicker* Picker;
    } dlg(nullptr);
    WhileModal([&] {
        // The picker is the only input in the content panel, so it gets the first focus.
        EXPECT_TRUE(dlg.Picker->Focused());
        dlg.Picker->DroppedDown = true;
        EXPECT_TRUE(dlg.Picker->DroppedDown);
        PressEsc(dlg.Picker);  // closes the calendar only
        EXPECT_FALSE(dlg.Picker->DroppedDown);
        // A key that reaches the picker itself while the calendar is open.
        dlg.Picker->DroppedDown = true;
        PressKey(dlg.Picker, Qt::Key_Return, Qt::NoModifier, "\r");
        // The key did not reach OKClick and the dialog is still open.
        EXPECT_EQ(dlg.okClicks, 0);
        EXPECT_EQ(dlg.ModalResult, mrNone);
        dlg.Picker->DroppedDown = false;
        PressEnter(dlg.Picker);
    });
    dlg.ShowModal();
    // Only the final Enter, with the calendar closed, called OKClick.
    EXPECT_EQ(dlg.okClicks, 1);
    EXPECT_TRUE(dlg.IsOK);
}

// In a memo Enter adds a line break (CR LF in Text) and Esc is ignored; Esc in the edit then
// closes without accepting.
TEST_F(CommonDlgTest, EnterInAMemoMakesALineAndEscThereDoesNotClose) {
    run([&] {
        dlg->Memo->SetFocus();
        TypeText(dlg->Memo, "a");
        PressEnter(dlg->Memo);
        TypeText(dlg->Memo, "b");
        PressEsc(dlg->Memo);
        EXPECT_TRUE(stillOpen());
        EXPECT_EQ(dlg->okClicks, 0);
        EXPECT_EQ(dlg->Memo->Text, "a\r\nb");
        dlg->Edit->SetFocus();
        PressEsc(dlg->Edit);
    });
    EXPECT_FALSE(dlg->IsOK);
    EXPECT_FALSE(dlg->Visible);
}

// Each case turns off exactly one switch: Enter alone, Esc alone, or both through IsAllowShortcut.
TEST_F(CommonDlgTest, TheFlagsAndIsAllowShortcutTurnTheKeysOff) {
    struct Case {
        bool enterKeyOK;
        bool escKeyClose;
        bool allowShortcut;
    };
    const Case cases[] = {{false, true, true}, {true, false, true}, {true, true, false}};
    for (const Case& c : cases) {
        dlg->EnterKeyOK = c.enterKeyOK;
        dlg->EscKeyClose = c.escKeyClose;
        dlg->allowShortcut = c.allowShortcut;
        dlg->okClicks = 0;
        bool enterAccepted = false, escClosed = false;
        run([&] {
            // Where Esc still closes, the off key is Enter, tried first and then Esc ends the
            // loop; otherwise Esc is tried first and Enter may accept. In the third case neither
            // key acts.
            if (c.escKeyClose && c.allowShortcut) {
                PressEnter(dlg->Edit);
                EXPECT_TRUE(stillOpen());
                PressEsc(dlg->Edit);
                escClosed = !stillOpen();
            } else {
                PressEsc(dlg->Edit);
                EXPECT_TRUE(stillOpen());
                PressEnter(dlg->Edit);
                enterAccepted = dlg->IsOK;
            }
        });
        // Esc closed only in the first case; Enter accepted only in the second, which is also the
        // only case with one OKClick.
        EXPECT_EQ(escClosed, c.escKeyClose && c.allowShortcut);
        EXPECT_EQ(enterAccepted, c.enterKeyOK && c.allowShortcut);
        EXPECT_EQ(dlg->okClicks, enterAccepted ? 1 : 0);
    }
}

// A disabled form cannot take the focus, so showing it raises one warning with the exclamation
// icon.
TEST_F(CommonDlgTest, AWindowThatCannotTakeTheFocusIsReported) {
    dlg->Enabled = false;
    dlg->Show();
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text, "TCommonDlg::FormShow TabOrderの設定に失敗しました。");
    EXPECT_EQ(Dialogs().Last().caption, "警告");
    EXPECT_EQ(Dialogs().Last().flags, UINT(MB_OK | MB_ICONEXCLAMATION));
    // The dialog goes on: the data are shown all the same.
    EXPECT_EQ(dlg->log, (std::vector<std::string>{"ShowData", "AfterShowData"}));
}

// The base ShowData reports when the dialog is shown, and the base OKClick reports on Enter and
// refuses, so the dialog stays open; the two texts come in that order.
TEST(CommonDlgBase, TheBaseOperationsAskForAnOverride) {
    BareDlg dlg(nullptr);
    WhileModal([&] {
        PressEnter(&dlg);
        EXPECT_EQ(dlg.ModalResult, mrNone);
    });
    dlg.ShowModal();
    EXPECT_FALSE(dlg.IsOK);
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{
                                "ClassName=TBareDlg : 派生先のクラスで、\nbool __fastcall ShowData(void);\n"
                                "をオーバーライドしてください。",
                                "ClassName=TBareDlg : 派生先のクラスで、\nbool __fastcall OKClick(void);\n"
                                "をオーバーライドしてください。"}));
    for (const ShownMessageBox& box : Dialogs().Shown()) {
        EXPECT_EQ(box.caption, "");
        EXPECT_EQ(box.flags, UINT(MB_OK | MB_ICONINFORMATION));
    }
}

// The missing panel is reported once, already during construction, with the information icon.
TEST(CommonDlgBase, ADialogWithoutAContentPanelIsReportedAndIgnoresKeys) {
    EmptyDlg dlg(nullptr);
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text,
              "TCommonDlg 内部エラー Panelが見つかりません。\nFormが動的に生成されていない可能性もあります。");
    EXPECT_EQ(Dialogs().Last().caption, "");
    EXPECT_EQ(Dialogs().Last().flags, UINT(MB_OK | MB_ICONINFORMATION));
    EXPECT_EQ(dlg.ContentPanel, nullptr);
    // The frame's own panels are not taken for the content.
    EXPECT_EQ(dlg.PanelBase->ControlCount, 0);
    ASSERT_NE(dlg.ButtonOK, nullptr);
    WhileModal([&] {
        dlg.Edit->SetFocus();
        PressEnter(dlg.Edit);
        PressEsc(dlg.Edit);
        // With no content panel, Enter and Esc do nothing and OKClick is not called.
        EXPECT_EQ(dlg.ModalResult, mrNone);
        EXPECT_EQ(dlg.okClicks, 0);
        dlg.ButtonOK->Click();  // the buttons still work
    });
    dlg.ShowModal();
    EXPECT_TRUE(dlg.IsOK);
}

namespace {

// Content with a page control: the focus goes to the active page.
class PagesDlg : public AcceptingDlg {
public:
    // The edit beside the page control is never focused first: the search goes into the page
    // control's active page.
    explicit PagesDlg(TComponent* owner) : AcceptingDlg(owner) {
        auto* panel = new TPanel(this);
        panel->Name = "PanelMain";
        panel->SetBounds(0, 0, 455, 282);
        panel->Parent = this;
        auto* top = new TEdit(this);  // beside the page control: not a candidate
        top->SetBounds(8, 4, 100, 21);
        top->Parent = panel;
        Pages = new TPageControl(this);
        Pages->SetBounds(8, 30, 430, 240);
        Pages->Parent = panel;
        Page1 = new TTabSheet(this);
        Page1->PageControl = Pages;
        Page2 = new TTabSheet(this);
        Page2->PageControl = Pages;
        First1 = edit(Page1, 8);
        auto* label = new TLabel(this);
        label->Caption = "ラベル";
        label->Parent = Page2;
        Second = edit(Page2, 8);
        First2 = edit(Page2, 40);
        // First2 is made first in tab order on Page2, though created after Second, so it wins over
        // Second.
        First2->TabOrder = 0;
        Pages->ActivePage = Page2;
        InitDialog();
        DoCreate();
    }
    TEdit* edit(TWinControl* parent, int top) {
        auto* e = new TEdit(this);
        e->SetBounds(8, top, 100, 21);
        e->Parent = parent;
        return e;
    }
    TPageControl* Pages;
    TTabSheet* Page1;
    TTabSheet* Page2;
    TEdit* First1;
    TEdit* Second;
    TEdit* First2;
};

// Content with a nested panel whose first control is disabled.
class NestedDlg : public AcceptingDlg {
public:
    // Direct comes before the inner panel in tab order, and the inner panel's first edit cannot
    // take the focus.
    explicit NestedDlg(TComponent* owner) : AcceptingDlg(owner) {
        auto* panel = new TPanel(this);
        panel->Name = "PanelMain";
        panel->Parent = this;
        auto* inner = new TPanel(this);
        inner->Parent = panel;
        Disabled = new TEdit(this);
        Disabled->Enabled = false;
        Disabled->Parent = inner;
        InnerSecond = new TEdit(this);
        InnerSecond->Parent = inner;
        Direct = new TEdit(this);
        Direct->Parent = panel;
        Direct->TabOrder = 0;  // before the inner panel
        InitDialog();
        DoCreate();
    }
    TEdit* Disabled;
    TEdit* InnerSecond;
    TEdit* Direct;
};

}  // namespace

TEST(CommonDlgFocus, WithAPageControlTheFirstTabOrderOfTheActivePageGetsTheFocus) {
    PagesDlg dlg(nullptr);
    WhileModal([&] { EXPECT_TRUE(dlg.First2->Focused()); });
    dlg.ShowModal();
    dlg.Pages->ActivePage = dlg.Page1;
    WhileModal([&] { EXPECT_TRUE(dlg.First1->Focused()); });
    dlg.ShowModal();
}

TEST(CommonDlgFocus, NestedPanelsAreSearchedAndControlsThatCannotFocusSkipped) {
    NestedDlg dlg(nullptr);
    WhileModal([&] {
        // The inner panel's first edit is disabled, its second has tab
        // order 1: the content panel's own edit (tab order 0) is next.
        EXPECT_TRUE(dlg.Direct->Focused());
    });
    dlg.ShowModal();
    // Once enabled, the inner panel's first edit gets the focus ahead of Direct.
    dlg.Disabled->Enabled = true;
    WhileModal([&] { EXPECT_TRUE(dlg.Disabled->Focused()); });
    dlg.ShowModal();
}

// Flatten goes down into the container classes and lists only the controls found in them, in their
// order, leaving the containers themselves out.
TEST(WinControlList, FlattenLooksThroughContainersInTheirOrder) {
    TForm form(nullptr);
    auto* panel = new TPanel(&form);
    panel->Parent = &form;
    auto* label = new TLabel(&form);
    label->Parent = panel;
    auto* group = new TGroupBox(&form);
    group->Parent = panel;
    auto* inGroup = new TCheckBox(&form);
    inGroup->Parent = group;
    auto* pages = new TPageControl(&form);
    pages->Parent = panel;
    auto* sheet = new TTabSheet(&form);
    sheet->PageControl = pages;
    auto* onSheet = new TEdit(&form);
    onSheet->Parent = sheet;
    auto* list = new TListBox(&form);
    list->Parent = panel;

    TWinControlList finder;
    EXPECT_EQ(LinesOf(finder.ContainerClasses),
              (std::vector<std::string>{"TPanel", "TPageControl", "TTabSheet", "TGroupBox"}));
    EXPECT_TRUE(finder.IsContainer(group));
    EXPECT_FALSE(finder.IsContainer(list));
    // Flatten appends, so the entry already in the vector stays first.
    std::vector<TControl*> found{&form};  // appended to
    finder.Flatten(panel, found);
    EXPECT_EQ(found, (std::vector<TControl*>{&form, label, inGroup, onSheet, list}));

    // FlattenChildrenOf replaces the vector: from the sheet it gives only the sheet's content,
    // from the panel itself only its direct non-container children, and with null every flattened
    // control of the panel, four here.
    finder.FlattenChildrenOf(panel, sheet, found);
    EXPECT_EQ(found, std::vector<TControl*>{onSheet});
    finder.FlattenChildrenOf(panel, panel, found);
    EXPECT_EQ(found, (std::vector<TControl*>{label, list}));
    finder.FlattenChildrenOf(panel, nullptr, found);
    EXPECT_EQ(found.size(), 4u);

    EXPECT_EQ(finder.FindChildByClass(panel, "TPageControl"), pages);
    // FindChildByClass looks only at direct children, so the edit on the sheet is not found.
    EXPECT_EQ(finder.FindChildByClass(panel, "TEdit"), nullptr);  // not a direct child
}
