#include "CopyFileTaskList.h"

void TCopyFileTask::Read(const char* p) {
    FolderID = taskrecord::ReadInt32(p);
    taskrecord::ReadText(Source, sizeof Source, p + 4);
    taskrecord::ReadText(Destination, sizeof Destination, p + 68);
    // Bytes 132 to 139 and the padding after the rule are not read.
    Overwrite = taskrecord::ReadInt16(p + 140);
}

bool TCopyFileTaskList::LoadFromFile(const AnsiString& Path) { return ReadRecords(Path); }
