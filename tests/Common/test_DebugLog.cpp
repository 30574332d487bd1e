/*
 * Checks that _AddLog appends each message plus CR LF to the named file, and that a file it cannot
 * open raises one information box and creates no folders.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "DebugLog.h"
#include "TestSupport.h"

TEST(DebugLog, EachCallAppendsALineWithCrLf) {
    TempDir dir;
    std::string name = dir.path() + "/本文.txt";
    _AddLog(name.c_str(), "一行目");
    // An empty message still writes its CR LF, which gives the blank line between the other two.
    _AddLog(name.c_str(), "");
    _AddLog(name.c_str(), "third");
    EXPECT_EQ(ReadNative(dir.path() + u8"/本文.txt"), std::string("一行目\r\n\r\nthird\r\n"));
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST(DebugLog, AFileThatCannotBeOpenedShowsTheBox) {
    TempDir dir;
    _AddLog((dir.path() + "/no/such.txt").c_str(), "x");
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text, "_AddLog file open failed");
    EXPECT_EQ(Dialogs().Last().caption, "");
    EXPECT_EQ(Dialogs().Last().flags, MB_ICONINFORMATION);
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/no"));
}
