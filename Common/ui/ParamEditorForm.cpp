/*
 * Builds the parameter dialog in code: a bottom strip with Cancel, Help and OK, a list of name and
 * value rows on the left, and action buttons on the right with a popup menu that shares their
 * handlers. Rows are loaded by SetParams, read back by GetParams and edited one at a time through
 * TEditParam. A TLVParamEditor controller reports selection to EnableButtons and opens rows
 * through EditSelectedParam. IsOK records acceptance, so the caller can read it after the form
 * closes.
 */
#include "ParamEditorForm.h"

#include "DialogButtons.h"
#include "EditParamForm.h"
#include "Forms.h"
#include "LVParamEditor.h"

namespace {

// Bounds before the alignment, as a form resource gives them: panels of
// one alignment keep the order of their positions.
TPanel* makePanel(TComponent* owner, TWinControl* parent, const char* name, TAlign align, int left, int width) {
    TPanel* p = NewPanel(owner, parent, name);
    // Every panel starts 44 high; right-aligned panels keep only their width and client-aligned
    // ones take the free area, so these bounds matter only before alignment.
    p->SetBounds(left, 0, width, 44);
    p->Align = align;
    return p;
}

TMenuItem* makeItem(TComponent* owner, TMenu* menu, const char* name, const char* caption,
                    std::function<void(TObject*)> click) {
    auto* m = new TMenuItem(owner);
    m->Name = name;
    m->Caption = caption;
    // Each popup entry is given the same handler as its button, so both paths run one action.
    m->OnClick = std::move(click);
    menu->Items->Add(m);
    return m;
}

}  // namespace

TParamEditor::TParamEditor(TComponent* AOwner, TWinControl* AHost, const AnsiString& ATitle,
                           const AnsiString& AKindName, const AnsiString& ANameCaption,
                           const AnsiString& AValueCaption, TStrings* AParams, bool AEditable, bool AShowHelp,
                           int AMode)
    : TForm(AOwner) {
    BorderStyle = bsDialog;
    ClientWidth = 643;
    ClientHeight = 394;
    Position = poOwnerFormCenter;
    // KeyPreview hands keys to FormKeyDown before the focused control sees them, so Enter and Esc
    // act from anywhere in the dialog.
    KeyPreview = true;
    Caption = "ParamEditor";
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
    OnShow = [this](TObject* s) { FormShow(s); };

    // The bottom strip with Cancel, Help and OK from the right.
    PanelBottom = NewBottomPanel(this, this, "PanelBottom", 44);
    PanelBottom->BevelOuter = bvRaised;
    PanelBottom->Color = TColor(RGB(215, 255, 255));
    // Right-aligned panels are ordered by their starting left: 551, 462 and 370 put Cancel at the
    // far right, Help next and OK leftmost.
    PanelCancel = makePanel(this, PanelBottom, "PanelCancel", alRight, 551, 92);
    PanelHelp = makePanel(this, PanelBottom, "PanelHelp", alRight, 462, 89);
    PanelOK = makePanel(this, PanelBottom, "PanelOK", alRight, 370, 92);
    // ParentColor lets the three button panels take the strip's color.
    for (TPanel* p : {PanelCancel, PanelHelp, PanelOK}) p->ParentColor = true;
    ButtonCancel = NewButton(this, PanelCancel, "ButtonCancel", "キャンセル", 4, 10, 84);
    ButtonHelp = NewButton(this, PanelHelp, "ButtonHelp", "ヘルプ(&H)", 4, 10, 81);
    ButtonOK = NewButton(this, PanelOK, "ButtonOK", "OK(&O)", 4, 10, 84);
    ButtonOK->Default = true;
    ButtonCancel->OnClick = [this](TObject* s) { ButtonCancelClick(s); };
    ButtonHelp->OnClick = [this](TObject* s) { ButtonHelpClick(s); };
    ButtonOK->OnClick = [this](TObject* s) { ButtonOKClick(s); };

    PanelMain = NewAlignedPanel(this, this, "PanelMain", alClient);
    PanelMain->BevelOuter = bvRaised;
    PanelMain->Color = clWhite;

    // The button column is 103 wide; PanelMainLeft, aligned to client, takes the rest of
    // PanelMain.
    PanelMainRight = makePanel(this, PanelMain, "PanelMainRight", alRight, 540, 103);
    PanelMainRight->Color = clWhite;
    ButtonAdd = NewButton(this, PanelMainRight, "ButtonAdd", "追加(&A)", 8, 32, 84);
    ButtonEdit = NewButton(this, PanelMainRight, "ButtonEdit", "プロパティ(&R)", 8, 64, 84);
    ButtonDelete = NewButton(this, PanelMainRight, "ButtonDelete", "削除(&E)", 8, 96, 84);
    ButtonUp = NewButton(this, PanelMainRight, "ButtonUp", "上へ(&U)", 8, 128, 84);
    ButtonDown = NewButton(this, PanelMainRight, "ButtonDown", "下へ(&D)", 8, 160, 84);
    ButtonSelAll = NewButton(this, PanelMainRight, "ButtonSelAll", "すべて選択(&A)", 8, 192, 84);
    ButtonAdd->OnClick = [this](TObject* s) { ButtonAddClick(s); };
    ButtonEdit->OnClick = [this](TObject* s) { ButtonEditClick(s); };
    ButtonDelete->OnClick = [this](TObject* s) { ButtonDeleteClick(s); };
    ButtonUp->OnClick = [this](TObject* s) { ButtonUpClick(s); };
    ButtonDown->OnClick = [this](TObject* s) { ButtonDownClick(s); };
    ButtonSelAll->OnClick = [this](TObject* s) { ButtonSelAllClick(s); };

    PanelMainLeft = makePanel(this, PanelMain, "PanelMainLeft", alClient, 0, 540);
    PanelMainLeft->Color = clWhite;

    PMListView = new TPopupMenu(this);
    PMListView->Name = "PMListView";
    MAdd = makeItem(this, PMListView, "MAdd", "追加(&A)", [this](TObject* s) { ButtonAddClick(s); });
    MEdit = makeItem(this, PMListView, "MEdit", "プロパティ(&R)", [this](TObject* s) { ButtonEditClick(s); });
    MDelete = makeItem(this, PMListView, "MDelete", "削除(&E)", [this](TObject* s) { ButtonDeleteClick(s); });
    MUp = makeItem(this, PMListView, "MUp", "上へ(&U)", [this](TObject* s) { ButtonUpClick(s); });
    MDown = makeItem(this, PMListView, "MDown", "下へ(&D)", [this](TObject* s) { ButtonDownClick(s); });
    MSelAll = makeItem(this, PMListView, "MSelAll", "すべて選択(&A)", [this](TObject* s) { ButtonSelAllClick(s); });

    Label = NewLabel(this, PanelMainLeft, "Label", "", 12, 8);

    ListView = NewReportList(this, PanelMainLeft, "ListView", 8, 32, 500, 250);
    ListView->HideSelection = false;
    ListView->PopupMenu = PMListView;
    ListView->OnResize = [this](TObject* s) { ListViewResize(s); };
    // The label's &L accelerator moves focus to the list view.
    Label->FocusControl = ListView;
    PanelMainLeft->OnResize = [this](TObject* s) { PanelMainLeftResize(s); };
    // Called once by hand so the list fits the panel before any resize event arrives.
    PanelMainLeftResize(PanelMainLeft);

    // Only PanelMain moves into the host; the bottom strip with OK and Cancel stays on the form,
    // which is not shown.
    if (AHost) PanelMain->Parent = AHost;
    Caption = ATitle;
    Label->Caption = AKindName + "のリスト(&L)";
    // The controller is created on ListView here and deleted in FormDestroy. Its selection and
    // open callbacks drive EnableButtons and EditSelectedParam.
    ListController = new TLVParamEditor(ListView, "変数");
    ListController->OnSelect = [this](bool selected) { EnableButtons(selected); };
    ListController->OnOpen = [this] { EditSelectedParam(); };
    KindName = AKindName;
    Editable = AEditable;
    // Buttons and menu items hidden here stay hidden, because EnableButtons only changes Enabled.
    applyEditable();
    ListView->Columns->Add()->Caption = ANameCaption;
    ListView->Columns->Add()->Caption = AValueCaption;
    // The two columns were just added, so they are sized now: a 500-wide list gives 246 each.
    ListViewResize(ListView);
    NameCaption = ANameCaption;
    ValueCaption = AValueCaption;
    // Without AParams no rows are loaded and EnableButtons is not called, so the buttons keep the
    // state they were created with.
    if (AParams) SetParams(AParams);
    // In mode 1 every way out closes the form without ButtonOKClick, so IsOK stays false.
    if (AMode == 1) {
        ButtonOK->Visible = false;
        ButtonCancel->Caption = "閉じる(&C)";
    }
    PanelHelp->Visible = AShowHelp;
    DoCreate();
}

TParamEditor::~TParamEditor() { BeforeDestruction(); }

void TParamEditor::applyEditable() {
    // With Add hidden, Edit moves up to Add's top (32), so the column has no gap.
    if (!Editable) ButtonEdit->Top = ButtonAdd->Top;
    // Edit and its menu item are not touched here, so read-only rows can still be opened.
    for (TButton* b : {ButtonAdd, ButtonDelete, ButtonUp, ButtonDown, ButtonSelAll}) b->Visible = Editable;
    for (TMenuItem* m : {MAdd, MDelete, MUp, MDown, MSelAll}) m->Visible = Editable;
}

void TParamEditor::SetParams(TStrings* Lines) {
    TListItems* items = ListView->Items;
    items->BeginUpdate();
    items->Clear();
    for (int i = 0; i < Lines->Count; ++i) {
        AnsiString line = Lines->Strings[i];
        TListItem* item = items->Add();
        // The first "," ends the name; the value keeps any further ",".
        int comma = line.Pos(",");
        // Pos is 1-based and returns 0 when there is no comma. "port,80,tcp" gives comma 5,
        // caption "port" and value "80,tcp"; "debug" gives only a caption.
        if (comma == 0) {
            item->Caption = line;
        } else {
            item->Caption = line.SubString(1, comma - 1);
            item->SubItems->Add(line.SubString(comma + 1, line.Length()));
        }
    }
    items->EndUpdate();
    // Selecting and focusing the first row lets Edit work at once. An empty list leaves nothing
    // selected, and EnableButtons(false) then disables all six buttons, Add included.
    if (items->Count > 0) {
        items->Item[0]->Selected = true;
        items->Item[0]->Focused = true;
    }
    EnableButtons(ListView->Selected != nullptr);
}

void TParamEditor::GetParams(TStrings* Lines) {
    Lines->Clear();
    TListItems* items = ListView->Items;
    for (int i = 0; i < items->Count; ++i) {
        TListItem* item = items->Item[i];
        // Only the first sub-item counts as the value; any later sub-items are not written.
        AnsiString value = item->SubItems->Count > 0 ? AnsiString(item->SubItems->Strings[0]) : AnsiString();
        Lines->Add(item->Caption + "," + value);
    }
}

void TParamEditor::EditSelectedParam() {
    TListItem* item = ListView->Selected;
    if (!item) return;
    AnsiString value = item->SubItems->Count > 0 ? AnsiString(item->SubItems->Strings[0]) : AnsiString();
    TEditParam* dialog =
        new TEditParam(this, KindName + "の編集", NameCaption, ValueCaption, item->Caption, value, Editable);
    // The catch frees the dialog only if ShowModal throws, then rethrows; on the normal path the
    // dialog is deleted below, after its result is read.
    try {
        dialog->ShowModal();
    } catch (...) {
        delete dialog;
        throw;
    }
    if (dialog->IsOK) {
        // A read-only editor keeps the name and takes only the value; a row with no value gets it
        // added as its first sub-item.
        if (Editable) item->Caption = dialog->ParamName;
        if (item->SubItems->Count > 0) item->SubItems->Strings[0] = dialog->ParamValue;
        else item->SubItems->Add(dialog->ParamValue);
    }
    delete dialog;
}

void TParamEditor::EnableButtons(bool Enable) {
    for (TButton* b : {ButtonAdd, ButtonEdit, ButtonDelete, ButtonUp, ButtonDown, ButtonSelAll}) b->Enabled = Enable;
}

void TParamEditor::HelpClick() {
    Application->MessageBox("TParamEditor::HelpClick をオーバーライドしてください。", "", MB_OK | MB_ICONINFORMATION);
}

void TParamEditor::FormCreate(TObject* Sender) {
    (void)Sender;
    // Acceptance starts false; only ButtonOKClick sets it true.
    IsOK = false;
}

void TParamEditor::FormDestroy(TObject* Sender) {
    (void)Sender;
    // Nulling the pointer keeps any later look at ListController from reaching the freed
    // controller.
    delete ListController;
    ListController = nullptr;
}

void TParamEditor::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Sender;
    (void)Shift;
    // Key is cleared in both cases, so the default OK button and the list view do not handle the
    // same Enter again.
    if (Key == VK_RETURN) {
        if (ButtonOK->Visible) ButtonOKClick(this);
        Key = 0;
    } else {
        CloseOnEscape(this, Key);
    }
}

void TParamEditor::FormShow(TObject* Sender) {
    (void)Sender;
    // SetFocus fails on a control that cannot take focus, so it is tried only when CanFocus allows
    // it.
    if (ListView->CanFocus()) ListView->SetFocus();
}

void TParamEditor::PanelMainLeftResize(TObject* Sender) {
    (void)Sender;
    // The list keeps its left and top offsets and stretches to the panel's right and bottom edges:
    // a 540 by 350 panel with the list at 8,32 gives 532 by 318.
    ListView->Width = PanelMainLeft->Width - ListView->Left;
    ListView->Height = PanelMainLeft->Height - ListView->Top;
}

void TParamEditor::ListViewResize(TObject* Sender) {
    (void)Sender;
    // The first two columns share the width, 4 pixels less each: a 500-wide list gives 246 per
    // column. Any further columns keep their width.
    int width = ListView->Width / 2 - 4;
    TListColumns* columns = ListView->Columns;
    for (int i = 0; i < columns->Count && i < 2; ++i) columns->Items[i]->Width = width;
}

// Add, Delete, Up, Down and Select all have no action of their own.
void TParamEditor::ButtonAddClick(TObject* Sender) { (void)Sender; }

void TParamEditor::ButtonEditClick(TObject* Sender) {
    (void)Sender;
    EditSelectedParam();
}

void TParamEditor::ButtonDeleteClick(TObject* Sender) { (void)Sender; }

void TParamEditor::ButtonUpClick(TObject* Sender) { (void)Sender; }

void TParamEditor::ButtonDownClick(TObject* Sender) { (void)Sender; }

void TParamEditor::ButtonSelAllClick(TObject* Sender) { (void)Sender; }

void TParamEditor::ButtonCancelClick(TObject* Sender) {
    (void)Sender;
    // Closes without touching IsOK, so the caller sees a cancel.
    Close();
}

void TParamEditor::ButtonHelpClick(TObject* Sender) {
    (void)Sender;
    HelpClick();
}

void TParamEditor::ButtonOKClick(TObject* Sender) {
    (void)Sender;
    // IsOK is set before Close, so the caller reading it after ShowModal returns sees acceptance.
    IsOK = true;
    Close();
}
