// The whole road through the program's windows, in-process on the real
// start-up (RunKX: the forms in their order, the event loop): a user
// makes a group in the group manager, adds three members in the member
// editor, writes a mail with a tag in its subject, chooses the group as
// its recipients and sends it; aiosmtpd receives three personal mails and
// the mail lands in the sent folder. Boxes and modal windows are answered
// through the scripted dialog host, as the user answers them.
#include <gtest/gtest.h>

#include <QThread>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <memory>

#include "../../Common/ui/DialogTestSupport.h"
#include "AccountSetFile.h"
#include "AppTestSupport.h"
#include "BodyEditorForm.h"
#include "DocManagerForm.h"
#include "EditDoc.h"
#include "FileSystem.h"
#include "Forms.h"
#include "GroupManagerForm.h"
#include "IDTVSelGroup.h"
#include "KXStartup.h"
#include "KXUserData.h"
#include "MainForm.h"
#include "NetServers.h"
#include "Registry.h"
#include "RichEditExForm.h"
#include "SelectGroupForm.h"
#include "SendMailForm.h"
#include "QtSynchronize.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "Thread.h"
#include "TagEditorForm.h"
#include "UnitEG.h"
#include "UnitPersonalInfo.h"
#include "UnitSetTo.h"

namespace {

// Runs the events until done() holds or ms have passed.
bool PumpUntil(const std::function<bool()>& done, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return done();
        CheckSynchronize(5);
        ProcessEvents();
    }
    return true;
}

struct Person {
    const char* sei;
    const char* mei;
    const char* mail;
};
const Person kPeople[] = {
    {"佐藤", "一郎", "sato@example.jp"},
    {"鈴木", "花子", "suzuki@example.jp"},
    {"高橋", "次郎", "takahashi@example.jp"},
};

// Through the windows, once the main window is up: the group manager
// makes a group on the account with the three people, and a new mail with
// a tag in its subject is sent to it. The group's identifier ("" after a
// failure).
AnsiString SendToANewGroupOfThree() {
    AnsiString groupID;
    // The group manager: a new group on the account, three members.
    Dialogs().AnswerModal([&](TForm* f) {
        EXPECT_EQ(f, static_cast<TForm*>(GroupManager));
        Dialogs().AnswerModal([](TForm* g) {
            auto* dlg = dynamic_cast<TEditGroup*>(g);
            EXPECT_NE(dlg, nullptr);
            if (!dlg) return int(mrCancel);
            dlg->EDGroupName->Text = "";
            TypeText(dlg->EDGroupName, QString::fromUtf16(u"お得意様"));
            dlg->CBAccount->ItemIndex = dlg->CBAccount->Items->Count - 1;
            PressEnter(dlg->EDGroupName);
            return int(mrNone);
        });
        GroupManager->mNewGroup->Click();
        groupID = GroupManager->GetSelectedGroupID();
        for (const Person& p : kPeople) {
            // The group the member goes to: the one selected.
            Dialogs().AnswerModal([&](TForm* f) {
                auto* chooser = dynamic_cast<TSelectGroup*>(f);
                EXPECT_NE(chooser, nullptr);
                if (!chooser) return int(mrCancel);
                EXPECT_EQ(chooser->Tree->GetSelectedID(), groupID);
                chooser->ButtonOK->Click();
                return int(mrNone);
            });
            Dialogs().AnswerModal([p](TForm* m) {
                auto* member = dynamic_cast<TPersonalInfo*>(m);
                EXPECT_NE(member, nullptr);
                if (!member) return int(mrCancel);
                member->EDSei->Text = p.sei;
                member->EDMei->Text = p.mei;
                member->EDMail[0]->Text = p.mail;
                member->ButtonOK->Click();
                return int(mrNone);
            });
            GroupManager->mNewMember->Click();
        }
        return int(mrOk);
    });
    Main->TBGM->Click();
    EXPECT_NE(groupID, "S_KX");
    if (groupID.IsEmpty() || groupID == "S_KX") return AnsiString();

    // A new mail with a tag in its subject, to the group.
    Main->mNewMail->Click();
    ProcessEvents();
    EXPECT_EQ(TEditDocument::OpenEditors().size(), 1u);
    if (TEditDocument::OpenEditors().size() != 1u) return AnsiString();
    TEditDocument* e = TEditDocument::OpenEditors()[0];
    e->EDSubject->SetFocus();
    TypeText(e->EDSubject, QString::fromUtf16(u"{姓}様へのお知らせ"));
    e->BodyEditor->RichEdit->Text = "いつもありがとうございます。\r\n";
    Dialogs().AnswerModal([&](TForm* f) {
        auto* dlg = dynamic_cast<TSetTo*>(f);
        EXPECT_NE(dlg, nullptr);
        if (!dlg) return int(mrCancel);
        dlg->SelectGroup->Tree->SelectID(groupID);
        dlg->ButtonOK->Click();
        return int(mrNone);
    });
    e->ButtonChangeTo->Click();
    EXPECT_EQ(e->EDToGroup->Text, "お得意様");
    e->mSend->Click();
    return groupID;
}

TEST(WholeRoad, AGroupOfThreeGetsItsPersonalMailsThroughTheWindows) {
    TempDir dir;
    ScopedEnv env;
    const std::string prog = FreshHome(dir, env);
    SmtpServer smtp;

    // The user's data folder as a first run leaves it, with the account
    // the user set up for the SMTP server.
    AccountParams a = ServerAccount(smtp.port());
    AnsiString error;
    const AnsiString data = FirstRunDataFolder(prog, a, error);
    ASSERT_FALSE(data.IsEmpty()) << error.c_str();
    const AnsiString savedExe = Application->ExeName;
    Application->ExeName = AnsiString(winfs::SystemPath(prog) + "/Corvane");

    int sentCount = -1;
    bool roadRan = false;
    // The user, once the main window is up and the store is ready (the
    // main window's first tick lets scheduled sending start): looked for
    // every 20 ms, however long the start takes.
    auto road = [&] {
        roadRan = true;
        ASSERT_NE(Main, nullptr);
        EXPECT_EQ(Main->Caption, "Corvane");
        EXPECT_EQ(Main->DataPath, data);

        const AnsiString groupID = SendToANewGroupOfThree();
        ASSERT_FALSE(groupID.IsEmpty());

        // The send engine takes it from the send post to the sent folder.
        EXPECT_TRUE(PumpUntil(
            [&] {
                TStringList ids;
                DocManager->GetMailIDList(DocManager->SentID, &ids);
                return smtp.Messages().size() >= 3 && ids.Count == 1;
            },
            60000));
        TStringList sent, post;
        DocManager->GetMailIDList(DocManager->SentID, &sent);
        DocManager->GetMailIDList(DocManager->SendPostID, &post);
        sentCount = sent.Count;
        EXPECT_EQ(post.Count, 0);
        if (sent.Count == 1) {
            // Stored with the tag's identifier, shown with its name.
            const AnsiString subject = DocManager->GetMailField(DocManager->SentID, StrToInt(sent.Strings[0]), "Subject");
            EXPECT_EQ(DocManager->TagEditor->TagIDsToNames(subject), "{姓}様へのお知らせ");
        }

        // The user ends the program and says yes to the question.
        Dialogs().Answer(IDYES);
        Main->mExit->Click();
    };
    QTimer whenUp;
    whenUp.setInterval(20);
    QObject::connect(&whenUp, &QTimer::timeout, [&] {
        if (!Main || !DocManager || DocManager->ScheduleReady == 0) return;
        whenUp.stop();  // the road runs event loops of its own
        road();
    });
    whenUp.start();
    // As the program's own entry does: what threads hand over runs in the
    // event loop.
    InstallQtSynchronize();
    EXPECT_EQ(RunKX(), 0);
    Application->ExeName = savedExe;

    EXPECT_TRUE(roadRan);
    EXPECT_EQ(sentCount, 1);
    std::vector<std::string> texts = ShownTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "Corvaneを終了します。よろしいですか？");

    const auto mails = ReadWithPython(smtp);
    ASSERT_EQ(mails.size(), 3u);
    std::map<std::string, std::string> subjects;
    for (const auto& m : mails) subjects[m.at("rcpt")] = m.at("subject");
    for (const Person& p : kPeople) EXPECT_EQ(subjects[p.mail], std::string(p.sei) + "様へのお知らせ") << p.mail;
    for (const auto& m : mails) {
        EXPECT_EQ(m.at("from"), "info@example.jp");
        EXPECT_NE(m.at("body").find("いつもありがとうございます。"), std::string::npos);
    }
    for (const SmtpServer::Message& m : smtp.Messages()) EXPECT_EQ(m.login, "test");
}


// The user closes the main window while a send waits its interval before
// a mail: the send pauses there (nothing more goes out), its position and
// the reason are kept, and the program ends at once instead of after the
// task.
TEST(WholeRoad, ClosingTheMainWindowDuringASendPausesItAndEndsTheProgram) {
    TempDir dir;
    ScopedEnv env;
    const std::string prog = FreshHome(dir, env);
    SmtpServer smtp;
    AccountParams a = ServerAccount(smtp.port());
    // Ten minutes before each mail.
    a.Interval = 600000;
    AnsiString error;
    const AnsiString data = FirstRunDataFolder(prog, a, error);
    ASSERT_FALSE(data.IsEmpty()) << error.c_str();
    const AnsiString savedExe = Application->ExeName;
    Application->ExeName = AnsiString(winfs::SystemPath(prog) + "/Corvane");

    bool closed = false, overran = false;
    std::chrono::steady_clock::time_point closedAt;
    // The program ends within a second or so of the close; after a minute
    // it is ended and the test fails, rather than waiting out the interval.
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [&] {
        overran = true;
        Application->Terminate();
    });
    std::unique_ptr<QTimer> watch;
    // Once the main window is up and the store ready (looked for every
    // 20 ms, however long the start takes), the user sends.
    QTimer whenUp;
    whenUp.setInterval(20);
    QObject::connect(&whenUp, &QTimer::timeout, [&] {
        if (!Main || !DocManager || DocManager->ScheduleReady == 0) return;
        whenUp.stop();  // the send runs event loops of its own
        ASSERT_FALSE(SendToANewGroupOfThree().IsEmpty());
        // Once the send waits before its first mail, the user ends the
        // program and says yes to the question.
        watch = std::make_unique<QTimer>();
        QObject::connect(watch.get(), &QTimer::timeout, [&] {
            if (closed || !SendMail || AnsiString(SendMail->StatusBar->SimpleText).Pos("次の送信まで") != 1) return;
            closed = true;
            closedAt = std::chrono::steady_clock::now();
            bound.start(60000);
            Dialogs().Answer(IDYES);
            Main->mExit->Click();
        });
        watch->start(20);
    });
    whenUp.start();
    // As the program's own entry does: what threads hand over runs in the
    // event loop, and the windows run while the session waits.
    InstallQtSynchronize();
    Application->MessagePump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); };
    EXPECT_EQ(RunKX(), 0);
    const auto ended = std::chrono::steady_clock::now();
    bound.stop();
    Application->MessagePump = nullptr;
    watch.reset();
    Application->ExeName = savedExe;

    ASSERT_TRUE(closed);
    // Long before the first mail's wait would have ended.
    EXPECT_FALSE(overran) << "the program did not end within a minute of the close";
    EXPECT_LT(ended - closedAt, std::chrono::minutes(1));
    EXPECT_TRUE(smtp.Messages().empty());
    // The task's journal: at its first recipient.
    std::vector<std::string> names;
    ASSERT_TRUE(winfs::ListFolder((data + "SendTasks").std(), names));
    std::string gid;
    for (const std::string& n : names)
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".snp") == 0) gid = n.substr(0, n.size() - 4);
    ASSERT_FALSE(gid.empty());
    std::string journal;
    ASSERT_TRUE(winfs::ReadWholeFile((data + "SendTasks/" + AnsiString(gid) + ".pos").std(), journal));
    ASSERT_GE(journal.size(), 13u);
    EXPECT_EQ(journal.substr(journal.size() - 13), "P0000000000\r\n") << journal;
}

}  // namespace
