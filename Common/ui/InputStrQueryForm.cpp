/*
 * Builds the input dialog in code and runs it modally. Execute fills the controls and calls
 * ShowModal. FormShow then clears IsOK, and only ButtonOKClick, reached by the OK button or Enter,
 * sets it before closing. Cancel and Esc close with IsOK still false. Execute copies the edit's
 * text back only when IsOK is true.
 */
#include "InputStrQueryForm.h"

#include "DialogButtons.h"
#include "Forms.h"

TInputStrQuery::TInputStrQuery(TComponent* AOwner) : TForm(AOwner) {
    Caption = "タイトル";
    BorderStyle = bsDialog;
    Position = poScreenCenter;
    // Key preview lets FormKeyDown see Enter and Esc before the edit does.
    KeyPreview = true;
    Color = clWhite;
    ClientWidth = 391;
    ClientHeight = 138;

    LabelComment = NewLabel(this, this, "LabelComment", "", 8, 16);

    std::tie(ButtonOK, ButtonCancel) = NewOKCancel(this, this, {224, 304, 104, 75});
    ButtonOK->OnClick = [this](TObject* Sender) { ButtonOKClick(Sender); };
    ButtonCancel->OnClick = [this](TObject* Sender) { ButtonCancelClick(Sender); };

    Panel1 = NewPanel(this, this, "Panel1");
    Panel1->SetBounds(8, 40, 377, 57);
    Panel1->BevelOuter = bvLowered;
    Panel1->BevelWidth = 4;
    Panel1->Color = static_cast<TColor>(RGB(221, 255, 255));

    Edit = NewEdit(this, Panel1, "Edit", 16, 16, 345);
    Edit->OnKeyDown = [this](TObject* Sender, WORD& Key, TShiftState Shift) { EditKeyDown(Sender, Key, Shift); };
    Edit->OnKeyPress = [this](TObject* Sender, char& Key) { EditKeyPress(Sender, Key); };

    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    OnKeyDown = [this](TObject* Sender, WORD& Key, TShiftState Shift) { FormKeyDown(Sender, Key, Shift); };
    // Called once every control and handler above exists.
    DoCreate();
}

bool TInputStrQuery::Execute(const AnsiString& ACaption, const AnsiString& AComment, AnsiString& Text,
                             bool ARefuseEmpty, bool ARefuseSpacesOnly) {
    Caption = ACaption;
    LabelComment->Caption = AComment;
    Edit->Text = Text;
    RefuseEmpty = ARefuseEmpty;
    RefuseSpacesOnly = ARefuseSpacesOnly;
    // Returns after one of the handlers calls Close.
    ShowModal();
    if (IsOK) Text = Edit->Text;
    return IsOK;
}

void TInputStrQuery::FormShow(TObject* Sender) {
    (void)Sender;
    // Cleared on every show, so an OK from an earlier Execute of the same dialog does not count
    // again.
    IsOK = false;
    Edit->SetFocus();
}

void TInputStrQuery::ButtonOKClick(TObject* Sender) {
    (void)Sender;
    AnsiString text = Edit->Text;
    // Returning without Close leaves the dialog open, with the text as typed.
    if (RefuseEmpty && text.IsEmpty()) {
        Application->MessageBox("何も入力されていません", "", MB_OK | MB_ICONINFORMATION);
        return;
    }
    // IsSpacesOnly is true for "" as well, so an empty text is refused here too, with this
    // message, even when RefuseEmpty is false.
    if (RefuseSpacesOnly && IsSpacesOnly(text)) {
        Application->MessageBox("スペースのみの入力は許可されていません", "", MB_OK | MB_ICONINFORMATION);
        return;
    }
    IsOK = true;
    Close();
}

void TInputStrQuery::ButtonCancelClick(TObject* Sender) {
    (void)Sender;
    Close();
}

void TInputStrQuery::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Shift;
    if (Key == VK_RETURN) {
        // Swallowed, so the edit does not also act on Enter.
        Key = 0;
        ButtonOKClick(Sender);
    } else {
        CloseOnEscape(this, Key);
    }
}

void TInputStrQuery::EditKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Sender;
    (void)Shift;
    CloseOnEscape(this, Key);
}

void TInputStrQuery::EditKeyPress(TObject* Sender, char& Key) {
    (void)Sender;
    // Drops the character left over from Esc, so it never reaches the edit.
    if (Key == '\x1b') Key = 0;
}

// Scans byte by byte: a half-width blank takes one byte and the two-byte pair tested below takes
// two. For example, two blanks followed by that pair give true, while " a" gives false at the 'a'.
bool TInputStrQuery::IsSpacesOnly(const AnsiString& Text) {
    const std::string& s = Text.std();
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == ' ') {
            ++i;
        } else if (static_cast<unsigned char>(s[i]) == 0x81 && i + 1 < s.size() &&
                   static_cast<unsigned char>(s[i + 1]) == 0x40) {
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}
