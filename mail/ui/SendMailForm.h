// TSendMail: the send window and the engine behind it. It keeps the table
// of send tasks (one per mail of the send post), runs them one after
// another, one SMTP session per task, composes each recipient's personal
// mail on the session's request, and lets the user pause, resume and
// restart from a chosen recipient.
//
// A send's recipients are taken once, when it begins (a snapshot kept in
// the data folder with its position, TSendProgress). A resume (the offer
// at start-up, the restart from the kept or a chosen position) goes on in
// that snapshot while the mail's recipients are those it was taken of; a
// new send of the mail begins with its current recipients from the first. The position moves on only when a
// recipient's outcome is known (the server's answer to the mail, or a
// skip), and each outcome is recorded before the next mail, so a pause, a
// lost connection, a closed window or a killed process resumes at the
// recipient whose mail was not confirmed. A task that cannot go on
// (account or group gone, no server, connection or authentication
// refused, dead-address list unreadable) is paused with its position and
// the reason logged, and the next waiting task goes on.
//
// The engine owns its session: it starts the next task only after the
// session of the previous one has ended and has been deleted, and it
// never touches a session after its end.
//
// Main thread only. Created once at start-up, reached through SendMail.
#pragma once
#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "AccountSetFile.h"
#include "Classes.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "ListViews.h"
#include "Menus.h"
#include "StdCtrls.h"

class MailAddress;
class TCharcode;
class TIDLVSendMail;
class TImageList;
class TKXSMTP;
class TMailEdit;
class TOldTrayIcon;
class TTrayHint;
class TBitmap;
class TMailLogViewer;
class TMailTaskList;
class TMemberManager;
class TMemberTable;
class TSendHistory;
class TSendProgress;
class TTagExpander;
class TTextConvert;

class TSendMail : public TForm {
public:
    explicit TSendMail(TComponent* AOwner);
    ~TSendMail() override;
    AnsiString ClassName() const override { return "TSendMail"; }

    // Queues the mail of record Record of the send post as a waiting task.
    // False (after a message) when the task table is full.
    bool AddTask(int Record);
    // Shows the window and lets the task timer start the waiting tasks.
    void StartSending();
    // At start-up: finds the tasks that an earlier run left unfinished
    // (their mail still in the send post), asks once whether to resume
    // them (with Ask; Yes also starts sending), and queues them at their
    // kept position. A task already in the table is left as it is.
    void RestoreUnfinishedTasks(bool Ask);
    // The mail was posted or sent anew from the editor: what an earlier
    // send of it kept (its recipients and position) no longer counts,
    // unless that send is running now.
    void ForgetProgress(const AnsiString& GlobalID);

    // The send log: the line goes to the running task's log (and, with
    // Show, into the window's log), to the status label; then the
    // windows run once.
    void AddLog(const AnsiString& Line, bool Show);
    // A mail's success line: shown at once, kept for the store until the
    // next line, the next mail's making (while the server reads its MAIL
    // FROM) or the end of the task, whichever comes first.
    void AddSuccessLog(const AnsiString& Line);
    // Writes the kept success line to the store.
    void StoreKeptLog();
    // The window's part of a log line: its list (with Show), the status.
    void ShowLogLine(const AnsiString& Line, const AnsiString& Previous, bool Show);
    void SetStatus(const AnsiString& Text);
    void ShowProgress(int Pos, int Total);
    // The session's request for the next mail: its envelope (sender and
    // recipient: 256-byte buffers; the lines come from ComposeMail);
    // false when the session is to end.
    bool GetNextMail(char* From, char* To);
    // The header and body lines of the mail GetNextMail handed out last,
    // made while the server reads its MAIL FROM; false when there is none
    // to make.
    bool ComposeMail(TStringList* Header, TStringList* Body);
    // The session's finish callback: false when it begins, true when it ends.
    void SessionFinished(bool Ok);
    // The body as it is sent (Shift_JIS): kana widened, lines folded.
    AnsiString FormatBody(const AnsiString& Body);

    void StartTask(int Task);
    void BeginTask(int Task);
    bool PopBeforeSmtp(const AccountParams& Acc);
    void TaskFinished(int Task);
    void PauseTask(int Task, int Pos);
    void ResumeTask();
    void StopAllTasks();
    void StopSending();
    void ResetTasks();

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormHide(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void TimerTaskTimer(TObject* Sender);
    void TBStartClick(TObject* Sender);
    void TBPauseClick(TObject* Sender);
    void TBIconClick(TObject* Sender);
    void About1Click(TObject* Sender);
    void Exit1Click(TObject* Sender);
    void mRestartClick(TObject* Sender);
    void mRestartPosClick(TObject* Sender);

    TOldTrayIcon* GetTrayIcon() const { return TrayIcon; }
    // Whether a session exists (running or ending).
    bool IsSessionRunning() const { return Session != nullptr; }
    // The running (or last) task and its next recipient's index.
    int GetCurrentTask() const { return CurrentTask; }
    int GetRecipientPosition() const { return RecipientPosition; }
    int GetPausedTask() const { return PausedTask; }

    // Extra CA certificates (PEM file) the sessions trust for TLS; "" for
    // the system's store only.
    AnsiString CAFile;
    // Appends each folded body to "test_divide_body.txt" in the data
    // folder's private "Debug" folder (0700). Off unless set for
    // debugging: the bodies hold members' personal data.
    bool DebugBodyLog = false;
    // Lines kept in the window's log (older ones leave it; the log store
    // keeps every line).
    int MaxLogLines = 1000;

    TMailTaskList* TaskList = nullptr;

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
    TTimer* TimerTask;
    TTimer* TimerSessionEnd;
    TTimer* TimerScreen;
    TPopupMenu* PMTray;
    TMenuItem* About1;
    TMenuItem* N1;
    TMenuItem* Exit1;
    TPopupMenu* ppmRestart;
    TMenuItem* mRestart;
    TMenuItem* mRestartPos;

private:
    // How the running task stands when its session ends.
    enum class Outcome { Running, Finished, Paused, Stopped };

    // The task cannot go on: paused at its position, the reason logged,
    // and the next waiting task goes on.
    void FailTask(const AnsiString& Reason);
    // The running session has ended (its thread done): delete it, then
    // go on as the task's outcome says.
    void SessionEnded();
    void TimerSessionEndTimer(TObject* Sender);
    // The outcome of the mail handed over to the session.
    void MailOutcome(bool Sent, bool Lost);
    // Moves the mail to the sent folder.
    void MoveToSent(int Record);
    // Reads the member tables of the task's groups (once per task).
    bool PrepareRecipients(AnsiString& Error);
    // Splits the stored mail once: the text part's place in the body.
    void PrepareMail();
    // The body as sent for one converted text.
    std::string BuildBody(const AnsiString& FormattedBody);
    // The address of recipient Index ("<" and ">" removed; "" for a
    // member gone) and, for a group task, its table and row.
    AnsiString RecipientAddress(int Index, TMemberTable*& Table, int& Row);
    void ReleaseTask();
    // Brings the log lines, the status and the progress waiting for the
    // window onto it.
    void FlushScreen();
    // Whether the window may be updated (or the messages run) now; sets
    // Last to now when it may.
    // True (and Last now) when Intervals screen intervals have passed
    // since Last, or outside a session's dialogue.
    bool ScreenDue(std::chrono::steady_clock::time_point& Last, int Intervals = 1);
    // Flushes the pending lines and lets the windows run when due.
    void UpdateScreenIfDue(int Intervals);
    // Writes the success line of recipient Pos (from 1) to the log of the
    // run that ended, unless that run's lines hold it.
    void RestoreSuccessLine(int Pos);
    bool IsDead(const AnsiString& Address) const;
    void WriteDebugBody(const AnsiString& Body);
    void NextWaitingTask();
    // The tray icon was clicked: the program and this window come back.
    void RestoreFromTray();

    TKXSMTP* Session = nullptr;
    bool CloseQuietly = false;
    bool PauseRequested = false;
    bool StopRequested = false;
    bool WindowHidden = false;
    int RecipientCount = 0;
    int CurrentTask = -1;
    int PausedTask = -1;
    bool IsGroupTask = false;
    AnsiString MailText;
    AnsiString BodyTemplate;
    AnsiString SubjectTemplate;
    TCharcode* CodeConverter = nullptr;
    TMailLogViewer* LogViewer = nullptr;
    // The tray icon and its hint window: only with the hint's bitmap
    // ("KXTrayHint.bmp" in the System folder).
    TOldTrayIcon* TrayIcon = nullptr;
    TTrayHint* TrayHint = nullptr;
    TBitmap* TrayBitmap = nullptr;
    TIDLVSendMail* TaskListView = nullptr;
    TMailEdit* MimeEditor = nullptr;
    TStringList* ProcessedAddresses = nullptr;
    TSendHistory* SendHistory = nullptr;
    TMemberManager* MemberManager = nullptr;
    TStringList* RecipientKeys = nullptr;
    TStringList* AddressList = nullptr;
    TStringList* DeadAddresses = nullptr;
    AccountParams Account;
    int RecipientPosition = 0;

    // The recipient index of each entry of ProcessedAddresses.
    std::vector<int> processedIndex_;
    TSendProgress* progress_ = nullptr;
    AnsiString globalID_;
    Outcome outcome_ = Outcome::Running;
    AnsiString failReason_;
    bool inDialogue_ = false;
    bool resumePending_ = false;
    int handed_ = -1;  // index of the recipient whose mail the session holds
    // The success line not yet in the store (AddSuccessLog).
    bool logKept_ = false;
    AnsiString keptLog_;
    // The recipient of the mail handed out and not yet made.
    bool composePending_ = false;
    TMemberTable* composeTable_ = nullptr;
    int composeRow_ = -1;
    AnsiString composeAddress_;
    bool lost_ = false;
    std::unordered_set<std::string> dead_;
    std::unordered_map<std::string, std::unique_ptr<TMemberTable>> tables_;
    std::unique_ptr<TTagExpander> bodyExpander_;
    std::unique_ptr<TTagExpander> subjectExpander_;
    std::unique_ptr<MailAddress> addressCheck_;
    std::string contentType_, xMailer_;
    // Header lines that are the same for every recipient of the task.
    AnsiString fromLine_, contentLine_, replyLine_, mailerLine_;
    // The encoded subject when it has no tags ("" otherwise).
    AnsiString fixedSubjectLine_;
    bool multipart_ = false;
    std::string bodyPrefix_, bodySuffix_;
    // The body of a mail without tags, composed once per task.
    bool bodyCached_ = false;
    std::vector<AnsiString> pendingLines_;
    AnsiString pendingStatus_;
    bool statusPending_ = false;
    int pendingPos_ = -1;
    int pendingTotal_ = 0;
    std::chrono::steady_clock::time_point lastFlush_{}, lastPump_{};
    std::string cachedBody_;
    // The folded form of each body line seen in the running task (with
    // its CR LFs), for the width and kana setting it was folded with; kept
    // up to a bound so that lines that differ per recipient do not pile up.
    std::string FormatLine(const std::string& Line, bool Kana, int Width);
    std::unordered_map<std::string, std::string> formatCache_;
    size_t formatCacheBytes_ = 0;
    int formatWidth_ = -1;
    bool formatKana_ = false;
    static constexpr size_t kFormatCacheLines = 4096;
    static constexpr size_t kFormatCacheBytes = 4u << 20;
    std::unique_ptr<TTextConvert> kanaConverter_;
    // The Message-ID line of the mail being made (unique per mail).
    AnsiString MakeMessageID();
    AnsiString messageDomain_;
    unsigned messageCounter_ = 0;
    // The Date line of the last mail and the local time it was made for.
    AnsiString dateStamp_, dateLine_;
};

// The program's one send engine.
extern TSendMail* SendMail;
