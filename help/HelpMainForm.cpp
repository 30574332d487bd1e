/*
 * Builds the viewer's main window in code: actions are made first, then menu items and toolbar
 * buttons linked to them, then the panes, image list and timer. FormCreate picks the project from
 * argument 1 or the default project and creates the browser in the left and right panes, whose
 * callbacks drive Back and Next and the title label. FormShow opens the first topic. A one-second
 * timer takes hand-overs from later starts by bringing the window to the front.
 */
#include "HelpMainForm.h"

#include <QApplication>
#include <QStyle>
#include <algorithm>

#include "Buttons.h"
#include "CommandLine.h"
#include "FileSystem.h"
#include "Forms.h"
#include "HandOver.h"
#include "HelpWebBrowserForm.h"
#include "MiniAboutForm.h"
#include "SearchForm.h"
#include "SpecialFolders.h"
#include "SysUtils.h"
#include "VirtualKeys.h"
#include "WindowEx.h"

namespace help {

TMain* Main = nullptr;

namespace {

// All toolbar buttons share top 2 and a 39 by 38 size; only left differs, for example back at 2
// and forward at 41 (2 + 39).
TSpeedButton* newToolButton(TComponent* owner, TWinControl* parent, const AnsiString& name,
                            const AnsiString& caption, int left) {
    return NewToolButton(owner, parent, name, caption, "", left, 2, 39, 38);
}

// The action starts enabled. Caption and handler are set here, before any Link, because Link
// copies the caption at that moment.
THelpAction* newAction(TComponent* owner, const AnsiString& name, const AnsiString& caption,
                       TNotifyEvent onExecute) {
    THelpAction* action = new THelpAction(owner);
    action->Name = name;
    action->Caption = caption;
    action->OnExecute = std::move(onExecute);
    return action;
}

// The current folder in system path form with a trailing delimiter, or "" when none is had, in
// which case a relative argument stays relative.
AnsiString currentFolder() {
    const std::string folder = winfs::NativeCurrentFolder();
    if (folder.empty()) return "";
    return IncludeTrailingPathDelimiter(AnsiString(winfs::SystemPath(folder)));
}

}  // namespace

TMain::TMain(TComponent* AOwner) : TForm(AOwner) {
    Name = "Main";
    ClientWidth = 792;
    ClientHeight = 546;
    Color = clWhite;
    KeyPreview = true;
    Position = poScreenCenter;

    // Actions come before the menu and toolbar because Link copies caption and hint only when it
    // runs, so each Hint is set before its action is linked.
    aSaveAs = newAction(this, "aSaveAs", "名前をつけて保存(&A)", [this](TObject* S) { aSaveAsExecute(S); });
    aPrint = newAction(this, "aPrint", "印刷(&P)", [this](TObject* S) { aPrintExecute(S); });
    aPrint->Hint = "印刷";
    aProperty = newAction(this, "aProperty", "プロパティ(&R)", [this](TObject* S) { aPropertyExecute(S); });
    aBack = newAction(this, "aBack", "前へ(&B)", [this](TObject* S) { aBackExecute(S); });
    aBack->Hint = "前へ";
    aNext = newAction(this, "aNext", "次へ(&N)", [this](TObject* S) { aNextExecute(S); });
    aNext->Hint = "次へ";
    aSearchPage = newAction(this, "aSearchPage", "ページ内検索(&F)", [this](TObject* S) { aSearchPageExecute(S); });
    aSearchAll = newAction(this, "aSearchAll", "全てのトピックから検索(&A)", [this](TObject* S) { aSearchAllExecute(S); });
    aSearchAll->Hint = "すべてのトピックから検索を開始します";

    MainMenu1 = new TMainMenu(this);
    MainMenu1->Name = "MainMenu1";
    MFile = NewMenuItem(this, MainMenu1->Items, "MFile", "ファイル(&F)");
    // Created with an empty caption, which the Link below fills from the action.
    MSaveAs = NewMenuItem(this, MFile, "MSaveAs", "");
    aSaveAs->Link(MSaveAs);
    NewMenuItem(this, MFile, "N1", "-");
    PrintSetup1 = NewMenuItem(this, MFile, "PrintSetup1", "ページ設定(&U)");
    PrintSetup1->OnClick = [this](TObject* S) { PrintSetup1Click(S); };
    MPrint = NewMenuItem(this, MFile, "MPrint", "");
    aPrint->Link(MPrint);
    MPrint->ShortCut = ShortCut('P', TShiftState() << ssCtrl);
    NewMenuItem(this, MFile, "N2", "-");
    MProperty = NewMenuItem(this, MFile, "MProperty", "");
    aProperty->Link(MProperty);
    NewMenuItem(this, MFile, "N3", "-");
    mExit = NewMenuItem(this, MFile, "mExit", "終了(&X)");
    mExit->OnClick = [this](TObject* S) { mExitClick(S); };
    MMove = NewMenuItem(this, MainMenu1->Items, "MMove", "移動(&M)");
    MBack = NewMenuItem(this, MMove, "MBack", "");
    aBack->Link(MBack);
    MForward = NewMenuItem(this, MMove, "MForward", "");
    aNext->Link(MForward);
    MSearch = NewMenuItem(this, MainMenu1->Items, "MSearch", "検索(&S)");
    MSearchPage = NewMenuItem(this, MSearch, "MSearchPage", "");
    aSearchPage->Link(MSearchPage);
    MSearchPage->ShortCut = ShortCut('F', TShiftState() << ssCtrl);
    MSearchAll = NewMenuItem(this, MSearch, "MSearchAll", "");
    aSearchAll->Link(MSearchAll);
    MSearchAll->ShortCut = ShortCut('S', TShiftState() << ssCtrl);
    MHelp = NewMenuItem(this, MainMenu1->Items, "MHelp", "ヘルプ(&H)");
    About1 = NewMenuItem(this, MHelp, "About1", "バージョン情報(&A)...");
    About1->OnClick = [this](TObject* S) { About1Click(S); };
    Menu = MainMenu1;

    CoolBar1 = NewPanel(this, this, "CoolBar1");
    CoolBar1->Height = 42;
    CoolBar1->Align = alTop;
    ToolBar1 = NewPanel(this, CoolBar1, "ToolBar1");
    ToolBar1->Align = alClient;
    TBBack = newToolButton(this, ToolBar1, "TBBack", "前へ", 2);
    // Back and Next are each linked to a menu item and a button, so setting Enabled updates both.
    // A button keeps its own caption, since Link fills only an empty one.
    aBack->Link(TBBack);
    TBForward = newToolButton(this, ToolBar1, "TBForward", "次へ", 41);
    aNext->Link(TBForward);
    tbPrint = newToolButton(this, ToolBar1, "tbPrint", "印刷", 88);
    aPrint->Link(tbPrint);
    TBSearch = newToolButton(this, ToolBar1, "TBSearch", "検索", 127);
    aSearchAll->Link(TBSearch);
    TBBack->Glyph->SetPixmap(QApplication::style()->standardIcon(QStyle::SP_ArrowBack).pixmap(16, 16));
    TBForward->Glyph->SetPixmap(QApplication::style()->standardIcon(QStyle::SP_ArrowForward).pixmap(16, 16));

    StatusBar1 = new TStatusBar(this);
    StatusBar1->Name = "StatusBar1";
    StatusBar1->Parent = this;

    PanelCenter = NewPanel(this, this, "PanelCenter");
    PanelCenter->Color = clWhite;
    PanelCenter->Align = alClient;
    PanelLeft = NewPanel(this, PanelCenter, "PanelLeft");
    PanelLeft->Width = 190;
    PanelLeft->Align = alLeft;
    PanelContentsHeader = NewPanel(this, PanelLeft, "PanelContentsHeader");
    PanelContentsHeader->Height = 25;
    PanelContentsHeader->Align = alTop;
    PanelContentsHeader->Color = clBtnFace;
    ImageContents = NewLabel(this, PanelContentsHeader, "ImageContents", "", 0, 0);
    ImageContents->AutoSize = false;
    ImageContents->SetBounds(0, 0, 0, 25);
    LabelContents = NewLabel(this, PanelContentsHeader, "LabelContents", "目次(&C)", 8, 6);
    // Dragged, the bar moves the edge of the contents pane (which keeps
    // at least 30 pixels of either pane).
    Splitter1 = new TSplitter(this);
    Splitter1->Name = "Splitter1";
    Splitter1->Left = 190;
    Splitter1->Width = 4;
    Splitter1->Align = alLeft;
    Splitter1->Parent = PanelCenter;
    PanelRight = NewPanel(this, PanelCenter, "PanelRight");
    PanelRight->Align = alClient;
    PanelTitleHeader = NewPanel(this, PanelRight, "PanelTitleHeader");
    PanelTitleHeader->Height = 25;
    PanelTitleHeader->Align = alTop;
    PanelTitleHeader->Color = clBtnFace;
    ImageTitle = NewLabel(this, PanelTitleHeader, "ImageTitle", "", 0, 0);
    ImageTitle->AutoSize = false;
    ImageTitle->SetBounds(0, 0, 0, 25);
    LabelTitle = NewLabel(this, PanelTitleHeader, "LabelTitle", "", 8, 6);
    LabelTitle->Font->Style = TFontStyles() << fsBold;

    ILContents = new TImageList(this);
    ILContents->Name = "ILContents";
    QStyle* style = QApplication::style();
    // Indexes 0, 1 and 2 follow the order added: closed folder, open folder, page. The list is
    // handed to the browser for its contents tree.
    ILContents->Add(style->standardIcon(QStyle::SP_DirClosedIcon).pixmap(16, 16));
    ILContents->Add(style->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16, 16));
    ILContents->Add(style->standardIcon(QStyle::SP_FileIcon).pixmap(16, 16));

    Timer = new TTimer(this);
    Timer->Name = "Timer";
    // Once a second, TimerTimer checks for a hand-over.
    Timer->Interval = 1000;
    Timer->OnTimer = [this](TObject* S) { TimerTimer(S); };

    OnCreate = [this](TObject* S) { FormCreate(S); };
    OnShow = [this](TObject* S) { FormShow(S); };
    OnDestroy = [this](TObject* S) { FormDestroy(S); };
    OnKeyDown = [this](TObject* S, WORD& Key, TShiftState Shift) { FormKeyDown(S, Key, Shift); };
    // The first TMain made becomes Main; a later one leaves it as it is.
    if (!Main) Main = this;
    // Called last, so the OnCreate handler set above (FormCreate) is in place and the menu, panes
    // and actions it uses already exist.
    DoCreate();
}

TMain::~TMain() {
    BeforeDestruction();
    // Main is cleared only while it still points at this window.
    if (Main == this) Main = nullptr;
}

AnsiString TMain::DefaultProject(const AnsiString& ProgramFolder) {
    const AnsiString small = ProgramFolder + "Help/index.lnd";
    const AnsiString capital = ProgramFolder + "Help/Index.lnd";
    // The lower-case name wins unless only the capitalised file exists. When neither exists, the
    // lower-case path is still returned, so callers test whether it exists.
    if (!FileExists(small) && FileExists(capital)) return capital;
    return small;
}

AnsiString TMain::SetProjectFromArg(AnsiString& ProjectFolder) {
    TCommandLine commandLine;
    AnsiString arg = commandLine.GetArg(1);
    ProjectFolder = "";
    // Pos is 1-based and 0 means not found. For example, "Guide.LND" lower-cased holds ".lnd" and
    // is taken, while a topic name without it yields "".
    if (AnsiLowerCase(arg).Pos(".lnd") == 0) return "";
    // arg[1] is the first character. A path not starting with '/' is joined to the current folder,
    // so "doc/a.lnd" in "/home/u/" becomes "/home/u/doc/a.lnd".
    if (!arg.IsEmpty() && arg[1] != '/') arg = currentFolder() + arg;
    ProjectFolder = ExtractFilePath(arg);
    return arg;
}

void TMain::FormCreate(TObject* Sender) {
    (void)Sender;
    AnsiString exe = Application->ExeName;
    // ExeName may be unset; the executable path is then asked for directly.
    if (exe.IsEmpty()) exe = AnsiString(winfs::ExecutablePath());
    ProgramFolder = ExtractFilePath(exe);
    AnsiString projectFolder;
    AnsiString projectFile = SetProjectFromArg(projectFolder);
    // The page goes into the browser's private folder under this name.
    const AnsiString topicPage = projectFolder.IsEmpty() ? AnsiString() : projectFolder + "Lantern.htm";
    // Without a project argument, the default project is used and topicPage stays empty.
    if (projectFile.IsEmpty()) projectFile = DefaultProject(ProgramFolder);
    Browser = new THelpWebBrowser(
        this, PanelRight, PanelLeft, ILContents, projectFile, topicPage,
        [this](bool CanGoBack, bool CanGoForward) {
            aBack->Enabled = CanGoBack;
            aNext->Enabled = CanGoForward;
        },
        [](const AnsiString&) {}, [this](const AnsiString& Caption) { LabelTitle->Caption = Caption; });
    Caption = AnsiString("[Lantern]── ") + Browser->SoftwareName + "のヘルプ";
    if (!DirectoryExists(ExtractFilePath(Browser->ProjectFile))) {
        Application->MessageBox("LNPフォルダが存在しません", "", MB_ICONINFORMATION);
        // The flag makes FormShow close the window again without opening a topic.
        ProjectFolderMissing = true;
        Close();
    }
}

void TMain::FormShow(TObject* Sender) {
    (void)Sender;
    if (ProjectFolderMissing) {
        Close();
        return;
    }
    TCommandLine commandLine;
    const AnsiString arg = commandLine.GetArg(1);
    // No argument, or a project argument, opens the start page (empty topic name); any other
    // argument is taken as a topic name.
    if (arg.IsEmpty() || AnsiLowerCase(arg).Pos(".lnd") != 0) Browser->ShowTopic("", true, false);
    else Browser->ShowTopic(arg, true, false);
    TWindowEx windowEx;
    windowEx.BringToFront(this);
}

void TMain::FormDestroy(TObject* Sender) {
    (void)Sender;
    // The form deletes the browser itself and nulls the pointer.
    delete Browser;
    Browser = nullptr;
}

void TMain::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Sender;
    (void)Shift;
    CloseOnEscape(this, Key);
}

void TMain::TimerTimer(TObject* Sender) {
    (void)Sender;
    // A hidden or minimised window leaves the hand-over pending, so the first tick after it is
    // shown again brings it forward.
    if (!Visible || WindowState == wsMinimized) return;
    if (!HandOver || !HandOver->Exists()) return;
    TWindowEx windowEx;
    windowEx.BringToFront(this);
    // Taken only after bringing the window forward, so each hand-over brings it to the front once.
    HandOver->Delete();
}

void TMain::BringToFront() {
    TWindowEx windowEx;
    // Uses ForceForeground, where FormShow and TimerTimer use TWindowEx::BringToFront.
    windowEx.ForceForeground(this);
}

void TMain::aSaveAsExecute(TObject* Sender) {
    (void)Sender;
    Browser->SaveAs();
}

void TMain::PrintSetup1Click(TObject* Sender) {
    (void)Sender;
    Browser->PageSetup();
}

void TMain::aPrintExecute(TObject* Sender) {
    (void)Sender;
    Browser->Print();
}

void TMain::aPropertyExecute(TObject* Sender) {
    (void)Sender;
    Browser->ShowProperties();
}

void TMain::aBackExecute(TObject* Sender) {
    (void)Sender;
    Browser->GoBack();
}

void TMain::aNextExecute(TObject* Sender) {
    (void)Sender;
    Browser->GoForward();
}

void TMain::aSearchPageExecute(TObject* Sender) {
    (void)Sender;
    // Focus moves into the page only when it can take it; the find runs either way.
    if (Browser->CppWebBrowser->CanFocus()) Browser->CppWebBrowser->SetFocus();
    Browser->FindInPage();
}

void TMain::aSearchAllExecute(TObject* Sender) {
    (void)Sender;
    // Nothing happens while there is no search window.
    if (!Search) return;
    // Open behind this window, the search window comes to the front and
    // takes the keys, its word field ready for a new word.
    Search->Show();
    Search->SetFocus();
    if (Search->edSearchWord->CanFocus()) Search->FocusControl(Search->edSearchWord);
}

void TMain::mExitClick(TObject* Sender) {
    (void)Sender;
    Close();
}

void TMain::About1Click(TObject* Sender) {
    (void)Sender;
    // The about box is modal and is deleted once ShowModal returns.
    TMiniAbout* about = new TMiniAbout(this);
    about->ShowModal();
    delete about;
}

}  // namespace help
