// The help viewer "Help.EXE".
#include <QApplication>

#include "Forms.h"
#include "HelpMain.h"
#include "QtDialogHost.h"
#include "SpecialFolders.h"
#include "VersionBlock.h"

// Declares the version values of the executable through the version-block macros.
CORVANE_VERSION_BLOCK(
    CORVANE_VERSION_VALUE("ProductName", "Lantern")
    CORVANE_VERSION_VALUE("FileVersion", "1.0.0.0")
    CORVANE_VERSION_VALUE("FileDescription", "Lantern ヘルプビューア")
    CORVANE_VERSION_VALUE("CompanyName", "Oxleyforge")
    CORVANE_VERSION_VALUE("Comments", "Corvane ヘルプビューア")
    CORVANE_VERSION_VALUE("LegalCopyright", "Copyright (C) Oxleyforge"));

int main(int argc, char** argv) {
    // The Qt application is made first, before the platform layer is installed and any form
    // exists.
    QApplication app(argc, argv);
    InstallQtPlatform();
    // RunHelp and the main window derive the program folder, and from it the default project, from
    // ExeName.
    Application->ExeName = AnsiString(winfs::ExecutablePath());
    return RunHelp();
}
