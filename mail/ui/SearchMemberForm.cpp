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

TEdit* newEdit(TComponent* owner, TWinControl* parent, const AnsiString& name, int left, int top, int width) {
    auto* edit = new TEdit(owner);
    edit->Name = name;
    edit->Text = "";
    edit->SetBounds(left, top, width, 21);
    edit->Anchors = TAnchors() << akLeft << akTop << akRight;
    edit->Parent = parent;
    return edit;
}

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

    PanelTop = NewPanel(this, this, "PanelTop");
    PanelTop->Height = 134;
    PanelTop->Align = alTop;

    Label1 = NewLabel(this, PanelTop, "Label1", "検索対象", 8, 12);
    EDGroup = newEdit(this, PanelTop, "EDGroup", 72, 8, 200);
    EDGroup->Anchors = TAnchors() << akLeft << akTop;
    EDGroup->ReadOnly = true;
    EDGroup->Text = GroupName;
    ButtonRefGroup = NewButton(this, PanelTop, "ButtonRefGroup", "参照(&R)", 280, 6, 75);
    ButtonRefGroup->OnClick = [this](TObject* s) { ButtonRefGroupClick(s); };
    CBSub = new TCheckBox(this);
    CBSub->Name = "CBSub";
    CBSub->Caption = "下位階層も検索対象に含める(&U)";
    CBSub->SetBounds(364, 10, 230, 17);
    CBSub->Checked = true;
    CBSub->Parent = PanelTop;

    LabelName = NewLabel(this, PanelTop, "LabelName", "メンバー名(&N)", 8, 43);
    EDName = newEdit(this, PanelTop, "EDName", 124, 40, 368);
    LabelName->FocusControl = EDName;
    EDName->OnChange = [this](TObject* s) { EditChange(s); };
    LabelMail = NewLabel(this, PanelTop, "LabelMail", "メールアドレス(&M)", 8, 73);
    EDMail = newEdit(this, PanelTop, "EDMail", 124, 70, 368);
    LabelMail->FocusControl = EDMail;
    EDMail->OnChange = [this](TObject* s) { EditChange(s); };

    ButtonSearchStart = NewButton(this, PanelTop, "ButtonSearchStart", "検索開始(&S)", 504, 38, 88);
    ButtonSearchStart->Anchors = TAnchors() << akRight << akTop;
    ButtonSearchStart->OnClick = [this](TObject* s) { ButtonSearchStartClick(s); };
    ButtonSearchEnd = NewButton(this, PanelTop, "ButtonSearchEnd", "検索終了(&E)", 504, 68, 88);
    ButtonSearchEnd->Anchors = TAnchors() << akRight << akTop;
    ButtonSearchEnd->OnClick = [this](TObject* s) { ButtonSearchEndClick(s); };
    ButtonClose = NewButton(this, PanelTop, "ButtonClose", "閉じる(&C)", 504, 100, 88);
    ButtonClose->Anchors = TAnchors() << akRight << akTop;
    ButtonClose->OnClick = [this](TObject* s) { ButtonCloseClick(s); };

    pmResult = new TPopupMenu(this);
    pmResult->Name = "pmResult";
    pmResult->OnPopup = [this](TObject* s) { pmResultPopup(s); };
    pmOpen = NewMenuItem(this, pmResult->Items, "pmOpen", "開く(&O)", [this](TObject* s) { pmOpenClick(s); });
    pmDelete = NewMenuItem(this, pmResult->Items, "pmDelete", "削除(&D)", [this](TObject* s) { pmDeleteClick(s); });

    StatusBar = new TStatusBar(this);
    StatusBar->Name = "StatusBar";
    StatusBar->SimplePanel = true;
    StatusBar->Align = alBottom;
    StatusBar->Parent = this;

    LVResult = new TListView(this);
    LVResult->Name = "LVResult";
    LVResult->Align = alClient;
    LVResult->ViewStyle = vsReport;
    LVResult->MultiSelect = true;
    LVResult->ReadOnly = true;
    LVResult->RowSelect = true;
    if (DM) LVResult->SmallImages = DM->ILMembers;
    LVResult->PopupMenu = pmResult;
    LVResult->Parent = this;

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
    ResultList->SetColumns(kColumns);
    ResultList->LoadColumnsWidth("KXMemSearch");
    ResultList->LoadSortMode("KXMemSearch", 0);
    ResultList->SetColumnSortImage(1);
    ButtonSearchEnd->Enabled = false;
}

void TSearchMember::FormDestroy(TObject* Sender) {
    (void)Sender;
    if (ResultList) {
        ResultList->SaveColumnsWidth("KXMemSearch");
        ResultList->SaveSortMode("KXMemSearch");
    }
    delete ResultList;
    ResultList = nullptr;
}

void TSearchMember::FormShow(TObject* Sender) {
    (void)Sender;
    EDName->Text = "";
    EDMail->Text = "";
    EditChange(nullptr);
}

void TSearchMember::FormClose(TObject* Sender, TCloseAction& Action) {
    (void)Sender;
    (void)Action;  // hidden; its opener deletes it
}

void TSearchMember::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Shift;
    if (CloseOnEscape(this, Key)) return;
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
    GroupDirectory()->GetTargetGroupIDs(GroupID, CBSub->Checked, &groups);
    StopRequested = false;
    TDoSearchMember(false, ResultList, &groups, EDName->Text, EDMail->Text, LVResult, ButtonSearchStart,
                    ButtonSearchEnd, StatusBar, &StopRequested);
}

void TSearchMember::ButtonSearchEndClick(TObject* Sender) {
    (void)Sender;
    StopRequested = true;
}

void TSearchMember::ButtonCloseClick(TObject* Sender) {
    (void)Sender;
    Close();
}

void TSearchMember::ButtonRefGroupClick(TObject* Sender) {
    (void)Sender;
    AnsiString group;
    if (!GroupDirectory()->SelectGroup("検索先のグループを選択してください。", group, true)) return;
    GroupID = group;
    GroupName = GroupDirectory()->GetGroupName(group);
    EDGroup->Text = GroupName;
}

void TSearchMember::pmResultPopup(TObject* Sender) {
    (void)Sender;
    const bool selected = ResultList->GetSelectedIndex() >= 0;
    pmOpen->Enabled = selected;
    pmDelete->Enabled = selected;
}

void TSearchMember::pmOpenClick(TObject* Sender) {
    (void)Sender;
    if (ResultList->GetSelectedIndex() >= 0) ResultList->EnterSelectedItem();
}

void TSearchMember::pmDeleteClick(TObject* Sender) {
    (void)Sender;
    if (ResultList->GetSelectedIndex() >= 0) ResultList->DeleteSelectedItems(false);
}

void TSearchMember::UpdateMemberItem(const AnsiString& AGroupID, int MemberID) {
    if (!ResultList) return;
    const AnsiString id = TLVMMembers::MakeItemID(AGroupID, MemberID);
    ResultList->RemoveEditingID(id);
    ResultList->OpenGroup(AGroupID);
    ResultList->SetMember(AGroupID, MemberID, "", 1);
    ResultList->CloseGroup();
}
