/*
 * Tests TWizard, a dialog form that takes a subclass's page control, hides its tabs and shows one
 * page per step of a TWizardStepList, and tests the step list on its own. TThreePageWizard builds
 * pages named after the step ids and logs each hook. Tests can therefore check the order of
 * OnStart, first and repeated showings, GetNextStep and OnFinished. Refuse and SkipB steer
 * GetNextStep. The wizard is driven through its buttons, and tests check pages, labels, button
 * captions, setup errors, Esc handling, modal results and the list's field cuts and file loading.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ComCtrls.h"
#include "ControlValues.h"
#include "DialogTestSupport.h"
#include "WizardForm.h"
#include "WizardStepList.h"

namespace {

// A wizard of three pages, A, B and C, as a concrete wizard builds one.
// Page B holds a combo box inside a panel.
class TThreePageWizard : public TWizard {
public:
    // With pagesInPanel the page control sits inside a panel instead of on the form itself, which
    // Start then fails to find. Each page's Name equals its step id so a step can be matched to
    // its page; the combo box is on page B and the edit box on page A.
    explicit TThreePageWizard(TComponent* owner, bool pagesInPanel = false) : TWizard(owner) {
        TWinControl* host = this;
        if (pagesInPanel) {
            TPanel* panel = new TPanel(this);
            panel->Name = "PanelHost";
            panel->Parent = this;
            host = panel;
        }
        Pages = new TPageControl(this);
        Pages->Name = "PageControl1";
        Pages->SetBounds(0, 0, 400, 200);
        Pages->Parent = host;
        for (const char* id : {"ID_A", "ID_B", "ID_C"}) {
            TTabSheet* page = new TTabSheet(this);
            page->Name = id;
            page->Caption = id;
            page->PageControl = Pages;
            TLabel* label = new TLabel(this);
            label->Caption = AnsiString("ページ ") + id;
            label->Left = 24;
            label->Top = 24;
            label->Parent = page;
        }
        TPanel* panel = new TPanel(this);
        panel->SetBounds(16, 60, 300, 60);
        panel->Parent = Pages->Pages[1];
        Combo = new TComboBox(this);
        Combo->Style = csDropDownList;
        Combo->Items->Add("一");
        Combo->Items->Add("二");
        Combo->SetBounds(8, 8, 200, 20);
        Combo->Parent = panel;
        Edit = new TEdit(this);
        Edit->SetBounds(24, 60, 200, 20);
        Edit->Parent = Pages->Pages[0];
    }

    void OnStart() override {
        Log.push_back("start");
        // Bound here, applied by the wizard right after.
        ControlValues->Bind(Edit, EditText, sizeof EditText);
    }
    void OnStepFirstShown(WizardStep* step) override { Log.push_back(std::string("first ") + step->Id); }
    void OnStepShownAgain(WizardStep* step) override { Log.push_back(std::string("again ") + step->Id); }
    // Returning null refuses the move. With SkipB, A leads straight to C; otherwise the step after
    // this one in the list is used.
    WizardStep* GetNextStep(WizardStep* step) override {
        Log.push_back(std::string("next? ") + step->Id);
        if (Refuse) return nullptr;
        if (SkipB && std::strcmp(step->Id, "ID_A") == 0) return StepList->FindStep("ID_C");
        return step->Next;
    }
    void OnFinished(WizardStep* step) override { Log.push_back(std::string("finished ") + step->Id); }

    void AddSteps() {
        // An empty back caption on the first step hides the Back button there; each step's next
        // caption becomes the Next button's caption.
        StepList->AddStep("ID_A", "最初", "最初のページです。", "", "次へ(&N)");
        StepList->AddStep("ID_B", "二番目", "二番目のページです。", "前へ(&P)", "次へ(&N)");
        StepList->AddStep("ID_C", "最後", "最後のページです。", "前へ(&P)", "実行(&E)");
    }

    TPageControl* Pages;
    TComboBox* Combo;
    TEdit* Edit;
    char EditText[32] = "初期値";
    bool Refuse = false;
    bool SkipB = false;
    std::vector<std::string> Log;
};

class WizardTest : public ::testing::Test {
protected:
    std::unique_ptr<TThreePageWizard> w = std::make_unique<TThreePageWizard>(Application);

    std::string page() const {
        // Gives the Name of the active tab sheet, or an empty string when there is no page control
        // or no active page.
        TTabSheet* p = w->PageControl ? static_cast<TTabSheet*>(w->PageControl->ActivePage) : nullptr;
        return p ? p->Name.std() : "";
    }
};

}  // namespace

TEST_F(WizardTest, TheFormIsBuiltAsDesigned) {
    EXPECT_EQ(w->BorderStyle, bsDialog);
    EXPECT_EQ(w->Position, poScreenCenter);
    EXPECT_TRUE(w->KeyPreview);
    EXPECT_EQ(w->ClientWidth, 606);
    EXPECT_EQ(w->ClientHeight, 404);
    EXPECT_EQ(w->Font->Name, "ＭＳ Ｐゴシック");
    EXPECT_EQ(w->PanelTop->Height, 62);
    EXPECT_EQ(w->PanelTop->Align, alTop);
    EXPECT_EQ(w->PanelTop->Color, TColor(RGB(239, 239, 239)));
    EXPECT_EQ(w->LabelWizardTitle->Left, 16);
    EXPECT_EQ(w->LabelWizardTitle->Top, 12);
    EXPECT_TRUE(TFontStyles(w->LabelWizardTitle->Font->Style).Contains(fsBold));
    EXPECT_EQ(w->LabelWizardGuide->Left, 24);
    EXPECT_EQ(w->LabelWizardGuide->Top, 36);
    EXPECT_EQ(w->PanelMain->Align, alClient);
    EXPECT_EQ(w->PanelMain->Color, clWhite);
    EXPECT_EQ(w->PanelBottom->Height, 40);
    EXPECT_EQ(w->PanelBottom->Align, alBottom);
    EXPECT_EQ(w->PanelButtons->Width, 301);
    EXPECT_EQ(w->PanelButtons->Align, alRight);
    EXPECT_EQ(w->PanelButtons->BevelOuter, bvNone);
    EXPECT_EQ(w->ButtonBack->Caption, "前へ");
    EXPECT_EQ(w->ButtonNext->Caption, "次へ");
    EXPECT_EQ(w->ButtonCancel->Caption, "キャンセル");
    for (TButton* b : {w->ButtonBack, w->ButtonNext, w->ButtonCancel}) {
        EXPECT_EQ(b->Width, 90);
        EXPECT_EQ(b->Height, 25);
        EXPECT_EQ(b->Parent, w->PanelButtons);
    }
    EXPECT_FALSE(w->WizardResult);
    EXPECT_FALSE(w->Modal);
    EXPECT_NE(w->StepList, nullptr);
    EXPECT_NE(w->ControlValues, nullptr);
}

TEST_F(WizardTest, StartMovesThePagesIntoTheMainPanelAndShowsTheFirstStep) {
    w->AddSteps();
    // A modeless wizard returns false at once and stays shown.
    EXPECT_FALSE(w->Start());  // a modeless wizard returns at once
    EXPECT_TRUE(w->Visible);
    ASSERT_EQ(w->PageControl, w->Pages);
    EXPECT_EQ(w->Pages->Parent, w->PanelMain);
    EXPECT_EQ(w->Pages->Align, alClient);
    // Every tab is hidden; steps switch the active page instead.
    for (int i = 0; i < w->Pages->PageCount; ++i) EXPECT_FALSE(w->Pages->Pages[i]->TabVisible);
    EXPECT_EQ(page(), "ID_A");
    EXPECT_EQ(w->LabelWizardTitle->Caption, "最初");
    EXPECT_EQ(w->LabelWizardGuide->Caption, "最初のページです。");
    EXPECT_FALSE(w->ButtonBack->Visible);
    EXPECT_TRUE(w->ButtonNext->Visible);
    EXPECT_EQ(w->ButtonNext->Caption, "次へ(&N)");
    EXPECT_EQ(w->Log, (std::vector<std::string>{"start", "first ID_A"}));
    // The values bound in OnStart reach their controls before the first page.
    EXPECT_EQ(w->Edit->Text, "初期値");
    EXPECT_EQ(w->CurrentStep, w->StepList->GetFirst());
    EXPECT_EQ(w->ActiveStepList, w->StepList);
    SaveFormShot(w.get(), "Wizard");
}

TEST_F(WizardTest, NextAndBackWalkThePathActuallyTaken) {
    w->AddSteps();
    w->SkipB = true;
    w->Start();
    // Back is ignored on the first step, which has no Back link.
    w->ButtonBack->Click();  // Back on the first step does nothing
    EXPECT_EQ(page(), "ID_A");
    w->ButtonNext->Click();
    EXPECT_EQ(page(), "ID_C");
    EXPECT_EQ(w->LabelWizardTitle->Caption, "最後");
    EXPECT_TRUE(w->ButtonBack->Visible);
    EXPECT_EQ(w->ButtonBack->Caption, "前へ(&P)");
    EXPECT_EQ(w->ButtonNext->Caption, "実行(&E)");
    // Back follows the link recorded when C was reached from A, so it skips B. The log shows A as
    // "again" and no GetNextStep on Back.
    w->ButtonBack->Click();  // over the skipped page
    EXPECT_EQ(page(), "ID_A");
    EXPECT_FALSE(w->ButtonBack->Visible);
    w->SkipB = false;
    w->ButtonNext->Click();
    EXPECT_EQ(page(), "ID_B");
    w->ButtonNext->Click();
    EXPECT_EQ(page(), "ID_C");
    w->ButtonBack->Click();
    EXPECT_EQ(page(), "ID_B");
    EXPECT_EQ(w->Log, (std::vector<std::string>{"start", "first ID_A", "next? ID_A", "first ID_C", "again ID_A",
                                                "next? ID_A", "first ID_B", "next? ID_B", "again ID_C",
                                                "again ID_B"}));
}

TEST_F(WizardTest, ARefusedNextLeavesPageButtonsAndBackChainAsTheyWere) {
    w->AddSteps();
    w->Start();
    w->ButtonNext->Click();
    WizardStep* b = w->CurrentStep;
    ASSERT_STREQ(b->Id, "ID_B");
    w->Refuse = true;
    // Back was disabled before the refused Next. Afterwards it is still disabled, and B's Back and
    // Next links are unchanged.
    w->SetBackEnabled(false);
    w->ButtonNext->Click();
    EXPECT_EQ(w->CurrentStep, b);
    EXPECT_EQ(page(), "ID_B");
    EXPECT_EQ(w->LabelWizardTitle->Caption, "二番目");
    EXPECT_TRUE(w->ButtonNext->Visible);
    EXPECT_FALSE(w->ButtonBack->Enabled);
    EXPECT_EQ(b->Back, w->StepList->GetFirst());
    EXPECT_STREQ(b->Next->Id, "ID_C");
}

TEST_F(WizardTest, SetupErrorsAreReportedAndTheFormStaysHidden) {
    // An empty step list.
    EXPECT_FALSE(w->Start());
    EXPECT_FALSE(w->Visible);
    ASSERT_EQ(ShownTexts().size(), 1u);
    EXPECT_EQ(ShownTexts()[0], "TWizard::WizardProcedure 内部エラー　WizardStepListが空です。");
    EXPECT_EQ(Dialogs().Last().caption, "");
    EXPECT_EQ(Dialogs().Last().flags, UINT(MB_OK | MB_ICONINFORMATION));

    // Pages inside a panel are not found.
    TThreePageWizard nested(Application, true);
    nested.AddSteps();
    EXPECT_FALSE(nested.Start());
    EXPECT_FALSE(nested.Visible);
    EXPECT_EQ(ShownTexts().back(), "TWizard::WizardProcedure 内部エラー PageControlが見つかりません");
    // OnStart never ran, so the page control is looked for before the subclass is called.
    EXPECT_TRUE(nested.Log.empty());

    // Nor on a second run: the first one moved them into the main panel.
    w->AddSteps();
    w->Start();
    w->Close();
    Dialogs().Clear();
    // The first Start moved Pages into PanelMain, so a second Start cannot find it; after the
    // clear, this is the only text shown.
    EXPECT_FALSE(w->Start());
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"TWizard::WizardProcedure 内部エラー PageControlが見つかりません"}));
}

TEST_F(WizardTest, AStepWithoutItsPageIsReportedAndTheWizardGoesOn) {
    w->StepList->AddStep("ID_A", "最初", "", "", "次へ(&N)");
    w->StepList->AddStep("ID_MISSING", "ない", "ないページ", "前へ(&P)", "次へ(&N)");
    // A step whose page is missing still becomes current and sets its labels, but no page is
    // active.
    w->Start();
    w->ButtonNext->Click();
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"TWizard::GetPage 内部エラー:ID_MISSINGが見つかりません"}));
    EXPECT_EQ(w->PageControl->ActivePage, nullptr);
    EXPECT_EQ(w->LabelWizardTitle->Caption, "ない");
    EXPECT_STREQ(w->CurrentStep->Id, "ID_MISSING");
}

TEST_F(WizardTest, EscClosesUnlessAComboListIsOpen) {
    int closed = 0;
    w->SetOnClose([&] { ++closed; });
    w->AddSteps();
    w->Start();
    w->ButtonNext->Click();
    w->Combo->SetFocus();
    w->Combo->DroppedDown = true;
    ProcessEvents();
    ASSERT_TRUE(w->IsComboDroppedDown());
    WORD key = VK_ESCAPE;
    // While the combo list is open, FormKeyDown leaves Esc unchanged for the list and the wizard
    // stays open.
    w->FormKeyDown(w.get(), key, TShiftState());
    EXPECT_EQ(key, VK_ESCAPE);  // left to the open list
    EXPECT_TRUE(w->Visible);
    EXPECT_EQ(closed, 0);
    w->Combo->DroppedDown = false;
    ProcessEvents();
    EXPECT_FALSE(w->IsComboDroppedDown());
    // With the list closed Esc closes the wizard, and the owner's callback runs once.
    PressEsc(w->Combo);
    EXPECT_FALSE(w->Visible);
    EXPECT_EQ(closed, 1);
    // Not finished: only the owner's callback ran.
    EXPECT_EQ(std::count(w->Log.begin(), w->Log.end(), "finished ID_B"), 0);
}

TEST_F(WizardTest, ClosingAfterTheFinishButtonsReportsTheStepThenCallsTheOwner) {
    std::vector<std::string> order;
    w->SetOnClose([&] { order.push_back("owner"); });
    w->AddSteps();
    w->Start();
    w->ButtonNext->Click();
    w->ButtonNext->Click();
    // The finish buttons set Finished, hide Back and Next and relabel Cancel; closing then reports
    // the current step to OnFinished before the owner's callback.
    w->ShowFinishButtons();
    EXPECT_TRUE(w->Finished);
    EXPECT_FALSE(w->ButtonBack->Visible);
    EXPECT_FALSE(w->ButtonNext->Visible);
    EXPECT_EQ(w->ButtonCancel->Caption, "完了");
    w->ButtonCancel->Click();
    EXPECT_FALSE(w->Visible);
    EXPECT_EQ(w->Log.back(), "finished ID_C");
    EXPECT_EQ(order, (std::vector<std::string>{"owner"}));

    TThreePageWizard failed(Application);
    failed.AddSteps();
    failed.Start();
    // The failure buttons also lead to OnFinished on close, here with the first step.
    failed.ShowFailureButtons();
    EXPECT_EQ(failed.ButtonCancel->Caption, "中止");
    failed.Close();
    EXPECT_EQ(failed.Log.back(), "finished ID_A");
}

TEST_F(WizardTest, AModalWizardReturnsWhetherItFinished) {
    w->AddSteps();
    w->Modal = true;
    // Queued to run inside the modal loop that Start enters; Start then returns WizardResult.
    WhileModal([&] {
        EXPECT_EQ(page(), "ID_A");
        w->ButtonNext->Click();
        w->ShowFinishButtons();
        w->ButtonCancel->Click();
    });
    EXPECT_TRUE(w->Start());
    EXPECT_TRUE(w->WizardResult);

    TThreePageWizard cancelled(Application);
    cancelled.AddSteps();
    cancelled.Modal = true;
    WhileModal([&] { cancelled.ButtonCancel->Click(); });
    // Cancel without the finish buttons makes a modal Start return false.
    EXPECT_FALSE(cancelled.Start());
}

// Steps are linked in insertion order, the last one's Next is the list's end, and FindStep
// compares ids with case.
TEST(WizardStepList, StepsKeepTheirOrderAndTextsAreCutToTheirFields) {
    TWizardStepList list;
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_TRUE(list.IsEnd(list.GetFirst()));
    WizardStep* a = list.AddStep("ID_A", "題", "案内", "", "次へ");
    WizardStep* b = list.AddStep("ID_B", "題2", "案内2", "前へ", "");
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetFirst(), a);
    EXPECT_EQ(a->Next, b);
    EXPECT_TRUE(list.IsEnd(b->Next));
    EXPECT_EQ(a->Back, nullptr);
    EXPECT_EQ(a->Visited, 0);
    EXPECT_EQ(list.FindStep("ID_B"), b);
    EXPECT_EQ(list.FindStep("id_b"), nullptr);
    EXPECT_STREQ(b->BackCaption, "前へ");

    // 40 letters into 32 bytes: 31 and the NUL. 16 double-byte characters
    // after one letter: 15 whole ones (31 bytes), never half of one.
    std::string letters(40, 'x');
    std::string kana = "x";
    for (int i = 0; i < 16; ++i) kana += "あ";
    WizardStep* c = list.AddStep(letters.c_str(), "", "", kana.c_str(), "");
    EXPECT_EQ(std::string(c->Id), std::string(31, 'x'));
    EXPECT_EQ(std::strlen(c->BackCaption), 31u);
    EXPECT_EQ(std::string(c->BackCaption), kana.substr(0, 31));

    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_TRUE(list.IsEnd(list.GetFirst()));
    EXPECT_EQ(list.FindStep("ID_A"), nullptr);
}

// Loading replaces the old entries, so "OLD" is gone and only two steps remain. The 100-byte tail
// is ignored.
TEST(WizardStepList, LoadsTheWholeRecordsOfAStepFile) {
    // Two records of 364 bytes with their texts at 0, 32, 160, 288 and 320,
    // then 100 bytes of a third that ends short.
    auto record = [](const char* id, const char* title, const char* guide, const char* back, const char* next) {
        std::string r(364, '\0');
        r.replace(0, std::strlen(id), id);
        r.replace(32, std::strlen(title), title);
        r.replace(160, std::strlen(guide), guide);
        r.replace(288, std::strlen(back), back);
        r.replace(320, std::strlen(next), next);
        return r;
    };
    std::string first = record("ID_WELCOME", "ようこそ", "インストールを始めます。", "", "次へ(&N)");
    // A text that fills its field without a NUL is cut at the field's end.
    std::string second = record("ID_FOLDER", "フォルダ", "", "前へ(&P)", "");
    second.replace(160, 128, std::string(128, 'g'));
    second[356] = '\x7f';  // a back link of the program that wrote the file
    TempDir dir;
    WriteFile(dir.file("steps.dat"), first + second + std::string(100, 'z'));

    TWizardStepList list;
    list.AddStep("OLD", "", "", "", "");
    ASSERT_TRUE(list.LoadFromFile(dir.file("steps.dat").c_str()));
    ASSERT_EQ(list.GetCount(), 2);
    WizardStep* a = list.GetFirst();
    EXPECT_STREQ(a->Id, "ID_WELCOME");
    EXPECT_STREQ(a->Title, "ようこそ");
    EXPECT_STREQ(a->Guide, "インストールを始めます。");
    EXPECT_STREQ(a->BackCaption, "");
    EXPECT_STREQ(a->NextCaption, "次へ(&N)");
    EXPECT_EQ(a->Visited, 0);
    WizardStep* b = a->Next;
    EXPECT_STREQ(b->Id, "ID_FOLDER");
    // The guide field is 128 bytes, so 128 'g's are read as 127 and the closing NUL.
    EXPECT_EQ(std::string(b->Guide), std::string(127, 'g'));
    // The byte set at 356 is not loaded; Back stays null until the wizard walks the steps.
    EXPECT_EQ(b->Back, nullptr);
    EXPECT_TRUE(list.IsEnd(b->Next));
    EXPECT_EQ(list.FindStep("ID_FOLDER"), b);

    // A missing file returns false and leaves the list empty, dropping the two steps loaded
    // before.
    EXPECT_FALSE(list.LoadFromFile(dir.file("missing.dat").c_str()));
    EXPECT_EQ(list.GetCount(), 0);
}
