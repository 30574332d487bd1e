/*
 * Builds a dialog that lists lines for picking one or several. The constructor lays out a guide
 * label above an anchored list box, and FormCreate creates the ListBoxEx helper that FormDestroy
 * deletes. Execute and ExecuteMulti both fill the list and then show it modally. OK is enabled
 * only while the helper reports a selected line, checked on each list click and in ShowData.
 */
#include "OldListSelectForm.h"

#include "ListBoxEx.h"

TOldListSelect::TOldListSelect(TComponent* AOwner) : TCommonDlg(AOwner) {
    Caption = "OldListSelect";
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };

    PanelMain = NewPanel(this, this, "PanelMain");
    PanelMain->BevelOuter = bvRaised;
    PanelMain->SetBounds(0, 0, 455, 282);

    LabelGuide = NewLabel(this, PanelMain, "LabelGuide", "", 12, 12);

    ListBox = new TListBox(this);
    ListBox->Name = "ListBox";
    ListBox->SetBounds(12, 32, 431, 238);
    ListBox->Anchors = TAnchors() << akLeft << akTop << akRight << akBottom;
    ListBox->Parent = PanelMain;
    ListBox->OnClick = [this](TObject* s) { ListBoxClick(s); };

    InitDialog();
    DoCreate();
}

TOldListSelect::~TOldListSelect() { BeforeDestruction(); }

void TOldListSelect::FormCreate(TObject* Sender) {
    (void)Sender;
    ListBoxEx = new TListBoxEx();
}

void TOldListSelect::FormDestroy(TObject* Sender) {
    (void)Sender;
    delete ListBoxEx;
    ListBoxEx = nullptr;
}

void TOldListSelect::fill(const AnsiString& ACaption, const AnsiString& AGuide, TStrings* Lines, bool Multi) {
    Caption = ACaption;
    LabelGuide->Caption = AGuide;
    ListBox->MultiSelect = Multi;
    // The lines are copied into the list, and ClearSelection then leaves nothing selected.
    // ExecuteMulti therefore starts empty, and Execute only selects InitIndex.
    ListBox->Items->Assign(Lines);
    ListBox->ClearSelection();
}

int TOldListSelect::Execute(const AnsiString& ACaption, const AnsiString& AGuide, TStrings* Lines, int InitIndex) {
    fill(ACaption, AGuide, Lines, false);
    // With 5 lines, an InitIndex of -1 or 5 selects nothing.
    if (InitIndex >= 0 && InitIndex < ListBox->Items->Count) ListBox->ItemIndex = InitIndex;
    ShowModal();
    // A cancel gives -1 whatever line is selected.
    if (!IsOK) return -1;
    return ListBox->ItemIndex;
}

bool TOldListSelect::ExecuteMulti(const AnsiString& ACaption, const AnsiString& AGuide, TStrings* Lines,
                                  TStrings* Chosen) {
    fill(ACaption, AGuide, Lines, true);
    ShowModal();
    if (!IsOK) return false;
    // Clearing Chosen first means it ends up holding only this run's selection.
    Chosen->Clear();
    ListBoxEx->GetSelectedStrings(ListBox, Chosen);
    return true;
}

bool TOldListSelect::OKClick() { return true; }

void TOldListSelect::ShowData() { enableOK(); }

void TOldListSelect::ListBoxClick(TObject* Sender) {
    (void)Sender;
    enableOK();
}

void TOldListSelect::enableOK() {
    // The button can be absent, so it is checked before use.
    if (ButtonOK) ButtonOK->Enabled = ListBoxEx->IsSelected(ListBox);
}
