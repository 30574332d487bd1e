// TPersonalInfo: the member form. It edits one member record, the 45
// fields of TMemberFields, one control per field, named after the field
// (the identifier is "CID_" + the control's name) with the field's width
// as its maximum length.
//
//     TPersonalInfo* form = new TPersonalInfo(this, "メンバーの編集");
//     form->EditMode = 1;
//     form->Values->Assign(values);   // 45 lines in field order
//     form->RubiZen = DM->RubiZen;
//     form->ShowModal();
//     if (form->Accepted) values->Assign(form->Values);
//     delete form;
//
// Typing a name through the input method builds its reading: the
// composition's kana (the reading the input context gives, in half-width
// katakana) is appended to the reading field, in full width with RubiZen.
#pragma once
#include <vector>

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "StdCtrls.h"

class TPersonalInfo : public TForm {
public:
    TPersonalInfo(TComponent* AOwner, const AnsiString& ACaption);
    ~TPersonalInfo() override;
    AnsiString ClassName() const override { return "TPersonalInfo"; }

    // The layout as the form's controls give it.
    void GetFieldIDList(TStrings* List, const AnsiString& Prefix);
    void GetFieldWidthList(TStrings* List);
    void GetParamStrList(TStrings* List);
    int GetFieldCount() const { return static_cast<int>(FieldControls.size()); }
    void CompleteDispName(TStrings* Values);

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void FormDestroy(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void ButtonOKClick(TObject* Sender);
    void ButtonCancelClick(TObject* Sender);
    void ButtonSendMailClick(TObject* Sender);
    void ButtonJumpToURLClick(TObject* Sender);
    void ButtonRubiClick(TObject* Sender);
    void EDSeiChange(TObject* Sender);
    void EDMeiChange(TObject* Sender);
    void EDSeiMeiExit(TObject* Sender);
    void MemoEnter(TObject* Sender);
    void MemoExit(TObject* Sender);
    // The input method's events on a name edit (the reading hooks).
    void EDSeiComposition(TObject* Sender, const AnsiString& PreeditText, const AnsiString& CommitText);
    void EDMeiComposition(TObject* Sender, const AnsiString& PreeditText, const AnsiString& CommitText);

    // The 45 field controls in field order (owned by the form).
    std::vector<TWinControl*> FieldControls;
    TStringList* Values = nullptr;
    int EditMode = 0;
    bool RubiZen = false;
    bool Accepted = false;

    TPageControl* PageControl;
    TTabSheet* TSName;
    TTabSheet* TSMail;
    TTabSheet* TSURL;
    TTabSheet* TSAddress;
    TTabSheet* TSTel;
    TTabSheet* TSMemo;
    TEdit* EDSei;
    TEdit* EDMei;
    TEdit* EDSeiRubi;
    TEdit* EDMeiRubi;
    TEdit* EDDispName;
    TEdit* EDNickname;
    TComboBox* CBGender;
    TComboBox* CBLand;
    TEdit* EDProfile;
    TButton* ButtonRubi;
    TEdit* EDMail[5];
    TComboBox* CBMailGroup[5];
    TButton* ButtonSendMail[5];
    TEdit* EDURL[5];
    TComboBox* CBURLGroup[5];
    TButton* ButtonJumpToURL[5];
    TEdit* EDZip;
    TComboBox* CBState;
    TEdit* EDCity;
    TEdit* EDNumber;
    TEdit* EDBuilding;
    TComboBox* CBTelG[5];
    TEdit* EDTel[5];
    TMemo* Memo;
    TPanel* PanelBottom;
    TButton* ButtonOK;
    TButton* ButtonCancel;

private:
    // One name edit's composition: the kana it was composed from so far.
    struct Composition {
        AnsiString reading;
    };
    void Compose(Composition& state, TEdit* readingEdit, const AnsiString& PreeditText,
                 const AnsiString& CommitText);
    void NameChanged(TEdit* name, TEdit* reading);
    static void OpenAddress(const AnsiString& address);

    bool loading_ = false;
    bool inMemo_ = false;
    Composition seiComposition_;
    Composition meiComposition_;
};

// The program's member editor (made at start-up), else nullptr.
extern TPersonalInfo* PersonalInfo;
