// Setup's start: the command line read a second after the start, the data
// archive unpacked beside Setup with gzip.dll (files with their times, the
// unpacked files removed when Setup ends, the archive kept unless the
// install succeeded), every way the unpacking can fail ending Setup with
// its message, Cancel in the progress window, and the window itself.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "ComCtrls.h"
#include "DialogHost.h"
#include "Directory.h"
#include "ExtCtrls.h"
#include "FileSystem.h"
#include "Forms.h"
#include "GZipDecompressFiles.h"
#include "GZipLibrary.h"
#include "ImgList.h"
#include "InstallWizardForm.h"
#include "SetupMainForm.h"
#include "UninstallWizardForm.h"
#include "ProgressWinFrom.h"
#include "SetupDataSupport.h"
#include "ShellApi.h"
#include "SpecialFolders.h"
#include "StdCtrls.h"
#include "TestSupport.h"
#include "UiSupport.h"
#include "UninstallRegistry.h"
#include "sysio.h"

using setup::TMain;

namespace {

const int32_t TimeA = 1600000000;  // 2020-09-13 12:26:40 UTC
const int32_t TimeB = 1234567890;  // 2009-02-13 23:31:30 UTC

std::string Le32(int32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    return s;
}

std::string Header(int32_t count, const char* magic = "ZL") {
    return std::string(magic, 2) + std::string(2, '\0') + Le32(count) + std::string(4, '\0');
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

class SetupStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gzip_.Load(CORVANE_GZIP_DIR)) << gzip_.Error();
        // Setup's folder holds gzip.dll, as the distribution folder does.
        WriteFile(dir_.file("gzip.dll"), ReadFile(std::string(CORVANE_GZIP_DIR) + "/gzip.dll"));
        winfs::MakeFolder(dir_.file("temp"));
        winfs::SetTempFolder(dir_.file("temp"));
        savedExe_ = Application->ExeName;
        Application->ExeName = AnsiString(dir_.file("Setup.exe"));
        SetDialogHost(&host_);
    }
    void TearDown() override {
        delete main_;
        SetDialogHost(nullptr);
        Application->ExeName = savedExe_;
        _SetCommandLineArgs({});
        winfs::ResetFolders();
    }

    // An entry: the file packed by gzip.dll under the name with the time.
    std::string Entry(const std::string& name, const std::string& data, int32_t time) {
        const std::string plain = dir_.file("temp/plain"), packed = dir_.file("temp/plain.gz");
        WriteFile(plain, data);
        EXPECT_TRUE(gzip_.Compress(plain, packed));
        const std::string member = ReadFile(packed);
        std::string h = name;
        h.resize(64, '\0');
        return h + Le32(time) + Le32(static_cast<int32_t>(member.size())) + member;
    }
    // The task container: its option blocks and a page list of one page.
    std::string Container() {
        std::string page(364, '\0');
        page.replace(0, 11, "PID_WELCOME");
        page.replace(32, 8, "ようこそ");
        std::string name = "atWizStepList.tmp";
        name.resize(32, '\0');
        // The version values: one record of 1032 bytes, the product name.
        std::string values(1032, '\0');
        values[0] = 7;
        values.replace(2 + 256 + 256, 7, "Corvane");
        std::string valuesName = "atSoftInfo.tmp";
        valuesName.resize(32, '\0');
        return std::string(1806, '\0') + name + Le32(static_cast<int32_t>(page.size())) + page + valuesName +
               Le32(static_cast<int32_t>(values.size())) + values;
    }
    std::string BinaryData() {
        std::string s;
        for (int i = 0; i < 3000; ++i) s += static_cast<char>((i * 7) & 0xFF);
        return s;
    }
    std::string GoodArchive(int32_t count = 3) {
        return Header(count) + Entry("a.txt", "line one\r\nline two\r\n", TimeA) +
               Entry("b.bin", BinaryData(), TimeB) + Entry("Setup.itk", Container(), TimeA);
    }

    // The uninstall record of a product in the information folder named
    // folder: its version values (the product name when not empty) and a
    // path list naming a file in the user's documents; listed in the
    // registry store when listed is set. Its path.
    std::string MakeRecord(const std::string& product, const std::string& folder, bool listed = true) {
        const std::string info = dir_.file("pf/Tarrow/Installation Information/" + folder);
        const std::string out = dir_.file("out-" + folder);
        EXPECT_TRUE(TDirectory().CreateFolderTree(AnsiString(info)));
        winfs::MakeFolder(out);
        std::string errors;
        const std::string values =
            product.empty() ? "" : "{\"id\": 7, \"name\": \"ProductName\", \"value\": \"" + product + "\"}";
        EXPECT_EQ(RunSetupData("{\"lists\": [{\"file\": \"atSoftInfo.tmp\", \"kind\": \"softinfo\", \"records\": [" +
                                   values +
                                   "]}, {\"file\": \"atUninstFileList.tmp\", \"kind\": \"uninstall\", \"records\": [\"" +
                                   dir_.file("Documents/thesis.txt") +
                                   "\"]}], \"containers\": [{\"file\": \"Setup.utk\", \"kind\": \"utk\", "
                                   "\"attachments\": [\"atSoftInfo.tmp\", \"atUninstFileList.tmp\"]}]}",
                               out, &errors),
                  0)
            << errors;
        EXPECT_TRUE(winfs::CopyFile(out + "/Setup.utk", info + "/Setup.utk", false));
        if (listed) {
            EXPECT_TRUE(TUninstallRegistry().WriteEntry(folder, folder, info + "/Setup.exe", "-u"));
        }
        return info + "/Setup.utk";
    }

    // Makes TMain with the arguments after the program name, fires its
    // delay timer and runs what it hands to the main thread until it has
    // closed (a run that never ends fails here instead of hanging).
    void Run(std::vector<std::string> args) {
        args.insert(args.begin(), dir_.file("Setup.exe"));
        _SetCommandLineArgs(args);
        main_ = new TMain(nullptr);
        ASSERT_TRUE(main_->TimerDelay->Enabled);
        main_->TimerDelay->Fire();
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!main_->Ended && !WizardShown() && std::chrono::steady_clock::now() < give_up) CheckSynchronize(10);
        ASSERT_TRUE(main_->Ended || WizardShown()) << "Setup neither ended nor showed a wizard";
        // A thread freeing itself is let go.
        for (int i = 0; i < 5; ++i) CheckSynchronize(10);
    }
    bool WizardShown() const {
        return (main_->InstallWizard && main_->InstallWizard->Visible) ||
               (main_->UninstallWizard && main_->UninstallWizard->Visible);
    }
    // The user closes the wizard shown (and confirms when asked): Setup ends.
    void CloseWizard() {
        ASSERT_TRUE(WizardShown());
        host_.Answer(IDYES);
        if (main_->InstallWizard) main_->InstallWizard->Close();
        else main_->UninstallWizard->Close();
        EXPECT_TRUE(main_->Ended);
    }
    // A file of the unpacking: in Setup's own unpack folder beside it.
    std::string Unpacked(const std::string& name) const { return main_->UnpackFolder.std() + name; }
    std::vector<std::string> Messages() const {
        std::vector<std::string> v;
        for (const ShownMessageBox& b : host_.Shown()) v.push_back(b.text.c_str());
        return v;
    }

    TGZipLibrary gzip_;
    TempDir dir_;
    ScriptedDialogHost host_;
    AnsiString savedExe_;
    TMain* main_ = nullptr;
};

TEST_F(SetupStartTest, UnpacksEveryFileWithItsTimeAndRemovesThemAtTheEnd) {
    WriteFile(dir_.file("Install.gzl"), GoodArchive());
    Run({});

    // Into a folder of Setup's own beside it, never over a file there.
    const std::string unpack = main_->UnpackFolder.std();
    EXPECT_EQ(unpack.find(dir_.file("Setup.unpack.tmp" + std::to_string(::getpid()) + "-")), 0u) << unpack;
    EXPECT_FALSE(Exists(dir_.file("a.txt")));
    // The times first: reading a file may move its access time.
    for (const auto& [name, time] : std::vector<std::pair<std::string, int32_t>>{{"a.txt", TimeA}, {"b.bin", TimeB}}) {
        struct stat st;
        ASSERT_EQ(::stat(Unpacked(name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mtime, time) << name;
        EXPECT_EQ(st.st_atime, time) << name;
    }
    EXPECT_EQ(ReadFile(Unpacked("a.txt")), "line one\r\nline two\r\n");
    EXPECT_EQ(ReadFile(Unpacked("b.bin")), BinaryData());
    ASSERT_EQ(main_->UnpackedFiles->Count, 3);
    EXPECT_EQ(std::string(main_->UnpackedFiles->Strings[0].c_str()), Unpacked("a.txt"));
    // The container was loaded (and deleted by its loader); then the
    // hand-over to the install wizard.
    EXPECT_FALSE(Exists(Unpacked("Setup.itk")));
    EXPECT_EQ(host_.Count(), 0u);
    ASSERT_NE(main_->InstallWizard, nullptr);
    EXPECT_TRUE(main_->InstallWizard->Visible);
    EXPECT_FALSE(main_->Ended);
    // Nothing of the unpacking is left in the temporary folder.
    std::vector<std::string> temp;
    winfs::ListFolder(dir_.file("temp"), temp);
    for (const std::string& n : temp) EXPECT_TRUE(n == "." || n == ".." || n == "plain" || n == "plain.gz") << n;

    // The container's lists lie in the unpack folder while the wizard runs.
    EXPECT_TRUE(Exists(Unpacked("atWizStepList.tmp")));
    EXPECT_TRUE(Exists(Unpacked("atSoftInfo.tmp")));

    // The user leaves the wizard before installing.
    CloseWizard();
    EXPECT_FALSE(main_->InstallSucceeded);
    delete main_;
    main_ = nullptr;
    EXPECT_FALSE(Exists(unpack));
    // Nothing of the cancelled install is left in the distribution folder:
    // neither the unpacked files nor the lists taken out of the container.
    std::vector<std::string> left;
    winfs::ListFolder(dir_.path(), left);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".", "..", "Install.gzl", "gzip.dll", "temp"}));
    // The install did not succeed: the distribution keeps its archive.
    EXPECT_TRUE(Exists(dir_.file("Install.gzl")));
    EXPECT_TRUE(Exists(dir_.file("gzip.dll")));
}

TEST_F(SetupStartTest, ArchiveGoesOnlyWithAnInstallThatSucceeded) {
    WriteFile(dir_.file("Install.gzl"), GoodArchive());
    // A failed install: the wizard closes finished from its failure page.
    Run({});
    ASSERT_TRUE(WizardShown());
    main_->InstallWizard->InstallFailed = true;
    main_->InstallWizard->Finished = true;
    main_->InstallWizard->Close();
    EXPECT_TRUE(main_->Ended);
    EXPECT_FALSE(main_->InstallSucceeded);
    delete main_;
    main_ = nullptr;
    EXPECT_TRUE(Exists(dir_.file("Install.gzl")));

    // One that succeeded.
    Run({});
    main_->InstallSucceeded = true;
    delete main_;
    main_ = nullptr;
    EXPECT_FALSE(Exists(dir_.file("Install.gzl")));
    EXPECT_FALSE(Exists(dir_.file("a.txt")));
}

// The archive keeps no modes: programs (ELF images) come out executable,
// so that the copies an install makes can be started; other files not.
TEST_F(SetupStartTest, ProgramsComeOutExecutable) {
    const std::string elf = std::string("\x7f" "ELF\x02\x01\x01", 7) + std::string(100, '\0');
    WriteFile(dir_.file("Install.gzl"), Header(4) + Entry("Corvane", elf, TimeA) + Entry("a.txt", "abc", TimeA) +
                                            Entry("ELF", "ELF is no program", TimeA) +
                                            Entry("Setup.itk", Container(), TimeA));
    Run({});
    ASSERT_EQ(main_->UnpackedFiles->Count, 4);
    for (const auto& [name, executable] :
         std::vector<std::pair<std::string, bool>>{{"Corvane", true}, {"a.txt", false}, {"ELF", false}}) {
        struct stat st;
        ASSERT_EQ(::stat(Unpacked(name).c_str(), &st), 0) << name;
        EXPECT_EQ((st.st_mode & 0111) != 0, executable) << name;
        EXPECT_EQ(st.st_mtime, TimeA) << name;
        EXPECT_EQ(st.st_atime, TimeA) << name;
    }
    EXPECT_EQ(ReadFile(Unpacked("Corvane")), elf);
}

// Entries named like files beside Setup (Setup itself, its gzip.dll, a
// file of the user's) land in Setup's own folder: the files beside Setup
// are neither replaced nor deleted when Setup ends.
TEST_F(SetupStartTest, EntriesNeverTouchTheFilesBesideSetup) {
    const std::string setup = "the Setup program", dll = ReadFile(dir_.file("gzip.dll"));
    WriteFile(dir_.file("Setup.exe"), setup);
    WriteFile(dir_.file("notes.txt"), "the user's notes");
    WriteFile(dir_.file("Install.gzl"), Header(4) + Entry("Setup.exe", "not Setup", TimeA) +
                                            Entry("gzip.dll", "not the library", TimeA) +
                                            Entry("notes.txt", "not the notes", TimeA) +
                                            Entry("Setup.itk", Container(), TimeA));
    Run({});
    ASSERT_NE(main_->InstallWizard, nullptr);
    EXPECT_EQ(ReadFile(Unpacked("notes.txt")), "not the notes");
    EXPECT_EQ(ReadFile(dir_.file("Setup.exe")), setup);
    EXPECT_TRUE(ReadFile(dir_.file("gzip.dll")) == dll);
    EXPECT_EQ(ReadFile(dir_.file("notes.txt")), "the user's notes");
    CloseWizard();
    delete main_;
    main_ = nullptr;
    EXPECT_EQ(ReadFile(dir_.file("Setup.exe")), setup);
    EXPECT_TRUE(ReadFile(dir_.file("gzip.dll")) == dll);
    EXPECT_EQ(ReadFile(dir_.file("notes.txt")), "the user's notes");
}

TEST_F(SetupStartTest, EmptyArchiveAndQuotedPathWithBlank) {
    // An archive given on the command line, its folder holding a blank;
    // with a count of 0 and no entries it holds no install: it is told
    // as damaged, and stays.
    winfs::MakeFolder(dir_.file("my dist"));
    WriteFile(dir_.file("my dist/Install.gzl"), Header(0));
    host_.Clear();
    Run({dir_.file("my dist/Install.gzl")});
    EXPECT_EQ(std::string(main_->ArchivePath.c_str()), dir_.file("my dist/Install.gzl"));
    EXPECT_EQ(main_->UnpackedFiles->Count, 0);
    EXPECT_TRUE(main_->Ended);
    EXPECT_EQ(main_->InstallWizard, nullptr);
    ASSERT_EQ(host_.Count(), 1u);
    EXPECT_EQ(Messages()[0],
              "ファイル形式が不正です\r\nインストール用のデータファイルが壊れています。"
              "配布元から入手し直して、もう一度インストールしてください。");
    delete main_;
    main_ = nullptr;
    EXPECT_TRUE(Exists(dir_.file("my dist/Install.gzl")));
}

// Every failure of the unpacking ends Setup with one clear message; what
// was unpacked before goes when Setup ends, the archive stays.
TEST_F(SetupStartTest, FailedUnpackEndsWithItsMessage) {
    const std::string good = Entry("a.txt", "abc", TimeA);
    const std::string cut = Entry("b.bin", BinaryData(), TimeB);
    struct Case {
        const char* what;
        std::string archive;  // empty: no archive at all
        const char* message;
        int unpacked;
        bool whole = false;  // the message is the whole text
    } cases[] = {
        {"no archive", "", "データファイルが見つかりません", 0},
        {"bad magic", Header(1, "ZX") + good, "ファイル形式が不正です", 0},
        {"not even a header", "Z", "ファイル形式が不正です", 0},
        {"data cut short", Header(2) + good + cut.substr(0, cut.size() - 10),
         "データファイルが途中で切れています。\r\nインストール用のデータファイルが壊れています。"
         "配布元から入手し直して、もう一度インストールしてください。\r\nb.bin",
         1},
        {"data that is no gzip", Header(1) + good.substr(0, 64) + Le32(TimeA) + Le32(4) + "junk",
         "ファイルの解凍に失敗しました。\r\nインストール用のデータファイルが壊れています。", 0},
        {"a count of -1", Header(-1) + good,
         "ファイル形式が不正です\r\nインストール用のデータファイルが壊れています。"
         "配布元から入手し直して、もう一度インストールしてください。",
         0, true},
        // No entry is at fault: none is named.
        {"fewer entries than the count", Header(3) + good,
         "データファイルが途中で切れています。\r\nインストール用のデータファイルが壊れています。"
         "配布元から入手し直して、もう一度インストールしてください。",
         1, true},
        // A count below the entries: nothing past the count is unpacked.
        {"a count of 0 before the entries", GoodArchive(0),
         "データファイルに、記されたファイル数より多くのデータがあります。\r\n"
         "インストール用のデータファイルが壊れています。配布元から入手し直して、もう一度インストールしてください。",
         0, true},
        {"a count of 1 for three entries", GoodArchive(1),
         "データファイルに、記されたファイル数より多くのデータがあります。\r\n"
         "インストール用のデータファイルが壊れています。配布元から入手し直して、もう一度インストールしてください。",
         1, true},
        // Whole, but without the task container: no install in it.
        {"no Setup.itk", Header(1) + good,
         "ファイル形式が不正です\r\nインストール用のデータファイルが壊れています。"
         "配布元から入手し直して、もう一度インストールしてください。",
         1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host_.Clear();
        ::unlink(dir_.file("Install.gzl").c_str());
        if (!c.archive.empty()) WriteFile(dir_.file("Install.gzl"), c.archive);
        Run({});
        ASSERT_EQ(host_.Count(), 1u);
        EXPECT_EQ(Messages()[0].substr(0, std::string(c.message).size()), c.message);
        if (c.whole) {
            EXPECT_EQ(Messages()[0], c.message);
        }
        EXPECT_EQ(host_.Last().caption, "");
        EXPECT_EQ(main_->UnpackedFiles->Count, c.unpacked);
        const std::string unpack = main_->UnpackFolder.std();
        if (c.unpacked > 0) {
            EXPECT_TRUE(Exists(Unpacked("a.txt")));
        }
        delete main_;
        main_ = nullptr;
        if (!unpack.empty()) {
            EXPECT_FALSE(Exists(unpack));
        }
        EXPECT_FALSE(Exists(dir_.file("a.txt")));
        EXPECT_EQ(Exists(dir_.file("Install.gzl")), !c.archive.empty());
        // No progress window is left behind.
        for (int i = 0; i < Screen->FormCount; ++i) EXPECT_NE(Screen->Forms[i]->ClassName(), "TProgressWin");
    }
}

TEST_F(SetupStartTest, CommandLineOptions) {
    // Records of an install, each in its product's information folder
    // (a path with blanks), the products listed in the registry store.
    ScopedEnv env;
    env.Set("CORVANE_REGISTRY_DIR", dir_.file("registry"));
    winfs::SetSpecialFolder(CSIDL_PROGRAM_FILES, dir_.file("pf"));
    const std::string record = MakeRecord("Corvane", "Corvane"), plainRecord = MakeRecord("Other", "Other");
    struct Case {
        std::vector<std::string> args;
        const char* message;  // "" : none
        bool wizard;          // the uninstall wizard is shown
    } cases[] = {
        {{"-x"}, "コマンド引数が不正です", false},
        // A record that is not there, and "-u" apart from its record,
        // are told.
        {{"-ufoo"}, "アンインストール情報が見つからないため、アンインストールを中止します。", false},
        {{"-u"}, "アンインストール情報のパスが指定されていないため、アンインストールを中止します。", false},
        {{"-u", record}, "-u の直後に空白を入れずに", false},
        {{"-u" + dir_.file("missing.utk")}, "missing.utk", false},
        // The Uninstall entry's -u"<record>", as a shell hands it over
        // (quotes gone, the blank kept) and as it stands.
        {{"-u" + record}, "", true},
        {{"-u\"" + plainRecord + "\""}, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        host_.Clear();
        Run(c.args);
        if (*c.message == '\0') {
            EXPECT_EQ(host_.Count(), 0u);
        } else {
            ASSERT_EQ(host_.Count(), 1u);
            EXPECT_NE(Messages()[0].find(c.message), std::string::npos) << Messages()[0];
        }
        EXPECT_EQ(main_->UninstallWizard != nullptr, c.wizard);
        EXPECT_EQ(main_->InstallWizard, nullptr);
        if (c.wizard) {
            EXPECT_EQ(main_->UninstallWizard->Caption, AnsiString(c.args[0] == "-u" + record ? "Corvane のアンインストール"
                                                                                           : "Other のアンインストール"));
            CloseWizard();
        }
        EXPECT_TRUE(main_->Ended);
        EXPECT_EQ(main_->UnpackedFiles->Count, 0);
        delete main_;
        main_ = nullptr;
    }
}

// Only the record of an installed product in its own information folder
// is acted on: any other ends Setup with its message, before any page is
// shown and without anything removed or handed to the remover. The lists
// taken out of a record go when Setup ends.
TEST_F(SetupStartTest, AnUninstallRecordThatIsNotAnInstalledProductsIsRefused) {
    ScopedEnv env;
    env.Set("CORVANE_REGISTRY_DIR", dir_.file("registry"));
    winfs::SetSpecialFolder(CSIDL_PROGRAM_FILES, dir_.file("pf"));
    winfs::SetWindowsFolder(dir_.file("win"));
    std::vector<std::string> started;
    SetShellOpener([&](const AnsiString&, const AnsiString& file, const AnsiString&, const AnsiString&) {
        started.push_back(file.std());
        return true;
    });
    const std::string info = dir_.file("pf/Tarrow/Installation Information/");
    // The user's documents with a record in them that lists a file there.
    winfs::MakeFolder(dir_.file("Documents"));
    WriteFile(dir_.file("Documents/thesis.txt"), "the user's");
    const std::string good = MakeRecord("Corvane", "Corvane");
    ASSERT_TRUE(winfs::CopyFile(good, dir_.file("Documents/Setup.utk"), false));
    ASSERT_EQ(::symlink(winfs::NativePath(dir_.file("Documents")).c_str(), winfs::NativePath(info + "Linked").c_str()),
              0);
    // A product whose Uninstall entry is gone, one with no product name,
    // one whose name is not its folder's.
    const std::string unlisted = MakeRecord("Gone", "Gone", false);
    const std::string nameless = MakeRecord("", "Nameless");
    const std::string misnamed = MakeRecord("Corvane", "Misnamed");
    const std::string outside = "アンインストール情報がインストール情報フォルダの中にないため、アンインストールを中止します。\r\n";
    struct Case {
        std::string record;
        std::string message;
    } cases[] = {
        {dir_.file("Documents/Setup.utk"), outside + dir_.file("Documents/Setup.utk")},
        {info + "../../../Documents/Setup.utk", outside + info + "../../../Documents/Setup.utk"},
        {info + "Linked/Setup.utk", outside + info + "Linked/Setup.utk"},
        {unlisted, "この製品はインストールされていないため、アンインストールを中止します。\r\nGone"},
        {nameless, "アンインストール情報に製品名がないため、アンインストールを中止します。"},
        {misnamed, "アンインストール情報の製品名がインストール情報フォルダと異なるため、アンインストールを中止します。\r\n"
                   "Corvane\r\n" + misnamed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        host_.Clear();
        Run({"-u" + c.record});
        ASSERT_EQ(host_.Count(), 1u);
        EXPECT_EQ(Messages()[0], c.message);
        EXPECT_EQ(host_.Last().caption, "");
        EXPECT_EQ(main_->UninstallWizard, nullptr);
        EXPECT_TRUE(main_->Ended);
        delete main_;
        main_ = nullptr;
        // Nothing taken out of a record is left beside Setup.
        for (const char* f : {"atSoftInfo.tmp", "atUninstFileList.tmp"}) EXPECT_FALSE(Exists(dir_.file(f))) << f;
    }
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(ReadFile(dir_.file("Documents/thesis.txt")), "the user's");
    for (const std::string& r : {good, unlisted, nameless, misnamed}) EXPECT_TRUE(Exists(r)) << r;
    SetShellOpener(nullptr);
}

// Cancel in the progress window: the file in hand is finished, no further
// one is begun, and the canceled notification ends the run.
TEST_F(SetupStartTest, CancelStopsBeforeTheNextFile) {
    WriteFile(dir_.file("Install.gzl"), Header(3) + Entry("a.txt", "abc", TimeA) + Entry("b.bin", "def", TimeB) +
                                            Entry("c.txt", "ghi", TimeA));
    std::vector<std::string> unpacked;
    int done = 0, canceled = 0, failed = 0;
    TGZipDecompressFiles* thread = new TGZipDecompressFiles;
    thread->SetFiles(dir_.file("Install.gzl").c_str(), dir_.path().c_str());
    thread->SetEvents(
        [&](const AnsiString& path) {
            unpacked.push_back(path.c_str());
            // The user presses Cancel while the first file is unpacked.
            for (int i = 0; i < Screen->FormCount; ++i)
                if (TProgressWin* w = dynamic_cast<TProgressWin*>(Screen->Forms[i])) {
                    EXPECT_EQ(std::string(w->LabelStatus->Caption.c_str()), "a.txtを解凍中");
                    EXPECT_EQ(std::string(w->Caption.c_str()), "ファイルを解凍しています");
                    EXPECT_EQ(w->ProgressBar->Max, 3);
                    w->ButtonCancelClick(nullptr);
                }
        },
        [&](TObject*) { ++done; }, [&](TObject*) { ++canceled; }, [&](TObject*) { ++failed; });
    thread->Resume();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (done + canceled + failed == 0 && std::chrono::steady_clock::now() < give_up) CheckSynchronize(10);
    EXPECT_EQ(canceled, 1);
    EXPECT_EQ(done + failed, 0);
    ASSERT_EQ(unpacked.size(), 1u);
    EXPECT_EQ(ReadFile(dir_.file("a.txt")), "abc");
    EXPECT_FALSE(Exists(dir_.file("b.bin")));
    EXPECT_EQ(host_.Count(), 0u);

    // Through TMain: the message of the stop, then the end.
    host_.Clear();
    main_ = new TMain(nullptr);
    main_->OnDecompressCanceled(nullptr);
    ASSERT_EQ(host_.Count(), 1u);
    EXPECT_EQ(host_.Last().text, "解凍処理が中断されました。インストールを中断します。");
    EXPECT_EQ(host_.Last().caption, "インストールの中断");
    EXPECT_TRUE(main_->Ended);
}

// A large entry takes a while to unpack: the window's events go on all the
// while (a timer of the test keeps ticking), so the window is painted from
// the start, its picture turns and Cancel is heard. (Unpacked on the main
// thread, the entry let no tick through.)
TEST_F(SetupStartTest, TheProgressWindowStaysAliveThroughALargeEntry) {
    std::string big(48 << 20, '\0');
    uint32_t x = 12345;
    for (char& c : big) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>('a' + ((x >> 16) % 26));
    }
    WriteFile(dir_.file("Install.gzl"), Header(2) + Entry("big.bin", big, TimeA) + Entry("a.txt", "abc", TimeA));
    big.clear();
    // The message pump of the program (the test's own has none).
    struct Pump {
        std::function<void()> saved = Application->MessagePump;
        Pump() { Application->MessagePump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); }; }
        ~Pump() { Application->MessagePump = saved; }
    } pump;
    TGZipDecompressFiles* thread = new TGZipDecompressFiles;
    thread->SetFiles(dir_.file("Install.gzl").c_str(), dir_.path().c_str());
    int ticks = 0, ticksAtFirstFile = -1, ends = 0;
    bool shot = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        TProgressWin* w = thread ? thread->ProgressWindow() : nullptr;
        // Only the ticks while the large entry is being unpacked count.
        if (!w || ticksAtFirstFile >= 0 || w->LabelStatus->Caption != AnsiString("big.binを解凍中")) return;
        ++ticks;
        // (Shot again later, once the picture has turned.)
        if (ticks == 2 || ticks == 20) {
            shot = true;
            SaveFormShot(w, "SetupProgressWin_LargeEntry");
        }
    });
    timer.start();
    thread->SetEvents(
        [&](const AnsiString& path) {
            if (ticksAtFirstFile >= 0) return;
            ticksAtFirstFile = ticks;
            EXPECT_EQ(std::string(path.c_str()), dir_.file("big.bin"));
        },
        [&](TObject*) {
            ++ends;
            thread = nullptr;
        },
        [&](TObject*) { ++ends; }, [&](TObject*) { ++ends; });
    thread->Resume();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ends == 0 && std::chrono::steady_clock::now() < give_up) CheckSynchronize(10);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(thread, nullptr);  // done
    // The events went on while the first file alone was unpacked.
    EXPECT_GE(ticksAtFirstFile, 2);
    EXPECT_TRUE(shot);
    EXPECT_EQ(ReadFile(dir_.file("a.txt")), "abc");
    ::unlink(dir_.file("big.bin").c_str());
}

TEST(SetupProgressWin, RendersAndTurnsItsPicture) {
    TProgressWin* w = new TProgressWin(nullptr);
    w->Start("ファイルを解凍しています", 4, nullptr);
    w->SetStatus("b.binを解凍中");
    w->StepIt();
    w->StepIt();
    EXPECT_EQ(w->ProgressBar->Position, 2);
    EXPECT_EQ(w->ClientWidth, 358);
    EXPECT_EQ(w->ClientHeight, 161);
    EXPECT_EQ(w->PanelCaption->Height, 44);
    // The frame counter starts at 1 and wraps to 0 after the last frame.
    const int frames = w->ImageList->Count;
    ASSERT_GT(frames, 1);
    EXPECT_EQ(w->Frame(), 1);
    for (int i = 1; i < frames; ++i) w->DrawNextImage();
    EXPECT_EQ(w->Frame(), 0);
    w->DrawNextImage();
    EXPECT_EQ(w->Frame(), 1);
    w->Show();
    ProcessEvents();
    SaveFormShot(w, "SetupProgressWin");
    delete w;
}

}  // namespace
