/*
 * Keeps the uninstall path list as 260-byte records: it is read through the shared record reader,
 * extended by Append and saved back whole.
 */
#include "TWUninstallFileList.h"

#include <cstring>

#include "FileSystem.h"

void TUninstallFile::Read(const char* p) { taskrecord::ReadText(Path, sizeof Path, p); }

bool TTWUninstallFileList::LoadFromFile(const AnsiString& Path) {
    Clear();
    return ReadRecords(Path);
}

char* TTWUninstallFileList::Append() { return AppendRecord()->Path; }

bool TTWUninstallFileList::SaveToFile(const AnsiString& Path) const {
    std::string data;
    for (TUninstallFile* r = Head; r != Tail; r = r->Next) {
        // Zero-initialised, so bytes 256 to 259 are written as zero, and Path is copied whole,
        // including any bytes after its NUL.
        char record[TUninstallFile::Size] = {};
        std::memcpy(record, r->Path, sizeof r->Path);
        data.append(record, sizeof record);
    }
    return winfs::ReplaceFileContents(Path.std(), data);
}
