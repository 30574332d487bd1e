#include "UninstallExe.h"

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "FileSystem.h"
#include "Forms.h"
#include "Resources.h"
#include "ShellApi.h"
#include "SysUtils.h"
#include "TWDirectory.h"

AnsiString TUninstallExe::GetUninstallExePath() const {
    AnsiString windows = GetWindowsFolder();
    if (windows.IsEmpty()) return AnsiString();
    return windows + RemoverName;
}

bool TUninstallExe::CreateUninstaExeFile() const {
    std::string_view program;
    if (!winres::FindResourceData("EXE", "IDR_UNINST_EXE", program)) {
        ShowMessage("Resource Name Not Found!");
        return false;
    }
    const AnsiString path = GetUninstallExePath();
    if (path.IsEmpty() || !winfs::ReplaceFileContents(path.std(), program) ||
        !winfs::SetPermissions(path.std(), 0755)) {
        // The caller tells why (a full disk) from the error of the write.
        const int error = errno;
        Application->MessageBox("TInstallExecute::CreateUninstaExeFile ファイルの作成に失敗", "",
                                MB_OK | MB_ICONINFORMATION);
        errno = error;
        return false;
    }
    return true;
}

bool TUninstallExe::StartRemover(const AnsiString& path, const std::vector<AnsiString>& roots, bool parentToo,
                                 bool removeSelf, const std::vector<AnsiString>& emptied,
                                 const AnsiString& lock) const {
    if (path.IsEmpty() || path.Pos("\"") > 0) return false;
    for (const AnsiString& root : roots)
        if (root.IsEmpty() || root.Pos("\"") > 0) return false;
    for (const AnsiString& folder : emptied)
        if (folder.IsEmpty() || folder.Pos("\"") > 0) return false;
    if (lock.Pos("\"") > 0) return false;
    const AnsiString remover = GetUninstallExePath();
    if (remover.IsEmpty()) return false;
    AnsiString parameters = "\"" + path + "\" " + DelayOption;
    for (const AnsiString& root : roots) parameters += " -r\"" + root + "\"";
    if (parentToo) parameters += " -p";
    if (removeSelf) parameters += " -s";
    for (const AnsiString& folder : emptied) parameters += " -e\"" + folder + "\"";
    if (!lock.IsEmpty()) parameters += " -l\"" + lock + "\"";
    return ShellExecute(nullptr, "open", remover.c_str(), parameters.c_str(), nullptr, SW_SHOWNORMAL) > 32;
}

void TUninstallExe::RemoveSetupFiles() const {
    const AnsiString setup = Application->ExeName;
    if (setup.IsEmpty()) return;
    StartRemover(setup);
    StartRemover(ExtractFilePath(setup) + "gzip.dll");
}

void TUninstallExe::RemoveRecordFolder(const AnsiString& recordPath, const TTWDirectory& folders,
                                       bool programFilesMade, const std::vector<AnsiString>& Emptied,
                                       const AnsiString& Lock) const {
    if (recordPath.IsEmpty()) return;
    // Only an information folder is Setup's to remove: a record anywhere
    // else would hand over a folder of the user's.
    if (folders.InformationFolderName(recordPath).IsEmpty()) {
        Application->MessageBox(
            (AnsiString("アンインストール情報がインストール情報フォルダの中にないため、フォルダを削除しません。") +
             "\r\n" + recordPath)
                .c_str(),
            "", MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The program root may hold what the install did not write (the user's
    // data among it): only the information folders are Setup's own, and the
    // program root goes only when it holds nothing but the information root.
    // The program files go with the uninstall's path list.
    AnsiString folder = ExtractFilePath(recordPath);
    const bool last = folders.CountInformationEntries() == 1;
    if (last) {
        folder = folders.GetInformationRoot();
        const AnsiString root = folders.GetProgramRoot();
        std::vector<std::string> names;
        if (!root.IsEmpty() && winfs::ListFolder(root.std(), names)) {
            std::vector<std::string> entries;
            for (const std::string& n : names)
                if (n != "." && n != "..") entries.push_back(n);
            if (entries.size() == 1 && root + AnsiString(entries[0]) + "/" == folder) folder = root;
        }
    }
    StartRemover(folder, {folders.GetProgramRoot(), folders.GetInformationRoot()},
                 programFilesMade && folder == folders.GetProgramRoot(), last, Emptied, Lock);
}
