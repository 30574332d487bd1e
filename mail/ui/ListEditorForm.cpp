/*
 * Builds the list editor form entirely in code and handles its buttons and keys. Every change to
 * the list or its selection ends with UpdateButtons, and a one-second timer re-reads the clipboard
 * to enable or disable the paste button. Derived editors override CheckItem, InputItem and
 * InputItems, and GetClipboardLines and the add paths go through them.
 */
#include "ListEditorForm.h"

#include "Clipbrd.h"
#include "DialogButtons.h"
#include "InputStrQueryForm.h"
#include "ListBoxEx.h"
#include "OldListSelectForm.h"

namespace {

// How much of the clipboard's text is looked at.
constexpr int ClipboardBytes = 4096;

}  // namespace

TListEditor::TListEditor(TComponent* AOwner, TWinControl* AHost, const AnsiString& AItemName, TStrings* AList,
                         bool AMultiAdd)
    : TListEditor(AOwner, AHost, AItemName, AList, AMultiAdd, true) {}

// When ACallCreate is false, the derived constructor is left to call DoCreate once its own
// handlers are set.
TListEditor::TListEditor(TComponent* AOwner, TWinControl* AHost, const AnsiString& AItemName, TStrings* AList,
                         bool AMultiAdd, bool ACallCreate)
    : TForm(AOwner), ItemName(AItemName), MultiAdd(AMultiAdd) {
    build(AHost, AList);
    if (ACallCreate) DoCreate();
}

TListEditor::~TListEditor() {
    BeforeDestruction();
    // ListBoxEx is created with no owner, so it is freed here, while the controls are created with
    // the form as their owner.
    delete ListBoxEx;
}

void TListEditor::build(TWinControl* AHost, TStrings* AList) {
    Caption = "ListEditor";
    BorderStyle = bsDialog;
    Position = poOwnerFormCenter;
    KeyPreview = true;
    ClientWidth = 432;
    ClientHeight = 343;
    OnShow = [this](TObject* s) { FormShow(s); };
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };

    PanelBottom = NewBottomPanel(this, this, "PanelBottom", 41);
    ButtonOK = NewButton(this, PanelBottom, "ButtonOK", "OK(&O)", 262, 8, 75);
    ButtonOK->Default = true;
    ButtonCancel = NewButton(this, PanelBottom, "ButtonCancel", "キャンセル", 345, 8, 75);
    // With top-right anchors, both buttons stay at the panel's right edge when the form is
    // resized.
    ButtonCancel->Anchors = TAnchors() << akTop << akRight;
    ButtonOK->Anchors = TAnchors() << akTop << akRight;
    ButtonOK->OnClick = [this](TObject* s) { ButtonOKClick(s); };
    ButtonCancel->OnClick = [this](TObject* s) { ButtonCancelClick(s); };

    PanelMain = NewAlignedPanel(this, this, "PanelMain", alClient);
    PanelMainRight = NewAlignedPanel(this, PanelMain, "PanelMainRight", alRight, 116);
    struct Def {
        TButton* TListEditor::*field;
        const char* name;
        const char* caption;
        void (TListEditor::*handler)(TObject*);
    };
    // Each entry pairs a member-pointer slot with its handler, so one loop creates, wires and
    // stores every side button.
    static const Def defs[] = {
        {&TListEditor::ButtonAdd, "ButtonAdd", "追加(&A)", &TListEditor::ButtonAddClick},
        {&TListEditor::ButtonEdit, "ButtonEdit", "編集(&R)", &TListEditor::ButtonEditClick},
        {&TListEditor::ButtonDelete, "ButtonDelete", "削除(&E)", &TListEditor::ButtonDeleteClick},
        {&TListEditor::ButtonUp, "ButtonUp", "↑上へ(&U)", &TListEditor::ButtonUpClick},
        {&TListEditor::ButtonDown, "ButtonDown", "↓下へ(&D)", &TListEditor::ButtonDownClick},
        {&TListEditor::ButtonAll, "ButtonAll", "すべて選択(&S)", &TListEditor::ButtonAllClick},
        {&TListEditor::ButtonPaste, "ButtonPaste", "貼り付け(&P)", &TListEditor::ButtonPasteClick},
    };
    int top = 26;
    for (const Def& d : defs) {
        TButton* b = NewButton(this, PanelMainRight, d.name, d.caption, 8, top, 100);
        auto handler = d.handler;
        b->OnClick = [this, handler](TObject* s) { (this->*handler)(s); };
        this->*d.field = b;
        // The gap grows after Delete and Down to group the buttons, giving tops 26, 56, 86, 126,
        // 156, 196 and 226.
        top += (d.field == &TListEditor::ButtonDelete || d.field == &TListEditor::ButtonDown) ? 40 : 30;
    }

    PanelMainLeft = NewAlignedPanel(this, PanelMain, "PanelMainLeft", alClient);
    Label = NewLabel(this, PanelMainLeft, "Label", "", 8, 8);
    ListBox = new TListBox(this);
    ListBox->Name = "ListBox";
    ListBox->SetBounds(8, 26, 300, 270);
    ListBox->MultiSelect = true;
    ListBox->Parent = PanelMainLeft;
    ListBox->OnClick = [this](TObject* s) { ListBoxClick(s); };
    ListBox->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { ListBoxKeyDown(s, k, sh); };
    Label->FocusControl = ListBox;
    PanelMainLeft->OnResize = [this](TObject* s) { PanelMainLeftResize(s); };
    // Called once here so the list box fits the panel before any resize event arrives.
    PanelMainLeftResize(PanelMainLeft);

    TimerClip = new TTimer(this);
    TimerClip->Name = "TimerClip";
    TimerClip->Interval = 1000;
    TimerClip->OnTimer = [this](TObject* s) { TimerClipTimer(s); };

    ListBoxEx = new TListBoxEx();
    // With a host, only PanelMain moves into it, and the form itself stays unshown.
    if (AHost) PanelMain->Parent = AHost;
    Label->Caption = ItemName + "のリスト(&L)";
    if (AList) {
        ListBox->Items->Assign(AList);
        if (ListBox->Items->Count > 0) {
            // The first line becomes both current and selected, so Edit, Delete and Down start
            // enabled.
            ListBox->ItemIndex = 0;
            ListBox->Selected[0] = true;
        }
    }
    UpdateButtons();
}

bool TListEditor::InputItems(TStrings* List) {
    (void)List;
    return false;
}

// Text goes in as the dialog's starting value and comes back as the entry. The callers' loops rely
// on this, since a rejected entry is offered again for correction.
bool TListEditor::InputItem(AnsiString& Text) {
    TInputStrQuery* dlg = new TInputStrQuery(this);
    bool ok = false;
    try {
        ok = dlg->Execute(ItemName + "の追加", "追加したい" + ItemName + "を入力して、OKボタンを押してください。", Text,
                          true, true);
    } catch (...) {
        delete dlg;
        throw;
    }
    delete dlg;
    return ok;
}

bool TListEditor::CheckItem(const AnsiString& Text, bool ShowMessages) {
    (void)Text;
    (void)ShowMessages;
    return true;
}

void TListEditor::GetList(TStrings* List) {
    // Without a list box, a message is shown and List is left unchanged.
    if (!ListBox) {
        Application->MessageBox("クラスがインスタンス化されていない可能性があります。", "",
                                MB_OK | MB_ICONINFORMATION);
        return;
    }
    List->Assign(ListBox->Items);
}

void TListEditor::UpdateButtons() {
    const int count = ListBox->Items->Count;
    const int current = ListBox->ItemIndex;
    // Both a current line in range and some selected line are required. For example, with 3 lines
    // and current 2, Edit and Up are on but Down is off.
    const bool usable = count > 0 && current >= 0 && current < count && ListBoxEx->IsSelected(ListBox);
    ButtonEdit->Enabled = usable;
    ButtonDelete->Enabled = usable;
    ButtonUp->Enabled = usable && current > 0;
    ButtonDown->Enabled = usable && current < count - 1;
}

void TListEditor::GetClipboardLines(TStrings* Lines) {
    Lines->Clear();
    AnsiString text = Clipboard()->AsText;
    // For example, with 5000 characters where the 4097th is 'x', the text is cut to 4096 and then
    // back to its last line break. With no line break in the first 4096 characters, nothing is
    // offered. When the 4097th character is CR or LF, the first 4096 already end a line and are
    // kept.
    if (text.Length() > ClipboardBytes) {
        // A line cut at the limit is not offered: its beginning may pass
        // the check as a different item ("a@example.jp" cut to "a@exam").
        const char next = text[ClipboardBytes + 1];
        text = text.SubString(1, ClipboardBytes);
        if (next != '\r' && next != '\n') {
            const int end = text.LastDelimiter("\r\n");
            text = end > 0 ? text.SubString(1, end) : AnsiString();
        }
    }
    TStringList lines;
    // Assigning Text splits on the line breaks.
    lines.Text = text;
    for (int i = 0; i < lines.Count; ++i) {
        const AnsiString line = lines.Strings[i];
        if (!CheckItem(line, false)) continue;
        // Lines already in the list, and repeats within the clipboard, are offered only once or
        // not at all.
        if (ListBox->Items->IndexOf(line) >= 0 || Lines->IndexOf(line) >= 0) continue;
        Lines->Add(line);
    }
}

// Appends at the end in order, with no check or duplicate test of its own.
void TListEditor::appendLines(TStrings* Lines) {
    for (int i = 0; i < Lines->Count; ++i) ListBox->Items->Add(Lines->Strings[i]);
}

void TListEditor::FormShow(TObject* Sender) {
    // The paste button is set at once instead of waiting for the first timer tick.
    TimerClipTimer(Sender);
    UpdateButtons();
}

void TListEditor::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Shift;
    // KeyPreview lets the form see Enter first, so Enter acts as OK from any control. Setting Key
    // to 0 stops the control from also handling it.
    if (Key == VK_RETURN) {
        Key = 0;
        ButtonOKClick(Sender);
    } else {
        CloseOnEscape(this, Key);
    }
}

void TListEditor::PanelMainLeftResize(TObject* Sender) {
    (void)Sender;
    // The list box fills the panel from its fixed top-left position, leaving a 4-pixel margin on
    // the right and bottom.
    ListBox->Width = PanelMainLeft->ClientWidth - ListBox->Left - 4;
    ListBox->Height = PanelMainLeft->ClientHeight - ListBox->Top - 4;
}

void TListEditor::ListBoxClick(TObject* Sender) {
    (void)Sender;
    UpdateButtons();
}

void TListEditor::ListBoxKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Shift;
    if (Key == VK_INSERT) {
        Key = 0;
        ButtonAddClick(Sender);
    } else if (Key == VK_DELETE) {
        Key = 0;
        ButtonDeleteClick(Sender);
    }
}

void TListEditor::ButtonAddClick(TObject* Sender) {
    (void)Sender;
    if (MultiAdd) {
        TStringList added;
        if (!InputItems(&added)) return;
        // The new lines start at the old count, so the first of them becomes the only selection.
        const int first = ListBox->Items->Count;
        appendLines(&added);
        ListBox->ClearSelection();
        if (added.Count > 0) {
            ListBox->ItemIndex = first;
            ListBox->Selected[first] = true;
        }
        UpdateButtons();
        return;
    }
    AnsiString text;
    // The dialog is asked again until CheckItem accepts the text or the user cancels.
    for (;;) {
        if (!InputItem(text)) return;
        if (CheckItem(text, true)) break;
    }
    // A duplicate shows a message and adds nothing.
    if (ListBox->Items->IndexOf(text) >= 0) {
        Application->MessageBox("すでに追加されています。", "", MB_OK | MB_ICONINFORMATION);
        return;
    }
    const int index = ListBox->Items->Add(text);
    ListBox->ClearSelection();
    ListBox->ItemIndex = index;
    ListBox->Selected[index] = true;
    UpdateButtons();
}

void TListEditor::ButtonEditClick(TObject* Sender) {
    (void)Sender;
    const int index = ListBox->ItemIndex;
    // No current line in range shows a message instead of the dialog.
    if (index < 0 || index >= ListBox->Items->Count) {
        AnsiString text = ItemName + "が有効に選択されていません";
        Application->MessageBox(text.c_str(), "", MB_OK | MB_ICONINFORMATION);
        return;
    }
    AnsiString text = ListBox->Items->Strings[index];
    // An edited item must pass the same check as an added one.
    for (;;) {
        if (!InputItem(text)) return;
        if (CheckItem(text, true)) break;
    }
    ListBox->Items->Strings[index] = text;
    ListBox->ItemIndex = index;
    ListBox->Selected[index] = true;
    UpdateButtons();
}

void TListEditor::ButtonDeleteClick(TObject* Sender) {
    (void)Sender;
    if (!ListBoxEx->IsSelected(ListBox)) return;
    AnsiString text = "選択された" + ItemName + "を削除します。宜しいですか？";
    if (Application->MessageBox(text.c_str(), "確認", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    // Deleting from the end keeps the indexes of the rows not yet visited valid.
    for (int i = ListBox->Items->Count - 1; i >= 0; --i)
        if (ListBox->Selected[i]) ListBox->Items->Delete(i);
    UpdateButtons();
}

void TListEditor::moveSelected(int Step) {
    const int count = ListBox->Items->Count;
    const int current = ListBox->ItemIndex;
    const bool currentSelected = current >= 0 && current < count && ListBox->Selected[current];
    // Whether the block can move is decided before moving: up only when the first selected row is
    // above row 0, and down only when the last selected row is above the bottom.
    const bool moves = Step < 0 ? ListBoxEx->FirstSelectedIndex(ListBox) > 0
                                : ListBoxEx->IsSelected(ListBox) && ListBoxEx->LastSelectedIndex(ListBox) < count - 1;
    if (Step < 0) ListBoxEx->MoveUp(ListBox, nullptr);
    else ListBoxEx->MoveDown(ListBox, nullptr);
    // The current line goes with the selected lines it belongs to, so the
    // buttons keep following it; the list's own rebuild would drop it.
    int next = current;
    // For example, with rows 0 to 4, rows 2 and 3 selected and current 3, Down moves the block to
    // rows 3 and 4 and makes 4 current. A current row outside the list falls back to the first
    // selected row.
    if (currentSelected && moves) next = current + Step;
    else if (current < 0 || current >= count) next = ListBoxEx->FirstSelectedIndex(ListBox);
    ListBox->ItemIndex = next;
    UpdateButtons();
}

void TListEditor::ButtonUpClick(TObject* Sender) {
    (void)Sender;
    moveSelected(-1);
}

void TListEditor::ButtonDownClick(TObject* Sender) {
    (void)Sender;
    moveSelected(1);
}

void TListEditor::ButtonAllClick(TObject* Sender) {
    (void)Sender;
    ListBoxEx->SelectAll(ListBox, true);
    // Every line is selected: without a current line the caret is on the first.
    if (ListBox->ItemIndex < 0 && ListBox->Items->Count > 0) ListBox->ItemIndex = 0;
    UpdateButtons();
}

void TListEditor::ButtonPasteClick(TObject* Sender) {
    (void)Sender;
    TOldListSelect* dlg = new TOldListSelect(this);
    try {
        // The dialog is built with the OK and Yes buttons, and it is deleted on every path.
        dlg->CreateButtons(cdbOK | cdbYes);
        TStringList lines;
        GetClipboardLines(&lines);
        if (lines.Count == 0) {
            Application->MessageBox("クリップボードに貼り付けるメールアドレスのデータが存在しません。", "",
                                    MB_OK | MB_ICONINFORMATION);
        } else {
            TStringList chosen;
            // Only the lines the user picks are appended. They come from GetClipboardLines, so
            // they already passed CheckItem and the duplicate test.
            if (dlg->ExecuteMulti("メールアドレスの貼り付け",
                                  "追加したい項目を選択してから、[追加]ボタンを押してください。", &lines, &chosen)) {
                appendLines(&chosen);
                UpdateButtons();
            }
        }
    } catch (...) {
        delete dlg;
        throw;
    }
    delete dlg;
}

void TListEditor::ButtonOKClick(TObject* Sender) {
    (void)Sender;
    // IsOK is set before Close, so the caller can read it once ShowModal returns.
    IsOK = true;
    Close();
}

void TListEditor::ButtonCancelClick(TObject* Sender) {
    (void)Sender;
    // IsOK is not touched here, so a cancelled editor reports false unless OK was pressed earlier.
    Close();
}

void TListEditor::TimerClipTimer(TObject* Sender) {
    (void)Sender;
    TStringList lines;
    GetClipboardLines(&lines);
    // Runs every second, as well as once when the form is shown.
    ButtonPaste->Enabled = lines.Count > 0;
}
