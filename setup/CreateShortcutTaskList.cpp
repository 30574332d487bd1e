/*
 * Reads shortcut records from a task file and creates the shortcuts that belong to one folder id.
 * A record belongs to an id when its folder text holds that id's macro text; HasFolderMacro makes
 * this test for both HasShortcutsIn and CreateShortcutsIn. The folder, target and work-folder
 * macros are expanded through the directory object given at construction.
 */
#include "CreateShortcutTaskList.h"

#include "Classes.h"
#include "Link.h"
#include "SysUtils.h"
#include "TWDirectory.h"

// The six text fields lie 256 bytes apart, so a field's offset is its index times 256, from 0 for
// Folder to 1280 for Description.
void TCreateShortcutTask::Read(const char* p) {
    taskrecord::ReadText(Folder, sizeof Folder, p);
    taskrecord::ReadText(FileName, sizeof FileName, p + 256);
    taskrecord::ReadText(Target, sizeof Target, p + 512);
    taskrecord::ReadText(Arguments, sizeof Arguments, p + 768);
    taskrecord::ReadText(WorkFolder, sizeof WorkFolder, p + 1024);
    taskrecord::ReadText(Description, sizeof Description, p + 1280);
}

TCreateShortcutTaskList::TCreateShortcutTaskList(const TTWDirectory* Directory) : directory_(Directory) {}

bool TCreateShortcutTaskList::LoadFromFile(const AnsiString& Path) {
    Clear();
    return ReadRecords(Path);
}

bool TCreateShortcutTaskList::HasFolderMacro(const AnsiString& Text, int FolderID) const {
    if (!directory_) return false;
    AnsiString macro = directory_->GetMacroText(FolderID);
    // An empty macro text would be found in every text, so an id without macro text matches no
    // record.
    return !macro.IsEmpty() && Text.Pos(macro) > 0;
}

bool TCreateShortcutTaskList::HasShortcutsIn(int FolderID) const {
    for (TCreateShortcutTask* r = Head; r != Tail; r = r->Next)
        if (HasFolderMacro(r->Folder, FolderID)) return true;
    return false;
}

void TCreateShortcutTaskList::CreateShortcutsIn(int FolderID, TStringList* Written) {
    for (TCreateShortcutTask* r = Head; r != Tail; r = r->Next) {
        if (!HasFolderMacro(r->Folder, FolderID)) continue;
        // The folder is expanded and made before the target is checked.
        AnsiString folder = directory_->ExpandFolder(r->Folder);
        // With its missing parents (a fresh home has no program-menu
        // folder yet); a failure shows when the shortcut is written.
        directory_->CreateFolderTree(folder);
        AnsiString target = directory_->ExpandPath(r->Target);
        AnsiString workFolder = directory_->ExpandFolder(r->WorkFolder);
        if (!FileExists(target)) continue;
        TLink link;
        const AnsiString path = folder + r->FileName;
        // A path is listed only when the link reports S_OK_, so Written holds only the shortcuts
        // actually written.
        if (link.CreateLink(path, target, r->Arguments, workFolder, r->Description) == TLink::S_OK_ && Written)
            Written->Add(path);
    }
}
