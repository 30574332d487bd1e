// TInputStrQuery: the one-line input dialog for every new name (tree
// nodes, list items, list entries, template names).
//
//     TInputStrQuery* dlg = new TInputStrQuery(Application);
//     AnsiString text = oldName;
//     while (dlg->Execute("フォルダ名の入力", "フォルダ名を入力してください", text, true, true)) {
//         if (IsAllowNodeText(text)) break;   // refused: shown again with the text as typed
//     }
//     delete dlg;
//
// Enter accepts (as OK), Esc closes. OK refuses, with a message and the
// dialog left open, an empty text (RefuseEmpty) and a text of blanks only,
// half-width or full-width (RefuseSpacesOnly).
#pragma once
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "StdCtrls.h"

class TInputStrQuery : public TForm {
public:
    explicit TInputStrQuery(TComponent* AOwner);
    AnsiString ClassName() const override { return "TInputStrQuery"; }

    // Sets the caption, the comment and the edit's text, stores the two
    // refusals and shows the dialog modally. Accepted: the edit's text goes
    // to Text and the result is true; cancelled: Text is left as it was and
    // the result is false. The result is IsOK.
    bool Execute(const AnsiString& ACaption, const AnsiString& AComment, AnsiString& Text, bool ARefuseEmpty,
                 bool ARefuseSpacesOnly);

    // Clears IsOK and puts the focus on Edit.
    void FormShow(TObject* Sender);
    // The refusals, then IsOK and close.
    void ButtonOKClick(TObject* Sender);
    void ButtonCancelClick(TObject* Sender);
    // Enter = ButtonOKClick, Esc closes; both keys are swallowed.
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    // Esc closes (swallowed).
    void EditKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    // The Esc character is dropped.
    void EditKeyPress(TObject* Sender, char& Key);

    TLabel* LabelComment;
    TButton* ButtonOK;
    TButton* ButtonCancel;
    TPanel* Panel1;
    TEdit* Edit;

    bool IsOK = false;
    bool RefuseEmpty = false;
    bool RefuseSpacesOnly = false;

    // Whether a text holds nothing but half-width and full-width ("　")
    // blanks; an empty text does too. The test of RefuseSpacesOnly, for
    // callers that check a name the same way.
    static bool IsSpacesOnly(const AnsiString& Text);
};
