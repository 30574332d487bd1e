// Exchange panels: a host window lends the place of one of its controls to
// the panel of a hidden form; the mail program's start page in it.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QWidget>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "ExchangePanelForm.h"
#include "FileSystem.h"
#include "HelpTestSupport.h"
#include "HelpWebBrowserForm.h"
#include "StdCtrls.h"
#include "SysUtils.h"

namespace {

// A window with a list (the host control) in a panel (the host parent),
// and the default help project beside a program in a temporary folder.
class ExchangePanelTest : public ::testing::Test {
protected:
    // Points the application's program path at a file in the temporary folder, so the help project
    // written under Help there is the one the browser opens (the test at 85 checks this path). The
    // host is shown last, so that Showing means something in the tests.
    ExchangePanelTest() : host(new TForm(nullptr)) {
        savedExe = Application->ExeName;
        Application->ExeName = AnsiString(dir.file("Corvane"));
        EXPECT_TRUE(winfs::MakeFolder(dir.file("Help")));
        WriteHelpProject(dir, "Help/Index.lnd");
        host->ClientWidth = 600;
        host->ClientHeight = 400;
        // Every control is owned by host, so deleting host frees them all. The list fills the
        // panel client area, 450 by 400 at x 150, which leaves the strip at x 0 to 150 free.
        hostParent = new TPanel(host);
        hostParent->Name = "PanelMails";
        hostParent->Caption = "";
        hostParent->BevelOuter = bvNone;
        hostParent->SetBounds(150, 0, 450, 400);
        hostParent->Parent = host;
        hostControl = new TMemo(host);
        hostControl->Name = "MailList";
        hostControl->Parent = hostParent;
        hostControl->Align = alClient;
        host->Show();
    }
    // host is deleted first, and with it every panel make() created. It can be nullptr when a test
    // has already destroyed it, and deleting nullptr does nothing. The program path is restored
    // afterwards.
    ~ExchangePanelTest() override {
        delete host;
        Application->ExeName = savedExe;
    }
    // The host owns each panel, so a test need not delete one. The topic defaults to the start
    // page.
    TExchangePanel* make(const char* topic = "topmain.htm") {
        return new TExchangePanel(host, topic, hostControl, hostParent);
    }
    // Looks only at the direct children of hostParent, not at controls nested deeper.
    bool hostHolds(TControl* control) {
        for (int i = 0; i < hostParent->ControlCount; ++i)
            if (hostParent->Controls[i] == control) return true;
        return false;
    }

    // Declared first, so the temporary folder is destroyed after the other members.
    TempDir dir;
    AnsiString savedExe;
    TForm* host;
    TPanel* hostParent;
    TMemo* hostControl;
    ManualTimerHost clock;
};

}  // namespace

// On creation the form has found PanelHelp, is not yet exchanged, and stays hidden.
TEST_F(ExchangePanelTest, TheFormLendsPanelHelpAndShowsTheStartTopic) {
    TExchangePanel* panel = make();
    EXPECT_EQ(panel->Panel, panel->PanelHelp);
    EXPECT_FALSE(panel->Exchanged);
    EXPECT_FALSE(panel->Visible);
    EXPECT_EQ(panel->Label1->Caption.std(), std::string("このフォームに載せたパネルが、交換対象になります。"));
    EXPECT_EQ(panel->PanelHelp->GetParent(), panel);
    EXPECT_EQ(panel->PanelNavi->GetParent(), panel->PanelHelp);
    EXPECT_EQ(panel->PanelNavi->GetAlign(), alTop);
    EXPECT_EQ(panel->PanelNavi->Height, 38);
    EXPECT_EQ(panel->SBBack->Hint.std(), std::string("前のトピックへ"));
    EXPECT_EQ(panel->SBFoward->Hint.std(), std::string("次のトピックへ"));
    EXPECT_EQ(panel->SBBack->Width, 38);
    EXPECT_EQ(panel->SBFoward->GetParent(), panel->PanelNavi);
    // The start page from creation on, its history one entry long.
    ASSERT_NE(panel->Browser, nullptr);
    EXPECT_EQ(panel->Browser->PanelBase->GetParent(), panel->PanelHelp);
    EXPECT_EQ(panel->Browser->ProjectFile.std(), dir.path() + "/Help/Index.lnd");
    EXPECT_NE(panel->Browser->CppWebBrowser->DocumentText().std().find("最初に"), std::string::npos);
    EXPECT_EQ(LinesOf(panel->Browser->History), std::vector<std::string>{"topmain.htm"});
    EXPECT_FALSE(panel->SBBack->Enabled);
    EXPECT_FALSE(panel->SBFoward->Enabled);
    EXPECT_TRUE(hostHolds(hostControl));
    EXPECT_TRUE(Dialogs().Shown().empty());
}

TEST_F(ExchangePanelTest, ExchangeAndRestore) {
    TExchangePanel* panel = make();
    // Exchange swaps places: PanelHelp goes into hostParent, aligned to fill its client rect, and
    // the list moves onto the hidden form, so it is no longer shown.
    panel->Exchange();
    EXPECT_TRUE(panel->Exchanged);
    EXPECT_TRUE(hostHolds(panel->PanelHelp));
    EXPECT_FALSE(hostHolds(hostControl));
    EXPECT_EQ(hostControl->GetParent(), panel);
    EXPECT_TRUE(panel->PanelHelp->Visible);
    EXPECT_EQ(panel->PanelHelp->GetAlign(), alClient);
    EXPECT_TRUE(panel->PanelHelp->GetBoundsRect() == hostParent->GetClientRect());
    EXPECT_TRUE(panel->PanelHelp->Showing);

    // Restore returns the list to hostParent and hides PanelHelp. PanelHelp stays a child of
    // hostParent, as the check at 109 shows.
    panel->Restore();
    EXPECT_FALSE(panel->Exchanged);
    EXPECT_TRUE(hostHolds(hostControl));
    EXPECT_TRUE(hostHolds(panel->PanelHelp));
    EXPECT_FALSE(panel->PanelHelp->Visible);
    EXPECT_TRUE(hostControl->Showing);

    // The history lives as long as the form.
    panel->Browser->ShowTopic("sc_send.htm", false, true);
    panel->Exchange();
    EXPECT_EQ(LinesOf(panel->Browser->History), (std::vector<std::string>{"topmain.htm", "sc_send.htm"}));
    EXPECT_TRUE(panel->SBBack->Enabled);
}

TEST_F(ExchangePanelTest, BackAfterALinkAndForwardAfterBack) {
    TExchangePanel* panel = make();
    panel->Exchange();
    TStringList links;
    panel->Browser->CppWebBrowser->GetLinks(&links);
    AnsiString target;
    for (int i = 0; i < links.Count; ++i)
        if (links.Strings[i].Pos("sc_addaccount.htm") > 0) target = links.Strings[i];
    ASSERT_FALSE(target.IsEmpty());
    // Following the link gives the history [topmain.htm, sc_addaccount.htm] at index 1. Back moves
    // to index 0, where only Forward is enabled, and Forward returns to index 1.
    panel->Browser->CppWebBrowser->FollowLink(target);
    EXPECT_TRUE(panel->SBBack->Enabled);
    EXPECT_FALSE(panel->SBFoward->Enabled);
    panel->SBBack->Click();
    EXPECT_FALSE(panel->SBBack->Enabled);
    EXPECT_TRUE(panel->SBFoward->Enabled);
    EXPECT_NE(panel->Browser->CppWebBrowser->DocumentText().std().find("最初に"), std::string::npos);
    panel->SBFoward->Click();
    EXPECT_NE(panel->Browser->CppWebBrowser->DocumentText().std().find("サーバーを"), std::string::npos);
    EXPECT_FALSE(panel->SBFoward->Enabled);
    // Clicks at the ends do nothing.
    panel->SBFoward->Click();
    EXPECT_EQ(panel->Browser->HistoryIndex, 1);
    EXPECT_TRUE(Dialogs().Shown().empty());
}

TEST_F(ExchangePanelTest, DestroyedWhileLentGivesTheHostControlBack) {
    TExchangePanel* panel = make();
    panel->Exchange();
    // Destroying the panel while it is lent puts the list back. A ControlCount of 1 shows that
    // PanelHelp left hostParent along with the form.
    delete panel;
    EXPECT_TRUE(hostHolds(hostControl));
    EXPECT_EQ(hostParent->ControlCount, 1);
    EXPECT_TRUE(hostControl->Showing);
}

TEST_F(ExchangePanelTest, HostWindowDestroyedWhileLent) {
    TExchangePanel* panel = make();
    panel->Exchange();
    ASSERT_TRUE(panel->Exchanged);
    const AnsiString page = panel->Browser->TopicPage;
    ASSERT_TRUE(FileExists(page));
    // The panel is the host's: it goes with the window, lent or not, and
    // takes its browser and the page written for it along.
    delete host;
    // Cleared so the fixture's destructor does not delete host a second time.
    host = nullptr;
    EXPECT_FALSE(FileExists(page));
}

TEST_F(ExchangePanelTest, TwoPanelsWriteTwoPages) {
    TExchangePanel* main = make("topmain.htm");
    TExchangePanel* group = make("topgroup.htm");
    // Each panel writes its own topic page, so two panels never overwrite each other's page.
    EXPECT_NE(main->Browser->TopicPage.std(), group->Browser->TopicPage.std());
    EXPECT_NE(group->Browser->CppWebBrowser->DocumentText().std().find("last line"), std::string::npos);
    EXPECT_NE(main->Browser->CppWebBrowser->DocumentText().std().find("最初に"), std::string::npos);
}

TEST_F(ExchangePanelTest, AFormWithoutAPanelSaysSo) {
    // A form with no direct TPanel child reports this once in a message box with an empty caption.
    // Panel stays null, and Exchange then leaves everything in place.
    auto* bare = new TCustomExchangePanel(host, hostControl, hostParent);
    ASSERT_EQ(Dialogs().Shown().size(), 1u);
    EXPECT_EQ(Dialogs().Shown()[0].text.std(), std::string("TExchangePanel パネルが見つかりません。"));
    EXPECT_EQ(Dialogs().Shown()[0].caption.std(), "");
    EXPECT_EQ(bare->Panel, nullptr);
    bare->Exchange();
    EXPECT_FALSE(bare->Exchanged);
    EXPECT_TRUE(hostHolds(hostControl));

    // Only direct panels count, and the last one wins.
    auto* first = new TPanel(bare);
    first->Parent = bare;
    auto* second = new TPanel(bare);
    second->Parent = bare;
    auto* nested = new TPanel(bare);
    nested->Parent = second;
    bare->FindPanel();
    EXPECT_EQ(bare->Panel, second);
    EXPECT_EQ(first->GetAlign(), alClient);
    EXPECT_EQ(Dialogs().Shown().size(), 1u);
    bare->Exchange();
    EXPECT_TRUE(hostHolds(second));
    // Deleting the form while it is lent returns the list, leaving hostParent with one child
    // again.
    delete bare;
    EXPECT_TRUE(hostHolds(hostControl));
    EXPECT_EQ(hostParent->ControlCount, 1);
}

TEST_F(ExchangePanelTest, Shot) {
    TExchangePanel* panel = make();
    panel->Browser->ShowTopic("sc_addaccount.htm", false, true);
    panel->Exchange();
    // A second memo fills the free strip at x 0 to 149, so the pixel at x 149 belongs to it and
    // not to the navigation bar.
    auto* tree = new TMemo(host);
    tree->Parent = host;
    tree->SetBounds(0, 0, 150, 400);
    // Events are processed so the layout is done and painted before the shot and the grab.
    ProcessEvents();
    SaveFormShot(host, "ExchangePanel");
    // The picture: the panel's navigation bar where the list was, the list
    // gone, the topic asked for in the page.
    EXPECT_TRUE(hostHolds(panel->Panel));
    EXPECT_FALSE(hostControl->Showing);
    EXPECT_TRUE(panel->Panel->Showing);
    const QImage picture = host->Widget()->grab().toImage();
    ASSERT_EQ(picture.size(), QSize(600, 400));
    // x 350 lies inside hostParent (150 + 200), and y 19 lies within the 38-pixel navigation bar
    // at the top of PanelHelp.
    EXPECT_EQ(picture.pixelColor(150 + 200, 19), QColor(0xFF, 0xF4, 0xFF));  // PanelNavi's colour
    EXPECT_NE(picture.pixelColor(149, 19), QColor(0xFF, 0xF4, 0xFF));
    EXPECT_NE(panel->Browser->CppWebBrowser->DocumentText().std().find("アカウント設定"), std::string::npos);
}
