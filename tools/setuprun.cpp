// "setuprun", the installed launcher: Setup writes it into a product's
// information folder as "Setup.exe", where the system's Uninstall entry
// starts it. It unpacks the packed Setup of that folder into a private
// temporary folder of its own, copies "gzip.dll" beside it and starts that
// copy from there with its own arguments unchanged, so that Setup can
// remove the information folder the uninstall began from. A process of
// its own waits for that Setup to end and then empties and removes the
// temporary folder, so that no run leaves one behind; the folder of a run
// killed together with its Setup is removed by the next run.
#include <cstdlib>
#include <string>
#include <vector>

#include "Companion.h"
#include "FileHandle.h"
#include "FileSystem.h"
#include "GZipLibrary.h"
#include "ProgramStart.h"
#include "SpecialFolders.h"
#include "WinFiles.h"

namespace {

// The folder the temporary folder is made in (on-disk path): the
// suite's temporary folder when one is set, else $TMPDIR, else /tmp.
std::string temporaryBase() {
    for (const char* name : {"CORVANE_TEMP_DIR", "TMPDIR"}) {
        const char* v = std::getenv(name);
        if (v && v[0] == '/') return v;
    }
    return "/tmp";
}

// The name part of the temporary folders.
constexpr char kFolderPrefix[] = "setuprun-";

// A new folder that only this user can enter (mkdtemp): no other
// program can put a file of its own where Setup is unpacked. It holds a
// lock that this run, its waiting process and the Setup it starts hold
// until they end, so that the folder of a run ended together with its
// Setup (a log-out) is told from a live one and removed by the next run
// (the folders of dead runs go first). Its Shift_JIS path with a trailing
// "/", "" when it cannot be made (or the base has no Shift_JIS form).
std::string makePrivateFolder() {
    std::string base = temporaryBase();
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string cp932Base;
    if (!companion::ToSystemPath(base, cp932Base)) return std::string();
    winfs::RemoveDeadTempFolders(base, kFolderPrefix);
    const std::string native = winfs::MakeLockedTempFolder(base, kFolderPrefix, true);
    if (native.empty()) return std::string();
    return cp932Base + native.substr(base.size()) + "/";
}

// Removes what was put into the temporary folder, then the folder.
void removePrivateFolder(const std::string& cp932Folder) {
    winfs::RemoveFile(cp932Folder + "Setup.exe");
    winfs::RemoveFile(cp932Folder + "gzip.dll");
    winfs::RemoveFile(cp932Folder + ".lock");
    winfs::RemoveFolder(cp932Folder);
}

// After Setup has ended: everything in the private folder (the copy of
// Setup, gzip.dll, what Setup unpacked beside itself) goes, links as
// links, then the folder. Only this run's own folder is touched; a
// sub-folder (which Setup never makes) keeps the folder.
void removeAfterSetup(const std::string& cp932Folder) {
    std::vector<std::string> names;
    winfs::ListFolder(cp932Folder, names);
    for (const std::string& name : names) {
        if (name == "." || name == "..") continue;
        winfs::FileStatus st;
        if (winfs::LinkStatusOf(cp932Folder + name, st) && !st.isFolder) winfs::RemoveFile(cp932Folder + name);
    }
    winfs::RemoveFolder(cp932Folder);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string native = companion::OwnFolder();
    std::string own;
    if (native.empty() || !companion::ToSystemPath(native, own)) {
        companion::ShowInfo("setuprunのフォルダが見つかりません");
        return 1;
    }
    const std::string temp = makePrivateFolder();
    if (temp.empty()) {
        companion::ShowInfo("一時パスの取得に失敗");
        return 1;
    }
    const std::string nativeTemp = winfs::NativePath(temp);
    TGZipLibrary gzip;
    if (!gzip.Load(own)) {
        removePrivateFolder(temp);
        companion::ShowInfo((std::string("gzip.dllを読み込めません\n") + gzip.Error()).c_str());
        return 1;
    }
    // Only a completely unpacked Setup is ever started.
    if (!gzip.Decompress(own + "Setup.gz", temp + "Setup.exe")) {
        removePrivateFolder(temp);
        companion::ShowInfo("Setup.gzを解凍できません");
        return 1;
    }
    if (!::CopyFile((own + "gzip.dll").c_str(), (temp + "gzip.dll").c_str(), FALSE)) {
        removePrivateFolder(temp);
        companion::ShowInfo("gzip.dllをコピーできません");
        return 1;
    }
    // The arguments go on as they came, one by one.
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string why;
    if (!winfs::SetPermissions(temp + "Setup.exe", 0755) ||
        !winproc::StartProgram(nativeTemp + "Setup.exe", args, nativeTemp, &why,
                               [temp] { removeAfterSetup(temp); })) {
        removePrivateFolder(temp);
        companion::ShowInfo((std::string("Setup.exeを起動できません\n") + why).c_str());
        return 1;
    }
    return 0;
}
