/*
 * Folder helpers on paths ending in "/": lookup of system and special folders, creation of missing
 * ancestor folders, a listing of a folder tree, and deletion of a tree deepest folder first.
 */
#include "Directory.h"

#include <vector>

#include "FileCtrl.h"
#include "FileSystem.h"
#include "Forms.h"
#include "SpecialFolders.h"
#include "SysUtils.h"
#include "WinFiles.h"

AnsiString TDirectory::GetWindowsFolder() const {
    char buf[MAX_PATH];
    UINT n = GetWindowsDirectory(buf, MAX_PATH);
    // An n at or above MAX_PATH means the path did not fit the buffer.
    if (n == 0 || n >= MAX_PATH) return AnsiString();
    return AnsiString(buf) + "/";
}

AnsiString TDirectory::GetSystemFolder() const {
    char buf[MAX_PATH];
    UINT n = GetSystemDirectory(buf, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return AnsiString();
    return AnsiString(buf) + "/";
}

AnsiString TDirectory::GetTempFolder() const {
    AnsiString folder;
    char buf[MAX_PATH];
    DWORD n = GetTempPath(MAX_PATH, buf);
    if (n > 0 && n < MAX_PATH) {
        folder = buf;
    } else {
        AnsiString windows = GetWindowsFolder();
        if (windows.IsEmpty()) return AnsiString();
        folder = windows + "Temp/";
    }
    if (!DirectoryExists(folder)) CreateFolderTree(folder);
    return folder;
}

AnsiString TDirectory::GetSpecialFolder(int csidl) const {
    char buf[MAX_PATH];
    if (!SHGetSpecialFolderPath(nullptr, buf, csidl, FALSE)) return AnsiString();
    return AnsiString(buf) + "/";
}

bool TDirectory::CreateFolderTree(const AnsiString& path) const {
    std::vector<AnsiString> missing;
    AnsiString current = path;
    // Missing folders are gathered from the deepest up, then created outermost first so that each
    // parent exists before its child. A failed creation makes the result false, but the remaining
    // folders are still tried.
    while (current != "/" && !DirectoryExists(current)) {
        missing.push_back(current);
        AnsiString parent = ExtractParentPath(current);
        // A relative path runs out of parents; a path such as '/a//' is its
        // own parent.
        if (parent.IsEmpty() || parent == current) break;
        current = parent;
    }
    bool ok = true;
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (!CreateDir(*it)) ok = false;
    }
    return ok;
}

void TDirectory::GetSubfolders(const AnsiString& root, TStrings* list) const {
    list->Clear();
    list->Add(root);
    TStringList sub;
    // list grows while it is walked: each folder's subfolders are inserted right after it, so
    // every folder below root is listed once. A symbolic link other than root is listed but not
    // opened.
    for (int i = 0; i < list->Count; ++i) {
        AnsiString folder = list->Strings[i];
        if (i > 0 && winfs::IsSymLink(folder.std())) continue;
        GetFolderList(folder, &sub, true);
        for (int k = 0; k < sub.Count; ++k) list->Insert(i + 1 + k, sub.Strings[k]);
        Application->ProcessMessages();
    }
}

void TDirectory::DeleteDirectory(const AnsiString& root) const {
    if (winfs::IsSymLink(root.std())) {
        ::DeleteFile(ExcludeTrailingBackslash(root));
        return;
    }
    TStringList list;
    GetSubfolders(root, &list);
    // After sorting, a path comes after its parent's, so walking backward empties and removes
    // children before parents. A linked folder is removed as a link, without touching the files of
    // its target.
    list.Sort();
    for (int i = list.Count - 1; i >= 0; --i) {
        AnsiString folder = list.Strings[i];
        if (winfs::IsSymLink(folder.std())) {
            ::DeleteFile(ExcludeTrailingBackslash(folder));
            continue;
        }
        DeleteFiles(folder);
        RemoveDir(folder);
    }
}
