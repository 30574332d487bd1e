/*
 * Shows, in a sizeable dialog, how a mail body's tags expand for each member of one group. The
 * constructor builds every control by hand and ends with DoCreate, whose FormCreate wraps the list
 * view in a TTagPreviewList. ShowPage reads the group's member IDs and fills one page of rows. It
 * then previews the first row and records which paging buttons are usable in prevEnabled_ and
 * nextEnabled_, which the page buttons and the timer consult. Selecting another row reaches
 * PreviewMember through the list's OnPreview callback.
 */
#include "TagPreviewForm.h"

#include <algorithm>
#include <functional>

#include "GroupDirectory.h"
#include "IDListView.h"
#include "SysUtils.h"
#include "TagEditorForm.h"
#include "UnitMM.h"
#include "UnitQDB.h"

// The preview's member list: one page of a group's members, each row
// named by its recipient key, its caption the display name and its
// sub-item the first address. Selecting a row previews that member.
class TTagPreviewList : public TIDListView {
public:
    TTagPreviewList(TListView* AListView, const AnsiString& AItemName) : TIDListView(AListView, AItemName) {}
    AnsiString ClassName() const override { return "TTagPreviewList"; }

    // Previews only a row that is selected, and nothing while ShowPage is filling or before
    // OnPreview is set; the ID is the recipient key ShowPage built, split back into group and
    // member number.
    void ChangeID(const AnsiString& ID) override {
        if (Filling || !OnPreview) return;
        TListItem* item = GetIDItem(ID);
        if (!item || !item->Selected) return;
        AnsiString group;
        int member = -1;
        TMemberManager().SplitRecipientKey(ID, group, member);
        OnPreview(group, member);
    }

    // Set by ShowPage around its rebuild so the rows it adds and its first-row selection do not
    // each trigger a preview.
    bool Filling = false;
    std::function<void(const AnsiString& GroupID, int MemberID)> OnPreview;
};

namespace {

}  // namespace

TTagPreview::TTagPreview(TComponent* AOwner, const AnsiString& AGroupID, const AnsiString& ABody) : TForm(AOwner) {
    Caption = "タグのプレビュー";
    BorderStyle = bsSizeable;
    Position = poOwnerFormCenter;
    KeyPreview = true;
    ClientWidth = 600;
    ClientHeight = 430;
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };

    LabelInfo = NewLabel(this, this, "LabelInfo",
                          "左側のメンバーを選択すると、そのメンバーに関してタグがどのように反映されるか、見ることができます。",
                          12, 10);
    EDGroup = NewEdit(this, this, "EDGroup", 96, 36, 300);
    EDGroup->ReadOnly = true;
    LabelGroup = NewLabel(this, this, "LabelGroup", "グループ(&G)", 12, 40);
    LabelGroup->FocusControl = EDGroup;
    ButtonRefGroup = NewButton(this, this, "ButtonRefGroup", "選択(&S)", 404, 34, 75);
    ButtonRefGroup->OnClick = [this](TObject* s) { ButtonRefGroupClick(s); };

    LabelMembers = NewLabel(this, this, "LabelMembers", "メンバー一覧", 12, 72);
    LVMembers = NewReportList(this, this, "LVMembers", 12, 90, 262, 290);
    LVMembers->HideSelection = false;
    ButtonPrev = NewButton(this, this, "ButtonPrev", "前へ", 12, 388, 60);
    ButtonNext = NewButton(this, this, "ButtonNext", "次へ", 78, 388, 60);
    ButtonPrev->OnClick = [this](TObject* s) { aPrevExecute(s); };
    ButtonNext->OnClick = [this](TObject* s) { aNextExecute(s); };
    LabelPage = NewLabel(this, this, "LabelPage", "", 146, 393);

    LabelBody = NewLabel(this, this, "LabelBody", "タグを反映したメール本文", 286, 72);
    RichEdit = new TRichEdit(this);
    RichEdit->Name = "RichEdit";
    RichEdit->SetBounds(286, 90, 302, 290);
    RichEdit->ReadOnly = true;
    RichEdit->ScrollBars = ssBoth;
    RichEdit->WordWrap = false;
    RichEdit->Parent = this;
    ButtonClose = NewButton(this, this, "ButtonClose", "閉じる(&C)", 504, 396, 84);
    ButtonClose->OnClick = [this](TObject* s) { ButtonCloseClick(s); };

    TimerButtonEnabled = new TTimer(this);
    TimerButtonEnabled->Name = "TimerButtonEnabled";
    TimerButtonEnabled->Interval = 100;
    TimerButtonEnabled->OnTimer = [this](TObject* s) { TimerButtonEnabledTimer(s); };

    GroupID = AGroupID;
    Body = ABody;
    EDGroup->Text = GroupDirectory()->GetGroupName(GroupID);
    // Runs FormCreate through OnCreate, so it has to come after LVMembers is built above.
    DoCreate();
}

TTagPreview::~TTagPreview() { BeforeDestruction(); }

void TTagPreview::FormCreate(TObject* Sender) {
    (void)Sender;
    // The wrapper is deleted in FormDestroy; its column widths and sort mode are restored under
    // the KXMembers name.
    MemberList = new TTagPreviewList(LVMembers, "メンバー");
    MemberList->SetColumns("名前,150|メールアドレス,200");
    MemberList->LoadColumnsWidth("KXMembers");
    MemberList->LoadSortMode("KXMembers", 0);
    MemberList->OnPreview = [this](const AnsiString& group, int member) { PreviewMember(group, member); };
}

void TTagPreview::FormDestroy(TObject* Sender) {
    (void)Sender;
    delete MemberList;
    MemberList = nullptr;
}

void TTagPreview::FormShow(TObject* Sender) {
    (void)Sender;
    PageIndex = 0;
    ShowPage();
}

void TTagPreview::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Sender;
    (void)Shift;
    CloseOnEscape(this, Key);
}

// Rebuilds from the member ID list on each call. Example: 250 members with PageIndex 2 give first
// 200, last 250 and pageCount 3, so the label reads 3 / 3 from row 201, previous is enabled since
// first > 0 and next is disabled since last equals total.
void TTagPreview::ShowPage() {
    TMemberManager members;
    TStringList ids;
    members.GetMemberIDList(GroupID, &ids);
    const int total = ids.Count;

    MemberList->Filling = true;
    LVMembers->Items->BeginUpdate();
    LVMembers->Items->Clear();
    LVMembers->Items->EndUpdate();
    RichEdit->Clear();

    int first = PageSize * PageIndex;
    // A page index past the end, as after switching to a smaller group, falls back to the first
    // page.
    if (total == 0 || first >= total) {
        PageIndex = 0;
        first = 0;
    }
    const int last = std::min(first + PageSize, total);
    // Both buttons are disabled first, so an empty group leaves them off with the label at 1 / 1.
    PageChanged(total, PageSize, 1, PageIndex, false, false);
    if (total == 0) {
        MemberList->Filling = false;
        return;
    }
    const int pageCount = total / PageSize + (total % PageSize ? 1 : 0);
    PageChanged(total, PageSize, pageCount, PageIndex, false, false);

    {
        TQuickDB table(members.GetGroupFileName(GroupID), members.FieldDefs);
        TStringList sub;
        LVMembers->Items->BeginUpdate();
        for (int i = first; i < last; ++i) {
            int id = StrToIntDef(ids.Strings[i], -1);
            sub.Clear();
            sub.Add(table.GetFieldData(id, "CID_EDMail1"));
            // The row key is the group ID, a comma and the member number, the form
            // SplitRecipientKey takes apart; a member ID that is not a number becomes -1.
            MemberList->AddItem(GroupID + "," + IntToStr(id), 0, table.GetFieldData(id, "CID_EDDispName"), &sub);
        }
        LVMembers->Items->EndUpdate();
    }
    // Sorting runs after the fill and only orders the rows of this page.
    if (MemberList->SortMode >= 0) MemberList->SetSortMode(MemberList->SortMode);
    // Selecting while Filling is still true keeps ChangeID quiet; the selected row is then
    // previewed directly below.
    MemberList->SelectIndex(0);
    MemberList->Filling = false;
    AnsiString key = MemberList->GetSelectedID();
    if (!key.IsEmpty()) {
        AnsiString group;
        int member = -1;
        members.SplitRecipientKey(key, group, member);
        PreviewMember(group, member);
    }
    PageChanged(total, PageSize, pageCount, PageIndex, first > 0, last < total);
}

void TTagPreview::PreviewMember(const AnsiString& Group, int MemberID) {
    TStringList values;
    // The expanded text replaces the whole rich text.
    TMemberManager().GetMember(Group, MemberID, &values);
    RichEdit->Text = TTagEditor::ExpandTags(Body, &values);
}

void TTagPreview::PageChanged(int Total, int Size, int PageCount, int Index, bool PrevEnabled, bool NextEnabled) {
    (void)Total;
    prevEnabled_ = PrevEnabled;
    nextEnabled_ = NextEnabled;
    ButtonPrev->Enabled = PrevEnabled;
    ButtonNext->Enabled = NextEnabled;
    LabelPage->Caption = IntToStr(Index + 1) + " / " + IntToStr(PageCount) + " ページ (" +
                         IntToStr(Size * Index + 1) + "件目から表示)";
}

// Every 100 ms reapplies the enabled state PageChanged last recorded, so the buttons follow it.
void TTagPreview::TimerButtonEnabledTimer(TObject* Sender) {
    (void)Sender;
    ButtonPrev->Enabled = prevEnabled_;
    ButtonNext->Enabled = nextEnabled_;
}

void TTagPreview::aPrevExecute(TObject* Sender) {
    (void)Sender;
    // Checking the stored flag rather than the button keeps the page index within range however
    // the handler is reached.
    if (!prevEnabled_) return;
    --PageIndex;
    ShowPage();
}

void TTagPreview::aNextExecute(TObject* Sender) {
    (void)Sender;
    if (!nextEnabled_) return;
    ++PageIndex;
    ShowPage();
}

void TTagPreview::ButtonRefGroupClick(TObject* Sender) {
    (void)Sender;
    AnsiString group;
    // Cancelling the choice leaves the current group and page as they were; a new group is shown
    // from its first page.
    if (!GroupDirectory()->SelectGroup("検索先のグループを選択してください。", group, false)) return;
    GroupID = group;
    EDGroup->Text = GroupDirectory()->GetGroupName(GroupID);
    PageIndex = 0;
    ShowPage();
}

void TTagPreview::ButtonCloseClick(TObject* Sender) {
    (void)Sender;
    Close();
}
