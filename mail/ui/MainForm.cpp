/*
 * Builds the main window in code and runs the program around it: folder tree, mail list, body
 * viewer, start page, status bar, menus and timers. The constructor lays out the menus and
 * controls, then DoCreate runs FormCreate. FormCreate sets the data paths, creates the TTVMFolder,
 * TBodyViewer, TLVMDocMain and TExchangePanel, and registers this window as the program-wide link,
 * help and editor hooks. ShowFolder is the hub through which start-up, tree selection and
 * refreshes fill the list, preview a mail and enable commands. Closing passes FormCloseQuery,
 * which can ask about pending sends and changed editors; FormDestroy then withdraws the hooks and
 * deletes the helpers.
 */
#include "MainForm.h"

#include <algorithm>

#include <memory>
#include <vector>

#include <QEvent>
#include <QObject>
#include <QWidget>

#include "AboutForm.h"
#include "AccountManagerForm.h"
#include "BodyViewerForm.h"
#include "DialogButtons.h"
#include "DocManagerForm.h"
#include "EditDoc.h"
#include "ExchangePanelForm.h"
#include "FileSystem.h"
#include "Forms.h"
#include "GroupManagerForm.h"
#include "ImgList.h"
#include "KXDataDir.h"
#include "KXScript.h"
#include "MailEditorLink.h"
#include "MailTemplateForm.h"
#include "MainHelp.h"
#include "MainWindowLink.h"
#include "ProcessArgs.h"
#include "SearchMailForm.h"
#include "SendEngine.h"
#include "SendMailForm.h"
#include "SoftInfo.h"
#include "Str.h"
#include "StrList.h"
#include "SysUtils.h"
#include "TagEditorForm.h"
#include "Tallyrec.h"
#include "UnitDM.h"
#include "UnitDeadM.h"
#include "UnitEnvi.h"
#include "UnitExcepInfo.h"
#include "UnitLVMDocMain.h"
#include "UnitTVMFolder.h"
#include "UpdateLogFile.h"
#include "VirtualKeys.h"
#include "sysio.h"

// The single main window. The constructor sets it, and the destructor clears it only if it still
// points at that window.
TMain* Main = nullptr;

namespace {

// What the engine, the store and the small windows ask of the main window.
class MainLink : public TMainWindowLink {
public:
    explicit MainLink(TMain* main) : main_(main) {}
    void SetStatusText(const AnsiString& Text) override { main_->SetStatusText(1, Text); }
    void SetToolMenuEnabled(bool Enabled) override { main_->SetToolMenuEnabled(Enabled); }
    // A full refresh re-shows the selected folder; RefreshMailRow updates a single row instead.
    void RefreshMail() override { main_->RefreshMail(false, "", -1); }
    void RefreshMailRow(const AnsiString& FolderID, int RecordID) override {
        main_->RefreshMail(true, FolderID, RecordID);
    }
    void ShowHelp(const AnsiString& Topic) override { main_->ShowHelp(Topic); }
    void ShowAbout() override { main_->ShowAbout(); }
    void HideApplication() override { main_->HideApplication(); }
    void MinimizeApplication() override { main_->WindowState = wsMinimized; }
    void RestoreApplication() override { main_->RestoreApplication(); }
    void CloseMainWindow() override { main_->Close(); }
    // CloseUnasked makes FormCloseQuery let the close through without the quit question or the
    // editor checks.
    void CloseMainWindowUnasked() override {
        main_->CloseUnasked = true;
        main_->Close();
    }

private:
    TMain* main_;
};

// Minimising the window with the option HideMainWin set hides it instead
// of leaving a task-bar button, where the tray icon can bring it back.
class MinimizeWatch : public QObject {
public:
    MinimizeWatch(TMain* main, QObject* parent) : QObject(parent), main_(main) {}

protected:
    // The event is never consumed here: the base filter's answer is returned, so the minimise
    // itself is not blocked.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange) {
            auto* widget = qobject_cast<QWidget*>(watched);
            // The window is hidden only when the data module exists, the option is on and
            // ProgramCanHideToTray agrees; otherwise it simply stays minimised.
            if (widget && (widget->windowState() & Qt::WindowMinimized) && DM && DM->HideMainWin &&
                ProgramCanHideToTray())
                main_->HideApplication();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TMain* main_;
};

// Main tool buttons are 30 pixels tall, 2 pixels from the top of the 34-pixel toolbar, and carry a
// hint separate from their caption.
TSpeedButton* newToolButton(TComponent* owner, TWinControl* parent, const AnsiString& name,
                            const AnsiString& caption, const AnsiString& hint, int left, int width) {
    return NewToolButton(owner, parent, name, caption, hint, left, 2, width, 30);
}

// Pairs a font-size menu item, held as a member pointer into TMain, with its point size. The one
// table both fills the members in buildMenus and checks the current size in SetFontSize.
struct FontSizeItem {
    TMenuItem* TMain::*item;
    int size;
};
// Order matters: buildMenus matches entry i with names[i] and captions[i], so all three lists must
// stay in step.
const FontSizeItem kFontSizes[] = {{&TMain::mFontSizeSuperLarge, 16},
                                   {&TMain::mFontSizeLarge, 14},
                                   {&TMain::mFontSizeMiddle, 12},
                                   {&TMain::mFontSizeSmall, 10},
                                   {&TMain::mFontSizeSuperSmall, 9}};

}  // namespace

TMain::TMain(TComponent* Owner) : TForm(Owner) {
    Name = "Main";
    // Main and MainPaths are both pointed at this window here; the destructor clears each only if
    // it still points at this window.
    Main = this;
    MainPaths = this;
    KeyPreview = true;
    Position = poScreenCenter;
    ClientWidth = 760;
    ClientHeight = 520;

    buildMenus();
    buildControls();

    // TimerDelay is armed by the first FormShow and fires once, half a second later, for the
    // deferred start-up work.
    TimerDelay = new TTimer(this);
    TimerDelay->Name = "TimerDelay";
    TimerDelay->Enabled = false;
    TimerDelay->Interval = 500;
    TimerDelay->OnTimer = [this](TObject* s) { TimerDelayTimer(s); };
    // TimerCheck polls every 200 ms for a command-line file left by another start of the program.
    TimerCheck = new TTimer(this);
    TimerCheck->Name = "TimerCheck";
    TimerCheck->Interval = 200;
    TimerCheck->OnTimer = [this](TObject* s) { TimerCheckTimer(s); };
    TimerCheck->Enabled = true;

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
    DoCreate();
}

TMain::~TMain() {
    BeforeDestruction();
    if (MainPaths == this) MainPaths = nullptr;
    if (Main == this) Main = nullptr;
}

void TMain::buildMenus() {
    MainMenu1 = new TMainMenu(this);
    MainMenu1->Name = "MainMenu1";
    TMenuItem* items = MainMenu1->Items;

    File1 = NewMenuItem(this, items, "File1", "ファイル(&F)");
    mNewMail = NewMenuItem(this, File1, "mNewMail", "新規作成(&N)", [this](TObject* s) { TBNewMailClick(s); });
    mNewMail->ShortCut = ShortCut('N', TShiftState() << ssCtrl);
    mOpenMail = NewMenuItem(this, File1, "mOpenMail", "開く(&O)", [this](TObject* s) { mOpenMailClick(s); });
    mPrintMail = NewMenuItem(this, File1, "mPrintMail", "印刷(&P)", [this](TObject* s) { mPrintMailClick(s); });
    NewMenuItem(this, File1, "N1", "-");
    mExit = NewMenuItem(this, File1, "mExit", "終了(&X)", [this](TObject* s) { mExitClick(s); });

    Folder1 = NewMenuItem(this, items, "Folder1", "フォルダ(&D)");
    mNewFolder = NewMenuItem(this, Folder1, "mNewFolder", "新規作成(&N)", [this](TObject* s) { NewFoldaClick(s); });
    mRenameFolder =
        NewMenuItem(this, Folder1, "mRenameFolder", "名前の変更(&R)", [this](TObject* s) { RenameFoldaClick(s); });
    mDeleteFolder = NewMenuItem(this, Folder1, "mDeleteFolder", "削除(&D)", [this](TObject* s) { DeleteFoldaClick(s); });
    NewMenuItem(this, Folder1, "N2", "-");
    mAdjustDB = NewMenuItem(this, Folder1, "mAdjustDB", "最適化(&S)", [this](TObject* s) { mAdjustDBClick(s); });

    // Filled by the body viewer.
    Edit1 = NewMenuItem(this, items, "Edit1", "編集(&E)");

    V1 = NewMenuItem(this, items, "V1", "表示(&V)");
    G2 = NewMenuItem(this, V1, "G2", "文字のサイズ(&G)");
    const char* const names[] = {"mFontSizeSuperLarge", "mFontSizeLarge", "mFontSizeMiddle", "mFontSizeSmall",
                                 "mFontSizeSuperSmall"};
    const char* const captions[] = {"最大(&G)", "大(&L)", "中(&M)", "小(&S)", "最小(&A)"};
    // Each item captures its own size, so choosing the second entry calls SetFontSize(14).
    // RadioItem with GroupIndex 1 lets only one size be checked at a time.
    for (int i = 0; i < 5; ++i) {
        const int size = kFontSizes[i].size;
        TMenuItem* item = NewMenuItem(this, G2, names[i], captions[i], [this, size](TObject*) { SetFontSize(size); });
        item->RadioItem = true;
        item->GroupIndex = 1;
        // Stores the new item into the TMain member named in kFontSizes[i], so that SetFontSize
        // can reach it later.
        this->*kFontSizes[i].item = item;
    }

    Find1 = NewMenuItem(this, items, "Find1", "検索(&S)");
    mSearchMail = NewMenuItem(this, Find1, "mSearchMail", "メールの検索(&F)", [this](TObject* s) { TBSearchClick(s); });
    mSearchMail->ShortCut = ShortCut('F', TShiftState() << ssCtrl);

    Tool1 = NewMenuItem(this, items, "Tool1", "ツール(&T)");
    mSend = NewMenuItem(this, Tool1, "mSend", "送信(&S)");
    N4 = NewMenuItem(this, mSend, "N4", "すべて送信(&A)", [this](TObject* s) { SendAll(s); });
    S2 = NewMenuItem(this, mSend, "S2", "選択送信(&S)", [this](TObject* s) { SendSel(s); });
    NewMenuItem(this, Tool1, "N3", "-");
    N13 = NewMenuItem(this, Tool1, "N13", "アカウント・マネージャ(&A)", [this](TObject* s) { TBAMClick(s); });
    G1 = NewMenuItem(this, Tool1, "G1", "グループ・マネージャ(&G)", [this](TObject* s) { TBGMClick(s); });
    N6 = NewMenuItem(this, Tool1, "N6", "テンプレート・マネージャ(&M)", [this](TObject* s) { TBTMClick(s); });
    N10 = NewMenuItem(this, Tool1, "N10", "デッドメール・マネージャ(&D)", [this](TObject* s) { TBDeadClick(s); });
    T1 = NewMenuItem(this, Tool1, "T1", "タグ・エディタ(&T)", [this](TObject* s) { TBTagEditorClick(s); });
    NewMenuItem(this, Tool1, "N5", "-");
    O1 = NewMenuItem(this, Tool1, "O1", "オプション(&O)", [this](TObject* s) { O1Click(s); });

    Help1 = NewMenuItem(this, items, "Help1", "ヘルプ(&H)");
    Contents1 = NewMenuItem(this, Help1, "Contents1", "目次(&C)", [this](TObject* s) { Contents1Click(s); });
    Contents1->ShortCut = ShortCut(VK_F1, TShiftState());
    NewMenuItem(this, Help1, "N7", "-");
    MHomePage = NewMenuItem(this, Help1, "MHomePage", "ホームページ(&W)", [this](TObject* s) { MHomePageClick(s); });
    MBugReportPage =
        NewMenuItem(this, Help1, "MBugReportPage", "バグ報告(&B)", [this](TObject* s) { MBugReportPageClick(s); });
    NewMenuItem(this, Help1, "N8", "-");
    About1 = NewMenuItem(this, Help1, "About1", "バージョン情報(&A)...", [this](TObject* s) { About1Click(s); });
    Menu = MainMenu1;

    PMFolders = new TPopupMenu(this);
    PMFolders->Name = "PMFolders";
    S1 = NewMenuItem(this, PMFolders->Items, "S1", "検索(&S)", [this](TObject* s) { TBSearchClick(s); });
    NewMenuItem(this, PMFolders->Items, "N9", "-");
    pmNewFolda = NewMenuItem(this, PMFolders->Items, "pmNewFolda", "フォルダの新規作成(&N)",
                             [this](TObject* s) { NewFoldaClick(s); });
    pmRenameFolda = NewMenuItem(this, PMFolders->Items, "pmRenameFolda", "名前の変更(&R)",
                                [this](TObject* s) { RenameFoldaClick(s); });
    pmDeleteFolda =
        NewMenuItem(this, PMFolders->Items, "pmDeleteFolda", "削除(&D)", [this](TObject* s) { DeleteFoldaClick(s); });

    PMDocuments = new TPopupMenu(this);
    PMDocuments->Name = "PMDocuments";
    pmNewDoc = NewMenuItem(this, PMDocuments->Items, "pmNewDoc", "新規作成(&N)", [this](TObject* s) { TBNewMailClick(s); });
    NewMenuItem(this, PMDocuments->Items, "N11", "-");
    pmEditDoc = NewMenuItem(this, PMDocuments->Items, "pmEditDoc", "開く(&O)", [this](TObject* s) { mOpenMailClick(s); });
    pmDeleteDoc =
        NewMenuItem(this, PMDocuments->Items, "pmDeleteDoc", "削除(&D)", [this](TObject* s) { pmDeleteDocClick(s); });

    PMSend = new TPopupMenu(this);
    PMSend->Name = "PMSend";
    pmSendAll = NewMenuItem(this, PMSend->Items, "pmSendAll", "すべて送信(&A)", [this](TObject* s) { SendAll(s); });
    pmSendSel = NewMenuItem(this, PMSend->Items, "pmSendSel", "選択送信(&S)", [this](TObject* s) { SendSel(s); });
}

void TMain::buildControls() {
    ToolBar = NewAlignedPanel(this, this, "ToolBar", alTop, 34);
    struct Tool {
        TSpeedButton** button;
        const char* name;
        const char* caption;
        const char* hint;
        int width;
        void (TMain::*click)(TObject*);
    };
    // Each entry gives the member that receives the button, its name, caption, hint, width and
    // handler; the buttons are laid out left to right in this order.
    const Tool tools[] = {
        {&TBNewMail, "TBNewMail", "新規作成", "メールの新規作成をします。", 64, &TMain::TBNewMailClick},
        {&TBSend, "TBSend", "送信 ▼", "送信ポストにあるメールを送信します。", 56, &TMain::TBSendClick},
        {&TBAM, "TBAM", "アカウント", "[アカウント・マネージャ]送信元のアカウントを管理します。", 68,
         &TMain::TBAMClick},
        {&TBGM, "TBGM", "グループ", "[グループ・マネージャ]送信先メンバーをグループという単位で管理します。", 60,
         &TMain::TBGMClick},
        {&TBTM, "TBTM", "テンプレート", "[テンプレート・マネージャ]メールのテンプレートを管理します。", 76,
         &TMain::TBTMClick},
        {&TBDead, "TBDead", "デッドメール", "[デッドメール・マネージャ]到達不能になったメールアドレスを管理します。",
         76, &TMain::TBDeadClick},
        {&TBTagEditor, "TBTagEditor", "タグ", "[タグ・エディタ]メールに特定の文字列を挿入するためのタグを管理します。",
         44, &TMain::TBTagEditorClick},
        {&TBSearch, "TBSearch", "検索", "メールを検索します。", 44, &TMain::TBSearchClick},
        {&TBHelp, "TBHelp", "ヘルプ", "ヘルプを表示します。", 52, &TMain::Contents1Click},
    };
    int left = 4;
    for (const Tool& t : tools) {
        *t.button = newToolButton(this, ToolBar, t.name, t.caption, t.hint, left, t.width);
        // The member pointer is copied by value into the lambda, because the tools array is local
        // and is gone once buildControls returns.
        auto click = t.click;
        (*t.button)->OnClick = [this, click](TObject* s) { (this->*click)(s); };
        // Buttons sit 2 pixels apart. The first starts at 4, the second at 4 + 64 + 2 = 70 and the
        // third at 70 + 56 + 2 = 128.
        left += t.width + 2;
    }

    StatusBar = NewStatusBar(this, this, "StatusBar", false);

    FolderImages = TTVMFolder::NewFolderImages(this);
    FolderImages->Name = "FolderImages";

    PanelLeft = NewAlignedPanel(this, this, "PanelLeft", alLeft, 190);
    PanelLeftTop = NewAlignedPanel(this, PanelLeft, "PanelLeftTop", alTop, 22);
    LabelFolda = NewLabel(this, PanelLeftTop, "LabelFolda", "フォルダ", 8, 5);
    TVFolders = new TTreeView(this);
    TVFolders->Name = "TVFolders";
    TVFolders->Align = alClient;
    TVFolders->Images = FolderImages;
    TVFolders->PopupMenu = PMFolders;
    TVFolders->Parent = PanelLeft;

    PanelRight = NewAlignedPanel(this, this, "PanelRight", alClient);
    PanelMails = NewAlignedPanel(this, PanelRight, "PanelMails", alClient);
    PanelRightTop = NewAlignedPanel(this, PanelMails, "PanelRightTop", alTop, 22);
    PanelRightTop->Color = clBtnShadow;
    LabelFolderName = NewLabel(this, PanelRightTop, "LabelFolderName", "", 7, 3);
    LabelFolderName->Font->Style = TFontStyles() << fsBold;
    LabelFolderName->Font->Color = clBlack;
    PanelViewer = NewAlignedPanel(this, PanelMails, "PanelViewer", alBottom, 200);
    // The bar between the mail list and the viewer: dragged, it makes the
    // viewer taller or shorter.
    Splitter2 = new TSplitter(this);
    Splitter2->Name = "Splitter2";
    Splitter2->SetBounds(0, 0, 100, 3);
    Splitter2->Align = alBottom;
    Splitter2->Parent = PanelMails;
    // Only a drag of the splitter records the wanted viewer height. fitViewer may shrink the panel
    // for a small window, but viewerHeight_ keeps what the user chose.
    Splitter2->OnMoved = [this](TObject*) { viewerHeight_ = PanelViewer->Height; };
    // Every resize of the mail area re-fits the viewer to the remembered height, which lets it
    // grow back once there is room.
    PanelMails->OnResize = [this](TObject*) { fitViewer(); };
    LVDocuments = NewReportList(this, PanelMails, "LVDocuments");
    LVDocuments->MultiSelect = true;
    LVDocuments->DragMode = dmAutomatic;
    LVDocuments->PopupMenu = PMDocuments;
}

void TMain::fitViewer() {
    // The list keeps a few rows whatever the height of the window.
    const int listRows = 60;
    // Example with a mail area of 500 pixels: room is 500 - 22 - 3 - 60 = 415, so a remembered
    // height of 200 is kept. With a 250-pixel area room is 165, and the viewer shrinks to 165.
    const int room = PanelMails->ClientHeight - PanelRightTop->Height - Splitter2->Height - listRows;
    // The result is clamped at zero when the area cannot even hold the list's share.
    const int height = std::max(0, std::min(viewerHeight_, room));
    if (PanelViewer->Height != height) PanelViewer->Height = height;
}

// ---- Life ----

void TMain::FormCreate(TObject* Sender) {
    (void)Sender;
    Caption = Application->Title;
    // With DelayArmed false, the next FormShow counts as the first and does the start-up work.
    DelayArmed = false;

    SetExePath(ExtractFilePath(Application->ExeName));
    {
        // The data directory helper lives only for this lookup, and it is given the Data folder
        // beside the program as the default.
        std::unique_ptr<TKXDataDir> dataDir(new TKXDataDir(nullptr, ""));
        SetDataPath(dataDir->GetDataPath(ExePath + "Data/"));
    }
    LogName = "kx.log";
    // An exception log set up elsewhere is kept; only one made here is deleted in FormDestroy,
    // which ownsExceptionInfo_ records.
    if (!ExceptionInfo) {
        ExceptionInfo = new TExceptionInfo(SystemPath + "Error.log");
        ownsExceptionInfo_ = true;
    }

    CmdLineFile = ExePath + "KX.cl";
    FolderTreeFile = DataPath + "FTree.tv";
    FolderParamsFile = DataPath + "FParams.dat";
    GroupTreeFile = DataPath + "GTree.tv";
    GroupParamsFile = DataPath + "GParams.dat";
    TemplateIndexFile = DataPath + "TIndex.dat";
    TemplateBodyFile = DataPath + "TBody.dat";
    RootFolderID = "S_KX";
    SendPostID = "S_SENDPOST";

    StatusBar->Panels->Clear();
    // Two status panels of half the client width each. Panel 0 holds the mail count from
    // ShowFolder, and panel 1 holds the text sent through the link.
    for (int i = 0; i < 2; ++i) StatusBar->Panels->Add()->Width = ClientWidth / 2;

    FolderTree = new TTVMFolder(TVFolders, "フォルダ", "メール", FolderTreeFile, FolderParamsFile, true);
    // Selection changes reach the window once it is shown.
    FolderTree->Ready = false;
    FolderTree->OnShowFolder = [this](const AnsiString& FolderID, int RecordID) { ShowFolder(FolderID, RecordID); };

    StartPage = new TExchangePanel(this, "topmain.htm", PanelMails, PanelRight);

    BodyViewer = new TBodyViewer(this, PanelViewer, Edit1, true);
    BodyViewer->OnDeleteMails = [this] { pmDeleteDocClick(nullptr); };
    BodyViewer->OnSelectAllMails = [this] {
        if (DocList) DocList->SelectAll();
    };

    DocList = new TLVMDocMain(LVDocuments, "メール");
    DocList->SetColumns(DocColumns);
    DocList->LoadColumnsWidth("KXMain");
    DocList->LoadSortMode("KXMain", 4);
    DocList->SetColumnSortImage(3);
    DocList->OnShowMail = [this](const AnsiString& FolderID, int RecordID) { showMail(FolderID, RecordID); };
    // The tree is handed the mail list; FormDestroy clears this pointer before it deletes the
    // list.
    FolderTree->MailList = DocList;

    link_ = std::make_unique<MainLink>(this);
    // The link, the help hook and the editor link are registered for the rest of the program.
    // FormDestroy withdraws each only while it is still the one registered here.
    SetMainWindowLink(link_.get());
    SetMainHelp([this](const AnsiString& Topic) { ShowHelp(Topic); });
    SetMailEditorLink(EditDocumentLink());

    // The filter object is parented to the window's widget and sees its state changes, so it is
    // deleted together with the widget at the latest.
    minimizeWatch_ = new MinimizeWatch(this, Widget());
    Widget()->installEventFilter(minimizeWatch_);
}

void TMain::FormDestroy(TObject* Sender) {
    (void)Sender;
    // The timers stop first, so neither fires into a window that is being taken apart.
    TimerCheck->Enabled = false;
    TimerDelay->Enabled = false;
    if (minimizeWatch_) {
        Widget()->removeEventFilter(minimizeWatch_);
        delete minimizeWatch_;
        minimizeWatch_ = nullptr;
    }
    // Each program-wide hook is cleared only if it still points at what this window registered,
    // leaving any replacement untouched.
    if (MailEditorLink() == EditDocumentLink()) SetMailEditorLink(nullptr);
    if (link_ && MainWindowLink() == link_.get()) {
        SetMainWindowLink(nullptr);
        SetMainHelp(nullptr);
    }

    // The log manager puts the logs of this run into its store.
    if (TallyrecLoaded() && !DataPath.IsEmpty()) {
        // A zero handle means the log store could not be opened, and the grouping is skipped.
        const int32_t handle = tallyrec_Create(DataPath.c_str(), LogName.c_str());
        if (handle != 0) {
            tallyrec_GroupLog(handle);
            tallyrec_Delete(handle);
        }
    }
    if (DocList) {
        DocList->SaveColumnsWidth("KXMain");
        DocList->SaveSortMode("KXMain");
    }
    // The tree drops its pointer to the list before the list is deleted.
    if (FolderTree) FolderTree->MailList = nullptr;
    delete DocList;
    DocList = nullptr;
    delete StartPage;
    StartPage = nullptr;
    delete FolderTree;
    FolderTree = nullptr;
    if (ownsExceptionInfo_ && ExceptionInfo) {
        delete ExceptionInfo;
        ExceptionInfo = nullptr;
    }
    delete BodyViewer;
    BodyViewer = nullptr;
}

void TMain::FormShow(TObject* Sender) {
    (void)Sender;
    // When RestoreApplication reshows a hidden window, the folder, selection and font are left as
    // they were.
    if (restoring_ && DelayArmed) return;
    if (!DelayArmed) {
        DelayArmed = true;
        // The program's own argument: a mail script opens once the window
        // is up (checked on the first show only, so that the window shown
        // again asks nothing).
        const AnsiString arg = AnsiString(_GetCommandLineArg(1).c_str());
        if (!arg.IsEmpty()) {
            TKXScript script;
            if (script.CheckExtension(arg)) {
                StartScript = true;
                StartScriptPath = arg;
            }
        }
        TimerDelay->Enabled = true;
    }
    if (DM) LVDocuments->SmallImages = DM->ILDocList;
    // From this point tree selections are passed on to ShowFolder.
    FolderTree->Ready = true;
    SetFontSize(DM ? DM->FontSize : 10);
    // Every ordinary show opens either the send post or the root folder, depending on the
    // OpenSendPost option.
    ShowFolder(DM && DM->OpenSendPost ? SendPostID : RootFolderID, -1);
}

namespace {

// No send begins while the program's end is being asked: what the
// questions say stays true until they are answered.
class SendStartsHeld {
public:
    SendStartsHeld() : engine_(ProgramSendEngine()) {
        if (engine_) engine_->HoldStarts(true);
    }
    ~SendStartsHeld() {
        // The hold is lifted only on the engine that is still the program's current one; an engine
        // that has gone meanwhile is not touched.
        if (engine_ && engine_ == ProgramSendEngine()) engine_->HoldStarts(false);
    }
    SendStartsHeld(const SendStartsHeld&) = delete;
    SendStartsHeld& operator=(const SendStartsHeld&) = delete;

private:
    TSendEngine* engine_;
};

// A subject as a line of a question names it: tag names for tags, cut
// (whole characters) when long.
AnsiString subjectForQuestion(const AnsiString& subjectWithIDs) {
    AnsiString subject = subjectWithIDs;
    // Tag IDs in the subject become tag names when the tag editor is available; otherwise the
    // subject is shown as stored.
    if (DocManager && DocManager->TagEditor) subject = DocManager->TagEditor->TagIDsToNames(subject);
    if (subject.IsEmpty()) return "（件名なし）";
    const int width = 40;
    // Example with width 40: a 40-character subject is quoted whole, while a 50-character one
    // keeps 37 characters plus the three dots.
    if (subject.Length() <= width) return "「" + subject + "」";
    int keep = width - 3;
    // If character 37 is the lead byte of a double-byte character, only 36 are kept, so that no
    // character is split.
    if (subject.IsLeadByte(keep)) --keep;
    return "「" + subject.SubString(1, keep) + "...」";
}

}  // namespace

// Returns the general question alone when there is no engine, no document manager or nothing
// pending. Otherwise it prefixes a lead line, the mail being sent, up to three waiting subjects
// and a count of the rest.
AnsiString TMain::QuitQuestion() {
    const AnsiString general = "Corvaneを終了します。よろしいですか？";
    TSendEngine* const engine = ProgramSendEngine();
    if (!engine || !DocManager) return general;
    AnsiString running;
    std::vector<AnsiString> waiting;
    for (const TSendEngine::PendingTask& task : engine->PendingTasks()) {
        // The row the task was queued for (the record may hold another
        // mail by now: then the task will not send it).
        if (DocManager->GetMailField(DocManager->SendPostID, task.Record, "GlobalID") != task.GlobalID) continue;
        const AnsiString subject =
            subjectForQuestion(DocManager->GetMailField(DocManager->SendPostID, task.Record, "Subject"));
        // If more than one task is marked as sending, the last one found is the one named.
        if (task.Sending) running = subject;
        else waiting.push_back(subject);
    }
    if (running.IsEmpty() && waiting.empty()) return general;
    AnsiString text = running.IsEmpty() ? "送信を待っているメールがあります。" : "メールを送信中です。";
    text += "終了すると、送信を停止します（次回の起動時に続きを送信できます）。\n";
    if (!running.IsEmpty()) text += "\n送信中：" + running;
    if (!waiting.empty()) {
        const int named = 3;
        const int count = static_cast<int>(waiting.size());
        text += "\n送信待ち（" + IntToStr(count) + " 通）：";
        for (int i = 0; i < count && i < named; ++i) text += AnsiString(i ? "、" : "") + waiting[i];
        // Example: five waiting mails name the first three and then add the remaining count of 2.
        if (count > named) text += " ほか " + IntToStr(count - named) + " 通";
    }
    return text + "\n\n" + general;
}

// Walks a snapshot of the open editors and asks each changed one to close. It returns false as
// soon as one stays open, which keeps the program running, and true once every changed editor has
// gone.
bool TMain::CloseChangedEditors() {
    const std::vector<TEditDocument*> editors = TEditDocument::OpenEditors();
    auto isOpen = [](TEditDocument* editor) {
        const std::vector<TEditDocument*>& open = TEditDocument::OpenEditors();
        return std::find(open.begin(), open.end(), editor) != open.end();
    };
    for (TEditDocument* editor : editors) {
        // (An earlier question ran the event loop: one may have gone.)
        if (!isOpen(editor) || !editor->IsChanged()) continue;
        // The editor is brought forward so that its own save question appears on top.
        editor->BringEditorToFront(nullptr);
        editor->Close();
        // An editor still open after Close means the user chose to keep it, so the quit stops
        // here.
        if (isOpen(editor)) return false;
    }
    return true;
}

void TMain::FormCloseQuery(TObject* Sender, bool& CanClose) {
    (void)Sender;
    CanClose = true;
    // A close requested through CloseMainWindowUnasked skips both the question and the editor
    // checks.
    if (CloseUnasked) return;
    // Sends stay held for the rest of this function, which covers the quit question and every
    // editor's question.
    SendStartsHeld held;
    // The question is asked only when the EndQuery option is on, and any answer but Yes keeps the
    // window open.
    if (DM && DM->EndQuery &&
        Application->MessageBox(QuitQuestion().c_str(), "", MB_YESNO | MB_ICONQUESTION) != IDYES) {
        CanClose = false;
        return;
    }
    CanClose = CloseChangedEditors();
}

void TMain::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Sender;
    (void)Shift;
    CloseOnEscape(this, Key);
}

void TMain::TimerDelayTimer(TObject* Sender) {
    (void)Sender;
    // The timer is disabled at once, so it fires only once per arming.
    TimerDelay->Enabled = false;
    {
        // The update object lives only for its Execute call, which is given this window as owner.
        TUpdateLogFile update;
        update.OwnerWindow = Widget();
        update.Execute();
    }
    if (StartScript) {
        // The flag is cleared first, so the start script is opened at most once.
        StartScript = false;
        TKXScript script;
        script.Open(StartScriptPath);
    }
    // Scheduled sending may start now.
    if (DocManager) DocManager->ScheduleReady = 1;
}

void TMain::TimerCheckTimer(TObject* Sender) {
    (void)Sender;
    HandOverCommandLine();
}

void TMain::HandOverCommandLine() {
    if (CmdLineFile.IsEmpty() || !FileExists(CmdLineFile)) return;
    // The file is taken by renaming it first: a line that a later start
    // renames in meanwhile waits for the next look instead of being
    // deleted unread.
    const AnsiString taken = CmdLineFile + ".taken";
    // If the rename fails, the file stays where it is and the next 200 ms tick tries again.
    if (!winfs::Rename(CmdLineFile.std(), taken.std(), true)) return;
    std::string content;
    const bool read = winfs::ReadWholeFile(taken.std(), content);
    // The taken file is removed whether or not reading it succeeded.
    winfs::RemoveFile(taken.std());
    if (!read) return;
    // The first line: a line break inside a quoted argument (a path may
    // hold one) belongs to the argument.
    std::string line;
    bool quoted = false;
    // Example: for content prog "a\nb.kxs"\nmore, the line runs to the closing quote and keeps the
    // inner break, and more is ignored.
    for (char c : content) {
        if ((c == '\r' || c == '\n') && !quoted) break;
        if (c == '"') quoted = !quoted;
        line += c;
    }
    if (content.empty()) return;

    // Quotes are taken off; two quotes inside a quoted part are one quote
    // of the path.
    const std::vector<std::string> words = winproc::SplitQuotedCommandLine(line);
    // words[0] is the program, so words[1] is its first argument; with fewer words the argument is
    // empty.
    const AnsiString arg = words.size() > 1 ? AnsiString(words[1]) : AnsiString();
    // Any hand-over brings the window forward, even one that carries no argument.
    RestoreApplication();
    if (arg.IsEmpty()) return;
    // Only a mail script is taken from another start; anything else has
    // brought the window forward and is done.
    TKXScript script;
    if (script.CheckExtension(arg)) script.Open(arg);
}

// ---- Folders and mails ----

void TMain::ShowFolder(const AnsiString& FolderID, int RecordID) {
    if (!FolderTree || !DocList) return;
    // The tree is told quietly: the selection made here is no change to
    // show again.
    const bool ready = FolderTree->Ready;
    const int delay = TVFolders->ChangeDelay;
    FolderTree->Ready = false;
    TVFolders->ChangeDelay = 0;
    FolderTree->SelectID(FolderID);
    TVFolders->ChangeDelay = delay;
    // Both settings are put back afterwards, so a call made before the first show leaves Ready
    // false.
    FolderTree->Ready = ready;

    // The list returns how many mails it shows; that count drives the status text and whether Open
    // and Print are enabled.
    const int count = DocList->ShowFolder(FolderID, RecordID);

    AnsiString folder;
    int record = -1;
    // With no selected mail the viewer shows the none-selected text instead.
    if (DocList->GetSelectedMail(folder, record)) showMail(folder, record);
    else showMail("", -1);

    LabelFolderName->Caption = GetFolderName(FolderID);
    SetStatusText(0, IntToStr(count) + "通のメール");

    // Sending is offered only while the send post holds mail, whichever folder is on show.
    const bool sendable = DocManager && DocManager->GetMailCount(SendPostID) > 0;
    TBSend->Enabled = sendable;
    mSend->Enabled = sendable;

    // System folders can be neither renamed nor deleted; with no selected node both items keep
    // their previous state.
    if (TTreeNode* node = FolderTree->GetSelectedNode()) {
        const bool system = FolderTree->IsSystemNode(node);
        mRenameFolder->Enabled = !system;
        mDeleteFolder->Enabled = !system;
    }
    mOpenMail->Enabled = count > 0;
    mPrintMail->Enabled = count > 0;

    if (StartPage) {
        // The root folder swaps the start page in, and any other folder brings the mail list back.
        if (FolderID == RootFolderID) StartPage->Exchange();
        else StartPage->Restore();
    }
}

void TMain::showMail(const AnsiString& FolderID, int RecordID) {
    if (!BodyViewer) return;
    // An empty folder ID, a negative record or no document manager shows the placeholder text.
    if (FolderID.IsEmpty() || RecordID < 0 || !DocManager) {
        BodyViewer->SetText("メールが選択されていません。");
        return;
    }
    BodyViewer->SetText(DocManager->GetMailBodyForEdit(FolderID, RecordID));
}

void TMain::RefreshMail(bool Row, const AnsiString& FolderID, int RecordID) {
    // A full refresh re-shows the selected folder without picking a particular record.
    if (!Row) {
        ShowFolder(GetSelectedFolderID(), -1);
        return;
    }
    if (!DocList) return;
    DocList->OpenFolder(FolderID);
    DocList->SetMail(FolderID, RecordID, "", 1);
    DocList->CloseFolder();
    // The row keeps its place and selection; a preview of that mail shows
    // what was just stored.
    AnsiString folder;
    int record = -1;
    // The preview is reloaded only when the updated row is the selected one.
    if (DocList->GetSelectedMail(folder, record) && folder == FolderID && record == RecordID) showMail(folder, record);
    // An open search window updates its matching row as well, using the folder's current name.
    if (SearchMailForm) SearchMailForm->UpdateMailItem(FolderID, RecordID, 1, GetFolderName(FolderID));
}

void TMain::SetStatusText(int Panel, const AnsiString& Text) {
    // Panel numbers outside the panels present are ignored.
    if (Panel >= 0 && Panel < StatusBar->Panels->Count) StatusBar->Panels->Items[Panel]->Text = Text;
}

AnsiString TMain::GetFolderName(const AnsiString& FolderID) {
    return FolderTree ? FolderTree->GetNodeText(FolderID) : AnsiString();
}

void TMain::GetSubFolderIDs(const AnsiString& FolderID, TStrings* List) {
    // The list is cleared first, so an unknown folder or a missing tree leaves it empty.
    List->Clear();
    if (!FolderTree) return;
    if (TTreeNode* node = FolderTree->GetIDNode(FolderID)) FolderTree->GetSubTreeIDs(node, List);
}

AnsiString TMain::GetSelectedFolderID() { return FolderTree ? FolderTree->GetSelectedID() : AnsiString(); }

// ---- The window ----

void TMain::ShowHelp(const AnsiString& Topic) {
    TSoftInfo info;
    info.ShowHelp(Topic);
}

void TMain::SetToolMenuEnabled(bool Enabled) {
    Tool1->Enabled = Enabled;
    // Disabling the tools also closes the options window if it is open.
    if (!Enabled && EnvironmentForm) EnvironmentForm->Close();
}

void TMain::HideApplication() { Hide(); }

void TMain::RestoreApplication() {
    if (!Visible) {
        // Brought back as it was hidden: the folder on show stays.
        restoring_ = true;
        try {
            Show();
        } catch (...) {
            restoring_ = false;
            throw;
        }
        restoring_ = false;
    }
    if (WindowState == wsMinimized) WindowState = wsNormal;
    BringToFront();
}

void TMain::ShowAbout() {
    std::unique_ptr<TAbout> about(new TAbout(this));
    about->Execute(Application->ExeName);
}

void TMain::SetFontSize(int Size) {
    if (DM) DM->FontSize = Size;
    // Only the item whose size matches is checked; a size not in the table leaves all five
    // unchecked.
    for (const FontSizeItem& f : kFontSizes) (this->*f.item)->Checked = f.size == Size;
    if (BodyViewer) BodyViewer->SetFontSize(Size);
}

// ---- Commands ----

void TMain::TBNewMailClick(TObject* Sender) {
    (void)Sender;
    if (DocManager) DocManager->NewMail("", "", "", "", "");
}

void TMain::TBSendClick(TObject* Sender) {
    (void)Sender;
    // The send menu drops down below the button, starting at its bottom-left corner in screen
    // coordinates.
    const TPoint p = TBSend->ClientToScreen(TPoint(0, TBSend->Height));
    PMSend->Popup(p.x, p.y);
}

void TMain::SendAll(TObject* Sender) {
    (void)Sender;
    if (DocManager) DocManager->SendAll();
}

void TMain::SendSel(TObject* Sender) {
    (void)Sender;
    // Selective sending needs the send post on show and at least one selected mail; otherwise a
    // message explains this and nothing is sent.
    if (GetSelectedFolderID() != SendPostID) {
        Application->MessageBox("選択送信を行うには、送信ポスト内のメールを選択してください。", "",
                                MB_OK | MB_ICONINFORMATION);
        return;
    }
    TStringList keys;
    DocList->GetSelectedIDs(&keys);
    if (keys.Count == 0) {
        Application->MessageBox("送信ポスト内のメールを選択してください。", "", MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (!DocManager) return;
    TStringList records;
    // The list's selection keys are turned into record IDs before the mails are sent.
    DocManager->ExtractRecordIDs(&keys, &records);
    DocManager->SendMails(&records);
}

void TMain::TBAMClick(TObject* Sender) {
    (void)Sender;
    if (AccountManager) AccountManager->ShowModal();
}

void TMain::TBGMClick(TObject* Sender) {
    (void)Sender;
    if (GroupManager) GroupManager->ShowModal();
}

void TMain::TBTMClick(TObject* Sender) {
    (void)Sender;
    std::unique_ptr<TMailTemplate> manager(new TMailTemplate(this, TemplateIndexFile, TemplateBodyFile));
    manager->ShowModal();
}

void TMain::TBDeadClick(TObject* Sender) {
    (void)Sender;
    std::unique_ptr<TDeadManager> manager(new TDeadManager(this));
    manager->ShowModal();
}

void TMain::TBTagEditorClick(TObject* Sender) {
    (void)Sender;
    if (DocManager) DocManager->ShowTagEditor();
}

void TMain::TBSearchClick(TObject* Sender) {
    (void)Sender;
    // One search window at a time. A search the user closed while a send
    // it started still runs (its run ends when the send does) is gone for
    // the user: a new one opens.
    if (SearchMailForm && SearchMailForm->Visible) return;
    // The closed one keeps nothing under its name (the new one takes it).
    if (SearchMailForm) SearchMailForm->Name = "";
    // The window frees itself when it closes.
    TSearchMail* const form = new TSearchMail(this, GetSelectedFolderID());
    SearchMailForm = form;
    try {
        form->ShowModal();
    } catch (...) {
        // SearchMailForm is cleared only while it still names this window, leaving any newer one
        // in place.
        if (SearchMailForm == form) SearchMailForm = nullptr;
        throw;
    }
    if (SearchMailForm == form) SearchMailForm = nullptr;
}

void TMain::mOpenMailClick(TObject* Sender) {
    (void)Sender;
    if (DocList) DocList->EnterSelectedItem();
}

void TMain::mPrintMailClick(TObject* Sender) {
    (void)Sender;
    if (!DocList || !DocManager) return;
    TStringList keys;
    DocList->GetSelectedIDs(&keys);
    // With nothing selected nothing is printed; otherwise the selected records of the current
    // folder are printed.
    if (keys.Count == 0) return;
    TStringList records;
    DocManager->ExtractRecordIDs(&keys, &records);
    DocManager->PrintMail(GetSelectedFolderID(), &records);
}

void TMain::mExitClick(TObject* Sender) {
    (void)Sender;
    Close();
}

void TMain::pmDeleteDocClick(TObject* Sender) {
    (void)Sender;
    if (DocList) DocList->DeleteSelectedItems(false);
}

void TMain::NewFoldaClick(TObject* Sender) {
    (void)Sender;
    const AnsiString id = FolderTree->NewNode();
    // A new folder is shown at once; an empty ID means that no folder was made.
    if (!id.IsEmpty()) ShowFolder(id, -1);
}

void TMain::RenameFoldaClick(TObject* Sender) {
    (void)Sender;
    // The heading is updated only when the rename went through.
    if (FolderTree->RenameSelectedNode()) LabelFolderName->Caption = GetFolderName(GetSelectedFolderID());
}

void TMain::DeleteFoldaClick(TObject* Sender) {
    (void)Sender;
    FolderTree->DeleteSelectedNode();
}

void TMain::mAdjustDBClick(TObject* Sender) {
    (void)Sender;
    if (DocManager) DocManager->AdjustTextDB();
}

void TMain::O1Click(TObject* Sender) {
    (void)Sender;
    // Only one options window exists at a time. It is deleted after ShowModal even when an
    // exception escapes, and the pointer is cleared so that SetToolMenuEnabled no longer reaches
    // it.
    if (EnvironmentForm) return;
    EnvironmentForm = new TEnvironment(this);
    try {
        EnvironmentForm->ShowModal();
    } catch (...) {
        delete EnvironmentForm;
        EnvironmentForm = nullptr;
        throw;
    }
    delete EnvironmentForm;
    EnvironmentForm = nullptr;
}

void TMain::Contents1Click(TObject* Sender) {
    (void)Sender;
    ShowHelp("");
}

void TMain::MHomePageClick(TObject* Sender) {
    (void)Sender;
    TSoftInfo info;
    info.OpenHomePage();
}

void TMain::MBugReportPageClick(TObject* Sender) {
    (void)Sender;
    TSoftInfo info;
    info.OpenReportPage();
}

void TMain::About1Click(TObject* Sender) {
    (void)Sender;
    ShowAbout();
}
