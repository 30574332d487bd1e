// The installer's folders: path macros such as "<INSTALL_DIR>" and
// "<DESKTOP_DIR>" turned into the folders they stand for on this machine,
// and the information folder in which Setup keeps what an installed
// product needs for its removal.
//
// Folders are Shift_JIS paths with "/" between names; every folder a macro
// stands for ends with "/". The Windows special folders are the stand-ins
// of platform/win/SpecialFolders (XDG folders where one fits); the
// program-files folder is its CSIDL_PROGRAM_FILES folder.
#pragma once
#include <cstddef>

#include "Directory.h"

class TTWDirectory : public TDirectory {
public:
    // Macro names indexed by folder id; ids below 100 are the shell's
    // special-folder ids.
    static constexpr int MacroCount = 200;
    static constexpr int InstallDirId = 100;
    static constexpr int WindowsDirId = 101;
    static constexpr int SystemDirId = 102;
    static constexpr int ProgramFilesDirId = 103;
    // The size of a path field in the setup records.
    static constexpr std::size_t PathFieldSize = 256;

    TTWDirectory();
    AnsiString ClassName() const override { return "TTWDirectory"; }

    // The id of the first macro of the text ("<" name ">", the name
    // compared with letter case); -1 when there is none or it is unknown.
    int FindMacro(const AnsiString& text) const;
    // Every occurrence of the text's first macro replaced by its folder,
    // then every "//" made "/". A text without a known macro comes back
    // unchanged. The install-folder macro before SetInstallDir shows an
    // internal-error box and gives "".
    AnsiString ExpandMacro(const AnsiString& text) const;
    AnsiString ExpandPath(const AnsiString& text) const { return ExpandMacro(text); }
    // ExpandMacro with a trailing "/" (doubled "/" collapsed); "" when the
    // expansion is empty, never the root "/".
    AnsiString ExpandFolder(const AnsiString& text) const;
    // ExpandMacro of a NUL-terminated record field of size bytes, copied
    // back into the field. When the result (with its NUL) does not fit,
    // or the expansion failed, the field is left as it was and the result
    // is false.
    bool ExpandPathInPlace(char* field, std::size_t size = PathFieldSize) const;
    // The install folder (id 100), kept with a trailing "/".
    void SetInstallDir(const AnsiString& folder);
    bool IsInstallDirSet() const { return installDirSet_; }
    // "<" + name + ">"; "" for an id without a name.
    AnsiString GetMacroText(int id) const;
    // The program-files folder + "Tarrow/".
    AnsiString GetProgramRoot() const;
    // The program root + "Installation Information/".
    AnsiString GetInformationRoot() const;
    // The information root + product + "/".
    AnsiString GetInformationFolder(const AnsiString& product) const;
    // A bare macro (after one trailing "/" is removed, the text begins
    // with "<" and ends with ">"): a system folder that is never removed.
    bool IsMacroOnly(const AnsiString& text) const;
    // The name of the folder of the information root that holds the
    // record, when the record lies directly in such a folder: the record
    // "<information root>/<name>/Setup.utk" gives name. The record's
    // folder is compared on its real path (links resolved), so neither
    // ".." nor a link leads out of the information root. "" otherwise.
    AnsiString InformationFolderName(const AnsiString& recordPath) const;
    // The number of folders in the information root.
    int CountInformationEntries() const;

private:
    // The folder of an id with its trailing "/"; ok false for the install
    // folder before SetInstallDir.
    AnsiString FolderOf(int id, bool& ok) const;
    AnsiString macroNames_[MacroCount];
    AnsiString installDir_;
    bool installDirSet_ = false;
};
