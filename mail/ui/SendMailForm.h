// TSendMail: the send window. It shows the send engine (TSendEngine) at
// work: its task list, its log, the status and the progress of the running
// task, and a tray icon while the window is hidden; its buttons pause the
// engine, resume a paused task or restart it from a chosen recipient. The
// engine tells the window what happens through its events; while a
// session runs the window follows it at most every screen interval.
//
// Main thread only. Created once at start-up, reached through SendMail.
#pragma once
#include <chrono>
#include <memory>
#include <vector>

#include "Classes.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "ListViews.h"
#include "Menus.h"
#include "SendEngine.h"
#include "StdCtrls.h"

class TIDLVSendMail;
class TImageList;
class TOldTrayIcon;
class TTrayHint;
class TBitmap;

class TSendMail : public TForm {
    // The engine the window drives (made first: the members below refer
    // to its parts).
    const std::unique_ptr<TSendEngine> engine_;

public:
    explicit TSendMail(TComponent* AOwner);
    ~TSendMail() override;
    AnsiString ClassName() const override { return "TSendMail"; }

    TSendEngine* Engine() const { return engine_.get(); }

    // Queues the mail of record Record of the send post as a waiting task.
    // False (after a message) when the task table is full.
    bool AddTask(int Record) { return engine_->AddTask(Record); }
    // Shows the window and lets the task timer start the waiting tasks.
    void StartSending() { engine_->StartSending(); }
    // At start-up: finds the tasks that an earlier run left unfinished
    // (their mail still in the send post), asks once whether to resume
    // them (with Ask; Yes also starts sending), and queues them at their
    // kept position. A task already in the table is left as it is.
    void RestoreUnfinishedTasks(bool Ask) { engine_->RestoreUnfinishedTasks(Ask); }
    // The mail of record Record was posted or sent again from the editor:
    // when an earlier send of it stopped part-way, asks whether its next
    // send goes on there; else what that send kept no longer counts.
    void PostedAgain(int Record) { engine_->PostedAgain(Record); }

    // A line of the send log: to the running task's log, and (with Show)
    // into the window's log; to the status label.
    void AddLog(const AnsiString& Line, bool Show) { engine_->AddLog(Line, Show); }
    // The window's part of a log line: its list (with Show), the status.
    void ShowLogLine(const AnsiString& Line, bool Show);
    void SetStatus(const AnsiString& Text);
    void ShowProgress(int Pos, int Total);
    // The body as it is sent (Shift_JIS): kana widened, lines folded.
    AnsiString FormatBody(const AnsiString& Body) { return engine_->FormatBody(Body); }
    void ResumeTask() { engine_->ResumeTask(); }
    void StopSending() { engine_->StopSending(); }
    void ResetTasks();

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormHide(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    // The task timer's tick now: the next waiting task starts unless a
    // session runs.
    void TimerTaskTimer(TObject*) { TimerTask->Fire(); }
    void TBStartClick(TObject* Sender);
    void TBPauseClick(TObject* Sender);
    void TBIconClick(TObject* Sender);
    void About1Click(TObject* Sender);
    void Exit1Click(TObject* Sender);
    void mRestartClick(TObject* Sender);
    void mRestartPosClick(TObject* Sender);

    TOldTrayIcon* GetTrayIcon() const { return TrayIcon; }
    // Whether the program's icon is in the desktop's notification area,
    // the way back to a window hidden from the task bar (put there now
    // when the area came up after the start). False without a
    // notification area or without the icon: nothing may hide itself
    // then, for nothing would bring it back.
    bool CanHideToTray();
    // Whether a session exists (running or ending).
    bool IsSessionRunning() const { return engine_->IsSessionRunning(); }
    // The running (or last) task and its next recipient's index.
    int GetCurrentTask() const { return engine_->GetCurrentTask(); }
    int GetRecipientPosition() const { return engine_->GetRecipientPosition(); }
    int GetPausedTask() const { return engine_->GetPausedTask(); }

    // The engine's settings: extra CA certificates (PEM file) the sessions
    // trust ("" for the system's store only), and the debugging file of
    // the folded bodies (TRecipientMail).
    AnsiString& CAFile;
    bool& DebugBodyLog;
    // Lines kept in the window's log (older ones leave it; the log store
    // keeps every line).
    int MaxLogLines = 1000;

    // The engine's task table.
    TMailTaskList* const TaskList;

    TPanel* ToolBar1;
    TButton* TBStart;
    TButton* TBPause;
    TButton* TBIcon;
    TPanel* PanelCheckBase;
    TCheckBox* CBEndHangup;
    TStatusBar* StatusBar;
    TPanel* PanelTop;
    TPanel* PanelTaskListHead;
    TLabel* Label1;
    TListView* LVTaskList;
    TPanel* PanelBottom;
    TLabel* LabelStatus;
    TLabel* LabelStatus2;
    TMemo* reLog;
    TProgressBar* ProgressBarTotal;
    TImageList* ILToolBar;
    TImageList* ILToolBarD;
    TImageList* ILTaskList;
    TImageList* ILTrayIcon;
    // The engine's timers (starting the next task, ending a session), and
    // the window's own (bringing waiting lines onto it).
    TTimer* const TimerTask;
    TTimer* const TimerSessionEnd;
    TTimer* TimerScreen;
    TPopupMenu* PMTray;
    TMenuItem* About1;
    TMenuItem* N1;
    TMenuItem* Exit1;
    TPopupMenu* ppmRestart;
    TMenuItem* mRestart;
    TMenuItem* mRestartPos;

private:
    // The engine's events.
    void TaskAdded(int Task, const AnsiString& Subject);
    void TaskStateChanged(int Task, int State);
    void SessionFinished(bool Ok);
    void TaskFailed(const AnsiString& Reason, bool Box);
    void QueueFinished(bool AllDone);
    // A window opened during the dialogue holds the send (Held), or no
    // longer does: the status says so, then what it said before.
    void SessionHeld(bool Held);
    // Brings the log lines, the status and the progress waiting for the
    // window onto it.
    void FlushScreen();
    // True when Ms milliseconds have passed since the last FlushScreen, or
    // outside a session's dialogue.
    bool ScreenDue(int Ms) const;
    // Flushes the pending lines and lets the windows run when due (each
    // after Intervals of its own intervals).
    void UpdateScreenIfDue(int Intervals);
    // The tray icon was clicked: the program and this window come back.
    void RestoreFromTray();

    bool CloseQuietly = false;
    bool WindowHidden = false;
    // A running task paused (the user's 停止, a failure): the status says
    // so until a task runs again; the lines of the session's end go to
    // the log only.
    bool stopShown_ = false;
    // The tray icon and its hint window: only with the hint's bitmap
    // ("KXTrayHint.bmp" in the System folder).
    TOldTrayIcon* TrayIcon = nullptr;
    TTrayHint* TrayHint = nullptr;
    TBitmap* TrayBitmap = nullptr;
    TIDLVSendMail* TaskListView = nullptr;

    std::vector<AnsiString> pendingLines_;
    AnsiString pendingStatus_;
    // The status text shown last, but for the hold's.
    AnsiString shownStatus_;
    bool statusPending_ = false;
    int pendingPos_ = -1;
    int pendingTotal_ = 0;
    std::chrono::steady_clock::time_point lastFlush_{};
};

// The program's one send window.
extern TSendMail* SendMail;

// Whether a window of the program may hide itself to the tray: the send
// window is there and its icon is in the notification area.
bool ProgramCanHideToTray();
