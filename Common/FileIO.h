// File lists, existence tests, sizes and the kind of a file's content.
#pragma once
#include "FileControl.h"

class TFileIO : public TFileControl {
public:
    AnsiString ClassName() const override { return "TFileIO"; }

    // The names (without folder) of the files matching the pattern (the
    // last part may hold "*" and "?"), in the order found; folders are
    // left out. Lets the application process pending messages at the end.
    void GetFileList(const AnsiString& pattern, TStrings* names) const;
    // Every subfolder of the folder but "." and ".."; with fullPath as
    // folder + "/" + name, else the bare name.
    void GetFolderList(const AnsiString& folder, TStrings* names, bool fullPath) const;
    // Something matches the path and the first match is no folder.
    bool FileExists(const AnsiString& path) const;
    // FileExists; a missing file is created empty (a box when that fails).
    // The result tells whether the file existed before the call.
    bool FileExistsEx(const AnsiString& path) const;
    // The path without its trailing "/" names a folder.
    bool DirectoryExists(const AnsiString& path) const;
    // Deletes every file directly in the folder; subfolders stay.
    void DeleteFiles(const AnsiString& folder) const;
    // The size in bytes (64-bit: files pass 2 GiB); 0 when the file cannot
    // be examined (paths longer than 2,047 bytes included).
    long long GetFileSize(const AnsiString& path) const;
    // 0: the file holds a NUL byte; 1: only printable ASCII, CR and LF (an
    // empty file too); 2: anything else; -1: it cannot be opened.
    int GetFileType(const AnsiString& path) const;
};
