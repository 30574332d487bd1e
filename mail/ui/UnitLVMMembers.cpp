#include "UnitLVMMembers.h"

#include "Forms.h"
#include "MemberFields.h"
#include "SysUtils.h"
#include "UnitMM.h"
#include "UnitQDB.h"

TLVMMembers::TLVMMembers(TListView* AListView, const AnsiString& AItemName) : TIDListView(AListView, AItemName) {
    TrackEditing = true;
    MemberManager = new TMemberManager(this);
}

TLVMMembers::~TLVMMembers() {
    CloseGroup();
    delete MemberManager;
}

void TLVMMembers::SetPageEvent(TPageEvent Event) { OnPage = std::move(Event); }

void TLVMMembers::OpenGroup(const AnsiString& AGroupID) {
    CloseGroup();
    Group = new TQuickDB(MemberManager->GetGroupFileName(AGroupID), MemberManager->FieldDefs);
}

void TLVMMembers::CloseGroup() {
    delete Group;
    Group = nullptr;
}

AnsiString TLVMMembers::MakeItemID(const AnsiString& AGroupID, int MemberID) {
    return AGroupID + "," + IntToStr(MemberID);
}

bool TLVMMembers::SplitItemID(const AnsiString& ItemID, AnsiString& AGroupID, int& MemberID) {
    const int comma = ItemID.Pos(",");
    if (comma == 0) return false;
    AGroupID = ItemID.SubString(1, comma - 1);
    MemberID = StrToIntDef(ItemID.SubString(comma + 1, ItemID.Length() - comma), -1);
    return MemberID >= 0;
}

void TLVMMembers::SetMember(const AnsiString& AGroupID, int MemberID, const AnsiString& ExtraText, int Mode) {
    if (!Group) return;
    const AnsiString id = MakeItemID(AGroupID, MemberID);
    if (Mode == 1 && !GetIDItem(id)) return;
    if (!Group->IsExistID(MemberID)) return;
    TStringList values;
    Group->GetRecord(MemberID, &values);
    if (values.Count <= TMemberFields::Mail1) return;
    TStringList sub;
    sub.Add(values.Strings[TMemberFields::Mail1]);
    if (!ExtraText.IsEmpty()) sub.Add(ExtraText);
    const AnsiString name = values.Strings[TMemberFields::DispName];
    if (Mode == 0) AddItem(id, 0, name, &sub);
    else UpdateItem(id, 0, name, &sub);
}

void TLVMMembers::ShowGroup(const AnsiString& AGroupID, int MemberID) {
    PageIndex = 0;
    ShowPage(AGroupID, MemberID);
}

void TLVMMembers::FirstPage() { PageIndex = 0; }
void TLVMMembers::PrevPage() { --PageIndex; }
void TLVMMembers::NextPage() { ++PageIndex; }

bool TLVMMembers::GetPageRange(int Total, int& First, int& Last, bool& Prev, bool& Next) {
    Prev = false;
    Next = false;
    if (PageIndex < 0) PageIndex = 0;
    First = PageSize * PageIndex;
    Last = Total;
    if (Total <= 0) {
        PageIndex = 0;
        First = 0;
        Last = 0;
        return false;
    }
    if (First >= Total) {
        PageIndex = 0;
        First = 0;
    }
    Last = First + PageSize;
    if (Last > Total) Last = Total;
    Prev = First > 0;
    Next = Last < Total;
    return true;
}

int TLVMMembers::PageCount(int Total) const {
    if (Total <= 0 || PageSize <= 0) return 0;
    return Total / PageSize + (Total % PageSize ? 1 : 0);
}

void TLVMMembers::TellPage(int Total, int Count, bool Prev, bool Next) {
    if (OnPage) OnPage(Total, PageSize, Count, PageIndex, Prev, Next);
}

void TLVMMembers::CancelFill() {
    if (filling_) Cancel = 1;
}

void TLVMMembers::RequestShow(const AnsiString& AGroupID, int MemberID) {
    if (!filling_) {
        ShowGroup(AGroupID, MemberID);
        return;
    }
    ReShow = 1;
    ReShowGroupID = AGroupID;
    ReShowMemberID = MemberID;
}

void TLVMMembers::ShowPage(const AnsiString& AGroupID, int MemberID) {
    AnsiString group = AGroupID;
    int member = MemberID;
    for (;;) {
        GroupID = group;
        ListView->Items->Clear();
        ClearEditingIDs();
        OpenGroup(group);
        TStringList ids;
        Group->GetIDList(&ids);
        const int total = ids.Count;
        int first = 0, last = 0;
        bool prev = false, next = false;
        const bool any = GetPageRange(total, first, last, prev, next);
        TellPage(total, 1, false, false);
        int count = 0;
        if (any) {
            count = PageCount(total);
            TellPage(total, count, false, false);
            filling_ = true;
            ListView->Items->BeginUpdate();
            try {
                for (int i = first; i < last; ++i) {
                    SetMember(group, StrToIntDef(ids.Strings[i], -1), "", 0);
                    Application->ProcessMessages();
                    if (Cancel) break;
                }
            } catch (...) {
                ListView->Items->EndUpdate();
                filling_ = false;
                CloseGroup();
                throw;
            }
            ListView->Items->EndUpdate();
            filling_ = false;
        }
        CloseGroup();
        if (Cancel) {
            ListView->Items->Clear();
            Cancel = 0;
        } else if (any) {
            if (SortEnabled && SortMode >= 0) SetSortMode(SortMode);
            const AnsiString wanted = member >= 0 ? MakeItemID(group, member) : AnsiString();
            if (!wanted.IsEmpty() && GetIDItem(wanted)) SelectID(wanted);
            else SelectIndex(-1);
        }
        if (ReShow) {
            ReShow = 0;
            group = ReShowGroupID;
            member = ReShowMemberID;
            PageIndex = 0;
            continue;
        }
        TellPage(total, count, prev, next);
        return;
    }
}

void TLVMMembers::Refresh() {
    if (!OnPage) return;
    const int total = MemberManager->GetMemberCount(GroupID);
    if (total > 0 && ListView->Items->Count == 0) {
        ShowGroup(GroupID, -1);
        return;
    }
    int first = 0, last = 0;
    bool prev = false, next = false;
    GetPageRange(total, first, last, prev, next);
    TellPage(total, PageCount(total), prev, next);
}

void TLVMMembers::EnterID(const AnsiString& ID) {
    AnsiString group;
    int member = -1;
    if (SplitItemID(ID, group, member)) {
        MemberManager->EditMemberProcedure(group, member);
        OpenGroup(group);
        SetMember(group, member, "", 1);
        CloseGroup();
    }
    RemoveEditingID(ID);
}
