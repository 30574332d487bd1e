// TMain: the help viewer's window: a toolbar, a menu, the contents tree on
// the left and the topic pane on the right, both of the browser that it
// hosts. It chooses the project and the first topic, shows the topic's
// caption and keeps Back and Forward in step with the history, and takes
// the hand-over of a later start of the viewer (it comes to the front).
#pragma once
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "HelpAction.h"
#include "ImgList.h"
#include "Menus.h"
#include "StdCtrls.h"

class THelpWebBrowser;

// In a namespace of its own: the mail program and Setup have a TMain and a
// Main too, and a program may link more than one of them.
namespace help {

class TMain : public TForm {
public:
    explicit TMain(TComponent* AOwner);
    ~TMain() override;
    AnsiString ClassName() const override { return "TMain"; }

    // Argument 1 of the command line when it names a project file (its
    // lower-cased text holds ".lnd"), made absolute against the current
    // folder, with its folder in ProjectFolder; else "" for both.
    AnsiString SetProjectFromArg(AnsiString& ProjectFolder);
    void FormCreate(TObject* Sender);
    // The project's start page, or the topic of argument 1, selected in
    // the tree; then the window comes to the front.
    void FormShow(TObject* Sender);
    void FormDestroy(TObject* Sender);
    // Esc closes the window.
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    // A later start handed over while the window is shown (not minimised):
    // the window comes to the front and the hand-over is taken.
    void TimerTimer(TObject* Sender);
    // One ForceForeground of the window (the search window shows a hit).
    void BringToFront() override;

    // The File and Search menu commands act on the page shown; find in
    // page puts the focus into the page first, wherever it was.
    void aSaveAsExecute(TObject* Sender);
    void PrintSetup1Click(TObject* Sender);
    void aPrintExecute(TObject* Sender);
    void aPropertyExecute(TObject* Sender);
    void aBackExecute(TObject* Sender);
    void aNextExecute(TObject* Sender);
    void aSearchPageExecute(TObject* Sender);
    void aSearchAllExecute(TObject* Sender);
    void mExitClick(TObject* Sender);
    void About1Click(TObject* Sender);

    // The project file of the start: the default project below the program
    // folder, "Help/index.lnd" (or "Help/Index.lnd" when only that one is
    // there).
    static AnsiString DefaultProject(const AnsiString& ProgramFolder);

    TPanel* CoolBar1;
    TPanel* ToolBar1;
    TSpeedButton* TBBack;
    TSpeedButton* TBForward;
    TSpeedButton* tbPrint;
    TSpeedButton* TBSearch;
    TPanel* PanelCenter;
    TPanel* PanelLeft;
    TPanel* PanelContentsHeader;
    TLabel* ImageContents;
    TLabel* LabelContents;
    TSplitter* Splitter1;
    TPanel* PanelRight;
    TPanel* PanelTitleHeader;
    TLabel* ImageTitle;
    TLabel* LabelTitle;
    TStatusBar* StatusBar1;
    TImageList* ILContents;
    TTimer* Timer;
    TMainMenu* MainMenu1;
    TMenuItem* MFile;
    TMenuItem* MSaveAs;
    TMenuItem* PrintSetup1;
    TMenuItem* MPrint;
    TMenuItem* MProperty;
    TMenuItem* mExit;
    TMenuItem* MMove;
    TMenuItem* MBack;
    TMenuItem* MForward;
    TMenuItem* MSearch;
    TMenuItem* MSearchPage;
    TMenuItem* MSearchAll;
    TMenuItem* MHelp;
    TMenuItem* About1;
    THelpAction* aSaveAs;
    THelpAction* aPrint;
    THelpAction* aProperty;
    THelpAction* aBack;
    THelpAction* aNext;
    THelpAction* aSearchPage;
    THelpAction* aSearchAll;

    AnsiString ProgramFolder;
    THelpWebBrowser* Browser = nullptr;
    // The browser's project has no folder: the window closes when shown.
    bool ProjectFolderMissing = false;
};

// The main window of the running program.
extern TMain* Main;

}  // namespace help
