// The migration of old record tables: only old tables are converted, once,
// each with its backup kept; nothing without a data path.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <map>

#include "FileCtrl.h"
#include "FileSystem.h"
#include "KXPatch.h"
#include "MemberFields.h"
#include "Registry.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "UnitQDB.h"

namespace {

// A record in the old layout: the ID, then each field cut or NUL-padded
// to its width, no terminators.
std::string OldRecord(int32_t id, TStrings* fields, const std::vector<std::string>& values) {
    // The record begins with the 4 raw bytes of the ID in the machine's own byte order.
    std::string r(reinterpret_cast<const char*>(&id), 4);
    for (int i = 0; i < fields->Count; ++i) {
        AnsiString decl = fields->Strings[i];
        // Each field declaration reads "name,width", and the width is the text after the first
        // comma.
        int width = StrToInt(decl.SubString(decl.Pos(",") + 1, decl.Length()));
        std::string v = i < static_cast<int>(values.size()) ? values[i] : "";
        // resize cuts longer values to the width and pads shorter ones with NULs.
        v.resize(static_cast<size_t>(width), '\0');
        r += v;
    }
    return r;
}

// A record in the current layout (through the table itself).
std::string NewRecord(const std::string& path, TStrings* fields, int32_t id, const std::vector<std::string>& values) {
    // The table's own encoder produces the record; the path is needed only to build the table
    // object.
    TQuickDB db(AnsiString(path), fields);
    TStringList list;
    for (int i = 0; i < fields->Count; ++i)
        list.Add(i < static_cast<int>(values.size()) ? AnsiString(values[i]) : AnsiString());
    return db.EncodeRecord(id, &list);
}

class KXPatchTest : public ::testing::Test {
protected:
    KXPatchTest() {
        // The registry is redirected into the temporary folder, so the test's DataPath never
        // reaches a real registry.
        env_.Set("CORVANE_REGISTRY_DIR", winfs::NativePath(dir.path()) + "/registry");
        data = dir.file("Data") + "/";
        ForceDirectories(AnsiString(data));
        TKXPatch1::GetFolderIndexFields(&fdl);
        TKXPatch1::GetMemberFields(&gml);
        TKXPatch1::GetMailIndexFields(&qdb);
    }
    void SetDataPath(const std::string& path) {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Oxleyforge\\Corvane\\System", true));
        // TKXPatch1 reads its data folder from this value.
        reg.WriteString("DataPath", AnsiString(path));
    }
    // The whole current data folder: every file's bytes, VER104 too.
    std::map<std::string, std::string> Snapshot() {
        std::map<std::string, std::string> files;
        for (const std::string& folder : {data, data + "VER104/"}) {
            std::vector<std::string> names;
            // A missing VER104 folder is skipped, and the listing leaves out the folder's own
            // entries and the VER104 entry itself.
            if (!winfs::ListFolder(folder, names)) continue;
            for (const std::string& n : names)
                if (n != "VER104" && n != "." && n != "..") files[folder + n] = ReadFile(folder + n);
        }
        return files;
    }
    TempDir dir;
    std::string data;
    TStringList fdl, gml, qdb;

private:
    ScopedEnv env_;
};

}  // namespace

TEST_F(KXPatchTest, RecordSizes) {
    // An old folder-index record is 680 bytes and a current one 691. A current member record is
    // longer than an old one by TMemberFields::Count bytes.
    EXPECT_EQ(OldRecord(0, &fdl, {}).size(), 680u);
    EXPECT_EQ(NewRecord(dir.file("probe.fdl"), &fdl, 0, {}).size(), 691u);
    EXPECT_EQ(OldRecord(0, &gml, {}).size(), 3098u);
    EXPECT_EQ(NewRecord(dir.file("probe.gml"), &gml, 0, {}).size(), 3098u + TMemberFields::Count);
}

TEST_F(KXPatchTest, OldTablesAreConvertedOnceAndCurrentOnesNeverTouched) {
    // An old folder index of two mails.
    std::string oldFdl = OldRecord(0, &fdl, {"200401020304050001", "2004/01/02 03:04:05", "A1", "差出人"}) +
                         OldRecord(3, &fdl, {"200401020304050002", "", "", "", "", "", "", "", "件名です"});
    WriteFile(data + "S_SENDED.fdl", oldFdl);
    // A current folder index of 680 rows: its size is a multiple of the
    // old record size too.
    std::string current;
    for (int i = 0; i < 680; ++i)
        current += NewRecord(data + "probe", &fdl, i, {"2004" + std::to_string(100000 + i), "t", "a", "f"});
    ASSERT_EQ(current.size() % 680, 0u);
    WriteFile(data + "S_KX.fdl", current);
    // An empty table is never counted as old, so it is left as it is.
    WriteFile(data + "S_TRASH.fdl", "");
    // A current member table and a current text-store index.
    WriteFile(data + "N_1.gml", NewRecord(data + "probe", &gml, 1, {"山田", "太郎"}));
    WriteFile(data + "Mails.qdb", NewRecord(data + "probe", &qdb, 0, {"200401020304050001", "0", "120"}));
    // The probe file only gave NewRecord a path, so it is removed before the data folder is
    // scanned.
    winfs::RemoveFile(data + "probe");
    SetDataPath(data);

    {
        TKXPatch1 patch;
        EXPECT_EQ(patch.DataPath.std(), data);
        EXPECT_FALSE(patch.IsUpToDate());
        patch.Execute();
    }
    // A run that converts something shows one completion box.
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text.std(), std::string("データベースのアップデートが完了しました。"));

    // Converted, readable, the old file kept.
    EXPECT_EQ(ReadFile(data + "S_SENDED.fdl").size(), 2u * 691u);
    TQuickDB sent(AnsiString(data + "S_SENDED.fdl"), &fdl);
    EXPECT_EQ(sent.GetFieldData(0, "DispFrom").std(), std::string("差出人"));
    EXPECT_EQ(sent.GetFieldData(3, "Subject").std(), std::string("件名です"));
    // The backup in VER104 holds the old bytes unchanged.
    EXPECT_EQ(ReadFile(data + "VER104/S_SENDED.fdl"), oldFdl);
    // Current tables untouched and not backed up.
    EXPECT_EQ(ReadFile(data + "S_KX.fdl"), current);
    EXPECT_FALSE(FileExists(AnsiString(data + "VER104/S_KX.fdl")));
    EXPECT_FALSE(FileExists(AnsiString(data + "VER104/N_1.gml")));
    EXPECT_FALSE(FileExists(AnsiString(data + "VER104/Mails.qdb")));

    // A second start leaves everything as it is.
    auto before = Snapshot();
    Dialogs().Clear();
    {
        TKXPatch1 patch;
        EXPECT_TRUE(patch.IsUpToDate());
        patch.Execute();
    }
    EXPECT_EQ(Dialogs().Count(), 0u);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(KXPatchTest, AnOldMemberTableAloneIsConvertedAndAnEarlierBackupKept) {
    std::string oldGml = OldRecord(5, &gml, {"山田", "花子"});
    WriteFile(data + "N_2.gml", oldGml);
    WriteFile(data + "S_KX.fdl", "");
    ForceDirectories(AnsiString(data + "VER104"));
    // A backup already in place is kept, and the new backup takes the name with ".1" added.
    WriteFile(data + "VER104/N_2.gml", "an earlier backup");
    // The path is stored without a trailing slash, and the patch must still find the tables in the
    // folder.
    SetDataPath(data.substr(0, data.size() - 1));  // without the trailing "/"

    TKXPatch1 patch;
    EXPECT_TRUE(patch.HasOldTables("gml", &gml));
    EXPECT_FALSE(patch.HasOldTables("fdl", &fdl)) << "an empty table is never old";
    patch.Execute();
    EXPECT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(ReadFile(data + "VER104/N_2.gml"), "an earlier backup");
    EXPECT_EQ(ReadFile(data + "VER104/N_2.gml.1"), oldGml);
    TQuickDB members(AnsiString(data + "N_2.gml"), &gml);
    EXPECT_EQ(members.GetFieldData(5, "CID_EDMei").std(), std::string("花子"));
    EXPECT_EQ(ReadFile(data + "S_KX.fdl"), "");
}

TEST_F(KXPatchTest, NoDataPathDoesNothingEvenWhereOldTablesLie) {
    // Old tables in the current folder must not be taken for the data folder's.
    std::string oldFdl = OldRecord(0, &fdl, {"x"});
    WriteFile(data + "S_KX.fdl", oldFdl);
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    // The working folder holds an old table, while the registry has no DataPath.
    ASSERT_EQ(::chdir(winfs::NativePath(data).c_str()), 0);
    {
        TKXPatch1 patch;
        // With an empty DataPath, both Execute and Update do nothing, and no VER104 folder is
        // made.
        EXPECT_EQ(patch.DataPath.std(), "");
        EXPECT_TRUE(patch.IsUpToDate());
        patch.Execute();
        patch.Update();
    }
    ASSERT_EQ(::chdir(cwd), 0);
    EXPECT_EQ(Dialogs().Count(), 0u);
    EXPECT_EQ(ReadFile(data + "S_KX.fdl"), oldFdl);
    EXPECT_FALSE(DirectoryExists(AnsiString(data + "VER104")));
}

// A table counts as old only when it has at least one record, is made of whole old-size records,
// and has no negative or repeated IDs; one current record and 1000 old ones are also checked.
TEST_F(KXPatchTest, LayoutDetectionTable) {
    struct Case {
        const char* name;
        std::string bytes;
        bool old;
    } cases[] = {
        {"empty", "", false},
        {"one old record", OldRecord(7, &fdl, {"a"}), true},
        {"one current record", NewRecord(dir.file("p"), &fdl, 7, {"a"}), false},
        {"old size but a negative ID", std::string("\xff\xff\xff\xff", 4) + std::string(676, '\0'), false},
        {"old size, two records of one ID", OldRecord(1, &fdl, {}) + OldRecord(1, &fdl, {}), false},
        {"not a whole record", OldRecord(1, &fdl, {}) + "x", false},
        {"old records, the second of a negative ID",
         OldRecord(1, &fdl, {}) + std::string("\xff\xff\xff\xff", 4) + std::string(676, '\0'), false},
        {"many old records", [&] {
             std::string t;
             for (int i = 0; i < 1000; ++i) t += OldRecord(i, &fdl, {"x" + std::to_string(i)});
             return t;
         }(), true},
    };
    for (const Case& c : cases) {
        WriteFile(dir.file("t.fdl"), c.bytes);
        EXPECT_EQ(TKXPatch1::IsOldTable(AnsiString(dir.file("t.fdl")), &fdl), c.old) << c.name;
    }
}
