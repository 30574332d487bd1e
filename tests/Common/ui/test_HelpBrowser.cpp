// The help browser: a host window with the browser pane and the contents
// tree, the sample project of HelpTestSupport.h, real widgets offscreen.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "ExtCtrls.h"
#include "FileDescriptors.h"
#include "FileSystem.h"
#include "HelpTestSupport.h"
#include "HelpWebBrowserForm.h"
#include "QtText.h"
#include "IDTVHelpContents.h"
#include "InputStrQueryForm.h"
#include "ShellApi.h"
#include "SysUtils.h"
#include "UnitLNP.h"

namespace {

// Builds one string of every line in the list, each followed by a blank, so an empty list gives an
// empty string; link() uses it only in its failure message.
std::string Join(TStrings* list) {
    std::string s;
    for (int i = 0; i < list->Count; ++i) s += list->Strings[i].std() + " ";
    return s;
}

// Plain byte search on the std form of the text: no case folding and no regard for markup, and an
// empty part always matches.
bool Contains(const AnsiString& text, const std::string& part) { return text.std().find(part) != std::string::npos; }

// Records what the shell would open.
struct ShellRecorder {
    // The file argument of each shell open request, in call order; the other three arguments are
    // dropped.
    std::vector<std::string> opened;
    // Installs an opener that records the file and returns true, so the browser sees the open as
    // done while nothing outside the test is started.
    ShellRecorder() {
        SetShellOpener([this](const AnsiString&, const AnsiString& file, const AnsiString&, const AnsiString&) {
            opened.push_back(file.std());
            return true;
        });
    }
    // Puts back a default-constructed opener, so tests after this one don't write into a recorder
    // that no longer exists.
    ~ShellRecorder() { SetShellOpener(ShellOpener()); }
};

// A window like the help viewer's: the tree at the left, the topic pane
// at the right.
class HelpBrowserTest : public ::testing::Test {
protected:
    // Points Application->ExeName at Help.EXE inside the temp folder, so the default project
    // (Help/Index.lnd beside the program, see the default-project tests) is looked up there. It
    // then builds a 640x420 host: a 190-wide left panel aligned left for the tree and a right
    // panel filling the rest for the topic pane. Finally it writes the sample project and keeps
    // its path for open().
    HelpBrowserTest() : host(new TForm(nullptr)) {
        // Kept so the destructor can put the global name back for the next test.
        savedExe = Application->ExeName;
        Application->ExeName = AnsiString(dir.file("Help.EXE"));
        host->ClientWidth = 640;
        host->ClientHeight = 420;
        left = new TPanel(host);
        left->Name = "PanelLeft";
        left->Caption = "";
        left->SetBounds(0, 0, 190, 420);
        left->Parent = host;
        left->Align = alLeft;
        right = new TPanel(host);
        right->Name = "PanelRight";
        right->Caption = "";
        right->SetBounds(190, 0, 450, 420);
        right->Parent = host;
        right->Align = alClient;
        // The host is shown before any browser is made, which is what lets the later Showing
        // checks and the window grab see real widgets.
        host->Show();
        project = WriteHelpProject(dir);
    }
    // The browser goes first, while the panels it was placed on still exist. A test that deletes
    // the browser itself must null the field or assign a new one before this runs.
    ~HelpBrowserTest() override {
        delete browser;
        delete host;
        Application->ExeName = savedExe;
    }
    // The browser puts its topic pane into the right panel and its tree into the left one. The
    // three lambdas record each back/forward state report into states, pass the script handler
    // through, and collect every reported caption into titles. An empty projectFile makes the
    // browser fall back to its default project.
    THelpWebBrowser* make(const std::string& projectFile, TExecScriptEvent onScript = nullptr) {
        return new THelpWebBrowser(
            host, right, left, nullptr, AnsiString(projectFile), "",
            [this](bool back, bool forward) { states.push_back({back, forward}); }, std::move(onScript),
            [this](const AnsiString& caption) { titles.push_back(caption.std()); });
    }
    // Stores the browser in the field so the destructor frees it; a browser from make() alone
    // belongs to the caller, as with second in the temp-file test.
    void open(TExecScriptEvent onScript = nullptr) { browser = make(project, std::move(onScript)); }
    // Oldest entry first: after showing topmain, then sc_addaccount, then sc_send, the vector is
    // in that order.
    std::vector<std::string> history() { return LinesOf(browser->History); }
    // The displayed text, not the source, so text inside a script element is absent from it.
    AnsiString shown() { return browser->CppWebBrowser->DocumentText(); }
    // The link of the page shown whose href ends with the text.
    AnsiString link(const std::string& end) {
        TStringList links;
        browser->CppWebBrowser->GetLinks(&links);
        for (int i = 0; i < links.Count; ++i) {
            const std::string s = links.Strings[i].std();
            // The length test comes first because the start offset of compare is unsigned and
            // would wrap for a link shorter than the ending.
            if (s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0)
                return links.Strings[i];
        }
        // A non-fatal failure: the test goes on and the caller receives an empty string.
        ADD_FAILURE() << "no link ending with " << end << " among " << Join(&links);
        return AnsiString();
    }
    // Selecting a node stands in for a click on the tree. The browser acts on it only when the
    // manual clock advances, as the click test shows with an empty history before
    // clock.Advance(50).
    void selectInTree(const char* id) {
        browser->TreeView->Selected = browser->ContentsTree->GetIDNode(id);
    }

    // Temporary folder holding the sample project, the program path and any files the tests write.
    TempDir dir;
    AnsiString savedExe;
    TForm* host;
    TPanel* left;
    TPanel* right;
    std::string project;
    // Null until a test makes one, so the destructor's delete does nothing in tests that never
    // open a browser.
    THelpWebBrowser* browser = nullptr;
    // One (back enabled, forward enabled) pair per report; constructing the browser reports
    // {false, false} once.
    std::vector<std::pair<bool, bool>> states;
    std::vector<std::string> titles;
    // Timers inside the browser fire only on Advance, which makes the delayed handling of tree
    // selections step by step and repeatable.
    ManualTimerHost clock;
};

}  // namespace

// One construction checks where the panes went, the software name, the project and help folder
// read from the project, and the contents tree.
TEST_F(HelpBrowserTest, PanesGoToTheHostAndTheTreeShowsTheContents) {
    open();
    EXPECT_EQ(browser->PanelBase->Parent, right);
    EXPECT_EQ(browser->PanelBase->Align, alClient);
    EXPECT_EQ(browser->TreeView->Parent, left);
    EXPECT_EQ(browser->TreeView->Align, alClient);
    EXPECT_EQ(browser->SoftwareName.std(), std::string("Corvane メール"));
    EXPECT_EQ(browser->ProjectFile.std(), project);
    EXPECT_EQ(browser->HelpFolder.std(), dir.path() + "/Help/");
    TTreeNodes* items = browser->TreeView->Items;
    // ASSERT rather than EXPECT because Item[0] to Item[2] are read below.
    ASSERT_EQ(items->Count, 4);
    EXPECT_EQ(items->Item[0]->Text.std(), std::string("はじめに"));
    EXPECT_EQ(items->Item[1]->Parent, items->Item[0]);
    EXPECT_EQ(items->Item[2]->Text.std(), "Send mail");
    EXPECT_EQ(browser->ContentsTree->KindName.std(), std::string("トピック"));
    EXPECT_TRUE(browser->TreeView->ReadOnly);
    EXPECT_TRUE(browser->TreeView->ShowRoot);
    EXPECT_EQ(states, (std::vector<std::pair<bool, bool>>{{false, false}}));
    EXPECT_TRUE(Dialogs().Shown().empty());
}

// Two browsers share one temp folder and number their topic pages 0 and 1. Deleting one removes
// only its own page, and deleting the last removes the folder.
TEST_F(HelpBrowserTest, TemporaryFilesLiveInAPrivateFolderAndGoWithTheBrowser) {
    open();
    THelpWebBrowser* second = make(project);
    const std::string folder = ExtractFilePath(browser->TopicPage).std();
    EXPECT_EQ(ExtractFileName(browser->TopicPage).std(), "Lantern0.htm");
    EXPECT_EQ(second->TopicPage.std(), folder + "Lantern1.htm");
    EXPECT_EQ(browser->JumpPage.std(), folder + "Jump.htm");
    EXPECT_EQ(browser->TreeFile.std(), folder + "TempTree.dat");
    // Neither beside the program nor beside the project.
    EXPECT_NE(folder, dir.path() + "/");
    EXPECT_NE(folder, browser->HelpFolder.std());
    struct stat st;
    ASSERT_TRUE(winfs::Stat(folder, st));
    // Only the permission bits are compared; 0700 means the owner alone may read, write or enter.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    browser->ShowTopic("topmain.htm", true, true);
    second->ShowTopic("topgroup.htm", false, true);
    EXPECT_TRUE(FileExists(browser->TopicPage));
    EXPECT_TRUE(FileExists(second->TopicPage));
    EXPECT_TRUE(FileExists(browser->TreeFile));
    // The path is copied before delete, because second's members are gone afterwards.
    const AnsiString page = second->TopicPage;
    delete second;
    EXPECT_FALSE(FileExists(page));
    EXPECT_TRUE(FileExists(browser->TopicPage));
    delete browser;
    // Nulled so the fixture destructor does not delete the same browser again.
    browser = nullptr;
    EXPECT_FALSE(winfs::Stat(folder, st));
}

TEST_F(HelpBrowserTest, DefaultProjectIsIndexInTheProgramsHelpFolder) {
    // The default project is looked for in a Help folder beside ExeName, so that folder is made
    // first.
    ASSERT_TRUE(winfs::MakeFolder(dir.file("Help")));
    WriteHelpProject(dir, "Help/Index.lnd");
    browser = make("");
    EXPECT_EQ(browser->ProjectFile.std(), dir.path() + "/Help/Index.lnd");
    EXPECT_EQ(browser->TreeView->Items->Count, 4);
    EXPECT_TRUE(Dialogs().Shown().empty());
}

// A lowercase index.lnd is found too. Once it is removed, the browser still reports the
// capitalised default name and shows one message.
TEST_F(HelpBrowserTest, DefaultProjectNameInAnyLetterCase) {
    ASSERT_TRUE(winfs::MakeFolder(dir.file("Help")));
    WriteHelpProject(dir, "Help/index.lnd");
    browser = make("");
    EXPECT_EQ(browser->ProjectFile.std(), dir.path() + "/Help/index.lnd");
    EXPECT_EQ(browser->TreeView->Items->Count, 4);
    // Not nulled here, because make() on the next lines assigns the field before the destructor
    // could see the old pointer.
    delete browser;
    // Without any, the name the message gives is the default one.
    ASSERT_TRUE(winfs::RemoveFile(dir.file("Help/index.lnd")));
    browser = make("");
    EXPECT_EQ(browser->ProjectFile.std(), dir.path() + "/Help/Index.lnd");
    ASSERT_EQ(Dialogs().Shown().size(), 1u);
}

// A project that is missing leaves an empty tree. ShowTopic on it adds no history and shows no
// second message.
TEST_F(HelpBrowserTest, MissingProjectGivesAMessageAndAnEmptyBrowser) {
    browser = make(dir.file("none.lnd"));
    ASSERT_EQ(Dialogs().Shown().size(), 1u);
    EXPECT_EQ(Dialogs().Shown()[0].text.std(), std::string("ヘルプファイルを読み込めません\n") + dir.file("none.lnd"));
    EXPECT_EQ(browser->TreeView->Items->Count, 0);
    browser->ShowTopic("topmain.htm", true, true);
    EXPECT_TRUE(browser->History->Count == 0);
    EXPECT_EQ(Dialogs().Shown().size(), 1u);
}

TEST_F(HelpBrowserTest, CorruptProjectsGiveClearMessages) {
    // Bytes that are no help project at all: NULs, stray lead bytes.
    WriteFile(dir.file("garbage.lnd"), Bytes("00 FF 81 0D 0A 5B 43 6F 6E 74 65 6E 74 73 5D 0D 0A 82 00 E0 0A 00"));
    // Bytes that form no project give the format message naming the file. An empty topic after
    // that still adds nothing.
    browser = make(dir.file("garbage.lnd"));
    ASSERT_EQ(Dialogs().Shown().size(), 1u);
    EXPECT_EQ(Dialogs().Shown()[0].text.std(),
              std::string("ヘルプファイルの形式が正しくありません\n") + dir.file("garbage.lnd"));
    browser->ShowTopic("", true, true);
    EXPECT_EQ(browser->History->Count, 0);
    delete browser;
    browser = nullptr;
    // A contents line cut short: the tree says so, the node has no topic
    // (a click on it shows nothing), the topics before it still show.
    Dialogs().Clear();
    std::string text = HelpProjectText();
    // 34 is the length of the searched line (2+13+2+2+2+1+12). Cutting it to "0,Group Manager"
    // leaves 2 fields, the count the tree's message reports.
    text.replace(text.find("0,Group Manager,0,1,0,topgroup.htm"), 34, "0,Group Manager");
    WriteFile(dir.file("short.lnd"), text);
    browser = make(dir.file("short.lnd"));
    ASSERT_EQ(Dialogs().Shown().size(), 1u);
    EXPECT_EQ(Dialogs().Shown()[0].text.std(), std::string("TIDTreeView::DispTree　フィールドの個数が不正(2)"));
    EXPECT_EQ(browser->TreeView->Items->Count, 4);
    browser->ShowTopic("sc_send.htm", true, true);
    EXPECT_TRUE(Contains(shown(), "送信"));
    // Item[3] has no topic, so after the timer fires, history still holds only sc_send.htm and
    // that page stays shown.
    browser->TreeView->Selected = browser->TreeView->Items->Item[3];
    clock.Advance(50);
    EXPECT_EQ(LinesOf(browser->History), std::vector<std::string>{"sc_send.htm"});
    EXPECT_TRUE(Contains(shown(), "送信"));
}

TEST_F(HelpBrowserTest, ContentsTopicWithoutDocumentSaysSo) {
    std::string text = HelpProjectText();
    // 20 is the length of "<LNPID:topgroup.htm>". Renaming the document leaves the contents entry
    // topgroup.htm with nothing behind it.
    text.replace(text.find("<LNPID:topgroup.htm>"), 20, "<LNPID:other.htm>");
    WriteFile(dir.file("nodoc.lnd"), text);
    browser = make(dir.file("nodoc.lnd"));
    browser->ShowTopic("topmain.htm", true, true);
    // The topic is in the contents but has no document, which differs from an unknown topic: it
    // gives one message naming the topic, and the start page's text is no longer shown.
    browser->ShowTopic("topgroup.htm", true, true);
    ASSERT_EQ(Dialogs().Shown().size(), 1u);
    EXPECT_EQ(Dialogs().Shown()[0].text.std(),
              std::string("TLNP::GetTopicData\nドキュメントが見つかりません\nTopicID=topgroup.htm"));
    EXPECT_FALSE(Contains(shown(), "最初に"));
    // The browser only reads the project; the file on disk is byte for byte what was written.
    EXPECT_EQ(ReadFile(dir.file("nodoc.lnd")), text);
}

// One call shows the page from the temp topic file, selects the node, reports the caption once and
// adds one history entry.
TEST_F(HelpBrowserTest, ShowTopicShowsThePageSelectsTheNodeAndTellsTheTitle) {
    open();
    browser->ShowTopic("sc_addaccount.htm", true, true);
    EXPECT_TRUE(Contains(shown(), "サーバーを入力します。"));
    EXPECT_EQ(browser->CppWebBrowser->LocationURL.std(), "file://" + browser->TopicPage.std());
    EXPECT_EQ(browser->ContentsTree->GetSelectedID().std(), "sc_addaccount.htm");
    EXPECT_EQ(titles, std::vector<std::string>{"アカウント設定"});
    EXPECT_EQ(history(), std::vector<std::string>{"sc_addaccount.htm"});
    EXPECT_FALSE(browser->Navigating);
    // The tree's report of that selection shows nothing a second time.
    clock.Advance(100);
    EXPECT_EQ(history(), std::vector<std::string>{"sc_addaccount.htm"});
    EXPECT_EQ(titles.size(), 1u);
    // A topic the project does not know changes nothing.
    browser->ShowTopic("nothing.htm", true, true);
    EXPECT_EQ(history(), std::vector<std::string>{"sc_addaccount.htm"});
    EXPECT_TRUE(Contains(shown(), "サーバーを入力します。"));
    EXPECT_TRUE(Dialogs().Shown().empty());
}

TEST_F(HelpBrowserTest, EmptyTopicIsTheStartPage) {
    open();
    // An empty ID means topmain.htm. With the last argument false, no history entry is added, and
    // the timer's report of the selection adds none either.
    browser->ShowTopic("", true, false);
    EXPECT_EQ(browser->ContentsTree->GetSelectedID().std(), "topmain.htm");
    EXPECT_TRUE(Contains(shown(), "最初に"));
    EXPECT_TRUE(history().empty());
    clock.Advance(50);
    EXPECT_TRUE(history().empty());
    delete browser;
    // With a missing project, the empty topic finds no start page and says nothing; the
    // construction message is cleared first so only ShowTopic's output is checked.
    browser = make(dir.file("none.lnd"));
    Dialogs().Clear();
    browser->ShowTopic("", true, true);
    EXPECT_TRUE(history().empty());
    EXPECT_TRUE(Dialogs().Shown().empty());
}

TEST_F(HelpBrowserTest, ScriptSourcesOfThePageAreRewritten) {
    open();
    browser->ShowTopic("topmain.htm", false, false);
    const std::string source = browser->CppWebBrowser->DocumentSource().std();
    // A relative script src is rewritten to an absolute file URL under the topic page's folder,
    // the same lib/menu.js later seen in the saved page.
    EXPECT_NE(source.find("src=\"file://" + ExtractFilePath(browser->TopicPage).std() + "lib/menu.js\""),
              std::string::npos);
    // No script runs: the script's text is not shown either.
    EXPECT_FALSE(Contains(shown(), "var x"));
}

TEST_F(HelpBrowserTest, ClickOnTheTreeShowsItsTopicOnce) {
    open();
    // The click takes effect only after 50 ticks and only once: a further 200 ticks add nothing.
    selectInTree("topgroup.htm");
    EXPECT_TRUE(history().empty());
    clock.Advance(50);
    EXPECT_EQ(history(), std::vector<std::string>{"topgroup.htm"});
    EXPECT_TRUE(Contains(shown(), "last line"));
    clock.Advance(200);
    EXPECT_EQ(history(), std::vector<std::string>{"topgroup.htm"});
}

TEST_F(HelpBrowserTest, TheLastClickAlwaysShowsItsPage) {
    open();
    // A click while the report of ShowTopic's own selection is pending.
    browser->ShowTopic("sc_send.htm", true, true);
    selectInTree("topgroup.htm");
    clock.Advance(50);
    EXPECT_EQ(history(), (std::vector<std::string>{"sc_send.htm", "topgroup.htm"}));
    EXPECT_TRUE(Contains(shown(), "last line"));
    // ShowTopic of the node already selected moves no selection; the next
    // click is not swallowed.
    browser->ShowTopic("topgroup.htm", true, true);
    selectInTree("topmain.htm");
    clock.Advance(50);
    EXPECT_EQ(history().back(), "topmain.htm");
    EXPECT_TRUE(Contains(shown(), "最初にアカウントを設定します。"));
    // Nor after a topic outside the contents (no node to select).
    browser->ShowTopic("popup_note.htm", true, true);
    selectInTree("sc_send.htm");
    clock.Advance(50);
    EXPECT_EQ(history().back(), "sc_send.htm");
    EXPECT_TRUE(Contains(shown(), "送信"));
}

TEST_F(HelpBrowserTest, HistoryStopsAtItsEnds) {
    open();
    // After three shows the index is 2, the last entry, so back is on and forward off.
    for (const char* id : {"topmain.htm", "sc_addaccount.htm", "sc_send.htm"}) browser->ShowTopic(id, true, true);
    clock.Advance(50);
    EXPECT_EQ(states.back(), std::make_pair(true, false));
    browser->GoForward();
    EXPECT_EQ(browser->HistoryIndex, 2);
    browser->GoBack();
    browser->GoBack();
    EXPECT_EQ(browser->HistoryIndex, 0);
    EXPECT_EQ(states.back(), std::make_pair(false, true));
    EXPECT_EQ(browser->ContentsTree->GetSelectedID().std(), "topmain.htm");
    EXPECT_TRUE(Contains(shown(), "最初に"));
    // At index 0 GoBack changes nothing. Moving through history selects nodes, but their timer
    // reports add no entries, so the count stays 3.
    browser->GoBack();
    EXPECT_EQ(browser->HistoryIndex, 0);
    clock.Advance(50);
    EXPECT_EQ(history().size(), 3u);
    browser->GoForward();
    EXPECT_EQ(browser->HistoryIndex, 1);
    EXPECT_EQ(states.back(), std::make_pair(true, true));
    // A new topic after going back drops the newer entries.
    browser->GoBack();
    browser->ShowTopic("topgroup.htm", true, true);
    EXPECT_EQ(history(), (std::vector<std::string>{"topmain.htm", "topgroup.htm"}));
    EXPECT_EQ(states.back(), std::make_pair(true, false));
    EXPECT_TRUE(Dialogs().Shown().empty());
}

TEST_F(HelpBrowserTest, LinksToTopicsShowTheTopicFromTheProject) {
    open();
    browser->ShowTopic("topmain.htm", true, true);
    clock.Advance(50);
    // A file of that name beside the page would not be read.
    WriteFile(ExtractFilePath(browser->TopicPage).std() + "sc_addaccount.htm", "<html><body>decoy</body></html>");
    browser->CppWebBrowser->FollowLink(link("/sc_addaccount.htm"));
    EXPECT_TRUE(Contains(shown(), "サーバーを入力します。"));
    EXPECT_EQ(history(), (std::vector<std::string>{"topmain.htm", "sc_addaccount.htm"}));
    EXPECT_EQ(browser->ContentsTree->GetSelectedID().std(), "sc_addaccount.htm");
    EXPECT_EQ(browser->CppWebBrowser->LocationURL.std(), "file://" + browser->TopicPage.std());
    // "./sc_send.htm", and a topic that is only a data file.
    browser->CppWebBrowser->FollowLink(link("/sc_send.htm"));
    EXPECT_EQ(history().back(), "sc_send.htm");
    browser->GoBack();
    // After GoBack the page is topmain again, whose link leads to a topic that is only a data file
    // with no node.
    browser->CppWebBrowser->FollowLink(link("/popup_note.htm"));
    EXPECT_EQ(history().back(), "popup_note.htm");
    EXPECT_TRUE(Contains(shown(), "A note outside the contents."));
    // A Japanese page name with a blank survives the link's way through
    // the control.
    browser->ShowTopic("sc_send.htm", true, true);
    // The suffix match avoids spelling the blank or its encoded form; the history entry keeps the
    // blank as is.
    browser->CppWebBrowser->FollowLink(link("目次.htm"));
    EXPECT_EQ(history().back(), std::string("ヘルプ 目次.htm"));
    EXPECT_TRUE(Contains(shown(), "全体の目次"));
    EXPECT_TRUE(Dialogs().Shown().empty());
}

TEST_F(HelpBrowserTest, AClickOnALinkInThePageIsRouted) {
    open();
    browser->ShowTopic("topmain.htm", true, true);
    QTextBrowser* view = browser->CppWebBrowser->View();
    // The widget gets a size and layout is run before cursorRect, so the computed point lies on
    // the laid-out text.
    view->resize(450, 380);
    ProcessEvents();
    QTextCursor hit = view->document()->find(ToQString("アカウントを設定"));
    ASSERT_FALSE(hit.isNull());
    QTextCursor inside(view->document());
    // Two characters into the found run, so the click point falls inside the link rather than on
    // its edge.
    inside.setPosition(hit.selectionStart() + 2);
    const QPoint at = view->cursorRect(inside).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &release);
    // A real press and release on the viewport is routed like FollowLink: one new history entry
    // and the topic's page.
    EXPECT_EQ(history(), (std::vector<std::string>{"topmain.htm", "sc_addaccount.htm"}));
    EXPECT_TRUE(Contains(shown(), "サーバーを入力します。"));
}

TEST_F(HelpBrowserTest, WebAndMailLinksOpenOutsideAndNeverInThePane) {
    ShellRecorder shell;
    open();
    browser->ShowTopic("topmain.htm", true, true);
    const AnsiString before = shown();
    browser->CppWebBrowser->FollowLink(link("www.example.com/"));
    browser->CppWebBrowser->FollowLink(link("support@example.com"));
    browser->CppWebBrowser->Navigate("https://example.com/page.htm");
    EXPECT_EQ(shell.opened, (std::vector<std::string>{"http://www.example.com/", "mailto:support@example.com",
                                                      "https://example.com/page.htm"}));
    // The pane, location and history are all unchanged, and no message is shown.
    EXPECT_EQ(shown().std(), before.std());
    EXPECT_EQ(browser->CppWebBrowser->LocationURL.std(), "file://" + browser->TopicPage.std());
    EXPECT_EQ(history().size(), 1u);
    EXPECT_TRUE(Dialogs().Shown().empty());
}

TEST_F(HelpBrowserTest, LinksOutsideTheProjectGiveAMessageAndNothingElse) {
    ShellRecorder shell;
    open();
    browser->ShowTopic("topmain.htm", true, true);
    clock.Advance(50);
    const AnsiString before = shown();
    const AnsiString outside = link("/etc/passwd");
    EXPECT_EQ(outside.std(), "file:///etc/passwd");
    struct Case {
        AnsiString url;
    } cases[] = {{outside}, {link("ftp://example.com/x")}, {"/etc/hosts"}, {"C:\\Windows\\win.ini"}};
    for (const Case& c : cases) browser->CppWebBrowser->FollowLink(c.url);
    // A second argument of false still adds a history entry, so the following check sees two.
    browser->ShowTopic("sc_addaccount.htm", false, true);
    browser->CppWebBrowser->FollowLink(link("/missing_page.htm"));
    // Five messages: the four cases plus the missing page. The shell is never asked, and no text
    // of the outside file reaches the pane.
    ASSERT_EQ(Dialogs().Shown().size(), 5u);
    EXPECT_EQ(Dialogs().Shown()[0].text.std(),
              std::string("リンク先はこのヘルプのトピックではないため、表示できません\nfile:///etc/passwd"));
    EXPECT_EQ(Dialogs().Shown()[1].text.std(),
              std::string("リンク先はこのヘルプのトピックではないため、表示できません\nftp://example.com/x"));
    EXPECT_TRUE(shell.opened.empty());
    EXPECT_EQ(history(), (std::vector<std::string>{"topmain.htm", "sc_addaccount.htm"}));
    EXPECT_EQ(browser->CppWebBrowser->LocationURL.std(), "file://" + browser->TopicPage.std());
    EXPECT_FALSE(Contains(shown(), "root:"));
}

TEST_F(HelpBrowserTest, AnchorsOfThePageStayOnThePage) {
    open();
    browser->ShowTopic("topmain.htm", true, true);
    const AnsiString anchor = link("#later");
    // An anchor on the same page resolves against the temp topic file. Both its full and bare
    // forms leave history at one entry.
    EXPECT_EQ(anchor.std(), "file://" + browser->TopicPage.std() + "#later");
    browser->CppWebBrowser->FollowLink(anchor);
    browser->CppWebBrowser->FollowLink("#later");
    EXPECT_EQ(history().size(), 1u);
    EXPECT_TRUE(Contains(shown(), "最初に"));
    // An anchor of another page is that page's topic.
    browser->CppWebBrowser->FollowLink("sc_send.htm#top");
    EXPECT_EQ(history().back(), "sc_send.htm");
    EXPECT_TRUE(Dialogs().Shown().empty());
}

TEST_F(HelpBrowserTest, ScriptLinksGoToTheHost) {
    std::vector<std::string> scripts;
    // With a handler set, the script text after the link's scheme is passed to it and nothing is
    // shown.
    open([&](const AnsiString& script) { scripts.push_back(script.std()); });
    browser->ShowTopic("topmain.htm", true, true);
    browser->CppWebBrowser->FollowLink(link("ShowTip(1)"));
    EXPECT_EQ(scripts, std::vector<std::string>{"ShowTip(1)"});
    EXPECT_TRUE(Dialogs().Shown().empty());
    delete browser;
    browser = nullptr;

    open();
    browser->ShowTopic("topmain.htm", true, true);
    // Without a handler, the same kind of link shows one message and adds no history.
    browser->CppWebBrowser->FollowLink("script:ShowTip(2)");
    ASSERT_EQ(Dialogs().Shown().size(), 1u);
    EXPECT_EQ(Dialogs().Shown()[0].text.std(),
              "THelpWebBrowser::CppWebBrowser1BeforeNavigate2 \nExecScriptaが割り当てられていません。");
    EXPECT_EQ(history().size(), 1u);
}

TEST_F(HelpBrowserTest, CaptionsOfTopics) {
    open();
    // Lookup by ID ignores case. A topic outside the contents and an unknown ID both give an empty
    // caption without a message.
    EXPECT_EQ(browser->GetTopicCaption("sc_addaccount.htm").std(), std::string("アカウント設定"));
    EXPECT_EQ(browser->GetTopicCaption("SC_SEND.HTM").std(), "Send mail");
    EXPECT_EQ(browser->GetTopicCaption("popup_note.htm").std(), "");
    EXPECT_EQ(browser->GetTopicCaption("nothing.htm").std(), "");
    EXPECT_TRUE(Dialogs().Shown().empty());
}

TEST_F(HelpBrowserTest, PanesGoBackToTheFormWhenItGoes) {
    open();
    browser->ShowTopic("topmain.htm", true, true);
    TPanel* base = browser->PanelBase;
    delete browser;
    browser = nullptr;
    // Deleting the browser takes its controls out of both host panels; base is only read, never
    // used afterwards.
    EXPECT_EQ(right->ControlCount, 0);
    EXPECT_EQ(left->ControlCount, 0);
    (void)base;
}

TEST_F(HelpBrowserTest, Shot) {
    open();
    browser->ShowTopic("topmain.htm", true, true);
    clock.Advance(50);
    ProcessEvents();
    SaveFormShot(host, "HelpBrowser");
    // The picture: the contents at the left, the topic's page at the right,
    // each drawn (more than one colour) in the host's size.
    EXPECT_TRUE(browser->TreeView->Showing);
    EXPECT_EQ(browser->TreeView->Parent, left);
    EXPECT_TRUE(browser->PanelBase->Showing);
    EXPECT_EQ(browser->PanelBase->Parent, right);
    EXPECT_TRUE(Contains(shown(), "最初に"));
    const QImage picture = host->Widget()->grab().toImage();
    ASSERT_EQ(picture.size(), QSize(640, 420));
    // Samples every second pixel in both directions within the column range and counts distinct
    // colours. More than two means something was drawn, not one flat fill.
    auto colours = [&](int x0, int x1) {
        std::set<QRgb> seen;
        for (int y = 0; y < picture.height(); y += 2)
            for (int x = x0; x < x1; x += 2) seen.insert(picture.pixel(x, y));
        return seen.size();
    };
    // 0 to 190 is the left panel with the tree, and 190 to 640 the right panel with the page.
    EXPECT_GT(colours(0, 190), 2u);
    EXPECT_GT(colours(190, 640), 2u);
}

TEST_F(HelpBrowserTest, SaveAsWritesThePageShown) {
    open();
    browser->ShowTopic("topmain.htm", true, true);
    const std::string target = dir.file("saved.htm");
    Dialogs().AnswerFile(AnsiString(target));
    browser->SaveAs();
    ASSERT_EQ(Dialogs().FilePickers().size(), 1u);
    EXPECT_TRUE(Dialogs().FilePickers()[0].save);
    // The page as shown, saying that it is Shift_JIS.
    EXPECT_EQ(ReadFile(target), DeclaringShiftJIS(ReadFile(browser->TopicPage.std())));
    EXPECT_EQ(ReadFile(target).find("<html><head>\r\n<meta http-equiv=\"Content-Type\" "
                                    "content=\"text/html; charset=Shift_JIS\"><title>はじめに</title>"),
              0u);
    EXPECT_NE(ReadFile(target).find("/lib/menu.js\""), std::string::npos);
    // Cancelled: nothing written; a place that cannot be written: a message.
    Dialogs().CancelFile();
    // The cancelled picker writes nothing and shows nothing; only the folder that doesn't exist
    // gives the one message.
    browser->SaveAs();
    Dialogs().AnswerFile(AnsiString(dir.file("gone/saved.htm")));
    browser->SaveAs();
    ASSERT_EQ(Dialogs().Shown().size(), 1u);
    EXPECT_EQ(Dialogs().Shown()[0].text.std(), std::string("ファイルを保存できません\n") + dir.file("gone/saved.htm"));
}

TEST(HelpPageSave, ThePageSaysItIsShiftJISOnceWhereverItsHeadIs) {
    const std::string decl = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">";
    struct Case {
        std::string page, saved;
    };
    // The declaration goes after the first real head tag, attributes kept. Failing that it goes
    // after <html>, and with neither it is prepended with CRLF after it.
    for (const Case& c : std::vector<Case>{
             {"<HTML><HEAD><TITLE>x</TITLE></HEAD></HTML>", "<HTML><HEAD>\r\n" + decl + "<TITLE>x</TITLE></HEAD></HTML>"},
             {"<html lang=\"ja\"><head id=\"h\"><title>表</title>", "<html lang=\"ja\"><head id=\"h\">\r\n" + decl + "<title>表</title>"},
             // <header> is no head; the document's opening takes it.
             {"<html><body><header>見出し</header></body></html>",
              "<html>\r\n" + decl + "<body><header>見出し</header></body></html>"},
             {"<p>ソース</p>", decl + "\r\n<p>ソース</p>"},
             // Declared by the page itself, in either form: kept byte for byte.
             {"<html><head><meta charset=\"EUC-JP\"></head></html>", "<html><head><meta charset=\"EUC-JP\"></head></html>"},
             {"<html><head><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; CHARSET=x-sjis\"></head>",
              "<html><head><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; CHARSET=x-sjis\"></head>"},
         })
        EXPECT_EQ(DeclaringShiftJIS(c.page), c.saved) << c.page;
}

TEST_F(HelpBrowserTest, PrintGoesToThePrinterChosen) {
    open();
    browser->ShowTopic("sc_addaccount.htm", true, true);
    PrintDialogChoice answer;
    answer.FileName = AnsiString(dir.file("page.pdf"));
    Dialogs().AnswerPrint(answer);
    browser->Print();
    EXPECT_EQ(Dialogs().PrintDialogs().size(), 1u);
    // The chosen file name makes the print land in a file, whose first five bytes are checked.
    EXPECT_EQ(ReadFile(dir.file("page.pdf")).substr(0, 5), "%PDF-");
    Dialogs().CancelPrint();
    // A cancelled print dialog still counts as a dialog shown but gives no message.
    browser->Print();
    EXPECT_EQ(Dialogs().PrintDialogs().size(), 2u);
    EXPECT_TRUE(Dialogs().Shown().empty());
}

TEST_F(HelpBrowserTest, PropertiesOfThePage) {
    open();
    browser->ShowTopic("topmain.htm", true, true);
    browser->ShowProperties();
    ASSERT_EQ(Dialogs().Shown().size(), 1u);
    EXPECT_EQ(Dialogs().Shown()[0].caption.std(), std::string("プロパティ"));
    // The message lists the title, the topic file's URL and that file's size in bytes as read from
    // disk.
    EXPECT_EQ(Dialogs().Shown()[0].text.std(),
              std::string("タイトル: はじめに\nアドレス: file://") + browser->TopicPage.std() + "\nサイズ: " +
                  std::to_string(ReadFile(browser->TopicPage.std()).size()) + " バイト");
}

TEST_F(HelpBrowserTest, FindInPageSelectsTheTextAndWrapsRound) {
    open();
    browser->ShowTopic("topmain.htm", true, true);
    auto find = [&](const char* text) {
        // The action runs when the modal dialog opens: it types the text and presses OK, and only
        // then does FindInPage read it.
        WhileModal([&] {
            auto* dialog = static_cast<TInputStrQuery*>(Dialogs().ModalForms().back().form);
            dialog->Edit->Text = AnsiString(text);
            dialog->ButtonOK->Click();
        });
        browser->FindInPage();
    };
    find("設定");
    EXPECT_EQ(browser->CppWebBrowser->SelectedText().std(), std::string("設定"));
    const int first = browser->CppWebBrowser->View()->textCursor().selectionStart();
    // The text once more: the only hit again, from the start.
    find("設定");
    EXPECT_EQ(browser->CppWebBrowser->View()->textCursor().selectionStart(), first);
    EXPECT_TRUE(Dialogs().Shown().empty());
    // A text that is absent gives one message quoting it.
    find("ありません");
    ASSERT_EQ(Dialogs().Shown().size(), 1u);
    EXPECT_EQ(Dialogs().Shown()[0].text.std(), std::string("\"ありません\" は見つかりませんでした"));
}
