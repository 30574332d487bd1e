#include "KXUserData.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DataDir.h"
#include "FileHandle.h"
#include "FileSystem.h"
#include "Forms.h"
#include "Registry.h"
#include "SpecialFolders.h"

namespace {

AnsiString withSlash(const AnsiString& dir) {
    if (dir.IsEmpty() || dir[dir.Length()] != '/') return dir + "/";
    return dir;
}

// Creates the folder and every missing one above it, private to the user.
bool makeFolders(const std::string& cp932Dir) {
    std::string path;
    size_t at = 0;
    while (at <= cp932Dir.size()) {
        size_t slash = cp932Dir.find('/', at);
        if (slash == std::string::npos) slash = cp932Dir.size();
        path = cp932Dir.substr(0, slash);
        at = slash + 1;
        if (path.empty()) continue;
        winfs::FileStatus st;
        if (winfs::StatusOf(path, st)) {
            if (!st.isFolder) {
                errno = ENOTDIR;
                return false;
            }
            continue;
        }
        if (!winfs::MakeFolder(path, 0700) && errno != EEXIST) return false;
    }
    return true;
}

AnsiString reason(const std::string& what, const std::string& path, int error) {
    return AnsiString(what + ": " + path + " (" + std::strerror(error) + ")");
}

bool copyFolder(const std::string& src, const std::string& dst, AnsiString& error) {
    if (!makeFolders(dst)) {
        error = reason("フォルダを作成できません", dst, errno);
        return false;
    }
    std::vector<std::string> names;
    if (!winfs::ListFolder(src, names)) {
        error = reason("フォルダを読み込めません", src, errno);
        return false;
    }
    for (const std::string& name : names) {
        if (name == "." || name == "..") continue;
        const std::string from = src + "/" + name;
        const std::string to = dst + "/" + name;
        winfs::FileStatus st;
        if (!winfs::LinkStatusOf(from, st)) continue;
        if (st.isFolder) {
            if (!copyFolder(from, to, error)) return false;
            continue;
        }
        if (!st.isRegular) continue;
        // The user's file, whatever it holds, stays as it is.
        winfs::FileStatus present;
        if (winfs::LinkStatusOf(to, present)) continue;
        std::string bytes;
        if (!winfs::ReadWholeFile(from, bytes)) {
            error = reason("ファイルを読み込めません", from, errno);
            return false;
        }
        winfs::ReplacementFile file;
        if (!file.Create(to) || !file.Write(bytes) || !file.Commit()) {
            error = reason("ファイルを書き込めません", to, errno);
            return false;
        }
    }
    return true;
}

// Strips the trailing "/" (not of the root).
std::string bare(const AnsiString& dir) {
    std::string s = dir.std();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

AnsiString UserDataFolder() {
    const std::string base = winfs::XdgBaseFolder("XDG_DATA_HOME", ".local/share");
    if (base.empty()) return AnsiString();
    return AnsiString(winfs::SystemPath(base + "/Corvane/Data/"));
}

bool CopyShippedData(const AnsiString& Shipped, const AnsiString& Dest, AnsiString& Error) {
    Error = "";
    return copyFolder(bare(Shipped), bare(Dest), Error);
}

AnsiString PrepareDefaultDataFolder(TDataDir* DataDir, const AnsiString& ProgramFolder) {
    const AnsiString userFolder = UserDataFolder();
    bool named = false;
    {
        TRegistry reg;
        reg.RootKey = HKEY_CURRENT_USER;
        if (reg.OpenKeyReadOnly(DataDir->GetRegistryKey())) {
            named = reg.ValueExists("DataPath") && !reg.ReadString("DataPath").IsEmpty();
            reg.CloseKey();
        }
    }
    if (named || userFolder.IsEmpty()) return userFolder;
    // The Linux form of "program folder + Data\": the user's own copy of
    // the shipped data folder, which itself is never written.
    AnsiString error;
    if (!CopyShippedData(withSlash(ProgramFolder) + "Data/", userFolder, error)) {
        Application->MessageBox(
            (AnsiString("既定のデータフォルダを用意できませんでした。\n") + error).c_str(), "", MB_OK | MB_ICONINFORMATION);
        // An empty value keeps the folder unnamed (the check does not
        // record the default over it), so the next start copies again
        // unless the user chooses a folder now.
        TRegistry reg;
        reg.RootKey = HKEY_CURRENT_USER;
        if (reg.OpenKey(DataDir->GetRegistryKey(), true)) {
            reg.WriteString("DataPath", "");
            reg.CloseKey();
        }
        return userFolder;
    }
    DataDir->SetDataPath(userFolder);
    return userFolder;
}
