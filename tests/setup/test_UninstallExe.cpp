// The remover hand-off: the remover written from Setup's resource (the
// build's own unwinder.exe), the command lines it is started with, which
// folder an uninstall hands over, and the real remover at work.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "FileDescriptors.h"
#include "FileSystem.h"
#include "Forms.h"
#include "ShellApi.h"
#include "SpecialFolders.h"
#include "TWDirectory.h"
#include "TestSupport.h"
#include "UninstallExe.h"

namespace {

struct Started {
    std::string file, parameters;
    bool operator==(const Started& o) const { return file == o.file && parameters == o.parameters; }
};
std::ostream& operator<<(std::ostream& os, const Started& s) { return os << s.file << " " << s.parameters; }

class UninstallExeTest : public ::testing::Test {
protected:
    UninstallExeTest() {
        winfs::SetWindowsFolder(dir_.file("win"));
        winfs::MakeFolder(dir_.file("win"));
        winfs::SetSpecialFolder(CSIDL_PROGRAM_FILES, dir_.file("pf"));
        savedExe_ = Application->ExeName;
    }
    ~UninstallExeTest() override {
        SetShellOpener(nullptr);
        Application->ExeName = savedExe_;
        winfs::ResetFolders();
    }
    // Every start is recorded instead of made.
    void Record() {
        SetShellOpener([this](const AnsiString& op, const AnsiString& file, const AnsiString& params,
                              const AnsiString& folder) {
            EXPECT_EQ(op, "open");
            EXPECT_EQ(folder, "");
            started_.push_back({file.std(), params.std()});
            return true;
        });
    }
    std::string Remover() const { return dir_.file("win") + "/unwinder.exe"; }

    TempDir dir_;
    std::vector<Started> started_;
    AnsiString savedExe_;
};

TEST_F(UninstallExeTest, WritesTheRemoverIntoTheWindowsFolderAsAProgram) {
    TUninstallExe exe;
    EXPECT_EQ(exe.GetUninstallExePath(), AnsiString(Remover()));
    WriteFile(Remover(), "an older remover");
    ASSERT_TRUE(exe.CreateUninstaExeFile());
    EXPECT_TRUE(ReadFile(Remover()) == ReadNative(CORVANE_UNWINDER_EXE));
    struct stat st {};
    ASSERT_TRUE(winfs::Stat(Remover(), st));
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_TRUE(Dialogs().Shown().empty());
}

TEST_F(UninstallExeTest, AWindowsFolderThatCannotTakeTheFileGivesTheMessage) {
    winfs::SetWindowsFolder(dir_.file("missing"));
    TUninstallExe exe;
    EXPECT_FALSE(exe.CreateUninstaExeFile());
    ASSERT_EQ(Dialogs().Shown().size(), 1u);
    EXPECT_EQ(Dialogs().Last().text, "TInstallExecute::CreateUninstaExeFile ファイルの作成に失敗");
    EXPECT_EQ(Dialogs().Last().caption, "");
    EXPECT_EQ(Dialogs().Last().flags & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
}

TEST_F(UninstallExeTest, RemoveSetupFilesHandsOverSetupAndItsGzipDll) {
    Record();
    Application->ExeName = AnsiString(dir_.file("dist folder/Setup.exe"));
    TUninstallExe().RemoveSetupFiles();
    const std::string dist = dir_.file("dist folder");
    EXPECT_EQ(started_, (std::vector<Started>{{Remover(), "\"" + dist + "/Setup.exe\" -d3000"},
                                              {Remover(), "\"" + dist + "/gzip.dll\" -d3000"}}));
}

TEST_F(UninstallExeTest, RemoveRecordFolderHandsOverTheRootsOnlyForTheLastProduct) {
    Record();
    Dialogs().Clear();
    const std::string info = dir_.file("pf/Tarrow/Installation Information");
    winfs::MakeFolder(dir_.file("pf"));
    winfs::MakeFolder(dir_.file("pf/Tarrow"));
    winfs::MakeFolder(info);
    winfs::MakeFolder(info + "/Corvane");
    TTWDirectory folders;
    TUninstallExe exe;
    const AnsiString record = AnsiString(info + "/Corvane/Setup.utk");
    // The last product, the program root holding only the information
    // root: the program root goes (with the program-files folder, when
    // the install made it and nothing else is left in it).
    exe.RemoveRecordFolder(record, folders);
    exe.RemoveRecordFolder(record, folders, true);
    // The program root holds something the install did not write: only the
    // information root goes.
    WriteFile(dir_.file("pf/Tarrow/notes.txt"), "the user's");
    exe.RemoveRecordFolder(record, folders, true);
    // One of two: only its own information folder.
    winfs::MakeFolder(info + "/Other");
    exe.RemoveRecordFolder(record, folders);
    // With the lock Setup hands on, named for the remover to let go of.
    exe.RemoveRecordFolder(record, folders, false, {}, "Tarrow Install Corvane");
    // No record on the command line: nothing.
    exe.RemoveRecordFolder("", folders);
    // Each start hands over the two roots, the only folders it may take.
    const std::string roots = " -r\"" + dir_.file("pf/Tarrow") + "/\" -r\"" + info + "/\"";
    EXPECT_EQ(started_,
              (std::vector<Started>{{Remover(), "\"" + dir_.file("pf/Tarrow") + "/\" -d3000" + roots + " -s"},
                                    {Remover(), "\"" + dir_.file("pf/Tarrow") + "/\" -d3000" + roots + " -p -s"},
                                    {Remover(), "\"" + info + "/\" -d3000" + roots + " -s"},
                                    {Remover(), "\"" + info + "/Corvane/\" -d3000" + roots},
                                    {Remover(), "\"" + info + "/Corvane/\" -d3000" + roots +
                                                    " -l\"Tarrow Install Corvane\""}}));
    EXPECT_TRUE(Dialogs().Shown().empty());
}

// A record anywhere but in a folder of the information root (the user's
// documents, a folder reached through ".." or a link, the information
// root itself) hands nothing over: the message says why.
TEST_F(UninstallExeTest, ARecordOutsideTheInformationRootHandsNothingOver) {
    Record();
    const std::string info = dir_.file("pf/Tarrow/Installation Information");
    for (const std::string& f : {dir_.file("pf"), dir_.file("pf/Tarrow"), info, dir_.file("Documents")})
        winfs::MakeFolder(f);
    WriteFile(dir_.file("Documents/thesis.txt"), "the user's");
    ASSERT_EQ(::symlink(winfs::NativePath(dir_.file("Documents")).c_str(),
                        winfs::NativePath(info + "/Linked").c_str()),
              0);
    const std::vector<std::string> records = {
        dir_.file("Documents/Setup.utk"),
        info + "/../../../Documents/Setup.utk",
        info + "/Linked/Setup.utk",
        info + "/Setup.utk",
        "Documents/Setup.utk",
    };
    TTWDirectory folders;
    for (const std::string& record : records) {
        SCOPED_TRACE(record);
        Dialogs().Clear();
        TUninstallExe().RemoveRecordFolder(AnsiString(record), folders);
        ASSERT_EQ(Dialogs().Shown().size(), 1u);
        EXPECT_EQ(Dialogs().Last().text, "アンインストール情報がインストール情報フォルダの中にないため、"
                                         "フォルダを削除しません。\r\n" + record);
        EXPECT_EQ(Dialogs().Last().caption, "");
    }
    EXPECT_TRUE(started_.empty());
    EXPECT_EQ(ReadFile(dir_.file("Documents/thesis.txt")), "the user's");
}

TEST_F(UninstallExeTest, APathThatCannotBeQuotedOrIsEmptyStartsNothing) {
    Record();
    TUninstallExe exe;
    EXPECT_FALSE(exe.StartRemover(""));
    EXPECT_FALSE(exe.StartRemover(AnsiString(dir_.file("a\" /tmp \"b"))));
    EXPECT_FALSE(exe.StartRemover(AnsiString(dir_.file("d")), {}, false, false, {}, "a\" /tmp \"b"));
    EXPECT_TRUE(exe.StartRemover(AnsiString(dir_.file("c"))));
    EXPECT_EQ(started_, (std::vector<Started>{{Remover(), "\"" + dir_.file("c") + "\" -d3000"}}));
}

TEST_F(UninstallExeTest, TheRemoverTakesSetupAndGzipAwayAfterItsDelay) {
    const std::string dist = dir_.file("dist folder");
    winfs::MakeFolder(dist);
    WriteFile(dist + "/Setup.exe", "setup");
    WriteFile(dist + "/gzip.dll", "gzip");
    WriteFile(dist + "/other", "stays");
    Application->ExeName = AnsiString(dist + "/Setup.exe");
    TUninstallExe exe;
    ASSERT_TRUE(exe.CreateUninstaExeFile());
    // The short delay: the remover waits it as it waits Setup's three seconds.
    const char* delay = TUninstallExe::DelayOption;
    TUninstallExe::DelayOption = "-d300";
    const auto start = std::chrono::steady_clock::now();
    exe.RemoveSetupFiles();
    TUninstallExe::DelayOption = delay;
    auto gone = [&] {
        struct stat st {};
        return !winfs::Stat(dist + "/Setup.exe", st) && !winfs::Stat(dist + "/gzip.dll", st);
    };
    // Still there while the delay runs (Setup is still ending): the first
    // look that finds them gone comes the delay or more after the start.
    double goneAfter = -1;
    while (goneAfter < 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(15)) {
        if (gone())
            goneAfter = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(gone());
    EXPECT_GE(goneAfter, 0.3);
    EXPECT_EQ(ReadFile(dist + "/other"), "stays");
}

}  // namespace
