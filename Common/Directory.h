// Well-known folders, folder trees and the deletion of a whole tree.
#pragma once
#include "FileIO.h"

class TDirectory : public TFileIO {
public:
    AnsiString ClassName() const override { return "TDirectory"; }

    // The Windows folder + "/" (a folder of the user's on this platform).
    AnsiString GetWindowsFolder() const;
    // The system folder + "/".
    AnsiString GetSystemFolder() const;
    // The temporary folder as the system reports it, else the Windows
    // folder + "Temp/" ("" when there is neither); created when missing.
    AnsiString GetTempFolder() const;
    // The shell's folder for a CSIDL_* identifier + "/"; "" when the shell
    // has none.
    AnsiString GetSpecialFolder(int csidl) const;
    // Creates the folder and every missing folder above it; false when a
    // creation failed. The walk up stops at the root, at an existing
    // folder, or where a relative path has no parent left.
    bool CreateFolderTree(const AnsiString& path) const;
    // The root and every folder below it, each after its parent. A linked
    // folder below the root is listed but not entered.
    void GetSubfolders(const AnsiString& root, TStrings* list) const;
    // Deletes the whole tree. Read-only files stay, and so do their
    // folders; nothing is reported. Symbolic links are removed, never
    // followed: a linked root goes as a link, and the tree a link points to
    // is left alone.
    void DeleteDirectory(const AnsiString& root) const;
};
