// TCreateShortcutTaskList: the shortcuts an install creates
// ("atShorcutTasks.tmp"), 1540-byte records.
#pragma once
#include "TaskRecordList.h"

class TStringList;
class TTWDirectory;

struct TCreateShortcutTask {
    static constexpr int Size = 1540;
    char Folder[256];       // may hold a path macro
    char FileName[256];     // shortcut file name with its extension
    char Target[256];       // may hold a path macro
    char Arguments[256];    // used unchanged
    char WorkFolder[256];   // may hold a path macro
    char Description[256];  // used unchanged
    TCreateShortcutTask* Next;
    void Read(const char* p);
};

class TCreateShortcutTaskList : public TTaskRecordList<TCreateShortcutTask> {
public:
    // The folders are expanded with Directory (not owned).
    explicit TCreateShortcutTaskList(const TTWDirectory* Directory);
    AnsiString ClassName() const override { return "TCreateShortcutTaskList"; }

    // Clears the list, then one record per whole record of the file. False
    // when the file cannot be opened (the list then empty).
    bool LoadFromFile(const AnsiString& Path);
    // The text holds the macro text of the folder id.
    bool HasFolderMacro(const AnsiString& Text, int FolderID) const;
    // Some record's folder holds the macro text of the folder id.
    bool HasShortcutsIn(int FolderID) const;
    // Creates, in list order, the shortcut of every record whose folder
    // holds the macro text of the folder id and whose target exists, its
    // folder made with the missing folders above it; a missing target
    // creates nothing and tells nothing. The path of every
    // shortcut written is added to Written when one is given.
    void CreateShortcutsIn(int FolderID, TStringList* Written = nullptr);

private:
    const TTWDirectory* directory_;
};
