/*
 * Runs the open and save dialogs through the current dialog host.
 */
#include "Dialogs.h"

#include "DialogHost.h"

bool TOpenDialog::Execute() {
    // The host works on a copy, so FileName stays unchanged when the dialog is cancelled.
    AnsiString chosen = FileName;
    if (!CurrentDialogHost().OpenFile(Title, Filter, DefaultExt, InitialDir, chosen)) return false;
    FileName = chosen;
    return true;
}

bool TSaveDialog::Execute() {
    AnsiString chosen = FileName;
    if (!CurrentDialogHost().SaveFile(Title, Filter, DefaultExt, InitialDir, Options.Contains(ofOverwritePrompt),
                                      chosen))
        return false;
    FileName = chosen;
    return true;
}
