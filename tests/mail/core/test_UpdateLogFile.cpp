// The conversion of the old send log: one .tlog file per mail named by its
// GlobalID, taken into the log store, the old file kept as the backup;
// headers that are no GlobalID name no file. The progress window library
// and the log manager library are loaded from the build as the program
// loads them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "FileDescriptors.h"
#include "FileSystem.h"
#include "Gaugeon.h"
#include "MainPaths.h"
#include "Tallyrec.h"
#include "TestSupport.h"
#include "UiSupport.h"
#include "UpdateLogFile.h"

namespace {

// Reports a failed read with its path and returns whatever was read, which is empty on failure.
std::string Read(const std::string& path) {
    std::string s;
    EXPECT_TRUE(winfs::ReadWholeFile(path, s)) << path;
    return s;
}

// Uses Stat, so a folder with that name counts as existing too.
bool Exists(const std::string& path) {
    struct stat st {};
    return winfs::Stat(path, st);
}

// The folder's entries, sorted, without "." and "..".
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names, out;
    winfs::ListFolder(folder, names);
    for (const std::string& n : names)
        if (n != "." && n != "..") out.push_back(n);
    std::sort(out.begin(), out.end());
    return out;
}

// The length test drops a bare ".tlog" and keeps only names with something before the extension.
std::vector<std::string> Tlogs(const std::string& folder) {
    std::vector<std::string> names, out;
    winfs::ListFolder(folder, names);
    for (const std::string& n : names)
        if (n.size() > 5 && n.compare(n.size() - 5, 5, ".tlog") == 0) out.push_back(n);
    std::sort(out.begin(), out.end());
    return out;
}

// The stray line comes before any header and is dropped. The doubled brackets still name mail
// 0002, and the last header has no lines, so it yields neither a file nor a store entry.
const char kOldLog[] =
    "stray line before any header\r\n"
    "[202612141500000001]\r\n"
    "2026/12/14 15:00 送信開始\r\n"
    "a@example.jp OK\r\n"
    "2026/12/14 15:01 送信終了\r\n"
    "[[202612141500000002]]\r\n"
    "b1\r\n"
    "b2\r\n"
    "b3\r\n"
    "[202612141500000003]\r\n";  // a header on the last line: nothing

class UpdateLogFileTest : public ::testing::Test {
protected:
    // The progress window library must load, or no test can run the conversion. The data folder is
    // the temporary directory itself.
    void SetUp() override {
        std::string message;
        ASSERT_TRUE(LoadGaugeon(LibraryFolder("gaugeon"), message)) << message;
        paths.SetDataPath(AnsiString(dir.path()));
        saved = MainPaths;
        MainPaths = &paths;
    }
    void TearDown() override {
        MainPaths = saved;
        // The log store library is loaded only by some tests, so it is unloaded after every test.
        UnloadTallyrec();
    }
    // Each call uses a fresh conversion object, as a new start of the program would.
    void Run() {
        TUpdateLogFile conversion;
        conversion.Execute();
    }
    TempDir dir;
    TMainPaths paths;
    TMainPaths* saved = nullptr;
};

// Without the log store the split files stay in the folder to be seen.
TEST_F(UpdateLogFileTest, TwoMailsOfThreeLinesGiveTwoFilesAndTheBackup) {
    ASSERT_TRUE(winfs::WriteWholeFile(dir.file("KXSend.log"), kOldLog));
    // The earlier backup is overwritten by the converted log.
    ASSERT_TRUE(winfs::WriteWholeFile(dir.file("KXSend.log.bak"), "an earlier backup\r\n"));
    Run();
    EXPECT_EQ(Tlogs(dir.path()),
              (std::vector<std::string>{"202612141500000001.tlog", "202612141500000002.tlog"}));
    EXPECT_EQ(Read(dir.file("202612141500000001.tlog")),
              "2026/12/14 15:00 送信開始\r\na@example.jp OK\r\n2026/12/14 15:01 送信終了\r\n");
    EXPECT_EQ(Read(dir.file("202612141500000002.tlog")), "b1\r\nb2\r\nb3\r\n");
    EXPECT_FALSE(Exists(dir.file("KXSend.log")));
    EXPECT_EQ(Read(dir.file("KXSend.log.bak")), kOldLog);
}

TEST_F(UpdateLogFileTest, TheStoreTakesTheMailsIn) {
    std::string message;
    ASSERT_TRUE(LoadTallyrec(LibraryFolder("tallyrec"), message)) << message;
    ASSERT_TRUE(winfs::WriteWholeFile(dir.file("KXSend.log"), kOldLog));
    Run();
    // With the store loaded, the mails go into the store and no split files are left in the
    // folder.
    EXPECT_TRUE(Tlogs(dir.path()).empty());
    int32_t h = tallyrec_Create(paths.DataPath.c_str(), "kx.log");
    ASSERT_NE(h, 0);
    auto log = [&](const char* group) {
        // The three extra NUL bytes leave room beyond the reported size, and c_str() cuts the text
        // at its first NUL.
        std::string buf(tallyrec_GetLogSize(h, group) + 3, '\0');
        EXPECT_TRUE(tallyrec_GetLog(h, group, &buf[0]));
        return std::string(buf.c_str());
    };
    EXPECT_EQ(log("202612141500000001"),
              "2026/12/14 15:00 送信開始\r\na@example.jp OK\r\n2026/12/14 15:01 送信終了\r\n");
    EXPECT_EQ(log("202612141500000002"), "b1\r\nb2\r\nb3\r\n");
    EXPECT_FALSE(tallyrec_LogExists(h, "202612141500000003"));
    tallyrec_Delete(h);
    EXPECT_EQ(Read(dir.file("KXSend.log.bak")), kOldLog);
    // A second start finds no old log and leaves everything alone.
    Run();
    // With KXSend.log gone, the second run finds nothing and leaves the backup as it was.
    EXPECT_EQ(Read(dir.file("KXSend.log.bak")), kOldLog);
}

// A mail's file that cannot be written (a folder in its place stands for a
// full disk): the old log stays where it was, and the next start, with the
// way clear, converts it whole.
TEST_F(UpdateLogFileTest, AMailsFileThatCannotBeWrittenKeepsTheOldLogForTheNextStart) {
    std::string message;
    ASSERT_TRUE(LoadTallyrec(LibraryFolder("tallyrec"), message)) << message;
    ASSERT_TRUE(winfs::WriteWholeFile(dir.file("KXSend.log"), kOldLog));
    ASSERT_TRUE(winfs::MakeFolder(dir.file("202612141500000002.tlog"), 0755));
    Run();
    // One mail that fails keeps the whole old log in place and creates no backup.
    EXPECT_EQ(Read(dir.file("KXSend.log")), kOldLog);
    EXPECT_FALSE(Exists(dir.file("KXSend.log.bak")));
    ASSERT_TRUE(winfs::RemoveFolder(dir.file("202612141500000002.tlog")));
    Run();
    EXPECT_FALSE(Exists(dir.file("KXSend.log")));
    EXPECT_EQ(Read(dir.file("KXSend.log.bak")), kOldLog);
    int32_t h = tallyrec_Create(paths.DataPath.c_str(), "kx.log");
    ASSERT_NE(h, 0);
    for (const char* group : {"202612141500000001", "202612141500000002"}) {
        std::string buf(tallyrec_GetLogSize(h, group) + 3, '\0');
        EXPECT_TRUE(tallyrec_GetLog(h, group, &buf[0]));
        // Each mail's lines, once.
        const std::string text = buf.c_str();
        // Index 17 is the last of the 18 digits. Each mail holds its lines once, so the failed
        // first run left no duplicates behind.
        EXPECT_EQ(text, group[17] == '1' ? "2026/12/14 15:00 送信開始\r\na@example.jp OK\r\n2026/12/14 15:01 送信終了\r\n"
                                         : "b1\r\nb2\r\nb3\r\n");
    }
    tallyrec_Delete(h);
}

TEST_F(UpdateLogFileTest, HeadersThatAreNoGlobalIDNameNoFile) {
    // These headers hold a path, letters, nothing, 17 digits, 19 digits, a dash, a slash or a
    // leading space. Their lines are dropped with them, and only the 18-digit header gives a file.
    const char* headers[] = {"[../../escape]", "[abc]", "[]", "[20261214150000000]", "[2026121415000000012]",
                             "[20261214150000-001]", "[2026121415000000/1]", "[ 202612141500000001]"};
    std::string log;
    for (const char* h : headers) log += std::string(h) + "\r\nline of " + h + "\r\n";
    log += "[202612141500000009]\r\nkept\r\n";
    ASSERT_TRUE(winfs::WriteWholeFile(dir.file("KXSend.log"), log));
    Run();
    EXPECT_EQ(Tlogs(dir.path()), (std::vector<std::string>{"202612141500000009.tlog"}));
    EXPECT_EQ(Read(dir.file("202612141500000009.tlog")), "kept\r\n");
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"202612141500000009.tlog", "KXSend.log.bak"}));
    EXPECT_EQ(Read(dir.file("KXSend.log.bak")), log);
}

TEST_F(UpdateLogFileTest, AMailWithTwoHeadersKeepsItsLastLines) {
    ASSERT_TRUE(winfs::WriteWholeFile(dir.file("KXSend.log"),
                                      "[202612141500000001]\nfirst\n[202612141500000001]\nsecond\nthird"));
    Run();
    EXPECT_EQ(Read(dir.file("202612141500000001.tlog")), "second\r\nthird\r\n");
}

TEST_F(UpdateLogFileTest, NoLogDoesNothingAndAnEmptyOneIsDeleted) {
    Run();
    // Without a log, the folder stays empty. An empty log is deleted without being backed up.
    EXPECT_TRUE(Entries(dir.path()).empty());
    ASSERT_TRUE(winfs::WriteWholeFile(dir.file("KXSend.log"), ""));
    Run();
    EXPECT_FALSE(Exists(dir.file("KXSend.log")));
    EXPECT_FALSE(Exists(dir.file("KXSend.log.bak")));
}

TEST_F(UpdateLogFileTest, NoDataFolderConvertsNothing) {
    paths.DataPath = AnsiString();
    char cwd[PATH_MAX];
    ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
    // The current folder is the temporary directory, so a conversion that fell back to it would
    // leave .tlog files there.
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    ASSERT_TRUE(winfs::WriteWholeFile("KXSend.log", kOldLog));
    Run();
    EXPECT_EQ(Read("KXSend.log"), kOldLog);
    EXPECT_TRUE(Tlogs(".").empty());
    ASSERT_EQ(::chdir(cwd), 0);
}

// The progress window: caption, message and bar while the work runs,
// closed by Terminate.
QWidget* gShown = nullptr;
// These are globals because the work callback is a plain function with no context argument.
int32_t gHandle = 0;
std::string gShot;

void WorkWithWindow() {
    // The callback runs while the window is up: it moves the bar, finds the visible top-level
    // window with a GaugeBar child and saves a shot of it.
    gaugeon_SetPosition(gHandle, 40);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->findChild<QProgressBar*>("GaugeBar")) gShown = w;
    if (gShown) gShown->grab().save(QString::fromStdString(gShot));
}

TEST_F(UpdateLogFileTest, TheProgressWindowShowsWhileTheWorkRuns) {
    ProcessEvents();
    gShot = dir.file("Gaugeon.png");
    // The CORVANE_FORM_SHOTS environment variable sends the shot to a chosen folder instead of the
    // temporary one.
    if (const char* shots = getenv("CORVANE_FORM_SHOTS")) gShot = std::string(shots) + "/Gaugeon.png";
    gHandle = gaugeon_Create_Form(nullptr);
    ASSERT_NE(gHandle, 0);
    gaugeon_SetApplicationHandle(QCoreApplication::instance());
    gaugeon_ProgressProcedure(gHandle, "ログファイルのアップデート",
                              "ログファイルを変換しています。しばらくお待ちください。", 100, 0, 0, WorkWithWindow,
                              nullptr);
    // gShown is set only if the callback ran while the window was visible.
    ASSERT_NE(gShown, nullptr);
    EXPECT_EQ(gShown->windowTitle(), QString::fromUtf8(u8"ログファイルのアップデート"));
    EXPECT_EQ(gShown->findChild<QLabel*>("GaugeMessage")->text(),
              QString::fromUtf8(u8"ログファイルを変換しています。しばらくお待ちください。"));
    EXPECT_EQ(gShown->findChild<QProgressBar*>("GaugeBar")->value(), 40);
    gaugeon_Terminate(gHandle);
    // Terminate hides the window.
    EXPECT_FALSE(gShown->isVisible());
    ProcessEvents();
}

}  // namespace
