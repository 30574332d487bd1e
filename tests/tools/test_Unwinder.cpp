// The remover "unwinder.exe" as a process on folder trees in a temporary
// folder: the delay option, the roots a folder must lie in, the refusals,
// and symbolic links never followed out of the tree.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "FileSystem.h"
#include "NamedMutex.h"
#include "TestSupport.h"
#include "ToolsTestSupport.h"

using namespace tools_test;

namespace {

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// A tree: a file, a sub-folder with a file, an empty sub-folder, and a
// file without write permission.
void MakeTree(const std::string& root) {
    winfs::MakeFolder(root);
    winfs::MakeFolder(root + "/sub");
    winfs::MakeFolder(root + "/sub/empty");
    WriteNative(root + "/a.txt", "a");
    WriteNative(root + "/sub/b.bin", "b");
    WriteNative(root + "/sub/readonly", "r");
    ::chmod((root + "/sub/readonly").c_str(), 0444);
}

class UnwinderTest : public ::testing::Test {
protected:
    Result Unwind(std::vector<std::string> args, const std::string& home = "") {
        Process run{CORVANE_UNWINDER_EXE, std::move(args), dir_.path(), {}};
        run.env.push_back({"HOME", home.empty() ? dir_.file("home") : home});
        return RunProgram(run);
    }
    TempDir dir_;
};

TEST_F(UnwinderTest, WaitsForTheDelayThenRemovesTheWholeFolder) {
    const std::string tree = dir_.file("tree");
    MakeTree(tree);
    // Still there while the delay runs: the first look that finds the tree
    // gone comes the delay or more after the remover was started, however
    // slow the machine; gone at the end.
    Result r;
    const auto start = std::chrono::steady_clock::now();
    std::thread runner([&] { r = Unwind({tree + "/", "-d300", "-r" + tree}); });
    double goneAfter = -1;
    while (goneAfter < 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
        if (!Exists(tree + "/sub/b.bin"))
            goneAfter = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    runner.join();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_GE(goneAfter, 0.3);
    EXPECT_GE(r.seconds, 0.3);
    EXPECT_FALSE(Exists(tree));
}

TEST_F(UnwinderTest, OptionsThatGiveNoDelay) {
    // "-d" alone, another letter, a number that is no number, no option.
    const std::vector<std::vector<std::string>> options = {{"-d"}, {"-x3000"}, {"-d3s"}, {"3000"}, {}};
    int n = 0;
    for (const auto& option : options) {
        const std::string tree = dir_.file("tree" + std::to_string(++n));
        MakeTree(tree);
        std::vector<std::string> args{tree};
        args.insert(args.end(), option.begin(), option.end());
        args.push_back("-r" + tree);
        Result r = Unwind(args);
        SCOPED_TRACE(option.empty() ? "no option" : option[0]);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_LT(r.seconds, 2.5);
        EXPECT_FALSE(Exists(tree));
    }
}

TEST_F(UnwinderTest, AFileIsDeletedAndAMissingPathOrNoArgumentRemovesNothing) {
    WriteNative(dir_.file("file"), "x");
    EXPECT_EQ(Unwind({dir_.file("file"), "-d0"}).exitCode, 0);
    EXPECT_FALSE(Exists(dir_.file("file")));

    MakeTree(dir_.file("kept"));
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{}, {""}, {dir_.file("missing")}, {dir_.file("missing/")}}) {
        Result r = Unwind(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
    EXPECT_TRUE(Exists(dir_.file("kept/sub/b.bin")));
    EXPECT_TRUE(Exists(dir_.file("kept/a.txt")));
}

TEST_F(UnwinderTest, LinksAreRemovedAsLinksNeverFollowed) {
    const std::string outside = dir_.file("outside");
    MakeTree(outside);
    const std::string tree = dir_.file("tree");
    winfs::MakeFolder(tree);
    winfs::MakeFolder(tree + "/sub");
    ASSERT_EQ(::symlink(outside.c_str(), (tree + "/sub/folderlink").c_str()), 0);
    ASSERT_EQ(::symlink((outside + "/a.txt").c_str(), (tree + "/filelink").c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), dir_.file("rootlink").c_str()), 0);

    // A linked path, with and without its trailing "/": only the link goes.
    EXPECT_EQ(Unwind({dir_.file("rootlink") + "/"}).exitCode, 0);
    EXPECT_FALSE(Exists(dir_.file("rootlink")));
    EXPECT_EQ(Unwind({tree, "-d0", "-r" + tree}).exitCode, 0);
    EXPECT_FALSE(Exists(tree));
    // Everything the links pointed at is still there.
    for (const char* name : {"a.txt", "sub/b.bin", "sub/readonly", "sub/empty"})
        EXPECT_TRUE(Exists(outside + "/" + name)) << name;
}

TEST_F(UnwinderTest, TheHomeFolderAndFoldersAboveItAreRefused) {
    const std::string home = dir_.file("users/me");
    winfs::MakeFolder(dir_.file("users"));
    MakeTree(home);
    for (const std::string& path : {home, home + "/", home + "/./", dir_.file("users"), dir_.file("users/me/sub/..")}) {
        SCOPED_TRACE(path);
        Result r = Unwind({path, "-d0", "-r" + dir_.path()}, home);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_TRUE(Exists(home + "/sub/b.bin"));
    }
    // Below the home folder is fine, inside a root handed over.
    EXPECT_EQ(Unwind({home + "/sub", "-d0", "-r" + home + "/sub"}, home).exitCode, 0);
    EXPECT_FALSE(Exists(home + "/sub"));
    EXPECT_TRUE(Exists(home + "/a.txt"));
}

TEST_F(UnwinderTest, AFolderOutsideTheRootsHandedOverIsRefusedWholeWithAMessage) {
    // The roots as Setup hands them, and the user's documents beside them.
    const std::string program = dir_.file("pf/Tarrow");
    const std::string info = program + "/Installation Information";
    winfs::MakeFolder(dir_.file("pf"));
    winfs::MakeFolder(program);
    winfs::MakeFolder(info);
    const std::string documents = dir_.file("Documents");
    MakeTree(documents);
    // A link inside the root that leads out of it.
    ASSERT_EQ(::symlink(documents.c_str(), (info + "/linked").c_str()), 0);
    const std::vector<std::string> roots = {"-r" + program + "/", "-r" + info + "/"};
    struct Case {
        const char* name;
        std::string path;
        std::vector<std::string> roots;
    };
    const std::vector<Case> cases = {
        {"no root handed over", documents, {}},
        {"beside the roots", documents + "/", roots},
        {"out of a root by ..", info + "/../../../Documents", roots},
        {"below a link out of a root", info + "/linked/sub", roots},
        {"the home folder as a root", documents, {"-r" + dir_.file("home")}},
        {"a relative root", documents, {"-rDocuments"}},
    };
    winfs::MakeFolder(dir_.file("home"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{c.path, "-d0"};
        args.insert(args.end(), c.roots.begin(), c.roots.end());
        Result r = Unwind(args, dir_.file("home"));
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find("is not removed"), std::string::npos) << r.err;
        for (const char* name : {"a.txt", "sub/b.bin", "sub/readonly", "sub/empty"})
            EXPECT_TRUE(Exists(documents + "/" + name)) << name;
    }
    // A root holding the home folder would let everything in it go: it
    // counts for nothing.
    Result r = Unwind({documents, "-d0", "-r" + dir_.path()}, dir_.path());
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_TRUE(Exists(documents + "/a.txt"));

    // Inside a root, and a root itself, go.
    MakeTree(info + "/Corvane");
    EXPECT_EQ(Unwind({info + "/Corvane/", "-d0", roots[0], roots[1]}).exitCode, 0);
    EXPECT_FALSE(Exists(info + "/Corvane"));
    EXPECT_EQ(Unwind({program + "/", "-d0", roots[0], roots[1]}).exitCode, 0);
    EXPECT_FALSE(Exists(program));
    // The link went as a link: the documents it led to are all there.
    for (const char* name : {"a.txt", "sub/b.bin", "sub/readonly", "sub/empty"})
        EXPECT_TRUE(Exists(documents + "/" + name)) << name;
}

TEST_F(UnwinderTest, TheParentGoesTooOnlyWhenAskedAndLeftEmpty) {
    const std::string pf = dir_.file("pf");
    winfs::MakeFolder(pf);
    MakeTree(pf + "/Tarrow");
    // Asked, but the parent holds something else: it stays.
    WriteNative(pf + "/other", "x");
    EXPECT_EQ(Unwind({pf + "/Tarrow/", "-d0", "-r" + pf + "/Tarrow", "-p"}).exitCode, 0);
    EXPECT_FALSE(Exists(pf + "/Tarrow"));
    EXPECT_TRUE(Exists(pf + "/other"));
    // Not asked: the emptied parent stays.
    ::unlink((pf + "/other").c_str());
    MakeTree(pf + "/Tarrow");
    EXPECT_EQ(Unwind({pf + "/Tarrow/", "-d0", "-r" + pf + "/Tarrow"}).exitCode, 0);
    EXPECT_TRUE(Exists(pf));
    // Asked and left empty: it goes.
    MakeTree(pf + "/Tarrow");
    EXPECT_EQ(Unwind({pf + "/Tarrow", "-d0", "-r" + pf + "/Tarrow", "-p"}).exitCode, 0);
    EXPECT_FALSE(Exists(pf));
    EXPECT_TRUE(Exists(dir_.path()));
}

// After its work, "-s" takes the remover's own file (only the remover as
// Setup writes it, "unwinder.exe"), and each "-e" folder goes when it is
// then empty, in the order given: never one that holds something, a link
// or the home folder.
TEST_F(UnwinderTest, ItsOwnFileAndTheEmptiedFoldersGoWhenAsked) {
    const std::string share = dir_.file("share");
    const std::string windows = share + "/corvane/windows";
    for (const std::string& f : {share, share + "/corvane", windows, dir_.file("kept"), dir_.file("target"),
                                 dir_.file("home")})
        winfs::MakeFolder(f);
    const std::string remover = windows + "/unwinder.exe";
    CopyProgram(CORVANE_UNWINDER_EXE, remover);
    WriteNative(dir_.file("kept/mine.txt"), "the user's");
    ASSERT_EQ(::symlink(dir_.file("target").c_str(), dir_.file("link").c_str()), 0);
    WriteNative(dir_.file("gone.txt"), "x");
    Process run{remover,
                {dir_.file("gone.txt"), "-d0", "-s", "-e" + windows + "/", "-e" + share + "/corvane", "-e" + share,
                 "-e" + dir_.file("kept"), "-e" + dir_.file("link"), "-e" + dir_.file("home")},
                dir_.path(),
                {{"HOME", dir_.file("home")}}};
    EXPECT_EQ(RunProgram(run).exitCode, 0);
    for (const std::string& gone : {dir_.file("gone.txt"), remover, windows, share}) EXPECT_FALSE(Exists(gone)) << gone;
    for (const std::string& kept : {dir_.file("kept/mine.txt"), dir_.file("link"), dir_.file("target"),
                                    dir_.file("home")})
        EXPECT_TRUE(Exists(kept)) << kept;
    // A program of another name keeps its file.
    const std::string other = dir_.file("kept/remover");
    CopyProgram(CORVANE_UNWINDER_EXE, other);
    Process again{other, {"", "-d0", "-s"}, dir_.path(), {{"HOME", dir_.file("home")}}};
    EXPECT_EQ(RunProgram(again).exitCode, 0);
    EXPECT_TRUE(Exists(other));
}

TEST_F(UnwinderTest, TheRootFolderIsRefused) {
    // Run as a user who could remove next to nothing anyway.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the remover as nobody";
    // A copy that nobody may run (the build folder may be closed to others).
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    const std::string remover = dir_.file("unwinder.exe");
    CopyProgram(CORVANE_UNWINDER_EXE, remover);
    for (const char* path : {"/", "//", "/.", "/tmp/.."}) {
        SCOPED_TRACE(path);
        Process run{remover, {path}, "/", {{"HOME", "/nonexistent"}}};
        run.asUser = 65534;
        Result r = RunProgram(run);
        if (r.exitCode == 127) GTEST_SKIP() << "the temporary folder is closed to nobody";
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find("is not removed"), std::string::npos) << r.err;
    }
}

}  // namespace

// "-l" names a lock Setup handed on: the remover lets go of it at its end
// and removes its file, but never a lock file another process holds.
TEST_F(UnwinderTest, ALockHeldByAnotherIsLeftAtTheEnd) {
    ScopedEnv env;
    env.Set("XDG_STATE_HOME", dir_.file("state"));
    const std::string lockFile = winfs::LockFolderName() + "/Tarrow Install Product.lock";
    {
        winfs::NamedMutex held("Tarrow Install Product");
        ASSERT_TRUE(held.Owned()) << held.Error();
        Process run{CORVANE_UNWINDER_EXE, {dir_.file("missing"), "-lTarrow Install Product"}, dir_.path(), {}};
        run.env.push_back({"HOME", dir_.file("home")});
        run.env.push_back({"XDG_STATE_HOME", dir_.file("state")});
        const Result r = RunProgram(run);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(Exists(lockFile));
        winfs::NamedMutex again("Tarrow Install Product");
        EXPECT_TRUE(again.AlreadyExisted());
    }
    EXPECT_FALSE(Exists(lockFile));
}
