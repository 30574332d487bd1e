// TTWUninstallFileList: the paths an uninstall removes
// ("atUninstFileList.tmp"), 260-byte records: the path (256) and the link.
// The install fills it and writes it; the uninstall reads it.
#pragma once
#include "TaskRecordList.h"

struct TUninstallFile {
    static constexpr int Size = 260;
    char Path[256];  // a folder may end with "/"
    TUninstallFile* Next;
    void Read(const char* p);
};

class TTWUninstallFileList : public TTaskRecordList<TUninstallFile> {
public:
    AnsiString ClassName() const override { return "TTWUninstallFileList"; }
    // Clears the list, then one record per whole record of the file. False
    // when the file cannot be opened (the list then empty).
    bool LoadFromFile(const AnsiString& Path);
    // A new record at the end: its path field (256 bytes, zero), which the
    // caller fills.
    char* Append();
    // Writes every record whole, in list order (the link slot zero), as
    // the whole file: written aside and renamed in. False when it cannot
    // be written (the old file then unchanged).
    bool SaveToFile(const AnsiString& Path) const;
};
