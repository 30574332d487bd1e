// The main window on a copy of the default data folder: which folder it
// shows and how (start page, mail list, count, title, commands enabled),
// the font sizes, the send commands' messages, the command line a later
// start hands over in "KX.cl", the question on closing, and what the
// other windows reach through the main-window link. Real widgets, the
// real mail store; the timers run on a test clock.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <QHeaderView>
#include <QTest>
#include <QTreeView>
#include <QWindow>
#include <memory>
#include <string>
#include <vector>

#include "MenuKeys.h"
#include "../../Common/ui/DialogTestSupport.h"
#include "AccountSetFile.h"
#include "DocManagerForm.h"
#include "EditDoc.h"
#include "ExchangePanelForm.h"
#include "DataDir.h"
#include "ExtCtrls.h"
#include "FileSystem.h"
#include "KXDataDir.h"
#include "Forms.h"
#include "MailEditorLink.h"
#include "MainForm.h"
#include "MainWindowLink.h"
#include "MailTaskList.h"
#include "SendMailForm.h"
#include "ProcessArgs.h"
#include "QtTrayIcon.h"
#include "SendMailForm.h"
#include "UiSupport.h"
#include "UnitTrayIcon.h"
#include "XDisplay.h"
#include "BodyViewerForm.h"
#include "BodyEditorForm.h"
#include "SysUtils.h"
#include "Tallyrec.h"
#include "UnitDM.h"
#include "UnitEnvi.h"
#include "UnitLVMDocMain.h"
#include "UnitTVMFolder.h"
#include "sysio.h"

namespace {

const std::string kShipped = std::string(CORVANE_SOURCE_DIR) + "/data/default/";

// The mail editor as the store reaches it: what it was asked to open.
class EditorLink : public TMailEditorLink {
public:
    void NewMail(const AnsiString& FromAccountID, const AnsiString& ToGroupID, const AnsiString& SendTime,
                 const AnsiString& Subject, const AnsiString& Body) override {
        (void)FromAccountID;
        (void)SendTime;
        (void)Body;
        newMails.push_back(Subject.std() + "|" + ToGroupID.std());
    }
    std::vector<std::string> newMails;
};

class MainWindowTest : public ::testing::Test {
protected:
    ManualTimerHost clock;
    TempDir program;
    TempDir registry;
    std::string data;
    TMain* main = nullptr;
    TDM* dm = nullptr;
    TDocManager* store = nullptr;
    EditorLink editor;
    AnsiString account;

    ScopedEnv env;
    AnsiString savedExe, savedTitle;
    TMainPaths* savedPaths = nullptr;
    TDM* savedDM = nullptr;
    TDocManager* savedStore = nullptr;

    void SetUp() override {
        env.Set("CORVANE_REGISTRY_DIR", registry.path());
        savedExe = Application->ExeName;
        savedTitle = Application->Title;
        savedPaths = MainPaths;
        savedDM = DM;
        savedStore = DocManager;
        Application->ExeName = AnsiString(program.file("Corvane"));
        Application->Title = "Corvane";
        // The program started without arguments (not the test program's own).
        _SetCommandLineArgs({program.file("Corvane")});

        data = program.file("Data") + "/";
        ASSERT_TRUE(winfs::MakeFolder(data, 0755));
        ASSERT_TRUE(winfs::MakeFolder(program.file("System"), 0755));
        ASSERT_TRUE(winfs::MakeFolder(program.file("System/Temp"), 0755));
        // The suite's help project for the start page.
        ASSERT_TRUE(winfs::MakeFolder(program.file("Help"), 0755));
        WriteFile(program.file("Help/index.lnd"), ReadFile(std::string(CORVANE_SOURCE_DIR) + "/help/Help/index.lnd"));
        for (const char* name : {"Envi.def", "Tags.def", "FTree.tv", "FParams.dat", "GTree.tv", "GParams.dat",
                                 "GlobalID.id", "TIndex.dat", "TBody.dat"})
            WriteFile(data + name, ReadFile(kShipped + name));
        // A folder of the user's own beside the system folders.
        WriteFile(data + "FTree.tv", ReadFile(kShipped + "FTree.tv") + "1,お客様,1,2,0,N_20260101000000\r\n");
        TAccountSetFile accounts;
        AccountParams p;
        p.Name = "main";
        p.FromAddress = "info@example.jp";
        p.FromName = "山田";
        p.SMTP = "localhost";
        account = accounts.AddAccount(p);
        accounts.SaveToFile(AnsiString(data + "AccountList.dat"));
        Dialogs().Clear();
    }

    // The program's order: the window, then the settings, then the store.
    void create() {
        main = new TMain(nullptr);
        dm = new TDM(nullptr);
        DM = dm;
        store = new TDocManager(nullptr);
        DocManager = store;
        SetMailEditorLink(&editor);
    }
    void createAndShow() {
        create();
        main->Show();
        ProcessEvents();
    }

    void TearDown() override {
        SetMailEditorLink(nullptr);
        DocManager = savedStore;
        delete store;
        DM = savedDM;
        delete dm;
        delete main;
        MainPaths = savedPaths;
        Application->ExeName = savedExe;
        Application->Title = savedTitle;
        _SetCommandLineArgs({});
        Dialogs().Clear();
    }

    int add(const AnsiString& folder, const char* subject, const char* body = "本文です。") {
        TStringList none;
        return store->AddMail(folder, "2026/12/14 10:00:00", account, "山田", "a@example.jp", false, "お客様各位",
                              "2026/12/24 09:00:00", subject, body, &none, 1);
    }
    std::string status(int panel) { return main->StatusBar->Panels->Items[panel]->Text.std(); }
    std::string cmdLineFile() { return program.file("KX.cl"); }
};

TEST_F(MainWindowTest, HoldsTheProgramFoldersFromTheStartAndInstallsItsLinksUntilItGoes) {
    TMainWindowLink* plain = MainWindowLink();
    main = new TMain(nullptr);
    // Before the settings and the store exist.
    EXPECT_EQ(MainPaths, static_cast<TMainPaths*>(main));
    EXPECT_EQ(Main, main);
    EXPECT_EQ(main->ExePath.std(), program.path() + "/");
    EXPECT_EQ(main->DataPath.std(), data);
    EXPECT_EQ(main->SystemPath.std(), program.path() + "/System/");
    EXPECT_EQ(main->TempPath.std(), program.path() + "/System/Temp/");
    EXPECT_EQ(main->CmdLineFile.std(), cmdLineFile());
    EXPECT_EQ(main->FolderTreeFile.std(), data + "FTree.tv");
    EXPECT_EQ(main->TemplateIndexFile.std(), data + "TIndex.dat");
    EXPECT_EQ(main->Caption.std(), std::string("Corvane"));
    EXPECT_NE(MainWindowLink(), plain);
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{});

    TStringList ids;
    main->GetSubFolderIDs("S_KX", &ids);
    EXPECT_EQ(ids.CommaText.std(), std::string("S_KX,S_SENDPOST,S_IMCOMPLETE,S_SENDED,S_TRASH,N_20260101000000"));
    main->GetSubFolderIDs("S_TRASH", &ids);
    EXPECT_EQ(ids.CommaText.std(), std::string("S_TRASH"));
    EXPECT_EQ(main->GetFolderName("S_SENDPOST").std(), std::string("送信ポスト"));

    delete main;
    main = nullptr;
    EXPECT_EQ(MainWindowLink(), plain);
    EXPECT_EQ(MainPaths, nullptr);
    EXPECT_EQ(Main, nullptr);
}

TEST_F(MainWindowTest, RootShowsTheStartPageAndAnyOtherFolderItsMailsWithCountAndTitle) {
    create();
    const int first = add("S_SENDPOST", "年末のご挨拶", "今年もお世話になりました。");
    add("S_SENDPOST", "十二月のお知らせ");
    add("S_SENDED", "先月のお知らせ");
    main->Show();
    ProcessEvents();

    // The root: the start page in place of the mail panel.
    EXPECT_EQ(main->GetSelectedFolderID().std(), std::string("S_KX"));
    EXPECT_TRUE(main->StartPage->Exchanged);
    EXPECT_NE(main->PanelMails->Parent, main->PanelRight);
    EXPECT_EQ(status(0), std::string("0通のメール"));

    main->ShowFolder("S_SENDPOST", first);
    EXPECT_FALSE(main->StartPage->Exchanged);
    EXPECT_EQ(main->PanelMails->Parent, main->PanelRight);
    EXPECT_EQ(status(0), std::string("2通のメール"));
    EXPECT_EQ(main->LabelFolderName->Caption.std(), std::string("送信ポスト"));
    EXPECT_EQ(main->GetSelectedFolderID().std(), std::string("S_SENDPOST"));
    EXPECT_EQ(main->DocList->GetSelectedID().std(), "S_SENDPOST," + std::to_string(first));
    EXPECT_NE(main->BodyViewer->GetText().Pos("今年もお世話になりました。"), 0);
    // The quiet selection of the tree does not show the folder again later.
    clock.Advance(1000);
    EXPECT_EQ(main->DocList->GetSelectedID().std(), "S_SENDPOST," + std::to_string(first));
    SaveFormShot(main, "Main");

    // The user selects folders in the tree.
    main->TVFolders->Selected = main->FolderTree->GetIDNode("S_SENDED");
    clock.Advance(300);
    EXPECT_EQ(ListColumn(main->LVDocuments, 2), (std::vector<std::string>{"先月のお知らせ"}));
    EXPECT_EQ(status(0), std::string("1通のメール"));
    EXPECT_EQ(main->LabelFolderName->Caption.std(), std::string("送信済みメール"));
    main->TVFolders->Selected = main->FolderTree->GetIDNode("S_KX");
    clock.Advance(300);
    EXPECT_TRUE(main->StartPage->Exchanged);

    // An empty folder: no mail for the viewer.
    main->ShowFolder("S_TRASH", -1);
    EXPECT_EQ(status(0), std::string("0通のメール"));
    EXPECT_EQ(main->BodyViewer->GetText().std(), std::string("メールが選択されていません。"));
}

TEST_F(MainWindowTest, TheBarAboveTheViewerIsDraggedAndEveryHeaderHoldsItsCaption) {
    create();
    add("S_SENDPOST", "年末のご挨拶");
    main->Show();
    main->ShowFolder("S_SENDPOST", -1);
    ProcessEvents();
    // Every column of the mail list is wide enough for its whole caption.
    QHeaderView* header = static_cast<QTreeView*>(main->LVDocuments->Widget())->header();
    for (int i = 0; i < main->LVDocuments->Columns->Count; ++i)
        EXPECT_GE(header->sectionSize(i), header->sectionSizeHint(i))
            << AnsiString(main->LVDocuments->Columns->Items[i]->Caption).std();
    EXPECT_EQ(main->LVDocuments->Columns->Items[0]->Width, 100);
    EXPECT_EQ(main->LVDocuments->Columns->Items[3]->Width, 150);

    // The bar between the list and the viewer, dragged up 80 pixels with
    // the mouse through the window system: the viewer grows by 80 and the
    // list gives them up.
    TSplitter* bar = main->Splitter2;
    ASSERT_EQ(bar->ResizedControl(), main->PanelViewer);
    EXPECT_EQ(bar->Top + bar->Height, main->PanelViewer->Top);
    const int list = main->LVDocuments->Height;
    QWindow* window = main->Widget()->windowHandle();
    const QPoint at = bar->Widget()->mapTo(main->Widget(), bar->Widget()->rect().center());
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseMove(window, at - QPoint(0, 40));
    QTest::mouseMove(window, at - QPoint(0, 80));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at - QPoint(0, 80));
    ProcessEvents();
    EXPECT_EQ(main->PanelViewer->Height, 280);
    EXPECT_EQ(main->LVDocuments->Height, list - 80);
    EXPECT_EQ(bar->Top + bar->Height, main->PanelViewer->Top);
    SaveFormShot(main, "MainSplitter");
}

TEST_F(MainWindowTest, CommandsFollowTheFolderShownAndTheSendPost) {
    createAndShow();
    struct Case {
        const char* folder;
        bool renameDelete;
        bool openPrint;
    };
    // Without a mail in the send post, sending is off everywhere.
    for (const Case& c : {Case{"S_SENDPOST", false, false}, Case{"N_20260101000000", true, false}}) {
        main->ShowFolder(c.folder, -1);
        EXPECT_EQ(main->mRenameFolder->Enabled, c.renameDelete) << c.folder;
        EXPECT_EQ(main->mDeleteFolder->Enabled, c.renameDelete) << c.folder;
        EXPECT_EQ(main->mOpenMail->Enabled, c.openPrint) << c.folder;
        EXPECT_EQ(main->mPrintMail->Enabled, c.openPrint) << c.folder;
        EXPECT_FALSE(main->TBSend->Enabled);
        EXPECT_FALSE(main->mSend->Enabled);
    }
    add("N_20260101000000", "下書き");
    main->ShowFolder("N_20260101000000", -1);
    EXPECT_TRUE(main->mOpenMail->Enabled);
    EXPECT_TRUE(main->mPrintMail->Enabled);
    EXPECT_FALSE(main->TBSend->Enabled);
    add("S_SENDPOST", "送る");
    for (const char* folder : {"S_SENDED", "S_KX", "S_SENDPOST"}) {
        main->ShowFolder(folder, -1);
        EXPECT_TRUE(main->TBSend->Enabled) << folder;
        EXPECT_TRUE(main->mSend->Enabled) << folder;
        EXPECT_FALSE(main->mRenameFolder->Enabled) << folder;
    }
}

// With no folder selected (the selection taken away by the program), the
// tree's change, rename and delete do nothing and show no box: the folder
// shown stays.
TEST_F(MainWindowTest, WithNoFolderSelectedTheFolderCommandsDoNothingAndSayNothing) {
    createAndShow();
    main->ShowFolder("S_SENDPOST", -1);
    Dialogs().Clear();
    main->FolderTree->Ready = false;
    main->TVFolders->Selected = nullptr;
    main->FolderTree->Ready = true;
    ASSERT_EQ(main->TVFolders->Selected, nullptr);
    main->FolderTree->TreeViewChange(main->TVFolders, nullptr);
    main->RenameFoldaClick(nullptr);
    main->DeleteFoldaClick(nullptr);
    EXPECT_EQ(Dialogs().Count(), 0u) << Dialogs().Last().text.std();
    EXPECT_EQ(main->LabelFolderName->Caption, "送信ポスト");
}

TEST_F(MainWindowTest, EachFontSizeLeavesExactlyItsItemCheckedAndIsStored) {
    create();
    dm->FontSize = 14;
    main->Show();
    ProcessEvents();
    TMenuItem* items[] = {main->mFontSizeSuperLarge, main->mFontSizeLarge, main->mFontSizeMiddle,
                          main->mFontSizeSmall, main->mFontSizeSuperSmall};
    const int sizes[] = {16, 14, 12, 10, 9};
    auto checked = [&] {
        std::vector<int> r;
        for (int i = 0; i < 5; ++i)
            if (items[i]->Checked) r.push_back(sizes[i]);
        return r;
    };
    EXPECT_EQ(checked(), std::vector<int>{14});  // the stored size at the first show
    EXPECT_EQ(main->BodyViewer->RichEdit->Font->Size, 14);
    for (int i : {4, 0, 2, 3, 1, 1}) {
        items[i]->Click();
        EXPECT_EQ(checked(), std::vector<int>{sizes[i]});
        EXPECT_EQ(dm->FontSize, sizes[i]);
        EXPECT_EQ(main->BodyViewer->RichEdit->Font->Size, sizes[i]);
    }
}

TEST_F(MainWindowTest, SelectedSendingAsksForMailsOfTheSendPost) {
    createAndShow();
    const int record = add("S_SENDPOST", "送る");
    add("S_SENDED", "送った");

    main->ShowFolder("S_SENDED", -1);  // a mail selected, but not in the send post
    main->S2->Click();
    main->ShowFolder("S_SENDPOST", record);
    main->LVDocuments->ClearSelection();
    main->pmSendSel->Click();
    ASSERT_EQ(Dialogs().Count(), 2u);
    EXPECT_EQ(Dialogs().Shown()[0].text.std(), std::string("選択送信を行うには、送信ポスト内のメールを選択してください。"));
    EXPECT_EQ(Dialogs().Shown()[1].text.std(), std::string("送信ポスト内のメールを選択してください。"));
    for (const ShownMessageBox& box : Dialogs().Shown()) {
        EXPECT_EQ(box.caption.std(), std::string(""));
        EXPECT_EQ(box.flags & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
    }
    // With a mail selected the store gets it and nothing is asked.
    main->DocList->SelectID(TLVMDocuments::MakeItemID("S_SENDPOST", record));
    main->SendSel(nullptr);
    EXPECT_EQ(Dialogs().Count(), 2u);
}

class HandOverTest : public MainWindowTest {
protected:
    std::string script;
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(winfs::MakeFolder(program.file("my docs"), 0755));
        script = program.file("my docs") + "/案内.kxs";
        WriteFile(script, "[Head]\r\nSubject=総会のご案内\r\nTo=a@example.jp\r\n[Body]\r\n本文\r\n");
        createAndShow();
        Dialogs().Clear();
    }
    void handOver(const std::string& line) { WriteFile(cmdLineFile(), line + "\r\n"); }
};

// Whatever the name of the script, as a later start writes the line
// (quotes, blanks, tabs and line breaks inside), the running program opens
// that very file.
TEST_F(HandOverTest, AnyPathArrivesUnchanged) {
    const std::string names[] = {
        "a\"b\".kxs", "\"q\".kxs", " lead \"\" trail .kxs", "tab\there.kxs", "line\r\nbreak\n.kxs",
        "back\\\".kxs", "ソ\"表.kxs",
    };
    int n = 0;
    for (const std::string& name : names) {
        const std::string subject = "件名" + std::to_string(++n);
        const std::string path = program.file("my docs") + "/" + name;
        WriteFile(path, "[Head]\r\nSubject=" + subject + "\r\nTo=a@example.jp\r\n[Body]\r\n本文\r\n");
        // The line as a later start writes it.
        const std::string line =
            winproc::QuotedCommandLine({winfs::NativePath(program.file("Corvane")), winfs::NativePath(path)});
        editor.newMails.clear();
        handOver(line);
        clock.Advance(200);
        EXPECT_FALSE(FileExists(AnsiString(cmdLineFile()))) << name;
        EXPECT_EQ(editor.newMails, std::vector<std::string>{subject + "|a@example.jp"}) << name;
        EXPECT_EQ(Dialogs().Count(), 0u) << name;
    }
}

TEST_F(HandOverTest, AMailScriptOpensAsANewMailAndAnythingElseOnlyBringsTheWindowForward) {
    struct Case {
        std::string line;
        std::vector<std::string> opened;
        size_t boxes;
    };
    const std::string other = program.file("my docs") + "/案内.txt";
    WriteFile(other, "[Head]\r\nSubject=開かない\r\n");
    const Case cases[] = {
        {program.file("Corvane") + " \"" + script + "\"", {"総会のご案内|a@example.jp"}, 0},
        {program.file("Corvane"), {}, 0},
        {"\"" + program.file("Corvane") + "\"", {}, 0},
        // A file of another kind is refused as at the program's own start.
        {program.file("Corvane") + " \"" + other + "\"", {}, 1},
        // A script that is gone opens nothing.
        {program.file("Corvane") + " " + program.file("gone.kxs"), {}, 0},
        {"", {}, 0},
    };
    for (const Case& c : cases) {
        editor.newMails.clear();
        Dialogs().Clear();
        main->HideApplication();
        ASSERT_FALSE(main->Visible);
        handOver(c.line);
        clock.Advance(200);  // the window's look at the folder
        EXPECT_FALSE(FileExists(AnsiString(cmdLineFile()))) << c.line;
        EXPECT_EQ(editor.newMails, c.opened) << c.line;
        EXPECT_EQ(Dialogs().Count(), c.boxes) << c.line;
        EXPECT_TRUE(main->Visible) << c.line;
    }
    // Nothing waiting: nothing happens.
    main->HideApplication();
    clock.Advance(1000);
    EXPECT_FALSE(main->Visible);
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(MainWindowTest, AMailScriptAsTheProgramsArgumentOpensOnceAfterTheFirstShowThenSchedulingStarts) {
    const std::string script = program.file("start.kxs");
    WriteFile(script, "[Head]\r\nSubject=起動時の案内\r\n[Body]\r\n本文\r\n");
    _SetCommandLineArgs({program.file("Corvane"), script});
    createAndShow();
    EXPECT_TRUE(main->StartScript);
    EXPECT_TRUE(editor.newMails.empty());
    EXPECT_EQ(store->ScheduleReady, 0);
    clock.Advance(500);
    EXPECT_EQ(editor.newMails, std::vector<std::string>{"起動時の案内|"});
    EXPECT_EQ(store->ScheduleReady, 1);
    // Shown again: neither the script nor the delay again.
    main->HideApplication();
    main->RestoreApplication();
    clock.Advance(1000);
    EXPECT_EQ(editor.newMails.size(), 1u);
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(MainWindowTest, AnArgumentOfAnotherKindIsRefusedOnceAndOpensNothing) {
    _SetCommandLineArgs({program.file("Corvane"), program.file("note.txt")});
    createAndShow();
    main->HideApplication();
    main->RestoreApplication();
    clock.Advance(1000);
    EXPECT_FALSE(main->StartScript);
    EXPECT_TRUE(editor.newMails.empty());
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_NE(Dialogs().Last().text.Pos("この拡張子のファイルには対応していません。"), 0);
    EXPECT_EQ(store->ScheduleReady, 1);
}

TEST_F(MainWindowTest, ClosingAsksOnlyWithEndQueryAndOnlyYesCloses) {
    createAndShow();
    struct Case {
        int endQuery;
        int answer;
        bool closes;
        size_t boxes;
    };
    for (const Case& c : {Case{1, IDNO, false, 1}, Case{1, IDYES, true, 1}, Case{0, IDNO, true, 0}}) {
        Dialogs().Clear();
        dm->EndQuery = c.endQuery;
        if (c.endQuery) Dialogs().Answer(c.answer);
        EXPECT_EQ(main->CloseQuery(), c.closes);
        ASSERT_EQ(Dialogs().Count(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(Dialogs().Last().text.std(), std::string("Corvaneを終了します。よろしいですか？"));
            EXPECT_EQ(Dialogs().Last().caption.std(), std::string(""));
            EXPECT_EQ(Dialogs().Last().flags & MB_ICONMASK, static_cast<UINT>(MB_ICONQUESTION));
            EXPECT_EQ(Dialogs().Last().flags & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
        }
    }
    // Esc closes the window too (asking first).
    dm->EndQuery = 1;
    Dialogs().Clear();
    Dialogs().Answer(IDNO);
    PressEsc(main);
    EXPECT_EQ(Dialogs().Count(), 1u);
    EXPECT_TRUE(main->Visible);
    Dialogs().Answer(IDYES);
    PressEsc(main);
    EXPECT_FALSE(main->Visible);
}

// The data folder moved from the options dialog: the program says it ends
// and ends, never asking whether it may (a "No" would leave it running on
// the stores of the old folder).
TEST_F(MainWindowTest, AfterTheDataFolderMovedTheProgramClosesWithoutTheExitQuestion) {
    CreateDataFolderPanel = &CreateKXDataDirPanel;
    createAndShow();
    dm->EndQuery = 1;
    const std::string moved = program.file("Moved");
    ASSERT_TRUE(winfs::MakeFolder(moved, 0755));
    Dialogs().AnswerFolder(AnsiString(moved));
    // The two messages are taken; an exit question would be answered No.
    Dialogs().Answer(IDOK);
    Dialogs().Answer(IDOK);
    Dialogs().Answer(IDNO);
    bool docked = false;
    WhileModal([&] {
        TDataDir* page = main->EnvironmentForm ? dynamic_cast<TDataDir*>(main->EnvironmentForm->DataDir) : nullptr;
        docked = page != nullptr;
        if (!page) return;
        // The move button, pressed from the keyboard.
        page->ButtonMove->SetFocus();
        ProcessEvents();
        PressKey(page->ButtonMove, Qt::Key_Space, Qt::NoModifier, " ");
        ProcessEvents();
        main->EnvironmentForm->ButtonCancel->Click();
    });
    main->O1->Click();
    ProcessEvents();
    CreateDataFolderPanel = nullptr;
    ASSERT_TRUE(docked);
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{moved + "/" + std::string("\nへのデータフォルダの移動が完了しました。"),
                                                      "データフォルダを変更したため、Corvaneを一度終了させます。"}));
    EXPECT_FALSE(main->Visible) << "the main window closed";
    EXPECT_EQ(main->DataPath.std(), moved + "/");
    EXPECT_EQ(store->ScheduleReady, 0) << "nothing is sent any more";
    EXPECT_EQ(ReadFile(moved + "/FTree.tv"), ReadFile(data + "FTree.tv"));
}

TEST_F(MainWindowTest, OtherWindowsReachTheStatusBarToolsMenuAndMailListThroughTheLink) {
    createAndShow();
    main->ShowFolder("S_SENDPOST", -1);
    MainWindowLink()->SetStatusText("送信中です。");
    EXPECT_EQ(status(1), std::string("送信中です。"));
    EXPECT_EQ(status(0), std::string("0通のメール"));

    // The store adds a mail and asks for the list again.
    add("S_SENDPOST", "追加");
    MainWindowLink()->RefreshMail();
    EXPECT_EQ(ListColumn(main->LVDocuments, 2), (std::vector<std::string>{"追加"}));
    EXPECT_EQ(status(0), std::string("1通のメール"));
    EXPECT_TRUE(main->TBSend->Enabled);

    MainWindowLink()->SetToolMenuEnabled(false);
    EXPECT_FALSE(main->Tool1->Enabled);
    MainWindowLink()->SetToolMenuEnabled(true);
    EXPECT_TRUE(main->Tool1->Enabled);

    // The send window comes up while the options dialog is open: the
    // dialog closes.
    bool sawDialog = false;
    WhileModal([&] {
        sawDialog = main->EnvironmentForm != nullptr;
        MainWindowLink()->SetToolMenuEnabled(false);
    });
    main->O1->Click();
    EXPECT_TRUE(sawDialog);
    EXPECT_EQ(main->EnvironmentForm, nullptr);
    EXPECT_FALSE(main->Tool1->Enabled);
    ASSERT_EQ(Dialogs().ModalForms().size(), 1u);
    EXPECT_EQ(Dialogs().ModalForms()[0].answer, 0);

    // Hidden and restored, it shows what it showed.
    main->ShowFolder("S_SENDED", -1);
    MainWindowLink()->HideApplication();
    EXPECT_FALSE(main->Visible);
    MainWindowLink()->RestoreApplication();
    EXPECT_TRUE(main->Visible);
    EXPECT_EQ(main->GetSelectedFolderID().std(), std::string("S_SENDED"));
}

TEST_F(MainWindowTest, ToolsOpenTheirWindowsModallyAndLetThemGo) {
    createAndShow();
    main->ShowFolder("S_SENDED", -1);
    struct Case {
        TMenuItem* item;
        const char* className;
    };
    const Case cases[] = {{main->N6, "TMailTemplate"},
                          {main->N10, "TDeadManager"},
                          {main->mSearchMail, "TSearchMail"},
                          {main->O1, "TEnvironment"}};
    for (const Case& c : cases) {
        std::string shown;
        bool searchHeld = false;
        bool optionsHeld = false;
        WhileModal([&] {
            const auto& forms = Dialogs().ModalForms();
            shown = forms.empty() ? std::string() : forms.back().form->ClassName().std();
            searchHeld = main->SearchMailForm != nullptr;
            optionsHeld = main->EnvironmentForm != nullptr;
        });
        c.item->Click();
        ProcessEvents();
        EXPECT_EQ(shown, c.className);
        EXPECT_EQ(searchHeld, std::string(c.className) == "TSearchMail");
        EXPECT_EQ(optionsHeld, std::string(c.className) == "TEnvironment");
        EXPECT_EQ(main->SearchMailForm, nullptr);
        EXPECT_EQ(main->EnvironmentForm, nullptr);
    }
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(MainWindowTest, AChangedMailIsRewrittenInItsRowWithoutShowingTheFolderAgain) {
    createAndShow();
    const int first = add("S_SENDPOST", "一通目");
    add("S_SENDPOST", "二通目");
    main->ShowFolder("S_SENDPOST", first);
    store->SetMailField("S_SENDPOST", first, "DispSubject", "一通目（直し）");
    main->RefreshMail(true, "S_SENDPOST", first);
    EXPECT_EQ(ListColumn(main->LVDocuments, 2), (std::vector<std::string>{"一通目（直し）", "二通目"}));
    EXPECT_EQ(main->DocList->GetSelectedID().std(), "S_SENDPOST," + std::to_string(first));
}

// A stored mail opened from the list and saved on closing: its row shows
// the new subject in place, and the row the user had selected stays
// selected (the folder is not shown again).
TEST_F(MainWindowTest, SavingAStoredMailRewritesItsRowAndKeepsTheSelection) {
    createAndShow();
    SetMailEditorLink(EditDocumentLink());
    const int first = add("S_SENDPOST", "一通目");
    add("S_SENDPOST", "二通目");
    add("S_SENDPOST", "三通目");
    main->ShowFolder("S_SENDPOST", first);
    const std::string firstRow = "S_SENDPOST," + std::to_string(first);
    ASSERT_EQ(main->DocList->GetSelectedID().std(), firstRow);
    main->LVDocuments->SetFocus();
    PressEnter(main->LVDocuments);
    ASSERT_EQ(TEditDocument::OpenEditors().size(), 1u);
    TEditDocument* e = TEditDocument::OpenEditors()[0];
    e->EDSubject->Text = "一通目（直し）";
    Dialogs().Clear();
    Dialogs().Answer(IDYES);  // 保存しますか？
    e->Close();
    ProcessEvents();
    EXPECT_TRUE(TEditDocument::OpenEditors().empty());
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"文章内容が変更されています。\n保存しますか？"});
    EXPECT_EQ(ListColumn(main->LVDocuments, 2), (std::vector<std::string>{"一通目（直し）", "二通目", "三通目"}));
    EXPECT_EQ(main->DocList->GetSelectedID().std(), firstRow);
    EXPECT_FALSE(main->DocList->IsEditingID(AnsiString(firstRow.c_str())));
}

TEST_F(MainWindowTest, GoingItHandsTheLogsOfTheRunToTheLogStore) {
    std::string message;
    ASSERT_TRUE(LoadTallyrec(LibraryFolder("tallyrec"), message)) << message;
    createAndShow();
    const std::string group = "202612141200000001";
    WriteFile(data + group + ".tlog", "送信しました。\n");
    delete main;
    main = nullptr;
    EXPECT_FALSE(FileExists(AnsiString(data + group + ".tlog")));
    const int32_t handle = tallyrec_Create(data.c_str(), "kx.log");
    ASSERT_NE(handle, 0);
    EXPECT_NE(tallyrec_LogExists(handle, group.c_str()), 0);
    tallyrec_Delete(handle);
}

// The desktop's notification area as a test says it is (available null:
// as the desktop says), with the tray icon's bitmap in the program's
// System folder or without it, and the program's send window made on it;
// all as it was afterwards.
class TrayAs {
public:
    TrayAs(const std::string& systemFolder, const bool* available, bool bitmap)
        : bitmap_(systemFolder + "KXTrayHint.bmp") {
        TNotifyIcon::SetAvailableForTests(available);
        if (bitmap) WriteFile(bitmap_, ReadFile(std::string(CORVANE_SOURCE_DIR) + "/data/System/KXTrayHint.bmp"));
        else std::remove(bitmap_.c_str());
        send_.reset(new TSendMail(nullptr));
        SendMail = send_.get();
    }
    ~TrayAs() {
        SendMail = nullptr;
        send_.reset();
        std::remove(bitmap_.c_str());
        TNotifyIcon::SetAvailableForTests(nullptr);
    }
    TSendMail* Send() const { return send_.get(); }

private:
    std::string bitmap_;
    std::unique_ptr<TSendMail> send_;
};

TEST_F(MainWindowTest, MinimisingHidesTheWindowOnlyWithHideMainWin) {
    createAndShow();
    const bool available = true;
    TrayAs tray(program.file("System") + "/", &available, true);
    for (bool hide : {false, true}) {
        main->RestoreApplication();
        dm->HideMainWin = hide;
        main->WindowState = wsMinimized;
        ProcessEvents();
        EXPECT_EQ(main->Visible, !hide) << hide;
    }
    main->RestoreApplication();
    EXPECT_TRUE(main->Visible);
    EXPECT_EQ(main->WindowState, wsNormal);
}

// Hidden, the main window comes back only through the tray icon. Where the
// desktop has no notification area (a window manager without a tray), or
// the program has no tray icon, nothing hides itself: the send window's
// 隠す (clicked through the window system) and minimising with HideMainWin
// set minimise the main window, which stays on the task bar.
TEST_F(MainWindowTest, OnlyWithTheTrayIconDoesTheMainWindowHideItself) {
    struct Case {
        bool tray;    // the desktop has a notification area
        bool bitmap;  // the program's tray icon could be made
        bool hides;
    };
    const Case cases[] = {{false, true, false}, {false, false, false}, {true, false, false}, {true, true, true}};
    createAndShow();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("tray ") + (c.tray ? "yes" : "no") + ", bitmap " + (c.bitmap ? "yes" : "no"));
        TrayAs tray(program.file("System") + "/", &c.tray, c.bitmap);
        TSendMail* send = tray.Send();
        ASSERT_EQ(send->GetTrayIcon() != nullptr, c.bitmap);
        dm->HideMainWin = false;
        main->RestoreApplication();
        send->Show();
        ProcessEvents();
        // The button's hint says what it does.
        EXPECT_EQ(AnsiString(send->TBIcon->Hint).Pos("最小化") != 0, !c.hides) << AnsiString(send->TBIcon->Hint).std();
        UserClick(send->TBIcon);
        ProcessEvents();
        EXPECT_EQ(main->Visible, !c.hides);
        if (c.hides) {
            // The way back.
            send->GetTrayIcon()->OnClick();
            ProcessEvents();
            EXPECT_TRUE(main->Visible);
        } else {
            EXPECT_EQ(main->WindowState, wsMinimized);
        }
        EXPECT_TRUE(send->Visible);
        // Minimised by the user with the option set.
        main->RestoreApplication();
        ProcessEvents();
        ASSERT_EQ(main->WindowState, wsNormal);
        dm->HideMainWin = true;
        main->WindowState = wsMinimized;
        ProcessEvents();
        EXPECT_EQ(main->Visible, !c.hides);
        if (!c.hides) {
            EXPECT_EQ(main->WindowState, wsMinimized);
        }
        send->Hide();
    }
    main->RestoreApplication();
    EXPECT_TRUE(main->Visible);
}

// Under a window manager without a tray (openbox on Xvfb), as the desktop
// itself says: 隠す clicked through the X server, and the window manager's
// minimise with HideMainWin set, leave the main window minimised by the
// window manager, never withdrawn.
TEST_F(MainWindowTest, UnderAWindowManagerWithoutATrayTheMainWindowIsOnlyMinimised) {
    RUN_UNDER_X_DISPLAY();
    ASSERT_FALSE(TNotifyIcon::Available());
    createAndShow();
    TrayAs tray(program.file("System") + "/", nullptr, true);
    TSendMail* send = tray.Send();
    ASSERT_NE(send->GetTrayIcon(), nullptr);
    main->SetBounds(20, 20, 500, 400);
    send->Show();
    const unsigned long mainId = WindowOf(main)->winId();
    const unsigned long sendId = WindowOf(send)->winId();
    auto minimisedByTheWindowManager = [&] {
        return XWindowProperty(mainId, "_NET_WM_STATE").find("_NET_WM_STATE_HIDDEN") != std::string::npos;
    };
    ASSERT_TRUE(WaitFor([&] { return XActiveWindow() == sendId && WindowOf(send)->isExposed(); }));
    QWidget* button = send->TBIcon->Widget();
    const QPoint at = button->mapTo(button->window(), button->rect().center());
    XClick(sendId, at.x(), at.y());
    EXPECT_TRUE(WaitFor(minimisedByTheWindowManager));
    EXPECT_TRUE(main->Visible);
    EXPECT_EQ(main->WindowState, wsMinimized);

    main->RestoreApplication();
    ASSERT_TRUE(WaitFor([&] { return !minimisedByTheWindowManager() && WindowOf(main)->isExposed(); }));
    dm->HideMainWin = true;
    ASSERT_EQ(std::system(("xdotool windowminimize " + std::to_string(mainId)).c_str()), 0);
    EXPECT_TRUE(WaitFor([&] { return minimisedByTheWindowManager() && main->WindowState == wsMinimized; }));
    ProcessEvents();
    EXPECT_TRUE(main->Visible);
    send->Hide();
}

}  // namespace

// The program's own path: the window opens on the start page (which takes
// the mail panel out and gives it back), the user clicks a folder, then
// drags the bar between the list and the viewer; a short window keeps the
// list in sight and the viewer gets its height back as the window grows.
TEST_F(MainWindowTest, AfterTheStartPageTheBarIsDraggedAndAShortWindowKeepsTheList) {
    create();
    add("S_SENDPOST", "年末のご挨拶");
    add("S_SENDPOST", "十二月のお知らせ");
    main->Show();
    ProcessEvents();
    ASSERT_TRUE(main->StartPage->Exchanged);
    ClickNode(main->TVFolders, main->FolderTree->GetIDNode("S_SENDPOST"));
    clock.Advance(300);
    ProcessEvents();
    ASSERT_FALSE(main->StartPage->Exchanged);
    ASSERT_EQ(main->LabelFolderName->Caption.std(), std::string("送信ポスト"));
    TSplitter* bar = main->Splitter2;
    ASSERT_EQ(bar->ResizedControl(), main->PanelViewer);
    EXPECT_EQ(bar->Top + bar->Height, main->PanelViewer->Top);
    EXPECT_EQ(main->LVDocuments->Top + main->LVDocuments->Height, bar->Top);

    const int viewer = main->PanelViewer->Height;
    const int list = main->LVDocuments->Height;
    DragBar(main->Splitter2, -60);
    EXPECT_EQ(main->PanelViewer->Height, viewer + 60);
    EXPECT_EQ(main->LVDocuments->Height, list - 60);
    EXPECT_EQ(bar->Top + bar->Height, main->PanelViewer->Top);
    DragBar(main->Splitter2, 100);
    EXPECT_EQ(main->PanelViewer->Height, viewer - 40);
    EXPECT_EQ(main->LVDocuments->Height, list + 40);
    const int chosen = main->PanelViewer->Height;

    // Root and back: the bar still works.
    ClickNode(main->TVFolders, main->FolderTree->GetIDNode("S_KX"));
    clock.Advance(300);
    ClickNode(main->TVFolders, main->FolderTree->GetIDNode("S_SENDPOST"));
    clock.Advance(300);
    ProcessEvents();
    EXPECT_EQ(main->PanelViewer->Height, chosen);
    DragBar(main->Splitter2, -20);
    EXPECT_EQ(main->PanelViewer->Height, chosen + 20);

    // Short windows: the list keeps rows in sight above the viewer.
    for (int height : {330, 280, 220}) {
        main->Height = height;
        ProcessEvents();
        EXPECT_GE(main->LVDocuments->Height, 40) << height;
        EXPECT_EQ(main->LVDocuments->Top + main->LVDocuments->Height, bar->Top) << height;
        EXPECT_EQ(bar->Top + bar->Height, main->PanelViewer->Top) << height;
        if (height == 280) SaveFormShot(main, "MainShort");
    }
    main->Height = 600;
    ProcessEvents();
    EXPECT_EQ(main->PanelViewer->Height, chosen + 20);
    SaveFormShot(main, "MainAfterStartPage");
}

// Saving a stored mail rewrites its row in place, keeps the selection, and
// the viewer below shows the body just stored.
TEST_F(MainWindowTest, SavingAStoredMailShowsItsNewBodyUnderTheKeptRow) {
    create();
    const int first = add("S_SENDPOST", "年末のご挨拶", "古い本文です。");
    const int second = add("S_SENDPOST", "十二月のお知らせ", "別の本文です。");
    main->Show();
    ProcessEvents();
    main->ShowFolder("S_SENDPOST", first);
    ASSERT_NE(main->BodyViewer->GetText().Pos("古い本文です。"), 0);
    // What the mail editor does when the user saves it.
    TStringList none;
    ASSERT_TRUE(store->UpdateMailText(store->GetMailField("S_SENDPOST", first, "GlobalID"), "2026/12/14 11:00:00",
                                      account, "a@example.jp", false, "年末のご挨拶", "新しい本文です。", &none));
    MainWindowLink()->RefreshMailRow("S_SENDPOST", first);
    ProcessEvents();
    EXPECT_EQ(main->DocList->GetSelectedID().std(), "S_SENDPOST," + std::to_string(first));
    EXPECT_NE(main->BodyViewer->GetText().Pos("新しい本文です。"), 0);
    EXPECT_EQ(main->BodyViewer->GetText().Pos("古い本文です。"), 0);
    // Another mail saved: the preview of the selected one stays.
    ASSERT_TRUE(store->UpdateMailText(store->GetMailField("S_SENDPOST", second, "GlobalID"), "2026/12/14 11:00:00",
                                      account, "a@example.jp", false, "十二月のお知らせ", "改めた本文です。", &none));
    MainWindowLink()->RefreshMailRow("S_SENDPOST", second);
    ProcessEvents();
    EXPECT_NE(main->BodyViewer->GetText().Pos("新しい本文です。"), 0);
}

namespace {

// The program's end with mail editors open: the main window's question
// (with EndQuery), then each editor with changes asks its own; キャンセル
// there keeps the program running and the editor its text.
TEST_F(MainWindowTest, ClosingAsksEveryChangedEditorAndItsCancelKeepsTheProgramRunning) {
    createAndShow();
    SetMailEditorLink(EditDocumentLink());
    const char* const quit = "Corvaneを終了します。よろしいですか？";
    const char* const save = "文章内容が変更されています。\n保存しますか？";
    const char* const incomplete = "このメールは未完成メールボックスに入れられます。";
    struct Case {
        const char* what;
        int endQuery;
        std::vector<int> answers;  // the boxes' answers in turn
        std::vector<std::string> boxes;
        bool closes;
        int stored;  // mails in the incomplete folder afterwards
    };
    const Case cases[] = {
        {"いいえ to the end", 1, {IDNO}, {quit}, false, 0},
        {"キャンセル on the editor", 1, {IDYES, IDCANCEL}, {quit, save}, false, 0},
        {"いいえ on the editor", 1, {IDYES, IDNO}, {quit, save}, true, 0},
        {"はい on the editor", 1, {IDYES, IDYES, IDOK}, {quit, save, incomplete}, true, 1},
        {"no EndQuery: only the editor asks", 0, {IDYES, IDOK}, {save, incomplete}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TStringList ids;
        store->GetMailIDList(store->IncompleteID, &ids);
        for (int i = 0; i < ids.Count; ++i) store->DeleteMail(store->IncompleteID, StrToInt(ids.Strings[i]));
        ASSERT_EQ(store->GetMailCount(store->IncompleteID), 0);
        // One editor written in, one left as it was opened.
        EditDocumentLink()->NewMail("", "", "", "", "");
        EditDocumentLink()->NewMail("", "", "", "", "");
        ASSERT_EQ(TEditDocument::OpenEditors().size(), 2u);
        TEditDocument* written = TEditDocument::OpenEditors()[0];
        TEditDocument* untouched = TEditDocument::OpenEditors()[1];
        written->EDSubject->Text = "書きかけの件名";
        written->BodyEditor->SetText("書きかけの本文");
        Dialogs().Clear();
        dm->EndQuery = c.endQuery;
        for (int a : c.answers) Dialogs().Answer(a);
        EXPECT_EQ(main->CloseQuery(), c.closes);
        EXPECT_EQ(ShownTexts(), c.boxes);
        const std::vector<TEditDocument*>& open = TEditDocument::OpenEditors();
        const bool writtenOpen = std::find(open.begin(), open.end(), written) != open.end();
        EXPECT_EQ(writtenOpen, !c.closes);
        if (writtenOpen) {
            EXPECT_EQ(written->EDSubject->Text.std(), std::string("書きかけの件名"));
            EXPECT_NE(written->BodyEditor->GetText().Pos("書きかけの本文"), 0);
        }
        // The editor without changes is left to the program's end.
        EXPECT_NE(std::find(open.begin(), open.end(), untouched), open.end());
        EXPECT_EQ(store->GetMailCount(store->IncompleteID), c.stored);
        if (c.stored) {
            store->GetMailIDList(store->IncompleteID, &ids);
            EXPECT_EQ(store->GetMailField(store->IncompleteID, StrToInt(ids.Strings[0]), "Subject").std(),
                      std::string("書きかけの件名"));
        }
        std::vector<TEditDocument*> left = TEditDocument::OpenEditors();
        for (TEditDocument* e : left) delete e;
        ProcessEvents();
    }
}

// The end asked while a send runs and mails wait behind it: the question
// says so and names the mails (three, then how many more); while it is up
// no waiting mail begins, and after いいえ they go on.
TEST_F(MainWindowTest, TheQuitQuestionNamesTheSendsItStopsAndNoneBeginsWhileItIsUp) {
    createAndShow();
    TSendMail* savedSend = SendMail;
    SendMail = new TSendMail(nullptr);
    TSendEngine* engine = SendMail->Engine();
    std::vector<int> records;
    for (const char* subject : {"年末のご挨拶", "一月のお知らせ", "二月のお知らせ", "三月のお知らせ", "四月のお知らせ",
                                "五月のお知らせ"}) {
        records.push_back(add("S_SENDPOST", subject));
        ASSERT_TRUE(engine->AddTask(records.back(), TKeptPosition::Resume));
    }
    ASSERT_FALSE(engine->TimerTask->Enabled);
    struct Case {
        const char* what;
        bool running;  // the first mail's send runs
        std::string text;
    };
    const std::string general = "\n\nCorvaneを終了します。よろしいですか？";
    const Case cases[] = {
        {"mails wait", false,
         "送信を待っているメールがあります。終了すると、送信を停止します（次回の起動時に続きを送信できます）。\n"
         "\n送信待ち（6 通）：「年末のご挨拶」、「一月のお知らせ」、「二月のお知らせ」 ほか 3 通" + general},
        {"a send runs, mails wait", true,
         "メールを送信中です。終了すると、送信を停止します（次回の起動時に続きを送信できます）。\n"
         "\n送信中：「年末のご挨拶」"
         "\n送信待ち（5 通）：「一月のお知らせ」、「二月のお知らせ」、「三月のお知らせ」 ほか 2 通" + general},
    };
    dm->EndQuery = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // (The task's state as the engine sets it when its send begins.)
        if (c.running) engine->TaskList->SetState(records[0], TSendEngine::tsSending);
        bool began = true;
        Dialogs().Clear();
        Dialogs().OnShow = [&](const ShownMessageBox&) {
            // The task timer's tick while the question is up.
            SendMail->TimerTaskTimer(nullptr);
            began = engine->IsSessionRunning() || engine->TaskList->Entry(c.running ? 1 : 0).State != 0;
        };
        Dialogs().Answer(IDNO);
        EXPECT_FALSE(main->CloseQuery());
        Dialogs().OnShow = nullptr;
        ASSERT_EQ(Dialogs().Count(), 1u);
        EXPECT_EQ(Dialogs().Last().text.std(), c.text);
        EXPECT_EQ(Dialogs().Last().flags & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
        EXPECT_FALSE(began);
        // Answered: the waiting mails may begin again.
        EXPECT_TRUE(engine->TimerTask->Enabled);
        engine->TimerTask->Enabled = false;
    }
    delete SendMail;
    SendMail = savedSend;
}

}  // namespace

// Each item of the main window's menus and popups has a letter of its own
// and does what it says.
TEST_F(MainWindowTest, EveryMenuItemHasALetterOfItsOwnAndDoesSomething) {
    create();
    EXPECT_EQ(MenuFaultsOf(main), std::vector<std::string>{});
}
