#include "SendEngine.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "DeadList.h"
#include "DocManagerForm.h"
#include "ExtCtrls.h"
#include "FileHandle.h"
#include "Forms.h"
#include "GroupDirectory.h"
#include "InfoBox.h"
#include "KXPOP.h"
#include "KXSMTP.h"
#include "MailAddress.h"
#include "MailLog.h"
#include "MailTaskList.h"
#include "MainPaths.h"
#include "MemberTable.h"
#include "RecipientMail.h"
#include "SendHistory.h"
#include "SendProgress.h"
#include "SendQueue.h"
#include "SendRecord.h"
#include "SysDateTime.h"
#include "SysUtils.h"
#include "TagEditorForm.h"
#include "TimeEdit.h"
#include "UnitDM.h"
#include "UnitIDMail.h"
#include "UnitMM.h"
#include "WinInet.h"

namespace {

// The envelope buffers of the session hold 255 bytes and a NUL.
const int kMaxAddressBytes = 255;

TSendEngine* (*gProgramEngine)() = nullptr;

std::string LowerAscii(const std::string& s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// Why a task stopped when the program ended.
const char* const kExitLine = "プログラムを終了するため送信を停止しました";
const char* const kStopLine = "送信を中断しました";
const char* const kPopFailure =
    "POP before SMTPを実行するために、POPサーバーに接続しようとしましたが、認証に失敗しました。\n"
    "ユーザーIDとパスワードを再度ご検討願います。\n送信を中断します。";
// A finished task some of whose lines the log did not take.
const char* const kFinishedLogFailure =
    "送信は終わりましたが、送信ログの一部を書き込めませんでした。書き込めなかった行は次に書き込めるときに書き込みます。"
    "ディスクの空き容量を確かめてください";
// What the log says of a send of a mail whose earlier send stopped.
const char* const kAnewLine = "停止していた送信を取り消し、最初の送信先から送信します";
const char* const kPostedAnewLine = "停止していた送信を取り消しました。次の送信は最初の送信先から始まります";
// A mail queued whose wait could not be recorded.
const char* const kQueueNotKept =
    "送信待ちを記録できませんでした。送信が始まる前にプログラムが終了した場合、このメールは送信されません";
// A mail an earlier run ended before sending, whose send the user did not
// take up again at start-up.
const char* const kNotResumedLine = "前回、送信待ちのままプログラムが終了したため、このメールは送信されていません";

// Whether a snapshot taken of Of (a group or not) is of the recipients
// To (a group with its subgroups or not) the mail has now.
bool SameRecipients(bool SnapGroup, const TSendTarget& Of, const AnsiString& To, bool IsGroup, bool SubGroup) {
    return SnapGroup == IsGroup && (!Of.Known || (Of.To == To && (!IsGroup || Of.SubGroup == SubGroup)));
}

// An address as the envelope takes it: "<" and ">" removed.
AnsiString WithoutAngles(const AnsiString& Address) {
    std::string a = Address.std();
    a.erase(std::remove_if(a.begin(), a.end(), [](char c) { return c == '<' || c == '>'; }), a.end());
    return AnsiString(std::move(a));
}

bool PathExists(const AnsiString& Path) {
    winfs::FileStatus st;
    return winfs::StatusOf(Path.std(), st);
}

}  // namespace

const char* const TSendEngine::HeldText = "開いているウィンドウを閉じると送信を続けます";
std::function<void()> TSendEngine::AtMailBoundary;

TSendEngine* ProgramSendEngine() { return gProgramEngine ? gProgramEngine() : nullptr; }
void SetProgramSendEngineLookup(TSendEngine* (*Lookup)()) { gProgramEngine = Lookup; }

TSendEngine::TSendEngine()
    : TaskList(new TMailTaskList()),
      TimerTask(new TTimer(nullptr)),
      TimerSessionEnd(new TTimer(nullptr)),
      TimerHold(new TTimer(nullptr)),
      mail_(std::make_unique<TRecipientMail>()),
      log_(std::make_unique<TMailLog>()),
      progress_(std::make_unique<TSendProgress>()),
      record_(std::make_unique<TSendRecord>(*log_, *progress_)),
      sendHistory_(std::make_unique<TSendHistory>()),
      memberManager_(std::make_unique<TMemberManager>(nullptr)) {
    TimerTask->Name = "TimerTask";
    TimerTask->Enabled = false;
    TimerTask->Interval = 70;
    TimerTask->OnTimer = [this](TObject*) { TimerTaskTimer(); };
    TimerSessionEnd->Name = "TimerSessionEnd";
    TimerSessionEnd->Enabled = false;
    TimerSessionEnd->Interval = 1;
    TimerSessionEnd->OnTimer = [this](TObject*) {
        TimerSessionEnd->Enabled = false;
        SessionEnded();
    };
    TimerHold->Name = "TimerHold";
    TimerHold->Enabled = false;
    TimerHold->Interval = 100;
    TimerHold->OnTimer = [this](TObject*) { WatchHold(); };
    log_->OpenStore();
    record_->OnFailed = [this](const AnsiString& reason) { StoreFailed(reason); };
    TaskList->OnLog = [this](const AnsiString& globalID, const AnsiString& line) {
        StoreKeptLog();
        log_->SetGroup(globalID);
        AddLog(line, true);
    };
}

TSendEngine::~TSendEngine() {
    TimerTask->Enabled = false;
    TimerSessionEnd->Enabled = false;
    TimerHold->Enabled = false;
    if (session_) {
        // The session must never call into the engine again.
        TKXSMTP* s = session_;
        session_ = nullptr;
        s->Detach();
        s->OnTerminate = [](TObject*) {};
        s->Terminate();
        if (inDialogue_) {
            // Called from inside the session's own dialogue: it ends by
            // itself when the dialogue returns, and frees itself then.
            s->FreeOnTerminate = true;
        } else {
            delete s;
        }
    }
    ReleaseTask();
    // The program's end: what was not written gets its last chance.
    RetryStores();
    delete TimerHold;
    delete TimerSessionEnd;
    delete TimerTask;
    delete TaskList;
}

// ---------------------------------------------------------------- log

void TSendEngine::StoreKeptLog() { record_->StoreKept(); }

void TSendEngine::RetryStores() { record_->Retry(session_ ? globalID_ : AnsiString()); }

void TSendEngine::StoreFailed(const AnsiString& Reason) {
    // The first failure of the task counts; the lines of the pause that
    // follows may fail too.
    if (!storeFault_.IsEmpty()) return;
    storeFault_ = Reason;
    if (!session_ || outcome_ != Outcome::Running) return;
    // Every recipient handled: the task finishes at the session's next
    // request (the line waits for the next chance).
    if (handed_ < 0 && position_ >= recipientCount_) return;
    pauseRequested_ = true;
    outcome_ = Outcome::Paused;
    session_->Terminate();
    PauseTask(currentTask_, position_, Reason);
    faultBoxPending_ = true;
    AddLog(Reason, true);
}

void TSendEngine::AddSuccessLog(const AnsiString& Line) {
    StoreKeptLog();
    // Shown as any line; the store gets it a moment later, in its order
    // (a pause its mark asks for comes after it).
    const AnsiString previous = log_->PrevLine;
    ShowLine(Line, previous, true);
    record_->SuccessLine(Line);
}

void TSendEngine::AddLog(const AnsiString& Line, bool Show) {
    // The log store gets every line at once (after a kept success line);
    // the window gets it after.
    StoreKeptLog();
    const AnsiString previous = log_->PrevLine;
    record_->Store(Line);
    ShowLine(Line, previous, Show);
}

void TSendEngine::ShowLine(const AnsiString& Line, const AnsiString& Previous, bool Show) {
    if (OnLogLine) OnLogLine(Line, Show && !TMailLog::RepeatsDisconnect(Line, Previous));
}

void TSendEngine::SetStatus(const AnsiString& Text) {
    if (OnStatus) OnStatus(Text);
}

AnsiString TSendEngine::FormatBody(const AnsiString& Body) {
    mail_->DebugBodyLog = DebugBodyLog;
    return mail_->FormatBody(Body);
}

// ---------------------------------------------------------------- tasks

bool TSendEngine::AddTask(int Record, TKeptPosition Kept) {
    const AnsiString send = DocManager ? DocManager->SendPostID : AnsiString();
    AnsiString subject = DocManager ? DocManager->GetMailField(send, Record, "Subject") : AnsiString();
    const AnsiString globalID = DocManager ? DocManager->GetMailField(send, Record, "GlobalID") : AnsiString();
    if (DocManager && DocManager->TagEditor) subject = DocManager->TagEditor->TagIDsToNames(subject);
    // One task per mail: one waiting or being sent is the send asked for.
    auto taskOfMail = [&](bool all) {
        for (int i = 0; i < TaskList->Count(); ++i) {
            const TMailTask& t = TaskList->Entry(i);
            if (!globalID.IsEmpty() && t.GlobalID == globalID && (all || t.State == 0 || t.State == 1)) return i;
        }
        return -1;
    };
    if (taskOfMail(false) >= 0) return true;
    RetryStores();

    int count = 0;
    const int kept = KeptPosition(Record, globalID, count);
    const bool partWay = kept > 0 && kept < count;
    // A send that had reached its end is never sent again.
    bool resume = Kept == TKeptPosition::Resume || (count > 0 && kept >= count);
    if (partWay && Kept == TKeptPosition::Ask) resume = AskToResume(subject, kept, count);
    // The program ended under the box, which then gave its default for
    // nobody: nothing is queued, and what was kept stays for the next
    // start.
    if (ending_) return false;
    // The box ran the event loop: the table is looked at after it. A
    // paused or stopped task of the mail gives way (its row becomes the
    // new task's when the record is the same).
    if (taskOfMail(false) >= 0) return true;
    const int old = taskOfMail(true);
    const int replaced = old >= 0 ? TaskList->Entry(old).ID : -1;
    if (partWay && !resume) ForgetProgress(globalID, kAnewLine);
    for (int i = taskOfMail(true); i >= 0; i = taskOfMail(true)) {
        const int id = TaskList->Entry(i).ID;
        TaskList->RemoveAt(i);
        processed_.erase(id);
        if (pausedTask_ == id) pausedTask_ = -1;
    }
    if (!TaskList->Add(Record, 0, globalID, subject)) {
        InfoBox("送信タスクがいっぱいです。送信中のタスクが終わってから送信してください。");
        return false;
    }
    // Kept on disk until the task has begun: a run that ends before (a
    // kill, a crash, the program's end) leaves it to the next start.
    if (TSendProgress::IsUsableID(globalID) && !TSendQueue::Add(globalID, Record)) LogFor(globalID, kQueueNotKept);
    if (resume) {
        TaskList->SetData(Record, kept);
        TaskList->SetResume(Record, true);
    }
    // Where the send goes on is logged when it does (BeginTask).
    if (partWay && resume) resumeLines_[Record] = globalID;
    else resumeLines_.erase(Record);
    if (replaced == Record) {
        SetTaskState(Record, tsWaiting);
    } else {
        if (replaced >= 0) SetTaskState(replaced, tsStopped);
        if (OnTaskAdded) OnTaskAdded(Record, subject);
    }
    return true;
}

int TSendEngine::KeptPosition(int Record, const AnsiString& GlobalID, int& Count) {
    Count = 0;
    TStringList snapshot;
    bool snapGroup = false;
    int snapRecord = -1, position = 0;
    TSendProgress::Target of;
    if (!DocManager || !progress_->Load(GlobalID, &snapshot, snapGroup, snapRecord, position, &of)) return 0;
    const AnsiString send = DocManager->SendPostID;
    const AnsiString to = DocManager->GetMailField(send, Record, "ToGroupID");
    const bool subGroup = StrToIntDef(DocManager->GetMailField(send, Record, "SubGroup"), 0) != 0;
    if (!SameRecipients(snapGroup, of, to, TIDMail().IsGroupID(to), subGroup)) return 0;
    Count = snapshot.Count;
    // A paused task's table entry is ahead of a journal that could not
    // take its last position; the log's success lines are ahead of both
    // when neither could be written before the program ended.
    for (int i = 0; i < TaskList->Count(); ++i) {
        const TMailTask& t = TaskList->Entry(i);
        if (t.GlobalID == GlobalID && (t.State == 3 || t.State == 4)) position = std::max(position, t.Data);
    }
    position = std::max(position, RestoreLines(GlobalID));
    return std::min(position, Count);
}

bool TSendEngine::AskToResume(const AnsiString& Subject, int Pos, int Count) {
    const AnsiString text = "件名「" + Subject + "」のメールは、前回の送信が " + IntToStr(Count) + " 通中 " + IntToStr(Pos) +
                            " 通目まで進んで停止しています。\n停止した位置から再開しますか？\n\n"
                            "［はい］停止した位置から再開\n［いいえ］最初の送信先から送信";
    return Application->MessageBox(text.c_str(), "", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON1) == IDYES;
}

void TSendEngine::LogFor(const AnsiString& GlobalID, const AnsiString& Line) {
    // The running task's lines stay under its own mail.
    StoreKeptLog();
    const AnsiString running = log_->Group;
    log_->SetGroup(GlobalID);
    AddLog(Line, true);
    log_->SetGroup(running);
}

void TSendEngine::PostedAgain(int Record) {
    if (!DocManager) return;
    const AnsiString globalID = DocManager->GetMailField(DocManager->SendPostID, Record, "GlobalID");
    if (globalID.IsEmpty() || (session_ && globalID == globalID_)) return;
    RetryStores();
    AnsiString subject = DocManager->GetMailField(DocManager->SendPostID, Record, "Subject");
    if (DocManager->TagEditor) subject = DocManager->TagEditor->TagIDsToNames(subject);
    int count = 0;
    const int kept = KeptPosition(Record, globalID, count);
    if (kept > 0 && kept < count && AskToResume(subject, kept, count)) return;
    ForgetProgress(globalID, kPostedAnewLine);
}

void TSendEngine::StartSending() {
    if (OnStartSending) OnStartSending();
    TimerTask->Enabled = true;
}

void TSendEngine::RestoreUnfinishedTasks(bool Ask) {
    if (!DocManager) return;
    const AnsiString send = DocManager->SendPostID;
    struct Found {
        int Record;
        AnsiString GlobalID;
        // Queued and never begun (else begun and left unfinished).
        bool Waiting;
    };
    std::vector<Found> found;
    TStringList records;
    bool listed = false;
    // The record of the send post that holds the mail now (it may have
    // another number than it had); -1 when the mail is not there.
    auto recordOf = [&](const AnsiString& globalID, int record) {
        if (record >= 0 && DocManager->GetMailField(send, record, "GlobalID") == globalID) return record;
        if (!listed) {
            DocManager->GetMailIDList(send, &records);
            listed = true;
        }
        for (int i = 0; i < records.Count; ++i) {
            const int r = StrToIntDef(records.Strings[i], -1);
            if (r >= 0 && DocManager->GetMailField(send, r, "GlobalID") == globalID) return r;
        }
        return -1;
    };
    RetryStores();
    std::unordered_set<std::string> begun;
    for (const TSendProgress::Entry& e : progress_->List()) {
        begun.insert(e.GlobalID.std());
        // The next start: the success lines an earlier run could not write.
        RestoreLines(e.GlobalID);
        const int record = recordOf(e.GlobalID, e.Record);
        // A mail no longer in the send post: nothing to resume (once its
        // lines are written).
        if (record < 0) {
            record_->Finish(e.GlobalID);
            continue;
        }
        if (TaskList->Contains(record)) continue;
        found.push_back({record, e.GlobalID, false});
    }
    // The mails an earlier run had queued behind them, in the order they
    // were queued. One whose task began is offered once, by its progress
    // above; one trashed or deleted since is not sent.
    for (const TSendQueue::Entry& q : TSendQueue::List()) {
        const int record = recordOf(q.GlobalID, q.Record);
        if (record >= 0 && TaskList->Contains(record)) continue;  // queued in this run
        if (record < 0 || begun.count(q.GlobalID.std())) {
            TSendQueue::Remove(q.GlobalID);
            continue;
        }
        found.push_back({record, q.GlobalID, true});
    }
    if (found.empty()) return;
    bool resume = true;
    if (Ask) {
        const AnsiString text = "前回送信が完了していないメールが " + IntToStr(static_cast<int>(found.size())) +
                                " 通あります。停止した位置から送信を再開しますか？";
        resume = Application->MessageBox(text.c_str(), "", MB_YESNO | MB_ICONINFORMATION) == IDYES;
    }
    // The box ran the event loop: each mail is looked for again (it may
    // have been trashed, deleted, or queued meanwhile).
    listed = false;
    for (const Found& f : found) {
        const int record = recordOf(f.GlobalID, f.Record);
        if (record < 0) {
            if (f.Waiting) TSendQueue::Remove(f.GlobalID);
            continue;
        }
        if (IsQueued(f.GlobalID)) continue;
        if (!resume) {
            // Declined: the mail stays in the send post, its record too (the
            // next start offers it again), and a mail that never began
            // says in its log that it was not sent.
            if (f.Waiting) LogFor(f.GlobalID, kNotResumedLine);
            continue;
        }
        // Each goes on where it stopped; one that never began, from its
        // first recipient.
        if (!AddTask(record, TKeptPosition::Resume)) break;
    }
    if (Ask && resume) StartSending();
}

void TSendEngine::ForgetProgress(const AnsiString& GlobalID, const AnsiString& Line) {
    if (GlobalID.IsEmpty() || (session_ && GlobalID == globalID_)) return;
    // The lines of the members the kept send reached come first.
    RestoreLines(GlobalID);
    // A task of the mail that would go on in what was kept: a paused one
    // leaves the table, a waiting resume becomes a new send. The mail's
    // log says so, so that a send from the first recipient is no surprise.
    TStringList snapshot;
    bool isGroup = false;
    int record = -1, position = 0;
    bool logged = false;
    auto log = [&] {
        if (logged) return;
        LogFor(GlobalID, Line);
        logged = true;
    };
    if (progress_->Load(GlobalID, &snapshot, isGroup, record, position) && position > 0 && position < snapshot.Count)
        log();
    for (int i = TaskList->Count() - 1; i >= 0; --i) {
        const TMailTask t = TaskList->Entry(i);
        if (t.GlobalID != GlobalID || (t.State != 3 && t.State != 4 && !(t.State == 0 && t.Resume))) continue;
        log();
        if (t.State != 0) {
            SetTaskState(t.ID, tsStopped);
            TaskList->RemoveAt(i);
            processed_.erase(t.ID);
            if (pausedTask_ == t.ID) pausedTask_ = -1;
        } else {
            TaskList->SetResume(t.ID, false);
            TaskList->SetData(t.ID, 0);
        }
    }
    // A paused task of the mail that never began no longer waits either.
    if (!IsQueued(GlobalID)) TSendQueue::Remove(GlobalID);
    record_->Drop(GlobalID);
}

bool TSendEngine::IsQueued(const AnsiString& GlobalID) const {
    for (int i = 0; i < TaskList->Count(); ++i) {
        const TMailTask& t = TaskList->Entry(i);
        if (t.GlobalID == GlobalID && (t.State == 0 || t.State == 1)) return true;
    }
    return false;
}

std::vector<TSendEngine::PendingTask> TSendEngine::PendingTasks() const {
    std::vector<PendingTask> tasks;
    for (int i = 0; i < TaskList->Count(); ++i) {
        const TMailTask& t = TaskList->Entry(i);
        if (t.State == tsWaiting || t.State == tsSending) tasks.push_back({t.ID, t.GlobalID, t.Subject, t.State == tsSending});
    }
    return tasks;
}

// A task waiting, or begun (also before its session is made, while its
// recipients and its mail are prepared, which may let the windows run).
bool TSendEngine::IsBusy() const { return session_ || !PendingTasks().empty(); }

void TSendEngine::TimerTaskTimer() {
    TimerTask->Enabled = false;
    // One task at a time: the next starts once the last session is gone
    // (SessionEnded starts the timer again then, whatever ended it).
    if (session_ || ending_ || startHolds_ > 0) return;
    const int task = TaskList->GetNextWaiting();
    if (task != -1) StartTask(task);
}

void TSendEngine::SetTaskState(int Task, int State) {
    if (OnTaskState) OnTaskState(Task, State);
}

void TSendEngine::StartTask(int Task) {
    DWORD flags = 0;
    if (!InternetGetConnectedState(&flags, 0)) {
        DWORD_PTR connection = 0;
        InternetDial(nullptr, "", 0, &connection, 0);
        if (!InternetGetConnectedState(&flags, 0)) {
            AddLog("Connection Failure or Canceled", true);
            StopAllTasks();
            return;
        }
    }
    SetTaskState(Task, tsSending);
    BeginTask(Task);
}

void TSendEngine::HoldStarts(bool Hold) {
    if (Hold) {
        ++startHolds_;
        return;
    }
    if (startHolds_ > 0 && --startHolds_ == 0) NextWaitingTask();
}

void TSendEngine::NextWaitingTask() {
    if (!ending_ && TaskList->GetNextWaiting() != -1) TimerTask->Enabled = true;
}

void TSendEngine::FailTask(const AnsiString& Reason, bool Box) {
    outcome_ = Outcome::Paused;
    AddLog(Reason, true);
    progress_->Close();
    // The status tells why, not that someone paused.
    PauseTask(currentTask_, position_, Reason);
    ReleaseTask();
    faultBoxPending_ = false;
    if (OnTaskFailed) OnTaskFailed(Reason, Box);
    if (!session_) NextWaitingTask();
}

void TSendEngine::ReleaseTask() {
    StoreKeptLog();
    log_->HoldLog(false);
    composePending_ = false;
    composeTable_ = nullptr;
    tables_.clear();
    addressCheck_.reset();
    dead_.clear();
    mail_->Release();
}

void TSendEngine::BeginTask(int Task) {
    currentTask_ = Task;
    sendHistory_->Clear();
    processed_[Task] = Processed();
    TaskList->SetState(Task, 1);
    pauseRequested_ = false;
    stopRequested_ = false;
    outcome_ = Outcome::Running;
    handed_ = -1;
    storeFault_ = "";
    faultBoxPending_ = false;
    ReleaseTask();
    RetryStores();

    const AnsiString send = DocManager->SendPostID;
    globalID_ = DocManager->GetMailField(send, Task, "GlobalID");
    // The record must still hold the mail that was queued.
    const AnsiString queued = TaskList->GetGlobalID(Task);
    if (!TaskList->StartTask(Task, globalID_)) {
        // Trashed or deleted while it waited: it is not sent.
        if (!IsQueued(queued)) TSendQueue::Remove(queued);
        SetTaskState(Task, tsStopped);
        NextWaitingTask();
        return;
    }
    log_->SetGroup(globalID_);
    // A resume the user chose (or the start-up offer): said when the task
    // begins in the recipients it kept.
    const auto announced = resumeLines_.find(Task);
    const bool announceResume = announced != resumeLines_.end() && announced->second == globalID_;
    if (announced != resumeLines_.end()) resumeLines_.erase(announced);

    const AnsiString accountID = DocManager->GetMailField(send, Task, "FromAccountID");
    const AnsiString toGroupID = DocManager->GetMailField(send, Task, "ToGroupID");
    const bool subGroup = StrToIntDef(DocManager->GetMailField(send, Task, "SubGroup"), 0) != 0;
    subjectTemplate_ = DocManager->GetMailField(send, Task, "Subject");
    const bool isGroup = TIDMail().IsGroupID(toGroupID);
    isGroupTask_ = isGroup;
    bool useSnapshot = false;
    if (!TakeRecipients(Task, toGroupID, isGroup, subGroup, useSnapshot)) return;

    TAccountSetFile accounts;
    const AnsiString accountsPath = (MainPaths ? MainPaths->DataPath : AnsiString()) + "AccountList.dat";
    if (PathExists(accountsPath)) accounts.LoadFromFile(accountsPath);
    if (accountID.IsEmpty() || !accounts.ExistsSection(accountID)) {
        FailTask("送信元のアカウントが削除された可能性があります。よって送信できません。");
        return;
    }

    // The recipients: the snapshot's, or the mail's current ones.
    if (!useSnapshot) {
        if (isGroup && !GroupDirectory()->GroupExists(toGroupID)) {
            FailTask("送信先のグループが削除された可能性があります。よって送信できません。");
            return;
        }
        if (isGroup) memberManager_->GetRecipientKeys(toGroupID, subGroup, &recipientKeys_);
        else TIDMail().GetAddressList(toGroupID, &addressList_);
        position_ = 0;
    }
    recipientCount_ = isGroup ? recipientKeys_.Count : addressList_.Count;
    if (position_ > recipientCount_) position_ = recipientCount_;
    TaskList->SetData(Task, position_);

    // The text the members get, read once: the sent folder keeps this one
    // whatever is saved over the mail while it is being sent. A stored
    // mail always has its header lines; an empty text is one the store
    // could not read, and nothing of it goes out.
    const AnsiString mailText = DocManager->GetMailText(globalID_);
    if (mailText.IsEmpty()) {
        FailTask("メールの内容を読み込めないため、送信できません。メールを開いて確かめてください（" + globalID_ + "）");
        return;
    }
    sentText_ = mailText;
    DocManager->ReadRecord(send, Task, &sentRow_);
    account_ = accounts.GetAccount(accountID);
    if (account_.SMTP.IsEmpty()) {
        FailTask("KXエラー：SMTPアドレスが入力されていません。\nメールサーバーの名前(ホスト名)かIPアドレスを指定してください");
        return;
    }
    if (account_.FromAddress.Length() > kMaxAddressBytes) {
        FailTask("Illegal Address:送信元のメールアドレスが長すぎます(" + IntToStr(kMaxAddressBytes) +
                 "バイトまで)" + account_.FromAddress);
        return;
    }

    // The log store stays open and locked for this handle until the task
    // is released: a line then costs one write.
    log_->HoldLog(true);
    // A run's lines begin at its "Date:" line. A new send's is in the log
    // before its snapshot is, so that no line of an earlier send of the
    // mail ever counts for it; a resume's follows its journal's new
    // beginning (the marks before it are in the log by then).
    const AnsiString dateLine = "Date:" + TTimeEdit().DateTimeToString(Now());
    if (!useSnapshot) AddLog(dateLine, false);
    if (useSnapshot && announceResume)
        AddLog("停止した位置から送信を再開します（" + IntToStr(position_ + 1) + " 通目から）", true);
    // The lines of the last run that the log lacks must be in it before
    // the journal that marks them begins anew.
    if (!storeFault_.IsEmpty()) {
        FailTask(storeFault_);
        return;
    }
    AnsiString error;
    TSendProgress::Target target;
    target.To = toGroupID;
    target.SubGroup = isGroup && subGroup;
    if (!progress_->Begin(globalID_, Task, isGroup, useSnapshot ? nullptr : (isGroup ? &recipientKeys_ : &addressList_),
                          position_, error, target)) {
        FailTask(error);
        return;
    }
    record_->Begun(globalID_);
    // Its progress is kept now: what the next start offers.
    TSendQueue::Remove(globalID_);
    if (useSnapshot) AddLog(dateLine, false);

    if (account_.PopBeforeSmtp == "yes" && !PopBeforeSmtp(account_)) {
        FailTask(kPopFailure);
        return;
    }

    if (!PrepareRecipients(error)) {
        FailTask(error);
        return;
    }
    mail_->Prepare(globalID_, mailText, subjectTemplate_, account_, isGroup);
    // A line of this beginning that did not reach the log.
    if (!storeFault_.IsEmpty()) {
        FailTask(storeFault_);
        return;
    }
    if (ending_) {
        // The program ended while the task was being prepared.
        FailTask(kExitLine, false);
        return;
    }
    if (OnProgress) OnProgress(position_, recipientCount_);
    if (!StartSession()) return;
}

bool TSendEngine::TakeRecipients(int Task, const AnsiString& ToGroupID, bool IsGroup, bool SubGroup,
                                 bool& UseSnapshot) {
    // A snapshot of an earlier send of the mail is gone on with only by a
    // resume (the offer at start-up, the restart from the kept or a chosen
    // position), and only when it was taken of the recipients the mail has
    // now. A new send begins with the mail's current recipients from the
    // first; only a send that had reached its end (the mail could not be
    // moved to the sent folder) is not sent again.
    const bool resume = TaskList->IsResume(Task);
    TStringList snapshot;
    bool snapGroup = false;
    int snapRecord = -1, snapPosition = 0;
    TSendProgress::Target snapOf;
    const bool haveSnapshot = progress_->Load(globalID_, &snapshot, snapGroup, snapRecord, snapPosition, &snapOf);
    // The success lines of the mails the last run had accepted that the
    // log lacks (a write that failed, a program that ended before the
    // line was stored), first, into that run.
    if (haveSnapshot) RestoreLines(globalID_);
    const bool sameRecipients = haveSnapshot && SameRecipients(snapGroup, snapOf, ToGroupID, IsGroup, SubGroup);
    const bool complete = haveSnapshot && snapPosition >= snapshot.Count;
    UseSnapshot = sameRecipients && (resume || complete);
    if (haveSnapshot && !UseSnapshot) {
        if (resume) AddLog("送信先が変更されているため、変更後の送信先に最初から送信します", true);
        record_->Drop(globalID_);
    }
    position_ = UseSnapshot ? snapPosition : 0;
    if (UseSnapshot && resume) {
        // A pause in this run keeps its position in the table too: when
        // the journal could not take it (a full disk), the table is ahead,
        // and what it counts as done is not sent again.
        const int kept = TaskList->GetData(Task);
        if (kept > position_ && kept <= snapshot.Count) position_ = kept;
    }
    TaskList->SetData(Task, position_);
    TStringList& recipients = IsGroup ? recipientKeys_ : addressList_;

    TStringList deadAddresses;
    AnsiString error;
    if (!LoadDeadList(&deadAddresses, error)) {
        FailTask(error);
        return false;
    }
    for (int i = 0; i < deadAddresses.Count; ++i) dead_.insert(LowerAscii(deadAddresses.Strings[i].std()));
    if (UseSnapshot) recipients.Assign(&snapshot);
    return true;
}

bool TSendEngine::StartSession() {
    TKXSMTP* session = new TKXSMTP();
    session->FreeOnTerminate = false;
    session->CAFile = CAFile;
    session->AllowPlainTextLogin = account_.PlainTextLogin == "yes";
    session->Account = account_;
    session->OnLog = [this](const AnsiString& line) { AddLog(line, true); };
    session->OnSuccessLog = [this](const AnsiString& line) { AddSuccessLog(line); };
    session->RecipientNumber = [this] { return handed_ >= 0 ? handed_ + 1 : position_; };
    session->OnOutcome = [this](bool sent, bool lost) { MailOutcome(sent, lost); };
    session->OnStatusText = [this](const AnsiString& text) {
        if (OnSessionStatus) OnSessionStatus(text);
    };
    // Each mail is made while the server reads its MAIL FROM (or, where the
    // server takes commands in a group, just before the group goes out).
    session->OnComposeMail = [this](TStringList* h, TStringList* b) { return ComposeMail(h, b); };
    // A connection the server closed during a wait is made anew as the
    // first one was: POP before SMTP first where the account uses it.
    session->BeforeReconnect = [this, session] {
        if (account_.PopBeforeSmtp != "yes" || PopBeforeSmtp(account_, true)) return true;
        session->StopReason = kPopFailure;
        return false;
    };
    session->OnTerminate = [this](TObject*) {
        // On the main thread after the session's work: it is deleted once
        // this call has returned to the session's thread.
        inDialogue_ = false;
        TimerHold->Enabled = false;
        WatchHold();
        TimerSessionEnd->Enabled = true;
    };
    if (!session->SetServer(account_.SMTP.c_str(), static_cast<WORD>(account_.SMTPPort),
                            [this](bool ok) { SessionFinished(ok); },
                            [this](char* f, char* t, TStringList*, TStringList*) { return GetNextMail(f, t); })) {
        const AnsiString reason = session->LastError;
        delete session;
        FailTask(reason.IsEmpty() ? AnsiString("SMTPホスト名が正しくありません:") + account_.SMTP : reason);
        return false;
    }
    session->Wait = account_.Interval;
    dialogueBegun_ = false;
    session_ = session;
    session->Resume();
    return true;
}

bool TSendEngine::PopBeforeSmtp(const AccountParams& Acc, bool InSession) {
    TKXPOP pop([this](const AnsiString& text, bool show) { AddLog(text, show); });
    pop.CAFile = CAFile;
    pop.AllowPlainTextLogin = Acc.PlainTextLogin == "yes";
    // Inside the SMTP session's dialogue (its connection made anew) the
    // dialogue goes on: the POP session's end is not the dialogue's.
    TSessionFinishedEvent finished = [this](bool ok) { SessionFinished(ok); };
    if (InSession) finished = [](bool) {};
    bool result = pop.SetServer(Acc.POP.c_str(), static_cast<WORD>(Acc.POPPort), Acc.POPUserID.c_str(),
                                Acc.POPPass.c_str(), std::move(finished), [](int, MailMessage*) { return false; });
    AddLog("POP before SMTP:Connecting...", true);
    const bool connected = result && pop.Connect();
    if (!connected) result = false;
    AddLog("POP before SMTP:Connected", true);
    // No login on a connection that failed: there is nothing to log in to.
    if (connected && !pop.Login()) result = false;
    if (connected) {
        if (!pop.IsConnectionLost()) pop.Quit();
        pop.Disconnect();
    }
    AddLog("POP before SMTP:Deiconnected", true);
    return result;
}

bool TSendEngine::LoadTableOf(const AnsiString& Key, AnsiString* File, TableMap& Tables) {
    AnsiString group;
    int member = 0;
    memberManager_->SplitRecipientKey(Key, group, member);
    if (Tables.count(group.std())) return true;
    auto table = std::make_unique<TMemberTable>();
    const AnsiString file = memberManager_->GetGroupFileName(group);
    // A group deleted since the snapshot: its members get no address.
    if (PathExists(file) && !table->Load(file)) {
        if (File) *File = file;
        return false;
    }
    Tables.emplace(group.std(), std::move(table));
    return true;
}

bool TSendEngine::PrepareRecipients(AnsiString& Error) {
    addressCheck_ = std::make_unique<MailAddress>();
    // A resumed task with one mail per address: the addresses before the
    // position count as sent (as they did when the task ran up to there).
    const bool prefill = position_ > 0 && DM && DM->SendOnce != 0;
    if (isGroupTask_) {
        // Each group's table once, for the whole task.
        AnsiString file;
        for (int i = prefill ? 0 : position_; i < recipientKeys_.Count; ++i) {
            if (!LoadTableOf(recipientKeys_.Strings[i], &file, tables_)) {
                Error = "メンバーテーブル " + file + " を読み込めません";
                return false;
            }
        }
    }
    if (prefill) {
        for (int i = 0; i < position_; ++i) {
            TMemberTable* table = nullptr;
            int index = -1;
            const AnsiString address = RecipientAddress(i, table, index);
            if (!address.IsEmpty()) sendHistory_->Add(address);
        }
    }
    return true;
}

AnsiString TSendEngine::MemberAddress(const AnsiString& Key, TableMap& Tables, bool Load, TMemberTable*& Table,
                                      int& Row) {
    Table = nullptr;
    Row = -1;
    AnsiString group;
    int member = 0;
    memberManager_->SplitRecipientKey(Key, group, member);
    if (Load && !Tables.count(group.std()) && !LoadTableOf(Key, nullptr, Tables)) return AnsiString();
    auto it = Tables.find(group.std());
    if (it == Tables.end() || it->second->GetCount() == 0) return AnsiString();
    Table = it->second.get();
    Row = Table->IndexOf(member);
    return Row >= 0 ? memberManager_->GetMailAddress(*Table, Row) : AnsiString();
}

AnsiString TSendEngine::RecipientAddress(int Index, TMemberTable*& Table, int& Row) {
    Table = nullptr;
    Row = -1;
    return WithoutAngles(isGroupTask_ ? MemberAddress(recipientKeys_.Strings[Index], tables_, false, Table, Row)
                                      : addressList_.Strings[Index]);
}

AnsiString TSendEngine::SnapshotAddress(const AnsiString& Entry, bool IsGroup, TableMap& Tables) {
    TMemberTable* table = nullptr;
    int row = -1;
    return WithoutAngles(IsGroup ? MemberAddress(Entry, Tables, true, table, row) : Entry);
}

int TSendEngine::RestoreLines(const AnsiString& GlobalID) {
    TableMap tables;
    return record_->Replay(GlobalID,
                           [&](const AnsiString& entry, bool isGroup) { return SnapshotAddress(entry, isGroup, tables); });
}

bool TSendEngine::IsDead(const AnsiString& Address) const {
    if (dead_.empty()) return false;
    const std::string lower = LowerAscii(Address.std());
    return dead_.count(lower) > 0 || dead_.count("<" + lower + ">") > 0;
}

bool TSendEngine::GetNextMail(char* From, char* To) {
    // Every recipient handled: the task is finished, whatever paused or
    // stopped it while the last mail was under way.
    if (position_ >= recipientCount_) {
        TaskFinished(currentTask_);
        return false;
    }
    // Room for the next mail's mark comes first: on a full disk, the
    // journal's want of room is what the task pauses for.
    if (outcome_ == Outcome::Running) record_->ReserveMark();
    // The session waits between mails: the last mail's success line goes
    // to the store before that wait, not after it.
    if (account_.Interval > 0) StoreKeptLog();
    // The program's end asked for since the windows last ran counts here.
    if (AtMailBoundary) AtMailBoundary();
    if (pauseRequested_) return false;
    if (!storeFault_.IsEmpty()) {
        // A write failed before the session ran its loop.
        StoreFailed(storeFault_);
        return false;
    }
    if (stopRequested_) {
        AddLog(kStopLine, true);
        return false;
    }
    for (;;) {
        if (position_ >= recipientCount_) {
            TaskFinished(currentTask_);
            return false;
        }
        const AnsiString n = IntToStr(position_ + 1);
        TMemberTable* table = nullptr;
        int index = -1;
        const AnsiString address = RecipientAddress(position_, table, index);
        bool send = true;
        if (!address.IsEmpty() && DM && DM->SendOnce != 0 && sendHistory_->Contains(address)) {
            AddLog("Skip:(" + n + ")" + address, true);
            send = false;
        }
        if (address.SubString(1, 2) == "//") send = false;
        if (IsDead(address)) {
            AddLog("Demon:(" + n + ")" + address, true);
            send = false;
        }
        Str error;
        if (!addressCheck_->CheckAddress(Str(address.c_str()), error)) {
            AddLog("Illegal Address:" + AnsiString(error.c_str()) + "(" + n + ")" + address, true);
            send = false;
        } else if (address.Length() > kMaxAddressBytes) {
            // Never cut: a cut address would be someone else's.
            AddLog("Illegal Address:メールアドレスが長すぎます(" + IntToStr(kMaxAddressBytes) + "バイトまで)(" + n + ")" +
                       address,
                   true);
            send = false;
        }
        // The mark of its acceptance must be recordable whatever room is
        // left then (the journal says the mail is in flight, over the line
        // reserved for its mark): without it, the mail does not go.
        if (send && !record_->InFlight(position_ + 1)) return false;
        processed_[currentTask_].Add(position_);
        if (!send) {
            ++position_;
            TaskList->SetData(currentTask_, position_);
            record_->Outcome(globalID_, position_, false);
            // A line of a skip or the journal that was not written: the
            // walk stops here.
            if (pauseRequested_) return false;
            continue;
        }

        std::snprintf(From, 256, "%s", account_.FromAddress.c_str());
        std::snprintf(To, 256, "%s", address.c_str());
        composeTable_ = table;
        composeRow_ = index;
        composeAddress_ = address;
        // Made by the session when it needs the text (ComposeMail).
        composePending_ = true;
        sendHistory_->Add(address);
        if (OnProgress) OnProgress(position_ + 1, recipientCount_);
        // The position moves on when the server has answered for this mail.
        handed_ = position_;
        return true;
    }
}

bool TSendEngine::ComposeMail(TStringList* Header, TStringList* Body) {
    // The last mail's success line goes to the store before this mail is
    // made, while the server reads its MAIL FROM where it takes one command
    // at a time.
    StoreKeptLog();
    if (!composePending_) return false;
    composePending_ = false;
    mail_->DebugBodyLog = DebugBodyLog;
    mail_->Build(composeTable_, composeRow_, composeAddress_, handed_ + 1, Header, Body);
    if (OnMailComposed) OnMailComposed();
    return true;
}

void TSendEngine::MailOutcome(bool Sent, bool Lost) {
    if (handed_ < 0) return;
    if (Lost) {
        // Not known to have arrived: the position stays, and this
        // recipient comes again on resume.
        handed_ = -1;
        return;
    }
    position_ = handed_ + 1;
    handed_ = -1;
    TaskList->SetData(currentTask_, position_);
    // A mail the server accepted is marked as such: its success line can
    // be restored should the program end before the line is stored.
    record_->Outcome(globalID_, position_, Sent);
}

void TSendEngine::SessionFinished(bool Ok) {
    inDialogue_ = !Ok;
    if (!Ok) {
        dialogueBegun_ = true;
        dialogueLevel_ = Application->LoopLevel();
    }
    TimerHold->Enabled = !Ok;
    if (Ok) WatchHold();
    if (OnSessionFinished) OnSessionFinished(Ok);
}

void TSendEngine::WatchHold() {
    const bool held = inDialogue_ && session_ && Application->LoopLevel() > dialogueLevel_;
    if (held == held_) return;
    held_ = held;
    if (held) session_->NoteHeld();
    if (OnHeld) OnHeld(held);
}

void TSendEngine::SessionEnded() {
    StoreKeptLog();
    record_->CloseRun();
    if (session_) {
        TKXSMTP* s = session_;
        session_ = nullptr;
        const AnsiString lastError = s->LastError;
        const AnsiString stopReason = s->StopReason;
        s->WaitFor();
        delete s;
        // Every recipient handled (the session ended after the last mail's
        // answer, asking for no other): the task is finished, whatever
        // paused or stopped it.
        if (outcome_ != Outcome::Finished && handed_ < 0 && position_ >= recipientCount_ &&
            TaskList->Contains(currentTask_))
            TaskFinished(currentTask_);
        if (outcome_ == Outcome::Running) {
            // The session ended before the task did: connection, greeting
            // or authentication failed, or the connection was lost.
            AnsiString reason = !stopReason.IsEmpty()
                                    ? stopReason
                                    : AnsiString("送信を中断しました（サーバーとの接続が切れたか、接続できませんでした）");
            if (!lastError.IsEmpty()) reason += ":" + lastError;
            FailTask(reason, false);
            // FailTask went on with the next task (no session any more).
            return;
        }
    }
    inDialogue_ = false;
    ReleaseTask();
    if (outcome_ == Outcome::Finished) {
        // Nothing to resume: the box says only what became of the lines.
        faultBoxPending_ = false;
        if (record_->HasUnstored()) InfoBox(kFinishedLogFailure);
    }
    if (faultBoxPending_) {
        // The task was paused by a write that failed: its box now that
        // the session is gone.
        faultBoxPending_ = false;
        if (OnTaskFailed) OnTaskFailed(storeFault_, true);
    }
    if (resumePending_) {
        // The user asked to resume while the session was ending.
        resumePending_ = false;
        const int task = resumeTask_;
        resumeTask_ = -1;
        ResumeTask(task);
        return;
    }
    if (outcome_ == Outcome::Finished && TaskList->GetNextWaiting() == -1) {
        if (HangUpWhenDone && HangUpWhenDone()) InternetAutodialHangup(0);
        if (OnQueueFinished) OnQueueFinished(TaskList->AllDone());
        return;
    }
    // However the task ended (done, paused, failed, stopped), a task
    // queued meanwhile starts now that no session runs.
    NextWaitingTask();
}

void TSendEngine::TaskFinished(int Task) {
    // Finished: a line that cannot be written now pauses nothing.
    outcome_ = Outcome::Finished;
    StoreKeptLog();
    // The task's own entry: the record may have been given to another
    // mail since (this one trashed or deleted, a new one posted).
    for (int i = TaskList->Count() - 1; i >= 0; --i) {
        if (TaskList->Entry(i).ID == Task && TaskList->Entry(i).GlobalID == globalID_) {
            TaskList->RemoveAt(i);
            break;
        }
    }
    processed_.erase(Task);
    if (pausedTask_ == Task) pausedTask_ = -1;
    if (!IsQueued(globalID_)) TSendQueue::Remove(globalID_);
    SetTaskState(Task, tsDone);
    // Only this mail moves, wherever its row is now; one trashed or
    // deleted meanwhile stays where the user put it.
    if (!DocManager->MailSent(globalID_, sentText_, &sentRow_)) {
        // Still in the send post: its progress stays at the end of the
        // list, so sending it again sends nothing twice.
        AddLog("送信済みフォルダへ移動できませんでした", true);
        return;
    }
    // Its files go once the lines they mark are in the log.
    record_->Finish(globalID_);
}

void TSendEngine::PauseTask(int Task, int Pos, const AnsiString& Status) {
    StoreKeptLog();
    TaskList->SetData(Task, Pos);
    TaskList->SetState(Task, 3);
    SetTaskState(Task, tsPaused);
    pausedTask_ = Task;
    SetStatus(Status.IsEmpty() ? AnsiString("メールの送信を停止しました") : Status);
    // The running task's journal: a failure pauses it (it is pausing).
    // The position is written again at the next chance.
    record_->SetPosition(TaskList->GetGlobalID(Task), Pos);
}

void TSendEngine::Pause() {
    if (!session_ || outcome_ != Outcome::Running) return;
    pauseRequested_ = true;
    outcome_ = Outcome::Paused;
    session_->Terminate();
    PauseTask(currentTask_, position_);
    AddLog("送信を停止しました", true);
}

void TSendEngine::EndForExit() {
    if (ending_) return;
    ending_ = true;
    TimerTask->Enabled = false;
    resumePending_ = false;
    if (!session_ || outcome_ != Outcome::Running) return;
    // As a pause: the session ends at its next mail boundary, the mail
    // under way answered and recorded first.
    pauseRequested_ = true;
    outcome_ = Outcome::Paused;
    session_->Terminate();
    PauseTask(currentTask_, position_, kExitLine);
    AddLog(kExitLine, true);
}

int TSendEngine::RestartTarget() const {
    auto paused = [this](int task) {
        if (task < 0 || !TaskList->Contains(task)) return false;
        return TaskList->Entry(TaskList->IndexOf(task)).State == 3;
    };
    const int selected = SelectedTask ? SelectedTask() : -1;
    if (paused(selected)) return selected;
    return paused(pausedTask_) ? pausedTask_ : -1;
}

void TSendEngine::ResumeTask(int Task) {
    if (ending_) return;
    if (Task < 0) Task = RestartTarget();
    if (session_) {
        // The paused session is still ending: resume once it is gone.
        resumePending_ = true;
        resumeTask_ = Task;
        return;
    }
    if (Task < 0 || !TaskList->Contains(Task)) return;
    SetStatus("メールの送信を再開しました");
    // The task goes on in its kept recipients at its kept position.
    TaskList->SetResume(Task, true);
    StartTask(Task);
}

void TSendEngine::Processed::Add(int Index) {
    if (!Runs.empty() && Runs.back().first + Runs.back().second == Index) ++Runs.back().second;
    else Runs.emplace_back(Index, 1);
    ++Count;
}

int TSendEngine::Processed::IndexAt(int Entry) const {
    for (const std::pair<int, int>& run : Runs) {
        if (Entry < run.second) return run.first + Entry;
        Entry -= run.second;
    }
    return -1;
}

int TSendEngine::KeptProcessedEntries() const {
    int entries = 0;
    for (const auto& p : processed_) entries += static_cast<int>(p.second.Runs.size());
    return entries;
}

void TSendEngine::ProcessedList(int Task, TStringList& Lines) {
    Lines.Clear();
    if (Task < 0 || !TaskList->Contains(Task)) return;
    auto it = processed_.find(Task);
    if (it == processed_.end() || it->second.Count == 0) return;
    // The recipients the task began with: those the indexes count in.
    TStringList recipients;
    bool isGroup = false;
    int record = -1, position = 0;
    if (!progress_->Load(TaskList->GetGlobalID(Task), &recipients, isGroup, record, position)) return;
    TableMap tables;
    Lines.BeginUpdate();
    for (int i = 0; i < it->second.Count; ++i) {
        const int index = it->second.IndexAt(i);
        const AnsiString address =
            index >= 0 && index < recipients.Count ? SnapshotAddress(recipients.Strings[index], isGroup, tables) : AnsiString();
        Lines.Add("(" + IntToStr(i + 1) + ")" + address);
    }
    Lines.EndUpdate();
}

void TSendEngine::RestartFrom(int Task, int Entry) {
    if (Task < 0 || !TaskList->Contains(Task)) return;
    auto it = processed_.find(Task);
    if (it == processed_.end() || Entry < 0 || Entry >= it->second.Count) return;
    // The entry stands for its recipient in the task's whole list.
    const int pos = it->second.IndexAt(Entry);
    TaskList->SetData(Task, pos);
    record_->SetPosition(TaskList->GetGlobalID(Task), pos);
    ResumeTask(Task);
}

void TSendEngine::StopAllTasks() {
    // Stopped: none of them waits any more.
    for (int i = 0; i < TaskList->Count(); ++i)
        if (TaskList->Entry(i).State != 2) TSendQueue::Remove(TaskList->Entry(i).GlobalID);
    TaskList->StopAll();
    if (OnAllStopped) OnAllStopped();
}

void TSendEngine::StopSending() {
    StopAllTasks();
    stopRequested_ = true;
    if (outcome_ != Outcome::Running) return;
    outcome_ = Outcome::Stopped;
    if (session_) {
        // As a pause: a session whose dialogue has not begun never goes on
        // the network; one under way ends at its next mail boundary (the
        // mail under way answered and recorded first), and a wait between
        // mails ends at once, the mail chosen for after it unsent.
        session_->Terminate();
        AddLog(kStopLine, true);
    }
}

void TSendEngine::StopWaitingTasks() {
    // Tasks still waiting to start are stopped, each with a line in its
    // mail's log.
    for (int i = 0; i < TaskList->Count(); ++i) {
        const TMailTask& t = TaskList->Entry(i);
        if (t.State != 0) continue;
        TSendQueue::Remove(t.GlobalID);
        SetTaskState(t.ID, tsStopped);
        StoreKeptLog();
        log_->SetGroup(t.GlobalID);
        AddLog(kStopLine, true);
    }
}

void TSendEngine::ResetTasks() {
    // A paused task stays, to be resumed; the others (done, stopped) go.
    for (int i = TaskList->Count() - 1; i >= 0; --i) {
        const TMailTask& t = TaskList->Entry(i);
        if (t.State == 3) continue;
        const AnsiString globalID = t.GlobalID;
        processed_.erase(t.ID);
        TaskList->RemoveAt(i);
        if (!IsQueued(globalID)) TSendQueue::Remove(globalID);
    }
}

void TSendEngine::ClearRequests() {
    pauseRequested_ = false;
    stopRequested_ = false;
}
