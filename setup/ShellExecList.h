// TShellExecList: the actions an install runs ("atActionList.tmp"),
// 792-byte records: a file opened with its parameters and working folder.
#pragma once
#include "TaskRecordList.h"

struct TShellExecItem {
    static constexpr int Size = 792;
    char File[256];        // file to open (may hold a path macro)
    char Parameters[256];  // used as they stand
    char Directory[256];   // working folder (may hold a path macro)
    TShellExecItem* Next;
    void Read(const char* p);
};

class TShellExecList : public TTaskRecordList<TShellExecItem> {
public:
    AnsiString ClassName() const override { return "TShellExecList"; }
    // Clears the list; false when the file does not exist or cannot be
    // read; otherwise one record per whole record of the file.
    bool LoadFromFile(const AnsiString& Path);
    // Opens the record's file ("open", its parameters and working folder,
    // shown normally); the result is not examined. Macros are expanded by
    // the caller first.
    void RunAction(const TShellExecItem* Item);
};
