/*
 * Builds the member search window on the shared search layout, and names the target group from the
 * constructor's arguments. A start click turns the group into a list of group IDs through
 * GroupDirectory, including lower groups when CBSub is checked. It then runs a TDoSearchMember to
 * the end within the click. The search itself switches Start and End on and off. UpdateMemberItem
 * refreshes the hit row of a member whose editor has closed.
 */
#include "SearchMemberForm.h"

#include "Forms.h"
#include "GroupDirectory.h"
#include "SearchMember.h"
#include "UnitDM.h"
#include "UnitLVMMemSearch.h"
#include "UnitQDB.h"
#include "VirtualKeys.h"

namespace {

// The columns of the group manager's member list.
const char* const kColumns = "名前,150|メールアドレス,200";

}  // namespace

TSearchMember::TSearchMember(TComponent* AOwner, const AnsiString& AGroupID, const AnsiString& AGroupName)
    : TForm(AOwner), GroupID(AGroupID), GroupName(AGroupName) {
    Name = "SearchMember";
    Caption = "メンバーの検索";
    // Over the window that opened it, not in the corner of the screen.
    Position = poOwnerFormCenter;
    KeyPreview = true;
    ClientWidth = 600;
    ClientHeight = 400;

    TSearchShape shape;
    // Two search texts sit at tops 40 and 70 inside the 134-high panel, and their boxes run from
    // 124 to 492.
    shape.panelHeight = 134;
    shape.target = {{&EDGroup, "EDGroup"}, &ButtonRefGroup, "ButtonRefGroup"};
    shape.texts = {{&LabelName, "LabelName", "メンバー名(&N)", {&EDName, "EDName"}},
                   {&LabelMail, "LabelMail", "メールアドレス(&M)", {&EDMail, "EDMail"}}};
    shape.textLeft = 124;
    shape.buttonTops = {38, 68, 100};
    if (DM) shape.images = DM->ILMembers;
    BuildSearchParts(this, shape, SearchEventsOf(this, &TSearchMember::ButtonRefGroupClick));
    // The group's name is shown as given; the group is not looked up here.
    EDGroup->Text = GroupName;

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
    DoCreate();
}

TSearchMember::~TSearchMember() { BeforeDestruction(); }

void TSearchMember::FormCreate(TObject* Sender) {
    (void)Sender;
    ResultList = new TLVMMemSearch(LVResult, "メンバー");
    // When nothing is saved under the key, the list starts with sort mode 0 and shows the sort
    // mark on column 1.
    LoadHitColumns(ResultList, kColumns, "KXMemSearch", 0, 1);
    ButtonSearchEnd->Enabled = false;
}

void TSearchMember::FormDestroy(TObject* Sender) {
    (void)Sender;
    // Columns are saved before the list is freed, and the null pointer makes UpdateMemberItem
    // return early afterwards.
    SaveHitColumns(ResultList, "KXMemSearch");
    delete ResultList;
    ResultList = nullptr;
}

void TSearchMember::FormShow(TObject* Sender) {
    (void)Sender;
    EDName->Text = "";
    EDMail->Text = "";
    // Both texts were just cleared, so Start is disabled until one is typed.
    EditChange(nullptr);
}

void TSearchMember::FormClose(TObject* Sender, TCloseAction& Action) {
    (void)Sender;
    (void)Action;  // hidden; its opener deletes it
}

void TSearchMember::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Shift;
    // Once the Escape handler reports that it took the key, nothing else is done with it.
    if (CloseOnEscape(this, Key)) return;
    // KeyPreview is set, so Enter pressed in any control of the window reaches this handler and
    // starts the search when Start is enabled.
    if (Key == VK_RETURN) {
        Key = 0;
        if (ButtonSearchStart->Enabled) ButtonSearchStartClick(Sender);
    }
}

void TSearchMember::EditChange(TObject* Sender) {
    (void)Sender;
    ButtonSearchStart->Enabled = !EDName->Text.IsEmpty() || !EDMail->Text.IsEmpty();
}

void TSearchMember::ButtonSearchStartClick(TObject* Sender) {
    (void)Sender;
    if (GroupID.IsEmpty()) return;
    TStringList groups;
    // GetTargetGroupIDs fills the list with the target group, and also with its lower groups when
    // CBSub is checked.
    GroupDirectory()->GetTargetGroupIDs(GroupID, CBSub->Checked, &groups);
    StopRequested = false;
    // The search copies the group IDs, so the local list only needs to last until this statement
    // ends. Its Execute disables Start while it runs and turns it back on at the end.
    TDoSearchMember(false, ResultList, &groups, EDName->Text, EDMail->Text, LVResult, ButtonSearchStart,
                    ButtonSearchEnd, StatusBar, &StopRequested);
}

void TSearchMember::ButtonSearchEndClick(TObject* Sender) {
    (void)Sender;
    // Only the flag is set here; the running search reads it after each group and resets the
    // buttons itself when it ends.
    StopRequested = true;
}

void TSearchMember::ButtonCloseClick(TObject* Sender) {
    (void)Sender;
    Close();
}

void TSearchMember::ButtonRefGroupClick(TObject* Sender) {
    (void)Sender;
    AnsiString group;
    // A cancelled choice leaves the group and its name unchanged.
    if (!GroupDirectory()->SelectGroup("検索先のグループを選択してください。", group, true)) return;
    GroupID = group;
    GroupName = GroupDirectory()->GetGroupName(group);
    EDGroup->Text = GroupName;
}

void TSearchMember::pmResultPopup(TObject* Sender) {
    (void)Sender;
    EnableHitCommands(ResultList);
}

void TSearchMember::pmOpenClick(TObject* Sender) {
    (void)Sender;
    OpenSelectedHit(ResultList);
}

void TSearchMember::pmDeleteClick(TObject* Sender) {
    (void)Sender;
    DeleteSelectedHits(ResultList);
}

void TSearchMember::UpdateMemberItem(const AnsiString& AGroupID, int MemberID) {
    if (!ResultList) return;
    const AnsiString id = TLVMMembers::MakeItemID(AGroupID, MemberID);
    // The editing mark is dropped first. Mode 1 then rewrites the row, which takes effect only if
    // the list holds that member.
    ResultList->RemoveEditingID(id);
    ResultList->OpenGroup(AGroupID);
    ResultList->SetMember(AGroupID, MemberID, "", 1);
    ResultList->CloseGroup();
}
