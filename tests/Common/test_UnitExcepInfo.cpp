/*
 * Tests TExceptionInfo, which appends time-stamped lines to an error log and, in Report, first
 * shows an information box. The fixture fixes the clock through SetNowSource so that log lines are
 * predictable, and creates the System folder inside a temporary directory. TearDown restores the
 * real clock. Write failures are expected to reach the caller as EFCreateError, even after
 * Report's box has been shown.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Forms.h"
#include "SysDateTime.h"
#include "TestSupport.h"
#include "UnitExcepInfo.h"

namespace fs = std::filesystem;

namespace {

class ExcepInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda reads now through this at each call, so a test can move the clock between
        // writes.
        SetNowSource([this] { return now; });
        fs::create_directory(dir.path() + "/System");
        logName = AnsiString(dir.path()) + "/System/Error.log";
    }
    void TearDown() override { SetNowSource(nullptr); }
    TDateTime now = EncodeDate(2024, 5, 6) + EncodeTime(7, 8, 9, 0);
    TempDir dir;
    AnsiString logName;
};

}  // namespace

TEST_F(ExcepInfoTest, ReportShowsThreeLinesAndLogsOneLine) {
    TExceptionInfo info(logName);
    AnsiString text = "\"fseekに失敗:\" + DBFileName";
    info.Report("..\\Common\\UnitQDB", 128, text);

    ASSERT_EQ(Dialogs().Count(), 1u);
    // The box shows a fixed first line, then unit(line) followed by a blank, then the text. The
    // log holds the same parts on one line after the time stamp, ended with CR LF.
    EXPECT_EQ(Dialogs().Last().text, "例外が発生しました。\n..\\Common\\UnitQDB(128) \n\"fseekに失敗:\" + DBFileName");
    EXPECT_EQ(Dialogs().Last().caption, "");
    EXPECT_EQ(Dialogs().Last().flags, MB_ICONINFORMATION);
    EXPECT_EQ(ReadNative(dir.path() + "/System/Error.log"),
              AnsiString("2024/05/06 07:08:09 ..\\Common\\UnitQDB(128) \"fseekに失敗:\" + DBFileName\r\n").std());
}

TEST_F(ExcepInfoTest, LaterReportsKeepEarlierLines) {
    TExceptionInfo info(logName);
    info.WriteLog("UnitA", 1, "最初");
    now = EncodeDate(2024, 12, 31) + EncodeTime(23, 59, 58, 0);
    info.WriteLog("UnitB", 22, "次");
    EXPECT_EQ(ReadNative(dir.path() + "/System/Error.log"),
              AnsiString("2024/05/06 07:08:09 UnitA(1) 最初\r\n2024/12/31 23:59:58 UnitB(22) 次\r\n").std());
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(ExcepInfoTest, ALastLineWithoutLineEndGetsOneFirst) {
    // The existing last line has no line end, so CR LF is added before the new line.
    WriteNative(dir.path() + "/System/Error.log", "old line");
    TExceptionInfo(logName).WriteLog("U", 3, "x");
    EXPECT_EQ(ReadNative(dir.path() + "/System/Error.log"), "old line\r\n2024/05/06 07:08:09 U(3) x\r\n");
}

TEST_F(ExcepInfoTest, AFailedWriteReachesTheCaller) {
    // The folder does not exist, so creating the log fails.
    TExceptionInfo info(AnsiString(dir.path()) + "/無い/Error.log");
    EXPECT_THROW(info.WriteLog("U", 1, "x"), EFCreateError);
    Dialogs().Clear();
    EXPECT_THROW(info.Report("U", 1, "x"), EFCreateError);
    EXPECT_EQ(Dialogs().Count(), 1u);  // the box came first
}

TEST_F(ExcepInfoTest, ErrorLogLivesInTheProgramsSystemFolder) {
    AnsiString saved = Application->ExeName;
    Application->ExeName = AnsiString(dir.path()) + "/プログラム/Corvane";
    // The log path is the executable's folder plus System/Error.log.
    EXPECT_EQ(ErrorLogPath(), AnsiString(dir.path()) + "/プログラム/System/Error.log");
    Application->ExeName = "";
    EXPECT_TRUE(ErrorLogPath().Length() > 0);
    // SubString is 1-based, so starting at length minus 16 takes the last 17 characters.
    EXPECT_EQ(ErrorLogPath().SubString(ErrorLogPath().Length() - 16, 17), "/System/Error.log");
    // ExeName is global, so it is restored for later tests.
    Application->ExeName = saved;
}
