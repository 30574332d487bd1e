// TCopyFileTaskList: the files an install copies ("atCopyFileTasks.tmp"),
// 148-byte records.
#pragma once
#include "TaskRecordList.h"

struct TCopyFileTask {
    static constexpr int Size = 148;
    // Overwrite rules: never replace an existing file; replace it only
    // when the source is not older; any other value always replaces.
    static constexpr std::int16_t NeverReplace = 0;
    static constexpr std::int16_t ReplaceIfNotOlder = 1;

    std::int32_t FolderID;  // the folder record the file goes into
    char Source[64];        // a file unpacked into Setup's folder
    char Destination[64];   // name inside the folder
    std::int16_t Overwrite;
    TCopyFileTask* Next;
    void Read(const char* p);
};

class TCopyFileTaskList : public TTaskRecordList<TCopyFileTask> {
public:
    AnsiString ClassName() const override { return "TCopyFileTaskList"; }
    // Appends the file's records to the list (a second load appends them
    // again). False when the file cannot be opened.
    bool LoadFromFile(const AnsiString& Path);
};
