#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>
#include <QWidget>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <set>

#include "../../Common/StorageTestSupport.h"
#include "../../Common/ui/DialogTestSupport.h"
#include "FileHandle.h"
#include "FileSystem.h"
#include "Gaugeon.h"
#include "LockWaits.h"
#include "QtText.h"
#include "TestSupport.h"
#include "../../Common/KillPoints.h"
#include "MailEdit.h"
#include "MemberTable.h"
#include "MemberTestSupport.h"
#include "SysUtils.h"
#include "UnitMM.h"
#include "UnitPersonalInfo.h"
#include "UnitQDB.h"

namespace {

class MemberManagerTest : public ::testing::Test {
protected:
    DataFolder data;
    TMemberManager mm;

    // Adds members named by their family names; their identifiers.
    std::vector<int> add(const char* group, std::initializer_list<const char*> names) {
        std::vector<int> ids;
        TStringList v;
        for (const char* n : names) {
            MemberValues(&v, {{TMemberFields::Sei, n}});
            ids.push_back(mm.AddMember(group, &v));
        }
        return ids;
    }
    // "id:family name" of every member in record order.
    std::vector<std::string> members(const char* group) {
        TMemberTable t;
        EXPECT_TRUE(mm.ReadTable(group, t));
        std::vector<std::string> r;
        for (int i = 0; i < t.GetCount(); ++i)
            r.push_back(std::to_string(t.IDAt(i)) + ":" + t.Value(i, TMemberFields::Sei).std());
        return r;
    }
    std::vector<std::string> keys(const char* group, bool sub) {
        TStringList k;
        k.Add("stale");
        mm.GetRecipientKeys(group, sub, &k);
        return LinesOf(&k);
    }
};

}  // namespace

TEST_F(MemberManagerTest, AMemberRecordIsLaidOutByteForByte) {
    TStringList v;
    MemberValues(&v, {{TMemberFields::Sei, "山田"},
                      {TMemberFields::Mail1, "taro@example.jp"},
                      {TMemberFields::Memo, "一行目\r\n二行目"}});
    EXPECT_EQ(mm.AddMember("N_G1", &v), 0);
    EXPECT_EQ(mm.AddMember("N_G1", &v), 1);
    EXPECT_EQ(mm.GetGroupFileName("N_G1").std(), data.file("N_G1.gml"));

    // 4-byte identifier, then each field's width + 1 bytes: 姓 at 4,
    // the first address at 453, the memo in the last 1025 bytes.
    std::string record(3143, '\0');
    std::memcpy(&record[4], "\x8e\x52\x93\x63", 4);  // 山田
    std::memcpy(&record[453], "taro@example.jp", 15);
    std::string memo = Bytes("88 EA 8D 73 96 DA 0D 0A 93 F1 8D 73 96 DA");  // 一行目 CR LF 二行目
    std::memcpy(&record[3143 - 1025], memo.data(), memo.size());
    std::string second = record;
    second[0] = 1;
    EXPECT_EQ(Hex(ReadFile(data.file("N_G1.gml"))), Hex(record + second));

    TStringList back;
    mm.GetMember("N_G1", 1, &back);
    EXPECT_EQ(LinesOf(&back), LinesOf(&v));
    EXPECT_EQ(mm.GetMemberCount("N_G1"), 2);
}

TEST_F(MemberManagerTest, AGroupWithoutATableHasNoMembersAndAnEmptyTableAfterwards) {
    EXPECT_EQ(mm.GetMemberCount("N_NEW"), 0);
    TStringList ids;
    ids.Add("x");
    mm.GetMemberIDList("N_NEW", &ids);
    EXPECT_EQ(ids.Count, 0);
    EXPECT_TRUE(keys("N_NEW", true).empty());
    EXPECT_TRUE(FileExists(AnsiString(data.file("N_NEW.gml"))));
    EXPECT_EQ(ReadFile(data.file("N_NEW.gml")), "");
}

TEST_F(MemberManagerTest, RecipientKeysFollowTheGroupTreeDepthFirst) {
    // A
    // ├ B
    // │ └ D
    // └ C
    TreeDirectory tree;
    tree.children["A"] = {"B", "C"};
    tree.children["B"] = {"D"};
    add("A", {"a0", "a1"});
    add("B", {"b0"});
    add("C", {"c0", "c1"});
    add("D", {"d0", "d1", "d2"});
    mm.DeleteMember("D", 1);  // record order, not identifier order
    add("D", {"d3"});         // takes identifier 1 again, behind d2

    EXPECT_EQ(keys("A", false), (std::vector<std::string>{"A,0", "A,1"}));
    EXPECT_EQ(keys("A", true), (std::vector<std::string>{"A,0", "A,1", "B,0", "D,0", "D,2", "D,1", "C,0", "C,1"}));
    EXPECT_EQ(keys("B", true), (std::vector<std::string>{"B,0", "D,0", "D,2", "D,1"}));
    // Without a group manager a group stands alone.
    SetGroupDirectory(nullptr);
    EXPECT_EQ(keys("A", true), (std::vector<std::string>{"A,0", "A,1"}));
}

TEST_F(MemberManagerTest, TheAddressSentToIsTheFirstValidOfTheFive) {
    struct Case {
        std::vector<const char*> mails;  // addresses 1 to 5
        const char* expected;
    };
    const Case cases[] = {
        {{"not-an-address", "", "third@example.jp", "fourth@example.jp", ""}, "third@example.jp"},
        {{"first@example.jp", "second@example.jp", "", "", ""}, "first@example.jp"},
        {{"", "", "", "", ""}, ""},
        {{"@example.jp", "x@", "x@y", "", "last@example.jp"}, "last@example.jp"},
        // A blank or angle brackets do not pass the member over to another
        // address: the engine refuses this one and logs it.
        {{"a b@example.jp", "second@example.jp", "", "", ""}, "a b@example.jp"},
        {{"<a@example.jp>", "second@example.jp", "", "", ""}, "<a@example.jp>"},
        {{"全角＠example.jp", "a,b@example.jp", "", "", ""}, ""},
    };
    std::vector<int> ids;
    TStringList v;
    for (const Case& c : cases) {
        std::map<int, const char*> fields{{TMemberFields::Sei, "x"}};
        for (int n = 0; n < 5; ++n) fields[TMemberFields::Mail1 + 2 * n] = c.mails[n];
        fields[TMemberFields::Mail1 + 1] = "会社";  // the kinds play no part
        MemberValues(&v, fields);
        ids.push_back(mm.AddMember("G", &v));
    }
    TQuickDB table(mm.GetGroupFileName("G"), mm.FieldDefs);
    TMemberTable whole;
    ASSERT_TRUE(mm.ReadTable("G", whole));
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(mm.GetMailAddress(&table, ids[i]).std(), cases[i].expected) << i;
        EXPECT_EQ(mm.GetMailAddress(whole, whole.IndexOf(ids[i])).std(), cases[i].expected) << i;
    }
    EXPECT_EQ(Dialogs().Count(), 0u);  // the check shows nothing
}

TEST_F(MemberManagerTest, TheOnePassAddressCheckAnswersAsTheMailCheckRules) {
    // Edge cases of every rule, then random addresses over the bytes the
    // rules look at (lead bytes with "@" or "," as trail bytes among them).
    std::vector<std::string> samples = {
        "", "@", ".", "a@b.c", "@b.c", "a.b@", "a@b", "ab.c", "a@@b.c", "a@b.c@", "a,b@c.d", "a@b.c ",
        "a\t@b.c", "a@b.c\x7F", "<a@b.c>", "a@b.c>", "a@b.\x80", "a@b.\xA0", "a@b.\xFD",
        "\x81@a@b.c", "a\x81@b.c", "a\x9F,@b.c", "\xE0.a@b", "a@b.\xFC", "ａ@b.c", "a.@.b", "_-.@x.y",
    };
    const char alphabet[] = "ab.@,<> \x01\x7F\x80\x81\x9F\xA0\xDF\xE0\xFC\xFD-_9";
    std::mt19937 random(20241214);
    for (int n = 0; n < 20000; ++n) {
        // Every other one a valid address with a few bytes changed.
        std::string s = n % 2 ? std::string(random() % 9, 'a') : std::string("ab@cd.ef");
        for (int k = n % 2 ? static_cast<int>(s.size()) : static_cast<int>(random() % 3); k > 0; --k)
            s[random() % s.size()] = alphabet[random() % (sizeof alphabet - 1)];
        samples.push_back(s);
    }
    int valid = 0;
    for (const std::string& s : samples) {
        const bool expected = mm.MailEdit->PassesAddressRules(AnsiString(s));
        ASSERT_EQ(TMemberManager::IsSendableAddress(s), expected) << s;
        valid += expected;
    }
    EXPECT_GT(valid, 100);  // both answers well represented
    EXPECT_LT(valid, 19000);
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(MemberManagerTest, RecipientKeysSplitIntoGroupAndMember) {
    struct Case {
        const char* key;
        const char* group;
        int member;
    };
    const Case cases[] = {
        {"G,0", "G", 0},          {"N_X,007", "N_X", 7},   {"G,12,extra", "G", 12},
        {"G,", "G", -1},          {"G,-5", "G", -5},       {"G,2147483647", "G", 2147483647},
        {"G,12a", "G", -1},       {"NOCOMMA", "NOCOMMA", -1}, {",3", "", 3},
    };
    for (const Case& c : cases) {
        AnsiString group = "old";
        int member = 99;
        mm.SplitRecipientKey(c.key, group, member);
        EXPECT_EQ(group.std(), c.group) << c.key;
        EXPECT_EQ(member, c.member) << c.key;
        // The key and the group may be the same string.
        AnsiString same = c.key;
        member = 99;
        mm.SplitRecipientKey(same, same, member);
        EXPECT_EQ(same.std(), c.group) << c.key;
        EXPECT_EQ(member, c.member) << c.key;
    }
}

TEST_F(MemberManagerTest, MovedMembersGoBehindTheTargetsInListOrderWithNewIdentifiers) {
    add("S", {"s0", "s1", "s2", "s3", "s4"});
    add("T", {"t0", "t1"});
    TStringList move;
    Fill(&move, {"3", "0", "4", "99"});  // 99 is not in the group: nothing to move
    EXPECT_TRUE(mm.MoveMembers(&move, "S", "T"));
    EXPECT_EQ(members("S"), (std::vector<std::string>{"1:s1", "2:s2"}));
    EXPECT_EQ(members("T"), (std::vector<std::string>{"0:t0", "1:t1", "2:s3", "3:s0", "4:s4"}));
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(MemberManagerTest, AMoveThatFailsLeavesEveryMemberInAGroup) {
    using storage_test::FileSizeLimit;
    // The table's reports go to an error log of the test.
    struct ErrorLog {
        TempDir dir;
        TExceptionInfo log{AnsiString(dir.file("Error.log"))};
        TExceptionInfo* saved = ExceptionInfo;
        ErrorLog() { ExceptionInfo = &log; }
        ~ErrorLog() { ExceptionInfo = saved; }
    } errorLog;
    add("S", {"s0", "s1", "s2", "s3", "s4"});  // 15,715 bytes
    add("T", {"t0"});                          // 3,143 bytes
    TStringList move;
    Fill(&move, {"1", "2"});
    {
        // The target cannot grow: nothing moves, nothing is lost.
        FileSizeLimit full(5000);
        EXPECT_FALSE(mm.MoveMembers(&move, "S", "T"));
    }
    EXPECT_EQ(members("S"), (std::vector<std::string>{"0:s0", "1:s1", "2:s2", "3:s3", "4:s4"}));
    EXPECT_EQ(members("T"), (std::vector<std::string>{"0:t0"}));
    ASSERT_GE(Dialogs().Count(), 1u);  // the table's own report comes first
    EXPECT_NE(Dialogs().Last().text.Pos("移動先のグループに追加できませんでした"), 0);
    Dialogs().Clear();
    {
        // The target takes the member, the source cannot be rewritten
        // without it: it stays in both.
        FileSizeLimit full(10000);
        TStringList one;
        Fill(&one, {"1"});
        EXPECT_FALSE(mm.MoveMembers(&one, "S", "T"));
    }
    EXPECT_EQ(members("S"), (std::vector<std::string>{"0:s0", "1:s1", "2:s2", "3:s3", "4:s4"}));
    EXPECT_EQ(members("T"), (std::vector<std::string>{"0:t0", "1:s1"}));
    EXPECT_GE(Dialogs().Count(), 1u);
    EXPECT_NE(Dialogs().Last().text.Pos("移動元のグループから削除できませんでした"), 0);
}

TEST_F(MemberManagerTest, DeleteMembersAndTheKeyHelpers) {
    add("G", {"g0", "g1", "g2", "g3"});
    TStringList del;
    Fill(&del, {"1", "3"});
    mm.DeleteMembers("G", &del);
    EXPECT_EQ(members("G"), (std::vector<std::string>{"0:g0", "2:g2"}));
    // Named twice, absent, not a number: only the members there go.
    Fill(&del, {"2", "2", "77", "x", "-1"});
    mm.DeleteMembers("G", &del);
    EXPECT_EQ(members("G"), (std::vector<std::string>{"0:g0"}));
    Fill(&del, {"5"});
    mm.DeleteMembers("G", &del);
    EXPECT_EQ(members("G"), (std::vector<std::string>{"0:g0"}));
    EXPECT_EQ(Dialogs().Count(), 0u);

    AnsiString group;
    int member = 0;
    mm.SplitRecipientKey("N_20240101,42", group, member);
    EXPECT_EQ(group, "N_20240101");
    EXPECT_EQ(member, 42);
    TStringList keyList, ids;
    Fill(&keyList, {"A,0", "N_X,17", "B,99999"});
    ids.Add("stale");
    mm.ExtractMemberIDs(&keyList, &ids);
    EXPECT_EQ(LinesOf(&ids), (std::vector<std::string>{"0", "17", "99999"}));
}

TEST_F(MemberManagerTest, CreatingAMemberAsksForTheGroupFirst) {
    TreeDirectory tree;
    AnsiString group = "N_PRE";
    // Cancelled picker: no member form.
    EXPECT_EQ(mm.CreateMemberProcedure(group), -1);
    ASSERT_EQ(tree.pickers.size(), 1u);
    EXPECT_EQ(tree.pickers[0].prompt, "メンバーの属するグループを選択してください。");
    EXPECT_EQ(tree.pickers[0].preselected, "N_PRE");
    EXPECT_TRUE(tree.pickers[0].allowCreate);
    EXPECT_TRUE(Dialogs().ModalForms().empty());

    // A group without an identifier.
    tree.pick = "";
    EXPECT_EQ(mm.CreateMemberProcedure(group), -1);
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text, "KX TMemberManager::CreateMemberProcedure グループ名が不正です(NULL)。");
    EXPECT_TRUE(Dialogs().ModalForms().empty());

    // The chosen group gets the member typed into the form.
    TestDM dm;
    dm->RubiZen = false;
    tree.pick = "N_CHOSEN";
    Dialogs().AnswerModal([](TForm* form) {
        auto* f = static_cast<TPersonalInfo*>(form);
        EXPECT_EQ(f->Caption, "メンバーの新規作成");
        EXPECT_EQ(f->EditMode, 0);
        EXPECT_FALSE(f->RubiZen);
        f->EDSei->Text = "佐藤";
        f->ButtonOKClick(f->ButtonOK);
        return 0;
    });
    EXPECT_EQ(mm.CreateMemberProcedure(group), 0);
    EXPECT_EQ(group, "N_CHOSEN");
    EXPECT_EQ(members("N_CHOSEN"), (std::vector<std::string>{"0:佐藤"}));

    // Cancelling the form adds nothing.
    Dialogs().AnswerModal(mrCancel);
    EXPECT_EQ(mm.CreateMemberProcedure(group), -1);
    EXPECT_EQ(mm.GetMemberCount("N_CHOSEN"), 1);
}

TEST_F(MemberManagerTest, EditingAMemberEndsItsEditingMarkEvenWhenCancelled) {
    TreeDirectory tree;
    add("G", {"g0", "g1"});
    std::vector<std::string> before = members("G");
    Dialogs().AnswerModal([](TForm* form) {
        auto* f = static_cast<TPersonalInfo*>(form);
        EXPECT_EQ(f->Caption, "メンバーの編集");
        EXPECT_EQ(f->EDSei->Text, "g1");
        f->EDSei->Text = "changed";
        return static_cast<int>(mrCancel);
    });
    mm.EditMemberProcedure("G", 1);
    EXPECT_EQ(members("G"), before);
    ASSERT_EQ(tree.endedEdits.size(), 1u);
    EXPECT_EQ(tree.endedEdits[0], (std::pair<std::string, int>("G", 1)));

    Dialogs().AnswerModal([](TForm* form) {
        auto* f = static_cast<TPersonalInfo*>(form);
        f->EDSei->Text = "g1 new";
        f->ButtonOKClick(f->ButtonOK);
        return 0;
    });
    mm.EditMemberProcedure("G", 1);
    EXPECT_EQ(members("G"), (std::vector<std::string>{"0:g0", "1:g1 new"}));
    EXPECT_EQ(tree.endedEdits.size(), 2u);
}

TEST_F(MemberManagerTest, AWholeTableFindsMembersInAnyOrderAcrossItsReadWindows) {
    // 700 members with identifiers that are not their positions (a few
    // deleted and taken again), written as the table writes them.
    TQuickDB writer(mm.GetGroupFileName("BIG"), mm.FieldDefs);
    std::string bytes;
    std::vector<int> ids;
    TStringList v;
    for (int i = 0; i < 700; ++i) {
        int id = (i * 7919) % 100000;
        ids.push_back(id);
        MemberValues(&v, {{TMemberFields::Sei, ""}, {TMemberFields::Memo, ""}});
        v.Strings[TMemberFields::Sei] = "m" + IntToStr(i);
        v.Strings[TMemberFields::Memo] = "memo " + IntToStr(id);
        bytes += writer.EncodeRecord(id, &v);
    }
    WriteFile(data.file("BIG.gml"), bytes);

    auto check = [&](TMemberTable& t, int i) {
        int index = t.IndexOf(ids[i]);
        ASSERT_EQ(index, i);
        EXPECT_EQ(t.IDAt(i), ids[i]);
        EXPECT_EQ(std::string(t.Field(index, TMemberFields::Sei)), "m" + std::to_string(i));
        EXPECT_EQ(t.Value(index, TMemberFields::Memo).std(), "memo " + std::to_string(ids[i]));
    };
    TMemberTable inOrder;
    ASSERT_TRUE(mm.ReadTable("BIG", inOrder));
    EXPECT_EQ(inOrder.GetCount(), 700);
    for (int i = 0; i < 700; ++i) check(inOrder, i);
    check(inOrder, 699);  // the same member again
    EXPECT_EQ(inOrder.IndexOf(3), -1);
    EXPECT_EQ(inOrder.Field(700, TMemberFields::Sei), "");
    EXPECT_EQ(inOrder.Field(-1, TMemberFields::Memo), "");

    TMemberTable anyOrder;
    ASSERT_TRUE(mm.ReadTable("BIG", anyOrder));
    for (int i : {350, 0, 699, 329, 330, 331, 1, 2, 660, 659, 100}) check(anyOrder, i);
    // Fields of one record asked for between those of others.
    EXPECT_EQ(anyOrder.Field(10, TMemberFields::Sei), "m10");
    EXPECT_EQ(anyOrder.Field(500, TMemberFields::Sei), "m500");
    EXPECT_EQ(anyOrder.Field(10, TMemberFields::Memo), "memo " + std::to_string(ids[10]));
    EXPECT_EQ(anyOrder.Field(10, TMemberFields::Sei), "m10");
    EXPECT_EQ(anyOrder.Field(700, TMemberFields::Sei), "");
    EXPECT_EQ(anyOrder.Field(10, TMemberFields::Sei), "m10");
    TStringList values;
    anyOrder.GetValues(anyOrder.IndexOf(ids[5]), &values);
    EXPECT_EQ(values.Count, 45);
    EXPECT_EQ(values.Strings[0], "m5");

    // The records are those of the file as it was loaded: a rewritten
    // table is a new file.
    mm.DeleteMember("BIG", ids[0]);
    EXPECT_EQ(anyOrder.GetCount(), 700);
    check(anyOrder, 0);
    TMemberTable none;
    EXPECT_TRUE(mm.ReadTable("NONE", none));
    EXPECT_EQ(none.GetCount(), 0);
    EXPECT_EQ(none.IndexOf(0), -1);
}

namespace {

// The family names 0..count-1 as members of a group, written at once.
void WriteGroup(TMemberManager& mm, const char* group, int count, const char* prefix) {
    TQuickDB table(mm.GetGroupFileName(group), mm.FieldDefs);
    std::string bytes;
    TStringList v;
    for (int i = 0; i < count; ++i) {
        const std::string name = prefix + std::to_string(i);
        MemberValues(&v, {{TMemberFields::Sei, name.c_str()}});
        bytes += table.EncodeRecord(i, &v);
    }
    ASSERT_TRUE(winfs::ReplaceFileContents(table.DBFileName.std(), bytes));
}

// Every other member of a group of 300, 2 or 150 of them chosen.
TStringList* Chosen(int count) {
    auto* list = new TStringList;
    for (int i = 0; i < count; ++i) list->Add(IntToStr(i * 2 + 1));
    return list;
}

}  // namespace

TEST_F(MemberManagerTest, ABulkEditRewritesTheTableOnceWhateverTheNumberChosen) {
    std::string why;
    if (!killpoints::Available(&why)) GTEST_SKIP() << "no tracing here: " << why;
    // The file-changing calls of deleting 2 and 150 members, and of moving
    // them: the same number.
    int calls[2][2] = {};
    for (int op = 0; op < 2; ++op) {
        for (int k = 0; k < 2; ++k) {
            WriteGroup(mm, "S", 300, "s");
            WriteGroup(mm, "T", 0, "t");
            std::unique_ptr<TStringList> chosen(Chosen(k == 0 ? 2 : 150));
            const int n = chosen->Count;
            killpoints::Outcome o = killpoints::Run(
                [&] {
                    if (op == 0) {
                        mm.DeleteMembers("S", chosen.get());
                        return mm.GetMemberCount("S") == 300 - n ? 0 : 1;
                    }
                    return mm.MoveMembers(chosen.get(), "S", "T") ? 0 : 1;
                },
                0);
            ASSERT_TRUE(o.completed) << o.error;
            EXPECT_EQ(o.exitCode, 0);
            calls[op][k] = o.calls;
        }
    }
    EXPECT_EQ(calls[0][0], calls[0][1]) << "a delete";
    // A move appends each member to the target (a write apiece) and
    // rewrites the source once.
    EXPECT_EQ(calls[1][1] - calls[1][0], 148) << "a move";
}

TEST_F(MemberManagerTest, ABulkEditKilledAnywhereLeavesTheTablesWholeAndEveryMemberInAGroup) {
    std::string why;
    if (!killpoints::Available(&why)) GTEST_SKIP() << "no tracing here: " << why;
    for (int op = 0; op < 2; ++op) {
        WriteGroup(mm, "S", 40, "s");
        WriteGroup(mm, "T", 3, "t");
        const std::string oldSource = ReadFile(data.file("S.gml"));
        const std::string oldTarget = ReadFile(data.file("T.gml"));
        std::unique_ptr<TStringList> chosen(Chosen(10));
        auto run = [&] {
            if (op == 0) mm.DeleteMembers("S", chosen.get());
            else if (!mm.MoveMembers(chosen.get(), "S", "T")) return 1;
            return 0;
        };
        killpoints::Outcome full = killpoints::Run(run, 0);
        ASSERT_TRUE(full.completed && full.exitCode == 0) << full.error;
        const std::vector<std::string> newSource = members("S");
        ASSERT_EQ(newSource.size(), 30u);
        const std::vector<std::string> all = [&] {
            std::vector<std::string> names;
            for (int i = 0; i < 40; ++i) names.push_back("s" + std::to_string(i));
            return names;
        }();
        int kills = 0;
        for (int n = 1; n <= full.calls; ++n) {
            ASSERT_TRUE(winfs::ReplaceFileContents(data.file("S.gml"), oldSource));
            ASSERT_TRUE(winfs::ReplaceFileContents(data.file("T.gml"), oldTarget));
            killpoints::Outcome o = killpoints::Run(run, n);
            ASSERT_TRUE(o.error.empty()) << o.error;
            if (o.completed) break;
            ++kills;
            const std::string where = (op == 0 ? "delete killed before " : "move killed before ") + o.killedAt;
            // The source is the old table or the new one, whole.
            std::vector<std::string> source = members("S");
            EXPECT_TRUE(ReadFile(data.file("S.gml")) == oldSource || source == newSource) << where;
            if (op == 1) {
                // Every member in at least one group; the target's old
                // members kept, each moved one whole.
                std::vector<std::string> target = members("T");
                ASSERT_GE(target.size(), 3u) << where;
                std::set<std::string> found;
                for (const std::string& m : source) found.insert(m.substr(m.find(':') + 1));
                for (size_t i = 3; i < target.size(); ++i) found.insert(target[i].substr(target[i].find(':') + 1));
                for (const std::string& name : all) EXPECT_TRUE(found.count(name)) << where << ": " << name;
                EXPECT_EQ(ReadFile(data.file("T.gml")).size() % 3143, 0u) << where;
            }
            // What the killed rewrite left beside the table goes with the
            // next opening of the table.
            TQuickDB reopened(mm.GetGroupFileName("S"), mm.FieldDefs);
            std::vector<std::string> names;
            ASSERT_TRUE(winfs::ListFolder(data.file(""), names));
            for (const std::string& name : names)
                EXPECT_TRUE(name == "." || name == ".." || name == "S.gml" || name == "T.gml") << where << ": " << name;
        }
        EXPECT_GT(kills, 3);
    }
}

namespace {

// The progress windows of the progress library that are up or were shown
// (closed ones linger until deleted): their bars by window title.
std::vector<std::pair<QString, QProgressBar*>> GaugeWindows() {
    std::vector<std::pair<QString, QProgressBar*>> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* bar = w->findChild<QProgressBar*>("GaugeBar")) found.emplace_back(w->windowTitle(), bar);
    return found;
}

}  // namespace

TEST_F(MemberManagerTest, ADeleteThatTakesLongerThanAMomentShowsItsProgress) {
    std::string message;
    ASSERT_TRUE(LoadGaugeon(LibraryFolder("gaugeon"), message)) << message;
    WriteGroup(mm, "S", 50, "s");
    TStringList del;
    Fill(&del, {"1", "3"});
    // Quick (on a clock that stands still, however busy the machine): no
    // window.
    struct StillClock {
        StillClock() {
            const auto now = std::chrono::steady_clock::now();
            TMemberManager::ProgressClock = [now] { return now; };
        }
        ~StillClock() { TMemberManager::ProgressClock = nullptr; }
    };
    const size_t before = GaugeWindows().size();
    {
        StillClock still;
        mm.DeleteMembers("S", &del);
    }
    EXPECT_EQ(GaugeWindows().size(), before);
    EXPECT_EQ(mm.GetMemberCount("S"), 48);

    // Another process holds the table's records until the rewrite has
    // waited for them for 400 ms at least: its progress shows.
    Fill(&del, {"5", "7"});
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    fflush(nullptr);
    pid_t child = ::fork();
    if (child == 0) {
        winfs::File f;
        if (!f.Open(data.file("S.gml"), winfs::File::ReadWrite) || !f.Lock(0, 0, true)) _exit(1);
        (void)!::write(ready[1], "x", 1);
        if (!lockwaits::WaitUntilBlocked(::getppid())) _exit(2);
        ::usleep(400000);
        _exit(0);
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    mm.DeleteMembers("S", &del);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child saw the rewrite wait";
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(mm.GetMemberCount("S"), 46);
    bool shown = false;
    for (const auto& w : GaugeWindows())
        if (w.first == ToQString("メンバー")) {
            shown = true;
            EXPECT_EQ(w.second->value(), 100);
            EXPECT_FALSE(w.second->window()->isVisible()) << "closed when done";
        }
    EXPECT_TRUE(shown);
    UnloadGaugeon();
}
