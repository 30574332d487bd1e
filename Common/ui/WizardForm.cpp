/*
 * Builds the frame that every step-by-step dialog shares and drives its pages: a title panel, a
 * white main panel and a button row whose Back, Next and Cancel buttons call GoBack, GoNext and
 * Close. WizardProcedure adopts the subclass's page control, hides its tabs, widens the form to
 * fit the longest texts and shows the first step. ShowStep sets the page, the texts and the button
 * captions, then calls the subclass's hooks. GoToStep records each step's predecessor in its Back
 * link, so GoBack retraces the path actually taken rather than the list order. Closing calls
 * OnFinished only when Finished was set, then calls the owner's callback.
 */
#include "WizardForm.h"

#include <algorithm>

#include "ControlValues.h"
#include "DialogButtons.h"
#include "Forms.h"

namespace {

const TColor PanelGrey = static_cast<TColor>(RGB(239, 239, 239));

void InternalError(const AnsiString& text) {
    Application->MessageBox(text.c_str(), "", MB_OK | MB_ICONINFORMATION);
}

}  // namespace

TWizard::TWizard(TComponent* AOwner) : TForm(AOwner) {
    Caption = "Wizard";
    BorderStyle = bsDialog;
    Position = poScreenCenter;
    // Lets FormKeyDown see Escape before the focused control does.
    KeyPreview = true;
    Font->Name = "ＭＳ Ｐゴシック";
    Font->Height = -12;
    Font->Charset = SHIFTJIS_CHARSET;
    ClientWidth = 606;
    ClientHeight = 404;

    PanelTop = NewAlignedPanel(this, this, "PanelTop", alTop, 62);
    PanelTop->BevelOuter = bvRaised;
    PanelTop->Color = PanelGrey;

    LabelWizardTitle = NewLabel(this, PanelTop, "LabelWizardTitle", "", 16, 12);
    LabelWizardTitle->Font->Style = TFontStyles() << fsBold;

    LabelWizardGuide = NewLabel(this, PanelTop, "LabelWizardGuide", "", 24, 36);

    PanelBottom = NewBottomPanel(this, this, "PanelBottom", 40);
    PanelBottom->BevelOuter = bvRaised;
    PanelBottom->Color = PanelGrey;

    PanelMain = NewAlignedPanel(this, this, "PanelMain", alClient);
    PanelMain->BevelOuter = bvRaised;
    PanelMain->Color = clWhite;

    PanelButtons = NewAlignedPanel(this, PanelBottom, "PanelButtons", alRight, 301);
    PanelButtons->Color = PanelGrey;

    // Back at 8 and Next at 98 touch (8 + 90 = 98). Cancel sits apart at 203 and ends at 293,
    // leaving 8 pixels of the 301-wide button panel.
    ButtonBack = NewButton(this, PanelButtons, "ButtonBack", "前へ", 8, 8, 90);
    ButtonBack->OnClick = [this](TObject* Sender) { ButtonBackClick(Sender); };

    ButtonNext = NewButton(this, PanelButtons, "ButtonNext", "次へ", 98, 8, 90);
    ButtonNext->OnClick = [this](TObject* Sender) { ButtonNextClick(Sender); };

    ButtonCancel = NewButton(this, PanelButtons, "ButtonCancel", "キャンセル", 203, 8, 90);
    ButtonCancel->OnClick = [this](TObject* Sender) { ButtonCancelClick(Sender); };

    OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
    OnKeyDown = [this](TObject* Sender, WORD& Key, TShiftState Shift) { FormKeyDown(Sender, Key, Shift); };

    WizardResult = false;
    Modal = false;
    StepList = new TWizardStepList;
    ControlValues = new TControlValues;
}

// Frees only the StepList made in the constructor; a list passed to WizardProcedure stays with its
// caller.
TWizard::~TWizard() {
    BeforeDestruction();
    delete ControlValues;
    delete StepList;
}

bool TWizard::Start() { return WizardProcedure(StepList); }

bool TWizard::WizardProcedure(TWizardStepList* List) {
    WizardResult = false;
    Finished = false;
    if (!List || List->GetCount() == 0) {
        InternalError("TWizard::WizardProcedure 内部エラー　WizardStepListが空です。");
        return false;
    }
    TPageControl* found = nullptr;
    // Only the form's direct controls are searched, and the class name must be exactly
    // TPageControl; the first match wins.
    for (int i = 0; i < ControlCount; ++i) {
        TControl* c = Controls[i];
        if (c->ClassName() == "TPageControl") {
            found = static_cast<TPageControl*>(c);
            break;
        }
    }
    if (!found) {
        InternalError("TWizard::WizardProcedure 内部エラー PageControlが見つかりません");
        return false;
    }
    found->Align = alClient;
    found->Align = alNone;
    found->Top = -6;
    found->Height = found->Height + 6;
    found->Parent = PanelMain;
    found->Align = alClient;
    PageControl = found;
    SetFocusedControl(found);
    // With every tab hidden, pages change only through the ActivePage that ShowStep sets.
    for (int i = 0; i < found->PageCount; ++i) found->Pages[i]->TabVisible = false;

    // Stored values are cleared and OnStart runs before SetControls, so whatever OnStart sets up
    // is in place when the values are applied.
    ControlValues->Clear();
    OnStart();
    ControlValues->SetControls();

    ActiveStepList = List;
    // A title or guide wider than the form (Japanese text in the system's
    // font) widens the form to hold it whole, with the guide's margin on
    // the right too.
    int widest = 0;
    // Each step's texts go into the labels only so their widths can be read; the walk stops at the
    // sentinel, and ShowStep below puts the first step's texts back. Example: with the guide at
    // Left 24 and a widest right edge of 700, ClientWidth becomes 724 if it was smaller.
    for (WizardStep* step = List->GetFirst(); step && !List->IsEnd(step); step = step->Next) {
        SetTitle(step->Title);
        SetGuide(step->Guide);
        widest = std::max(widest, LabelWizardTitle->Left + LabelWizardTitle->Width);
        widest = std::max(widest, LabelWizardGuide->Left + LabelWizardGuide->Width);
    }
    if (widest + LabelWizardGuide->Left > ClientWidth) ClientWidth = widest + LabelWizardGuide->Left;
    CurrentStep = List->GetFirst();
    ShowStep(CurrentStep);

    // Show returns at once, so a modeless wizard reports Finished as it stands after the first
    // step was shown; ShowModal returns only once the form has closed.
    if (Modal) ShowModal();
    else Show();
    WizardResult = Finished;
    return WizardResult;
}

TTabSheet* TWizard::GetPage(const AnsiString& Id) {
    if (PageControl) {
        for (int i = 0; i < PageControl->PageCount; ++i) {
            TTabSheet* page = PageControl->Pages[i];
            if (page->Name == Id) return page;
        }
    }
    InternalError(AnsiString("TWizard::GetPage 内部エラー:") + Id + "が見つかりません");
    return nullptr;
}

void TWizard::ShowStep(WizardStep* Step) {
    if (!Step) return;
    TTabSheet* page = GetPage(Step->Id);
    if (PageControl) PageControl->ActivePage = page;
    SetTitle(Step->Title);
    SetGuide(Step->Guide);
    SetButtonCaptions(Step->BackCaption, Step->NextCaption);
    // Visited is read as stored, so a step loaded from a file with a nonzero Visited byte gets
    // OnStepShownAgain the first time it is shown.
    if (!Step->Visited) {
        OnStepFirstShown(Step);
        Step->Visited = 1;
    } else {
        OnStepShownAgain(Step);
    }
}

void TWizard::SetTitle(const AnsiString& Text) { LabelWizardTitle->Caption = Text; }

void TWizard::SetGuide(const AnsiString& Text) { LabelWizardGuide->Caption = Text; }

void TWizard::SetButtonCaptions(const AnsiString& BackText, const AnsiString& NextText) {
    ButtonBack->Visible = !BackText.IsEmpty();
    // A hidden button keeps its previous caption.
    if (!BackText.IsEmpty()) ButtonBack->Caption = BackText;
    ButtonNext->Visible = !NextText.IsEmpty();
    if (!NextText.IsEmpty()) ButtonNext->Caption = NextText;
}

void TWizard::SetBackEnabled(bool Enabled) { ButtonBack->Enabled = Enabled; }

void TWizard::SetNextEnabled(bool Enabled) { ButtonNext->Enabled = Enabled; }

void TWizard::GoBack() {
    // The first step, and any step not entered through GoToStep, has no Back link, so Back there
    // does nothing. Going back leaves the link in place, and the next GoToStep overwrites it with
    // the latest predecessor.
    if (!CurrentStep || !CurrentStep->Back) return;
    CurrentStep = CurrentStep->Back;
    ShowStep(CurrentStep);
}

void TWizard::GoNext() {
    if (!CurrentStep) return;
    // The base GetNextStep returns NULL, so Next moves only in a subclass that overrides it.
    WizardStep* next = GetNextStep(CurrentStep);
    // The sentinel is no step: a subclass that hands it back stays put.
    if (next && !(ActiveStepList && ActiveStepList->IsEnd(next))) GoToStep(next);
}

void TWizard::GoToStep(WizardStep* Step) {
    if (!Step) return;
    Step->Back = CurrentStep;
    CurrentStep = Step;
    ShowStep(Step);
}

bool TWizard::IsComboDroppedDown() {
    if (!PageControl) return false;
    // The class name must match exactly, so a combo box class that reports another ClassName is
    // not seen. Only pages, and panels directly on them, are searched.
    auto dropped = [](TControl* c) {
        return c->ClassName() == "TComboBox" && static_cast<TComboBox*>(c)->DroppedDown;
    };
    for (int p = 0; p < PageControl->PageCount; ++p) {
        TTabSheet* page = PageControl->Pages[p];
        for (int i = 0; i < page->ControlCount; ++i) {
            TControl* c = page->Controls[i];
            if (dropped(c)) return true;
            if (c->ClassName() == "TPanel") {
                TPanel* panel = static_cast<TPanel*>(c);
                for (int j = 0; j < panel->ControlCount; ++j)
                    if (dropped(panel->Controls[j])) return true;
            }
        }
    }
    return false;
}

void TWizard::ShowFinishButtons() {
    // Failure sets Finished as well, so FormClose calls OnFinished after either button set.
    Finished = true;
    SetButtonCaptions("", "");
    ButtonCancel->Caption = "完了";
}

void TWizard::ShowFailureButtons() {
    Finished = true;
    SetButtonCaptions("", "");
    ButtonCancel->Caption = "中止";
}

void TWizard::OnStart() {}
void TWizard::OnStepFirstShown(WizardStep* Step) { (void)Step; }
void TWizard::OnStepShownAgain(WizardStep* Step) { (void)Step; }
WizardStep* TWizard::GetNextStep(WizardStep* Step) {
    (void)Step;
    return nullptr;
}
void TWizard::OnFinished(WizardStep* Step) { (void)Step; }

void TWizard::ButtonBackClick(TObject* Sender) {
    (void)Sender;
    GoBack();
}

void TWizard::ButtonNextClick(TObject* Sender) {
    (void)Sender;
    GoNext();
}

void TWizard::ButtonCancelClick(TObject* Sender) {
    (void)Sender;
    Close();
}

void TWizard::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Sender;
    (void)Shift;
    // While a combo box list is open, Escape is left to that list. Otherwise Key is zeroed so that
    // no control acts on it.
    if (Key == VK_ESCAPE && !IsComboDroppedDown()) {
        Key = 0;
        Close();
    }
}

void TWizard::FormClose(TObject* Sender, TCloseAction& Action) {
    (void)Sender;
    (void)Action;
    // OnFinished gets the step that is on screen at closing.
    if (Finished) OnFinished(CurrentStep);
    if (OnWizardClose) OnWizardClose();
}
