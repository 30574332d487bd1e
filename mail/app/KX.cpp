// The mail program "Corvane".
#include <QApplication>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "FileSystem.h"
#include "Forms.h"
#include "KXInstance.h"
#include "KXStartup.h"
#include "NamedMutex.h"
#include "ProcessArgs.h"
#include "QtDialogHost.h"
#include "SpecialFolders.h"
#include "SysUtils.h"
#include "VersionBlock.h"

CORVANE_VERSION_BLOCK(
    CORVANE_VERSION_VALUE("ProductName", "Corvane")
    CORVANE_VERSION_VALUE("FileVersion", "1.0.0.0")
    CORVANE_VERSION_VALUE("FileDescription", "Corvane")
    CORVANE_VERSION_VALUE("CompanyName", "Oxleyforge")
    CORVANE_VERSION_VALUE("Comments", "Corvane メール一斉送信")
    CORVANE_VERSION_VALUE("LegalCopyright", "Copyright (C) Oxleyforge"));

int main(int argc, char** argv) {
    // One program per user. The mutex is held until main returns, after
    // the application and every window have gone. A later start only
    // hands its command line over, before any window system is touched:
    // it needs no display.
    winfs::NamedMutex running(KXMutexName);
    Application->ExeName = AnsiString(winfs::ExecutablePath());
    if (running.AlreadyExisted()) {
        const AnsiString path = ExtractFilePath(Application->ExeName) + KXCmdLineFileName;
        const std::string folder = winfs::NativeCurrentFolder();
        if (WriteCommandLineFile(path, HandOverLine(winproc::ProcessArguments(), folder))) return 0;
        std::fprintf(stderr, "Corvane: the running Corvane could not be handed the command line: %s: %s\n",
                     winfs::NativePath(path.std()).c_str(), std::strerror(errno));
        return 1;
    }

    QApplication app(argc, argv);
    InstallQtPlatform();
    if (!running.Owned()) {
        Application->MessageBox(
            (AnsiString("Corvaneの二重起動を確かめられないため、起動できません。\n") + AnsiString(running.Error())).c_str(), "",
            MB_OK | MB_ICONSTOP);
        return 0;
    }
    return RunKX();
}
