#include "SendMailForm.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "Charcode.h"
#include "DeadList.h"
#include "DebugLog.h"
#include "DocManagerForm.h"
#include "FileSystem.h"
#include "Forms.h"
#include "Graphics.h"
#include "GroupDirectory.h"
#include "IDLVSendMail.h"
#include "ImgList.h"
#include "KXPOP.h"
#include "KXSMTP.h"
#include "MailAddress.h"
#include "MailEdit.h"
#include "MailLogViewerForm.h"
#include "MailTaskList.h"
#include "MainPaths.h"
#include "MainWindowLink.h"
#include "MemberTable.h"
#include "OldListSelectForm.h"
#include "QtMemoCaret.h"
#include "SendHistory.h"
#include "SendProgress.h"
#include "StrList.h"
#include "SysDateTime.h"
#include "SysUtils.h"
#include "TagEditorForm.h"
#include "TagExpander.h"
#include "TextConv.h"
#include "TimeEdit.h"
#include "UnitTrayHint.h"
#include "UnitTrayIcon.h"
#include "UnitDM.h"
#include "UnitIDMail.h"
#include "UnitMM.h"
#include "VirtualKeys.h"
#include "WinInet.h"

TSendMail* SendMail = nullptr;

namespace {

// The least time between two updates of the window while a session runs.
const int kScreenIntervalMs = 100;
// The envelope buffers of the session hold 255 bytes and a NUL.
const int kMaxAddressBytes = 255;
// Stands for the text part while the stored mail is split once per task.
const char kTextPartMark[] = "\x01\x02CORVANE-TEXT-PART\x02\x01";

void InfoBox(const AnsiString& text) { Application->MessageBox(text.c_str(), "", MB_OK | MB_ICONINFORMATION); }

std::string LowerAscii(const std::string& s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

TPanel* MakePanel(TComponent* owner, TWinControl* parent, const char* name, TAlign align, int top, int height) {
    auto* p = new TPanel(owner);
    p->Name = name;
    p->Caption = "";
    p->Top = top;
    p->Height = height;
    p->Align = align;
    p->Parent = parent;
    return p;
}

TMenuItem* MakeItem(TComponent* owner, TMenuItem* parent, const char* name, const char* caption) {
    auto* item = new TMenuItem(owner);
    item->Name = name;
    item->Caption = caption;
    parent->Add(item);
    return item;
}

}  // namespace

TSendMail::TSendMail(TComponent* AOwner) : TForm(AOwner) {
    Name = "SendMail";
    ClientWidth = 480;
    ClientHeight = 420;
    Position = poScreenCenter;
    KeyPreview = true;

    ToolBar1 = MakePanel(this, this, "ToolBar1", alTop, 0, 32);
    TBStart = NewButton(this, ToolBar1, "TBStart", "開始", 4, 3, 64);
    TBStart->Hint = "[送信開始／再開]";
    TBPause = NewButton(this, ToolBar1, "TBPause", "停止", 72, 3, 64);
    TBPause->Hint = "[送信停止]";
    TBIcon = NewButton(this, ToolBar1, "TBIcon", "隠す", 148, 3, 64);
    TBIcon->Hint = "[バックグラウンド送信]ウィンドウを隠してCorvaneのアイコンだけ見える状態にします。";
    PanelCheckBase = MakePanel(this, this, "PanelCheckBase", alTop, 32, 26);
    CBEndHangup = new TCheckBox(this);
    CBEndHangup->Name = "CBEndHangup";
    CBEndHangup->Caption = "すべてのタスクの終了時に回線を切断する。(&F)";
    CBEndHangup->SetBounds(8, 4, 400, 18);
    CBEndHangup->Parent = PanelCheckBase;
    StatusBar = new TStatusBar(this);
    StatusBar->Name = "StatusBar";
    StatusBar->SimplePanel = true;
    StatusBar->Align = alBottom;
    StatusBar->Parent = this;

    PanelTop = MakePanel(this, this, "PanelTop", alTop, 58, 130);
    PanelTaskListHead = MakePanel(this, PanelTop, "PanelTaskListHead", alTop, 0, 20);
    Label1 = NewLabel(this, PanelTaskListHead, "Label1", "タスクリスト", 6, 3);
    LVTaskList = new TListView(this);
    LVTaskList->Name = "LVTaskList";
    LVTaskList->ViewStyle = vsReport;
    LVTaskList->Align = alClient;
    LVTaskList->Parent = PanelTop;
    TListColumn* column = LVTaskList->Columns->Add();
    column->Caption = "タスク";
    column->Width = 400;

    PanelBottom = MakePanel(this, this, "PanelBottom", alClient, 188, 200);
    LabelStatus = NewLabel(this, PanelBottom, "LabelStatus", "", 8, 6);
    LabelStatus2 = NewLabel(this, PanelBottom, "LabelStatus2", "", 8, 24);
    ProgressBarTotal = new TProgressBar(this);
    ProgressBarTotal->Name = "ProgressBarTotal";
    ProgressBarTotal->Height = 16;
    ProgressBarTotal->Align = alBottom;
    ProgressBarTotal->Parent = PanelBottom;
    reLog = new TMemo(this);
    reLog->Name = "reLog";
    reLog->ReadOnly = true;
    reLog->ScrollBars = ssVertical;
    reLog->SetBounds(4, 44, 472, 150);
    reLog->Anchors = TAnchors() << akLeft << akTop << akRight << akBottom;
    reLog->Parent = PanelBottom;

    ILToolBar = new TImageList(this);
    ILToolBarD = new TImageList(this);
    ILTaskList = new TImageList(this);
    ILTrayIcon = new TImageList(this);
    LVTaskList->SmallImages = ILTaskList;

    TimerTask = new TTimer(this);
    TimerTask->Name = "TimerTask";
    TimerTask->Enabled = false;
    TimerTask->Interval = 70;
    TimerSessionEnd = new TTimer(this);
    TimerSessionEnd->Name = "TimerSessionEnd";
    TimerSessionEnd->Enabled = false;
    TimerSessionEnd->Interval = 1;
    TimerScreen = new TTimer(this);
    TimerScreen->Name = "TimerScreen";
    TimerScreen->Enabled = false;
    TimerScreen->Interval = kScreenIntervalMs;

    PMTray = new TPopupMenu(this);
    PMTray->Name = "PMTray";
    About1 = MakeItem(this, PMTray->Items, "About1", "バージョン情報(&A)");
    N1 = MakeItem(this, PMTray->Items, "N1", "-");
    Exit1 = MakeItem(this, PMTray->Items, "Exit1", "終了(&X)");
    ppmRestart = new TPopupMenu(this);
    ppmRestart->Name = "ppmRestart";
    mRestart = MakeItem(this, ppmRestart->Items, "mRestart", "停止位置から再開(&R)");
    mRestartPos = MakeItem(this, ppmRestart->Items, "mRestartPos", "送信開始位置を指定して再開(&S)");

    TBStart->OnClick = [this](TObject* s) { TBStartClick(s); };
    TBPause->OnClick = [this](TObject* s) { TBPauseClick(s); };
    TBIcon->OnClick = [this](TObject* s) { TBIconClick(s); };
    About1->OnClick = [this](TObject* s) { About1Click(s); };
    Exit1->OnClick = [this](TObject* s) { Exit1Click(s); };
    mRestart->OnClick = [this](TObject* s) { mRestartClick(s); };
    mRestartPos->OnClick = [this](TObject* s) { mRestartPosClick(s); };
    TimerTask->OnTimer = [this](TObject* s) { TimerTaskTimer(s); };
    TimerSessionEnd->OnTimer = [this](TObject* s) { TimerSessionEndTimer(s); };
    TimerScreen->OnTimer = [this](TObject*) { FlushScreen(); };
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnHide = [this](TObject* s) { FormHide(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
    DoCreate();
}

TSendMail::~TSendMail() { BeforeDestruction(); }

// ---------------------------------------------------------------- window

void TSendMail::FormCreate(TObject*) {
    Caption = "メール送信";
    TimerTask->Enabled = false;
    CodeConverter = new TCharcode;
    MimeEditor = new TMailEdit;
    LogViewer = new TMailLogViewer(this);
    TaskListView = new TIDLVSendMail(LVTaskList, "タスク");
    TaskList = new TMailTaskList();
    TaskList->OnLog = [this](const AnsiString& globalID, const AnsiString& line) {
        StoreKeptLog();
        LogViewer->SetGroup(globalID);
        AddLog(line, true);
    };
    ProcessedAddresses = new TStringList;
    SendHistory = new TSendHistory;
    MemberManager = new TMemberManager(nullptr);
    RecipientKeys = new TStringList;
    AddressList = new TStringList;
    DeadAddresses = new TStringList;
    progress_ = new TSendProgress;

    // The tray: its hint window takes the shape of its bitmap; without the
    // bitmap the engine runs without a tray.
    const AnsiString hintPath = (MainPaths ? MainPaths->SystemPath : AnsiString()) + "KXTrayHint.bmp";
    struct stat st {};
    if (winfs::Stat(hintPath.std(), st) && S_ISREG(st.st_mode)) {
        TrayBitmap = new TBitmap;
        try {
            TrayBitmap->LoadFromFile(hintPath);
        } catch (const Exception&) {
            delete TrayBitmap;
            TrayBitmap = nullptr;
        }
    }
    if (TrayBitmap && !TrayBitmap->Empty) {
        TrayHint = new TTrayHint(this, TrayBitmap);
        TrayIcon = new TOldTrayIcon(
            this, ILTrayIcon, "Corvane", [this] { RestoreFromTray(); }, [this] { RestoreFromTray(); },
            [this](int X, int Y) {
                TrayHint->Left = X;
                TrayHint->Top = Y;
                TrayHint->Show();
            },
            [this] {
                TrayHint->LabelStatus->Caption = LabelStatus->Caption;
                TrayHint->LabelStatus2->Caption = LabelStatus2->Caption;
            },
            [this] { TrayHint->Hide(); }, TrayBitmap->Width, TrayBitmap->Height, 5, PMTray);
        TrayIcon->AddIcon();
    }
}

void TSendMail::RestoreFromTray() {
    MainWindowLink()->RestoreApplication();
    // The window comes back as it was; closing it here would stop sending.
    if (WindowHidden) {
        Show();
        WindowHidden = false;
    }
}

void TSendMail::FormDestroy(TObject*) {
    TimerTask->Enabled = false;
    TimerScreen->Enabled = false;
    TimerSessionEnd->Enabled = false;
    if (Session) {
        // The session must never call into this window again.
        TKXSMTP* s = Session;
        Session = nullptr;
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
    delete progress_;
    progress_ = nullptr;
    delete DeadAddresses;
    delete AddressList;
    delete RecipientKeys;
    delete MemberManager;
    delete SendHistory;
    delete ProcessedAddresses;
    delete TaskList;
    TaskList = nullptr;
    delete TaskListView;
    TaskListView = nullptr;
    delete TrayBitmap;
    TrayBitmap = nullptr;
    delete MimeEditor;
    delete CodeConverter;
}

void TSendMail::FormShow(TObject*) {
    MainWindowLink()->SetToolMenuEnabled(false);
    PauseRequested = false;
    StopRequested = false;
    LabelStatus->Caption = "";
    LabelStatus2->Caption = "";
    CBEndHangup->Checked = DM ? DM->SendedHangup : false;
    ProgressBarTotal->Position = 0;
}

void TSendMail::FormHide(TObject*) { WindowHidden = true; }

void TSendMail::FormClose(TObject*, TCloseAction&) {
    MainWindowLink()->SetToolMenuEnabled(true);
    if (Session) {
        StopSending();
    } else {
        // Tasks still waiting to start are stopped (the user was asked),
        // each with a line in its mail's log.
        for (int i = 0; i < TaskList->Count(); ++i) {
            const TMailTask& t = TaskList->Entry(i);
            if (t.State != 0) continue;
            TaskListView->SetTaskState(t.ID, TIDLVSendMail::tsStopped);
            StoreKeptLog();
            LogViewer->SetGroup(t.GlobalID);
            AddLog("送信を中断しました", true);
        }
        ResetTasks();
    }
    if (DM) DM->SendedHangup = CBEndHangup->Checked;
}

void TSendMail::FormCloseQuery(TObject*, bool& CanClose) {
    // A task waiting to start counts as sending.
    if (CloseQuietly || (!Session && TaskList->GetNextWaiting() == -1)) {
        CanClose = true;
        return;
    }
    CanClose = Application->MessageBox("メールを送信中です。終了させても宜しいですか？", "",
                                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TSendMail::FormKeyDown(TObject* Sender, WORD& Key, TShiftState) {
    if (Key == VK_RETURN) {
        if (TBStart->Enabled) TBStartClick(Sender);
        Key = 0;
    } else if (Key == VK_ESCAPE) {
        Key = 0;
        Close();
    }
}

void TSendMail::TBStartClick(TObject*) {
    const TPoint p = TBStart->ClientToScreen(TPoint(0, TBStart->Height));
    ppmRestart->Popup(p.x, p.y);
}

void TSendMail::TBPauseClick(TObject*) {
    if (!Session || outcome_ != Outcome::Running) return;
    PauseRequested = true;
    outcome_ = Outcome::Paused;
    Session->Terminate();
    PauseTask(CurrentTask, RecipientPosition);
    AddLog("送信を停止しました", true);
}

void TSendMail::TBIconClick(TObject*) { MainWindowLink()->HideApplication(); }
void TSendMail::About1Click(TObject*) { MainWindowLink()->ShowAbout(); }
void TSendMail::Exit1Click(TObject*) { MainWindowLink()->CloseMainWindow(); }

void TSendMail::mRestartClick(TObject*) { ResumeTask(); }

void TSendMail::mRestartPosClick(TObject*) {
    if (PausedTask < 0 || !TaskList->Contains(PausedTask)) return;
    TStringList lines;
    for (int i = 0; i < ProcessedAddresses->Count; ++i)
        lines.Add("(" + IntToStr(i + 1) + ")" + ProcessedAddresses->Strings[i]);
    if (lines.Count == 0) return;
    TOldListSelect* dialog = new TOldListSelect(this);
    const int chosen = dialog->Execute("送信開始位置の指定",
                                       "送信開始したい位置にカーソルを併せて、[OK]ボタンを押してください。", &lines,
                                       lines.Count - 1);
    delete dialog;
    if (chosen < 0 || chosen >= static_cast<int>(processedIndex_.size())) return;
    // The entry stands for its recipient in the task's whole list.
    const int pos = processedIndex_[static_cast<size_t>(chosen)];
    TaskList->SetData(PausedTask, pos);
    progress_->SetPosition(TaskList->GetGlobalID(PausedTask), pos);
    ResumeTask();
}

// ---------------------------------------------------------------- log

bool TSendMail::ScreenDue(std::chrono::steady_clock::time_point& Last, int Intervals) {
    // Outside a session's dialogue the window follows every line; inside
    // it, at most as often as the session lets the windows run while it
    // waits (every 100 ms), so a fast send does not lay out and paint per
    // mail.
    const auto now = std::chrono::steady_clock::now();
    if (inDialogue_ && now - Last < std::chrono::milliseconds(kScreenIntervalMs * Intervals)) return false;
    Last = now;
    return true;
}

void TSendMail::UpdateScreenIfDue(int Intervals) {
    if (ScreenDue(lastFlush_, Intervals)) FlushScreen();
    else TimerScreen->Enabled = true;
    if (ScreenDue(lastPump_, Intervals)) Application->ProcessMessages();
}

void TSendMail::FlushScreen() {
    TimerScreen->Enabled = false;
    lastFlush_ = std::chrono::steady_clock::now();
    if (!pendingLines_.empty()) {
        const size_t keep = MaxLogLines > 0 ? static_cast<size_t>(MaxLogLines) : pendingLines_.size();
        const size_t from = pendingLines_.size() > keep ? pendingLines_.size() - keep : 0;
        // The window keeps the last lines only; the store keeps them all.
        // The new lines go in and the oldest leave in one change of the
        // view's text, so a flush costs the lines it brings, not the
        // lines shown.
        if (from > 0) pendingLines_.erase(pendingLines_.begin(), pendingLines_.begin() + static_cast<std::ptrdiff_t>(from));
        reLog->AppendLines(pendingLines_, MaxLogLines > 0 ? MaxLogLines : 0);
        pendingLines_.clear();
        MemoCaretToEnd(reLog);
    }
    if (statusPending_) {
        statusPending_ = false;
        LabelStatus->Caption = pendingStatus_;
        MainWindowLink()->SetStatusText(pendingStatus_);
    }
    if (pendingPos_ >= 0) {
        LabelStatus2->Caption = IntToStr(pendingPos_) + " / " + IntToStr(pendingTotal_) + " 通目を送信";
        ProgressBarTotal->Max = pendingTotal_;
        ProgressBarTotal->Position = pendingPos_;
        pendingPos_ = -1;
    }
}

void TSendMail::StoreKeptLog() {
    if (!logKept_) return;
    logKept_ = false;
    LogViewer->AddLog(keptLog_, nullptr);
}

void TSendMail::AddSuccessLog(const AnsiString& Line) {
    StoreKeptLog();
    // Shown as any line; the store gets it a moment later, in its order.
    const AnsiString previous = LogViewer->PrevLine;
    keptLog_ = Line;
    logKept_ = true;
    ShowLogLine(Line, previous, true);
}

void TSendMail::AddLog(const AnsiString& Line, bool Show) {
    // The log store gets every line at once (after a kept success line);
    // the window gets it with the next screen update.
    StoreKeptLog();
    const AnsiString previous = LogViewer->PrevLine;
    LogViewer->AddLog(Line, nullptr);
    ShowLogLine(Line, previous, Show);
}

void TSendMail::ShowLogLine(const AnsiString& Line, const AnsiString& Previous, bool Show) {
    if (Show && !(Line == Previous && Line.Pos("から切断されました") > 0)) {
        pendingLines_.push_back(Line);
        if (MaxLogLines > 0 && pendingLines_.size() > static_cast<size_t>(MaxLogLines) * 2)
            pendingLines_.erase(pendingLines_.begin(), pendingLines_.end() - MaxLogLines);
    }
    pendingStatus_ = Line;
    statusPending_ = true;
    // In a session the screen is brought up to date as a mail is made
    // (the server is busy with its MAIL FROM then); a line does it only
    // when that has not happened for two intervals (a run of skipped
    // recipients, say).
    UpdateScreenIfDue(2);
}

void TSendMail::SetStatus(const AnsiString& Text) {
    FlushScreen();
    LabelStatus->Caption = Text;
    MainWindowLink()->SetStatusText(Text);
}

void TSendMail::ShowProgress(int Pos, int Total) {
    pendingPos_ = Pos;
    pendingTotal_ = Total;
    if (ScreenDue(lastFlush_, 2)) FlushScreen();
    else TimerScreen->Enabled = true;
}

// ---------------------------------------------------------------- tasks

bool TSendMail::AddTask(int Record) {
    const AnsiString send = DocManager ? DocManager->SendPostID : AnsiString();
    AnsiString subject = DocManager ? DocManager->GetMailField(send, Record, "Subject") : AnsiString();
    const AnsiString globalID = DocManager ? DocManager->GetMailField(send, Record, "GlobalID") : AnsiString();
    if (DocManager && DocManager->TagEditor) subject = DocManager->TagEditor->TagIDsToNames(subject);
    if (!TaskList->Add(Record, 0, globalID)) {
        InfoBox("送信タスクがいっぱいです。送信中のタスクが終わってから送信してください。");
        return false;
    }
    TaskListView->AddItem(IntToStr(Record), TIDLVSendMail::tsWaiting, subject, nullptr);
    return true;
}

void TSendMail::StartSending() {
    Show();
    TimerTask->Enabled = true;
}

void TSendMail::RestoreUnfinishedTasks(bool Ask) {
    if (!DocManager) return;
    const AnsiString send = DocManager->SendPostID;
    struct Found {
        int Record;
        int Position;
    };
    std::vector<Found> found;
    TStringList records;
    bool listed = false;
    for (const TSendProgress::Entry& e : progress_->List()) {
        int record = -1;
        if (DocManager->GetMailField(send, e.Record, "GlobalID") == e.GlobalID) {
            record = e.Record;
        } else {
            // The record may have another number now: look for the mail.
            if (!listed) {
                DocManager->GetMailIDList(send, &records);
                listed = true;
            }
            for (int i = 0; i < records.Count && record < 0; ++i) {
                const int r = StrToIntDef(records.Strings[i], -1);
                if (r >= 0 && DocManager->GetMailField(send, r, "GlobalID") == e.GlobalID) record = r;
            }
        }
        // A mail no longer in the send post: nothing to resume.
        if (record < 0) {
            progress_->Finish(e.GlobalID);
            continue;
        }
        if (TaskList->Contains(record)) continue;
        found.push_back({record, e.Position});
    }
    if (found.empty()) return;
    if (Ask) {
        const AnsiString text = "前回送信が完了していないメールが " + IntToStr(static_cast<int>(found.size())) +
                                " 通あります。停止した位置から送信を再開しますか？";
        if (Application->MessageBox(text.c_str(), "", MB_YESNO | MB_ICONINFORMATION) != IDYES) return;
    }
    for (const Found& f : found) {
        if (!AddTask(f.Record)) break;
        // Each goes on where it stopped.
        TaskList->SetData(f.Record, f.Position);
        TaskList->SetResume(f.Record, true);
    }
    if (Ask) StartSending();
}

void TSendMail::ForgetProgress(const AnsiString& GlobalID) {
    if (GlobalID.IsEmpty() || (Session && GlobalID == globalID_)) return;
    progress_->Finish(GlobalID);
}

void TSendMail::TimerTaskTimer(TObject*) {
    TimerTask->Enabled = false;
    // One task at a time: the next starts once the last session is gone
    // (SessionEnded starts the timer again then, whatever ended it).
    if (Session) return;
    const int task = TaskList->GetNextWaiting();
    if (task != -1) StartTask(task);
}

void TSendMail::StartTask(int Task) {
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
    TaskListView->SelectTask(Task);
    TaskListView->SetTaskState(Task, TIDLVSendMail::tsSending);
    BeginTask(Task);
}

void TSendMail::NextWaitingTask() {
    if (TaskList->GetNextWaiting() != -1) TimerTask->Enabled = true;
}

void TSendMail::FailTask(const AnsiString& Reason) {
    outcome_ = Outcome::Paused;
    failReason_ = Reason;
    AddLog(Reason, true);
    progress_->Close();
    PauseTask(CurrentTask, RecipientPosition);
    TBStart->Enabled = true;
    ReleaseTask();
    if (!Session) NextWaitingTask();
}

void TSendMail::ReleaseTask() {
    StoreKeptLog();
    LogViewer->HoldLog(false);
    messageDomain_ = "";
    composePending_ = false;
    composeTable_ = nullptr;
    tables_.clear();
    bodyExpander_.reset();
    subjectExpander_.reset();
    addressCheck_.reset();
    dead_.clear();
    bodyCached_ = false;
    cachedBody_.clear();
    formatCache_.clear();
    formatCacheBytes_ = 0;
    MailText = "";
    BodyTemplate = "";
}

void TSendMail::BeginTask(int Task) {
    CloseQuietly = false;
    CurrentTask = Task;
    SendHistory->Clear();
    ProcessedAddresses->Clear();
    processedIndex_.clear();
    TaskList->SetState(Task, 1);
    PauseRequested = false;
    StopRequested = false;
    outcome_ = Outcome::Running;
    failReason_ = "";
    handed_ = -1;
    lost_ = false;
    ReleaseTask();

    const AnsiString send = DocManager->SendPostID;
    globalID_ = DocManager->GetMailField(send, Task, "GlobalID");
    // The record must still hold the mail that was queued.
    if (!TaskList->StartTask(Task, globalID_)) {
        TaskListView->SetTaskState(Task, TIDLVSendMail::tsStopped);
        NextWaitingTask();
        return;
    }
    LogViewer->SetGroup(globalID_);

    const AnsiString accountID = DocManager->GetMailField(send, Task, "FromAccountID");
    const AnsiString toGroupID = DocManager->GetMailField(send, Task, "ToGroupID");
    const bool subGroup = StrToIntDef(DocManager->GetMailField(send, Task, "SubGroup"), 0) != 0;
    SubjectTemplate = DocManager->GetMailField(send, Task, "Subject");
    TIDMail recipientHelper;
    const bool isGroup = recipientHelper.IsGroupID(toGroupID);
    IsGroupTask = isGroup;

    // A snapshot of an earlier send of the mail is gone on with only by a
    // resume (the offer at start-up, the restart from the kept or a chosen
    // position), and only when it was taken of the recipients the mail has
    // now. A new send begins with the mail's current recipients from the
    // first; only a send that had reached its end (the mail could not be
    // moved to the sent folder) is not sent again.
    const bool resume = TaskList->IsResume(Task);
    TStringList snapshot;
    bool snapGroup = false, lastSent = false;
    int snapRecord = -1, snapPosition = 0;
    TSendProgress::Target snapOf;
    const bool haveSnapshot =
        progress_->Load(globalID_, &snapshot, snapGroup, snapRecord, snapPosition, &snapOf, &lastSent);
    const bool sameRecipients =
        haveSnapshot && snapGroup == isGroup &&
        (!snapOf.Known || (snapOf.To == toGroupID && (!isGroup || snapOf.SubGroup == subGroup)));
    const bool complete = haveSnapshot && snapPosition >= snapshot.Count;
    const bool useSnapshot = sameRecipients && (resume || complete);
    if (haveSnapshot && !useSnapshot) {
        if (resume) AddLog("送信先が変更されているため、変更後の送信先に最初から送信します", true);
        progress_->Finish(globalID_);
    }
    RecipientPosition = useSnapshot ? snapPosition : 0;
    TaskList->SetData(Task, RecipientPosition);
    if (useSnapshot && lastSent && RecipientPosition > 0) {
        // The success line of the last mail the journal counts as sent,
        // when the program ended before the line reached the log (first,
        // before anything else of this run).
        (isGroup ? RecipientKeys : AddressList)->Assign(&snapshot);
        RestoreSuccessLine(RecipientPosition);
    }

    AnsiString error;
    if (!LoadDeadList(DeadAddresses, error)) {
        FailTask(error);
        return;
    }
    for (int i = 0; i < DeadAddresses->Count; ++i) dead_.insert(LowerAscii(DeadAddresses->Strings[i].std()));

    TAccountSetFile accounts;
    const AnsiString accountsPath = (MainPaths ? MainPaths->DataPath : AnsiString()) + "AccountList.dat";
    struct stat st {};
    if (winfs::Stat(accountsPath.std(), st)) accounts.LoadFromFile(accountsPath);
    if (accountID.IsEmpty() || !accounts.ExistsSection(accountID)) {
        FailTask("送信元のアカウントが削除された可能性があります。よって送信できません。");
        return;
    }

    // The recipients: the snapshot's, or the mail's current ones.
    if (useSnapshot) {
        (isGroup ? RecipientKeys : AddressList)->Assign(&snapshot);
    } else {
        if (isGroup && !GroupDirectory()->GroupExists(toGroupID)) {
            FailTask("送信先のグループが削除された可能性があります。よって送信できません。");
            return;
        }
        if (isGroup) MemberManager->GetRecipientKeys(toGroupID, subGroup, RecipientKeys);
        else recipientHelper.GetAddressList(toGroupID, AddressList);
        RecipientPosition = 0;
    }
    IsGroupTask = isGroup;
    RecipientCount = isGroup ? RecipientKeys->Count : AddressList->Count;
    if (RecipientPosition > RecipientCount) RecipientPosition = RecipientCount;
    TaskList->SetData(Task, RecipientPosition);

    MailText = DocManager->GetMailText(globalID_);
    BodyTemplate = CodeConverter->ToSJIS(MimeEditor->GetTextBody(MailText));

    Account = accounts.GetAccount(accountID);
    if (Account.SMTP.IsEmpty()) {
        FailTask("KXエラー：SMTPアドレスが入力されていません。\nメールサーバーの名前(ホスト名)かIPアドレスを指定してください");
        return;
    }
    if (Account.FromAddress.Length() > kMaxAddressBytes) {
        FailTask("Illegal Address:送信元のメールアドレスが長すぎます(" + IntToStr(kMaxAddressBytes) +
                 "バイトまで)" + Account.FromAddress);
        return;
    }

    // The log store stays open and locked for this handle until the task
    // is released: a line then costs one write.
    LogViewer->HoldLog(true);
    AddLog("Date:" + TTimeEdit().DateTimeToString(Now()), false);

    TSendProgress::Target target;
    target.To = toGroupID;
    target.SubGroup = isGroup && subGroup;
    if (!progress_->Begin(globalID_, Task, isGroup, useSnapshot ? nullptr : (isGroup ? RecipientKeys : AddressList),
                          RecipientPosition, error, target)) {
        FailTask(error);
        return;
    }

    if (Account.PopBeforeSmtp == "yes" && !PopBeforeSmtp(Account)) {
        FailTask("POP before SMTPを実行するために、POPサーバーに接続しようとしましたが、認証に失敗しました。\n"
                 "ユーザーIDとパスワードを再度ご検討願います。\n送信を中断します。");
        return;
    }

    if (!PrepareRecipients(error)) {
        FailTask(error);
        return;
    }
    PrepareMail();
    ShowProgress(RecipientPosition, RecipientCount);

    TKXSMTP* session = new TKXSMTP();
    session->FreeOnTerminate = false;
    session->CAFile = CAFile;
    session->AllowPlainTextLogin = Account.PlainTextLogin == "yes";
    session->Account = Account;
    session->OnLog = [this](const AnsiString& line) { AddLog(line, true); };
    session->OnSuccessLog = [this](const AnsiString& line) { AddSuccessLog(line); };
    session->RecipientNumber = [this] { return handed_ >= 0 ? handed_ + 1 : RecipientPosition; };
    session->OnOutcome = [this](bool sent, bool lost) { MailOutcome(sent, lost); };
    session->OnStatusText = [this](const AnsiString& text) { StatusBar->SimpleText = text; };
    // Each mail is made while the server reads its MAIL FROM.
    session->OnComposeMail = [this](TStringList* h, TStringList* b) { return ComposeMail(h, b); };
    session->OnTerminate = [this](TObject*) {
        // On the main thread after the session's work: it is deleted once
        // this call has returned to the session's thread.
        inDialogue_ = false;
        TimerSessionEnd->Enabled = true;
    };
    if (!session->SetServer(Account.SMTP.c_str(), static_cast<WORD>(Account.SMTPPort),
                            [this](bool ok) { SessionFinished(ok); },
                            [this](char* f, char* t, TStringList*, TStringList*) { return GetNextMail(f, t); })) {
        const AnsiString reason = session->LastError;
        delete session;
        FailTask(reason.IsEmpty() ? AnsiString("SMTPホスト名が正しくありません:") + Account.SMTP : reason);
        return;
    }
    session->Wait = Account.Interval;
    Session = session;
    session->Resume();
}

bool TSendMail::PopBeforeSmtp(const AccountParams& Acc) {
    TKXPOP pop([this](const AnsiString& text, bool show) { AddLog(text, show); });
    pop.CAFile = CAFile;
    pop.AllowPlainTextLogin = Acc.PlainTextLogin == "yes";
    bool result = pop.SetServer(Acc.POP.c_str(), static_cast<WORD>(Acc.POPPort), Acc.POPUserID.c_str(),
                                Acc.POPPass.c_str(), [this](bool ok) { SessionFinished(ok); },
                                [](int, MailMessage*) { return false; });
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

bool TSendMail::PrepareRecipients(AnsiString& Error) {
    addressCheck_ = std::make_unique<MailAddress>();
    bodyExpander_ = std::make_unique<TTagExpander>(BodyTemplate);
    subjectExpander_ = std::make_unique<TTagExpander>(SubjectTemplate);
    // A resumed task with one mail per address: the addresses before the
    // position count as sent (as they did when the task ran up to there).
    const bool prefill = RecipientPosition > 0 && DM && DM->SendOnce != 0;
    if (IsGroupTask) {
        // Each group's table once, for the whole task.
        for (int i = prefill ? 0 : RecipientPosition; i < RecipientKeys->Count; ++i) {
            AnsiString group;
            int member = 0;
            MemberManager->SplitRecipientKey(RecipientKeys->Strings[i], group, member);
            auto it = tables_.find(group.std());
            if (it != tables_.end()) continue;
            auto table = std::make_unique<TMemberTable>();
            const AnsiString file = MemberManager->GetGroupFileName(group);
            struct stat st {};
            // A group deleted since the snapshot: its members get no address.
            if (winfs::Stat(file.std(), st) && !table->Load(file)) {
                Error = "メンバーテーブル " + file + " を読み込めません";
                return false;
            }
            tables_.emplace(group.std(), std::move(table));
        }
    }
    if (prefill) {
        for (int i = 0; i < RecipientPosition; ++i) {
            TMemberTable* table = nullptr;
            int index = -1;
            const AnsiString address = RecipientAddress(i, table, index);
            if (!address.IsEmpty()) SendHistory->Add(address);
        }
    }
    return true;
}

AnsiString TSendMail::RecipientAddress(int Index, TMemberTable*& Table, int& Row) {
    AnsiString address;
    Table = nullptr;
    Row = -1;
    if (IsGroupTask) {
        AnsiString group;
        int member = 0;
        MemberManager->SplitRecipientKey(RecipientKeys->Strings[Index], group, member);
        auto it = tables_.find(group.std());
        if (it != tables_.end() && it->second->GetCount() > 0) {
            Table = it->second.get();
            Row = Table->IndexOf(member);
            if (Row >= 0) address = MemberManager->GetMailAddress(*Table, Row);
        }
    } else {
        address = AddressList->Strings[Index];
    }
    std::string a = address.std();
    a.erase(std::remove_if(a.begin(), a.end(), [](char c) { return c == '<' || c == '>'; }), a.end());
    return AnsiString(std::move(a));
}

void TSendMail::PrepareMail() {
    contentType_ = MimeEditor->GetHeaderField(MailText, "Content-Type").std();
    xMailer_ = MimeEditor->GetHeaderField(MailText, "X-Mailer").std();
    multipart_ = MimeEditor->IsMultipart(MailText);
    fromLine_ = "From: " + MimeEditor->EncodeDisplayName(Account.FromName) + " <" + Account.FromAddress + ">";
    contentLine_ = "Content-Type: " + AnsiString(contentType_);
    replyLine_ = "Reply-To: " + (Account.ReplyTo.IsEmpty() ? Account.FromAddress : Account.ReplyTo);
    mailerLine_ = "X-Mailer: " + AnsiString(xMailer_);
    fixedSubjectLine_ = IsGroupTask && subjectExpander_->HasTags()
                            ? AnsiString()
                            : "Subject: " + MimeEditor->EncodeHeaderWord(TTagExpander::SubjectLine(SubjectTemplate));
    if (multipart_) {
        // The stored mail is split once around its text part.
        const AnsiString marked =
            MimeEditor->RebuildMultipart(MailText, MimeEditor->GetBoundary(MailText), kTextPartMark, 0);
        const std::string body = MimeEditor->GetBody(marked).std();
        const size_t at = body.find(kTextPartMark);
        bodyPrefix_ = body.substr(0, at);
        bodySuffix_ = at == std::string::npos ? std::string() : body.substr(at + std::strlen(kTextPartMark));
    }
}

std::string TSendMail::BuildBody(const AnsiString& FormattedBody) {
    std::string body;
    if (multipart_) {
        const AnsiString part = MimeEditor->CreateTextPart(FormattedBody);
        body.reserve(bodyPrefix_.size() + part.std().size() + bodySuffix_.size());
        body += bodyPrefix_;
        body += part.std();
        body += bodySuffix_;
    } else {
        body = MimeEditor->EncodeTextBody(FormattedBody).std();
    }
    return body;
}

void TSendMail::RestoreSuccessLine(int Pos) {
    // The lines of the run that ended: those after its last "Date:" line.
    AnsiString text;
    if (!LogViewer->ReadLog(globalID_, text)) return;
    const std::string& log = text.std();
    const std::string success = "Success:(" + std::to_string(Pos) + ")";
    size_t from = 0;
    for (size_t start = 0; start < log.size();) {
        size_t end = log.find("\r\n", start);
        if (end == std::string::npos) end = log.size();
        if (log.compare(start, 5, "Date:") == 0) from = start;
        start = end + 2;
    }
    for (size_t start = from; start < log.size();) {
        size_t end = log.find("\r\n", start);
        if (end == std::string::npos) end = log.size();
        if (log.compare(start, success.size(), success) == 0) return;
        start = end + 2;
    }
    if (IsGroupTask) {
        // That member's table (the others are read with the task's).
        AnsiString group;
        int member = 0;
        MemberManager->SplitRecipientKey(RecipientKeys->Strings[Pos - 1], group, member);
        if (!tables_.count(group.std())) {
            auto table = std::make_unique<TMemberTable>();
            const AnsiString file = MemberManager->GetGroupFileName(group);
            struct stat st {};
            if (winfs::Stat(file.std(), st) && !table->Load(file)) return;
            tables_.emplace(group.std(), std::move(table));
        }
    }
    TMemberTable* table = nullptr;
    int row = -1;
    const AnsiString address = RecipientAddress(Pos - 1, table, row);
    // To the store, in the ended run, before this run's lines.
    LogViewer->AddLog(AnsiString(success) + address, nullptr);
}

bool TSendMail::IsDead(const AnsiString& Address) const {
    if (dead_.empty()) return false;
    const std::string lower = LowerAscii(Address.std());
    return dead_.count(lower) > 0 || dead_.count("<" + lower + ">") > 0;
}

void TSendMail::WriteDebugBody(const AnsiString& Body) {
    if (!DebugBodyLog || !MainPaths) return;
    const AnsiString folder = MainPaths->DataPath + "Debug/";
    struct stat st {};
    if (!winfs::Stat(folder.std(), st)) {
        if (!winfs::MakeFolder(folder.std(), 0700)) return;
    } else if (!S_ISDIR(st.st_mode)) {
        return;
    }
    ::chmod(winfs::NativePath(folder.std()).c_str(), 0700);
    _AddLog(Str(AnsiString(folder + "test_divide_body.txt").c_str()), Str(Body.c_str()));
}

std::string TSendMail::FormatLine(const std::string& Line, bool Kana, int Width) {
    // The line as the whole body's folding would treat it: kana widened,
    // then cut at a NUL as the folder's strings are, then folded.
    std::string line = Line;
    if (Kana) {
        if (!kanaConverter_) kanaConverter_ = std::make_unique<TTextConvert>();
        line = kanaConverter_->ToFullWidthKana(AnsiString(line)).std();
    }
    StrList lines;
    lines.Add(Str(line.c_str()));
    lines.Fold(Width, StrList::FoldKeepURL);
    std::string out;
    for (StrNode* n = lines.Begin(); n != lines.End(); n = n->Next) {
        out.append(n->Data.GetData() ? n->Data.GetData() : "", static_cast<size_t>(n->Data.Length()));
        out += "\r\n";
    }
    return out;
}

AnsiString TSendMail::FormatBody(const AnsiString& Body) {
    const bool kana = DM && DM->AutoKana != 0;
    if (!(DM && DM->AutoPara != 0)) return kana ? TTextConvert().ToFullWidthKana(Body) : Body;
    // Line by line, whatever ends the lines. Widening the kana never
    // reaches over a line break and every line folds on its own, so a line
    // comes out the same wherever it stands: the lines that tags did not
    // change are folded once per task and taken from the cache after that.
    const int width = DM->LineCharCount;
    if (width != formatWidth_ || kana != formatKana_) {
        formatCache_.clear();
        formatCacheBytes_ = 0;
        formatWidth_ = width;
        formatKana_ = kana;
    }
    const std::string& text = Body.std();
    std::string out;
    out.reserve(text.size() + text.size() / 8 + 16);
    std::string line;
    size_t start = 0;
    while (start < text.size()) {
        size_t brk = text.find_first_of("\r\n", start);
        const size_t end = brk == std::string::npos ? text.size() : brk;
        line.assign(text, start, end - start);
        auto it = formatCache_.find(line);
        if (it != formatCache_.end()) {
            out += it->second;
        } else {
            std::string folded = FormatLine(line, kana, width);
            out += folded;
            // Bounded: lines that differ per recipient stop being kept.
            if (formatCache_.size() < kFormatCacheLines && formatCacheBytes_ < kFormatCacheBytes) {
                formatCacheBytes_ += line.size() + folded.size();
                formatCache_.emplace(std::move(line), std::move(folded));
            }
        }
        if (brk == std::string::npos) break;
        start = brk + ((text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n') ? 2 : 1);
    }
    AnsiString body(std::move(out));
    WriteDebugBody(body);
    return body;
}

bool TSendMail::GetNextMail(char* From, char* To) {
    // The session waits between mails: the last mail's success line goes
    // to the store before that wait, not after it.
    if (Account.Interval > 0) StoreKeptLog();
    if (PauseRequested) return false;
    if (StopRequested) {
        AddLog("送信を中断しました", true);
        return false;
    }
    for (;;) {
        if (RecipientPosition >= RecipientCount) {
            TaskFinished(CurrentTask);
            return false;
        }
        const AnsiString n = IntToStr(RecipientPosition + 1);
        TMemberTable* table = nullptr;
        int index = -1;
        const AnsiString address = RecipientAddress(RecipientPosition, table, index);
        bool send = true;
        if (!address.IsEmpty() && DM && DM->SendOnce != 0 && SendHistory->Contains(address)) {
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
        ProcessedAddresses->Add(address);
        processedIndex_.push_back(RecipientPosition);
        if (!send) {
            ++RecipientPosition;
            TaskList->SetData(CurrentTask, RecipientPosition);
            progress_->Advance(RecipientPosition);
            continue;
        }

        std::snprintf(From, 256, "%s", Account.FromAddress.c_str());
        std::snprintf(To, 256, "%s", address.c_str());
        composeTable_ = table;
        composeRow_ = index;
        composeAddress_ = address;
        // Made by the session once MAIL FROM is on its way (ComposeMail).
        composePending_ = true;
        SendHistory->Add(address);
        ShowProgress(RecipientPosition + 1, RecipientCount);
        // The position moves on when the server has answered for this mail.
        handed_ = RecipientPosition;
        return true;
    }
}

bool TSendMail::ComposeMail(TStringList* Header, TStringList* Body) {
    // The last mail's success line goes to the store while the server
    // reads this mail's MAIL FROM.
    StoreKeptLog();
    if (!composePending_) return false;
    composePending_ = false;
    TMemberTable* const table = composeTable_;
    const int index = composeRow_;
    const AnsiString& address = composeAddress_;
    AnsiString body;
    AnsiString subjectLine = fixedSubjectLine_;
    if (subjectLine.IsEmpty()) {
        const AnsiString subject = table && index >= 0
                                       ? TTagExpander::SubjectLine(subjectExpander_->Expand(*table, index))
                                       : TTagExpander::SubjectLine(SubjectTemplate);
        subjectLine = "Subject: " + MimeEditor->EncodeHeaderWord(subject);
    }
    std::string text;
    if (bodyCached_) {
        text = cachedBody_;
    } else {
        const bool personal = table && index >= 0 && bodyExpander_->HasTags();
        body = personal ? bodyExpander_->Expand(*table, index) : BodyTemplate;
        text = BuildBody(FormatBody(body));
        if (!personal) {
            bodyCached_ = true;
            cachedBody_ = text;
        }
    }
    Header->Add(fromLine_);
    Header->Add("To: <" + address + ">");
    // The date line changes once a second, not per mail.
    const AnsiString stamp = TTimeEdit().DateTimeToString(Now());
    if (stamp != dateStamp_) {
        dateStamp_ = stamp;
        dateLine_ = "Date: " + MimeEditor->GetRFC822Date(stamp);
    }
    Header->Add(dateLine_);
    Header->Add(MakeMessageID());
    Header->Add(subjectLine);
    Header->Add("MIME-Version: 1.0");
    Header->Add(contentLine_);
    Header->Add(replyLine_);
    Header->Add(mailerLine_);
    // The body as one item: the session sends its lines as they are.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
    else if (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!text.empty()) Body->Add(AnsiString(std::move(text)));
    UpdateScreenIfDue(1);
    return true;
}

AnsiString TSendMail::MakeMessageID() {
    // Unique for every personal mail: the mail's GlobalID, the recipient's
    // number, the time in microseconds, the process and a counter; in the
    // domain of the sender's address (a domain that is no plain host name
    // gives way to a reserved one).
    if (messageDomain_.IsEmpty()) {
        const std::string& from = Account.FromAddress.std();
        const size_t at = from.rfind('@');
        std::string domain = at == std::string::npos ? std::string() : from.substr(at + 1);
        bool plain = !domain.empty() && domain.front() != '.' && domain.back() != '.' &&
                     domain.find("..") == std::string::npos;
        for (char c : domain)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'))
                plain = false;
        messageDomain_ = plain ? AnsiString(domain) : AnsiString("corvane.invalid");
    }
    const long long micros = std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    char unique[96];
    static const long pid = static_cast<long>(::getpid());
    std::snprintf(unique, sizeof(unique), ".%d.%llx.%lx.%x", handed_ + 1, micros, pid,
                  ++messageCounter_);
    return "Message-ID: <" + globalID_ + unique + "@" + messageDomain_ + ">";
}

void TSendMail::MailOutcome(bool Sent, bool Lost) {
    if (handed_ < 0) return;
    if (Lost) {
        // Not known to have arrived: this recipient comes again on resume.
        lost_ = true;
        handed_ = -1;
        return;
    }
    RecipientPosition = handed_ + 1;
    handed_ = -1;
    TaskList->SetData(CurrentTask, RecipientPosition);
    // A mail the server accepted is marked as such: its success line can
    // be restored should the program end before the line is stored.
    progress_->Advance(RecipientPosition, Sent);
}

void TSendMail::SessionFinished(bool Ok) {
    if (!Ok) inDialogue_ = true;
    else inDialogue_ = false;
    if (Ok) FlushScreen();
    TBStart->Enabled = Ok;
    TBPause->Enabled = !Ok;
    TBIcon->Enabled = !Ok;
}

void TSendMail::TimerSessionEndTimer(TObject*) {
    TimerSessionEnd->Enabled = false;
    SessionEnded();
}

void TSendMail::SessionEnded() {
    StoreKeptLog();
    // The journal of a task that stops here is compacted to its position.
    progress_->Close();
    if (Session) {
        TKXSMTP* s = Session;
        Session = nullptr;
        const AnsiString lastError = s->LastError;
        const AnsiString stopReason = s->StopReason;
        s->WaitFor();
        delete s;
        if (outcome_ == Outcome::Running) {
            // The session ended before the task did: connection, greeting
            // or authentication failed, or the connection was lost.
            AnsiString reason = !stopReason.IsEmpty()
                                    ? stopReason
                                    : AnsiString("送信を中断しました（サーバーとの接続が切れたか、接続できませんでした）");
            if (!lastError.IsEmpty()) reason += ":" + lastError;
            FailTask(reason);
            // FailTask went on with the next task (no session any more).
            return;
        }
    }
    inDialogue_ = false;
    ReleaseTask();
    if (resumePending_) {
        // The user asked to resume while the session was ending.
        resumePending_ = false;
        ResumeTask();
        return;
    }
    if (outcome_ == Outcome::Finished && TaskList->GetNextWaiting() == -1) {
        if (CBEndHangup->Checked) InternetAutodialHangup(0);
        if (TaskList->AllDone()) {
            CloseQuietly = true;
            Close();
        }
        return;
    }
    // However the task ended (done, paused, failed, stopped), a task
    // queued meanwhile starts now that no session runs.
    NextWaitingTask();
}

void TSendMail::MoveToSent(int Record) { DocManager->MailSent(Record, true); }

void TSendMail::TaskFinished(int Task) {
    StoreKeptLog();
    outcome_ = Outcome::Finished;
    TaskList->Remove(Task);
    TaskListView->SetTaskState(Task, TIDLVSendMail::tsDone);
    MoveToSent(Task);
    if (DocManager->GetMailField(DocManager->SendPostID, Task, "GlobalID") == globalID_) {
        // Still in the send post: its progress stays at the end of the
        // list, so sending it again sends nothing twice.
        AddLog("送信済みフォルダへ移動できませんでした", true);
        return;
    }
    progress_->Finish(globalID_);
}

void TSendMail::PauseTask(int Task, int Pos) {
    StoreKeptLog();
    TaskList->SetData(Task, Pos);
    TaskList->SetState(Task, 3);
    TaskListView->SetTaskState(Task, TIDLVSendMail::tsPaused);
    PausedTask = Task;
    SetStatus("メールの送信を停止しました");
    progress_->SetPosition(TaskList->GetGlobalID(Task), Pos);
}

void TSendMail::ResumeTask() {
    if (Session) {
        // The paused session is still ending: resume once it is gone.
        resumePending_ = true;
        return;
    }
    // The selected paused task, else the last one paused.
    int task = TaskListView->GetSelectedTask();
    if (task < 0 || !TaskList->Contains(task) || TaskList->Entry(TaskList->IndexOf(task)).State != 3) task = PausedTask;
    if (task < 0 || !TaskList->Contains(task)) return;
    SetStatus("メールの送信を再開しました");
    // The task goes on in its kept recipients at its kept position.
    TaskList->SetResume(task, true);
    StartTask(task);
}

void TSendMail::StopAllTasks() {
    TaskList->StopAll();
    TaskListView->SetAllTaskStates(TIDLVSendMail::tsStopped, TIDLVSendMail::tsDone);
}

void TSendMail::StopSending() {
    StopAllTasks();
    StopRequested = true;
    if (outcome_ == Outcome::Running) outcome_ = Outcome::Stopped;
}

void TSendMail::ResetTasks() {
    // A paused task stays, to be resumed when the window is back; the
    // others (done, stopped) go.
    for (int i = TaskList->Count() - 1; i >= 0; --i) {
        const TMailTask& t = TaskList->Entry(i);
        if (t.State != 3) TaskList->RemoveAt(i);
    }
    reLog->Clear();
    LabelStatus->Caption = "";
    LabelStatus2->Caption = "";
    MainWindowLink()->SetStatusText("");
}
