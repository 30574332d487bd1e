/*
 * Reads each folder record: ID at offset 0, 260-byte text at 4.
 */
#include "CreateFolderTaskList.h"

void TCreateFolderTask::Read(const char* p) {
    FolderID = taskrecord::ReadInt32(p);
    taskrecord::ReadText(Folder, sizeof Folder, p + 4);
}

bool TCreateFolderTaskList::LoadFromFile(const AnsiString& Path) { return ReadRecords(Path); }
