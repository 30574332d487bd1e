// The member lists: a group shown a page of 100 at a time with the paging
// told to the owner, only the page's records read, a fill stopped by a
// new request, deletions in the group manager's list, the search list and
// the tag preview's list, and a member opened in the member form.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "../../Common/ui/DialogTestSupport.h"
#include "../core/MemberTestSupport.h"
#include "Forms.h"
#include "FormsUI.h"
#include "SysUtils.h"
#include "UnitLVMMemMain.h"
#include "UnitLVMMemSearch.h"
#include "UnitLVMMemTagPrev.h"
#include "UnitMM.h"
#include "UnitQDB.h"

namespace {

// (total, page size, page count, page index, previous, next)
typedef std::tuple<int, int, int, int, bool, bool> Page;

// The group manager's list, counting the member records it reads.
class CountingList : public TLVMMemMain {
public:
    using TLVMMemMain::TLVMMemMain;
    // Counts the call before delegating, so the row is still added as usual; a call for a member
    // the table lacks is counted too.
    void SetMember(const AnsiString& GroupID, int MemberID, const AnsiString& ExtraText, int Mode) override {
        ++reads;
        TLVMMemMain::SetMember(GroupID, MemberID, ExtraText, Mode);
    }
    // Starts at 0 and is never reset by the list; tests set it back to 0 before measuring another
    // page, as in the 2500-member test.
    int reads = 0;
};

// Builds a report-style list view on a visible form, wraps it in CountingList, and records every
// paging notification the list sends.
class MemberListTest : public ::testing::Test {
protected:
    DataFolder data;
    TestDM dm;
    TreeDirectory groups;
    TForm* form = nullptr;
    TListView* LVMembers = nullptr;
    CountingList* list = nullptr;
    // Each notification appends one tuple in call order; tests clear it before an action so
    // indices and counts refer to that action alone.
    std::vector<Page> pages;

    void SetUp() override {
        form = new TForm(nullptr);
        form->Caption = "グループマネージャ";
        form->ClientWidth = 420;
        form->ClientHeight = 240;
        LVMembers = new TListView(form);
        LVMembers->Name = "LVMembers";
        LVMembers->ViewStyle = vsReport;
        LVMembers->MultiSelect = true;
        LVMembers->SetBounds(4, 4, 412, 232);
        LVMembers->Parent = form;
        list = new CountingList(LVMembers, "メンバー");
        // Columns are separated by '|' and each is caption,width; the mail address column becomes
        // sub item 0, read by column(0).
        list->SetColumns("名前,150|メールアドレス,200");
        // The lambda captures this, so it must not outlive the fixture; TearDown deletes the list
        // before the fixture goes away.
        list->SetPageEvent([this](int total, int size, int count, int index, bool prev, bool next) {
            pages.emplace_back(total, size, count, index, prev, next);
        });
        form->Show();
        // The program's message loop, which a fill runs after every row.
        savedPump = Application->MessagePump;
        Application->MessagePump = [] { QCoreApplication::processEvents(); };
        // Pending show and layout events are handled here, and any dialog recorded during setup is
        // cleared, so tests see only their own.
        ProcessEvents();
        Dialogs().Clear();
    }
    void TearDown() override {
        // The pump is restored first, so a later fill in another fixture does not call into this
        // one.
        Application->MessagePump = savedPump;
        // The list goes before the form because the form owns LVMembers and the list still refers
        // to it.
        delete list;
        delete form;
    }
    std::function<void()> savedPump;

    // A group table of Count members "名前<n>" / "m<n>@example.jp" (n from
    // 1), written in one go as the table lays its records out.
    void MakeGroup(const char* group, int count) {
        // Only the group's file name is taken from the manager; its records are written directly
        // below.
        TMemberManager mm;
        const std::string file = mm.GetGroupFileName(group).std();
        std::string bytes;
        {
            // The records are laid out by a table of the same fields beside
            // it, so that the group's own table is first read once written.
            TQuickDB layout(AnsiString(file + ".layout"), mm.FieldDefs);
            // Reused for every member; MemberValues fills it with the two fields given.
            TStringList values;
            for (int i = 1; i <= count; ++i) {
                const std::string name = "名前" + std::to_string(i);
                const std::string mail = "m" + std::to_string(i) + "@example.jp";
                MemberValues(&values, {{TMemberFields::DispName, name.c_str()}, {TMemberFields::Mail1, mail.c_str()}});
                // Records are numbered from 0, so member ID n-1 holds 名前n; for example ID 100 is
                // 名前101, which the first test checks as "G1,100".
                bytes += layout.EncodeRecord(i - 1, &values);
            }
        }
        ::remove((file + ".layout").c_str());
        WriteFile(file, bytes);
    }

    // Sub -1 reads the row captions (names) and 0 the first sub item (mail addresses), as the
    // tests below use it.
    std::vector<std::string> column(int sub) const { return ListColumn(LVMembers, sub); }
    // Returns an empty string for an empty list instead of indexing a missing row.
    std::string firstAndLast() const {
        const int n = LVMembers->Items->Count;
        if (n == 0) return "";
        return LVMembers->Items->Item[0]->Caption.std() + " - " + LVMembers->Items->Item[n - 1]->Caption.std();
    }
};

}  // namespace

// The cases run in order on one list, each starting from the page index the previous one left.
TEST_F(MemberListTest, TwoHundredFiftyMembersMakeThreePagesOfAtMostOneHundred) {
    MakeGroup("G1", 250);
    struct Case {
        // Steps 1 and -1 only move the page index; ShowPage then fills that page.
        int step;  // 0: ShowGroup, 1: next page, -1: previous page
        const char* rows;
        int count;
        Page last;
    } cases[] = {
        {0, "名前1 - 名前100", 100, Page{250, 100, 3, 0, false, true}},
        {1, "名前101 - 名前200", 100, Page{250, 100, 3, 1, true, true}},
        {1, "名前201 - 名前250", 50, Page{250, 100, 3, 2, true, false}},
        {-1, "名前101 - 名前200", 100, Page{250, 100, 3, 1, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        // Cleared so that exactly the three notifications of this show are checked.
        pages.clear();
        if (c.step == 0) list->ShowGroup("G1", -1);
        else {
            if (c.step > 0) list->NextPage();
            else list->PrevPage();
            list->ShowPage("G1", -1);
        }
        EXPECT_EQ(firstAndLast(), c.rows);
        EXPECT_EQ(LVMembers->Items->Count, c.count);
        // While the page fills, previous and next stay disabled.
        ASSERT_EQ(pages.size(), 3u);
        EXPECT_EQ(pages[0], (Page{250, 100, 1, std::get<3>(c.last), false, false}));
        EXPECT_EQ(pages[1], (Page{250, 100, 3, std::get<3>(c.last), false, false}));
        EXPECT_EQ(pages[2], c.last);
        // The first row is selected.
        EXPECT_EQ(list->GetSelectedIndex(), 0);
    }
    // An item ID is group and member ID joined by a comma; the first row of page 1 is member 100.
    EXPECT_EQ(list->GetItemID(LVMembers->Items->Item[0]), "G1,100");
    EXPECT_EQ(LVMembers->Items->Item[0]->SubItems->Strings[0], "m101@example.jp");
    EXPECT_EQ(LVMembers->Items->Item[0]->ImageIndex, 0);
    list->FirstPage();
    // The second argument selects member 5 once page 0 is shown.
    list->ShowPage("G1", 5);
    EXPECT_EQ(list->GetSelectedID(), "G1,5");
    // A member the table lacks gives no row and no message.
    list->OpenGroup("G1");
    list->SetMember("G1", 999, "", 0);
    list->SetMember("G1", 999, "", 1);
    list->CloseGroup();
    EXPECT_EQ(LVMembers->Items->Count, 100);
    EXPECT_TRUE(Dialogs().Shown().empty());
    SaveFormShot(form, "MemberList");
}

// GetPageRange gives a half-open range [first, last) of member positions. An index outside 0 to
// page count minus 1, or negative, is set back to 0: 250 members with index 3 have only pages 0 to
// 2, so page 0, 0 to 100, is used. With no members the answer is false.
TEST_F(MemberListTest, PageRangeCases) {
    struct Case {
        int total, index;
        bool answer;
        int first, last;
        bool prev, next;
        int indexAfter;
    } cases[] = {
        {0, 0, false, 0, 0, false, false, 0},     {0, 3, false, 0, 0, false, false, 0},
        {1, 0, true, 0, 1, false, false, 0},      {100, 0, true, 0, 100, false, false, 0},
        {101, 1, true, 100, 101, true, false, 1}, {250, 2, true, 200, 250, true, false, 2},
        {250, 3, true, 0, 100, false, true, 0},   {200, 2, true, 0, 100, false, true, 0},
        {250, -1, true, 0, 100, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.total) + " " + std::to_string(c.index));
        list->PageIndex = c.index;
        // Sentinel values make sure each output is written by the call; prev and next are written
        // even when the answer is false.
        int first = -1, last = -1;
        bool prev = true, next = true;
        EXPECT_EQ(list->GetPageRange(c.total, first, last, prev, next), c.answer);
        if (c.answer) {
            EXPECT_EQ(first, c.first);
            EXPECT_EQ(last, c.last);
        }
        EXPECT_EQ(prev, c.prev);
        EXPECT_EQ(next, c.next);
        EXPECT_EQ(list->PageIndex, c.indexAfter);
    }
}

TEST_F(MemberListTest, ALargeGroupIsShownReadingOnlyThePagesRecords) {
    MakeGroup("G1", 2500);
    // 2500 members give 25 pages; only the 100 records of page 0 are read.
    list->ShowGroup("G1", -1);
    EXPECT_EQ(list->reads, 100);
    EXPECT_EQ(firstAndLast(), "名前1 - 名前100");
    EXPECT_EQ(pages.back(), (Page{2500, 100, 25, 0, false, true}));
    list->reads = 0;
    // Index 24 is the last page: positions 2400 to 2499, names 2401 to 2500.
    list->PageIndex = 24;
    list->ShowPage("G1", -1);
    EXPECT_EQ(list->reads, 100);
    EXPECT_EQ(firstAndLast(), "名前2401 - 名前2500");
}

TEST_F(MemberListTest, AnEmptyGroupShowsNoRowsAndNoPages) {
    MakeGroup("G0", 0);
    // A stale index past the empty group's pages is reset to 0, and the page count reported is 0.
    list->PageIndex = 2;
    list->ShowGroup("G0", -1);
    EXPECT_EQ(LVMembers->Items->Count, 0);
    EXPECT_EQ(list->PageIndex, 0);
    EXPECT_EQ(pages.back(), (Page{0, 100, 0, 0, false, false}));
}

TEST_F(MemberListTest, AnotherGroupAskedForWhileAPageFillsStopsTheFillAndShowsIt) {
    MakeGroup("G1", 300);
    MakeGroup("G2", 3);
    // On page 1 the fill of 300 members has rows 101 to 200 to add, so it is still running when
    // the timer fires.
    list->PageIndex = 1;
    int rowsWhenAsked = -1;
    // Comes up once the fill runs the message loop.
    QTimer::singleShot(0, [&] {
        // Rows added so far; the checks below require at least one and fewer than a full page.
        rowsWhenAsked = LVMembers->Items->Count;
        EXPECT_TRUE(list->IsFilling());
        // Cancel comes before the request, so the running fill stops and G2 is shown once control
        // leaves it.
        list->CancelFill();
        list->RequestShow("G2", 1);
    });
    list->ShowPage("G1", -1);
    EXPECT_GE(rowsWhenAsked, 1);
    EXPECT_LT(rowsWhenAsked, 100);
    // G2's 3 members make one page, so the page index 1 left from G1 ends as 0 in the last
    // notification.
    EXPECT_EQ(list->GroupID, "G2");
    EXPECT_EQ(column(-1), (std::vector<std::string>{"名前1", "名前2", "名前3"}));
    EXPECT_EQ(list->GetSelectedID(), "G2,1");
    // Both the cancel and the re-show flags end at 0 once G2 is shown.
    EXPECT_EQ(list->Cancel, 0);
    EXPECT_EQ(list->ReShow, 0);
    EXPECT_EQ(pages.back(), (Page{3, 100, 1, 0, false, false}));
    // Only G2's final paging was told after the G1 page's start.
    EXPECT_EQ(std::count_if(pages.begin(), pages.end(), [](const Page& p) { return std::get<0>(p) == 300; }), 2);
}

TEST_F(MemberListTest, OutsideAFillACancelStopsNothingAndARequestShowsAtOnce) {
    MakeGroup("G1", 3);
    MakeGroup("G2", 2);
    EXPECT_FALSE(list->IsFilling());
    // With no fill running the cancel is ignored, and the following show still fills all three
    // rows.
    list->CancelFill();
    list->ShowGroup("G1", -1);
    EXPECT_EQ(column(-1), (std::vector<std::string>{"名前1", "名前2", "名前3"}));
    // Outside a fill the request is handled before RequestShow returns.
    list->RequestShow("G2", 1);
    EXPECT_EQ(list->GroupID, "G2");
    EXPECT_EQ(list->GetSelectedID(), "G2,1");
    EXPECT_EQ(list->ReShow, 0);
}

TEST_F(MemberListTest, DeletingRowsDeletesTheirMembersAndRefreshesThePaging) {
    MakeGroup("G1", 250);
    TMemberManager mm;
    // Two rows of the first page.
    list->ShowGroup("G1", -1);
    LVMembers->SetFocus();
    LVMembers->ClearSelection();
    // Rows 0 and 1 are members 0 and 1 of page 0.
    LVMembers->Items->Item[0]->Selected = true;
    LVMembers->Items->Item[1]->Selected = true;
    pages.clear();
    // The queued answer is used by the confirmation the Delete key brings up.
    Dialogs().Answer(IDYES);
    PressKey(LVMembers, Qt::Key_Delete);
    ASSERT_EQ(Dialogs().Shown().size(), 1u);
    EXPECT_EQ(Dialogs().Shown()[0].text, "選択されたメンバーを削除します。宜しいですか？");
    // 250 minus the two deleted members; the remaining IDs start at 2, since IDs are not
    // renumbered.
    EXPECT_EQ(mm.GetMemberCount("G1"), 248);
    TStringList ids;
    mm.GetMemberIDList("G1", &ids);
    EXPECT_EQ(ids.IndexOf("0"), -1);
    EXPECT_EQ(ids.IndexOf("1"), -1);
    EXPECT_EQ(ids.Strings[0], "2");
    EXPECT_EQ(LVMembers->Items->Count, 98);
    // After a deletion only one notification is sent: 248 members still make 3 pages.
    EXPECT_EQ(pages, (std::vector<Page>{Page{248, 100, 3, 0, false, true}}));
    // Every row of the last page: the group is shown again from page 0.
    list->PageIndex = 2;
    list->ShowPage("G1", -1);
    ASSERT_EQ(LVMembers->Items->Count, 48);
    LVMembers->SetFocus();
    LVMembers->SelectAll();
    pages.clear();
    Dialogs().Clear();
    Dialogs().Answer(IDYES);
    PressKey(LVMembers, Qt::Key_Delete);
    // 248 minus 48 leaves 200 members and 2 pages, so index 2 is gone and page 0 is shown; its
    // first row is 名前3 because IDs 0 and 1 were deleted earlier.
    EXPECT_EQ(mm.GetMemberCount("G1"), 200);
    EXPECT_EQ(firstAndLast(), "名前3 - 名前102");
    EXPECT_EQ(pages.back(), (Page{200, 100, 2, 0, false, true}));
    // Answering No deletes nothing.
    Dialogs().Clear();
    Dialogs().Answer(IDNO);
    // One row is selected so the Delete key has a target; the No answer leaves both the table and
    // the 100 rows unchanged.
    list->SelectIndex(0);
    PressKey(LVMembers, Qt::Key_Delete);
    EXPECT_EQ(mm.GetMemberCount("G1"), 200);
    EXPECT_EQ(LVMembers->Items->Count, 100);
}

TEST_F(MemberListTest, TheSearchListDeletesAtOnceAndTheTagPreviewPerGroup) {
    MakeGroup("G1", 3);
    MakeGroup("G2", 3);
    TMemberManager mm;
    {
        // Attached to the same list view as the fixture's list; the third argument of SetMember,
        // the group ID here, becomes sub item 1.
        auto* search = new TLVMMemSearch(LVMembers, "メンバー");
        for (const char* g : {"G1", "G2"}) {
            search->OpenGroup(g);
            search->SetMember(g, 1, g, 0);
            search->CloseGroup();
        }
        EXPECT_EQ(column(1), (std::vector<std::string>{"G1", "G2"}));
        LVMembers->SetFocus();
        LVMembers->SelectAll();
        Dialogs().Answer(IDYES);
        // Each selected row deletes its member from its own group: member 1 from each, leaving 2
        // in each group; the rows are simply removed.
        PressKey(LVMembers, Qt::Key_Delete);
        EXPECT_EQ(mm.GetMemberCount("G1"), 2);
        EXPECT_EQ(mm.GetMemberCount("G2"), 2);
        EXPECT_EQ(LVMembers->Items->Count, 0);
        // Deleted before the preview is attached to the same list view.
        delete search;
    }
    {
        auto* preview = new TLVMMemTagPrev(LVMembers, "メンバー");
        std::vector<std::string> told;
        preview->OnSelectMember = [&](const AnsiString& g, int m) { told.push_back(g.std() + "," + std::to_string(m)); };
        for (const char* g : {"G1", "G2"}) {
            preview->OpenGroup(g);
            // Members 0 and 2 are the two left in each group after the search list's deletion, so
            // row 2 is G2's member 0.
            preview->SetMember(g, 0, "", 0);
            preview->SetMember(g, 2, "", 0);
            preview->CloseGroup();
        }
        LVMembers->SetFocus();
        preview->SelectIndex(2);
        // The selection is reported through OnSelectMember only once pending events run.
        ProcessEvents();
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.back(), "G2,0");
        LVMembers->SelectAll();
        Dialogs().Clear();
        Dialogs().Answer(IDYES);
        PressKey(LVMembers, Qt::Key_Delete);
        // Deleting all four rows removes both remaining members of each group, leaving 0.
        EXPECT_EQ(mm.GetMemberCount("G1"), 0);
        EXPECT_EQ(mm.GetMemberCount("G2"), 0);
        delete preview;
    }
}

TEST_F(MemberListTest, EnterEditsTheMemberAndReadsItsRowAgain) {
    MakeGroup("G1", 3);
    // Member ID 1 (名前2) is selected, so Enter opens that member.
    list->ShowGroup("G1", 1);
    TMemberManager mm;
    bool markedWhileOpen = false;
    // Runs while the member form is shown modally, then closes it with the returned result.
    Dialogs().AnswerModal([&](TForm*) {
        markedWhileOpen = list->IsEditingID("G1,1");
        // Someone else changes the member while the form is open; the form
        // is cancelled.
        TStringList values;
        MemberValues(&values, {{TMemberFields::DispName, "新しい名前"}, {TMemberFields::Mail1, "new@example.jp"}});
        // A separate manager writes the member while the form is open, so the later row only shows
        // the new values if the list reads the record again.
        mm.SetMember("G1", 1, &values);
        return int(mrCancel);
    });
    LVMembers->SetFocus();
    PressEnter(LVMembers);
    EXPECT_TRUE(markedWhileOpen);
    // The editing mark is removed once the form closes, even after a cancel.
    EXPECT_FALSE(list->IsEditingID("G1,1"));
    EXPECT_EQ(column(-1), (std::vector<std::string>{"名前1", "新しい名前", "名前3"}));
    EXPECT_EQ(column(0), (std::vector<std::string>{"m1@example.jp", "new@example.jp", "m3@example.jp"}));
    // The end of the edit is reported once, for group G1 and member 1.
    ASSERT_EQ(groups.endedEdits.size(), 1u);
    EXPECT_EQ(groups.endedEdits[0], (std::pair<std::string, int>("G1", 1)));
}
