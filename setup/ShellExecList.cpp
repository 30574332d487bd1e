/*
 * Reads 792-byte action records through the shared record reader and opens one record's file
 * through the shell.
 */
#include "ShellExecList.h"

#include "ShellApi.h"
#include "SysUtils.h"

void TShellExecItem::Read(const char* p) {
    // Bytes 0 to 15 and 784 to 787 are not read.
    taskrecord::ReadText(File, sizeof File, p + 16);
    taskrecord::ReadText(Parameters, sizeof Parameters, p + 272);
    taskrecord::ReadText(Directory, sizeof Directory, p + 528);
}

bool TShellExecList::LoadFromFile(const AnsiString& Path) {
    Clear();
    // A missing file gives false before any read, leaving the list empty.
    if (!FileExists(Path)) return false;
    return ReadRecords(Path);
}

void TShellExecList::RunAction(const TShellExecItem* Item) {
    if (!Item) return;
    ShellExecute(nullptr, "open", Item->File, Item->Parameters, Item->Directory, SW_SHOWNORMAL);
}
