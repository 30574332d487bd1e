// TLVMMembers: the base of every member list. It shows one group's members
// a page of 100 at a time: a row per member, its identifier group + ","
// + member in decimal, its caption the display name, its sub-item the
// first address (and an extra text when one is given). Only the record
// identifiers and the rows of the page shown are read, whatever the size
// of the group. The owner follows the paging through the page event.
//
// A fill runs the message loop after every row, so a new request may come
// in while a page fills: the owner then calls CancelFill and RequestShow,
// and the running fill stops and shows the requested group instead.
//
// TLVMMemMain, TLVMMemSearch and TLVMMemTagPrev decide what deleting and
// selecting a row does.
#pragma once
#include <map>
#include <string>
#include <functional>

#include "IDListView.h"
#include "WinDefs.h"

class TQuickDB;
class TMemberManager;

// (total members, page size, page count, page index, previous allowed,
// next allowed)
typedef std::function<void(int Total, int PageSize, int PageCount, int PageIndex, bool Prev, bool Next)>
    TPageEvent;

class TLVMMembers : public TIDListView {
public:
    TLVMMembers(TListView* AListView, const AnsiString& AItemName);
    ~TLVMMembers() override;
    AnsiString ClassName() const override { return "TLVMMembers"; }

    void SetPageEvent(TPageEvent Event);
    // Opens the group's member table (closing one still open).
    void OpenGroup(const AnsiString& GroupID);
    void CloseGroup();
    // Mode 0 appends the member's row; mode 1 rewrites the row of the same
    // identifier (nothing when the table has no such member or the list no
    // such row). Needs an open table.
    virtual void SetMember(const AnsiString& GroupID, int MemberID, const AnsiString& ExtraText, int Mode);
    // Page 0 of the group; selects the member's row (-1: the first row).
    void ShowGroup(const AnsiString& GroupID, int MemberID);
    void ShowPage(const AnsiString& GroupID, int MemberID);
    // Move the page index; the caller then shows the page.
    void FirstPage();
    void PrevPage();
    void NextPage();
    // The rows First .. Last - 1 of Total members make the page; false for
    // an empty group. A page index past the end falls back to page 0.
    bool GetPageRange(int Total, int& First, int& Last, bool& Prev, bool& Next);
    // Both act on a running fill. Outside one, there is nothing to stop
    // (a cancel left standing would empty the next page) and the group
    // asked for is shown at once.
    void CancelFill();
    void RequestShow(const AnsiString& GroupID, int MemberID);
    // Whether a page is being filled.
    bool IsFilling() const { return filling_; }
    // After deletions (with a page event): shows the group again from page
    // 0 when the page is left empty, otherwise tells the new paging state.
    void Refresh();

    static AnsiString MakeItemID(const AnsiString& GroupID, int MemberID);
    // False when the identifier has no comma or no number after it.
    static bool SplitItemID(const AnsiString& ItemID, AnsiString& GroupID, int& MemberID);

    void EnterID(const AnsiString& ID) override;

    AnsiString GroupID;
    int PageSize = 100;
    int PageIndex = 0;
    BYTE Cancel = 0;
    BYTE ReShow = 0;
    AnsiString ReShowGroupID;
    int ReShowMemberID = -1;
    TQuickDB* Group = nullptr;
    TMemberManager* MemberManager = nullptr;
    TPageEvent OnPage;

protected:
    int PageCount(int Total) const;
    bool filling_ = false;
    void TellPage(int Total, int PageCount, bool Prev, bool Next);

private:
    // The member identifier at the start of a record's bytes.
    static int RecordID(const char* Record);
    // While a page fills: its records by member identifier, read in one
    // piece at their positions (a page never reads the rest of the
    // table); SetMember of mode 0 shows a row from them.
    std::map<int, std::string> pageRecords_;
};
