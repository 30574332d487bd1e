// TFileDialogs: the open and save dialogs every window asks for files
// with. The program keeps one instance (FileDialogs), so the dialogs keep
// their options from one use to the next.
#pragma once
#include <memory>

#include "Component.h"
#include "Dialogs.h"

class TFileDialogs : public TComponent {
public:
    explicit TFileDialogs(TComponent* AOwner);
    AnsiString ClassName() const override { return "TFileDialogs"; }

    // The open dialog with the title, filter ("説明|*.ext|..."), default
    // extension and initial folder (DocumentsFolder when empty). It starts
    // there with no file chosen (never the one picked the last time, which
    // Enter would take again). The chosen path, or "" when the user cancels.
    AnsiString OpenFile(const AnsiString& Title, const AnsiString& Filter, const AnsiString& DefExt,
                        const AnsiString& InitialDir);
    // The same with the save dialog, whose name field starts empty and
    // which asks before an existing file is overwritten.
    AnsiString SaveFile(const AnsiString& Title, const AnsiString& Filter, const AnsiString& DefExt,
                        const AnsiString& InitialDir);
    // The user's documents folder with a "/" appended.
    AnsiString DocumentsFolder();

    TOpenDialog* OpenDialog1;
    TSaveDialog* SaveDialog1;
};

extern TFileDialogs* FileDialogs;

// The program's FileDialogs; where there is none, a fresh instance put in
// own, which frees it when the caller is done.
TFileDialogs* FileDialogsOrOwn(std::unique_ptr<TFileDialogs>& own);
