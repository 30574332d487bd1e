/*
 * Tests TIDManage's unique-name and time-based IDs, and TIDFile's counter file, which returns the
 * stored number and writes back the next one. IDFileTest gives each test a temporary folder for
 * GlobalID.id. The counter cases cover wrapping at a maximum and keeping the lines after the
 * first. They also check that unreadable files show a box, return -1 and stay unchanged, and that
 * the file is replaced through a new one renamed over it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "FileDescriptors.h"
#include "StorageTestSupport.h"
#include "SysDateTime.h"
#include "UnitID.h"
#include "UnitIDFile.h"

using namespace storage_test;

TEST(TIDManage, CreateUniqueNameTakesTheLowestFreeNumberIgnoringCase) {
    TIDManage ids;
    TStringList names;
    Fill(&names, {"item0", "Item2"});
    // Names compare ignoring case, so "item0" takes 0 and 1 is the lowest free number.
    EXPECT_EQ(ids.CreateUniqueName(&names, "Item", 10).std(), "Item1");
    Fill(&names, {"0", "1", "2"});
    EXPECT_EQ(ids.CreateUniqueName(&names, "", 10000).std(), "3");
    EXPECT_EQ(ids.CreateUniqueName(&names, "", 3).std(), "");  // every name below the limit is taken
}

TEST(TIDManage, CreateTimeIDIsThePrefixAndFourteenDigits) {
    SetNowSource([] { return EncodeDate(2009, 3, 5) + EncodeTime(7, 4, 9, 500); });
    TIDManage ids;
    // The prefix is followed by year, month, day, hour, minute and second, with the milliseconds
    // dropped.
    EXPECT_EQ(ids.CreateTimeID("F").std(), "F20090305070409");
    EXPECT_EQ(ids.CreateTimeID("").std(), "20090305070409");
    SetNowSource(nullptr);
}

namespace {
class IDFileTest : public ::testing::Test {
protected:
    std::string Path() { return dir_.file("GlobalID.id"); }
    TempDir dir_;
};
}  // namespace

TEST_F(IDFileTest, HandsOutNumbersAndWrapsAfterTheMaximum) {
    struct Case {
        int maximum;
        std::string before;
        int id;
        std::string after;
    };
    // A maximum of 0 turns wrapping off. A stored value at or above a nonzero maximum is handed
    // out once, and 0 is written after it. A leading blank is tolerated, and every line is written
    // back ending in CR LF.
    const Case cases[] = {
        {0, "41", 41, "42\r\n"},
        {9999, "9999\r\n", 9999, "0\r\n"},
        {9999, "9998", 9998, "9999\r\n"},
        {0, "9999", 9999, "10000\r\n"},                // no maximum, no wrap
        {9999, "12000", 12000, "0\r\n"},               // above the maximum: once, then 0
        {9999, " 7\r\nnext\r\nlines", 7, "8\r\nnext\r\nlines\r\n"},  // further lines stay
    };
    for (const Case& c : cases) {
        WriteFile(Path(), c.before);
        TIDFile file(c.maximum);
        EXPECT_EQ(file.CreateNewNumID(AnsiString(Path())), c.id) << c.before;
        EXPECT_EQ(ReadFile(Path()), c.after) << c.before;
    }
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(IDFileTest, UnreadableCountersGiveMinusOneAndStayAsTheyWere) {
    struct Case {
        const char* content;  // nullptr: no file
        std::string box;
    };
    const Case cases[] = {
        {nullptr, "TIDFile::CreateNewNumID ファイルのオープンに失敗"},
        {"", "TIDFile::CreateNewNumID ファイルに何も含まれていない"},
        {"\r\n12", "TIDFile::CreateNewNumID 数値の変換に失敗"},
        {"abc", "TIDFile::CreateNewNumID 数値の変換に失敗"},
    };
    for (const Case& c : cases) {
        Dialogs().Clear();
        // Each case starts with no file and writes the content only when one is given.
        winfs::RemoveFile(Path());
        if (c.content) WriteFile(Path(), c.content);
        TIDFile file(9999);
        EXPECT_EQ(file.CreateNewNumID(AnsiString(Path())), -1);
        ASSERT_EQ(Dialogs().Count(), 1u);
        EXPECT_EQ(Dialogs().Last().text.std(), c.box);
        EXPECT_EQ(Dialogs().Last().caption.std(), "");
        EXPECT_EQ(Dialogs().Last().flags, MB_ICONINFORMATION);
        if (c.content) EXPECT_EQ(ReadFile(Path()), c.content);
        else EXPECT_FALSE(FileExists(AnsiString(Path())));  // never created here
    }
}

TEST_F(IDFileTest, TheCounterIsReplacedWholeAndKeepsItsPermissions) {
    WriteFile(Path(), "5\r\n");
    ::chmod(winfs::NativePath(Path()).c_str(), 0640);
    struct stat before, after;
    ASSERT_TRUE(winfs::Stat(Path(), before));
    TIDFile file(9999);
    EXPECT_EQ(file.CreateNewNumID(AnsiString(Path())), 5);
    ASSERT_TRUE(winfs::Stat(Path(), after));
    EXPECT_NE(before.st_ino, after.st_ino);  // a new file renamed over the old
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    // Only the counter remains, so no temporary file is left behind.
    EXPECT_EQ(FolderNames(dir_.path()), (std::vector<std::string>{"GlobalID.id"}));
}
