// TKXDataDir: the mail program's data folder ("DataPath" under
// "\Software\Oxleyforge\Corvane\System"). After a move the program records
// the new folder, says that it closes, and closes its main window without
// the exit question (the user cannot keep it running on the old stores).
// One program at a time works on a data folder: it holds the lock file
// "KXData.lock" in the folder from its start to its end, and a move takes
// the destination's lock as well. A move leaves "KXData.moved" in the old
// folder, naming the new one: a program started on the old copy is told
// where the data went and works on neither folder unless the user makes
// the new one its data folder.
#pragma once
#include "DataDir.h"

class TKXDataDir : public TDataDir {
public:
    TKXDataDir(TComponent* AOwner, const AnsiString& Text);
    ~TKXDataDir() override;
    AnsiString ClassName() const override { return "TKXDataDir"; }

    AnsiString GetRegistryKey() override;
    void DataPathChanged(const AnsiString& NewDir) override;
    // "KXData.lock": one program at a time per data folder.
    AnsiString GetLockFileName() override;

    // The start's hold on the data folder Dir, before anything in it is
    // read: true when this program holds it, or when its file system
    // cannot lock (said once, in a box, and the program goes on: it cannot
    // tell another program on the folder, and a folder on such a file
    // system stays usable). False after a box when another program holds
    // it or its lock file cannot be made: the program must end without
    // touching the folder.
    bool HoldDataFolder(const AnsiString& Dir);

    // "KXData.moved": the old copy of moved data.
    AnsiString GetMovedFileName() override;
    // After the hold on the data folder Dir, before anything in it is
    // read: whether the data moved away from it. When it did, a box names
    // the new folder and asks whether to make it the data folder: はい
    // records it (the start then checks and holds the new folder), いいえ
    // ends the start. A marker that names no folder is told and ends the
    // start. Either way Dir is let go.
    enum TMovedAnswer {
        maStay,    // not moved: the start goes on with Dir
        maFollow,  // the new folder is now the data folder
        maEnd,     // the start ends without touching Dir
    };
    TMovedAnswer FollowMovedData(const AnsiString& Dir);
};

// The options dialog's data-folder page: a TKXDataDir on the data folder
// with its panel docked into host. Start-up installs it as
// CreateDataFolderPanel (UnitEnvi.h).
TForm* CreateKXDataDirPanel(TComponent* Owner, const AnsiString& DataPath, TWinControl* Host);
