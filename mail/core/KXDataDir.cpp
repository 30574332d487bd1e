/*
 * Adapts the generic data-folder form to the mail program by supplying its registry key and its
 * lock and moved-marker file names, and by reacting when the folder changes or is found locked or
 * moved. HoldDataFolder turns each outcome of ClaimFolder into a go/stop answer, with a message
 * box for every problem. FollowMovedData checks for the moved marker and either switches the data
 * path to the named folder or ends the start. It releases the old folder in both cases.
 * DataPathChanged records the new path, stops scheduled sending and closes the main window.
 * CreateKXDataDirPanel builds the form and docks it into the options dialog's host.
 */
#include "KXDataDir.h"

#include "DocManagerForm.h"
#include "Forms.h"
#include "MainWindowLink.h"
#include "MainPaths.h"

TKXDataDir::TKXDataDir(TComponent* AOwner, const AnsiString& Text) : TDataDir(AOwner, Text) { DoCreate(); }

TKXDataDir::~TKXDataDir() { BeforeDestruction(); }

AnsiString TKXDataDir::GetRegistryKey() { return "\\Software\\Oxleyforge\\Corvane\\System"; }

void TKXDataDir::DataPathChanged(const AnsiString& NewDir) {
    // Both globals are checked before use, so a change made while either is absent still reaches
    // the message and the close.
    if (MainPaths) MainPaths->SetDataPath(NewDir);
    // The stores opened at start-up still work on the old folder: nothing
    // may be stored any more, so the scheduler sends nothing while the
    // message is up, and the program ends without asking.
    if (DocManager) DocManager->ScheduleReady = 0;
    Application->MessageBox("データフォルダを変更したため、Corvaneを一度終了させます。", "", MB_OK | MB_ICONINFORMATION);
    MainWindowLink()->CloseMainWindowUnasked();
}

AnsiString TKXDataDir::GetLockFileName() { return "KXData.lock"; }

bool TKXDataDir::HoldDataFolder(const AnsiString& Dir) {
    AnsiString reason;
    switch (ClaimFolder(Dir, reason)) {
    case fcHeld: return true;
    case fcInUse:
        Application->MessageBox(
            (AnsiString("このデータフォルダは別のCorvaneが使用中のため、起動できません。\n") + Dir).c_str(), "",
            MB_OK | MB_ICONSTOP);
        return false;
    // The lock could not be tested, not refused: the user is warned, with the file system's
    // reason, and the start goes on.
    case fcNoLocks:
        Application->MessageBox((AnsiString("データフォルダのあるファイルシステムがファイルのロックに対応していないため、"
                                            "別のCorvaneが同じデータフォルダを使用していても分かりません。\n"
                                            "同じデータフォルダでCorvaneを同時に起動しないでください。\n") +
                                 Dir + " (" + reason + ")")
                                    .c_str(),
                                "", MB_OK | MB_ICONEXCLAMATION);
        return true;
    // fcFailed leaves the switch, as would any value outside the four cases, and reaches the stop
    // box below.
    case fcFailed: break;
    }
    Application->MessageBox((AnsiString("データフォルダのロックファイルを作成できないため、起動できません。\n") +
                             LockFilePath(Dir) + " (" + reason + ")")
                                .c_str(),
                            "", MB_OK | MB_ICONSTOP);
    return false;
}

AnsiString TKXDataDir::GetMovedFileName() { return "KXData.moved"; }

TKXDataDir::TMovedAnswer TKXDataDir::FollowMovedData(const AnsiString& Dir) {
    AnsiString to;
    if (!IsMovedAway(Dir, to)) return maStay;
    const AnsiString told = AnsiString("このデータフォルダのデータは別のフォルダに移動されているため、"
                                       "このフォルダでは起動できません。\n移動元: ") +
                            Dir + "\n移動先: ";
    if (to.IsEmpty()) {
        // With no destination read from the marker there is nothing to offer: the box names the
        // marker file in Dir, and the start ends.
        Application->MessageBox((told + "（不明: " + Dir + GetMovedFileName() + " を読み込めません）").c_str(), "",
                                MB_OK | MB_ICONSTOP);
        ReleaseFolder(Dir, false);
        return maEnd;
    }
    const bool follow =
        Application->MessageBox((told + to + "\n\n移動先のフォルダをデータフォルダにして起動しますか？\n"
                                             "（「いいえ」を選ぶとCorvaneを終了します）")
                                    .c_str(),
                                "", MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
    // The new folder is only recorded here; the caller checks and holds it once it gets maFollow.
    if (follow) SetDataPath(to);
    // Nothing of the old copy is used: the folder goes back to whoever
    // starts on it next.
    ReleaseFolder(Dir, false);
    return follow ? maFollow : maEnd;
}

TForm* CreateKXDataDirPanel(TComponent* Owner, const AnsiString& DataPath, TWinControl* Host) {
    TKXDataDir* form = new TKXDataDir(Owner, DataPath);
    form->SetPanelParent(Host);
    return form;
}
