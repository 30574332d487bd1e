// TCreateFolderTaskList: the folders an install creates
// ("atCreateFolderTasks.tmp"), 268-byte records.
#pragma once
#include "TaskRecordList.h"

struct TCreateFolderTask {
    static constexpr int Size = 268;
    std::int32_t FolderID;  // named by the copy records; 100 is the install folder
    char Folder[260];       // folder text (may hold a path macro)
    TCreateFolderTask* Next;
    void Read(const char* p);
};

class TCreateFolderTaskList : public TTaskRecordList<TCreateFolderTask> {
public:
    static constexpr int InstallFolderID = 100;
    AnsiString ClassName() const override { return "TCreateFolderTaskList"; }
    // Appends the file's records to the list (a second load appends them
    // again). False when the file cannot be opened.
    bool LoadFromFile(const AnsiString& Path);
};
