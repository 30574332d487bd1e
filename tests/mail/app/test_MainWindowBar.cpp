// The main window's bar between the mail list and the viewer, in the
// program as it starts (RunKX): the window opens on the start page, which
// takes the mail panel out and gives it back when the user clicks a
// folder; the bar is then dragged with the mouse through the window.
#include <gtest/gtest.h>

#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>
#include <string>

#include "AccountSetFile.h"
#include "AppTestSupport.h"
#include "DocManagerForm.h"
#include "ExchangePanelForm.h"
#include "ExtCtrls.h"
#include "FileSystem.h"
#include "Forms.h"
#include "KXStartup.h"
#include "KXUserData.h"
#include "MainForm.h"
#include "QtDialogHost.h"
#include "QtSynchronize.h"
#include "TreeViews.h"
#include "UiSupport.h"
#include "UnitTVMFolder.h"
#include "sysio.h"

namespace {

TEST(MainWindowBar, InTheProgramTheBarIsDraggedAfterTheStartPage) {
    TempDir dir;
    ScopedEnv env;
    const std::string prog = FreshHome(dir, env);
    AccountParams a;
    a.Name = "本社";
    a.FromAddress = "info@example.jp";
    a.SMTP = "127.0.0.1";
    AnsiString error;
    // An empty folder means the first run failed; error says why, and the test stops there.
    const AnsiString data = FirstRunDataFolder(prog, a, error);
    ASSERT_FALSE(data.IsEmpty()) << error.c_str();
    ProgramApplication program(prog);
    QtDialogHost host;
    InstallQtTranslations();
    SetDialogHost(&host);

    // -1 marks a value whose step never ran, so a missed step fails the checks after the run
    // instead of passing by chance.
    int viewer = -1, dragged = -1, listShort = -1, shortDragged = -1;
    bool startPage = false;
    // Steps chain in order, and each pairs a bool condition with an action.
    UserScript user(15000);
    user.Then("the main window on the start page",
              []() -> bool { return Main && Main->Visible && DocManager && Main->StartPage->Exchanged; },
              [&] {
                  startPage = true;
                  // Clicking the S_SENDPOST folder makes the start page give the mail panel back,
                  // which the next step waits for.
                  ClickNode(Main->TVFolders, Main->FolderTree->GetIDNode("S_SENDPOST"));
              })
        .Then("the send post shown: the bar dragged up",
              [] { return !Main->StartPage->Exchanged && Main->PanelMails->Widget()->isVisible(); },
              [&] {
                  viewer = Main->PanelViewer->Height;
                  // Dragging Splitter2 up by 50 grows the viewer by the same amount: a viewer of
                  // 200 must read 250 afterwards.
                  DragBar(Main->Splitter2, -50);
                  dragged = Main->PanelViewer->Height;
                  // The next step waits until this height has taken effect.
                  Main->Height = 280;
              })
        .Then("a short window", [] { return Main->Height == 280; },
              [&] {
                  listShort = Main->LVDocuments->Height;
                  const int before = Main->PanelViewer->Height;
                  DragBar(Main->Splitter2, 20);
                  // The viewer shrinks by exactly the 20 dragged, even in the short window.
                  shortDragged = before - Main->PanelViewer->Height;
                  SaveFormShot(Main, "ProgramMainShort");
                  Application->Terminate();
              });
    user.Start();
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        // Polled every 100 ms, a failed step ends the program so RunKX cannot hang.
        if (!user.Failed().empty()) Application->Terminate();
    });
    watchdog.start(100);
    InstallQtSynchronize();
    RunKX();
    // Restored before any assertion, because a failing ASSERT returns early and would skip it.
    program.Restore();
    _SetCommandLineArgs({});
    ASSERT_TRUE(user.Done()) << user.Failed();
    EXPECT_TRUE(startPage);
    ASSERT_GT(viewer, 0);
    EXPECT_EQ(dragged, viewer + 50);
    EXPECT_GE(listShort, 40);
    EXPECT_EQ(shortDragged, 20);
}

}  // namespace
