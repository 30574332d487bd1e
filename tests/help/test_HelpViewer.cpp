// The help viewer's windows on a project written by the test, through
// real widgets offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QWindow>
#include <QWidget>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "CommandLine.h"
#include "FileDescriptors.h"
#include "FileSystem.h"
#include "Forms.h"
#include "HandOver.h"
#include "HelpMain.h"
#include "HelpMainForm.h"
#include "HelpViewerSupport.h"
#include "IDLVSearchResult.h"
#include "InputStrQueryForm.h"
#include "MiniAboutForm.h"
#include "SearchForm.h"
#include "SysUtils.h"
#include "Thread.h"
#include "UiSupport.h"
#include "UnitLNP.h"
#include "HelpWebBrowserForm.h"

using help::Main;
using help::TMain;

namespace {

// The viewer as its start makes it: the program in a folder of the test,
// the command line given, the main window and the search window.
class Viewer {
public:
    // The program path is put into the test's folder and prepended as argument 0, as the system
    // would hand it over. Both happen before TMain is built, because its constructor reads them: a
    // project argument is opened there, and a missing folder is reported there. Without a project
    // argument, the default project is looked for under this program path (Help/index.lnd beside
    // Help.EXE).
    explicit Viewer(const TempDir& dir, std::vector<std::string> args) {
        savedExe_ = Application->ExeName;
        Application->ExeName = AnsiString(dir.file("Help.EXE"));
        args.insert(args.begin(), dir.file("Help.EXE"));
        TCommandLine::SetArguments(args);
        main = new TMain(nullptr);
        search = new TSearch(nullptr);
    }
    // Deleted in the reverse order of their making. The arguments are emptied and the program name
    // is restored, so a later test sees the process's own command line again.
    ~Viewer() {
        delete search;
        delete main;
        TCommandLine::SetArguments({});
        Application->ExeName = savedExe_;
    }
    // Returns the HTML text the browser holds for the topic on display. The tests look for a word
    // in it with Pos, where 0 means absent.
    AnsiString Shown() const { return main->Browser->CppWebBrowser->DocumentText(); }

    TMain* main;
    TSearch* search;

private:
    // The program name before the constructor changed it. It is written back in the destructor.
    AnsiString savedExe_;
};

// The state folder of the test's own (locks and sockets of the viewer).
class RuntimeFolder {
public:
    // dir_ is constructed before env_ and the body runs after both, so XDG_STATE_HOME points at an
    // existing folder. The viewer's locks and sockets then land in it and not in the user's state
    // folder.
    RuntimeFolder() { env_.Set("XDG_STATE_HOME", winfs::NativePath(dir_.path())); }
    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
    ScopedEnv env_;
};

// Drives the search until Searcher goes back to null, which happens when the job has finished.
// Each round lets queued calls from the search thread run for up to 10 ms and then handles window
// events. After 500 rounds it gives up without failing; the checks that follow then show what was
// reached.
void RunSearch(TSearch* search) {
    for (int i = 0; i < 500 && search->Searcher; ++i) {
        CheckSynchronize(10);
        ProcessEvents();
    }
}

// The project is named with a blank and capitals ("Sample Project.LND"), so the path must reach
// the viewer as one argument with its case kept.
TEST(HelpViewer, OpensTheProjectOfTheArgumentOnItsStartPage) {
    TempDir dir;
    const std::string project = WriteViewerProject(dir, "Sample Project.LND");
    Viewer viewer(dir, {project});
    TMain* main = viewer.main;
    EXPECT_EQ(main->Caption, "[Lantern]── Sampleのヘルプ");
    EXPECT_EQ(main->Browser->ProjectFile, AnsiString(project));
    // The topic page is Lantern.htm in a private folder, not beside the
    // project.
    EXPECT_EQ(ExtractFileName(main->Browser->TopicPage), "Lantern.htm");
    // ExtractFilePath keeps the trailing separator, hence the "/" added to the test folder for the
    // comparison.
    EXPECT_NE(ExtractFilePath(main->Browser->TopicPage), AnsiString(dir.path() + "/"));
    EXPECT_FALSE(main->aBack->Enabled);
    EXPECT_FALSE(main->aNext->Enabled);

    main->Show();
    EXPECT_NE(viewer.Shown().Pos("Welcome"), 0);
    EXPECT_FALSE(FileExists(AnsiString(dir.file("Lantern.htm"))));
    struct stat st {};
    ASSERT_TRUE(winfs::Stat(ExtractFileDir(main->Browser->TopicPage).std(), st));
    // The mask 077 holds the group and other permission bits. Zero means only the owner can read
    // the folder of the written topic page.
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_EQ(Dialogs().Count(), 0u);
    SaveFormShot(main, "HelpMain");
}


// History is built by following links, as a click would. The start page itself does not count as a
// visited topic.
TEST(HelpViewer, BackAndForwardFollowTheHistory) {
    TempDir dir;
    Viewer viewer(dir, {WriteViewerProject(dir)});
    TMain* main = viewer.main;
    main->Show();
    TCppWebBrowser* page = main->Browser->CppWebBrowser;
    page->FollowLink("intro.htm");
    EXPECT_EQ(main->LabelTitle->Caption, "はじめに");
    // One topic visited: nowhere to go yet.
    EXPECT_FALSE(main->aBack->Enabled);
    EXPECT_FALSE(main->TBBack->Enabled);
    page->FollowLink("send.htm");
    EXPECT_NE(viewer.Shown().Pos("SMTP"), 0);
    EXPECT_TRUE(main->aBack->Enabled);
    EXPECT_TRUE(main->MBack->Enabled);
    EXPECT_FALSE(main->aNext->Enabled);

    // The menu entry and the toolbar button run the same actions. Their Enabled states follow
    // aBack and aNext, as the checks on MBack and TBForward show.
    main->MBack->Click();
    EXPECT_NE(viewer.Shown().Pos("Mail is sent"), 0);
    EXPECT_FALSE(main->aBack->Enabled);
    EXPECT_TRUE(main->aNext->Enabled);
    EXPECT_TRUE(main->TBForward->Enabled);
    // At the first entry Back does nothing.
    main->aBackExecute(nullptr);
    EXPECT_NE(viewer.Shown().Pos("Mail is sent"), 0);
    main->TBForward->Click();
    EXPECT_NE(viewer.Shown().Pos("SMTP"), 0);
    EXPECT_FALSE(main->aNext->Enabled);
}

// The only argument is a topic, not a project. The viewer then opens Help/index.lnd beside the
// program (here, the test's folder) and starts on that topic.
TEST(HelpViewer, StartsOnTheTopicOfTheArgumentInTheDefaultProject) {
    TempDir dir;
    winfs::MakeFolder(dir.file("Help"));
    WriteViewerProject(dir, "Help/index.lnd");
    {
        Viewer viewer(dir, {"send.htm"});
        EXPECT_EQ(viewer.main->Browser->ProjectFile, AnsiString(dir.file("Help/index.lnd")));
        viewer.main->Show();
        EXPECT_NE(viewer.Shown().Pos("SMTP"), 0);
        EXPECT_EQ(viewer.main->LabelTitle->Caption, "送信");
        // Without a project argument the page is a numbered one.
        EXPECT_EQ(ExtractFileName(viewer.main->Browser->TopicPage).Pos("Lantern"), 1);
        // Pos returning 1 means the name starts with "Lantern". The name also differs from the
        // fixed Lantern.htm used when a project is given.
        EXPECT_NE(ExtractFileName(viewer.main->Browser->TopicPage), "Lantern.htm");
    }
    {
        // A topic the project does not know shows nothing.
        Viewer viewer(dir, {"nothere.htm"});
        viewer.main->Show();
        // An unknown topic leaves the browser without a location rather than falling back to the
        // start page.
        EXPECT_EQ(viewer.main->Browser->CppWebBrowser->LocationURL, "");
    }
}

// The folder of the given project does not exist. The constructor shows one box, and afterwards
// Show leaves the window hidden instead of opening it empty.
TEST(HelpViewer, AProjectWithoutItsFolderClosesTheWindow) {
    TempDir dir;
    Viewer viewer(dir, {dir.file("gone/x.lnd")});
    ASSERT_GE(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text, "LNPフォルダが存在しません");
    EXPECT_EQ(Dialogs().Last().caption, "");
    EXPECT_TRUE(viewer.main->ProjectFolderMissing);
    viewer.main->Show();
    EXPECT_FALSE(viewer.main->Visible);
}

// The relative "sample.lnd" must be resolved against the working directory, so the test moves into
// the project's folder and moves back afterwards.
TEST(HelpViewer, ARelativeProjectPathIsTakenFromTheCurrentFolder) {
    TempDir dir;
    WriteViewerProject(dir);
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(winfs::NativePath(dir.path()).c_str()), 0);
    {
        Viewer viewer(dir, {"sample.lnd"});
        EXPECT_EQ(viewer.main->Browser->ProjectFile, AnsiString(dir.file("sample.lnd")));
        EXPECT_FALSE(viewer.main->ProjectFolderMissing);
    }
    // The previous directory is restored so that tests running later in the same process resolve
    // paths as before.
    ASSERT_EQ(::chdir(cwd), 0);
}

// The viewer and both hand-over ends live in one process here. The main window's Timer is fired by
// hand instead of waiting for it.
TEST(HelpViewer, AHandOverRaisesTheVisibleWindowAndKeepsItsTopic) {
    RuntimeFolder runtime;
    TempDir dir;
    Viewer viewer(dir, {WriteViewerProject(dir)});
    TMain* main = viewer.main;
    THandOver first("LN_Running");
    ASSERT_EQ(first.Role, THandOver::hrFirst) << first.Error.c_str();
    // The global is what the main window's timer reads. It points at a local, so it is set back to
    // null before the test ends.
    HandOver = &first;
    main->Show();
    main->Browser->CppWebBrowser->FollowLink("send.htm");
    const AnsiString shown = main->Browser->CppWebBrowser->LocationURL;

    {
        THandOver later("LN_Running");
        ASSERT_EQ(later.Role, THandOver::hrLater);
        // The later start sends its program path, which is the same line a real second start
        // sends.
        ASSERT_TRUE(later.Send("/opt/corvane/Help.EXE")) << later.Error.c_str();
    }
    // Up to 100 rounds of event handling for the line to arrive at the first end.
    for (int i = 0; i < 100 && !first.Exists(); ++i) ProcessEvents();
    ASSERT_TRUE(first.Exists());
    EXPECT_EQ(first.GetLastLine(), "/opt/corvane/Help.EXE");

    // Minimised, the window leaves the hand-over for later.
    main->WindowState = wsMinimized;
    // While the window is minimised, a timer tick leaves the pending line in place, so Exists
    // stays true.
    main->Timer->Fire();
    EXPECT_TRUE(first.Exists());
    main->WindowState = wsNormal;
    // Another window takes the activation first, so that the later check proves the tick activated
    // the viewer itself.
    QWidget other;
    other.show();
    other.activateWindow();
    ProcessEvents();
    // Restored, the tick uses up the line (Exists turns false), brings the window to the front and
    // leaves the shown topic unchanged.
    main->Timer->Fire();
    EXPECT_FALSE(first.Exists());
    EXPECT_TRUE(main->Widget()->window()->isActiveWindow());
    EXPECT_EQ(main->Browser->CppWebBrowser->LocationURL, shown);
    HandOver = nullptr;
}

// Start and Stop are disabled while the word field is empty. Typing enables Start, and Return in
// the field starts the job.
TEST(HelpViewer, SearchListsTheTopicsWithTheWord) {
    TempDir dir;
    Viewer viewer(dir, {WriteViewerProject(dir)});
    TMain* main = viewer.main;
    TSearch* search = viewer.search;
    main->Show();
    main->aSearchAll->Execute();
    ASSERT_TRUE(search->Visible);
    EXPECT_FALSE(search->aStart->Enabled);
    EXPECT_FALSE(search->aStop->Enabled);

    search->edSearchWord->SetFocus();
    TypeText(search->edSearchWord, "MAIL");
    EXPECT_TRUE(search->aStart->Enabled);
    EXPECT_TRUE(search->Button1->Enabled);
    search->cbIgnoreCase->Checked = true;
    PressKey(search->edSearchWord, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_TRUE(search->aStop->Enabled);
    RunSearch(search);
    // Two hits: "MAIL" with case ignored matches "Mail is sent" in intro.htm and "mail goes" in
    // send.htm. note.htm also holds "mail", but it is not a contents topic and is not listed.
    EXPECT_EQ(search->StatusBar->SimpleText, "検索が終了しました:2件見つかりました。");
    ASSERT_EQ(search->lvResult->Items->Count, 2);
    EXPECT_EQ(search->lvResult->Items->Item[0]->Caption, "はじめに");
    EXPECT_EQ(search->lvResult->Items->Item[1]->Caption, "送信");
    // The row keeps the ID as the contents spell it ("Send.htm"), although the document was stored
    // under "send.htm".
    EXPECT_EQ(search->ResultList->GetItemID(search->lvResult->Items->Item[1]), "Send.htm");
    // The first sub-item holds text from the found topic around the hit.
    EXPECT_NE(AnsiString(search->lvResult->Items->Item[1]->SubItems->Strings[0]).Pos("mail goes"), 0);
    EXPECT_TRUE(search->aStart->Enabled);
    EXPECT_FALSE(search->aStop->Enabled);
    SaveFormShot(search, "HelpSearch");

    // The chosen row: its topic in the main window, added to the history.
    search->ResultList->EnterID("Send.htm");
    EXPECT_NE(viewer.Shown().Pos("SMTP"), 0);
    EXPECT_EQ(main->LabelTitle->Caption, "送信");
    // A topic entered from a result row adds one entry to the history, here the only one.
    EXPECT_EQ(main->Browser->History->Count, 1);
}

// The root line of the contents has no file name. Its empty ID therefore names both the tree's
// first node and the start document <LNPID:>.
TEST(HelpViewer, TheRootTopicHasItsTitleAndItsCaptionInTheSearchRows) {
    TempDir dir;
    Viewer viewer(dir, {WriteViewerProject(dir)});
    TMain* main = viewer.main;
    TSearch* search = viewer.search;
    main->Show();
    // The start page is the root topic (the empty ID): its node is
    // selected and its caption is the title line.
    EXPECT_NE(viewer.Shown().Pos("Welcome"), 0);
    EXPECT_EQ(main->LabelTitle->Caption, "Sample");
    TTreeView* tree = main->Browser->TreeView;
    ASSERT_NE(tree->Selected, nullptr);
    EXPECT_EQ(tree->Selected->Text, "Sample");
    // An empty ID gives the root caption; an ID outside the contents gives an empty caption rather
    // than an error.
    EXPECT_EQ(main->Browser->GetTopicCaption(""), "Sample");
    EXPECT_EQ(main->Browser->GetTopicCaption("nothing.htm"), "");
    SaveFormShot(main, "HelpStartTitle");

    // A click on another node after that still shows its topic.
    tree->Selected = tree->Items->Item[1];
    // The tree reports a selection after its change delay.
    ASSERT_TRUE(WaitFor([&] { return AnsiString(main->LabelTitle->Caption) == "はじめに"; }));
    EXPECT_NE(viewer.Shown().Pos("Mail is sent"), 0);
    EXPECT_EQ(main->LabelTitle->Caption, "はじめに");

    main->aSearchAll->Execute();
    // Only the start page holds "Welcome", so exactly one row comes back, and it is the root's.
    search->StartSearch("Welcome", false);
    RunSearch(search);
    ASSERT_EQ(search->lvResult->Items->Count, 1);
    EXPECT_EQ(search->lvResult->Items->Item[0]->Caption, "Sample");
    // The root row's ID is empty, the same as the start page's topic ID.
    EXPECT_EQ(search->ResultList->GetItemID(search->lvResult->Items->Item[0]), "");
    SaveFormShot(search, "HelpSearchRoot");
    // Chosen, the row shows the start page again under its title.
    search->ResultList->EnterID("");
    EXPECT_NE(viewer.Shown().Pos("Welcome"), 0);
    EXPECT_EQ(main->LabelTitle->Caption, "Sample");
    // The only box: the scan's word on the contents topic without a page.
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_NE(Dialogs().Last().text.Pos("nodoc.htm"), 0);
}

// An empty word is not refused. The search runs and reports zero hits.
TEST(HelpViewer, SearchWithAnEmptyWordEndsWithNoHit) {
    TempDir dir;
    Viewer viewer(dir, {WriteViewerProject(dir)});
    TSearch* search = viewer.search;
    viewer.main->Show();
    search->Show();
    char enter = '\r';
    search->edSearchWordKeyPress(search->edSearchWord, enter);
    // The key handler sets the key to 0 once it has taken the Return, so it is not handled any
    // further.
    EXPECT_EQ(enter, 0);
    RunSearch(search);
    EXPECT_EQ(search->StatusBar->SimpleText, "検索が終了しました:0件見つかりました。");
    EXPECT_EQ(search->lvResult->Items->Count, 0);
}

// aStop comes straight after StartSearch, before any event or synchronise call has let the job
// report. The job is therefore dropped and Searcher is null at once.
TEST(HelpViewer, StopDropsAJobThatHasNotRun) {
    TempDir dir;
    Viewer viewer(dir, {WriteViewerProject(dir)});
    TSearch* search = viewer.search;
    search->Show();
    search->StartSearch("mail", true);
    search->aStop->Execute();
    EXPECT_EQ(search->Searcher, nullptr);
    EXPECT_TRUE(search->aStart->Enabled);
    EXPECT_FALSE(search->aStop->Enabled);
    // Twenty rounds give queued calls from the job a chance to arrive. An empty status line and no
    // rows show that none did.
    for (int i = 0; i < 20; ++i) CheckSynchronize(10);
    EXPECT_EQ(search->StatusBar->SimpleText, "");
    EXPECT_EQ(search->lvResult->Items->Count, 0);
}

// The project is removed after the viewer has opened it. StartSearch then fails up front with one
// box, no job is left running, and Start stays enabled.
TEST(HelpViewer, SearchOnAProjectThatCannotBeReadSaysSo) {
    TempDir dir;
    const std::string project = WriteViewerProject(dir);
    Viewer viewer(dir, {project});
    winfs::RemoveFile(project);
    viewer.search->StartSearch("mail", false);
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_NE(Dialogs().Last().text.Pos("検索できません"), 0);
    EXPECT_EQ(viewer.search->Searcher, nullptr);
    EXPECT_TRUE(viewer.search->aStart->Enabled);
}

// The argument is the screen width. At 1280 the main window moves to 0 and widens to 1280 - 367 =
// 913, and the 367-wide search window fills the rest, taking the main window's top and height.
TEST(HelpViewer, ChoosingAHitDocksTheWindowsSideBySide) {
    TempDir dir;
    Viewer viewer(dir, {WriteViewerProject(dir)});
    TMain* main = viewer.main;
    TSearch* search = viewer.search;
    main->SetBounds(100, 50, 700, 500);
    search->DockBesideMain(1280);
    EXPECT_EQ(main->Left, 0);
    EXPECT_EQ(main->Width, 913);
    EXPECT_EQ(search->Left, 913);
    EXPECT_EQ(search->Width, 367);
    EXPECT_EQ(search->Top, 50);
    EXPECT_EQ(search->Height, 500);

    // At 800 the main window keeps its 700 width. The search window is placed at 800 - 367 = 433,
    // over the right part of the main window.
    main->SetBounds(100, 60, 700, 400);
    search->DockBesideMain(800);
    EXPECT_EQ(main->Left, 0);
    EXPECT_EQ(main->Width, 700);
    EXPECT_EQ(search->Left, 800 - 367);
    EXPECT_EQ(search->Top, 60);
    EXPECT_EQ(search->Height, 400);
}

TEST(HelpViewer, FindInPageSearchesThePageEvenFromTheTree) {
    TempDir dir;
    Viewer viewer(dir, {WriteViewerProject(dir)});
    TMain* main = viewer.main;
    main->Show();
    main->Browser->CppWebBrowser->FollowLink("send.htm");
    main->Browser->TreeView->SetFocus();
    // The callback answers the modal input box by filling in the word and pressing OK. Returning 0
    // ends the modal loop.
    Dialogs().AnswerModal([](TForm* form) {
        TInputStrQuery* query = dynamic_cast<TInputStrQuery*>(form);
        if (!query) return 0;
        query->Edit->Text = "SMTP";
        query->ButtonOK->Click();
        return 0;
    });
    main->MSearchPage->Click();
    // Exactly one modal form was shown, which was the input box. The word found is selected in the
    // page, and the focus moves there from the tree.
    EXPECT_EQ(Dialogs().ModalForms().size(), 1u);
    EXPECT_EQ(main->Browser->CppWebBrowser->SelectedText(), "SMTP");
    EXPECT_TRUE(main->Browser->CppWebBrowser->Focused());
    EXPECT_EQ(Dialogs().Count(), 0u);
}

// DeclaringShiftJIS is the test helper's transform of the topic page. The saved file must equal it
// byte for byte and name Shift_JIS as its charset.
TEST(HelpViewer, SaveAsWritesThePageOnDisplay) {
    TempDir dir;
    Viewer viewer(dir, {WriteViewerProject(dir)});
    TMain* main = viewer.main;
    main->Show();
    main->Browser->CppWebBrowser->FollowLink("send.htm");
    Dialogs().AnswerFile(AnsiString(dir.file("saved.htm")));
    main->MSaveAs->Click();
    EXPECT_EQ(ReadFile(dir.file("saved.htm")), DeclaringShiftJIS(ReadFile(main->Browser->TopicPage.std())));
    EXPECT_NE(ReadFile(dir.file("saved.htm")).find("charset=Shift_JIS"), std::string::npos);
    EXPECT_NE(ReadFile(dir.file("saved.htm")).find("SMTP"), std::string::npos);
    // A folder that cannot be written: the failure is told.
    Dialogs().AnswerFile(AnsiString(dir.file("no/such/folder/x.htm")));
    main->aSaveAsExecute(nullptr);
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_NE(Dialogs().Last().text.Pos("保存できません"), 0);
}

TEST(HelpViewer, VersionDialogShowsTheProgramsVersionBlock) {
    // The version block is read while the dialog is being built, so the program path is set only
    // around the constructor.
    TMiniAbout::ProgramFile = CORVANE_HELP_EXE;
    TMiniAbout* about = new TMiniAbout(nullptr);
    TMiniAbout::ProgramFile = "";
    EXPECT_EQ(about->Caption, "バージョン情報");
    EXPECT_EQ(about->LabelSoftName->Caption, "Lantern");
    EXPECT_EQ(about->LabelVersionNum->Caption, "1.0.0.0");
    EXPECT_EQ(about->LabelOS->Caption, "Corvane ヘルプビューア");
    EXPECT_EQ(about->LabelVersion->Caption, "Version");
    EXPECT_TRUE(about->ButtonClose->Default);
    // Every text whole inside the panel's bevel, one line below the other,
    // and the panel and the button inside the dialog.
    const int inner = about->PanelAbout->BevelWidth;
    TLabel* lines[] = {about->LabelSoftName, about->LabelVersion, about->LabelOS,
                       about->LabelMaker,    about->LabelEMail,   about->LabelURL};
    for (TLabel* l : lines) {
        EXPECT_GE(l->Left, inner) << AnsiString(l->Name).std();
        EXPECT_LE(l->Left + l->Width, about->PanelAbout->ClientWidth - inner) << AnsiString(l->Name).std();
        EXPECT_LE(l->Top + l->Height, about->PanelAbout->ClientHeight - inner) << AnsiString(l->Name).std();
    }
    // Each line starts at or below the bottom of the line above it, so no two overlap.
    for (size_t i = 1; i < sizeof lines / sizeof *lines; ++i)
        EXPECT_GE(lines[i]->Top, lines[i - 1]->Top + lines[i - 1]->Height) << i;
    EXPECT_LE(about->LabelVersionNum->Left + about->LabelVersionNum->Width, about->PanelAbout->ClientWidth - inner);
    EXPECT_LE(about->PanelAbout->Left + about->PanelAbout->Width, about->ClientWidth);
    EXPECT_LE(about->PanelAboutBase->Top + about->PanelAboutBase->Height, about->ButtonClose->Top);
    EXPECT_LE(about->ButtonClose->Top + about->ButtonClose->Height, about->ClientHeight);
    EXPECT_GE(about->ClientWidth, 329);
    EXPECT_GE(about->ClientHeight, 168);
    SaveFormShot(about, "HelpMiniAbout");
    delete about;
}

// Runs the whole start with only the program path and no Help/index.lnd beside it. RuntimeFolder
// keeps whatever the run writes under the state folder inside the test's own folder.
TEST(HelpViewer, NoArgumentAndNoDefaultProjectEndsWithAMessage) {
    RuntimeFolder runtime;
    TempDir dir;
    AnsiString savedExe = Application->ExeName;
    Application->ExeName = AnsiString(dir.file("Help.EXE"));
    TCommandLine::SetArguments({dir.file("Help.EXE")});
    EXPECT_EQ(RunHelp(), 0);
    TCommandLine::SetArguments({});
    Application->ExeName = savedExe;
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text, "実行時引数がないか、ファイルが見つかりません");
    EXPECT_EQ(Dialogs().Last().caption, "");
    EXPECT_EQ(Dialogs().Last().flags, MB_ICONINFORMATION);
    // No main window was created.
    EXPECT_EQ(Main, nullptr);
}

// Reads the help project that ships with the source. It then opens it in the viewer and follows
// links from the top page.
TEST(HelpViewer, TheShippedProjectHoldsTheTopicsOfTheHelpCommands) {
    const std::string shipped = std::string(CORVANE_SOURCE_DIR) + "/help/Help/index.lnd";
    TLNP project{AnsiString(shipped)};
    EXPECT_EQ(project.SoftwareName, "Corvane");
    const char* named[] = {"topmain.htm",         "topgroup.htm",        "sc_accountmanager.htm",
                           "sc_addaccount.htm",   "sc_creategroup.htm",  "sc_createmail.htm",
                           "sc_deadmanager.htm",  "sc_groupmanager.htm", "sc_logviewer.htm",
                           "sc_setto.htm",        "sc_tageditor.htm",    "sc_tempmanager.htm"};
    for (const char* id : named) EXPECT_TRUE(project.IsTopicID(id)) << id;
    // Every contents topic, the start page too, has its document.
    TStringList ids;
    // Each contents ID, the empty root ID included, must give at least one line of document data.
    project.GetTopicIDs(&ids);
    for (int i = 0; i < ids.Count; ++i) {
        TStringList data;
        project.GetTopicData(ids.Strings[i], &data);
        EXPECT_GT(data.Count, 0) << AnsiString(ids.Strings[i]).c_str();
    }
    EXPECT_EQ(Dialogs().Count(), 0u);

    TempDir dir;
    Viewer viewer(dir, {shipped});
    viewer.main->Show();
    EXPECT_NE(viewer.Shown().Pos("Corvane"), 0);
    viewer.main->Browser->CppWebBrowser->FollowLink("topmain.htm");
    viewer.main->Browser->CppWebBrowser->FollowLink("sc_addaccount.htm");
    EXPECT_EQ(viewer.main->LabelTitle->Caption, "アカウントの追加");
    EXPECT_EQ(Dialogs().Count(), 0u);
    SaveFormShot(viewer.main, "HelpShipped");
}

// The left pane starts at 190 pixels. Dragging the bar 50 pixels right makes it 240, and both the
// pane and the bar edge follow.
TEST(HelpViewer, TheSplitterMovesTheEdgeOfTheContentsPane) {
    TempDir dir;
    Viewer viewer(dir, {WriteViewerProject(dir)});
    TMain* main = viewer.main;
    main->Show();
    ProcessEvents();
    TSplitter* bar = main->Splitter1;
    EXPECT_EQ(main->PanelLeft->Width, 190);
    // Dragged with the mouse, through the window system.
    QWindow* window = main->Widget()->windowHandle();
    // The bar's centre is worked out again each time, because the bar moves with the drag.
    auto barCentre = [&] { return bar->Widget()->mapTo(main->Widget(), bar->Widget()->rect().center()); };
    QPoint at = barCentre();
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseMove(window, at + QPoint(50, 0));
    EXPECT_EQ(main->PanelLeft->Width, 240);
    EXPECT_EQ(bar->Left, 240);
    // A drag 1000 pixels to the left stops at the pane's minimum of 30 and does not go below.
    QTest::mouseMove(window, at + QPoint(-1000, 0));
    EXPECT_EQ(main->PanelLeft->Width, 30);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at + QPoint(-1000, 0));
    at = barCentre();
    // After the button is released, a plain mouse move over the bar no longer resizes the pane.
    QTest::mouseMove(window, at + QPoint(70, 0));
    EXPECT_EQ(main->PanelLeft->Width, 30);
}

// Ctrl+S in the main window opens the search. Esc closes only the window whose field or page has
// the focus.
TEST(HelpViewer, ShortcutsOpenTheSearchAndEscCloses) {
    TempDir dir;
    Viewer viewer(dir, {WriteViewerProject(dir)});
    TMain* main = viewer.main;
    main->Show();
    main->Browser->CppWebBrowser->SetFocus();
    PressKey(main, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(viewer.search->Visible);
    PressKey(viewer.search->edSearchWord, Qt::Key_Escape);
    EXPECT_FALSE(viewer.search->Visible);
    main->Browser->CppWebBrowser->SetFocus();
    PressKey(main, Qt::Key_Escape);
    EXPECT_FALSE(main->Visible);
}

// The search window open behind the main window: Ctrl+S brings it to the
// front with the keys, its word field taking what is typed, and Esc then
// closes the search window alone. Keys go where the keyboard sends them,
// to the window with the focus.
TEST(HelpViewer, CtrlSBringsTheSearchWindowFromBehindWithTheKeys) {
    TempDir dir;
    Viewer viewer(dir, {WriteViewerProject(dir)});
    TMain* main = viewer.main;
    main->Show();
    main->aSearchAll->Execute();
    ASSERT_TRUE(viewer.search->Visible);
    // Giving the result list the focus first means the search window has its own focused control
    // when it comes back to the front.
    viewer.search->lvResult->SetFocus();
    WindowOf(main)->requestActivate();
    ASSERT_TRUE(WaitFor([&] { return QGuiApplication::focusWindow() == WindowOf(main); }, 5000));
    main->Browser->CppWebBrowser->SetFocus();
    // Sent through the window system, so it reaches the focused main window as a real key press
    // would.
    UserKey(main, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&] { return QGuiApplication::focusWindow() == WindowOf(viewer.search); }, 5000));
    // The letters go to whatever window has the focus now, which shows the search window took the
    // keyboard.
    for (char c : std::string("mail")) QTest::keyClick(QGuiApplication::focusWindow(), c);
    EXPECT_EQ(viewer.search->edSearchWord->Text, "mail");
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
    EXPECT_FALSE(viewer.search->Visible);
    EXPECT_TRUE(main->Visible);
}

}  // namespace

namespace {

// A mouse drag in a tree view, through its window, from one point of the
// view's inside to another.
void DragIn(TTreeView* tree, QPoint from, QPoint to) {
    // QTest events on a QWindow use that window's coordinates, so both points are mapped from the
    // tree's viewport to its top-level widget.
    QWidget* inside = ViewportOf(tree);
    QWidget* top = inside->window();
    QWindow* window = top->windowHandle();
    const QPoint a = inside->mapTo(top, from), b = inside->mapTo(top, to);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, a);
    // Eight intermediate moves, each a further eighth of the way, so the press turns into a drag
    // and not a click.
    for (int i = 1; i <= 8; ++i) QTest::mouseMove(window, a + (b - a) * i / 8);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, b);
    ProcessEvents();
}

}  // namespace

// Drags that start in the blank part of the contents tree tell the user
// nothing and leave the page shown.
TEST(HelpViewer, DragsInTheBlankPartOfTheContentsSayNothing) {
    // The drags start and end below the three-line contents, where there is no node to select.
    TempDir dir;
    Viewer viewer(dir, {WriteViewerProject(dir)});
    TMain* main = viewer.main;
    main->Show();
    ProcessEvents();
    Dialogs().Clear();
    TTreeView* tree = main->Browser->TreeView;
    ASSERT_GT(tree->Items->Count, 0);
    const AnsiString shown = viewer.Shown();
    // Changes of the selection reach the viewer at once, not after a pause.
    tree->ChangeDelay = 0;
    QWidget* inside = ViewportOf(tree);
    // The viewport must be distinct from the tree widget; otherwise the mapped points would not
    // fall inside the tree's item area.
    ASSERT_NE(inside, tree->Widget());
    const QPoint blank(inside->width() / 2, inside->height() - 8);
    const QPoint blank2(inside->width() / 2 + 30, inside->height() - 40);
    DragIn(tree, blank, blank2);
    DragIn(tree, blank2, blank);
    EXPECT_EQ(Dialogs().Count(), 0u);
    // On failure, prints the text of each box that was shown.
    for (const ShownMessageBox& box : Dialogs().Shown()) ADD_FAILURE() << box.text.std();
    EXPECT_EQ(viewer.Shown().std(), shown.std());
}
