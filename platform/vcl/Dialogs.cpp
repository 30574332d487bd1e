#include "Dialogs.h"

#include "DialogHost.h"

bool TOpenDialog::Execute() {
    AnsiString chosen = FileName;
    if (!CurrentDialogHost().OpenFile(Title, Filter, DefaultExt, InitialDir, chosen)) return false;
    FileName = chosen;
    return true;
}
