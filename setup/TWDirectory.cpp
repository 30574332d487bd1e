/*
 * Maps path macros to this machine's folders. The constructor indexes the macro table by folder
 * id, FindMacro finds the first "<name>" of a text, FolderOf picks the folder for that id, and
 * ExpandMacro substitutes it. The install folder is shared state: until SetInstallDir runs,
 * expanding its macro fails. The information-root helpers build on the program-files macro, and
 * InformationFolderName checks a record path against that root on resolved paths.
 */
#include "TWDirectory.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "FileSystem.h"
#include "Forms.h"
#include "SpecialFolders.h"
#include "SysUtils.h"

namespace {

struct MacroName {
    int id;
    const char* name;
};

// Ids missing from the table (12 to 15, 28, 35 to 99, and those above 103) keep an empty name, so
// no macro reaches them.
const MacroName kMacroNames[] = {
    {0, "DESKTOP_DIR"},
    {1, "INTERNET_DIR"},
    {2, "PROGRAMS_DIR"},
    {3, "CONTROLS_DIR"},
    {4, "PRINTERS_DIR"},
    {5, "PERSONAL_DIR"},
    {6, "FAVORITES_DIR"},
    {7, "STARTUP_DIR"},
    {8, "RECENT_DIR"},
    {9, "SENDTO_DIR"},
    {10, "BITBUCKET_DIR"},
    {11, "STARTMENU_DIR"},
    {16, "DESKTOPDIRECTORY_DIR"},
    {17, "DRIVES_DIR"},
    {18, "NETWORK_DIR"},
    {19, "NETHOOD_DIR"},
    {20, "FONTS_DIR"},
    {21, "TEMPLATES_DIR"},
    {22, "COMMON_STARTMENU_DIR"},
    {23, "COMMON_PROGRAMS_DIR"},
    {24, "COMMON_STARTUP_DIR"},
    {25, "COMMON_DESKTOPDIRECTORY"},
    {26, "APPDATA_DIR"},
    {27, "PRINTHOOD_DIR"},
    {29, "ALTSTARTUP_DIR"},
    {30, "COMMON_ALTSTARTUP_DIR"},
    {31, "COMMON_FAVORITES_DIR"},
    {32, "INTERNET_CACHE_DIR"},
    {33, "COOKIES_DIR"},
    {34, "HISTORY_DIR"},
    {100, "INSTALL_DIR"},
    {101, "WIN_DIR"},
    {102, "WINSYS_DIR"},
    {103, "PROGRAMFILES_DIR"},
};

// The real on-disk path of a folder (links resolved); "" when it has none.
std::string realFolder(const AnsiString& folder) {
    // A path with no native form gives "" rather than the resolution of an empty path.
    const std::string native = winfs::NativePath(folder.std());
    if (native.empty()) return std::string();
    return winfs::NativeResolvedPath(native);
}

// Every pair of "/" made one, in a single pass from the left.
AnsiString collapseSlashes(const AnsiString& text) {
    return StringReplace(text, "//", "/", rfReplaceAll);
}

}  // namespace

TTWDirectory::TTWDirectory() {
    for (const MacroName& m : kMacroNames) macroNames_[m.id] = m.name;
}

int TTWDirectory::FindMacro(const AnsiString& text) const {
    // Pos is 1-based and gives 0 when the character is absent. For "<DESKTOP_DIR>/x", p is 1 and q
    // is 13, so the name is the 11 characters between them.
    int p = text.Pos("<");
    int q = text.Pos(">");
    if (p >= q) return -1;
    AnsiString name = text.SubString(p + 1, q - p - 1);
    for (int id = 0; id < MacroCount; ++id) {
        // Empty slots are skipped, so "<>", whose name is empty, gives -1.
        if (!macroNames_[id].IsEmpty() && macroNames_[id] == name) return id;
    }
    return -1;
}

AnsiString TTWDirectory::FolderOf(int id, bool& ok) const {
    ok = true;
    if (id < InstallDirId) return GetSpecialFolder(id);
    switch (id) {
    case InstallDirId:
        ok = installDirSet_;
        return installDir_;
    case WindowsDirId:
        return GetWindowsFolder();
    case SystemDirId:
        return GetSystemFolder();
    case ProgramFilesDirId:
        return GetSpecialFolder(CSIDL_PROGRAM_FILES);
    default:
        return AnsiString();
    }
}

AnsiString TTWDirectory::ExpandMacro(const AnsiString& text) const {
    int id = FindMacro(text);
    if (id < 0) return text;
    bool ok = true;
    AnsiString folder = FolderOf(id, ok);
    if (!ok) {
        Application->MessageBox("内部エラー not called SetInstallDirCalled", "", MB_ICONINFORMATION);
        return AnsiString();
    }
    // Only the first macro's text is replaced and any other macro stays. With the install folder
    // "/opt/app/", "<INSTALL_DIR>/bin" becomes "/opt/app//bin" and is then collapsed to
    // "/opt/app/bin".
    return collapseSlashes(StringReplace(text, GetMacroText(id), folder, rfReplaceAll));
}

AnsiString TTWDirectory::ExpandFolder(const AnsiString& text) const {
    AnsiString folder = ExpandMacro(text);
    // A failed expansion (or a macro of a folder the shell does not have)
    // stays empty: a lone "/" would name the root.
    if (folder.IsEmpty()) return folder;
    return IncludeTrailingBackslash(folder);
}

bool TTWDirectory::ExpandPathInPlace(char* field, std::size_t size) const {
    if (!field || size == 0) return false;
    // strnlen bounds the read by size, so a field without a NUL is taken whole.
    AnsiString text(field, static_cast<int>(strnlen(field, size)));
    // A field with no known macro is left as it is and counts as success.
    if (FindMacro(text) < 0) return true;
    AnsiString expanded = ExpandMacro(text);
    // The result may have at most size-1 characters, leaving room for its NUL: 255 for a 256-byte
    // field.
    if (expanded.IsEmpty() || static_cast<std::size_t>(expanded.Length()) >= size) return false;
    // The NUL is copied too; the bytes after it keep their old contents.
    std::memcpy(field, expanded.c_str(), expanded.Length() + 1);
    return true;
}

void TTWDirectory::SetInstallDir(const AnsiString& folder) {
    // Stored with a trailing "/", so every expansion of the install-folder macro ends in one.
    installDir_ = IncludeTrailingBackslash(folder);
    installDirSet_ = true;
}

AnsiString TTWDirectory::GetMacroText(int id) const {
    if (id < 0 || id >= MacroCount || macroNames_[id].IsEmpty()) return AnsiString();
    return "<" + macroNames_[id] + ">";
}

AnsiString TTWDirectory::GetProgramRoot() const {
    return IncludeTrailingBackslash(ExpandMacro(GetMacroText(ProgramFilesDirId)) + "/Tarrow/");
}

AnsiString TTWDirectory::GetInformationRoot() const { return GetProgramRoot() + "Installation Information/"; }

AnsiString TTWDirectory::GetInformationFolder(const AnsiString& product) const {
    return GetInformationRoot() + product + "/";
}

bool TTWDirectory::IsMacroOnly(const AnsiString& text) const {
    AnsiString t = ExcludeTrailingBackslash(text);
    int n = t.Length();
    // AnsiString indexing is 1-based: "<DESKTOP_DIR>/" gives true and "<INSTALL_DIR>/bin" gives
    // false.
    return n > 0 && t[1] == '<' && t[n] == '>';
}

AnsiString TTWDirectory::InformationFolderName(const AnsiString& recordPath) const {
    // Only an absolute path is accepted.
    if (recordPath.IsEmpty() || recordPath[1] != '/') return AnsiString();
    const AnsiString folder = ExtractFilePath(recordPath);
    // The last name of the record's folder: "/r/Foo/Setup.utk" gives "Foo".
    const AnsiString name = ExtractFileName(ExcludeTrailingPathDelimiter(folder));
    if (name.IsEmpty() || name == "." || name == "..") return AnsiString();
    const std::string real = realFolder(folder);
    const std::string root = realFolder(GetInformationRoot());
    // The resolved folder must equal the resolved root plus exactly one name; if either resolution
    // fails, the result is "".
    if (real.empty() || root.empty() || real != root + "/" + winfs::NativePath(name.std())) return AnsiString();
    return name;
}

int TTWDirectory::CountInformationEntries() const {
    TStringList folders;
    GetFolderList(GetInformationRoot(), &folders, false);
    return folders.Count;
}
