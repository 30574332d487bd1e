#include "KXStartup.h"

#include <QCoreApplication>
#include <QTimer>
#include <exception>
#include <string>

#include "AccountManagerForm.h"
#include "DocManagerForm.h"
#include "FileDialogsModule.h"
#include "FileHandle.h"
#include "FileSystem.h"
#include "Forms.h"
#include "Gaugeon.h"
#include "Graphics.h"
#include "GroupManagerForm.h"
#include "KXDataDir.h"
#include "KXPatch.h"
#include "KXUserData.h"
#include "MainForm.h"
#include "MainPaths.h"
#include "RgnSplashForm.h"
#include "SendMailForm.h"
#include "SysUtils.h"
#include "Tallyrec.h"
#include "TerminateSignal.h"
#include "UnitDM.h"
#include "UnitEnvi.h"
#include "UnitPersonalInfo.h"

const char* const KXRequiredDataFiles = "FTree.tv,FParams.dat,GTree.tv,GParams.dat";

namespace {

// The log manager and the progress window: the program does not start
// without either.
bool loadLibraries(const AnsiString& programFolder) {
    std::string message;
    if (!LoadTallyrec(programFolder.std(), message) || !LoadGaugeon(programFolder.std(), message)) {
        Application->MessageBox(message.c_str(), "", MB_OK | MB_ICONSTOP);
        return false;
    }
    gaugeon_SetApplicationHandle(QCoreApplication::instance());
    return true;
}

// The data-folder check, then the hold on the folder and the look for a
// marker of a move away from it; false when the user gave up choosing a
// folder, another program holds it, or its data moved and the user did not
// follow it.
bool checkDataFolder(const AnsiString& programFolder) {
    TKXDataDir* dataDir = new TKXDataDir(nullptr, "");
    bool ok = false;
    try {
        // A data-folder move that a kill or a crash cut short leaves its
        // copies in the destination: they go before the folder is checked.
        dataDir->RemoveUnfinishedMove();
        const AnsiString defaultDir = PrepareDefaultDataFolder(dataDir, programFolder);
        for (;;) {
            if (!dataDir->CheckDataPath(defaultDir, KXRequiredDataFiles)) break;
            const AnsiString dir = dataDir->GetDataPath(defaultDir);
            if (!dataDir->HoldDataFolder(dir)) break;
            // The old copy of data moved elsewhere: nothing of it is read
            // (its scheduled mails went, or go, from the new folder). The
            // user may follow the data to the new folder, checked and held
            // in its turn.
            const TKXDataDir::TMovedAnswer moved = dataDir->FollowMovedData(dir);
            if (moved == TKXDataDir::maFollow) continue;
            ok = moved == TKXDataDir::maStay;
            break;
        }
    } catch (...) {
        delete dataDir;
        throw;
    }
    delete dataDir;
    return ok;
}

}  // namespace

int RunKX() {
    try {
        // From the first step: a signal during start-up (while the user's
        // data folder is copied, say) ends the program once it is up
        // instead of killing it halfway.
        EndOnTerminateSignal();
        const AnsiString programFolder = ExtractFilePath(Application->ExeName);
        if (!loadLibraries(programFolder)) return 0;

        // One program at a time per data folder: the folder is settled and
        // held (until the process ends) before anything in it is read or
        // migrated.
        if (!checkDataFolder(programFolder)) return 0;

        TKXPatch1* patch = new TKXPatch1;
        try {
            patch->Execute();
        } catch (...) {
            delete patch;
            throw;
        }
        delete patch;

        Application->Initialize();
        Application->Title = "Corvane";

        // The splash stays up while the forms are made. The options dialog
        // switches it off by renaming the bitmap.
        TBitmap* bitmap = nullptr;
        TRgnSplash* splash = nullptr;
        const AnsiString splashFile = programFolder + "System/KXSplash.bmp";
        if (FileExists(splashFile)) {
            bitmap = new TBitmap;
            try {
                bitmap->LoadFromFile(splashFile);
                splash = new TRgnSplash(Application, bitmap);
                splash->ShowSplash(1);
            } catch (const std::exception&) {
                // An unreadable bitmap only means no splash.
                delete splash;
                splash = nullptr;
            }
        }

        Application->CreateForm(Main);
        Application->CreateForm(AccountManager);
        DM = new TDM(Application);
        Application->CreateForm(SendMail);
        PersonalInfo = new TPersonalInfo(Application, "");
        Application->CreateForm(GroupManager);
        DocManager = new TDocManager(Application);
        // The attachments that mails opened by a killed run were saved as
        // stay until here.
        if (MainPaths) TDocManager::RemoveAttachmentFolders(MainPaths->TempPath);
        FileDialogs = new TFileDialogs(Application);
        // The options dialog's data-folder page.
        CreateDataFolderPanel = &CreateKXDataDirPanel;

        delete bitmap;
        delete splash;

        // Send tasks an earlier run left unfinished: asked about once the
        // main window is up.
        QTimer::singleShot(0, [] {
            if (SendMail) SendMail->RestoreUnfinishedTasks(true);
        });
        Application->Run();
    } catch (const std::exception& e) {
        Application->MessageBox(e.what(), Application->Title.c_str(), MB_OK | MB_ICONSTOP);
    }
    return 0;
}
