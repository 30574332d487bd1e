// The log manager library loaded as the mail program loads it, on real
// store files in private folders.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "KillPoints.h"
#include "LockWaits.h"
#include "Tallyrec.h"
#include "TestSupport.h"

namespace {

// The three group ids are 18-digit strings. GroupLogTakesOnlyGlobalIdFiles shows that only names
// of exactly 18 digits followed by ".tlog" are taken in, so the same ids also name the .tlog files
// the tests write.
const char* const kId1 = "202612141200000001";
const char* const kId2 = "202612141200000002";
const char* const kId3 = "202612141200000003";

// Each test gets a private TempDir. Every helper below opens its own handle on "kx.log" in that
// folder and closes it before returning, so each check reads the store the way a separate handle,
// opened afresh, would see it.
class TallyrecTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string message;
        // An ASSERT in SetUp ends the test at once when the library cannot be loaded, and the
        // message from LoadTallyrec tells why.
        ASSERT_TRUE(LoadTallyrec(CORVANE_TALLYREC_DIR, message)) << message;
        // The folder is given with a trailing slash. ADataFolderWithAShiftJisName shows that
        // Create also accepts a folder without one.
        folder = dir.path() + "/";
    }
    // A handle is a plain number, and 0 means no handle: with no library loaded, Create returns 0.
    int32_t open() { return tallyrec_Create(folder.c_str(), "kx.log"); }
    // The group's text through a fresh handle, read as the log viewer does.
    std::string logOf(const std::string& group, bool* ok = nullptr) {
        // The size is measured first, on the same handle that then reads, because GetLog fills
        // only as much as that measure allows.
        int32_t h = open();
        uint32_t size = tallyrec_GetLogSize(h, group.c_str());
        // The buffer is the measured size plus 3 bytes, all set to 0x7f, so a terminator in the
        // wrong place shows. For "one\r\n" the size is 5 and the buffer 8, and the NUL must be at
        // index 5.
        std::string buf(size + 3, '\x7f');
        bool got = tallyrec_GetLog(h, group.c_str(), &buf[0]) != 0;
        tallyrec_Delete(h);
        if (ok) *ok = got;
        if (got) {
            // Checked only when GetLog succeeds: a text shorter than measured, or a missing NUL,
            // fails here.
            EXPECT_EQ(buf.find('\0'), size) << group;
        }
        // Everything up to the first NUL is returned. With no NUL, find gives npos and substr
        // returns the whole buffer.
        return buf.substr(0, buf.find('\0'));
    }
    bool exists(const std::string& group) {
        int32_t h = open();
        bool r = tallyrec_LogExists(h, group.c_str()) != 0;
        tallyrec_Delete(h);
        return r;
    }
    void groupLog() {
        int32_t h = open();
        // GroupLog is expected to return 1 even when the folder holds no .tlog files at all.
        EXPECT_EQ(tallyrec_GroupLog(h), 1);
        tallyrec_Delete(h);
    }
    bool present(const std::string& name) {
        struct stat st;
        // lstat rather than stat, so a symbolic link counts as present by its own name, whatever
        // its target.
        return ::lstat(dir.file(name).c_str(), &st) == 0;
    }
    TempDir dir;
    std::string folder;
};

TEST(TallyrecLoad, MissingLibraryRefusesWithAMessageAndLeavesTheOperationsInert) {
    // An earlier test may have left the library loaded, so it is unloaded first. After the failed
    // load, every operation must return 0 and do nothing.
    UnloadTallyrec();
    TempDir empty;
    std::string message;
    EXPECT_FALSE(LoadTallyrec(empty.path(), message));
    EXPECT_FALSE(TallyrecLoaded());
    // rfind with position 0 is a starts-with test: the message must begin with the fixed Japanese
    // refusal text.
    EXPECT_EQ(message.rfind("ログ管理ライブラリを読み込めないため、プログラムを開始できません。", 0), 0u) << message;
    // The message must also name the full path of the Tallyrec.dll that was tried.
    EXPECT_NE(message.find(empty.path() + "/Tallyrec.dll"), std::string::npos) << message;
    EXPECT_EQ(tallyrec_Create("/tmp/", "kx.log"), 0);
    char buf[4] = "xx";
    EXPECT_EQ(tallyrec_GetLog(0, kId1, buf), 0);
    EXPECT_EQ(tallyrec_LogExists(0, kId1), 0);
}

TEST(TallyrecLoad, ALibraryWithoutTheOperationsIsRefused) {
    UnloadTallyrec();
    TempDir other;
    // Any shared library that is not ours: the maths library under our name.
    const char* libm = "/lib/x86_64-linux-gnu/libm.so.6";
    if (::access(libm, R_OK) != 0) GTEST_SKIP() << "no " << libm;
    // The link makes the loader open a real library that loads but lacks the operations. The
    // message must name more than one missing operation, the first and the last among them.
    ASSERT_EQ(::symlink(libm, other.file("Tallyrec.dll").c_str()), 0);
    std::string message;
    EXPECT_FALSE(LoadTallyrec(other.path(), message));
    EXPECT_NE(message.find("tallyrec_Create"), std::string::npos) << message;
    EXPECT_NE(message.find("tallyrec_GroupLog"), std::string::npos) << message;
    EXPECT_EQ(tallyrec_Create("/tmp/", "kx.log"), 0);
}

TEST_F(TallyrecTest, LinesComeBackByGroupInTheOrderAdded) {
    int32_t h = open();
    ASSERT_NE(h, 0);
    // Lines of two groups are interleaved. Each group must read back only its own lines, in the
    // order they were added.
    EXPECT_EQ(tallyrec_AddLog(h, kId1, "Connecting..."), 1);
    EXPECT_EQ(tallyrec_AddLog(h, kId2, "Skip:(a@example.jp)"), 1);
    EXPECT_EQ(tallyrec_AddLog(h, kId1, "Success:(b@example.jp)"), 1);
    // An empty line still counts: it reads back as a bare "\r\n".
    EXPECT_EQ(tallyrec_AddLog(h, kId1, ""), 1);
    tallyrec_Delete(h);
    EXPECT_EQ(logOf(kId1), "Connecting...\r\nSuccess:(b@example.jp)\r\n\r\n");
    EXPECT_EQ(logOf(kId2), "Skip:(a@example.jp)\r\n");
    bool ok = false;
    // A group that was never written reads as empty text, yet GetLog still succeeds.
    EXPECT_EQ(logOf(kId3, &ok), "");
    EXPECT_TRUE(ok);
    EXPECT_TRUE(exists(kId1));
    EXPECT_FALSE(exists(kId3));
}

TEST_F(TallyrecTest, AnyBytesOfALineOrGroupSurviveTheStore) {
    struct Case {
        std::string group, line;
    };
    // Tabs, CR and LF, backslashes, a literal backslash-t, and a tab followed by '$' all clash
    // with the record layout shown in TheStoreFileLayout. The group name with a tab, a backslash
    // and a newline must come back too.
    const Case cases[] = {
        {kId1, "tab\there"},
        {kId1, "cr\rlf\nend"},
        {kId1, "back\\slash\\"},
        {kId1, "\\t not a tab"},
        {kId1, Bytes("83 5C 83 5C")},  // double-byte characters with a backslash trail byte
        {kId1, "ends in a tab and dollar\t$"},
        {std::string("g\tr\\o\nup"), "x"},
    };
    int32_t h = open();
    for (const Case& c : cases) EXPECT_EQ(tallyrec_AddLog(h, c.group.c_str(), c.line.c_str()), 1);
    tallyrec_Delete(h);
    std::string expected;
    for (const Case& c : cases)
        if (c.group == kId1) expected += c.line + "\r\n";
    // Compared as hex so that a mismatch shows the bytes themselves.
    EXPECT_EQ(Hex(logOf(kId1)), Hex(expected));
    EXPECT_EQ(logOf("g\tr\\o\nup"), "x\r\n");
    // "g" is the group name up to its first tab. A tab must not end the group field of a record.
    EXPECT_FALSE(exists("g"));
}

TEST_F(TallyrecTest, HandlesSeeEachOthersLines) {
    int32_t writer = open();
    int32_t early = open();
    // Two handles open at once must get different numbers.
    EXPECT_NE(writer, early);
    tallyrec_AddLog(writer, kId1, "one");
    int32_t later = open();
    EXPECT_EQ(tallyrec_LogExists(later, kId1), 1);
    // The handle opened before the line was added sees it as well, so LogExists reads the file at
    // call time, not a picture taken at Create.
    EXPECT_EQ(tallyrec_LogExists(early, kId1), 1);
    tallyrec_AddLog(later, kId1, "two");
    tallyrec_Delete(later);
    EXPECT_EQ(logOf(kId1), "one\r\ntwo\r\n");
    tallyrec_Delete(writer);
    tallyrec_Delete(early);
    // A closed handle does nothing.
    EXPECT_EQ(tallyrec_AddLog(writer, kId1, "three"), 0);
    EXPECT_EQ(logOf(kId1), "one\r\ntwo\r\n");
}

TEST_F(TallyrecTest, EachLineIsInTheFileAsSoonAsItIsAdded) {
    // A process killed right after adding its lines, never closing its
    // handle, loses none of them.
    pid_t child = ::fork();
    // The child uses the library already loaded in the parent. SIGKILL runs no destructors or exit
    // handlers, so only what AddLog itself wrote can survive. _exit runs only if raise returns.
    ASSERT_GE(child, 0);
    if (child == 0) {
        int32_t h = tallyrec_Create(folder.c_str(), "kx.log");
        for (int i = 0; i < 100; ++i) tallyrec_AddLog(h, kId1, ("line " + std::to_string(i)).c_str());
        ::raise(SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Signalled, not exited, proves that the kill really came before any orderly end.
    ASSERT_TRUE(WIFSIGNALED(status));
    std::string expected;
    for (int i = 0; i < 100; ++i) expected += "line " + std::to_string(i) + "\r\n";
    EXPECT_EQ(logOf(kId1), expected);
}

TEST_F(TallyrecTest, ATornLastRecordIsIgnoredAndWrittenPast) {
    int32_t h = open();
    tallyrec_AddLog(h, kId1, "whole");
    tallyrec_Delete(h);
    // The store holds exactly one record here. Appending its own first half gives an A record cut
    // in the middle; for a store of N bytes the file becomes N + N/2 bytes.
    std::string store = ReadNative(dir.file("kx.log"));
    // The first half of a second record, as a crash leaves it.
    WriteNative(dir.file("kx.log"), store + store.substr(0, store.size() / 2));
    EXPECT_EQ(logOf(kId1), "whole\r\n");
    h = open();
    tallyrec_AddLog(h, kId1, "after");
    tallyrec_Delete(h);
    // "after" must read back, so the torn bytes neither swallow the next record nor join onto it.
    EXPECT_EQ(logOf(kId1), "whole\r\nafter\r\n");
}

TEST_F(TallyrecTest, AHandleWritingOnSeesARecordTornByAnotherWriterSinceItsLastLine) {
    int32_t h = open();
    ASSERT_EQ(tallyrec_AddLog(h, kId1, "first"), 1);
    const std::string whole = ReadNative(dir.file("kx.log"));
    // Another writer killed in the middle of its record, while this handle
    // stays open.
    for (size_t cut : {whole.size() / 2, whole.size() - 1}) {
        int fd = ::open(dir.file("kx.log").c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, whole.data(), cut), static_cast<ssize_t>(cut));
        ::close(fd);
        ASSERT_EQ(tallyrec_AddLog(h, kId1, "next"), 1);
    }
    tallyrec_Delete(h);
    EXPECT_EQ(logOf(kId1), "first\r\nnext\r\nnext\r\n");
}

TEST_F(TallyrecTest, GetLogFitsTheMeasuredSizeWhenLinesArriveInBetween) {
    int32_t viewer = open();
    int32_t engine = open();
    tallyrec_AddLog(engine, kId1, "first");
    // The viewer measures, then the engine adds a line before the viewer reads.
    uint32_t size = tallyrec_GetLogSize(viewer, kId1);
    tallyrec_AddLog(engine, kId1, "a line added after the size was taken");
    std::string buf(size + 3, '\x7f');
    ASSERT_EQ(tallyrec_GetLog(viewer, kId1, &buf[0]), 1);
    EXPECT_EQ(std::string(buf.c_str()), "first\r\n");
    // With "first\r\n" the size is 7: the NUL goes at index 7 and index 8 keeps 0x7f. GetLog wrote
    // no further than the measured size, even though the store grew in between.
    EXPECT_EQ(buf[size + 1], '\x7f');
    // The next read shows everything.
    EXPECT_EQ(logOf(kId1), "first\r\na line added after the size was taken\r\n");
    tallyrec_Delete(viewer);
    tallyrec_Delete(engine);
}

TEST_F(TallyrecTest, AStoreThatCannotBeReadFailsGetLog) {
    // A folder where the store file should be makes reading and writing fail.
    ASSERT_EQ(::mkdir(dir.file("kx.log").c_str(), 0755), 0);
    bool ok = true;
    logOf(kId1, &ok);
    EXPECT_FALSE(ok);
    int32_t h = open();
    EXPECT_EQ(tallyrec_AddLog(h, kId1, "x"), 0);
    char buf[8];
    // A number that was never handed out also fails GetLog with 0.
    EXPECT_EQ(tallyrec_GetLog(h + 1000, kId1, buf), 0);
    tallyrec_Delete(h);
}

TEST_F(TallyrecTest, GroupLogTakesOnlyGlobalIdFiles) {
    struct Case {
        const char* name;
        bool taken;
    };
    // Only the first name qualifies. The others have 17 or 19 digits, a letter, an upper-case
    // extension, an extra suffix or a different extension, and must stay on disk and make no
    // group.
    const Case cases[] = {
        {"202612141200000001.tlog", true},
        {"20261214120000001.tlog", false},     // 17 digits
        {"2026121412000000011.tlog", false},   // 19 digits
        {"20261214120000000x.tlog", false},
        {"202612141200000002.TLOG", false},
        {"202612141200000003.tlog.bak", false},
        {"202612141200000004.log", false},
    };
    // Each file holds "from NAME\n", so a file that is taken reads back with "\r\n".
    for (const Case& c : cases) WriteNative(dir.file(c.name), std::string("from ") + c.name + "\n");
    // A folder and a link with GlobalID names are not files to take in.
    ASSERT_EQ(::mkdir(dir.file("202612141200000005.tlog").c_str(), 0755), 0);
    // The link has a qualifying name, but its target is a 17-digit file. It must not be followed:
    // the link stays and no group 202612141200000006 appears.
    ASSERT_EQ(::symlink(dir.file("20261214120000001.tlog").c_str(), dir.file("202612141200000006.tlog").c_str()), 0);
    groupLog();
    for (const Case& c : cases) {
        // The group name is the file name up to its first dot.
        std::string group = std::string(c.name).substr(0, std::string(c.name).find('.'));
        EXPECT_EQ(exists(group), c.taken) << c.name;
        EXPECT_EQ(present(c.name), !c.taken) << c.name;
    }
    EXPECT_EQ(logOf(kId1), "from 202612141200000001.tlog\r\n");
    EXPECT_FALSE(exists("202612141200000005"));
    EXPECT_FALSE(exists("202612141200000006"));
    EXPECT_TRUE(present("202612141200000006.tlog"));
}

TEST_F(TallyrecTest, GroupLogTakesEachFileOnceAfterTheLinesAlreadyThere) {
    int32_t h = open();
    tallyrec_AddLog(h, kId1, "added before");
    tallyrec_Delete(h);
    // Bare "\n" endings, an empty line ("\r\n\r\n") and a last line with no break all occur.
    // Taking in must end each line with exactly one "\r\n".
    const std::string tlog1 = "Connecting...\r\n" + Bytes("83 5C 82 A0") + "\r\n\r\nlast without a break";
    WriteNative(dir.file(std::string(kId1) + ".tlog"), tlog1);
    WriteNative(dir.file(std::string(kId2) + ".tlog"), "Success:(a@example.jp)\nFailure:(b@example.jp)\n");
    WriteNative(dir.file(std::string(kId3) + ".tlog"), "");
    groupLog();
    // The file's lines come after the line already in the store, and the last line gains its
    // "\r\n".
    const std::string log1 = "added before\r\nConnecting...\r\n" + Bytes("83 5C 82 A0") + "\r\n\r\nlast without a break\r\n";
    const std::string log2 = "Success:(a@example.jp)\r\nFailure:(b@example.jp)\r\n";
    EXPECT_EQ(Hex(logOf(kId1)), Hex(log1));
    EXPECT_EQ(logOf(kId2), log2);
    EXPECT_FALSE(exists(kId3));
    EXPECT_FALSE(present(std::string(kId1) + ".tlog"));
    EXPECT_FALSE(present(std::string(kId3) + ".tlog"));

    // Nothing new: nothing changes. The same file back again (a removal lost
    // in a crash) is not taken again, and goes.
    groupLog();
    // The same bytes again under the same name: the test expects no second copy of the lines, and
    // the file to be removed.
    WriteNative(dir.file(std::string(kId2) + ".tlog"), "Success:(a@example.jp)\nFailure:(b@example.jp)\n");
    groupLog();
    EXPECT_EQ(logOf(kId2), log2);
    EXPECT_FALSE(present(std::string(kId2) + ".tlog"));
    // A different file under the same name is new lines.
    WriteNative(dir.file(std::string(kId2) + ".tlog"), "Success:(c@example.jp)\n");
    // Different content under a name already taken is appended as new lines.
    groupLog();
    EXPECT_EQ(logOf(kId2), log2 + "Success:(c@example.jp)\r\n");
}

TEST_F(TallyrecTest, ProcessesAddingAtOnceKeepEveryLineWhole) {
    // Four processes add 300 lines each to one group at the same time; 1200 lines in all must come
    // back.
    const int kWriters = 4, kLines = 300;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int32_t h = tallyrec_Create(folder.c_str(), "kx.log");
            int failed = 0;
            for (int i = 0; i < kLines; ++i)
                failed += tallyrec_AddLog(h, kId1, ("w" + std::to_string(w) + " " + std::to_string(i)).c_str()) != 1;
            ::_exit(failed == 0 ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t c : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(c, &status, 0), c);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Every line once, each writer's lines in its own order.
    std::string log = logOf(kId1);
    // next[w] is the index expected next from writer w. After "w2 0" and "w2 1", next[2] is 2, so
    // a following "w2 3" would fail.
    std::vector<int> next(kWriters, 0);
    size_t pos = 0, count = 0;
    while (pos < log.size()) {
        size_t end = log.find("\r\n", pos);
        // A stretch with no "\r\n" after it would be a torn line.
        ASSERT_NE(end, std::string::npos);
        std::string line = log.substr(pos, end - pos);
        pos = end + 2;
        int w = -1, i = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "w%d %d", &w, &i), 2) << line;
        ASSERT_TRUE(w >= 0 && w < kWriters) << line;
        EXPECT_EQ(i, next[w]++) << line;
        ++count;
    }
    EXPECT_EQ(count, size_t(kWriters * kLines));
}

TEST_F(TallyrecTest, ProcessesTakingInAtOnceTakeEachFileOnce) {
    // Four processes then run GroupLog on the same three files at once. Each call must succeed,
    // and each file's line must appear once.
    for (const char* id : {kId1, kId2, kId3}) WriteNative(dir.file(std::string(id) + ".tlog"), std::string(id) + "\n");
    std::vector<pid_t> children;
    for (int w = 0; w < 4; ++w) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int32_t h = tallyrec_Create(folder.c_str(), "kx.log");
            ::_exit(tallyrec_GroupLog(h) == 1 ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t c : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(c, &status, 0), c);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (const char* id : {kId1, kId2, kId3}) {
        EXPECT_EQ(logOf(id), std::string(id) + "\r\n");
        EXPECT_FALSE(present(std::string(id) + ".tlog"));
    }
}

TEST_F(TallyrecTest, GroupLogThatCannotWriteTheStoreKeepsTheFiles) {
    // With the store unwritable, GroupLog returns 0 and the .tlog keeps its content, so its lines
    // are not lost.
    ASSERT_EQ(::mkdir(dir.file("kx.log").c_str(), 0755), 0);
    WriteNative(dir.file(std::string(kId1) + ".tlog"), "kept\n");
    int32_t h = open();
    EXPECT_EQ(tallyrec_GroupLog(h), 0);
    tallyrec_Delete(h);
    EXPECT_EQ(ReadNative(dir.file(std::string(kId1) + ".tlog")), "kept\n");
}

TEST_F(TallyrecTest, TheStoreFileLayout) {
    int32_t h = open();
    tallyrec_AddLog(h, kId1, "Connected:\t\\");
    tallyrec_Delete(h);
    WriteNative(dir.file(std::string(kId2) + ".tlog"), "x\r\n");
    groupLog();
    // One record per line, fields split by tabs, each ending "\t$\n". A holds an added line with
    // tab escaped as \t and backslash as \\. B names a file, and G gives each of its lines without
    // the break. C gives group, file, size (3 for "x\r\n") and a hex value.
    EXPECT_EQ(ReadNative(dir.file("kx.log")),
              "A\t202612141200000001\tConnected:\\t\\\\\t$\n"
              "B\t202612141200000002.tlog\t$\n"
              "G\t202612141200000002\tx\t$\n"
              "C\t202612141200000002\t202612141200000002.tlog\t3\tb8db59518771866a\t$\n");
}

TEST_F(TallyrecTest, AFileTakenInHalfwayIsTakenInAgainWhole) {
    // The store cut at every byte of a taking-in, as a power failure in
    // the middle of its write leaves it; the file is still there.
    const std::string tlog = std::string(kId2) + ".tlog";
    int32_t h = open();
    tallyrec_AddLog(h, kId1, "before");
    tallyrec_Delete(h);
    const std::string prefix = ReadNative(dir.file("kx.log"));
    WriteNative(dir.file(tlog), "x1\nx2\n");
    groupLog();
    const std::string full = ReadNative(dir.file("kx.log"));
    ASSERT_GT(full.size(), prefix.size());
    // Every cut from the end of the "before" record up to one byte short of the full store is
    // tried. The file is written again each time, since each GroupLog removes it.
    for (size_t cut = prefix.size(); cut < full.size(); ++cut) {
        WriteNative(dir.file("kx.log"), full.substr(0, cut));
        WriteNative(dir.file(tlog), "x1\nx2\n");
        groupLog();
        // Even when B and both G records are whole and only C is cut, the lines must appear
        // exactly once after taking in again.
        EXPECT_EQ(logOf(kId2), "x1\r\nx2\r\n") << "cut at " << cut;
        EXPECT_EQ(logOf(kId1), "before\r\n") << "cut at " << cut;
        EXPECT_FALSE(present(tlog));
    }
}

TEST_F(TallyrecTest, AStoreOfSeveralMegabytesReadsWhole) {
    // Lines that cross the pieces the store is read in, inside a taken-in
    // file and around it.
    std::string tlog, expected = "first\r\n";
    // 60000 lines push the store past 3 MiB (3u << 20), so records cross the pieces it is read in.
    for (int i = 0; i < 60000; ++i) {
        std::string line = "Success:(member" + std::to_string(i) + "@example.jp)";
        tlog += line + "\n";
        expected += line + "\r\n";
    }
    expected += "last\r\n";
    int32_t h = open();
    tallyrec_AddLog(h, kId1, "first");
    WriteNative(dir.file(std::string(kId1) + ".tlog"), tlog);
    EXPECT_EQ(tallyrec_GroupLog(h), 1);
    tallyrec_AddLog(h, kId1, "last");
    tallyrec_AddLog(h, kId2, "other");
    tallyrec_Delete(h);
    ASSERT_GT(ReadNative(dir.file("kx.log")).size(), 3u << 20);
    // EXPECT_TRUE rather than EXPECT_EQ keeps a failure from printing megabytes of text.
    EXPECT_TRUE(logOf(kId1) == expected);
    EXPECT_EQ(logOf(kId2), "other\r\n");
    WriteNative(dir.file(std::string(kId1) + ".tlog"), tlog);
    // Taking in the same large file again must add nothing.
    groupLog();
    EXPECT_TRUE(logOf(kId1) == expected);
}

TEST_F(TallyrecTest, ADataFolderWithAShiftJisName) {
    // "データソ": the last character's second byte is a backslash.
    const std::string sjis = dir.path() + "/" + Bytes("83 66 81 5B 83 5E 83 5C");
    const std::string native = dir.path() + u8"/データソ";  // its name on disk (UTF-8)
    ASSERT_EQ(::mkdir(native.c_str(), 0755), 0);
    WriteNative(native + "/" + kId2 + ".tlog", "taken\n");
    for (const std::string& f : {sjis, sjis + "/"}) {
        SCOPED_TRACE(f);
        int32_t h = tallyrec_Create(f.c_str(), "kx.log");
        // Each of the two passes adds "x", so kId1 ends with two lines. The .tlog is taken in the
        // first pass, and the second finds nothing new.
        EXPECT_EQ(tallyrec_AddLog(h, kId1, "x"), 1);
        EXPECT_EQ(tallyrec_GroupLog(h), 1);
        EXPECT_EQ(tallyrec_LogExists(h, kId1), 1);
        EXPECT_EQ(tallyrec_LogExists(h, kId2), 1);
        tallyrec_Delete(h);
    }
    EXPECT_FALSE(ReadNative(native + "/kx.log").empty());
    struct stat st;
    // lstat failing means the taken file is gone.
    EXPECT_NE(::lstat((native + "/" + kId2 + ".tlog").c_str(), &st), 0);
    folder = sjis + "/";
    EXPECT_EQ(logOf(kId1), "x\r\nx\r\n");
    EXPECT_EQ(logOf(kId2), "taken\r\n");
}

TEST_F(TallyrecTest, GroupLogKilledOnceItHasBegunIsFinishedByTheNextCall) {
    // Without tracing: a child taking in many files is killed as soon as the
    // store has grown, before it has removed any file; the next call takes
    // in the rest, and each file's lines are in the store once.
    const int kFiles = 300;
    auto id = [](int i) {
        char b[32];
        // Eight fixed digits, six from 120000 and i padded to four, give 18 digits; for i = 7 the
        // name ends "0007".
        std::snprintf(b, sizeof b, "20261214%06d%04d", 120000, i);
        return std::string(b);
    };
    auto content = [](int i) {
        std::string t;
        for (int l = 0; l < 40; ++l) t += "Success:(m" + std::to_string(i) + "-" + std::to_string(l) + "@example.jp)\n";
        return t;
    };
    for (int i = 0; i < kFiles; ++i) WriteNative(dir.file(id(i) + ".tlog"), content(i));
    int32_t h = open();
    tallyrec_AddLog(h, id(0).c_str(), "before");
    tallyrec_Delete(h);
    struct stat st;
    ASSERT_EQ(::stat(dir.file("kx.log").c_str(), &st), 0);
    const off_t initial = st.st_size;

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int32_t c = tallyrec_Create(folder.c_str(), "kx.log");
        ::_exit(tallyrec_GroupLog(c) == 1 ? 0 : 1);
    }
    int status = 0;
    pid_t ended = 0;
    // The loop spins until the store grows, the store cannot be stat'ed, or the child ends by
    // itself.
    while (::stat(dir.file("kx.log").c_str(), &st) == 0 && st.st_size == initial &&
           (ended = ::waitpid(child, &status, WNOHANG)) == 0) {
    }
    // Only a child still running is killed; one that already ended has its exit status in status.
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ASSERT_EQ(::waitpid(child, &status, 0), child);
    }
    int left = 0;
    for (int i = 0; i < kFiles; ++i) left += present(id(i) + ".tlog");
    // The check applies only when the child was killed. Taking in must write to the store before
    // it removes any file, or nothing would be left here.
    if (WIFSIGNALED(status)) {
        EXPECT_GT(left, 0) << "killed after its removals";
    }

    groupLog();
    for (int i = 0; i < kFiles; ++i) {
        // The "before" line of id(0) must come first, and each file's 40 lines must appear once.
        std::string want = i == 0 ? "before\r\n" : "";
        for (int l = 0; l < 40; ++l) want += "Success:(m" + std::to_string(i) + "-" + std::to_string(l) + "@example.jp)\r\n";
        ASSERT_EQ(logOf(id(i)), want) << id(i);
        EXPECT_FALSE(present(id(i) + ".tlog"));
    }
}

TEST_F(TallyrecTest, GroupLogKilledAnywhereNeitherLosesNorDoublesALine) {
    std::string why;
    // Without tracing the test is skipped, not failed.
    if (!killpoints::Available(&why)) GTEST_SKIP() << "no tracing here: " << why;
    // Three files of old log, and lines already in the store.
    auto prepare = [](const std::string& d) {
        WriteNative(d + "/" + kId1 + ".tlog", "a1\r\na2\r\n");
        std::string big;
        for (int i = 0; i < 2000; ++i) big += "Success:(member" + std::to_string(i) + "@example.jp)\r\n";
        WriteNative(d + "/" + kId2 + ".tlog", big);
        WriteNative(d + "/" + kId3 + ".tlog", "c1\n");
        std::string folder = d + "/";
        int32_t h = tallyrec_Create(folder.c_str(), "kx.log");
        tallyrec_AddLog(h, kId1, "a0");
        tallyrec_AddLog(h, kId3, "c0");
        tallyrec_Delete(h);
    };
    // Each run opens its own handle on one folder, takes in, closes, and maps success to exit code
    // 0.
    auto run = [](const std::string& d) {
        return [d] {
            std::string folder = d + "/";
            int32_t h = tallyrec_Create(folder.c_str(), "kx.log");
            int32_t r = tallyrec_GroupLog(h);
            tallyrec_Delete(h);
            return r == 1 ? 0 : 1;
        };
    };
    std::string big;
    for (int i = 0; i < 2000; ++i) big += "Success:(member" + std::to_string(i) + "@example.jp)\r\n";
    const std::string want1 = "a0\r\na1\r\na2\r\n", want2 = big, want3 = "c0\r\nc1\r\n";

    const std::string untouched = dir.file("untouched");
    ::mkdir(untouched.c_str(), 0755);
    prepare(untouched);
    // Point 0 kills nowhere: a whole run in a folder of its own gives the number of points,
    // full.calls.
    killpoints::Outcome full = killpoints::Run(run(untouched), 0);
    ASSERT_TRUE(full.completed) << full.error;
    ASSERT_EQ(full.exitCode, 0);
    ASSERT_GT(full.calls, 0);

    int kills = 0;
    // A separate folder for each kill point. Going to full.calls + 1 lets the loop reach a run
    // that completes, which ends it.
    for (int n = 1; n <= full.calls + 1; ++n) {
        const std::string d = dir.file("kill" + std::to_string(n));
        ::mkdir(d.c_str(), 0755);
        prepare(d);
        killpoints::Outcome o = killpoints::Run(run(d), n);
        ASSERT_TRUE(o.error.empty()) << o.error;
        if (o.completed) break;
        ++kills;
        // The program's next start takes in what is left.
        folder = d + "/";
        // Two calls stand for the next start and one more, and the second must not take anything
        // in twice.
        groupLog();
        groupLog();
        EXPECT_EQ(logOf(kId1), want1) << "killed at " << o.killedAt;
        EXPECT_EQ(logOf(kId2), want2) << "killed at " << o.killedAt;
        EXPECT_EQ(logOf(kId3), want3) << "killed at " << o.killedAt;
        for (const char* id : {kId1, kId2, kId3})
            EXPECT_FALSE(present("kill" + std::to_string(n) + "/" + id + ".tlog")) << o.killedAt;
    }
    // At least three points must have been killed, or the test proved little.
    EXPECT_GE(kills, 3);
}

}  // namespace

TEST_F(TallyrecTest, AHeldStoreKeepsEveryLineAndOtherHandlesWriteOnInTurn) {
    int32_t engine = open();
    int32_t other = open();
    // Hold on the same handle again also returns 1.
    ASSERT_EQ(tallyrec_Hold(engine, 1), 1);
    EXPECT_EQ(tallyrec_Hold(engine, 1), 1);  // held already
    // Another handle of this process neither waits nor holds a second time.
    EXPECT_EQ(tallyrec_Hold(other, 1), 0);
    ASSERT_EQ(tallyrec_AddLog(engine, kId1, "one"), 1);
    ASSERT_EQ(tallyrec_AddLog(other, kId1, "two"), 1);
    ASSERT_EQ(tallyrec_AddLog(engine, kId1, "three"), 1);
    // A record torn by someone who wrote without the lock is seen too.
    const std::string store = ReadNative(dir.file("kx.log"));
    int fd = ::open(dir.file("kx.log").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, store.data(), 5), 5);
    ::close(fd);
    ASSERT_EQ(tallyrec_AddLog(other, kId1, "four"), 1);
    ASSERT_EQ(tallyrec_AddLog(engine, kId1, "five"), 1);
    EXPECT_EQ(logOf(kId1), "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n");

    // Another process waits for the lock until it is given back.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int32_t h = tallyrec_Create(folder.c_str(), "kx.log");
        char c = 'x';
        // The byte on the pipe tells the parent that the child has its handle and is about to add.
        if (::write(ready[1], &c, 1) != 1) ::_exit(2);
        ::_exit(tallyrec_AddLog(h, kId1, "from another process") == 1 ? 0 : 1);
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    // The child's line waits for the store's lock.
    ASSERT_TRUE(lockwaits::WaitUntilBlocked(child, [&] { return ::waitpid(child, nullptr, WNOHANG) != 0; }));
    // While the child waits, the holder still writes. "six" comes before the child's line, which
    // lands only after the hold is given back.
    ASSERT_EQ(tallyrec_AddLog(engine, kId1, "six"), 1);
    EXPECT_EQ(logOf(kId1), "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix\r\n");
    EXPECT_EQ(tallyrec_Hold(engine, 0), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(logOf(kId1), "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix\r\nfrom another process\r\n");
    ::close(ready[0]);
    ::close(ready[1]);
    tallyrec_Delete(engine);
    tallyrec_Delete(other);
}

TEST_F(TallyrecTest, EveryLineOfAHeldStoreIsInTheFileWhenTheProcessIsKilled) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int32_t h = tallyrec_Create(folder.c_str(), "kx.log");
        // A hold that fails ends the child with exit code 1 before any lines are written.
        if (tallyrec_Hold(h, 1) != 1) ::_exit(1);
        for (int i = 0; i < 100; ++i) tallyrec_AddLog(h, kId1, ("line " + std::to_string(i)).c_str());
        ::raise(SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::string expected;
    for (int i = 0; i < 100; ++i) expected += "line " + std::to_string(i) + "\r\n";
    // The lock went with the process: the next writer goes on.
    int32_t h = open();
    ASSERT_EQ(tallyrec_AddLog(h, kId1, "after"), 1);
    tallyrec_Delete(h);
    EXPECT_EQ(logOf(kId1), expected + "after\r\n");
}
