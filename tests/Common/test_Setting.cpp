/*
 * Tests TSetting, which reads name-value lines from a defaults file and a values file and writes
 * the values file back on Save. A read that finds a name only among the defaults copies it into
 * the values, so the next save writes it. Names are case-sensitive, and a write replaces every
 * line of its name. SettingTest gives each test its own temporary folder with helpers to write,
 * read and name files in it. HookedSetting logs when its AfterLoad and BeforeSave hooks run.
 */
#include <gtest/gtest.h>

#include <string>

#include "FileDescriptors.h"
#include "FileSystem.h"
#include "Setting.h"
#include "SysUtils.h"
#include "StorageTestSupport.h"
#include "TestSupport.h"

namespace {

class SettingTest : public ::testing::Test {
protected:
    void Write(const std::string& name, const std::string& data) {
        // ASSERT_TRUE ends only this helper on failure; the test is still marked failed but goes
        // on.
        ASSERT_TRUE(winfs::WriteWholeFile(dir.file(name), data));
    }
    std::string Read(const std::string& name) {
        std::string data;
        EXPECT_TRUE(winfs::ReadWholeFile(dir.file(name), data));
        return data;
    }
    AnsiString Path(const std::string& name) { return dir.file(name).c_str(); }
    TempDir dir;
};

// Notes the order of its hooks.
class HookedSetting : public TSetting {
public:
    HookedSetting(const AnsiString& d, const AnsiString& v, std::string& log) : TSetting(d, v), log_(log) {}
    void AfterLoad() override { log_ += "load;"; }
    // Logs the entry count just before writing, so the load-and-save test sees save:2 for A and B.
    void BeforeSave() override { log_ += "save:" + std::to_string(Values->Count) + ";"; }
    std::string& log_;
};

}  // namespace

TEST_F(SettingTest, ADefaultIsCopiedIntoTheValuesAndSavedNextTime) {
    Write("Envi.def", "Port=\"25\"\r\nHost=\"mail.example.jp\"\r\n");
    Write("Envi.set", "");
    TSetting setting(Path("Envi.def"), Path("Envi.set"));
    EXPECT_EQ(setting.ReadInteger("Port"), 25);
    EXPECT_EQ(Read("Envi.set"), "");  // nothing reaches the disk before a save
    setting.Save();
    // Only Port was read, so only Port was copied from the defaults; Host is never saved.
    EXPECT_EQ(Read("Envi.set"), "Port=\"25\"\r\n");
    EXPECT_TRUE(Dialogs().Shown().empty());
}

TEST_F(SettingTest, TheUsersValueWinsAndNamesAreCaseSensitive) {
    Write("a.def", "Name=\"既定\"\r\nname=\"lower\"\r\n");
    Write("a.set", "Name = \"利用者\" \r\n");
    TSetting setting(Path("a.def"), Path("a.set"));
    EXPECT_EQ(setting.ReadString("Name"), "利用者");
    // name differs from Name only in case, so it falls back to its own default.
    EXPECT_EQ(setting.ReadString("name"), "lower");
    setting.Save();
    // The user's line is saved exactly as it was, spaces included, and the copied default comes
    // after it.
    EXPECT_EQ(Read("a.set"), "Name = \"利用者\" \r\nname=\"lower\"\r\n");
}

TEST_F(SettingTest, WritesReplaceEveryLineOfTheName) {
    Write("b.def", "");
    Write("b.set", "A=\"1\"\r\nB=\"x\"\r\nA=\"2\"\r\n");
    TSetting setting(Path("b.def"), Path("b.set"));
    setting.WriteString("A", "新");
    setting.WriteInteger("C", -7);
    EXPECT_EQ(setting.ReadString("A"), "新");
    EXPECT_EQ(setting.ReadInteger("C"), -7);
    setting.Save();
    // Both A lines take the new value where they stand, and the new name C is appended with its
    // number as quoted text.
    EXPECT_EQ(Read("b.set"), "A=\"新\"\r\nB=\"x\"\r\nA=\"新\"\r\nC=\"-7\"\r\n");
}

TEST_F(SettingTest, AMissingNameShowsABoxAndReadsEmpty) {
    Write("c.def", "Count=\"many\"\r\n");
    TSetting setting(Path("c.def"), Path("c.set"));
    EXPECT_EQ(setting.ReadString("Nothing"), "");
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text, "TSetting::ReadString 変数名：Nothing 変数が存在しません");
    EXPECT_EQ(Dialogs().Last().caption, "");
    EXPECT_EQ(Dialogs().Last().flags, MB_ICONINFORMATION);

    EXPECT_THROW(setting.ReadInteger("Nothing"), EConvertError);
    ASSERT_EQ(Dialogs().Count(), 2u);
    EXPECT_EQ(Dialogs().Last().text, "TSetting::ReadInteger 変数名：Nothing 変数が存在しません");
    // A value that is no integer throws without a box.
    EXPECT_THROW(setting.ReadInteger("Count"), EConvertError);
    EXPECT_EQ(Dialogs().Count(), 2u);
}

TEST_F(SettingTest, AMissingValuesFileIsCreatedEmptyAndUnreadableFilesGiveEmptyLists) {
    TSetting setting(Path("none.def"), Path("new.set"));
    EXPECT_TRUE(FileExists(Path("new.set")));
    EXPECT_EQ(Read("new.set"), "");
    EXPECT_EQ(setting.ReadString("X"), "");
    // Reading X, which neither file holds, shows one box and gives an empty string.
    EXPECT_EQ(Dialogs().Count(), 1u);
    // A values file in a folder that does not exist: no file, no exception.
    TSetting nowhere(Path("none.def"), Path("nofolder/x.set"));
    EXPECT_FALSE(FileExists(Path("nofolder/x.set")));
    // With no folder to hold it, the values file cannot be written, and Save throws EFCreateError.
    EXPECT_THROW(nowhere.Save(), EFCreateError);
}

TEST_F(SettingTest, SaveAsWritesElsewhereAndKeepsTheValuesFile) {
    Write("d.def", "K=\"v\"\r\n");
    Write("d.set", "");
    TSetting setting(Path("d.def"), Path("d.set"));
    setting.WriteString("K", "w");
    setting.Save(Path("copy.set"));
    EXPECT_EQ(Read("copy.set"), "K=\"w\"\r\n");
    EXPECT_EQ(Read("d.set"), "");
    setting.Save("");
    EXPECT_EQ(Read("d.set"), "K=\"w\"\r\n");
    EXPECT_EQ(Read("d.def"), "K=\"v\"\r\n");
}

TEST_F(SettingTest, LoadRereadsTheFilesAndHooksRunAroundLoadAndSave) {
    Write("e.def", "");
    Write("e.set", "A=\"1\"\r\n");
    std::string log;
    HookedSetting setting(Path("e.def"), Path("e.set"), log);
    setting.WriteString("A", "changed");
    // Load rereads the values file, dropping the unsaved change to A.
    setting.Load();
    EXPECT_EQ(setting.ReadString("A"), "1");
    setting.WriteString("B", "2");
    setting.Save();
    // The constructor's load runs before the subclass exists.
    EXPECT_EQ(log, "load;save:2;");
}

TEST_F(SettingTest, AFailedSaveRaisesAndLeavesTheOldValuesWhole) {
    const std::string old = "Password=\"secret\"\r\n";
    Write("f.def", "");
    Write("f.set", old);
    // Mode 0600 here lets the end of the test check that a rewrite keeps the file's permissions.
    ASSERT_EQ(::chmod(winfs::NativePath(dir.file("f.set")).c_str(), 0600), 0);
    TSetting setting(Path("f.def"), Path("f.set"));
    // 100 lines of about 50 bytes each, so the values file needs roughly 5 KB.
    for (int i = 0; i < 100; ++i) setting.WriteString("Name" + IntToStr(i), AnsiString(std::string(40, 'v')));
    {
        // Files may grow to only 1024 bytes inside this block, so the save cannot be written in
        // full.
        storage_test::FileSizeLimit fullDisk(1024);
        EXPECT_THROW(setting.Save(), EFCreateError);
    }
    // The failed save left the old file as it was, neither truncated nor half-written.
    EXPECT_EQ(Read("f.set"), old);
    // A folder the program may not write to.
    int rc = storage_test::RunWithFolderReadOnly(dir.path(), [&] {
        try {
            setting.Save();
        } catch (const EFCreateError&) {
            return 0;
        }
        return 1;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(Read("f.set"), old);
    EXPECT_EQ(storage_test::FolderNames(dir.path()), (std::vector<std::string>{"f.def", "f.set"}));
    // A save that works keeps the file private.
    setting.Save();
    EXPECT_EQ(setting.ReadString("Name99"), AnsiString(std::string(40, 'v')));
    struct stat st {};
    ASSERT_TRUE(winfs::Stat(dir.file("f.set"), st));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // A fresh TSetting reads both the old password and the new names from disk.
    TSetting reread(Path("f.def"), Path("f.set"));
    EXPECT_EQ(reread.ReadString("Password"), "secret");
    EXPECT_EQ(reread.ReadString("Name99"), AnsiString(std::string(40, 'v')));
}
