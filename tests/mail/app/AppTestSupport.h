// Helpers of the mail program's tests: a copy of the built program folder
// in a temporary folder, so that a test's run never writes into the
// build's own program folder.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AccountSetFile.h"
#include "DialogHost.h"
#include "Forms.h"
#include "FileSystem.h"
#include "KXUserData.h"
#include "Registry.h"
#include "TestSupport.h"
#include "sysio.h"

// The program folder of the build copied into dir/prog: the program, the
// two libraries, Data/, System/, Help/ (each only when asked for). Returns
// the folder's on-disk path.
inline std::string CopyProgramFolder(const TempDir& dir, bool withProgram, bool withTallyrec = true) {
    namespace fs = std::filesystem;
    const fs::path from(CORVANE_PROGRAM_DIR);
    const fs::path to(winfs::NativePath(dir.path()) + "/prog");
    fs::create_directories(to);
    std::vector<std::string> files = {"Gaugeon.dll"};
    if (withTallyrec) files.push_back("Tallyrec.dll");
    if (withProgram) files.push_back("Corvane");
    for (const std::string& name : files) fs::copy_file(from / name, to / name);
    for (const char* folder : {"Data", "System", "Help"})
        if (fs::exists(from / folder)) fs::copy(from / folder, to / folder, fs::copy_options::recursive);
    return to.string();
}

// Every regular file below a folder, by its path relative to it, with its
// bytes.
inline std::vector<std::pair<std::string, std::string>> FolderContents(const std::string& nativeDir) {
    namespace fs = std::filesystem;
    std::vector<std::pair<std::string, std::string>> out;
    if (!fs::exists(nativeDir)) return out;
    for (const auto& entry : fs::recursive_directory_iterator(nativeDir))
        if (entry.is_regular_file())
            out.push_back({fs::relative(entry.path(), nativeDir).string(), ReadNative(entry.path().string())});
    std::sort(out.begin(), out.end());
    return out;
}

// A program started on a fresh home below dir: the registry, the home and
// the data-home folders point into it (set in env for the test), and the
// build's program folder is copied there (without the program itself).
// Returns the copied program folder's on-disk path.
inline std::string FreshHome(const TempDir& dir, ScopedEnv& env) {
    const std::string root = winfs::NativePath(dir.path());
    env.Set("CORVANE_REGISTRY_DIR", root + "/registry");
    env.Set("HOME", root + "/home");
    env.Set("XDG_DATA_HOME", root + "/xdg");
    return CopyProgramFolder(dir, false);
}

// An application of the program's own in prog for one test, as its entry
// makes it (the program may have run, and ended, in this process before),
// started without arguments (not the test program's own). Restore, or the
// end of its scope, puts the test's application and dialog host back.
class ProgramApplication {
public:
    explicit ProgramApplication(const std::string& prog) : saved_(Application) {
        app_.MessagePump = saved_->MessagePump;
        Application = &app_;
        Application->ExeName = AnsiString(winfs::SystemPath(prog) + "/Corvane");
        _SetCommandLineArgs({winfs::SystemPath(prog) + "/Corvane"});
    }
    ~ProgramApplication() { Restore(); }
    ProgramApplication(const ProgramApplication&) = delete;
    ProgramApplication& operator=(const ProgramApplication&) = delete;
    void Restore() {
        if (!saved_) return;
        Application = saved_;
        saved_ = nullptr;
        SetDialogHost(&Dialogs());
    }

private:
    TApplication app_;
    TApplication* saved_;
};

// The account the tests send through: the loopback server on port, with
// its login (test/secret).
inline AccountParams ServerAccount(int port) {
    AccountParams a;
    a.Name = "本社";
    a.FromAddress = "info@example.jp";
    a.FromName = "山田商店";
    a.SMTP = "127.0.0.1";
    a.SMTPPort = port;
    a.Authorization = "yes";
    a.UserID = "test";
    a.Password = "secret";
    a.PopBeforeSmtp = "no";
    return a;
}

// The user's data folder as a first run of the program in prog leaves it
// (the shipped data copied, its path in the registry), holding the one
// account given. Its path, or the empty string with Error set.
inline AnsiString FirstRunDataFolder(const std::string& prog, const AccountParams& account, AnsiString& Error) {
    const AnsiString data = UserDataFolder();
    if (!CopyShippedData(AnsiString(winfs::SystemPath(prog) + "/Data/"), data, Error)) return AnsiString();
    TRegistry reg;
    reg.RootKey = HKEY_CURRENT_USER;
    if (!reg.OpenKey("\\Software\\Oxleyforge\\Corvane\\System", true)) {
        Error = "the registry key cannot be opened";
        return AnsiString();
    }
    reg.WriteString("DataPath", data);
    reg.CloseKey();
    TAccountSetFile accounts;
    accounts.AddAccount(account);
    accounts.SaveToFile(data + "AccountList.dat");
    return data;
}
