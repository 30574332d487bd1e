// The file type of the file layer: open modes, transfers at offsets,
// status, record locks between processes, folder locks, and the removal
// of private files that dead processes left.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FileDescriptors.h"
#include "FileHandle.h"
#include "FileSystem.h"
#include "LockWaits.h"
#include "TestSupport.h"

namespace {

std::vector<std::string> Names(const TempDir& dir) {
    std::vector<std::string> names, r;
    winfs::ListFolder(dir.path(), names);
    for (auto& n : names)
        if (n != "." && n != "..") r.push_back(n);
    std::sort(r.begin(), r.end());
    return r;
}

// A process that has ended (and been waited for): its number is free.
long DeadProcess() {
    pid_t pid = ::fork();
    if (pid == 0) _exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return static_cast<long>(pid);
}

// Whether a read of fd would not block (a byte came, or the writer left).
bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
}

}  // namespace

TEST(FileHandle, OpenModesAndTransfers) {
    TempDir dir;
    const std::string path = dir.file("ファイル.dat");
    winfs::File f;
    EXPECT_FALSE(f.Open(path, winfs::File::ReadOnly));
    EXPECT_FALSE(f.Open(path, winfs::File::ReadWrite));
    ASSERT_TRUE(f.Open(path, winfs::File::CreateNew, 0600));
    EXPECT_TRUE(f.Writable());
    EXPECT_TRUE(f.WriteAt("hello", 5, 3));
    EXPECT_EQ(f.Size(), 8);
    char buf[8];
    EXPECT_TRUE(f.ReadAt(buf, 5, 3));
    EXPECT_EQ(std::string(buf, 5), "hello");
    errno = 0;
    EXPECT_FALSE(f.ReadAt(buf, 6, 3));  // past the end
    EXPECT_EQ(errno, EIO);
    EXPECT_TRUE(f.Truncate(4));
    EXPECT_TRUE(f.Sync());
    winfs::FileStatus st;
    ASSERT_TRUE(f.Status(st));
    EXPECT_EQ(st.size, 4);
    EXPECT_TRUE(st.isRegular);
    EXPECT_EQ(st.mode & 0077, 0u);
    EXPECT_TRUE(f.SetModifiedNs(1000000000LL * 1700000000 + 123456789));
    ASSERT_TRUE(f.Status(st));
    EXPECT_EQ(st.modifiedNs, 1000000000LL * 1700000000 + 123456789);
    EXPECT_TRUE(f.Close());
    EXPECT_FALSE(f.IsOpen());
    EXPECT_TRUE(f.Close());  // again: nothing to do

    winfs::File g;
    errno = 0;
    EXPECT_FALSE(g.Open(path, winfs::File::CreateNew));
    EXPECT_EQ(errno, EEXIST);
    ASSERT_TRUE(g.Open(path, winfs::File::AppendCreate));
    EXPECT_TRUE(g.Write("++"));
    winfs::File r;
    ASSERT_TRUE(r.Open(path, winfs::File::ReadOnly));
    EXPECT_FALSE(r.Writable());
    std::string all;
    EXPECT_TRUE(r.ReadToEnd(all));
    EXPECT_EQ(all, std::string(3, '\0') + "h++");
    winfs::FileStatus byPath, byFile;
    ASSERT_TRUE(winfs::StatusOf(path, byPath));
    ASSERT_TRUE(r.Status(byFile));
    EXPECT_TRUE(byPath.SameFile(byFile));
    // A moved file keeps its identity; the file held open is still it.
    winfs::File moved = std::move(r);
    EXPECT_FALSE(r.IsOpen());
    ASSERT_TRUE(moved.Status(byFile));
    EXPECT_TRUE(byPath.SameFile(byFile));
    ASSERT_TRUE(winfs::StatusOf(dir.path(), byPath));
    EXPECT_TRUE(byPath.isFolder);
}

TEST(FileHandle, LinksGiveASecondNameAndRefuseATakenOne) {
    TempDir dir;
    WriteFile(dir.file("a"), "x");
    WriteFile(dir.file("b"), "y");
    EXPECT_TRUE(winfs::Link(dir.file("a"), dir.file("c")));
    winfs::FileStatus a, c;
    ASSERT_TRUE(winfs::StatusOf(dir.file("a"), a));
    ASSERT_TRUE(winfs::StatusOf(dir.file("c"), c));
    EXPECT_TRUE(a.SameFile(c));
    errno = 0;
    EXPECT_FALSE(winfs::Link(dir.file("a"), dir.file("b")));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadFile(dir.file("b")), "y");
    EXPECT_TRUE(winfs::SyncFolder(dir.path()));
}

TEST(FileHandle, RecordLocksKeepOutOtherProcessesOnlyWhereTheyOverlap) {
    TempDir dir;
    const std::string path = dir.file("locks");
    WriteFile(path, std::string(100, '.'));
    winfs::File f;
    ASSERT_TRUE(f.Open(path, winfs::File::ReadWrite));
    // This process holds bytes 10..19 exclusively.
    ASSERT_TRUE(f.Lock(10, 10, true));
    int fromChild[2];
    ASSERT_EQ(::pipe(fromChild), 0);
    fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(30);  // a lock never let go ends the child and fails the test
        winfs::File c;
        if (!c.Open(path, winfs::File::ReadWrite)) _exit(1);
        {
            // Beside the held range, shared or exclusive: at once.
            winfs::RangeLock beside(c, 20, 10, true);
            winfs::RangeLock before(c, 0, 10, false);
            if (::write(fromChild[1], "B", 1) != 1) _exit(2);
        }
        // Overlapping, even only for reading: after the parent lets go.
        if (!c.Lock(15, 10, false) || ::write(fromChild[1], "L", 1) != 1) _exit(3);
        _exit(0);
    }
    ::close(fromChild[1]);
    char b = 0;
    ASSERT_EQ(::read(fromChild[0], &b, 1), 1);
    EXPECT_EQ(b, 'B');
    // The child has reached the overlapping lock and waits there.
    EXPECT_TRUE(lockwaits::WaitUntilBlocked(pid, [&] { return Readable(fromChild[0]); }));
    EXPECT_FALSE(Readable(fromChild[0]));
    f.Unlock(10, 10);
    ASSERT_EQ(::read(fromChild[0], &b, 1), 1);
    EXPECT_EQ(b, 'L');
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(fromChild[0]);
}

TEST(FileHandle, StalePrivateFilesOfDeadProcessesGoAndNothingElse) {
    TempDir dir;
    const std::string target = dir.file("g.gml");
    const std::string dead = std::to_string(DeadProcess());
    const std::string self = std::to_string(winfs::CurrentProcessId());
    WriteFile(target, "table");
    const std::vector<std::string> stale = {"g.gml.tmp" + dead + "-Ab3xYz"};
    const std::vector<std::string> kept = {
        "g.gml.tmp" + self + "-Ab3xYz",    // this process's own
        "g.gml.tmp1-Ab3xYz",               // process 1 runs
        "h.gml.tmp" + dead + "-Ab3xYz",    // another file's
        "g.gml.x.tmp" + dead + "-Ab3xYz",  // another file's
        "g.gml.tmp" + dead + "-Ab3xY",     // not a private name
        "g.gml.tmp" + dead + "-Ab3x.z",
        "g.gml.tmp-Ab3xYz",
        "g.gml.tmpAb3xYz",
        "g.gml.new",
    };
    for (auto& n : stale) WriteFile(dir.file(n), "s");
    for (auto& n : kept) WriteFile(dir.file(n), "k");
    ASSERT_TRUE(winfs::MakeFolder(dir.file("g.gml.tmp" + dead + "-Folder")));
    EXPECT_EQ(winfs::RemoveStaleTemporaries(target), 1);
    std::vector<std::string> expected = kept;
    expected.push_back("g.gml");
    expected.push_back("g.gml.tmp" + dead + "-Folder");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(dir), expected);
    EXPECT_EQ(winfs::RemoveStaleTemporaries(dir.file("missing")), 0);
}

TEST(FileHandle, PrivateNamesOfAReplacementCarryTheProcessNumber) {
    TempDir dir;
    const std::string target = dir.file("c.id");
    winfs::ReplacementFile file;
    ASSERT_TRUE(file.Create(target));
    const std::string prefix = target + ".tmp" + std::to_string(winfs::CurrentProcessId()) + "-";
    EXPECT_EQ(file.TempPath().compare(0, prefix.size(), prefix), 0) << file.TempPath();
    EXPECT_EQ(file.TempPath().size(), prefix.size() + 6);
    EXPECT_EQ(winfs::RemoveStaleTemporaries(target), 0);  // ours, and we run
    winfs::FileStatus st;
    EXPECT_TRUE(file.Status(st));
    ASSERT_TRUE(file.Write("5\r\n"));
    ASSERT_TRUE(file.SwitchInAs(dir.file("other")));
    EXPECT_EQ(ReadFile(dir.file("other")), "5\r\n");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"other"});
}

namespace {

std::string Repeat(const std::string& piece, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += piece;
    return r;
}

}  // namespace

// A name that fits on disk (up to 255 bytes there) can be replaced however
// close to the limit it is: its private name is cut to fit, stays in the
// same folder, and is found again as the target's when its writer died.
TEST(FileHandle, LongNamesGetAPrivateNameThatFits) {
    struct Case {
        const char* what;
        std::string name;  // Shift_JIS; the on-disk name is UTF-8
        bool cut;
    } cases[] = {
        {"234 bytes", Repeat("a", 234), false},
        {"235 bytes", Repeat("a", 235), true},
        {"255 bytes", Repeat("b", 255), true},
        {"80 kanji + .txt (244 bytes)", Repeat("漢", 80) + ".txt", true},
        {"85 kanji (255 bytes)", Repeat("字", 85), true},
        {"mixed widths", "x" + Repeat("漢", 82), true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string target = dir.file(c.name);
        ASSERT_EQ(winfs::NativePath(c.name).size() > 234, c.cut) << c.what;
        ASSERT_TRUE(winfs::ReplaceFileContents(target, "one")) << c.what;
        ASSERT_TRUE(winfs::ReplaceFileContents(target, "two")) << c.what;
        EXPECT_EQ(ReadFile(target), "two") << c.what;
        EXPECT_EQ(Names(dir), std::vector<std::string>{c.name}) << c.what;

        winfs::ReplacementFile file;
        ASSERT_TRUE(file.Create(target)) << c.what;
        const std::string native = winfs::NativePath(file.TempPath());
        const std::string tempName = native.substr(native.rfind('/') + 1);
        EXPECT_LE(tempName.size(), 255u) << c.what;
        EXPECT_EQ(native.substr(0, native.rfind('/')), winfs::NativePath(dir.path())) << c.what;
        const std::string stem = winfs::PrivateStem(winfs::NativePath(c.name));
        EXPECT_EQ(tempName.compare(0, stem.size(), stem), 0) << c.what;
        EXPECT_EQ(stem.size() < winfs::NativePath(c.name).size(), c.cut) << c.what;
        file.Discard();

        // What a killed writer left is removed on the next open; a cut
        // name whose writer runs stays.
        const std::string dead = winfs::SystemPath(stem) + ".tmp" + std::to_string(DeadProcess()) + "-Ab3xYz";
        const std::string alive = winfs::SystemPath(stem) + ".tmp1-Ab3xYz";
        WriteFile(dir.file(dead), "s");
        WriteFile(dir.file(alive), "k");
        EXPECT_EQ(winfs::RemoveStaleTemporaries(target), 1) << c.what;
        std::vector<std::string> expected = {c.name, alive};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Names(dir), expected) << c.what;
    }
}

TEST(FileHandle, AFolderLockKeepsOutAnotherProcessUntilLetGo) {
    TempDir dir;
    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    fflush(nullptr);
    // Forked before the lock is taken: a child holding a copy of the
    // locked descriptor would hold the lock too.
    pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(30);  // a lock never let go ends the child and fails the test
        char b = 0;
        if (::read(toChild[0], &b, 1) != 1) _exit(2);
        winfs::FolderLock mine(dir.path());
        _exit(mine.Held() && ::write(fromChild[1], "L", 1) == 1 ? 0 : 1);
    }
    ::close(fromChild[1]);
    auto lock = std::make_unique<winfs::FolderLock>(dir.path());
    ASSERT_TRUE(lock->Held());
    ASSERT_EQ(::write(toChild[1], "g", 1), 1);
    // The child waits for the lock: nothing comes while it is held.
    EXPECT_TRUE(lockwaits::WaitUntilBlocked(pid, [&] { return Readable(fromChild[0]); }));
    EXPECT_FALSE(Readable(fromChild[0]));
    lock.reset();
    char b = 0;
    EXPECT_EQ(::read(fromChild[0], &b, 1), 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {toChild[0], toChild[1], fromChild[0]}) ::close(fd);
}

// Whole-file reads size their buffer from the file: every byte comes back
// from a file of any size, from the descriptor's offset on, and from a
// pipe (no size to go by).
TEST(FileHandle, ReadToEndGivesEveryByteWhateverTheSize) {
    TempDir dir;
    for (size_t size : {size_t{0}, size_t{1}, size_t{65535}, size_t{65536}, size_t{65537}, size_t{3000001}}) {
        std::string data(size, '\0');
        for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 7 + 3);
        const std::string path = dir.file("f" + std::to_string(size));
        ASSERT_TRUE(winfs::WriteWholeFile(path, data));
        std::string out = "stale";
        ASSERT_TRUE(winfs::ReadWholeFile(path, out));
        EXPECT_EQ(out, data) << size;
        // From an offset, appended to what the string holds.
        int fd = winfs::Open(path, O_RDONLY);
        ASSERT_GE(fd, 0);
        const off_t at = static_cast<off_t>(size / 3);
        ASSERT_EQ(::lseek(fd, at, SEEK_SET), at);
        out = "head";
        EXPECT_TRUE(winfs::ReadToEnd(fd, out));
        EXPECT_EQ(out, "head" + data.substr(static_cast<size_t>(at))) << size;
        ::close(fd);
    }
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string sent(200000, 'p');
    pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        winfs::WriteAll(fds[1], sent);
        _exit(0);
    }
    ::close(fds[1]);
    std::string got;
    EXPECT_TRUE(winfs::ReadToEnd(fds[0], got));
    ::close(fds[0]);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(got, sent);
}

// Append writes at the end of a file that is there and never makes one;
// the access and modification times are set together, to the nanosecond.
TEST(FileHandle, AppendKeepsToAnExistingFileAndTimesAreSetTogether) {
    TempDir dir;
    const std::string path = dir.file("journal");
    winfs::File f;
    errno = 0;
    EXPECT_FALSE(f.Open(path, winfs::File::Append));
    EXPECT_EQ(errno, ENOENT);
    winfs::FileStatus st;
    EXPECT_FALSE(winfs::StatusOf(path, st));
    WriteFile(path, "first\r\n");
    ASSERT_TRUE(f.Open(path, winfs::File::Append));
    EXPECT_TRUE(f.Writable());
    EXPECT_TRUE(f.Write("second\r\n"));
    EXPECT_EQ(ReadFile(path), "first\r\nsecond\r\n");

    const long long accessed = 1000000000LL * 1600000000 + 5, modified = 1000000000LL * 1700000000 + 123456789;
    EXPECT_TRUE(f.SetTimesNs(accessed, modified));
    ASSERT_TRUE(winfs::StatusOf(path, st));
    EXPECT_EQ(st.accessedNs, accessed);
    EXPECT_EQ(st.modifiedNs, modified);
    EXPECT_TRUE(f.Close());
    errno = 0;
    EXPECT_FALSE(f.SetTimesNs(accessed, modified));
    EXPECT_EQ(errno, EBADF);
}

// LinkStatusOf tells of the link itself, also of one that leads nowhere;
// StatusOf follows it.
TEST(FileHandle, LinkStatusTellsOfTheLinkItself) {
    TempDir dir;
    WriteFile(dir.file("file"), "abc");
    ASSERT_EQ(::symlink("file", winfs::NativePath(dir.file("link")).c_str()), 0);
    ASSERT_EQ(::symlink("missing", winfs::NativePath(dir.file("dangling")).c_str()), 0);
    ASSERT_EQ(::symlink(".", winfs::NativePath(dir.file("folderlink")).c_str()), 0);
    struct Case {
        const char* name;
        bool exists, isLink, isRegular, isFolder;
    } cases[] = {
        {"file", true, false, true, false},
        {"link", true, true, false, false},
        {"dangling", true, true, false, false},
        {"folderlink", true, true, false, false},
        {"missing", false, false, false, false},
    };
    for (const Case& c : cases) {
        winfs::FileStatus st;
        errno = 0;
        ASSERT_EQ(winfs::LinkStatusOf(dir.file(c.name), st), c.exists) << c.name;
        if (!c.exists) {
            EXPECT_EQ(errno, ENOENT) << c.name;
            continue;
        }
        EXPECT_EQ(st.isLink, c.isLink) << c.name;
        EXPECT_EQ(st.isRegular, c.isRegular) << c.name;
        EXPECT_EQ(st.isFolder, c.isFolder) << c.name;
    }
    winfs::FileStatus followed;
    ASSERT_TRUE(winfs::StatusOf(dir.file("link"), followed));
    EXPECT_FALSE(followed.isLink);
    EXPECT_TRUE(followed.isRegular);
    EXPECT_EQ(followed.size, 3);
    EXPECT_FALSE(winfs::StatusOf(dir.file("dangling"), followed));
}

// ResolvedPath gives the absolute path with links, "." and ".." resolved,
// and "" for a path that names nothing.
TEST(FileSystemPaths, ResolvedPathFollowsLinksAndNamesNothingForAMissingPath) {
    TempDir dir;
    ASSERT_TRUE(winfs::MakeFolder(dir.file("フォルダ")));
    ASSERT_EQ(::symlink(winfs::NativePath(dir.file("フォルダ")).c_str(), winfs::NativePath(dir.file("link")).c_str()),
              0);
    const std::string real = winfs::ResolvedPath(dir.path());
    ASSERT_FALSE(real.empty());
    EXPECT_EQ(real[0], '/');
    EXPECT_EQ(winfs::ResolvedPath(dir.file("link")), real + "/フォルダ");
    EXPECT_EQ(winfs::ResolvedPath(dir.file("フォルダ/../link/.")), real + "/フォルダ");
    EXPECT_EQ(winfs::NativeResolvedPath(winfs::NativePath(dir.file("link"))), winfs::NativePath(real + "/フォルダ"));
    errno = 0;
    EXPECT_EQ(winfs::ResolvedPath(dir.file("missing")), "");
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(winfs::ResolvedPath(""), "");

    // The working folder as the system tells it.
    const std::string here = winfs::NativeCurrentFolder();
    ASSERT_FALSE(here.empty());
    EXPECT_EQ(here, winfs::NativeResolvedPath("."));
}

// A private folder is new, only its owner's, and carries the prefix.
TEST(FileSystemPaths, PrivateFoldersAreNewAndTheOwnersOnly) {
    TempDir dir;
    const std::string prefix = dir.file("作業-");
    const std::string a = winfs::MakePrivateFolder(prefix), b = winfs::MakePrivateFolder(prefix);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
    EXPECT_EQ(a.compare(0, prefix.size(), prefix), 0);
    EXPECT_EQ(a.size(), prefix.size() + 6);
    winfs::FileStatus st;
    ASSERT_TRUE(winfs::StatusOf(a, st));
    EXPECT_TRUE(st.isFolder);
    EXPECT_EQ(st.mode & 0777, 0700u);
    errno = 0;
    EXPECT_EQ(winfs::MakePrivateFolder(dir.file("missing/x-")), "");
    EXPECT_EQ(errno, ENOENT);
}

// RemoveTree takes a folder with everything in it, and a link (even to a
// folder) as a link: what a link inside leads to stays.
TEST(FileSystemPaths, RemoveTreeTakesEverythingAndNeverFollowsALink) {
    TempDir dir;
    ASSERT_TRUE(winfs::MakeFolder(dir.file("outside")));
    WriteFile(dir.file("outside/keep"), "k");
    const std::string tree = dir.file("tree");
    ASSERT_TRUE(winfs::MakeFolder(tree));
    ASSERT_TRUE(winfs::MakeFolder(tree + "/sub"));
    ASSERT_TRUE(winfs::MakeFolder(tree + "/sub/deeper"));
    WriteFile(tree + "/a", "a");
    WriteFile(tree + "/sub/deeper/b", "b");
    ASSERT_EQ(::symlink(winfs::NativePath(dir.file("outside")).c_str(), winfs::NativePath(tree + "/sub/out").c_str()),
              0);
    ASSERT_EQ(::symlink(winfs::NativePath(dir.file("outside")).c_str(), winfs::NativePath(dir.file("toplink")).c_str()),
              0);
    winfs::FileStatus st;
    EXPECT_TRUE(winfs::RemoveTree(tree + "/"));
    EXPECT_FALSE(winfs::LinkStatusOf(tree, st));
    EXPECT_TRUE(winfs::RemoveTree(dir.file("toplink")));
    EXPECT_FALSE(winfs::LinkStatusOf(dir.file("toplink"), st));
    EXPECT_EQ(ReadFile(dir.file("outside/keep")), "k");
    EXPECT_TRUE(winfs::RemoveTree(dir.file("outside/keep")));
    EXPECT_FALSE(winfs::LinkStatusOf(dir.file("outside/keep"), st));
    EXPECT_TRUE(winfs::RemoveTree(dir.file("never-there")));
    EXPECT_FALSE(winfs::RemoveTree(""));
}

// The lock of a lock file: one holder at a time, in this process or
// another; the end of the holding process lets go, however it ends; a
// close of another descriptor of the file by the holder does not.
TEST(ExclusiveFileLock, OneHolderAtATimeUntilReleaseOrTheHoldersEnd) {
    TempDir dir;
    const std::string path = dir.file("KXData.lock");
    winfs::ExclusiveFileLock first, second;
    ASSERT_EQ(first.Take(path), winfs::ExclusiveFileLock::Taken);
    EXPECT_TRUE(first.Held());
    EXPECT_EQ(second.Take(path), winfs::ExclusiveFileLock::InUse);
    EXPECT_FALSE(second.Held());
    // Another descriptor of the same file, opened and closed by the holder.
    {
        winfs::File other;
        ASSERT_TRUE(other.Open(path, winfs::File::ReadWrite));
        std::string bytes;
        EXPECT_TRUE(other.ReadToEnd(bytes));
    }
    EXPECT_EQ(second.Take(path), winfs::ExclusiveFileLock::InUse);
    first.Release();
    ASSERT_EQ(second.Take(path), winfs::ExclusiveFileLock::Taken);
    winfs::FileStatus st;
    ASSERT_TRUE(winfs::StatusOf(path, st));
    EXPECT_TRUE(second.Identity().SameFile(st));
    EXPECT_EQ(first.Take(path), winfs::ExclusiveFileLock::InUse);
    second.Release();

    // Another process holds it until it is killed.
    int toParent[2], toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(60);
        winfs::ExclusiveFileLock child;
        const char taken = child.Take(path) == winfs::ExclusiveFileLock::Taken ? 'T' : 'F';
        if (::write(toParent[1], &taken, 1) != 1) _exit(2);
        char c;
        (void)::read(toChild[0], &c, 1);  // until killed
        _exit(0);
    }
    ::close(toParent[1]);
    ::close(toChild[0]);
    char taken = 0;
    ASSERT_EQ(::read(toParent[0], &taken, 1), 1);
    ASSERT_EQ(taken, 'T');
    EXPECT_EQ(first.Take(path), winfs::ExclusiveFileLock::InUse);
    EXPECT_TRUE(first.Error() == EAGAIN || first.Error() == EACCES) << first.Error();
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(first.Take(path), winfs::ExclusiveFileLock::Taken);
    ::close(toParent[0]);
    ::close(toChild[1]);
}

// A holder may remove the file before it lets go: the next taker makes a
// new one and holds that, and the name is then that file's; a lock file that cannot be made fails with the
// reason, and a file system that refuses locks is told apart from both.
TEST(ExclusiveFileLock, ARemovedFileIsMadeAgainAndFailuresAreToldApart) {
    TempDir dir;
    const std::string path = dir.file("KXData.lock");
    winfs::ExclusiveFileLock holder, next;
    ASSERT_EQ(holder.Take(path), winfs::ExclusiveFileLock::Taken);
    const winfs::FileStatus old = holder.Identity();
    ASSERT_TRUE(winfs::RemoveFile(path));
    // The name is free: the next taker holds a new file of that name.
    ASSERT_EQ(next.Take(path), winfs::ExclusiveFileLock::Taken);
    holder.Release();
    winfs::FileStatus now;
    ASSERT_TRUE(winfs::StatusOf(path, now));
    EXPECT_TRUE(next.Identity().SameFile(now));
    EXPECT_FALSE(next.Identity().SameFile(old));
    EXPECT_EQ(holder.Take(path), winfs::ExclusiveFileLock::InUse);
    next.Release();

    winfs::ExclusiveFileLock lock;
    EXPECT_EQ(lock.Take(dir.file("missing/KXData.lock")), winfs::ExclusiveFileLock::Failed);
    EXPECT_EQ(lock.Error(), ENOENT);

    winfs::SetFileLocksRefused(ENOLCK);
    EXPECT_EQ(lock.Take(path), winfs::ExclusiveFileLock::NoLocks);
    EXPECT_EQ(lock.Error(), ENOLCK);
    EXPECT_FALSE(lock.Held());
    winfs::SetFileLocksRefused(0);
    EXPECT_EQ(lock.Take(path), winfs::ExclusiveFileLock::Taken);
}
