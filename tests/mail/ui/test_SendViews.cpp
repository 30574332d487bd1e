// The send window's task list and the log viewer: the task rows by number
// and state, the filter of repeated disconnect lines, the lines reaching
// the log store (the real library, loaded from the build) and the memo,
// and the viewer's window with its save, print, help and close commands.
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include <QPrintDialog>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QGuiApplication>
#include <QScrollBar>

#include <QProcess>
#include <QTreeView>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "FileDialogsModule.h"
#include "FileSystem.h"
#include "IDLVSendMail.h"
#include "MailLogViewerForm.h"
#include "QtDialogHost.h"
#include "MainPaths.h"
#include "MainWindowLink.h"
#include "RichEditExForm.h"
#include "SysUtils.h"
#include "Tallyrec.h"
#include "TestSupport.h"
#include "UiSupport.h"
#include "VirtualKeys.h"

namespace {

// ---- The task list ----

class TaskListTest : public ::testing::Test {
protected:
    // One column is added before the list is attached; the list shows each task in it with its
    // state as the row's icon.
    void SetUp() override {
        form = new TForm(nullptr);
        form->Caption = "送信";
        form->ClientWidth = 420;
        form->ClientHeight = 200;
        LVTaskList = new TListView(form);
        LVTaskList->Name = "LVTaskList";
        LVTaskList->ViewStyle = vsReport;
        LVTaskList->SetBounds(8, 8, 404, 184);
        LVTaskList->Parent = form;
        TListColumn* column = LVTaskList->Columns->Add();
        column->Caption = "タスク";
        column->Width = 400;
        list = new TIDLVSendMail(LVTaskList, "タスク");
        form->Show();
    }
    void TearDown() override {
        delete list;
        delete form;
    }
    // Rows of the given task numbers (identifiers) and states.
    void AddTasks(const std::vector<std::pair<int, int>>& tasks) {
        // The task number is the row's identifier and the state becomes its ImageIndex, as States
        // reads back.
        for (const auto& t : tasks)
            list->AddItem(IntToStr(t.first), t.second, "タスク " + IntToStr(t.first), nullptr);
    }
    std::vector<int> States() const {
        std::vector<int> r;
        for (int i = 0; i < LVTaskList->Items->Count; ++i) r.push_back(LVTaskList->Items->Item[i]->ImageIndex);
        return r;
    }

    TForm* form = nullptr;
    TListView* LVTaskList = nullptr;
    TIDLVSendMail* list = nullptr;
};

TEST_F(TaskListTest, FindTaskMatchesTheWholeNumberFromTheLastRow) {
    // Rows 0 to 3 hold tasks 120, 12, 1 and 12.
    AddTasks({{120, 0}, {12, 0}, {1, 0}, {12, 1}});
    struct Case {
        int task;
        int row;  // -1: none
    };
    // 12 is found in row 3 because the search starts from the last row; 1 matches row 2 only, not
    // 120 or 12, since the whole number must match.
    const Case cases[] = {{12, 3}, {120, 0}, {1, 2}, {2, -1}, {0, -1}, {-1, -1}};
    for (const Case& c : cases) {
        TListItem* item = list->FindTask(c.task);
        if (c.row < 0)
            EXPECT_EQ(item, nullptr) << c.task;
        else
            EXPECT_EQ(item, LVTaskList->Items->Item[c.row]) << c.task;
    }
}

TEST_F(TaskListTest, TaskStatesChangeOnlyTheirRows) {
    AddTasks({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}});
    // In these rows the done state shows icon 2.
    list->SetTaskState(1, TIDLVSendMail::tsDone);
    EXPECT_EQ(States(), (std::vector<int>{0, 2, 2, 3, 4}));
    list->SetTaskState(7, TIDLVSendMail::tsSending);  // no such row
    EXPECT_EQ(States(), (std::vector<int>{0, 2, 2, 3, 4}));
    // Stop-all: finished tasks keep their icon.
    list->SetTaskState(1, TIDLVSendMail::tsSending);
    // Every row whose state is not done becomes stopped (icon 4): rows 0, 1, 3 and 4; row 2, done,
    // keeps icon 2.
    list->SetAllTaskStates(TIDLVSendMail::tsStopped, TIDLVSendMail::tsDone);
    EXPECT_EQ(States(), (std::vector<int>{4, 4, 2, 4, 4}));
}

TEST_F(TaskListTest, SelectedTaskIsMinusOneWithoutSelectionAndFollowsSelectTask) {
    EXPECT_EQ(list->GetSelectedTask(), -1);  // empty list
    AddTasks({{3, 0}, {5, 0}, {8, 0}});
    EXPECT_EQ(list->GetSelectedTask(), -1);
    // Task 5 is row 1, which becomes both selected and focused.
    list->SelectTask(5);
    EXPECT_EQ(list->GetSelectedTask(), 5);
    EXPECT_EQ(LVTaskList->ItemFocused, LVTaskList->Items->Item[1]);
    list->SelectTask(9);  // no such row: the selection stays
    EXPECT_EQ(list->GetSelectedTask(), 5);
    LVTaskList->ClearSelection();
    EXPECT_EQ(list->GetSelectedTask(), -1);
}

TEST_F(TaskListTest, SelectTaskScrollsTheRowIntoView) {
    // 60 rows with states cycling 0 to 4, so the list needs scrolling.
    for (int i = 0; i < 60; ++i) AddTasks({{i, i % 5}});
    list->SelectTask(57);
    // Events run so the scroll is applied before the row's rectangle is measured.
    ProcessEvents();
    QTreeView* view = LVTaskList->View();
    QRect row = view->visualRect(view->model()->index(57, 0));
    EXPECT_TRUE(view->viewport()->rect().intersects(row));
    EXPECT_EQ(list->GetSelectedTask(), 57);
    // Back to the first row so the screenshot shows the top of the list.
    list->SelectTask(0);
    SaveFormShot(form, "SendTaskList");
}

// ---- The log viewer ----

class HelpLink : public TMainWindowLink {
public:
    // Records each topic asked for instead of opening help.
    void ShowHelp(const AnsiString& Topic) override { topics.push_back(Topic.std()); }
    std::vector<std::string> topics;
};

const char kDisconnect[] = "2026/12/14 15:00:00 smtp.example.jpから切断されました";

class LogViewerTest : public ::testing::Test {
protected:
    // The log library is loaded from the build; MainPaths points at a temporary folder so the
    // store is created there, and a memo on its own form receives echoed lines.
    void SetUp() override {
        std::string message;
        ASSERT_TRUE(LoadTallyrec(LibraryFolder("tallyrec"), message)) << message;
        saved = MainPaths;
        paths.SetDataPath(dir.path().c_str());
        MainPaths = &paths;
        Dialogs().Clear();
        owner = new TForm(nullptr);
        memo = new TRichEdit(owner);
        memo->Parent = owner;
        memo->SetBounds(0, 0, 400, 200);
    }
    void TearDown() override {
        // Deleting the owner also frees viewers created with it as owner, and the memo.
        delete owner;
        MainPaths = saved;
        Dialogs().Clear();
    }
    // The group's log as a second handle reads it.
    std::string Log(const char* group) {
        // A second handle on the same store file, so the check reads what was written, not the
        // viewer's own state.
        int32_t h = tallyrec_Create(paths.DataPath.c_str(), "kx.log");
        // Sized from the library's count plus 3 and zero-filled; c_str below stops at the first
        // zero, dropping the spare bytes.
        std::string buf(tallyrec_GetLogSize(h, group) + 3, '\0');
        EXPECT_TRUE(tallyrec_GetLog(h, group, &buf[0]));
        tallyrec_Delete(h);
        return std::string(buf.c_str());
    }
    std::vector<std::string> MemoLines() const {
        std::vector<std::string> r;
        for (int i = 0; i < memo->Lines->Count; ++i) r.push_back(memo->Lines->Strings[i].std());
        return r;
    }

    TempDir dir;
    TMainPaths paths;
    TMainPaths* saved = nullptr;
    TForm* owner = nullptr;
    TRichEdit* memo = nullptr;
};

TEST_F(LogViewerTest, RepeatedDisconnectLinesAreDroppedOthersKept) {
    struct Case {
        std::vector<const char*> lines;
        std::vector<bool> kept;
    };
    const std::string other = std::string(kDisconnect) + "。";
    const Case cases[] = {
        // The same disconnect line twice: the second is dropped.
        {{kDisconnect, kDisconnect}, {true, false}},
        // A different disconnect line is kept and becomes the previous line.
        {{kDisconnect, other.c_str(), kDisconnect}, {true, true, true}},
        // Identical lines without the text are all kept.
        {{"Success:(1)", "Success:(1)", "Success:(1)"}, {true, true, true}},
        // Another line in between breaks the repetition.
        {{kDisconnect, "Connecting...", kDisconnect}, {true, true, true}},
        {{kDisconnect, kDisconnect, kDisconnect}, {true, false, false}},
    };
    for (const Case& c : cases) {
        // A new viewer for each case, so the previous line starts out empty.
        TMailLogViewer viewer(nullptr);
        for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(viewer.FilterLine(c.lines[i]), c.kept[i]) << i;
        // The last line is remembered even when it was dropped.
        EXPECT_EQ(viewer.PrevLine.std(), c.lines.back());
    }
}

TEST_F(LogViewerTest, AcceptedLinesReachTheStoreAndTheMemo) {
    auto* viewer = new TMailLogViewer(owner);
    EXPECT_EQ(viewer->Caption.std(), "ログ・ビュアー");
    // A nonzero handle shows the store was opened at construction.
    EXPECT_NE(viewer->LogHandle, 0);
    viewer->SetGroup("202612141500000001");
    viewer->AddLog("Host Resolved:smtp.example.jp", memo);
    // A null memo writes the line to the store only.
    viewer->AddLog("Connecting...", nullptr);  // store only
    viewer->AddLog(kDisconnect, memo);
    // A repeat of the disconnect line is dropped from both the store and the memo.
    viewer->AddLog(kDisconnect, memo);
    // The first line of the next task is compared with the last one before.
    viewer->SetGroup("202612141500000002");
    // The previous line carries over a group change, so this repeat is dropped and group 2 gets
    // only "Connecting...".
    viewer->AddLog(kDisconnect, memo);
    viewer->AddLog("Connecting...", memo);
    EXPECT_EQ(Log("202612141500000001"),
              std::string("Host Resolved:smtp.example.jp\r\nConnecting...\r\n") + kDisconnect + "\r\n");
    EXPECT_EQ(Log("202612141500000002"), "Connecting...\r\n");
    EXPECT_EQ(MemoLines(),
              (std::vector<std::string>{"Host Resolved:smtp.example.jp", kDisconnect, "Connecting..."}));
}

// The engine's viewer echoes every line of a long run; the memo holds them
// all in order and its caret follows the last one.
TEST_F(LogViewerTest, TenThousandLinesEchoInOrderWithTheCaretAtTheEnd) {
    owner->Show();
    auto* viewer = new TMailLogViewer(owner);
    viewer->SetGroup("202612141500000003");
    // Every line is distinct and lacks the disconnect text, so none is dropped.
    for (int i = 0; i < 10000; ++i) viewer->AddLog("Success:(" + IntToStr(i) + ") a" + IntToStr(i) + "@example.jp", memo);
    ASSERT_EQ(memo->Lines->Count, 10000);
    EXPECT_EQ(memo->Lines->Strings[0].std(), "Success:(0) a0@example.jp");
    EXPECT_EQ(memo->Lines->Strings[9999].std(), "Success:(9999) a9999@example.jp");
    // The caret ends at the end of the memo's text.
    EXPECT_EQ(memo->SelStart, memo->Text.Length());
    std::string log = Log("202612141500000003");
    // 27 is the first line's 25 characters plus the CRLF the store adds.
    EXPECT_EQ(log.substr(0, 27), "Success:(0) a0@example.jp\r\n");
    const std::string last = "Success:(9999) a9999@example.jp\r\n";
    ASSERT_GE(log.size(), last.size());
    EXPECT_EQ(log.substr(log.size() - last.size()), last);
}

TEST_F(LogViewerTest, ShowLogShowsTheWholeLogModally) {
    {
        // Written through a separate viewer whose scope ends before the log is read.
        TMailLogViewer writer(nullptr);
        writer.SetGroup("202612141500000004");
        for (const char* line : {"2026/12/14 15:00:00 送信開始", "Host Resolved:smtp.example.jp", "Connecting...",
                                 "Connected:smtp.example.jp", "Success:(1) 山田 <a@example.jp>", kDisconnect})
            writer.AddLog(line, nullptr);
        // Group 5's line must not show up in group 4's log.
        writer.SetGroup("202612141500000005");
        writer.AddLog("another mail", nullptr);
    }
    TMailLogViewer viewer(nullptr);
    std::string shown;
    bool modified = true;
    Dialogs().AnswerModal([&](TForm* form) {
        shown = viewer.RichEditEx->GetText().std();
        modified = viewer.RichEditEx->IsModified();
        EXPECT_TRUE(viewer.RichEditEx->RichEdit->ReadOnly);
        SaveFormShot(form, "MailLogViewer");
        // Closes the window once its text has been captured.
        return mrOk;
    });
    // True when the log was read and the window shown; no message is shown.
    EXPECT_TRUE(viewer.ShowLog("202612141500000004"));
    EXPECT_EQ(shown, std::string("2026/12/14 15:00:00 送信開始\r\nHost Resolved:smtp.example.jp\r\nConnecting...\r\n"
                                 "Connected:smtp.example.jp\r\nSuccess:(1) 山田 <a@example.jp>\r\n") +
                         kDisconnect + "\r\n");
    EXPECT_FALSE(modified);
    EXPECT_EQ(Dialogs().Count(), 0u);
}

// A log of a few megabytes comes back whole (the buffer is sized from the
// library's count).
TEST_F(LogViewerTest, ALargeLogComesBackWhole) {
    std::string expected;
    {
        TMailLogViewer writer(nullptr);
        writer.SetGroup("202612141500000006");
        // Each line is its number, a space and 200 characters, about 20000 times 205 bytes with
        // CRLF, around 4 MB.
        const std::string pad(200, 'x');
        for (int i = 0; i < 20000; ++i) {
            std::string line = std::to_string(i) + " " + pad;
            writer.AddLog(line.c_str(), nullptr);
            expected += line + "\r\n";
        }
    }
    TMailLogViewer viewer(nullptr);
    size_t length = 0;
    Dialogs().AnswerModal([&](TForm*) {
        // Taken while the window is open; all characters are ASCII, so the length equals the
        // expected bytes.
        length = viewer.RichEditEx->GetText().Length();
        return mrOk;
    });
    EXPECT_TRUE(viewer.ShowLog("202612141500000006"));
    EXPECT_EQ(length, expected.size());
}

TEST_F(LogViewerTest, AnUnreadableStoreGivesTheMessageAndNoWindow) {
    // A folder where the store should be: it opens but cannot be read.
    ASSERT_EQ(::mkdir(dir.file("kx.log").c_str(), 0700), 0);
    TMailLogViewer viewer(nullptr);
    EXPECT_FALSE(viewer.ShowLog("202612141500000007"));
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text.std(), "ログの取得に失敗しました");
    EXPECT_EQ(Dialogs().Last().caption.std(), "");
    // 0xF0 masks the icon bits of the message flags.
    EXPECT_EQ(Dialogs().Last().flags & 0xF0, MB_ICONEXCLAMATION);
    EXPECT_TRUE(Dialogs().ModalForms().empty());
}

TEST_F(LogViewerTest, TheMenusHoldTheCommands) {
    TMailLogViewer viewer(nullptr);
    auto captions = [](TMenuItem* menu) {
        std::vector<std::string> r;
        for (int i = 0; i < menu->Count; ++i) r.push_back(menu->Items[i]->Caption.std());
        return r;
    };
    EXPECT_EQ(captions(viewer.MainMenu1->Items), (std::vector<std::string>{"ファイル(&F)", "編集(&E)", "ヘルプ(&H)"}));
    // "-" items are separators.
    EXPECT_EQ(captions(viewer.File1),
              (std::vector<std::string>{"名前をつけて保存(&A)...", "-", "印刷(&P)...", "-", "閉じる(&C)"}));
    EXPECT_EQ(captions(viewer.Help1), (std::vector<std::string>{"目次(&C)"}));
    EXPECT_EQ(ShortCutToText(viewer.Contents1->ShortCut).std(), "F1");
    // The rich view filled the edit menu.
    EXPECT_GT(viewer.Edit1->Count, 0);
}

TEST_F(LogViewerTest, SaveAsWritesTheLinesAndCancelWritesNothing) {
    TMailLogViewer viewer(nullptr);
    viewer.RichEditEx->SetText("一行目\r\n二行目\r\n");
    const std::string target = dir.file("送信.log");
    // Old content lets the test see whether the cancelled save touched the file.
    ASSERT_TRUE(winfs::WriteWholeFile(target, "old contents\r\n"));
    Dialogs().CancelFile();
    // The picker is cancelled, so the file keeps its old content and only the picker's settings
    // are checked.
    viewer.SaveAs1->Click();
    std::string data;
    ASSERT_TRUE(winfs::ReadWholeFile(target, data));
    EXPECT_EQ(data, "old contents\r\n");
    ASSERT_EQ(Dialogs().FilePickers().size(), 1u);
    const auto& picker = Dialogs().FilePickers()[0];
    EXPECT_EQ(picker.title.std(), "保存するファイル名を入力して[保存]ボタンを押してください");
    EXPECT_EQ(picker.filter.std(), "LOGファイル(*.log)|*.log");
    EXPECT_EQ(picker.defaultExt.std(), "log");
    EXPECT_TRUE(picker.save);
    // No folder given: the user's documents folder.
    TFileDialogs dialogs(nullptr);
    EXPECT_EQ(picker.initialDir.std(), dialogs.DocumentsFolder().std());

    Dialogs().AnswerFile(target.c_str());
    // A chosen file is replaced by the text as a whole.
    viewer.SaveAs1->Click();
    ASSERT_TRUE(winfs::ReadWholeFile(target, data));
    EXPECT_EQ(data, "一行目\r\n二行目\r\n");
}

TEST_F(LogViewerTest, PrintPutsTheLinesOnPaper) {
    TMailLogViewer viewer(nullptr);
    viewer.RichEditEx->SetText("Connecting...\r\nSuccess:(1)\r\n");
    const std::string pdf = dir.file("log.pdf");
    PrintDialogChoice answer;
    // The print answer names a file, so the printout goes to a PDF instead of a printer.
    answer.FileName = pdf;
    Dialogs().AnswerPrint(answer);
    viewer.Print1->Click();
    QProcess p;
    // An external text extractor lists the PDF's text, keeping the layout, so the lines' order can
    // be compared.
    p.start("pdftotext", {"-layout", QString::fromStdString(winfs::NativePath(pdf)), "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains("Connecting...")) << text.toStdString();
    EXPECT_TRUE(text.contains("Success:(1)")) << text.toStdString();
    EXPECT_LT(text.indexOf("Connecting..."), text.indexOf("Success:(1)"));
}

TEST_F(LogViewerTest, HelpOpensTheTopicAndEscapeCloses) {
    HelpLink link;
    SetMainWindowLink(&link);
    TMailLogViewer viewer(nullptr);
    // The help item asks the main window link for the viewer's topic; the link is removed right
    // after.
    viewer.Contents1->Click();
    SetMainWindowLink(nullptr);
    EXPECT_EQ(link.topics, (std::vector<std::string>{"sc_logviewer.htm"}));

    viewer.Show();
    WORD key = VK_ESCAPE;
    // Esc is consumed, the key set to 0, and the window hidden.
    viewer.OnKeyDown(&viewer, key, TShiftState());
    EXPECT_EQ(key, 0);
    EXPECT_FALSE(viewer.Visible);
    // Another key is left alone.
    key = 'A';
    viewer.OnKeyDown(&viewer, key, TShiftState());
    EXPECT_EQ(key, 'A');
}

}  // namespace

// The print dialog cancelled, the keys go to the log's text again without
// a click: the menu and the dialog as the user takes them, in the real
// modal loop.
TEST_F(LogViewerTest, AfterACancelledPrintDialogTheKeysGoToTheText) {
    TMailLogViewer viewer(nullptr);
    std::string lines;
    // 300 lines, enough for the text to scroll.
    for (int i = 0; i < 300; ++i) lines += "Success:(" + std::to_string(i + 1) + ")\r\n";
    viewer.RichEditEx->SetText(lines.c_str());
    QtDialogHost host;
    // The real dialog host and translations are used, so the real print dialog opens in its own
    // modal loop.
    InstallQtTranslations();
    SetDialogHost(&host);
    viewer.Show();
    ProcessEvents();
    auto* text = qobject_cast<QAbstractScrollArea*>(viewer.RichEditEx->RichEdit->Widget());
    ASSERT_NE(text, nullptr);
    // Starting at the top lets a later scroll show that the key arrived.
    text->verticalScrollBar()->setValue(0);
    bool printDialog = false;
    UserScript user(10000);
    WindowOf(&viewer)->requestActivate();
    // Each step waits for its condition and then sends its key: the file menu, its print item, Esc
    // in the print dialog, and PageDown once no modal window remains.
    user.Then("ファイル(&F)", [&] { return QGuiApplication::focusWindow() == WindowOf(&viewer); },
              [&] { UserKey(&viewer, Qt::Key_F, Qt::AltModifier); })
        .Then("印刷(&P)", [] { return QApplication::activePopupWidget() != nullptr; },
              [] { QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_P); })
        .Then("Esc in the print dialog", [] { return qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()); },
              [&] {
                  printDialog = true;
                  UserKeyTo(QApplication::activeModalWidget()->windowHandle(), Qt::Key_Escape);
              })
        .Then("PageDown in the log", [] { return QApplication::activeModalWidget() == nullptr; },
              [&] { QTest::keyClick(WindowOf(&viewer), Qt::Key_PageDown); });
    user.Start();
    EXPECT_TRUE(WaitFor([&] { return user.Done() || !user.Failed().empty(); }, 15000));
    // The recording dialogs are put back for the tests that follow.
    SetDialogHost(&Dialogs());
    EXPECT_TRUE(printDialog);
    // The page went down: the key reached the text.
    EXPECT_TRUE(WaitFor([&] { return text->verticalScrollBar()->value() > 0; }, 2000));
}
