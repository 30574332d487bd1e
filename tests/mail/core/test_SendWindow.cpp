// The send window as the user meets it during a send to a real SMTP server
// on loopback (aiosmtpd): its status line after 停止 and what Return does,
// also after a pause for a full disk; its buttons and keys given through
// the window system, its boxes in the real modal loop.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QMessageBox>
#include <QObject>
#include <QTest>
#include <QWindow>

#include <memory>
#include <string>
#include <vector>

#include "WhenTimer.h"
#include "../../Common/StorageTestSupport.h"
#include "../../net/NetServers.h"
#include "DocManagerForm.h"
#include "FileSystem.h"
#include "Forms.h"
#include "MailTaskList.h"
#include "MainPaths.h"
#include "MainRoadSupport.h"
#include "MainWindowLink.h"
#include "MemberTestSupport.h"
#include "QtDialogHost.h"
#include "SendMailForm.h"
#include "SendProgress.h"
#include "SysUtils.h"
#include "Tallyrec.h"
#include "UiSupport.h"
#include "sysio.h"

namespace {

// The main window's status bar as the send window sets it.
class StatusLink : public TMainWindowLink {
public:
    void SetStatusText(const AnsiString& Text) override { status = Text.std(); }
    std::string status;
};

// Counts the drop-downs (menus) that are shown.
class MenuShows : public QObject {
public:
    MenuShows() { QCoreApplication::instance()->installEventFilter(this); }
    ~MenuShows() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<QMenu*>(watched)) ++count;
        return QObject::eventFilter(watched, event);
    }
};

std::vector<std::string> LogLines(TSendMail* w) {
    std::vector<std::string> lines;
    for (int i = 0; i < w->reLog->Lines->Count; ++i) lines.push_back(w->reLog->Lines->Strings[i].std());
    return lines;
}

QMessageBox* Box() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }

class SendWindowTest : public ::testing::Test {
protected:
    DataFolder data;
    TreeDirectory groups;
    std::unique_ptr<TestDM> dm;
    std::unique_ptr<TDocManager> store;
    std::unique_ptr<TSendMail> window;
    StatusLink link;

    void SetUp() override {
        ASSERT_TRUE(road::PrepareFolders());
        std::string message;
        ASSERT_TRUE(road::LoadLogLibrary(LibraryFolder("tallyrec"), message)) << message;
        dm = std::make_unique<TestDM>();
        (*dm)->SendOnce = 1;
        // The windows run while the session waits, as in the program.
        Application->MessagePump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); };
        store = std::make_unique<TDocManager>(Application);
        DocManager = store.get();
        window = std::make_unique<TSendMail>(Application);
        SendMail = window.get();
        SetMainWindowLink(&link);
        Dialogs().Clear();
    }
    void TearDown() override {
        SetDialogHost(&Dialogs());
        SetMainWindowLink(nullptr);
        SendMail = nullptr;
        window.reset();
        DocManager = nullptr;
        store.reset();
        dm.reset();
        UnloadTallyrec();
        Application->MessagePump = nullptr;
        Dialogs().Clear();
    }
    // A mail to a group of count members (m0001@example.jp...) through the
    // server, the account waiting intervalMs between mails (long enough
    // for a step taken in the wait on a loaded machine: a pause ends the
    // wait at once); its record.
    int Mail(const SmtpServer& server, int count, int intervalMs) {
        road::Account a;
        a.smtpPort = server.port();
        a.intervalMs = intervalMs;
        const AnsiString account = road::AddAccount(a);
        EXPECT_TRUE(road::AddMembers("G1", road::NumberedMembers(count)));
        return road::StoreMail(store.get(), account, "G1", false, "お知らせ", "本文です。\r\n", nullptr);
    }
    int State(int record) {
        const int i = window->TaskList->IndexOf(record);
        return i < 0 ? -1 : window->TaskList->Entry(i).State;
    }
    std::string Status() { return AnsiString(window->LabelStatus->Caption).std(); }
    // Waits, running the windows, until done() holds.
    bool Until(const std::function<bool()>& done, int ms = 30000) { return road::PumpUntil(done, ms); }
};

}  // namespace

// 停止 clicked in the wait between two mails: once the session has ended
// (its "Disconnected:" line in the log), the status line and the main
// window's status bar still say that the send was stopped.
TEST_F(SendWindowTest, AfterStopTheStatusSaysTheSendWasStopped) {
    SmtpServer server;
    const int record = Mail(server, 4, 1500);
    ASSERT_TRUE(window->AddTask(record));
    window->StartSending();
    ASSERT_TRUE(window->Visible);
    // Two mails answered, the third waiting for the account's interval.
    WhenTimer stop([&] { return window->GetRecipientPosition() == 2; }, [&] { UserClick(window->TBPause); });
    ASSERT_TRUE(Until([&] { return stop.done && State(record) == 3 && !window->IsSessionRunning(); }));
    ProcessEvents();
    EXPECT_EQ(server.Messages().size(), 2u);
    const std::vector<std::string> log = LogLines(window.get());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Disconnected:127.0.0.1");
    EXPECT_EQ(Status(), "メールの送信を停止しました");
    EXPECT_EQ(link.status, "メールの送信を停止しました");
    // Resumed, the status follows the send again.
    std::string resumed;
    WhenTimer look([&] { return window->GetRecipientPosition() == 3; }, [&] { resumed = Status(); });
    window->ResumeTask();
    ASSERT_TRUE(Until([&] { return State(record) == -1 && !window->IsSessionRunning(); }));
    EXPECT_EQ(resumed, "Success:(3)m0003@example.jp");
    EXPECT_EQ(server.Messages().size(), 4u);
}

// A pause for a full disk, its box answered with Return; with room again,
// Return in the send window goes on where the send stopped, as its default
// button 開始 (停止位置から再開) does. It opens no drop-down: an open one
// takes the keyboard, and a Return held down or repeated opened it again
// each time it closed, so no other window got a key. Keys through the
// window system, the box in the real modal loop.
TEST_F(SendWindowTest, ReturnAfterAFullDiskPauseGoesOnWhereTheSendStoppedAndOpensNoDropDown) {
    SmtpServer server;
    const int record = Mail(server, 4, 1500);
    const AnsiString gid = store->GetMailField(store->SendPostID, record, "GlobalID");
    QtDialogHost host;
    InstallQtTranslations();
    SetDialogHost(&host);
    MenuShows menus;
    ASSERT_TRUE(window->AddTask(record));
    window->StartSending();
    // Two mails answered; in the wait before the third the disk fills (no
    // file of this process may grow).
    std::unique_ptr<storage_test::FileSizeLimit> full;
    WhenTimer fill([&] { return window->GetRecipientPosition() == 2; },
                   [&] {
                       struct stat journal {};
                       const std::string path = winfs::NativePath((TSendProgress::Folder() + gid + ".pos").std());
                       ASSERT_EQ(::stat(path.c_str(), &journal), 0);
                       full = std::make_unique<storage_test::FileSizeLimit>(static_cast<rlim_t>(journal.st_size));
                   });
    bool saysWhy = false;
    WhenTimer answer([] { return Box() != nullptr; },
                     [&] {
                         saysWhy = Box()->text().startsWith(QString::fromUtf16(u"送信位置を記録できないため"));
                         full.reset();
                         UserKeyTo(Box()->windowHandle(), Qt::Key_Return);
                     });
    ASSERT_TRUE(Until([&] { return answer.done && !Box() && State(record) == 3 && !window->IsSessionRunning(); }));
    EXPECT_TRUE(saysWhy);
    EXPECT_EQ(server.Messages().size(), 3u);
    ASSERT_TRUE(window->TBStart->Enabled);
    EXPECT_EQ(Status().rfind("送信位置を記録できないため", 0), 0u) << Status();
    EXPECT_TRUE(window->mRestart->Default);

    UserKey(window.get(), Qt::Key_Return);
    ASSERT_TRUE(Until([&] { return State(record) == -1 && !window->IsSessionRunning(); }));
    EXPECT_EQ(menus.count, 0);
    std::vector<std::string> to;
    for (const auto& m : server.Messages())
        for (const auto& t : m.to) to.push_back(t);
    EXPECT_EQ(to, (std::vector<std::string>{"m0001@example.jp", "m0002@example.jp", "m0003@example.jp",
                                            "m0004@example.jp"}));
}
