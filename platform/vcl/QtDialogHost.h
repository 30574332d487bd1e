// The program's dialog host: real Qt message boxes.
#pragma once
#include "DialogHost.h"

class QtDialogHost : public DialogHost {
public:
    int MessageBox(const AnsiString& text, const AnsiString& caption, UINT flags) override;
    bool SelectFolder(const AnsiString& title, const AnsiString& startFolder, AnsiString& folder) override;
    bool OpenFile(const AnsiString& title, const AnsiString& filter, const AnsiString& defaultExt,
                  const AnsiString& initialDir, AnsiString& fileName) override;
    bool SaveFile(const AnsiString& title, const AnsiString& filter, const AnsiString& defaultExt,
                  const AnsiString& initialDir, bool overwritePrompt, AnsiString& fileName) override;
    bool PrintDialog(QPrinter* printer, PrintDialogChoice& choice) override;
};

// Installs the Qt host and the Qt event pump as Application->MessagePump,
// lets the Qt event loop run what threads hand over (InstallQtSynchronize)
// and loads Qt's Japanese texts (InstallQtTranslations).
void InstallQtPlatform();

// Loads Qt's own Japanese translations (the standard buttons, the file and
// print dialogs) from Qt's translation folder, once; false when they are
// not installed (package qt6-translations-l10n), and Qt's texts stay English.
bool InstallQtTranslations();
