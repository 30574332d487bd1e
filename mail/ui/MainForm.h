// TMain: the mail program's main window. It holds the program's folders
// (TMainPaths) for every other unit, shows the mail folder tree on the
// left and, on the right, the mails of the selected folder above a
// read-only viewer of the selected mail (the start page in their place
// while the root is selected). Its menus and tool bar reach every manager
// window.
//
// The program creates it first, before the settings (DM), the mail store
// (DocManager) and the send engine exist: the create handler reads none
// of them; FormShow and everything after it may.
//
// While it lives it is the program's main-window link (MainWindowLink.h),
// its help command (MainHelp.h) and installs the mail editor as the mail
// store's editor link.
//
// A later start of the program hands its command line over in the file
// "KX.cl" of the program's folder; the window looks for it every 200 ms.
// Only a mail script ("kxs") is opened from it; anything else brings the
// window to the front.
#pragma once
#include <memory>

#include "Buttons.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "ListViews.h"
#include "MainPaths.h"
#include "Menus.h"
#include "StdCtrls.h"
#include "TreeViews.h"
#include "WinDefs.h"

class TBodyViewer;
class TExchangePanel;
class TImageList;
class TLVMDocMain;
class TSearchMail;
class TEnvironment;
class TTVMFolder;
class TMainWindowLink;
class QObject;

class TMain : public TForm, public TMainPaths {
public:
    explicit TMain(TComponent* Owner);
    ~TMain() override;
    AnsiString ClassName() const override { return "TMain"; }

    // ---- What other windows ask of the main window ----
    // Selects the folder in the tree and shows its mails, the record's row
    // selected (-1: the last row).
    void ShowFolder(const AnsiString& FolderID, int RecordID);
    // With Row, the mail's row is rewritten in the list (and in the open
    // search window's hits); without, the folder selected is shown again.
    void RefreshMail(bool Row, const AnsiString& FolderID, int RecordID);
    // Panel 0 holds the mail count, panel 1 the send engine's text.
    void SetStatusText(int Panel, const AnsiString& Text);
    AnsiString GetFolderName(const AnsiString& FolderID);
    // The folder followed by every folder below it, in tree order.
    void GetSubFolderIDs(const AnsiString& FolderID, TStrings* List);
    AnsiString GetSelectedFolderID();
    void ShowHelp(const AnsiString& Topic);
    // Enables the Tools menu; disabling it closes the options dialog.
    void SetToolMenuEnabled(bool Enabled);
    // Hides the window (no task-bar button); RestoreApplication shows it
    // again in front, on the folder it showed.
    void HideApplication();
    void RestoreApplication();
    void ShowAbout();
    // Stores the size (9, 10, 12, 14 or 16) in the options, checks its
    // menu item only and sizes the viewer's text.
    void SetFontSize(int Size);
    // Reads and removes "KX.cl" when it is there and acts on its line.
    void HandOverCommandLine();

    // ---- Handlers ----
    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormShow(TObject* Sender);
    // Closing ends the program: with the option EndQuery it asks first
    // (saying what a send under way or waiting loses), then every mail
    // editor with changes asks its own question; a キャンセル there keeps the
    // program running. No send begins while they ask.
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    // The question of the program's end: the sends it stops, then the
    // general question.
    AnsiString QuitQuestion();
    // Asks every mail editor with changes to close (its own question);
    // false when one stays open.
    bool CloseChangedEditors();
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void TimerDelayTimer(TObject* Sender);
    void TimerCheckTimer(TObject* Sender);
    void TBNewMailClick(TObject* Sender);
    void TBSendClick(TObject* Sender);
    void SendAll(TObject* Sender);
    void SendSel(TObject* Sender);
    void TBAMClick(TObject* Sender);
    void TBGMClick(TObject* Sender);
    void TBTMClick(TObject* Sender);
    void TBDeadClick(TObject* Sender);
    void TBTagEditorClick(TObject* Sender);
    void TBSearchClick(TObject* Sender);
    void mOpenMailClick(TObject* Sender);
    void mPrintMailClick(TObject* Sender);
    void mExitClick(TObject* Sender);
    void pmDeleteDocClick(TObject* Sender);
    void NewFoldaClick(TObject* Sender);
    void RenameFoldaClick(TObject* Sender);
    void DeleteFoldaClick(TObject* Sender);
    void mAdjustDBClick(TObject* Sender);
    void O1Click(TObject* Sender);
    void Contents1Click(TObject* Sender);
    void MHomePageClick(TObject* Sender);
    void MBugReportPageClick(TObject* Sender);
    void About1Click(TObject* Sender);

    // ---- Components ----
    TMainMenu* MainMenu1;
    TMenuItem* File1;
    TMenuItem* mNewMail;
    TMenuItem* mOpenMail;
    TMenuItem* mPrintMail;
    TMenuItem* mExit;
    TMenuItem* Folder1;
    TMenuItem* mNewFolder;
    TMenuItem* mRenameFolder;
    TMenuItem* mDeleteFolder;
    TMenuItem* mAdjustDB;
    TMenuItem* Edit1;
    TMenuItem* V1;
    TMenuItem* G2;
    TMenuItem* mFontSizeSuperLarge;
    TMenuItem* mFontSizeLarge;
    TMenuItem* mFontSizeMiddle;
    TMenuItem* mFontSizeSmall;
    TMenuItem* mFontSizeSuperSmall;
    TMenuItem* Find1;
    TMenuItem* mSearchMail;
    TMenuItem* Tool1;
    TMenuItem* mSend;
    TMenuItem* N4;
    TMenuItem* S2;
    TMenuItem* N13;
    TMenuItem* G1;
    TMenuItem* N6;
    TMenuItem* N10;
    TMenuItem* T1;
    TMenuItem* O1;
    TMenuItem* Help1;
    TMenuItem* Contents1;
    TMenuItem* MHomePage;
    TMenuItem* MBugReportPage;
    TMenuItem* About1;
    TPopupMenu* PMFolders;
    TMenuItem* S1;
    TMenuItem* pmNewFolda;
    TMenuItem* pmRenameFolda;
    TMenuItem* pmDeleteFolda;
    TPopupMenu* PMDocuments;
    TMenuItem* pmNewDoc;
    TMenuItem* pmEditDoc;
    TMenuItem* pmDeleteDoc;
    TPopupMenu* PMSend;
    TMenuItem* pmSendAll;
    TMenuItem* pmSendSel;
    TPanel* ToolBar;
    TSpeedButton* TBNewMail;
    TSpeedButton* TBSend;
    TSpeedButton* TBAM;
    TSpeedButton* TBGM;
    TSpeedButton* TBTM;
    TSpeedButton* TBDead;
    TSpeedButton* TBTagEditor;
    TSpeedButton* TBSearch;
    TSpeedButton* TBHelp;
    TPanel* PanelLeft;
    TPanel* PanelLeftTop;
    TLabel* LabelFolda;
    TTreeView* TVFolders;
    TPanel* PanelRight;
    TPanel* PanelMails;
    TPanel* PanelRightTop;
    // The selected folder's name in bold on the title bar of the list.
    TLabel* LabelFolderName;
    TListView* LVDocuments;
    TPanel* PanelViewer;
    TSplitter* Splitter2;
    TStatusBar* StatusBar;
    TTimer* TimerDelay;
    TTimer* TimerCheck;
    TImageList* FolderImages;

    // ---- Fields ----
    bool DelayArmed = false;
    TTVMFolder* FolderTree = nullptr;
    TBodyViewer* BodyViewer = nullptr;
    TLVMDocMain* DocList = nullptr;
    // The mail search window while it is open.
    TSearchMail* SearchMailForm = nullptr;
    TExchangePanel* StartPage = nullptr;
    // The options dialog while it is open.
    TEnvironment* EnvironmentForm = nullptr;
    // Closing asks nothing (set when the data folder has moved).
    bool CloseUnasked = false;
    // The program was started with a mail script as its argument.
    bool StartScript = false;
    AnsiString StartScriptPath;

    AnsiString CmdLineFile;
    AnsiString RootFolderID;
    AnsiString SendPostID;
    AnsiString LogName;
    AnsiString FolderTreeFile;
    AnsiString FolderParamsFile;
    AnsiString GroupTreeFile;
    AnsiString GroupParamsFile;
    AnsiString TemplateIndexFile;
    AnsiString TemplateBodyFile;
    const AnsiString DocColumns = "送信アカウント,100|送信先グループ,100|送信予定日時,70|件名,150|作成日時,70";

private:
    // The viewer's height as the user last set it with the bar; a window too
    // short for it and a few rows of the list gets a shorter viewer.
    int viewerHeight_ = 200;
    void fitViewer();
    void showMail(const AnsiString& FolderID, int RecordID);
    void buildMenus();
    void buildControls();
    std::unique_ptr<TMainWindowLink> link_;
    QObject* minimizeWatch_ = nullptr;
    bool ownsExceptionInfo_ = false;
    // RestoreApplication is showing the window again.
    bool restoring_ = false;
};

// The program's main window (nullptr until it is created).
extern TMain* Main;
