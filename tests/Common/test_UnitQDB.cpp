#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <map>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FileDescriptors.h"
#include "FileHandle.h"
#include "StorageTestSupport.h"
#include "UnitQDB.h"

using namespace storage_test;

namespace {

class QDBTest : public ErrorLogFixture {
protected:
    // "Name,5", "Mail,3": 4 + 6 + 4 = 14-byte records.
    std::unique_ptr<TQuickDB> Table(const std::string& name = "t.qdb") {
        TStringList decl;
        Fill(&decl, {"Name,5", "Mail,3"});
        return std::make_unique<TQuickDB>(AnsiString(dir_.file(name)), &decl);
    }
    int Add(TQuickDB& db, const char* name, const char* mail) {
        TStringList v;
        Fill(&v, {name, mail});
        return db.AddRecord(&v);
    }
    std::vector<std::string> Ids(TQuickDB& db) {
        TStringList ids;
        db.GetIDList(&ids);
        return LinesOf(&ids);
    }
    std::vector<std::string> Texts() {
        std::vector<std::string> r;
        for (auto& b : Dialogs().Shown()) r.push_back(b.text.std());
        return r;
    }
};

}  // namespace

TEST_F(QDBTest, RecordsAreLaidOutByteForByte) {
    auto db = Table();
    EXPECT_EQ(db->GetRecordSize(), 14);
    EXPECT_EQ(Add(*db, "abc", "xy"), 0);
    EXPECT_EQ(Add(*db, "abcdefg", "wxyz"), 1);  // both values cut to the width
    EXPECT_EQ(Add(*db, "あいう", ""), 2);       // cut inside a double-byte character
    EXPECT_EQ(ReadFile(dir_.file("t.qdb")),
              Bytes("00000000 616263000000 78790000"
                    "01000000 616263646500 77787900"
                    "02000000 82A082A28200 00000000"));
    EXPECT_EQ(db->GetFieldData(1, "Name").std(), "abcde");
    EXPECT_EQ(db->GetFieldData(2, "Name").std(), Bytes("82A082A282"));
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(QDBTest, ReadsLittleEndianIdsOfAHandMadeFile) {
    WriteFile(dir_.file("t.qdb"), Bytes("2C010000 616263000000 00000000"    // 300
                                        "01000100 000000000000 61000000"    // 65537
                                        "FFFFFFFF 7A0000000000 00000000"    // -1
                                        "9F860100 000000000000 00000000"    // 99999
                                        "0500"));                           // part of a record
    auto db = Table();
    EXPECT_EQ(db->GetRecordCount(), 4);
    EXPECT_EQ(Ids(*db), (std::vector<std::string>{"300", "65537", "-1", "99999"}));
    EXPECT_EQ(db->GetRecordIndex(65537), 1);
    EXPECT_EQ(db->GetRecordIndex(-1), 2);
    EXPECT_EQ(db->GetFieldData(-1, "name").std(), "z");  // field names ignore case
    EXPECT_EQ(db->GetFieldData(65537, "Mail").std(), "a");
    EXPECT_FALSE(db->IsExistID(5));
    EXPECT_EQ(db->GetNewID(), 0);
}

TEST_F(QDBTest, DeclarationsGiveTheRecordSize) {
    TStringList decl;
    Fill(&decl, {"ID,50", "StartPos,10", "Size,10"});
    WriteFile(dir_.file("x.qdb"), std::string(100, '\0'));
    TQuickDB db(AnsiString(dir_.file("x.qdb")), &decl);
    EXPECT_EQ(db.GetRecordSize(), 77);
    EXPECT_EQ(db.GetRecordCount(), 1);  // 100 bytes hold one record
    EXPECT_EQ(db.GetFieldPos("StartPos"), 55);
    EXPECT_EQ(db.GetFieldPos("size"), 66);
    EXPECT_EQ(db.GetFieldPos("Other"), -1);
    EXPECT_EQ(db.GetFieldSize("ID"), 50);
}

TEST_F(QDBTest, FaultyDeclarations) {
    struct Case {
        std::vector<const char*> decl;
        std::vector<std::string> boxes;
        int recordSize;  // -1: the construction throws
    };
    const Case cases[] = {
        {{}, {"内部エラー　TQuickDB::TQuickDB フィールドの個数が不正です。(0)"}, 4},
        {{"50"}, {"フィールド情報が不正です"}, 55},  // no comma: unnamed field of width 50
        {{",7", "A,1"}, {"フィールド情報が不正です"}, 14},
        {{"A,x"}, {}, -1},
        {{"A,3", "ID,"}, {"フィールド情報が不正です"}, -1},
    };
    for (const Case& c : cases) {
        Dialogs().Clear();
        TStringList decl;
        for (const char* d : c.decl) decl.Add(d);
        if (c.recordSize < 0) {
            EXPECT_THROW(TQuickDB(AnsiString(dir_.file("d.qdb")), &decl), EConvertError);
        } else {
            TQuickDB db(AnsiString(dir_.file("d.qdb")), &decl);
            EXPECT_EQ(db.GetRecordSize(), c.recordSize);
        }
        EXPECT_EQ(Texts(), c.boxes) << (c.decl.empty() ? "(none)" : c.decl[0]);
        for (auto& b : Dialogs().Shown()) {
            EXPECT_EQ(b.caption.std(), "");
            EXPECT_EQ(b.flags, MB_ICONINFORMATION);
        }
    }
    EXPECT_TRUE(FileExists(AnsiString(dir_.file("d.qdb"))));  // created empty by the first
}

TEST_F(QDBTest, FreedIdsAreReusedAndNewRecordsAppended) {
    auto db = Table();
    EXPECT_EQ(Add(*db, "a", ""), 0);
    EXPECT_EQ(Add(*db, "b", ""), 1);
    EXPECT_EQ(Add(*db, "c", ""), 2);
    EXPECT_TRUE(db->DeleteRecord(1));
    EXPECT_FALSE(db->DeleteRecord(1));  // no box for an absent ID
    EXPECT_EQ(Ids(*db), (std::vector<std::string>{"0", "2"}));
    EXPECT_EQ(db->GetNewID(), 1);
    EXPECT_EQ(Add(*db, "d", ""), 1);
    EXPECT_EQ(Ids(*db), (std::vector<std::string>{"0", "2", "1"}));
    EXPECT_EQ(db->GetRecordIndex(1), 2);
    EXPECT_EQ(ReadFile(dir_.file("t.qdb")), Bytes("00000000 610000000000 00000000"
                                                  "02000000 630000000000 00000000"
                                                  "01000000 640000000000 00000000"));
    EXPECT_EQ(Dialogs().Count(), 0u);
    EXPECT_EQ(FolderNames(dir_.path()), (std::vector<std::string>{"t.qdb"}));  // no temporary file left
}

TEST_F(QDBTest, SetFieldDataWritesTheWidthAndKeepsTheTerminator) {
    auto db = Table();
    Add(*db, "a", "b");
    Add(*db, "c", "d");
    db->SetFieldData(1, "NAME", "vwxyz");  // exactly the width
    EXPECT_EQ(db->GetFieldData(1, "Name").std(), "vwxyz");
    db->SetFieldData(1, "Mail", "1234567");
    EXPECT_EQ(db->GetFieldData(1, "Mail").std(), "123");
    db->SetFieldData(7, "Mail", "x");  // absent ID: nothing, silently
    EXPECT_EQ(ReadFile(dir_.file("t.qdb")), Bytes("00000000 610000000000 62000000"
                                                  "01000000 767778797A00 31323300"));
    TStringList rec;
    db->GetRecord(1, &rec);
    EXPECT_EQ(LinesOf(&rec), (std::vector<std::string>{"vwxyz", "123"}));
    TStringList v;
    Fill(&v, {"p", "q"});
    db->SetRecord(0, &v);
    db->GetFieldList("Name", &rec);
    EXPECT_EQ(LinesOf(&rec), (std::vector<std::string>{"p", "vwxyz"}));
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(QDBTest, GetRecordIDIgnoresCaseAndTakesTheFirstInFileOrder) {
    auto db = Table();
    Add(*db, "zz", "");
    Add(*db, "abc", "");
    Add(*db, "ABC", "");
    EXPECT_EQ(db->GetRecordID("Name", "ABC"), 1);
    EXPECT_EQ(db->GetRecordID("name", "aBc"), 1);
    EXPECT_EQ(db->GetRecordID("Name", "abcd"), -1);
    db->DeleteRecord(1);
    EXPECT_EQ(db->GetRecordID("Name", "abc"), 2);
    db->SetFieldData(2, "Name", "new");
    EXPECT_EQ(db->GetRecordID("Name", "abc"), -1);
    EXPECT_EQ(db->GetRecordID("Name", "NEW"), 2);
    EXPECT_EQ(Add(*db, "Abc", ""), 1);
    EXPECT_EQ(db->GetRecordID("Name", "abc"), 1);
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(QDBTest, MessagesOfMisuse) {
    auto db = Table();
    Add(*db, "a", "b");
    TStringList out, one, three;
    Fill(&one, {"x"});
    Fill(&three, {"x", "y", "z"});
    struct Case {
        std::function<void()> call;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {[&] { EXPECT_EQ(db->GetFieldData(99, "Name").std(), ""); },
         {"TQuickDB::GetFieldData ID(99)に該当するデータが見つかりません。"}},
        {[&] { EXPECT_EQ(db->GetFieldData(0, "Nope").std(), ""); },
         {"TQuickDB::GetFieldData 指定されたフィールドが見つかりません。 : Nope"}},
        {[&] { db->SetFieldData(0, "Nope", "x"); },
         {"TQuickDB->SetFieldData 指定されたフィールドが見つかりません。 : Nope"}},
        {[&] { db->SetFieldData(99, "Nope", "x"); }, {}},
        {[&] { db->GetFieldList("Nope", &out); },
         {"TQuickDB::GetFieldList 指定されたフィールドが見つかりません。 : Nope"}},
        {[&] { EXPECT_EQ(db->GetRecordID("Nope", "a"), -1); },
         {"TQuickDB::GetFieldList 指定されたフィールドが見つかりません。 : Nope"}},
        {[&] { EXPECT_EQ(db->AddRecord(&one), -1); }, {"TQuickDB::AddRecord　フィールドの個数が不正です 1/2"}},
        {[&] { db->SetRecord(0, &three); }, {"TQuickDB::SetRecord　フィールドの個数が不正です"}},
        {[&] {
             db->GetRecord(42, &out);
             EXPECT_EQ(LinesOf(&out), (std::vector<std::string>{"", ""}));
         },
         {"TQuickDB::GetFieldData ID(42)に該当するデータが見つかりません。",
          "TQuickDB::GetFieldData ID(42)に該当するデータが見つかりません。"}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        Dialogs().Clear();
        cases[i].call();
        EXPECT_EQ(Texts(), cases[i].boxes) << "case " << i;
    }
    EXPECT_EQ(ReadFile(dir_.file("t.qdb")), Bytes("00000000 610000000000 62000000"));
}

TEST_F(QDBTest, AMissingFileIsReportedAndNotCreatedAgain) {
    auto db = Table();
    const std::string path = dir_.file("t.qdb");
    ASSERT_TRUE(winfs::RemoveFile(path));
    TStringList out;
    Fill(&out, {"a", "b"});
    struct Case {
        std::function<void()> call;
        std::string box;
    };
    const Case cases[] = {
        {[&] { EXPECT_EQ(db->AddRecord(&out), -1); }, "TQuickDB::GetNewID Can't open \n : " + path},
        {[&] { EXPECT_EQ(db->GetNewID(), -1); }, "TQuickDB::GetNewID Can't open \n : " + path},
        {[&] { EXPECT_EQ(db->GetRecordIndex(0), -1); }, "TQuickDB::GetRecordIndex Can't open \n : " + path},
        {[&] { EXPECT_FALSE(db->DeleteRecord(0)); }, "TQuickDB::GetRecordIndex Can't open \n : " + path},
        {[&] { db->GetIDList(&out); }, "TQuickDB::GetIDList Can't open \n : " + path},
        {[&] { db->GetFieldList("Mail", &out); }, "TQuickDB::GetFieldList Can't open \n : " + path},
        {[&] { EXPECT_EQ(db->GetRecordID("Mail", "b"), -1); }, "TQuickDB::GetFieldList Can't open \n : " + path},
    };
    for (const Case& c : cases) {
        Dialogs().Clear();
        c.call();
        ASSERT_EQ(Dialogs().Count(), 1u) << c.box;
        EXPECT_EQ(Dialogs().Last().text.std(), c.box);
        EXPECT_EQ(Dialogs().Last().flags, MB_ICONINFORMATION);
    }
    EXPECT_EQ(db->GetRecordCount(), 0);
    EXPECT_FALSE(FileExists(AnsiString(path)));
}

TEST_F(QDBTest, AFullTableHandsOutNoId) {
    // 100,000 records of the one-field layout "X,0" (5 bytes each).
    std::string all;
    for (int id = 0; id < 100000; ++id) {
        char rec[5] = {static_cast<char>(id & 0xFF), static_cast<char>((id >> 8) & 0xFF),
                       static_cast<char>((id >> 16) & 0xFF), 0, 0};
        all.append(rec, 5);
    }
    WriteFile(dir_.file("full.qdb"), all);
    TStringList decl, v;
    Fill(&decl, {"X,0"});
    Fill(&v, {"y"});
    TQuickDB db(AnsiString(dir_.file("full.qdb")), &decl);
    EXPECT_EQ(db.GetNewID(), -1);
    EXPECT_EQ(db.AddRecord(&v), -1);
    EXPECT_EQ(ReadFile(dir_.file("full.qdb")), all);
    EXPECT_TRUE(db.DeleteRecord(65432));
    EXPECT_EQ(db.AddRecord(&v), 65432);
    EXPECT_EQ(db.GetRecordIndex(65432), 99999);
}

TEST_F(QDBTest, UpdateDBAddsTheTerminatorsAndKeepsTheOldFile) {
    // Old layout of the widths 3 and 2: 9-byte records, no terminators.
    const std::string old = Bytes("00000000 616263 7879"
                                  "05000000 610000 7A00"
                                  "0102");  // part of a record
    WriteFile(dir_.file("m.gml"), old);
    TStringList decl;
    Fill(&decl, {"A,3", "B,2"});
    TQuickDB db(AnsiString(dir_.file("m.gml")), &decl);
    db.UpdateDB();
    EXPECT_EQ(ReadFile(dir_.file("m.gml")), Bytes("00000000 61626300 787900"
                                                  "05000000 61000000 7A0000"));
    EXPECT_EQ(ReadFile(dir_.file("VER104/m.gml")), old);
    EXPECT_EQ(db.GetFieldData(0, "A").std(), "abc");
    EXPECT_EQ(db.GetFieldData(5, "B").std(), "z");
    EXPECT_EQ(Dialogs().Count(), 0u);

    // A second run never replaces the first backup.
    const std::string current = ReadFile(dir_.file("m.gml"));
    db.UpdateDB();
    EXPECT_EQ(ReadFile(dir_.file("VER104/m.gml")), old);
    EXPECT_EQ(ReadFile(dir_.file("VER104/m.gml.1")), current);
    EXPECT_EQ(FolderNames(dir_.path()), (std::vector<std::string>{"VER104", "m.gml"}));
}

TEST_F(QDBTest, TwoObjectsOnOneFileSeeEachOthersChanges) {
    auto a = Table();
    auto b = Table();
    Add(*a, "a", "");
    Add(*a, "b", "");
    EXPECT_EQ(b->GetRecordIndex(1), 1);
    EXPECT_EQ(Add(*b, "c", ""), 2);
    EXPECT_EQ(a->GetRecordCount(), 3);
    EXPECT_TRUE(a->DeleteRecord(0));
    EXPECT_EQ(b->GetRecordIndex(2), 1);
    EXPECT_EQ(b->GetRecordID("Name", "c"), 2);
    b->SetFieldData(2, "Name", "q");
    EXPECT_EQ(a->GetRecordID("Name", "c"), -1);
    EXPECT_EQ(a->GetRecordID("Name", "Q"), 2);
    EXPECT_EQ(Add(*a, "d", ""), 0);
    EXPECT_EQ(Ids(*b), (std::vector<std::string>{"1", "2", "0"}));
}

TEST_F(QDBTest, ChangesByAnotherProcessOrByHandAreSeen) {
    auto db = Table();
    Add(*db, "a", "");
    Add(*db, "b", "");
    EXPECT_EQ(db->GetRecordIndex(1), 1);  // the IDs are now known to this process

    // Another process appends.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        auto other = Table();
        _exit(Add(*other, "c", "") == 2 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(db->GetRecordIndex(2), 2);
    EXPECT_EQ(db->GetNewID(), 3);

    // The file is replaced by one of the same size with other IDs.
    const std::string path = dir_.file("t.qdb");
    std::string bytes = ReadFile(path);
    bytes[0] = 7;
    WriteFile(dir_.file("other"), bytes);
    ASSERT_TRUE(winfs::Rename(dir_.file("other"), path, true));
    EXPECT_EQ(db->GetRecordIndex(7), 0);
    EXPECT_EQ(db->GetRecordIndex(0), -1);

    // An ID rewritten in place: same inode and size, a later time stamp.
    int fd = winfs::Open(path, O_WRONLY);
    ASSERT_GE(fd, 0);
    const char nine = 9;
    ASSERT_EQ(pwrite(fd, &nine, 1, 0), 1);
    struct stat st;
    fstat(fd, &st);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec += 2;
    futimens(fd, times);
    close(fd);
    EXPECT_EQ(db->GetRecordIndex(9), 0);
    EXPECT_EQ(db->GetNewID(), 0);
}

// An append goes into the file the path names when it writes, also when
// the file this process used last was replaced (renamed over) or removed
// since: the file it still holds open is left as it was, whatever lock
// it took there.
TEST_F(QDBTest, AnAppendAfterTheTableWasReplacedOrRemovedGoesIntoTheFileThePathNames) {
    const std::string path = dir_.file("t.qdb");
    auto db = Table();
    ASSERT_EQ(Add(*db, "a", "x"), 0);
    ASSERT_EQ(Add(*db, "b", "y"), 1);
    const std::string before = ReadFile(path);

    // Replaced by a copy whose first record has ID 5: ID 0 is free there.
    std::string bytes = before;
    bytes[0] = 5;
    WriteFile(dir_.file("other"), bytes);
    int old = winfs::Open(path, O_RDONLY);  // the replaced file, to look at afterwards
    ASSERT_GE(old, 0);
    ASSERT_TRUE(winfs::Rename(dir_.file("other"), path, true));
    EXPECT_EQ(Add(*db, "c", "z"), 0);
    const std::string now = ReadFile(path);
    ASSERT_EQ(now.size(), 3u * 14);
    EXPECT_EQ(now.substr(0, 28), bytes.substr(0, 28));
    EXPECT_EQ(now.substr(28, 10), std::string("\0\0\0\0c\0\0\0\0\0", 10));
    std::string kept(64, '\0');
    kept.resize(static_cast<size_t>(pread(old, &kept[0], kept.size(), 0)));
    close(old);
    EXPECT_EQ(kept, before);

    // Removed: nothing is written anywhere, and the next file of that
    // name is the one written.
    ASSERT_EQ(unlink(path.c_str()), 0);
    EXPECT_EQ(Add(*db, "d", ""), -1);
    EXPECT_EQ(Texts(), std::vector<std::string>{"TQuickDB::GetNewID Can't open \n : " + path});
    struct stat st;
    EXPECT_NE(stat(path.c_str(), &st), 0);
    WriteFile(path, "");
    EXPECT_EQ(Add(*db, "e", ""), 0);
    EXPECT_EQ(ReadFile(path).size(), 14u);
    EXPECT_EQ(Dialogs().Count(), 1u);
}

// Random work on one file through two objects, checked after every step
// against a plain model of the table.
TEST_F(QDBTest, RandomWorkMatchesAModel) {
    auto a = Table();
    auto b = Table();
    struct Row {
        int id;
        std::string name;
    };
    std::vector<Row> model;
    std::mt19937 rng(12345);
    for (int step = 0; step < 400; ++step) {
        TQuickDB& db = (rng() % 2) ? *a : *b;
        int op = static_cast<int>(rng() % 10);
        if (op < 5 || model.empty()) {
            std::vector<bool> used(200);
            for (auto& r : model) used[static_cast<size_t>(r.id)] = true;
            int expected = 0;
            while (used[static_cast<size_t>(expected)]) ++expected;
            std::string name = "n" + std::to_string(rng() % 50);
            ASSERT_EQ(Add(db, name.c_str(), ""), expected) << "step " << step;
            model.push_back({expected, name});
        } else if (op < 8) {
            size_t k = rng() % model.size();
            ASSERT_TRUE(db.DeleteRecord(model[k].id)) << "step " << step;
            model.erase(model.begin() + static_cast<long>(k));
        } else {
            size_t k = rng() % model.size();
            model[k].name = "s" + std::to_string(rng() % 50);
            db.SetFieldData(model[k].id, "Name", model[k].name.c_str());
        }
        TQuickDB& check = (rng() % 2) ? *a : *b;
        std::vector<std::string> ids;
        for (auto& r : model) ids.push_back(std::to_string(r.id));
        ASSERT_EQ(Ids(check), ids) << "step " << step;
        std::string probe = (rng() % 2 ? "n" : "S") + std::to_string(rng() % 50);
        int expected = -1;
        for (auto& r : model)
            if (AnsiString(r.name.c_str()).AnsiCompareIC(AnsiString(probe.c_str())) == 0) {
                expected = r.id;
                break;
            }
        ASSERT_EQ(check.GetRecordID("Name", probe.c_str()), expected) << "step " << step << " " << probe;
    }
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(QDBTest, ATableReachedThroughALinkStaysALink) {
    const std::string real = dir_.file("real.qdb");
    const std::string link = dir_.file("t.qdb");
    WriteFile(real, "");
    ASSERT_EQ(::symlink(winfs::NativePath(real).c_str(), winfs::NativePath(link).c_str()), 0);
    ::chmod(winfs::NativePath(real).c_str(), 0640);
    auto db = Table();
    Add(*db, "a", "");
    Add(*db, "b", "");
    EXPECT_TRUE(db->DeleteRecord(0));
    EXPECT_TRUE(winfs::IsSymLink(link));
    EXPECT_EQ(ReadFile(real), Bytes("01000000 620000000000 00000000"));
    struct stat st;
    ASSERT_TRUE(winfs::Stat(real, st));
    EXPECT_EQ(st.st_mode & 07777, 0640u);  // the new file keeps the old one's permissions
    EXPECT_EQ(Ids(*db), (std::vector<std::string>{"1"}));
}

namespace {

// While alive, the tables compare time stamps only to the hour: a system
// whose own time stamps are coarse, where two writes close together leave
// the same times.
class CoarseTimes {
public:
    CoarseTimes() { QDBSetTimeResolution(3600LL * 1000000000LL); }
    ~CoarseTimes() { QDBSetTimeResolution(1); }
};

// Runs f in a child process; whether it ended with 0.
bool InChild(const std::function<int()>& f) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) _exit(f());
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// A field rewritten in place keeps the file's size and inode; where the
// system's time stamps are coarse it may keep its times too. The change
// must still reach an object that has looked the values up before, when
// it is written by another object with a cache of its own (the same file
// reached through a linked folder) or by another process.
TEST_F(QDBTest, AFieldRewrittenInPlaceIsSeenWhereTimeStampsAreCoarse) {
    CoarseTimes coarse;
    ASSERT_EQ(::symlink(winfs::NativePath(dir_.path()).c_str(), winfs::NativePath(dir_.file("via")).c_str()), 0);
    auto a = Table();
    Add(*a, "a", "");
    Add(*a, "b", "");
    Add(*a, "c", "");
    struct Writer {
        const char* name;
        std::function<void(int, const char*)> set;
    };
    const Writer writers[] = {
        {"another object", [&](int id, const char* v) { Table("via/t.qdb")->SetFieldData(id, "Name", v); }},
        {"another process",
         [&](int id, const char* v) {
             ASSERT_TRUE(InChild([&] {
                 Table()->SetFieldData(id, "Name", v);
                 return Dialogs().Count() == 0 ? 0 : 1;
             }));
         }},
    };
    for (const Writer& w : writers) {
        ASSERT_EQ(a->GetRecordID("Name", "c"), 2) << w.name;
        ASSERT_EQ(a->GetRecordID("Name", "z"), -1) << w.name;
        w.set(0, "c");  // an earlier record now holds the value
        w.set(1, "z");
        EXPECT_EQ(a->GetRecordID("Name", "c"), 0) << w.name;
        EXPECT_EQ(a->GetRecordID("Name", "z"), 1) << w.name;
        TStringList rec;
        a->GetRecord(1, &rec);
        EXPECT_EQ(LinesOf(&rec), (std::vector<std::string>{"z", ""})) << w.name;
        a->SetFieldData(0, "Name", "a");
        a->SetFieldData(1, "Name", "b");
    }
    EXPECT_EQ(Dialogs().Count(), 0u);
}

// A table rewritten by another object gets a new file; the file system may
// give it the inode of an earlier version. With coarse time stamps and the
// same size, only holding on to the version an object has read keeps its
// inode from being handed out again.
TEST_F(QDBTest, ATableRewrittenUnderAnEarlierInodeIsSeenWhereTimeStampsAreCoarse) {
    CoarseTimes coarse;
    ASSERT_EQ(::symlink(winfs::NativePath(dir_.path()).c_str(), winfs::NativePath(dir_.file("via")).c_str()), 0);
    auto a = Table();
    auto b = Table("via/t.qdb");
    for (const char* name : {"a", "b", "c", "d", "e"}) Add(*a, name, "");
    EXPECT_EQ(Ids(*b).size(), 5u);
    EXPECT_TRUE(a->DeleteRecord(1));  // a knows the IDs of this version: 0 2 3 4
    EXPECT_TRUE(b->DeleteRecord(2));
    EXPECT_EQ(Add(*b, "f", ""), 1);
    TStringList v;
    Fill(&v, {"g", ""});
    EXPECT_EQ(b->ReplaceRecord(3, &v), 2);  // four records again: 0 4 1 2
    EXPECT_EQ(Ids(*a), (std::vector<std::string>{"0", "4", "1", "2"}));
    EXPECT_FALSE(a->IsExistID(3));
    EXPECT_EQ(a->GetRecordIndex(1), 2);
    EXPECT_EQ(a->GetNewID(), 3);
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(QDBTest, AWriteByPositionActsOnTheRecordFoundEvenWhereTheTableRepeatsAnId) {
    // Records "a", "b", "c" where "c" repeats the ID of "b" (damage).
    const std::string file = "00000000 610000000000 00000000"
                             "01000000 620000000000 00000000"
                             "01000000 630000000000 00000000";
    struct Case {
        const char* what;
        std::function<bool(TQuickDB&, int at, int id)> write;
        std::vector<std::string> names;  // the Name column afterwards
    };
    const Case cases[] = {
        {"SetFieldDataAt", [](TQuickDB& db, int at, int id) { return db.SetFieldDataAt(at, id, "Name", "z"); },
         {"a", "b", "z"}},
        {"DeleteRecordAt", [](TQuickDB& db, int at, int id) { return db.DeleteRecordAt(at, id); }, {"a", "b"}},
        {"ReplaceRecordAt",
         [](TQuickDB& db, int at, int id) {
             TStringList v;
             Fill(&v, {"z", ""});
             return db.ReplaceRecordAt(at, id, &v) == 2;  // the lowest ID left free
         },
         {"a", "b", "z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(dir_.file("t.qdb"), Bytes(file.c_str()));
        auto db = Table();
        EXPECT_EQ(db->CountRepeatedIDs(), 1);
        int id = -1;
        const int at = db->FindRecordPosition("Name", "C", id);
        EXPECT_EQ(at, 2);
        EXPECT_EQ(id, 1);
        EXPECT_TRUE(c.write(*db, at, id));
        TStringList names;
        db->GetFieldList("Name", &names);
        EXPECT_EQ(LinesOf(&names), c.names);
        // A position that no longer holds the ID is refused.
        EXPECT_FALSE(db->SetFieldDataAt(0, 7, "Name", "q"));
        EXPECT_FALSE(db->DeleteRecordAt(9, 1));
        EXPECT_EQ(Dialogs().Count(), 0u);
        winfs::RemoveFile(dir_.file("t.qdb"));
    }
    int id = 5;
    EXPECT_EQ(Table()->FindRecordPosition("Name", "none", id), -1);
    EXPECT_EQ(id, -1);
}

TEST_F(QDBTest, RenumberingGivesRepeatedIdsTheLowestFreeOnesAndKeepsEverythingElse) {
    // IDs 3, 3, -1, 0, 3: the second and the last 3 repeat it; -1 is
    // damage no lookup finds and stays as it is.
    WriteFile(dir_.file("t.qdb"), Bytes("03000000 610000000000 00000000"
                                        "03000000 620000000000 00000000"
                                        "FFFFFFFF 630000000000 00000000"
                                        "00000000 640000000000 00000000"
                                        "03000000 650000000000 00000000"));
    auto db = Table();
    EXPECT_EQ(db->CountRepeatedIDs(), 2);
    EXPECT_EQ(db->RenumberRepeatedIDs(), 2);
    EXPECT_EQ(ReadFile(dir_.file("t.qdb")), Bytes("03000000 610000000000 00000000"
                                                  "01000000 620000000000 00000000"
                                                  "FFFFFFFF 630000000000 00000000"
                                                  "00000000 640000000000 00000000"
                                                  "02000000 650000000000 00000000"));
    EXPECT_EQ(db->CountRepeatedIDs(), 0);
    EXPECT_EQ(db->RenumberRepeatedIDs(), 0);
    EXPECT_EQ(db->GetFieldData(2, "Name").std(), "e");
    EXPECT_EQ(FolderNames(dir_.path()), (std::vector<std::string>{"t.qdb"}));
}

TEST_F(QDBTest, ABatchReadsAndAddsAsSingleStepsDo) {
    auto single = Table("single.qdb");
    auto batched = Table("batched.qdb");
    auto other = Table("batched.qdb");
    for (auto* db : {single.get(), batched.get()}) {
        Add(*db, "a", "x");
        Add(*db, "b", "y");
        db->DeleteRecord(0);
    }
    TStringList a, b;
    {
        TQuickDB::Batch batch(*batched, true);
        ASSERT_TRUE(batch.Held());
        TQuickDB::Batch inner(*batched);  // nested: nothing of its own
        EXPECT_TRUE(inner.Held());
        for (int i = 0; i < 5; ++i) {
            const std::string name = "n" + std::to_string(i);
            EXPECT_EQ(Add(*batched, name.c_str(), "m"), Add(*single, name.c_str(), "m"));
        }
        // Another object of this process within the batch: its steps and
        // the batch's see each other.
        EXPECT_EQ(Add(*other, "o", ""), Add(*single, "o", ""));
        EXPECT_EQ(Add(*batched, "p", ""), Add(*single, "p", ""));
        for (int id = -1; id < 9; ++id) {
            EXPECT_EQ(batched->GetRecordIndex(id), single->GetRecordIndex(id)) << id;
            if (!single->IsExistID(id)) continue;
            batched->GetRecord(id, &a);
            single->GetRecord(id, &b);
            EXPECT_EQ(LinesOf(&a), LinesOf(&b)) << id;
            EXPECT_EQ(batched->GetFieldData(id, "Mail").std(), single->GetFieldData(id, "Mail").std());
        }
    }
    EXPECT_EQ(ReadFile(dir_.file("batched.qdb")), ReadFile(dir_.file("single.qdb")));
    // After the batch, the table is seen as it is, by every object.
    EXPECT_EQ(Ids(*other), Ids(*single));
    EXPECT_EQ(Add(*other, "q", ""), Add(*single, "q", ""));
    EXPECT_EQ(batched->GetRecordIndex(9), single->GetRecordIndex(9));
    EXPECT_EQ(Dialogs().Count(), 0u);

    // A missing ID in a batch gets the message it gets outside one.
    {
        TQuickDB::Batch batch(*batched);
        batched->GetRecord(77, &a);
    }
    single->GetRecord(77, &b);
    EXPECT_EQ(LinesOf(&a), LinesOf(&b));
    ASSERT_EQ(Dialogs().Count(), 4u);
    EXPECT_EQ(Texts()[0], Texts()[2]);
}

TEST_F(QDBTest, ARewriteByThisProcessWithinABatchIsSeenAtTheNextCall) {
    auto db = Table();
    auto other = Table();
    Add(*db, "a", "1");
    Add(*db, "b", "2");
    Add(*db, "c", "3");
    TQuickDB::Batch batch(*db);
    ASSERT_TRUE(batch.Held());
    EXPECT_EQ(db->GetFieldData(2, "Name").std(), "c");
    EXPECT_EQ(db->GetRecordIndex(2), 2);
    // Another object replaces the file: the batch takes the new one.
    ASSERT_TRUE(other->DeleteRecord(0));
    EXPECT_EQ(db->GetRecordIndex(2), 1);
    EXPECT_EQ(db->GetRecordIndex(0), -1);
    // In place and appended, through the other object and through the
    // batch's own (a write within a reading batch is a single step).
    other->SetFieldData(2, "Name", "cc");
    EXPECT_EQ(db->GetFieldData(2, "Name").std(), "cc");
    EXPECT_EQ(Add(*other, "d", "4"), 0);
    EXPECT_EQ(Add(*db, "e", "5"), 3);
    TStringList v;
    db->GetRecord(0, &v);
    EXPECT_EQ(LinesOf(&v), (std::vector<std::string>{"d", "4"}));
    ASSERT_EQ(other->ReplaceRecord(1, &v), 1);
    EXPECT_EQ(Ids(*db), (std::vector<std::string>{"2", "0", "3", "1"}));
    db->GetRecord(1, &v);
    EXPECT_EQ(LinesOf(&v), (std::vector<std::string>{"d", "4"}));
    EXPECT_EQ(Dialogs().Count(), 0u);
}

// A table file past 2 GiB (sparse: its hole costs no disk) is counted
// from its 64-bit size.
TEST_F(QDBTest, ATableFilePast2GiBIsCountedWhole) {
    auto db = Table();
    const long long records = 200000001LL;  // 2,800,000,014 bytes
    {
        winfs::File f;
        ASSERT_TRUE(f.Open(dir_.file("t.qdb"), winfs::File::ReadWrite));
        ASSERT_TRUE(f.Truncate(records * 14 + 5));  // and part of one more
    }
    EXPECT_EQ(db->GetRecordCount(), records);
    EXPECT_TRUE(Dialogs().Shown().empty());
}
