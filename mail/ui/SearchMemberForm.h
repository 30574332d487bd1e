// TSearchMember: the member search window "メンバーの検索". The user
// fills in a name and/or a mail address, chooses the group (with or
// without the groups below it) and starts the search; the hits show in a
// member list, where they open in the member editor and are deleted as in
// the group manager.
//
//     std::unique_ptr<TSearchMember> w(new TSearchMember(this, groupID, groupName));
//     w->ShowModal();   // the group manager; hidden when closed
//     // meanwhile: w->UpdateMemberItem(groupID, memberID) after each edit
#pragma once
#include "SearchFormParts.h"
#include "WinDefs.h"

class TLVMMemSearch;

// The search target is a group: EDGroup and ButtonRefGroup.
class TSearchMember : public TForm, public TSearchParts {
public:
    TSearchMember(TComponent* AOwner, const AnsiString& AGroupID, const AnsiString& AGroupName);
    ~TSearchMember() override;
    AnsiString ClassName() const override { return "TSearchMember"; }

    // The member's editor has closed: its hit row loses the editing mark
    // and shows the member as stored now.
    void UpdateMemberItem(const AnsiString& GroupID, int MemberID);

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void EditChange(TObject* Sender);
    void ButtonSearchStartClick(TObject* Sender);
    void ButtonSearchEndClick(TObject* Sender);
    void ButtonCloseClick(TObject* Sender);
    void ButtonRefGroupClick(TObject* Sender);
    void pmResultPopup(TObject* Sender);
    void pmOpenClick(TObject* Sender);
    void pmDeleteClick(TObject* Sender);

    TEdit* EDGroup;
    TButton* ButtonRefGroup;
    TLabel* LabelName;
    TEdit* EDName;
    TLabel* LabelMail;
    TEdit* EDMail;

    AnsiString GroupID;
    AnsiString GroupName;
    TLVMMemSearch* ResultList = nullptr;
    bool StopRequested = false;
};
