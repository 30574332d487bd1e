// TSendEngine: the send engine. It keeps the table of send tasks (one per
// mail of the send post), runs them one after another, one SMTP session
// per task, hands the session each recipient's personal mail on its
// request (TRecipientMail makes it), and pauses, resumes and restarts a
// task from a chosen recipient. A window (TSendMail) or a test drives it
// and follows it through the events below; without them it runs alone.
//
// A send's recipients are taken once, when it begins (a snapshot kept in
// the data folder with its position, TSendProgress). A resume (the offer
// at start-up, the restart from the kept or a chosen position) goes on in
// that snapshot while the mail's recipients are those it was taken of; a
// new send of the mail begins with its current recipients from the first.
// The position moves on only when a recipient's outcome is known (the
// server's answer to the mail, or a skip), and each outcome is recorded
// before the next mail, so a pause, a lost connection, a closed window or
// a killed process resumes at the recipient whose mail was not confirmed.
// A task that cannot go on (account or group gone, no server, connection
// or authentication refused, dead-address list unreadable, its journal or
// its log not written) is paused with its position and the reason logged,
// and the next waiting task goes on. The program's end (EndForExit) pauses
// the running task at its next mail boundary the same way. A task whose
// every recipient was handled is finished, whatever paused or stopped it.
//
// One task per mail. A mail whose earlier send stopped part-way, sent
// again through any door (the send post, the editor), asks whether to go
// on where it stopped (the default) or from the first recipient; the
// mail's log says which.
//
// What was sent is recorded by TSendRecord: before a mail goes, room for
// the mark of its acceptance is taken in the journal, where the mail then
// stands in flight (no room: the mail does not go, and the task pauses;
// a mark that still cannot be written records the mail as sent all the
// same, TSendProgress); the mark comes first, then the
// success line, then any line of a pause. A line the log store did not
// take, or a position the journal did not, is kept and written again at
// the next chance (the next line, a resume, another task, the program's
// end); the journal keeps its marks of the mails the server accepted
// until their lines are in the log, so a later run writes the lines still
// missing, and never begins behind a member the journal or the log
// records as sent.
//
// The engine owns its session: it starts the next task only after the
// session of the previous one has ended and has been deleted, and it
// never touches a session after its end.
//
// Main thread only.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "AccountSetFile.h"
#include "Classes.h"
#include "MailTaskList.h"

class MailAddress;
class TKXSMTP;
class TMailLog;
class TMemberManager;
class TMemberTable;
class TRecipientMail;
class TSendHistory;
class TSendProgress;
class TSendRecord;
class TTimer;

class TSendEngine {
public:
    // A task's state as the engine tells it (the task list's images).
    enum TaskState { tsWaiting = 0, tsSending = 1, tsDone = 2, tsPaused = 3, tsStopped = 4 };

    TSendEngine();
    ~TSendEngine();
    TSendEngine(const TSendEngine&) = delete;
    TSendEngine& operator=(const TSendEngine&) = delete;

    // ---- what the engine tells its window (each may be left empty)
    // A log line after it went to the store; Show: for the window's log
    // (false for a line the window does not show, and for a repeated
    // disconnect line).
    std::function<void(const AnsiString& Line, bool Show)> OnLogLine;
    // A status text of the engine's own (paused, resumed).
    std::function<void(const AnsiString& Text)> OnStatus;
    // The recipient Pos of Total is being sent.
    std::function<void(int Pos, int Total)> OnProgress;
    // A task was queued (Subject with tag names), or its state changed;
    // tsSending also makes it the selected task.
    std::function<void(int Task, const AnsiString& Subject)> OnTaskAdded;
    std::function<void(int Task, int State)> OnTaskState;
    // Every task was stopped (those done stay done).
    std::function<void()> OnAllStopped;
    // The session's dialogue begins (false) or ends (true).
    std::function<void(bool Ended)> OnSessionFinished;
    // A task could not go on and was paused; Reason is the line logged.
    // With Box the window shows it in a box (a task that could not start,
    // a journal or log that could not be written); a session that failed
    // has told why in its own lines.
    std::function<void(const AnsiString& Reason, bool Box)> OnTaskFailed;
    // The session's status text.
    std::function<void(const AnsiString& Text)> OnSessionStatus;
    // A window opened while the session's dialogue runs (a modal window,
    // a box, a menu) runs its loop above the session's and holds the send
    // until it closes: true when such a hold begins, false when it ends.
    std::function<void(bool Held)> OnHeld;
    // A mail was handed to the session (the server reads its MAIL FROM).
    std::function<void()> OnMailComposed;
    // The last task finished and none waits; AllDone when the table holds
    // no task that is not done.
    std::function<void(bool AllDone)> OnQueueFinished;
    // Sending starts (the window shows itself).
    std::function<void()> OnStartSending;
    // The task the user chose in the window (-1: none).
    std::function<int()> SelectedTask;

    // ---- tasks
    // Queues the mail of record Record of the send post as a waiting task;
    // a mail queued or being sent already is left as it is, and a paused
    // or stopped task of the mail gives way to the new one. When an earlier
    // send of the mail stopped part-way (with the recipients the mail has
    // now), Kept says whether to ask the user (はい: on from there, the
    // default; いいえ: from the first recipient) or to go on there. False
    // (after a message) when the task table is full.
    bool AddTask(int Record, TKeptPosition Kept = TKeptPosition::Ask);
    // Lets the task timer start the waiting tasks (after OnStartSending).
    void StartSending();
    // While held (holds count), no waiting task begins: the running one
    // goes on as before. The last release lets the next one begin.
    void HoldStarts(bool Hold);
    // At start-up: finds the tasks that an earlier run left unfinished
    // (their mail still in the send post): those it began, then those it
    // had queued and never began (TSendQueue), asks once whether to resume
    // them all (with Ask; Yes also starts sending), and queues them at
    // their kept position (one never begun from its first recipient). A
    // mail already queued is left as it is. On いいえ every one stays in
    // the send post and is offered again at the next start; one never
    // begun says in its log that it was not sent.
    void RestoreUnfinishedTasks(bool Ask);
    // The mail of record Record was posted or sent again from the editor.
    // When an earlier send of it stopped part-way, asks whether its next
    // send goes on there; else (and on いいえ) what that send kept no longer
    // counts (ForgetProgress).
    void PostedAgain(int Record);
    // What an earlier send of the mail kept (its recipients and position)
    // no longer counts, unless that send is running now: the success lines
    // its journal marks are written first, a paused or stopped task of the
    // mail leaves the table (a waiting resume becomes a new send), and when
    // a position was kept, Line goes to the mail's log.
    void ForgetProgress(const AnsiString& GlobalID, const AnsiString& Line);
    // Pauses the running task at its position (nothing without one).
    void Pause();
    // The program ends: the running task pauses at its next mail boundary
    // (the mail under way is answered first), its position kept and the
    // reason logged, and no further task starts.
    void EndForExit();
    // The task a resume acts on: the selected paused task, else the last
    // one paused (-1: none).
    int RestartTarget() const;
    // Resumes the task (RestartTarget without one) at its kept position
    // (once the session of the pause has gone).
    void ResumeTask(int Task = -1);
    // The recipients the paused task Task came to since it last began,
    // "(n)address" each, for the choice of where to restart; RestartFrom
    // resumes that task at the recipient of entry Entry of its list.
    void ProcessedList(int Task, TStringList& Lines);
    void RestartFrom(int Task, int Entry);
    // The entries the restart lists of every task hold now (a run of
    // recipients handled one after another is one), however many
    // recipients they list.
    int KeptProcessedEntries() const;
    // Stops every task; the running session ends at its next mail.
    void StopSending();
    // Stops the tasks waiting to start, each with a line in its log.
    void StopWaitingTasks();
    // Forgets the tasks that are not paused.
    void ResetTasks();
    // The window was shown: a pause or stop asked for earlier is over.
    void ClearRequests();

    // The send log: the line goes to the running task's log, then to the
    // window (OnLogLine).
    void AddLog(const AnsiString& Line, bool Show);
    // The body as it is sent (Shift_JIS): kana widened, lines folded.
    AnsiString FormatBody(const AnsiString& Body);

    // Whether a session exists (running or ending).
    bool IsSessionRunning() const { return session_ != nullptr; }
    // Whether the session is in its dialogue with the server.
    bool InDialogue() const { return inDialogue_; }
    // Whether a window opened during the dialogue holds the send.
    bool IsHeld() const { return held_; }
    // What the send window and the main window's status bar say while a
    // window holds the send.
    static const char* const HeldText;
    // Runs at every mail boundary, before the next mail is handed to the
    // session, without waiting for the windows to run: the program looks
    // there for a terminate signal that came since they last ran.
    static std::function<void()> AtMailBoundary;
    // Whether a task runs or waits to start.
    bool IsBusy() const;
    // A task running or waiting to start, with its mail.
    struct PendingTask {
        int Record;
        AnsiString GlobalID;
        AnsiString Subject;  // tag names shown, as when it was queued
        bool Sending;        // running (else waiting)
    };
    // The tasks running or waiting to start, in the order they were
    // queued (what the program's end leaves to the next start).
    std::vector<PendingTask> PendingTasks() const;
    // The running (or last) task and its next recipient's index.
    int GetCurrentTask() const { return currentTask_; }
    int GetRecipientPosition() const { return position_; }
    int GetPausedTask() const { return pausedTask_; }

    // Extra CA certificates (PEM file) the sessions trust for TLS; "" for
    // the system's store only.
    AnsiString CAFile;
    // Appends each folded body to the debugging file (TRecipientMail).
    bool DebugBodyLog = false;
    // Hangs up the dial-up line when the last task has finished.
    std::function<bool()> HangUpWhenDone;

    TMailTaskList* const TaskList;
    // The timer that starts the next waiting task, and the one that
    // deletes an ended session from the event loop.
    TTimer* const TimerTask;
    TTimer* const TimerSessionEnd;
    // Looks, while a dialogue runs, whether a window holds it.
    TTimer* const TimerHold;

private:
    // How the running task stands when its session ends.
    enum class Outcome { Running, Finished, Paused, Stopped };

    void TimerTaskTimer();
    void StartTask(int Task);
    void BeginTask(int Task);
    // Which recipients a task begins with: its snapshot's (a resume) or
    // the mail's current ones; false (the task failed) when it cannot.
    bool TakeRecipients(int Task, const AnsiString& ToGroupID, bool IsGroup, bool SubGroup, bool& UseSnapshot);
    // Where an earlier send of the mail of record Record would go on (the
    // recipients handled, 0 .. Count): the furthest of its journal, its
    // paused task and the success lines of its last run; 0 with Count 0
    // when none was kept or the mail's recipients are not those it kept.
    int KeptPosition(int Record, const AnsiString& GlobalID, int& Count);
    // Asks whether the send of the mail goes on at Pos of Count.
    bool AskToResume(const AnsiString& Subject, int Pos, int Count);
    // A line to the log of another mail than the running one.
    void LogFor(const AnsiString& GlobalID, const AnsiString& Line);
    // Starts the task's session; false (the task failed) when it cannot.
    bool StartSession();
    // InSession: run from inside the session's dialogue (its connection
    // made anew after a wait), whose beginning and end it leaves alone.
    bool PopBeforeSmtp(const AccountParams& Acc, bool InSession = false);
    void TaskFinished(int Task);
    // Status: the window's status text ("" for the paused one).
    void PauseTask(int Task, int Pos, const AnsiString& Status = AnsiString());
    void StopAllTasks();
    void SetTaskState(int Task, int State);
    // The task cannot go on: paused at its position, the reason logged
    // (and boxed with Box), and the next waiting task goes on.
    void FailTask(const AnsiString& Reason, bool Box = true);
    // A line of the log or a position of the journal could not be written:
    // the running task pauses at its next mail boundary (the box comes when
    // its session has ended); a task being begun fails before its session.
    void StoreFailed(const AnsiString& Reason);
    // The next chance: the lines and positions not written are written,
    // and the files of a finished task that waited for its lines go.
    void RetryStores();
    // The session's requests: the next mail's envelope (256-byte buffers;
    // false when the session is to end), its lines (made while the server
    // reads its MAIL FROM; false when there is none to make), the outcome
    // of the mail handed over, and its dialogue beginning and ending.
    bool GetNextMail(char* From, char* To);
    bool ComposeMail(TStringList* Header, TStringList* Body);
    void MailOutcome(bool Sent, bool Lost);
    void SessionFinished(bool Ok);
    // Whether a loop deeper than the dialogue's runs now; tells OnHeld
    // and the session when that changes.
    void WatchHold();
    // The running session has ended (its thread done): delete it, then
    // go on as the task's outcome says.
    void SessionEnded();
    // A mail's success line: shown at once, kept for the store until the
    // next line, the next mail's making (while the server reads its MAIL
    // FROM) or the end of the task, whichever comes first.
    void AddSuccessLog(const AnsiString& Line);
    // Writes the kept success line to the store.
    void StoreKeptLog();
    void ShowLine(const AnsiString& Line, const AnsiString& Previous, bool Show);
    void SetStatus(const AnsiString& Text);
    // Reads the member tables of the task's groups (once per task).
    bool PrepareRecipients(AnsiString& Error);
    // Member tables by group identifier.
    using TableMap = std::unordered_map<std::string, std::unique_ptr<TMemberTable>>;
    // Reads the member table of the group of recipient key Key into Tables
    // unless it is there; false when the file is there and cannot be read.
    bool LoadTableOf(const AnsiString& Key, AnsiString* File, TableMap& Tables);
    // The address of recipient key Key ("" for a member gone), its table
    // and row, from Tables (with Load, its table read when missing).
    AnsiString MemberAddress(const AnsiString& Key, TableMap& Tables, bool Load, TMemberTable*& Table, int& Row);
    // The address of an entry of a task's snapshot (a recipient key of a
    // group task, an address), "<" and ">" removed ("" for a member gone),
    // its group's table read into Tables when missing.
    AnsiString SnapshotAddress(const AnsiString& Entry, bool IsGroup, TableMap& Tables);
    // The address of recipient Index ("<" and ">" removed; "" for a
    // member gone) and, for a group task, its table and row.
    AnsiString RecipientAddress(int Index, TMemberTable*& Table, int& Row);
    // The success lines the mail's journal marks that its last run's lines
    // lack, written (TSendRecord::Replay); the highest recipient number of
    // a success line of that run (0: none).
    int RestoreLines(const AnsiString& GlobalID);
    bool IsDead(const AnsiString& Address) const;
    void ReleaseTask();
    void NextWaitingTask();
    // Whether a task of the mail waits or runs.
    bool IsQueued(const AnsiString& GlobalID) const;

    std::unique_ptr<TRecipientMail> mail_;
    std::unique_ptr<TMailLog> log_;
    std::unique_ptr<TSendProgress> progress_;
    // What was sent, in the log and the journal (over the two above).
    std::unique_ptr<TSendRecord> record_;
    std::unique_ptr<TSendHistory> sendHistory_;
    std::unique_ptr<TMemberManager> memberManager_;
    std::unique_ptr<MailAddress> addressCheck_;
    TKXSMTP* session_ = nullptr;
    bool pauseRequested_ = false;
    bool stopRequested_ = false;
    int recipientCount_ = 0;
    int currentTask_ = -1;
    int pausedTask_ = -1;
    bool isGroupTask_ = false;
    AnsiString globalID_;
    AnsiString subjectTemplate_;
    // The mail as the task read it at its start: its text and its row of
    // the send post (what the sent folder keeps).
    AnsiString sentText_;
    TStringList sentRow_;
    AccountParams account_;
    int position_ = 0;
    TStringList recipientKeys_;
    TStringList addressList_;
    // Per task: the recipients it came to since it last began, as runs
    // of indexes in the task's recipients ({first, count}; the recipients
    // of one run were handled one after another). A send's run grows by
    // a count, not by an entry per mail; the addresses are looked up
    // when the list is asked for.
    struct Processed {
        std::vector<std::pair<int, int>> Runs;
        int Count = 0;
        void Add(int Index);
        // The index of entry Entry (0 .. Count-1).
        int IndexAt(int Entry) const;
    };
    std::unordered_map<int, Processed> processed_;
    // The task a resume asked for while the paused session was ending.
    int resumeTask_ = -1;
    // Tasks queued to go on where their mail's send stopped, by record,
    // with their mail: the line that says so comes when the task begins.
    std::unordered_map<int, AnsiString> resumeLines_;
    // The program ends (EndForExit).
    bool ending_ = false;
    // HoldStarts's count.
    int startHolds_ = 0;
    // The write that failed during the task ("" when none), and whether
    // its box is still to be shown (at the session's end).
    AnsiString storeFault_;
    bool faultBoxPending_ = false;
    Outcome outcome_ = Outcome::Running;
    bool inDialogue_ = false;
    // The session's dialogue has begun (its first network step).
    bool dialogueBegun_ = false;
    // The event loop level the dialogue runs from, and whether a deeper
    // loop holds it.
    int dialogueLevel_ = 0;
    bool held_ = false;
    bool resumePending_ = false;
    int handed_ = -1;  // index of the recipient whose mail the session holds
    // The recipient of the mail handed out and not yet made.
    bool composePending_ = false;
    TMemberTable* composeTable_ = nullptr;
    int composeRow_ = -1;
    AnsiString composeAddress_;
    std::unordered_set<std::string> dead_;
    TableMap tables_;
};

// The program's send engine: the one its send window drives, or null while
// there is none. The window's unit sets the lookup.
TSendEngine* ProgramSendEngine();
void SetProgramSendEngineLookup(TSendEngine* (*Lookup)());
