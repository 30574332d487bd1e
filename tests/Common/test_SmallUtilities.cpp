/*
 * Checks four small helpers. TTimeEdit formats a date-time as fixed year/month/day text whatever
 * DateSeparator holds. TMathEdit::HexToInt reads upper-case hex. NumList keeps integers in order
 * and gives 0 for an index out of range. TSelectFolder returns the folder the picker gave with one
 * trailing slash, or nullptr on cancel. The picker's answers come from a queue filled through
 * Dialogs() before each Execute.
 */
#include <gtest/gtest.h>

#include <string>

#include "MathEdit.h"
#include "NumList.h"
#include "SelectFolder.h"
#include "TestSupport.h"
#include "TimeEdit.h"

TEST(TimeEdit, WritesFixedTextWhateverTheLocaleSeparators) {
    TTimeEdit edit;
    // The 999 milliseconds are dropped, not rounded up: 07:04:09.999 prints as 07:04:09.
    TDateTime t = EncodeDate(2009, 3, 5) + EncodeTime(7, 4, 9, 999);
    EXPECT_EQ(edit.DateTimeToString(t), "2009/03/05 07:04:09");
    char saved = DateSeparator;
    DateSeparator = '-';
    AnsiString withOtherSeparator = edit.DateTimeToString(t);
    // Restored before the check, so a failure cannot leave the global separator changed for later
    // tests.
    DateSeparator = saved;
    EXPECT_EQ(withOtherSeparator, "2009/03/05 07:04:09");
    EXPECT_EQ(edit.DateTimeToString(EncodeDate(2010, 12, 31) + EncodeTime(23, 59, 59, 0)), "2010/12/31 23:59:59");
    EXPECT_EQ(edit.DateTimeToString(EncodeDate(999, 1, 2)), "0999/01/02 00:00:00");
}

TEST(MathEdit, ReadsUpperCaseHexAndCountsOtherCharactersAsMinusOne) {
    TMathEdit edit;
    // A character outside 0-9 and A-F counts as -1: 1a gives 1*16 - 1 = 15, and FFFFFFFF reads as
    // -1 in 32 bits.
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"", 0},      {"0", 0},     {"1A", 26},  {"0A", 10},         {"1a", 15},
        {"FF", 255},  {"10", 16},   {"g", -1},   {"7FFFFFFF", 0x7FFFFFFF}, {"FFFFFFFF", -1},
        {"ABCDEF", 0xABCDEF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(edit.HexToInt(c.text), c.value);
    }
}

TEST(NumList, KeepsValuesInOrderAndGivesZeroOutOfRange) {
    NumList list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.GetItem(0), 0);
    list.Add(5);
    list.Add(-7);
    list.Add(9);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetItem(0), 5);
    EXPECT_EQ(list.GetItem(1), -7);
    EXPECT_EQ(list.GetItem(2), 9);
    EXPECT_EQ(list.GetItem(3), 0);
    EXPECT_EQ(list.GetItem(-1), 0);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.GetItem(0), 0);
    list.Add(1);
    EXPECT_EQ(list.GetItem(0), 1);
    EXPECT_EQ(list.Count(), 1);
}

TEST(SelectFolder, GivesTheChosenFolderWithATrailingSlash) {
    TSelectFolder picker;
    Dialogs().AnswerFolder("/data/メール");
    const char* chosen = picker.Execute(nullptr, "データフォルダを選択", "/home");
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(AnsiString(chosen), "/data/メール/");
    ASSERT_EQ(Dialogs().FolderPickers().size(), 1u);
    EXPECT_EQ(Dialogs().FolderPickers()[0].title, "データフォルダを選択");
    EXPECT_EQ(Dialogs().FolderPickers()[0].startFolder, "/home");

    Dialogs().AnswerFolder("/");
    // A path already ending in a slash gets no second one.
    EXPECT_EQ(AnsiString(picker.Execute(nullptr, "t", "")), "/");
    Dialogs().AnswerFolder("/data/");
    EXPECT_EQ(AnsiString(picker.Execute(nullptr, "t", "")), "/data/");
}

TEST(SelectFolder, CancelGivesNull) {
    TSelectFolder picker;
    Dialogs().CancelFolder();
    EXPECT_EQ(picker.Execute(nullptr, "t", "/home"), nullptr);
    // Nothing queued: the picker is cancelled too.
    EXPECT_EQ(picker.Execute(nullptr, "t", "/home"), nullptr);
    // Both calls were recorded; the one with nothing queued was cancelled.
    ASSERT_EQ(Dialogs().FolderPickers().size(), 2u);
    EXPECT_FALSE(Dialogs().FolderPickers()[1].chosen);
}
