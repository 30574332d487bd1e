// Failures of the disk under the record table, the text store and the
// counter file: a folder that cannot be written, a full disk, a cut file.
// Whatever fails, every record and every text that was there stays there.
#include <gtest/gtest.h>

#include "StorageTestSupport.h"
#include "UnitIDFile.h"
#include "UnitQDB.h"
#include "UnitTextDB.h"

using namespace storage_test;

namespace {

// Tables here have a five-byte Name and a three-byte Mail. Each of their records takes 14 bytes in
// the file, so two records are 28 bytes and three are 42.
class StorageFaults : public ErrorLogFixture {
protected:
    std::unique_ptr<TQuickDB> Table(const std::string& path) {
        TStringList decl;
        Fill(&decl, {"Name,5", "Mail,3"});
        return std::make_unique<TQuickDB>(AnsiString(path), &decl);
    }
    // Returns the ID the table gave the new record, or -1 when the append failed.
    int Add(TQuickDB& db, const char* name) {
        TStringList v;
        Fill(&v, {name, "m"});
        return db.AddRecord(&v);
    }
    // Every record as "id:name", in file order.
    std::vector<std::string> Records(TQuickDB& db) {
        // Pairs IDs and names by position, which relies on both lists coming back in the same file
        // order.
        TStringList ids, names;
        db.GetIDList(&ids);
        db.GetFieldList("Name", &names);
        std::vector<std::string> r;
        for (int i = 0; i < ids.Count; ++i)
            r.push_back(AnsiString(ids.Strings[i]).std() + ":" + AnsiString(names.Strings[i]).std());
        return r;
    }
    bool Shown(const std::string& text) {
        for (auto& b : Dialogs().Shown())
            if (b.text.std() == text) return true;
        return false;
    }
    // The box of an error-log report: its last line is the report text.
    bool Reported(const std::string& reportText) {
        for (auto& b : Dialogs().Shown()) {
            const std::string& t = b.text.std();
            // A starts-with test on the UnitQDB prefix, then the last reportText.size() + 3 bytes
            // must be a closing parenthesis, a space, a line break and the report text.
            if (t.rfind("例外が発生しました。\n..\\Common\\UnitQDB(", 0) == 0 && t.size() > reportText.size() &&
                t.compare(t.size() - reportText.size() - 3, std::string::npos, ") \n" + reportText) == 0)
                return true;
        }
        return false;
    }
};

}  // namespace

TEST_F(StorageFaults, NothingIsLostInAFolderThatCannotBeWritten) {
    const std::string ro = dir_.file("ro");
    ASSERT_TRUE(winfs::MakeFolder(ro, 0755));
    const std::string table = ro + "/g.gml";
    {
        auto db = Table(table);
        Add(*db, "a");
        Add(*db, "b");
        Add(*db, "c");
        TTextDB texts(AnsiString(ro + "/Mails"));
        texts.SetText("1", "one");
        texts.SetText("2", "two");
        texts.SetText("1", "uno");
        WriteFile(ro + "/GlobalID.id", "17\r\n");
    }
    std::map<std::string, std::string> before;
    for (auto& name : FolderNames(ro)) {
        before[name] = ReadFile(ro + "/" + name);
        ::chmod(winfs::NativePath(ro + "/" + name).c_str(), 0644);  // readable for the unprivileged child
    }

    // Each failed check sets its own bit, so a nonzero result names the checks: 1 delete, 2
    // conversion, 4 optimisation, 8 text write, 16 counter.
    int failures = RunWithFolderReadOnly(ro, [&]() {
        int bits = 0;
        auto db = Table(table);
        Dialogs().Clear();
        // The delete must fail, and its box must name the table.
        if (db->DeleteRecord(1) || !Shown("TQuickDB::DeleteRecord Can't open \n : " + table)) bits |= 1;
        Dialogs().Clear();
        db->UpdateDB();
        // The conversion's box names a table under VER104 in the same folder.
        if (!Shown("TQuickDB::UpdateDB Can't open \n : " + ro + "/VER104/g.gml")) bits |= 2;
        TTextDB texts(AnsiString(ro + "/Mails"));
        Dialogs().Clear();
        if (texts.Optimize(nullptr, nullptr, 1, 0) || !Shown("TTextDB::SetText ファイルの読み込みに失敗")) bits |= 4;
        // The failed write must keep the earlier text two.
        if (texts.SetText("2", "zwei") || texts.GetText("2") != "two") bits |= 8;
        try {
            TIDFile(9999).CreateNewNumID(AnsiString(ro + "/GlobalID.id"));
            // Reached only when CreateNewNumID did not throw.
            bits |= 16;
        } catch (const EFCreateError&) {
        }
        return bits;
    });
    EXPECT_EQ(failures, 0);
    // The data files may only have grown by a dead entry; the index, the
    // table and the counter are as they were.
    std::map<std::string, std::string> after;
    for (auto& name : FolderNames(ro)) after[name] = ReadFile(ro + "/" + name);
    EXPECT_EQ(after.size(), before.size());
    for (auto& [name, bytes] : before) {
        if (name == "Mails.tdb") EXPECT_EQ(after[name].substr(0, bytes.size()), bytes);
        else EXPECT_EQ(after[name], bytes) << name;
    }
    auto db = Table(table);
    // IDs 0 to 2 remain in file order, though the child tried to delete ID 1.
    EXPECT_EQ(Records(*db), (std::vector<std::string>{"0:a", "1:b", "2:c"}));
    TTextDB texts(AnsiString(ro + "/Mails"));
    EXPECT_EQ(texts.GetText("1").std(), "uno");
    EXPECT_EQ(texts.GetText("2").std(), "two");
}

TEST_F(StorageFaults, AFailedAppendLeavesTheTableAsItWas) {
    struct Case {
        const char* stray;  // bytes of a cut record at the end
        rlim_t room;        // bytes the disk takes beyond the records
        std::string report;
    };
    // With room 2 there is no space for the third record's ID, and with room 9 the ID fits but the
    // fields do not. The third case also starts from a cut record at the end.
    const Case cases[] = {
        {"", 2, R"("IDの書き込みに失敗:" + DBFileName)"},
        {"", 9, R"(TheFieldData + "の" + DBFileName + "への書き込みに失敗")"},
        {"030000", 9, R"(TheFieldData + "の" + DBFileName + "への書き込みに失敗")"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = dir_.file("t" + std::to_string(n++) + ".qdb");
        auto db = Table(path);
        Add(*db, "a");
        Add(*db, "b");
        std::string bytes = ReadFile(path) + Bytes(c.stray);
        WriteFile(path, bytes);
        Dialogs().Clear();
        {
            // The limit counts from the two whole records' 28 bytes, so in the third case the
            // stray bytes already take some of the room.
            FileSizeLimit full(28 + c.room);
            EXPECT_EQ(Add(*db, "c"), -1);
        }
        EXPECT_TRUE(Reported(c.report)) << c.report;
        // The failed append left every byte, the stray ones included.
        EXPECT_EQ(ReadFile(path), bytes);
        EXPECT_EQ(Records(*db), (std::vector<std::string>{"0:a", "1:b"}));
        // With room again the record goes right after the last whole one.
        EXPECT_EQ(Add(*db, "c"), 2);
        EXPECT_EQ(Records(*db), (std::vector<std::string>{"0:a", "1:b", "2:c"}));
        // 42 bytes is three whole records: the new record took the place of any stray bytes.
        EXPECT_EQ(ReadFile(path).size(), 42u);
    }
}

TEST_F(StorageFaults, AFailedDeleteOrConversionLeavesTheTableAsItWas) {
    const std::string path = dir_.file("t.qdb");
    auto db = Table(path);
    for (const char* name : {"a", "b", "c", "d"}) Add(*db, name);
    const std::string bytes = ReadFile(path);
    Dialogs().Clear();
    {
        // The 30-byte limit is smaller than the 56-byte table, and both calls fail under it.
        FileSizeLimit full(30);
        EXPECT_FALSE(db->DeleteRecord(2));
        db->UpdateDB();
    }
    EXPECT_TRUE(Reported(R"("データの読み書きに失敗:" + DBFileName)"));
    EXPECT_TRUE(Shown("TQuickDB::UpdateDB Can't open \n : " + path));
    EXPECT_EQ(ReadFile(path), bytes);
    // The failed conversion leaves VER104 behind, but empty, and no other file.
    EXPECT_EQ(FolderNames(dir_.path()), (std::vector<std::string>{"VER104", "t.qdb"}));
    EXPECT_EQ(FolderNames(dir_.file("VER104")), (std::vector<std::string>{}));
    EXPECT_EQ(Records(*db), (std::vector<std::string>{"0:a", "1:b", "2:c", "3:d"}));
    EXPECT_TRUE(db->DeleteRecord(2));
    EXPECT_EQ(Records(*db), (std::vector<std::string>{"0:a", "1:b", "3:d"}));
}

TEST_F(StorageFaults, AFailedTextWriteOrOptimisationLosesNoText) {
    TTextDB texts(AnsiString(dir_.file("Mails")));
    texts.SetText("1", "one");
    texts.SetText("2", "two");
    texts.SetText("1", "uno");
    const std::string index = ReadFile(dir_.file("Mails.qdb"));
    const std::string data = ReadFile(dir_.file("Mails.tdb"));
    Dialogs().Clear();
    {
        // Five bytes beyond the data file are too little for either text, so both writes fail.
        FileSizeLimit full(data.size() + 5);
        EXPECT_FALSE(texts.SetText("2", "a text longer than the room left"));
        EXPECT_FALSE(texts.SetText("3", "another text longer than the room"));
    }
    EXPECT_TRUE(Shown("TTextDB::SetText ファイルの読み込みに失敗"));
    EXPECT_EQ(ReadFile(dir_.file("Mails.qdb")), index);
    EXPECT_EQ(ReadFile(dir_.file("Mails.tdb")), data);
    Dialogs().Clear();
    {
        FileSizeLimit full(20);
        // With files limited to 20 bytes the optimisation cannot complete and reports failure.
        EXPECT_FALSE(texts.Optimize(nullptr, nullptr, 1, 0));
    }
    EXPECT_TRUE(Shown("TTextDB::SetText ファイルの読み込みに失敗"));
    EXPECT_EQ(ReadFile(dir_.file("Mails.qdb")), index);
    EXPECT_EQ(ReadFile(dir_.file("Mails.tdb")), data);
    // No file from the failed optimisation is left in the folder.
    EXPECT_EQ(FolderNames(dir_.path()), (std::vector<std::string>{"Mails.qdb", "Mails.tdb"}));
    EXPECT_EQ(texts.GetText("1").std(), "uno");
    EXPECT_EQ(texts.GetText("2").std(), "two");
}

TEST_F(StorageFaults, AFailedCounterSaveKeepsTheCounter) {
    const std::string path = dir_.file("GlobalID.id");
    // The counter is still read as 10 without a line break after it.
    WriteFile(path, "10");
    {
        FileSizeLimit full(1);
        EXPECT_THROW(TIDFile(9999).CreateNewNumID(AnsiString(path)), EFCreateError);
    }
    EXPECT_EQ(ReadFile(path), "10");
    EXPECT_EQ(FolderNames(dir_.path()), (std::vector<std::string>{"GlobalID.id"}));
    // The failed save did not use up 10: the next call still hands it out.
    EXPECT_EQ(TIDFile(9999).CreateNewNumID(AnsiString(path)), 10);
}

TEST_F(StorageFaults, ACutTableKeepsItsWholeRecords) {
    const std::string path = dir_.file("t.qdb");
    auto db = Table(path);
    for (const char* name : {"a", "b", "c"}) Add(*db, name);
    std::string bytes = ReadFile(path);
    // 14 * 2 + 5 = 33 bytes: two whole records and the first five bytes of the third.
    WriteFile(path, bytes.substr(0, 14 * 2 + 5));  // the third record is cut
    EXPECT_EQ(db->GetRecordCount(), 2);
    EXPECT_EQ(db->GetRecordIndex(2), -1);
    // The new record takes ID 2, the ID of the cut record, and goes right after record 1.
    EXPECT_EQ(Add(*db, "d"), 2);
    EXPECT_EQ(Records(*db), (std::vector<std::string>{"0:a", "1:b", "2:d"}));
    EXPECT_TRUE(db->DeleteRecord(0));
    EXPECT_EQ(Records(*db), (std::vector<std::string>{"1:b", "2:d"}));
    // After deleting ID 0 two records remain, 28 bytes, so the cut bytes are gone.
    EXPECT_EQ(ReadFile(path).size(), 28u);
}
