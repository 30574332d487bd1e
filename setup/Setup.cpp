// The installer "Setup.exe": installs from the data archive beside it, or
// with "-u" and an uninstall record removes an installed product. Its main
// form is never shown; the program ends when that form closes.
#include <QApplication>

#include "Forms.h"
#include "QtDialogHost.h"
#include "SetupMainForm.h"
#include "SpecialFolders.h"
#include "WinDefs.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InstallQtPlatform();
    Application->ExeName = AnsiString(winfs::ExecutablePath());
    int result = 0;
    try {
        Application->Initialize();
        Application->Title = "Setup";
        Application->CreateForm(setup::Main);
        setup::EndOnTerminateSignal();
        // As Run, without showing the main form.
        Application->QuitHook = [] { QCoreApplication::exit(0); };
        if (!Application->Terminated) QApplication::exec();
        Application->DestroyComponents();
    } catch (const std::exception& e) {
        Application->MessageBox(e.what(), Application->Title.c_str(), MB_ICONERROR);
        result = 1;
    }
    setup::Main = nullptr;
    return result;
}
