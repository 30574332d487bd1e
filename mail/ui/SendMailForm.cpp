#include "SendMailForm.h"

#include "FileHandle.h"
#include "Forms.h"
#include "Graphics.h"
#include "IDLVSendMail.h"
#include "ImgList.h"
#include "MainPaths.h"
#include "MainWindowLink.h"
#include "OldListSelectForm.h"
#include "QtMemoCaret.h"
#include "SysUtils.h"
#include "UnitDM.h"
#include "UnitTrayHint.h"
#include "UnitTrayIcon.h"
#include "VirtualKeys.h"

TSendMail* SendMail = nullptr;

bool ProgramCanHideToTray() { return SendMail && SendMail->CanHideToTray(); }

namespace {

// The least time between two updates of the window's content while a
// session runs (twice a second): each lays out and paints the log, the
// labels and the progress bar, some milliseconds of processor time.
const int kScreenIntervalMs = 500;
// The least time between two runs of the windows that the window asks for
// while a session runs: a click is answered as soon as before.
const int kPumpIntervalMs = 100;

// What 隠す does, with the tray and without it.
const char* const kIconHint = "[バックグラウンド送信]ウィンドウを隠してCorvaneのアイコンだけ見える状態にします。";
const char* const kIconHintNoTray =
    "[バックグラウンド送信]通知領域（システムトレイ）がないため、ウィンドウを隠さずに最小化します。";

// The engine's task states are the task list's images.
static_assert(int(TSendEngine::tsWaiting) == int(TIDLVSendMail::tsWaiting) &&
                  int(TSendEngine::tsSending) == int(TIDLVSendMail::tsSending) &&
                  int(TSendEngine::tsDone) == int(TIDLVSendMail::tsDone) &&
                  int(TSendEngine::tsPaused) == int(TIDLVSendMail::tsPaused) &&
                  int(TSendEngine::tsStopped) == int(TIDLVSendMail::tsStopped),
              "task states");

// The program's engine is the send window's.
const bool kEngineLookup = (SetProgramSendEngineLookup([]() -> TSendEngine* {
                                return SendMail ? SendMail->Engine() : nullptr;
                            }),
                            true);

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

// A label takes a text only when it differs: the same text again would
// still measure the label and paint it anew.
void ShowCaption(TLabel* label, const AnsiString& text) {
    if (AnsiString(label->Caption) != text) label->Caption = text;
}

}  // namespace

TSendMail::TSendMail(TComponent* AOwner)
    : TForm(AOwner),
      engine_(std::make_unique<TSendEngine>()),
      CAFile(engine_->CAFile),
      DebugBodyLog(engine_->DebugBodyLog),
      TaskList(engine_->TaskList),
      TimerTask(engine_->TimerTask),
      TimerSessionEnd(engine_->TimerSessionEnd) {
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
    TBIcon->Hint = kIconHint;
    PanelCheckBase = MakePanel(this, this, "PanelCheckBase", alTop, 32, 26);
    CBEndHangup = NewCheckBox(this, PanelCheckBase, "CBEndHangup", "すべてのタスクの終了時に回線を切断する。(&F)", 8, 4,
                              400, 18);
    StatusBar = NewStatusBar(this, this, "StatusBar");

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

    TimerScreen = new TTimer(this);
    TimerScreen->Name = "TimerScreen";
    TimerScreen->Enabled = false;
    TimerScreen->Interval = kScreenIntervalMs;

    PMTray = new TPopupMenu(this);
    PMTray->Name = "PMTray";
    About1 = NewMenuItem(this, PMTray->Items, "About1", "バージョン情報(&A)");
    N1 = NewMenuItem(this, PMTray->Items, "N1", "-");
    Exit1 = NewMenuItem(this, PMTray->Items, "Exit1", "終了(&X)");
    ppmRestart = new TPopupMenu(this);
    ppmRestart->Name = "ppmRestart";
    mRestart = NewMenuItem(this, ppmRestart->Items, "mRestart", "停止位置から再開(&R)");
    mRestart->Default = true;  // what Return does
    mRestartPos = NewMenuItem(this, ppmRestart->Items, "mRestartPos", "送信開始位置を指定して再開(&S)");

    TBStart->OnClick = [this](TObject* s) { TBStartClick(s); };
    TBPause->OnClick = [this](TObject* s) { TBPauseClick(s); };
    TBIcon->OnClick = [this](TObject* s) { TBIconClick(s); };
    About1->OnClick = [this](TObject* s) { About1Click(s); };
    Exit1->OnClick = [this](TObject* s) { Exit1Click(s); };
    mRestart->OnClick = [this](TObject* s) { mRestartClick(s); };
    mRestartPos->OnClick = [this](TObject* s) { mRestartPosClick(s); };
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
    TaskListView = new TIDLVSendMail(LVTaskList, "タスク");
    TSendEngine& e = *engine_;
    e.OnLogLine = [this](const AnsiString& line, bool show) { ShowLogLine(line, show); };
    e.OnStatus = [this](const AnsiString& text) { SetStatus(text); };
    e.OnProgress = [this](int pos, int total) { ShowProgress(pos, total); };
    e.OnTaskAdded = [this](int task, const AnsiString& subject) { TaskAdded(task, subject); };
    e.OnTaskState = [this](int task, int state) { TaskStateChanged(task, state); };
    e.OnAllStopped = [this] { TaskListView->SetAllTaskStates(TIDLVSendMail::tsStopped, TIDLVSendMail::tsDone); };
    e.OnSessionFinished = [this](bool ok) { SessionFinished(ok); };
    e.OnTaskFailed = [this](const AnsiString& reason, bool box) { TaskFailed(reason, box); };
    e.OnSessionStatus = [this](const AnsiString& text) {
        StatusBar->SimpleText = text;
        // The session waits between mails (the account's interval): the
        // window shows at once what a send at full speed shows at most
        // twice a second.
        FlushScreen();
    };
    e.OnHeld = [this](bool held) { SessionHeld(held); };
    e.OnMailComposed = [this] { UpdateScreenIfDue(1); };
    e.OnQueueFinished = [this](bool allDone) { QueueFinished(allDone); };
    e.OnStartSending = [this] { Show(); };
    e.SelectedTask = [this] { return TaskListView->GetSelectedTask(); };
    e.HangUpWhenDone = [this] { return bool(CBEndHangup->Checked); };

    // The tray: its hint window takes the shape of its bitmap; without the
    // bitmap the engine runs without a tray.
    const AnsiString hintPath = (MainPaths ? MainPaths->SystemPath : AnsiString()) + "KXTrayHint.bmp";
    winfs::FileStatus st;
    if (winfs::StatusOf(hintPath.std(), st) && st.isRegular) {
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

bool TSendMail::CanHideToTray() {
    if (!TrayIcon || !TNotifyIcon::Available()) return false;
    if (!TrayIcon->NotifyIcon->Shown()) TrayIcon->AddIcon();
    return TrayIcon->NotifyIcon->Shown();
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
    TimerScreen->Enabled = false;
    // The engine tells this window nothing more.
    TSendEngine& e = *engine_;
    e.OnLogLine = nullptr;
    e.OnStatus = nullptr;
    e.OnProgress = nullptr;
    e.OnTaskAdded = nullptr;
    e.OnTaskState = nullptr;
    e.OnAllStopped = nullptr;
    e.OnSessionFinished = nullptr;
    e.OnTaskFailed = nullptr;
    e.OnSessionStatus = nullptr;
    e.OnHeld = nullptr;
    e.OnMailComposed = nullptr;
    e.OnQueueFinished = nullptr;
    e.OnStartSending = nullptr;
    e.SelectedTask = nullptr;
    e.HangUpWhenDone = nullptr;
    delete TaskListView;
    TaskListView = nullptr;
    delete TrayBitmap;
    TrayBitmap = nullptr;
}

void TSendMail::FormShow(TObject*) {
    MainWindowLink()->SetToolMenuEnabled(false);
    engine_->ClearRequests();
    TBIcon->Hint = CanHideToTray() ? kIconHint : kIconHintNoTray;
    stopShown_ = false;
    shownStatus_ = "";
    LabelStatus->Caption = "";
    LabelStatus2->Caption = "";
    CBEndHangup->Checked = DM ? DM->SendedHangup : false;
    ProgressBarTotal->Position = 0;
}

void TSendMail::FormHide(TObject*) { WindowHidden = true; }

void TSendMail::FormClose(TObject*, TCloseAction&) {
    MainWindowLink()->SetToolMenuEnabled(true);
    if (engine_->IsSessionRunning()) {
        engine_->StopSending();
    } else {
        // Tasks still waiting to start are stopped (the user was asked).
        engine_->StopWaitingTasks();
        ResetTasks();
    }
    if (DM) DM->SendedHangup = CBEndHangup->Checked;
}

void TSendMail::FormCloseQuery(TObject*, bool& CanClose) {
    // A task waiting to start counts as sending.
    if (CloseQuietly || !engine_->IsBusy()) {
        CanClose = true;
        return;
    }
    CanClose = Application->MessageBox("メールを送信中です。終了させても宜しいですか？", "",
                                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TSendMail::FormKeyDown(TObject* Sender, WORD& Key, TShiftState) {
    if (Key == VK_RETURN) {
        // Return is the window's default button: 開始 goes on where the
        // send stopped (the drop-down's first item). It never opens the
        // drop-down, which takes the keyboard while it is open: a Return
        // held down or repeated would open it again each time it closed.
        if (TBStart->Enabled) mRestartClick(Sender);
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

void TSendMail::TBPauseClick(TObject*) { engine_->Pause(); }
void TSendMail::TBIconClick(TObject*) {
    // Without the tray nothing would bring a hidden main window back: it
    // is minimised as any window.
    if (CanHideToTray()) MainWindowLink()->HideApplication();
    else MainWindowLink()->MinimizeApplication();
}
void TSendMail::About1Click(TObject*) { MainWindowLink()->ShowAbout(); }
void TSendMail::Exit1Click(TObject*) { MainWindowLink()->CloseMainWindow(); }

void TSendMail::mRestartClick(TObject*) { engine_->ResumeTask(); }

void TSendMail::mRestartPosClick(TObject*) {
    // The list, the choice and the resume are of one task.
    const int task = engine_->RestartTarget();
    TStringList lines;
    engine_->ProcessedList(task, lines);
    if (lines.Count == 0) return;
    TOldListSelect* dialog = new TOldListSelect(this);
    const int chosen = dialog->Execute("送信開始位置の指定",
                                       "送信開始したい位置にカーソルを併せて、[OK]ボタンを押してください。", &lines,
                                       lines.Count - 1);
    delete dialog;
    engine_->RestartFrom(task, chosen);
}

void TSendMail::ResetTasks() {
    // A paused task stays, to be resumed when the window is back; the
    // others (done, stopped) go.
    engine_->ResetTasks();
    reLog->Clear();
    stopShown_ = false;
    shownStatus_ = "";
    LabelStatus->Caption = "";
    LabelStatus2->Caption = "";
    MainWindowLink()->SetStatusText("");
}

// ---------------------------------------------------------------- engine's events

void TSendMail::TaskAdded(int Task, const AnsiString& Subject) {
    TaskListView->AddItem(IntToStr(Task), TIDLVSendMail::tsWaiting, Subject, nullptr);
}

void TSendMail::TaskStateChanged(int Task, int State) {
    if (State == TSendEngine::tsSending) {
        CloseQuietly = false;
        stopShown_ = false;
        TaskListView->SelectTask(Task);
    } else if (State == TSendEngine::tsPaused && engine_->IsSessionRunning()) {
        // The engine says why next; what the ending session logs after
        // that must not take its place.
        stopShown_ = true;
    }
    TaskListView->SetTaskState(Task, State);
}

void TSendMail::SessionFinished(bool Ok) {
    if (Ok) FlushScreen();
    TBStart->Enabled = Ok;
    TBPause->Enabled = !Ok;
    TBIcon->Enabled = !Ok;
}

void TSendMail::TaskFailed(const AnsiString& Reason, bool Box) {
    // Nothing runs now: the status says why, and only a resume is offered.
    SetStatus(Reason);
    TBStart->Enabled = true;
    TBPause->Enabled = false;
    if (Box) Application->MessageBox(Reason.c_str(), "", MB_OK | MB_ICONINFORMATION);
}

void TSendMail::QueueFinished(bool AllDone) {
    if (!AllDone) return;
    CloseQuietly = true;
    Close();
}

// ---------------------------------------------------------------- screen

bool TSendMail::ScreenDue(int Ms) const {
    // Outside a session's dialogue the window follows every line; inside
    // it, at most every Ms, so a fast send does not lay out and paint per
    // mail.
    return !engine_->InDialogue() || std::chrono::steady_clock::now() - lastFlush_ >= std::chrono::milliseconds(Ms);
}

void TSendMail::UpdateScreenIfDue(int Intervals) {
    if (ScreenDue(kScreenIntervalMs * Intervals)) FlushScreen();
    else TimerScreen->Enabled = true;
    // Outside a dialogue the windows run at once; inside it, when neither
    // this window nor the session's reads have run them for the interval.
    if (!engine_->InDialogue()) Application->ProcessMessages();
    else Application->ProcessMessagesIfDue(std::chrono::milliseconds(kPumpIntervalMs * Intervals));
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
        shownStatus_ = pendingStatus_;
        ShowCaption(LabelStatus, pendingStatus_);
        MainWindowLink()->SetStatusText(pendingStatus_);
    }
    if (pendingPos_ >= 0) {
        ShowCaption(LabelStatus2, IntToStr(pendingPos_) + " / " + IntToStr(pendingTotal_) + " 通目を送信");
        ProgressBarTotal->Max = pendingTotal_;
        ProgressBarTotal->Position = pendingPos_;
        pendingPos_ = -1;
    }
}

void TSendMail::ShowLogLine(const AnsiString& Line, bool Show) {
    if (Show) {
        pendingLines_.push_back(Line);
        if (MaxLogLines > 0 && pendingLines_.size() > static_cast<size_t>(MaxLogLines) * 2)
            pendingLines_.erase(pendingLines_.begin(), pendingLines_.end() - MaxLogLines);
    }
    if (!stopShown_) {
        pendingStatus_ = Line;
        statusPending_ = true;
    }
    // In a session the screen is brought up to date as a mail is made
    // (the server is busy with its MAIL FROM then); a line does it only
    // when that has not happened for two intervals (a run of skipped
    // recipients, say).
    UpdateScreenIfDue(2);
}

void TSendMail::SetStatus(const AnsiString& Text) {
    FlushScreen();
    shownStatus_ = Text;
    LabelStatus->Caption = Text;
    MainWindowLink()->SetStatusText(Text);
}

void TSendMail::SessionHeld(bool Held) {
    FlushScreen();
    // Nothing moves while the window is open: the status says why.
    const AnsiString text = Held ? AnsiString(TSendEngine::HeldText) : shownStatus_;
    LabelStatus->Caption = text;
    MainWindowLink()->SetStatusText(text);
}

void TSendMail::ShowProgress(int Pos, int Total) {
    pendingPos_ = Pos;
    pendingTotal_ = Total;
    if (ScreenDue(kScreenIntervalMs * 2)) FlushScreen();
    else TimerScreen->Enabled = true;
}
