/*
 * Pages one group's member table into the list. ShowGroup resets to page 0, and ShowPage opens the
 * table, works out the page range from the record count, reads just that page's records, adds a
 * row per record while running the message loop, then closes the table, sorts, selects and reports
 * the paging through OnPage. Cancel and ReShow, set from outside while filling_ is true, stop a
 * fill or replace it with another group. The page buttons only move PageIndex, and GetPageRange
 * pulls it back into range.
 */
#include "UnitLVMMembers.h"

#include <cstdint>
#include <vector>

#include "Forms.h"
#include "MemberFields.h"
#include "SysUtils.h"
#include "UnitMM.h"
#include "UnitQDB.h"

TLVMMembers::TLVMMembers(TListView* AListView, const AnsiString& AItemName) : TIDListView(AListView, AItemName) {
    TrackEditing = true;
    // The list owns its member manager; the destructor deletes it after closing any open table.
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
    TStringList sub;
    AnsiString name;
    // Only mode 0 looks in the page records; mode 1 always reads the record from the table.
    auto page = Mode == 0 ? pageRecords_.find(MemberID) : pageRecords_.end();
    if (page != pageRecords_.end()) {
        // A row of the page being shown: from the record read with the page.
        sub.Add(Group->TakeField(page->second, TMemberFields::FieldID(TMemberFields::Mail1)));
        name = Group->TakeField(page->second, TMemberFields::FieldID(TMemberFields::DispName));
    } else {
        if (!Group->IsExistID(MemberID)) return;
        TStringList values;
        Group->GetRecord(MemberID, &values);
        if (values.Count <= TMemberFields::Mail1) return;
        sub.Add(values.Strings[TMemberFields::Mail1]);
        name = values.Strings[TMemberFields::DispName];
    }
    if (!ExtraText.IsEmpty()) sub.Add(ExtraText);
    if (Mode == 0) AddItem(id, 0, name, &sub);
    else UpdateItem(id, 0, name, &sub);
}

// Four bytes, least significant first: 01 00 00 00 gives 1, and FF FF FF FF gives -1.
int TLVMMembers::RecordID(const char* Record) {
    const unsigned char* u = reinterpret_cast<const unsigned char*>(Record);
    return static_cast<int32_t>(static_cast<uint32_t>(u[0]) | (static_cast<uint32_t>(u[1]) << 8) |
                                (static_cast<uint32_t>(u[2]) << 16) | (static_cast<uint32_t>(u[3]) << 24));
}

void TLVMMembers::ShowGroup(const AnsiString& AGroupID, int MemberID) {
    PageIndex = 0;
    ShowPage(AGroupID, MemberID);
}

void TLVMMembers::FirstPage() { PageIndex = 0; }
// This may go below 0; GetPageRange sets it back to 0.
void TLVMMembers::PrevPage() { --PageIndex; }
void TLVMMembers::NextPage() { ++PageIndex; }

// Example with PageSize 100 and Total 250: PageIndex 2 gives First 200, Last 250, Prev true, Next
// false. PageIndex 3 gives First 300, which is past the end, so the result falls back to page 0
// with First 0, Last 100, Next true.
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
    // Rounded up: 250 members make 3 pages, and 200 make 2.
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
    // The running fill picks this up once its rows are done and starts over with this group from
    // page 0.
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
        // The member count from the table's size and the page's records
        // read at their positions: a page of a large group never reads
        // the rest of its table.
        const int total = Group->GetRecordCount();
        int first = 0, last = 0;
        bool prev = false, next = false;
        const bool any = GetPageRange(total, first, last, prev, next);
        // Prev and Next stay false until the page is filled, so the owner offers no paging while a
        // fill runs.
        TellPage(total, 1, false, false);
        int count = 0;
        if (any) {
            count = PageCount(total);
            TellPage(total, count, false, false);
            std::string records;
            if (!Group->ReadRecords(first, last - first, records)) records.clear();
            const size_t size = static_cast<size_t>(Group->GetRecordSize());
            // Set before the message loop runs, so CancelFill and RequestShow called from inside
            // it defer to this fill.
            filling_ = true;
            ListView->Items->BeginUpdate();
            try {
                std::vector<int> order;
                // Only whole records are taken. With 40-byte records in 100 bytes, the records at
                // 0 and 40 are read and the last 20 bytes are ignored; a size of 0 reads nothing.
                for (size_t at = 0; size > 0 && at + size <= records.size(); at += size) {
                    const int id = RecordID(records.data() + at);
                    // No member has a negative identifier: such bytes are
                    // damage, shown as no row.
                    if (id < 0) continue;
                    order.push_back(id);
                    pageRecords_.emplace(id, records.substr(at, size));
                }
                for (int id : order) {
                    SetMember(group, id, "", 0);
                    // Lets input, and with it a cancel or a new request, be handled between rows.
                    Application->ProcessMessages();
                    if (Cancel) break;
                }
                // Emptied after the fill, so a later SetMember reads from the table.
                pageRecords_.clear();
            } catch (...) {
                pageRecords_.clear();
                ListView->Items->EndUpdate();
                filling_ = false;
                CloseGroup();
                throw;
            }
            ListView->Items->EndUpdate();
            filling_ = false;
        }
        CloseGroup();
        // A cancelled page is emptied and the flag reset, so the flag does not stop the next fill.
        if (Cancel) {
            ListView->Items->Clear();
            Cancel = 0;
        } else if (any) {
            if (SortEnabled && SortMode >= 0) SetSortMode(SortMode);
            const AnsiString wanted = member >= 0 ? MakeItemID(group, member) : AnsiString();
            if (!wanted.IsEmpty() && GetIDItem(wanted)) SelectID(wanted);
            else SelectIndex(-1);
        }
        // A request made during the fill replaces this result: the loop shows the requested group
        // from page 0 and skips this page's final report.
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
    // If deletions emptied the page while the group still has members, the group is shown again
    // from page 0.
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
        // After the edit, the row is rewritten from a freshly opened table.
        MemberManager->EditMemberProcedure(group, member);
        OpenGroup(group);
        SetMember(group, member, "", 1);
        CloseGroup();
    }
    // The editing mark is removed even when the identifier does not split.
    RemoveEditingID(ID);
}
