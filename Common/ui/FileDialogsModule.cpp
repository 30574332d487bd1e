/*
 * Wraps one open dialog and one save dialog owned by a TFileDialogs component. OpenFile and
 * SaveFile set the title, filter, default extension and folder on their dialog before each run,
 * and return the chosen path or an empty string. FileDialogsOrOwn returns the global FileDialogs.
 * When that is null, it returns a new ownerless instance kept alive by the caller's unique_ptr.
 */
#include "FileDialogsModule.h"

#include "SpecialFolders.h"
#include "WinFiles.h"

TFileDialogs* FileDialogs = nullptr;

TFileDialogs* FileDialogsOrOwn(std::unique_ptr<TFileDialogs>& own) {
    if (FileDialogs) return FileDialogs;
    // Has no owner component, so only the caller's unique_ptr frees it.
    own.reset(new TFileDialogs(nullptr));
    return own.get();
}

TFileDialogs::TFileDialogs(TComponent* AOwner) : TComponent(AOwner) {
    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->Name = "OpenDialog1";
    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->Name = "SaveDialog1";
}

AnsiString TFileDialogs::OpenFile(const AnsiString& Title, const AnsiString& Filter, const AnsiString& DefExt,
                                  const AnsiString& InitialDir) {
    OpenDialog1->Title = Title;
    OpenDialog1->Filter = Filter;
    OpenDialog1->DefaultExt = DefExt;
    // If DocumentsFolder fails too, InitialDir ends up empty.
    OpenDialog1->InitialDir = InitialDir.IsEmpty() ? DocumentsFolder() : InitialDir;
    // No file picked before (for another window) is offered again.
    OpenDialog1->FileName = "";
    if (!OpenDialog1->Execute()) return "";
    return OpenDialog1->FileName;
}

AnsiString TFileDialogs::SaveFile(const AnsiString& Title, const AnsiString& Filter, const AnsiString& DefExt,
                                  const AnsiString& InitialDir) {
    SaveDialog1->Title = Title;
    SaveDialog1->Filter = Filter;
    SaveDialog1->DefaultExt = DefExt;
    SaveDialog1->InitialDir = InitialDir.IsEmpty() ? DocumentsFolder() : InitialDir;
    SaveDialog1->FileName = "";
    // Options is a set, so adding the same flags on every call changes nothing after the first
    // time.
    SaveDialog1->Options << ofOverwritePrompt << ofHideReadOnly << ofNoChangeDir;
    if (!SaveDialog1->Execute()) return "";
    return SaveDialog1->FileName;
}

AnsiString TFileDialogs::DocumentsFolder() {
    char path[MAX_PATH + 1] = {0};
    if (!SHGetSpecialFolderPath(nullptr, path, CSIDL_PERSONAL, FALSE)) return "";
    AnsiString folder(path);
    // Adds "/" unless the path already ends in one; for example, "/home/u/Documents" becomes
    // "/home/u/Documents/". A failed lookup returns "" instead.
    if (folder.IsEmpty() || folder[folder.Length()] != '/') folder += "/";
    return folder;
}
