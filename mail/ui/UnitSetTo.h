// TSetTo: the recipients dialog of the mail editor. The recipients are
// either one group (with or without its subgroups), chosen on the first
// page, or a list of mail addresses, edited on the second.
//
//     TSetTo* dlg = new TSetTo(this, toGroupID, subGroup);
//     dlg->ShowModal();
//     if (dlg->IsOK) use(dlg->ToText, dlg->DispText, dlg->IncludeSubGroup);
//     delete dlg;
#pragma once
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "StdCtrls.h"

class TSelectGroup;
class TMailListEditor;

class TSetTo : public TForm {
public:
    // ARecipients: a group identifier or mail addresses joined with ",".
    TSetTo(TComponent* AOwner, const AnsiString& ARecipients, bool AIncludeSubGroup);
    ~TSetTo() override;
    AnsiString ClassName() const override { return "TSetTo"; }

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void ButtonOKClick(TObject* Sender);
    void ButtonCancelClick(TObject* Sender);
    void ButtonHelpClick(TObject* Sender);

    TPageControl* PageControl1;
    TTabSheet* tsSelGroup;
    TTabSheet* tsMailList;
    TPanel* PanelBottom;
    TButton* ButtonOK;
    TButton* ButtonCancel;
    TButton* ButtonHelp;

    TSelectGroup* SelectGroup = nullptr;
    TMailListEditor* MailListEditor = nullptr;
    TStringList* AddressList = nullptr;
    bool IsOK = false;
    // The result: a group identifier or the addresses joined with ",".
    AnsiString ToText;
    // The group's name, or the same text as ToText.
    AnsiString DispText;
    bool IncludeSubGroup = false;
};

// The recipients as the mail list shows them: a text of Width bytes or
// more is cut to Width - 4 bytes and "..." is appended. The cut never
// falls inside a double-byte character (one byte less then).
AnsiString CutRecipientsText(const AnsiString& Text, int Width);
