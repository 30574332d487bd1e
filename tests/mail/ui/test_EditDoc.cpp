// The mail editor (TEditDocument) on a real mail store in a temporary data
// folder: opening new and stored mails, the checks of Post and Send in
// their order, storing into the folders, queueing to the send engine,
// closing with and without changes, failures that keep the window open,
// and one editor per stored mail. Real widgets offscreen; the boxes are
// answered through the scripted dialog host.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QtTest/QTest>
#include <QScreen>
#include <memory>
#include <string>
#include <vector>

#include "../../Common/ui/DialogTestSupport.h"
#include "../core/MemberTestSupport.h"
#include "GroupTestSupport.h"
#include "BodyEditorForm.h"
#include "DocManagerForm.h"
#include "EditDoc.h"
#include "FileSystem.h"
#include "GroupManagerForm.h"
#include "IDTVGroupMain.h"
#include "IDTVSelGroup.h"
#include "SelectGroupForm.h"
#include "UnitSetTo.h"
#include "IDLVAttachments.h"
#include "MailEditorLink.h"
#include "MainWindowLink.h"
#include "MailTaskList.h"
#include "SelTemplateForm.h"
#include "MailTemplateForm.h"
#include "SendMailForm.h"
#include "SendProgress.h"
#include "Clipbrd.h"
#include "QtDialogHost.h"
#include "TagEditorForm.h"
#include "TagPreviewForm.h"
#include "TagSetting.h"
#include "Thread.h"
#include "SysUtils.h"
#include "TimeEdit.h"
#include "UnitLVMDocMain.h"
#include "UnitMM.h"

namespace {

const char* const kSales = "G_SALES";  // two members
const char* const kEmpty = "G_EMPTY";  // no member
const char* const kNotStored = "メールを保存できませんでした。\n入力した内容は、このウィンドウに残っています。";
const char* const kCloseQuestion = "文章内容が変更されています。\n保存しますか？";

// The store with the engine's start counted instead of done.
class CountingStore : public TDocManager {
public:
    CountingStore() : TDocManager(Application) {}
    void StartSendEngine() override { ++starts; }
    int starts = 0;
};

class CountingWindow : public TMainWindowLink {
public:
    CountingWindow() { SetMainWindowLink(this); }
    ~CountingWindow() override { SetMainWindowLink(nullptr); }
    void RefreshMail() override { ++refreshes; }
    void RefreshMailRow(const AnsiString& folder, int record) override {
        rows.push_back(folder.std() + "," + std::to_string(record));
    }
    int refreshes = 0;
    std::vector<std::string> rows;  // the rows rewritten alone
};

class MailEditor : public ::testing::Test {
protected:
    DataFolder data;
    TestDM dm;
    TreeDirectory groups;
    CountingWindow window;
    std::unique_ptr<CountingStore> store;
    TDocManager* savedStore = nullptr;
    TSendMail* savedEngine = nullptr;
    AnsiString account;
    TDateTime now = EncodeDate(2026, 12, 14) + EncodeTime(10, 0, 0, 0);

    void SetUp() override {
        const std::string defaults = std::string(CORVANE_SOURCE_DIR) + "/data/default/";
        for (const char* name : {"Tags.def", "FTree.tv", "FParams.dat"})
            WriteFile(data.file(name), ReadFile(defaults + name));
        account = WriteMainAccount(data);
        dm->DefaultAccountID = account;
        dm->FontSize = 12;
        ASSERT_TRUE(winfs::MakeFolder(MainPaths->SystemPath.std(), 0755));
        ASSERT_TRUE(winfs::MakeFolder(MainPaths->TempPath.std(), 0755));
        const TDateTime t = now;
        SetNowSource([t] { return t; });
        store = std::make_unique<CountingStore>();
        savedStore = DocManager;
        DocManager = store.get();
        savedEngine = SendMail;
        SendMail = new TSendMail(nullptr);
        SetMailEditorLink(EditDocumentLink());
        groups.names[kSales] = "営業部";
        groups.names[kEmpty] = "空の組";
        addMember(kSales, "佐藤", "sato@example.jp");
        addMember(kSales, "鈴木", "suzuki@example.jp");
        TMemberManager members;
        members.GetMemberCount(kEmpty);  // its table, empty
        Dialogs().Clear();
    }
    void TearDown() override {
        std::vector<TEditDocument*> left = TEditDocument::OpenEditors();
        for (TEditDocument* e : left) delete e;
        ProcessEvents();
        // Icon loaders the attachment lists cancelled still end (and free
        // themselves) once the main thread takes their hand-over.
        for (int i = 0; i < 20; ++i) CheckSynchronize(10);
        SetMailEditorLink(nullptr);
        delete SendMail;
        SendMail = savedEngine;
        DocManager = savedStore;
        store.reset();
        SetNowSource(nullptr);
        Dialogs().Clear();
    }

    void addMember(const char* group, const char* name, const char* mail) {
        TStringList values;
        MemberValues(&values, {{TMemberFields::DispName, name}, {TMemberFields::Mail1, mail}});
        TMemberManager members;
        ASSERT_GE(members.AddMember(group, &values), 0);
    }

    // A new mail's editor, as the store opens it.
    TEditDocument* OpenNew(const char* recipients, const char* subject, const char* body) {
        MailEditorLink()->NewMail(account, recipients, "", subject, body);
        return Last();
    }
    // A stored mail of the folder, and its editor.
    TEditDocument* OpenStored(const char* folder, int record, TEditCloseEvent onClose = nullptr) {
        store->EditMail(folder, record, std::move(onClose));
        return Last();
    }
    TEditDocument* Last() {
        ProcessEvents();
        const auto& open = TEditDocument::OpenEditors();
        return open.empty() ? nullptr : open.back();
    }
    int Stored(const char* folder, const char* recipients, const char* subject, int image = 1) {
        TStringList none;
        return store->AddMail(folder, "2026/12/01 09:00:00", account, "main", recipients, false, "宛先", "", subject,
                              "本文", &none, image);
    }
    bool IsOpen(TEditDocument* e) {
        for (TEditDocument* open : TEditDocument::OpenEditors())
            if (open == e) return true;
        return false;
    }
    // A text with its line ends as "\n" and none at its end.
    static std::string Plain(const AnsiString& text) {
        std::string out;
        for (char c : text.std())
            if (c != '\r') out += c;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    std::vector<std::string> Row(const char* folder, int record) {
        TStringList row;
        store->ReadRecord(folder, record, &row);
        return LinesOf(&row);
    }
    std::string Field(const char* folder, int record, const char* name) {
        return store->GetMailField(folder, record, name).std();
    }
    std::vector<int> Tasks() {
        std::vector<int> ids;
        for (int i = 0; i < SendMail->TaskList->Count(); ++i) ids.push_back(SendMail->TaskList->Entry(i).ID);
        return ids;
    }
    // Today at the time given.
    static TDateTime At(int hour, int minute, int second) {
        return EncodeDate(2026, 12, 14) + EncodeTime(hour, minute, second, 0);
    }
    // Types into the control as the user does, after giving it the focus.
    static void Type(TWinControl* control, const char16_t* text) {
        control->SetFocus();
        TypeText(control, QString::fromUtf16(text));
    }
    void SetSendTime(TEditDocument* e, const TDateTime& when) {
        e->CBSendTime->Checked = true;
        e->DatePicker->DateTime = when;
        e->TimePicker->DateTime = when;
    }
};

}  // namespace

TEST_F(MailEditor, ANewMailOpensOnTheDefaultAccountWithItsValues) {
    TEditDocument* e = OpenNew(kSales, "ご案内", "本文です");
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->Visible);
    EXPECT_EQ(e->Caption, "メールの新規作成");
    EXPECT_EQ(e->CBAccouunt->Text, "main");
    EXPECT_EQ(e->EDToGroup->Text, "営業部");
    EXPECT_EQ(e->EDSubject->Text, "ご案内");
    EXPECT_EQ(e->BodyEditor->GetText(), "本文です");
    EXPECT_EQ(e->BodyEditor->RichEdit->Font->Size, 12);
    EXPECT_FALSE(e->CBSendTime->Checked);
    EXPECT_FALSE(e->DatePicker->Enabled);
    EXPECT_FALSE(e->mPrint->Enabled);
    EXPECT_FALSE(e->TBLog->Visible);
    EXPECT_FALSE(e->mLog->Visible);
    EXPECT_FALSE(e->PanelAttachments->Visible);
    EXPECT_FALSE(e->IsChanged());
    EXPECT_EQ(e->BodyEditor->EDSubject, e->EDSubject);
    EXPECT_EQ(e->Stored, 0);
    EXPECT_EQ(Dialogs().Count(), 0u);
    // The window system's place (not the screen's corner): on the screen,
    // from its middle down and right.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(QRect(e->Left, e->Top, e->Width, e->Height)));
    EXPECT_GE(e->Left, screen.x() + (screen.width() - e->Width) / 2);
    EXPECT_GE(e->Top, screen.y() + (screen.height() - e->Height) / 2);
    SaveFormShot(e, "EditDocument");
}

// The checks of Post, each case also failing every later check: only the
// first failure is told, nothing is stored and the editor stays as it was.
TEST_F(MailEditor, PostChecksInOrderAndTellsOnlyTheFirstFailure) {
    struct Case {
        const char* name;
        bool noAccount;
        const char* recipients;
        const char* subject;
        TDateTime sendTime;
        std::vector<std::string> shown;
    };
    const std::string noSubject = "このメールには、件名が設定されていません。\nこのままポストに投函しても宜しいですか？";
    const std::string noMembers =
        "送信しようとしているグループには、メンバーが含まれていません。\n"
        "グループマネージャを使用して、グループにメンバーを追加してください。";
    const std::string early = "設定されている時刻が現在の日付時刻よりも前に設定されています。";
    const std::vector<Case> cases = {
        {"no account", true, "", "", now, {"送信元のアカウントを設定してください。"}},
        {"no recipients", false, "", "", now, {"送信先を設定してください。"}},
        {"no subject, not confirmed", false, kEmpty, "", now, {noSubject}},
        {"a group without members", false, kEmpty, "件名", now, {noMembers}},
        {"a group and its subgroups without members", false, kEmpty, "件名", now, {noMembers}},
        {"an address list with a bad address", false, "a@example.jp,b.example.jp", "件名", now,
         {"メールアドレスに@マークが含まれていません。"}},
        {"an address with a blank", false, "a@example.jp,c d@example.jp", "件名", now,
         {"Bad address syntax（メールアドレスに不正な文字が含まれています( )）"}},
        {"a send time equal to now", false, kSales, "件名", now, {early}},
        {"a send time before now", false, "a@example.jp", "件名", At(9, 43, 20), {early}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dialogs().Clear();
        TEditDocument* e = OpenNew(c.recipients, c.subject, "本文");
        ASSERT_NE(e, nullptr);
        if (c.noAccount) e->CBAccouunt->ItemIndex = -1;
        if (std::string(c.name).find("subgroups") != std::string::npos) e->SubGroup = true;
        SetSendTime(e, c.sendTime);
        if (c.shown == std::vector<std::string>{noSubject}) Dialogs().Answer(IDNO);  // the subject question
        e->mPost->Click();
        EXPECT_EQ(ShownTexts(), c.shown);
        EXPECT_TRUE(IsOpen(e));
        EXPECT_FALSE(e->Closing);
        EXPECT_TRUE(e->TBPost->Enabled);
        EXPECT_TRUE(e->mPost->Enabled);
        EXPECT_EQ(AnsiString(e->EDSubject->Text).std(), c.subject);
        EXPECT_EQ(e->BodyEditor->GetText(), "本文");
        EXPECT_EQ(store->GetMailCount("S_SENDPOST"), 0);
        EXPECT_EQ(store->GetMailCount("S_IMCOMPLETE"), 0);
        e->Closing = true;  // leave without the question
        e->Close();
        ProcessEvents();
    }
    // The boxes: information icon, empty caption; the question Yes/No.
    Dialogs().Clear();
    TEditDocument* e = OpenNew(kSales, "", "本文");
    Dialogs().Answer(IDNO);
    e->TBSend->Click();
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text,
              "このメールには、件名が設定されていません。\nこのまま送信しても宜しいですか？");
    EXPECT_EQ(Dialogs().Last().caption, "");
    EXPECT_EQ(Dialogs().Last().flags & MB_TYPEMASK, UINT(MB_YESNO));
    EXPECT_EQ(Dialogs().Last().flags & MB_ICONMASK, UINT(MB_ICONQUESTION));
    e->CBAccouunt->ItemIndex = -1;
    e->TBSend->Click();
    EXPECT_EQ(Dialogs().Last().caption, "");
    EXPECT_EQ(Dialogs().Last().flags & MB_ICONMASK, UINT(MB_ICONINFORMATION));
    EXPECT_TRUE(IsOpen(e));
}

TEST_F(MailEditor, PostStoresANewCompleteMailInTheSendPostAndCloses) {
    groups.names[kSales] = "A東京本社営業部第一課お得意様係";  // 31 bytes
    TEditDocument* e = OpenNew(kSales, "冬のご案内", "本文\r\n二行目");
    e->mPost->Click();
    EXPECT_EQ(Dialogs().Count(), 0u);
    EXPECT_FALSE(IsOpen(e));
    ASSERT_EQ(store->GetMailCount("S_SENDPOST"), 1);
    TStringList ids;
    store->GetMailIDList("S_SENDPOST", &ids);
    const int r = StrToInt(ids.Strings[0]);
    const std::vector<std::string> row = Row("S_SENDPOST", r);
    ASSERT_EQ(row.size(), 11u);
    EXPECT_EQ(row[1], "2026/12/14 10:00:00");  // TimeStamp: now
    EXPECT_EQ(row[2], account.std());
    EXPECT_EQ(row[3], "main");
    EXPECT_EQ(row[4], kSales);
    EXPECT_EQ(row[5], "0");
    // 26 bytes would end on the first byte of a character: 25 and "...".
    EXPECT_EQ(row[6], "A東京本社営業部第一課お得...");
    EXPECT_EQ(row[7], "");
    EXPECT_EQ(row[8], "冬のご案内");
    EXPECT_EQ(row[10], "1");
    EXPECT_EQ(Plain(store->GetMailBody(row[0])), "本文\n二行目");
    EXPECT_EQ(window.refreshes, 1);
    EXPECT_TRUE(Tasks().empty());
}

TEST_F(MailEditor, AnAddressListIsShownAsItIsAndStoredWithItsDisplayCut) {
    const char* list = "tanaka@example.jp,yamada@example.jp";
    TEditDocument* e = OpenNew(list, "件名", "本文");
    EXPECT_EQ(e->EDToGroup->Text, list);
    EXPECT_EQ(Dialogs().Count(), 0u);
    e->mPost->Click();
    ASSERT_FALSE(IsOpen(e));
    TStringList ids;
    store->GetMailIDList("S_SENDPOST", &ids);
    ASSERT_EQ(ids.Count, 1);
    const int r = StrToInt(ids.Strings[0]);
    EXPECT_EQ(Field("S_SENDPOST", r, "DispTo"), "tanaka@example.jp,yamada@e...");
    EXPECT_EQ(Field("S_SENDPOST", r, "ToGroupID"), list);  // read back from the text's "To"
}

TEST_F(MailEditor, ALongAccountNameIsStoredWithoutHalfACharacter) {
    TAccountSetFile accounts;
    AccountParams p;
    p.Name = "A株式会社東京本社営業部第一課担当";  // 33 bytes
    p.FromAddress = "eigyo@example.jp";
    const AnsiString id = accounts.AddAccount(p);
    accounts.SaveToFile(AnsiString(data.file("AccountList.dat")));
    MailEditorLink()->NewMail(id, kSales, "", "件名", "本文");
    TEditDocument* e = Last();
    ASSERT_EQ(e->CBAccouunt->Text, p.Name);
    e->mPost->Click();
    ASSERT_FALSE(IsOpen(e));
    TStringList ids;
    store->GetMailIDList("S_SENDPOST", &ids);
    ASSERT_EQ(ids.Count, 1);
    // 30 bytes would end on the first byte of a character: 29.
    EXPECT_EQ(Field("S_SENDPOST", StrToInt(ids.Strings[0]), "DispFrom"), "A株式会社東京本社営業部第一課");
}

// Send on a new mail with no subject (confirmed): the mail is incomplete,
// and the second question decides where it goes.
TEST_F(MailEditor, SendWithoutSubjectAsksTwiceForANewMail) {
    struct Case {
        int second;
        const char* folder;
        bool queued;
        std::vector<std::string> shown;
    };
    const std::string q1 = "このメールには、件名が設定されていません。\nこのまま送信しても宜しいですか？";
    const std::string q2 = "このメールには未入力の項目が含まれています。宜しいですか？";
    const std::string notice = "このメールは未完成メールボックスに入れられます。";
    const Case cases[] = {
        {IDYES, "S_SENDPOST", true, {q1, q2}},
        {IDNO, "S_IMCOMPLETE", false, {q1, q2, notice}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        Dialogs().Clear();
        SendMail->TaskList->Clear();
        store->starts = 0;
        TEditDocument* e = OpenNew(kSales, "", "本文");
        Dialogs().Answer(IDYES);
        Dialogs().Answer(c.second);
        e->mSend->Click();
        EXPECT_EQ(ShownTexts(), c.shown);
        if (c.shown.size() == 3) {
            EXPECT_EQ(Dialogs().Last().caption, "確認");
            EXPECT_EQ(Dialogs().Last().flags & MB_ICONMASK, UINT(MB_ICONINFORMATION));
        }
        // The window closes either way.
        EXPECT_FALSE(IsOpen(e));
        ASSERT_EQ(store->GetMailCount(c.folder), 1);
        TStringList ids;
        store->GetMailIDList(c.folder, &ids);
        const int r = StrToInt(ids.Strings[0]);
        EXPECT_EQ(Field(c.folder, r, "ImageIndex"), "0");
        EXPECT_EQ(Tasks(), c.queued ? std::vector<int>{r} : std::vector<int>{});
        EXPECT_EQ(store->starts, c.queued ? 1 : 0);
        store->DeleteMail(c.folder, r);
    }
}

TEST_F(MailEditor, SendMovesAStoredMailToTheSendPostAndQueuesItWithoutTheSecondQuestion) {
    const int r = Stored("S_IMCOMPLETE", kSales, "", 0);
    std::vector<std::string> told;
    TEditDocument* e = OpenStored("S_IMCOMPLETE", r, [&](const AnsiString& id) { told.push_back(id.std()); });
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Caption, "メールの編集");
    EXPECT_EQ(e->Stored, 1);
    EXPECT_TRUE(e->mPrint->Enabled == false);
    Dialogs().Answer(IDYES);
    e->TBSend->Click();
    EXPECT_EQ(ShownTexts(),
              std::vector<std::string>{"このメールには、件名が設定されていません。\nこのまま送信しても宜しいですか？"});
    EXPECT_FALSE(IsOpen(e));
    EXPECT_EQ(store->GetMailCount("S_IMCOMPLETE"), 0);
    ASSERT_EQ(store->GetMailCount("S_SENDPOST"), 1);
    TStringList ids;
    store->GetMailIDList("S_SENDPOST", &ids);
    const int moved = StrToInt(ids.Strings[0]);
    EXPECT_EQ(Tasks(), std::vector<int>{moved});
    EXPECT_EQ(store->starts, 1);
    // The lists hear the identifier the editor was opened for.
    EXPECT_EQ(told, std::vector<std::string>{"S_IMCOMPLETE," + std::to_string(r)});
}

TEST_F(MailEditor, PostRewritesAStoredMailInPlaceAndMovesIt) {
    const int r = Stored("S_IMCOMPLETE", kSales, "旧件名", 1);
    const std::string globalID = Field("S_IMCOMPLETE", r, "GlobalID");
    TEditDocument* e = OpenStored("S_IMCOMPLETE", r);
    e->EDSubject->Text = "新件名";
    e->BodyEditor->RichEdit->Text = "新しい本文";
    e->TBPost->Click();
    EXPECT_EQ(Dialogs().Count(), 0u);
    EXPECT_FALSE(IsOpen(e));
    TStringList ids;
    store->GetMailIDList("S_SENDPOST", &ids);
    ASSERT_EQ(ids.Count, 1);
    const int moved = StrToInt(ids.Strings[0]);
    EXPECT_EQ(Field("S_SENDPOST", moved, "GlobalID"), globalID);
    EXPECT_EQ(Field("S_SENDPOST", moved, "Subject"), "新件名");
    EXPECT_EQ(Field("S_SENDPOST", moved, "TimeStamp"), "2026/12/01 09:00:00");
    EXPECT_EQ(Plain(store->GetMailBody(globalID)), "新しい本文");
    EXPECT_TRUE(Tasks().empty());
}

// A mail whose earlier send stopped part-way, posted again: the user is
// asked whether its next send goes on where it stopped; いいえ drops what
// that send kept, はい (the default) keeps it.
TEST_F(MailEditor, PostingAMailAgainAsksWhetherItsNextSendGoesOnWhereItStopped) {
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "はい" : "いいえ");
        const int r = Stored("S_IMCOMPLETE", kSales, "件名", 1);
        const std::string globalID = Field("S_IMCOMPLETE", r, "GlobalID");
        {
            // An earlier send of the mail stopped after its first recipient.
            TSendProgress progress;
            TStringList keys;
            keys.Add(AnsiString(std::string(kSales) + ",0"));
            keys.Add(AnsiString(std::string(kSales) + ",1"));
            AnsiString error;
            TSendProgress::Target of;
            of.To = kSales;
            ASSERT_TRUE(progress.Begin(AnsiString(globalID), r, true, &keys, 1, error, of)) << error.c_str();
        }
        ASSERT_EQ(TSendProgress().List().size(), 1u);
        TEditDocument* e = OpenStored("S_IMCOMPLETE", r);
        Dialogs().Clear();
        Dialogs().Answer(answer);
        e->TBPost->Click();
        EXPECT_FALSE(IsOpen(e));
        ASSERT_EQ(Dialogs().Count(), 1u);
        EXPECT_NE(Dialogs().Last().text.Pos("停止した位置から再開しますか？"), 0);
        // いいえ: its next send begins with its recipients from the first.
        EXPECT_EQ(TSendProgress().List().size(), answer == IDYES ? 1u : 0u);
        TSendProgress().Finish(AnsiString(globalID));
    }
}

TEST_F(MailEditor, AStoredMailWhoseGroupIsGoneOpensWithoutRecipients) {
    const int r = Stored("S_IMCOMPLETE", "G_GONE", "件名", 1);
    TEditDocument* e = OpenStored("S_IMCOMPLETE", r);
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"以前送信先に設定されていたグループが存在しません。"});
    EXPECT_EQ(e->EDToGroup->Text, "");
    EXPECT_EQ(e->ToGroupID, "");
    Dialogs().Clear();
    e->mPost->Click();
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"送信先を設定してください。"});
    EXPECT_TRUE(IsOpen(e));
}

TEST_F(MailEditor, ASendTimeTurnsSendOffAndIsStoredWithTheMail) {
    TEditDocument* e = OpenNew(kSales, "予約", "本文");
    EXPECT_TRUE(e->TBSend->Enabled);
    ClickControl(e->CBSendTime);
    EXPECT_TRUE(e->CBSendTime->Checked);
    EXPECT_FALSE(e->TBSend->Enabled);
    EXPECT_FALSE(e->mSend->Enabled);
    EXPECT_TRUE(e->TBPost->Enabled);
    EXPECT_TRUE(e->DatePicker->Enabled);
    EXPECT_TRUE(e->TimePicker->Enabled);
    // Send does nothing now, whatever calls it.
    e->TBSendClick(nullptr);
    EXPECT_EQ(Dialogs().Count(), 0u);
    EXPECT_TRUE(IsOpen(e));
    // One second after now is late enough.
    SetSendTime(e, At(10, 0, 1));
    e->mPost->Click();
    EXPECT_EQ(Dialogs().Count(), 0u);
    ASSERT_FALSE(IsOpen(e));
    TStringList ids;
    store->GetMailIDList("S_SENDPOST", &ids);
    ASSERT_EQ(ids.Count, 1);
    EXPECT_EQ(Field("S_SENDPOST", StrToInt(ids.Strings[0]), "SendTime"), "2026/12/14 10:00:01");
    // Opened again, the time is set in the pickers.
    TEditDocument* again = OpenStored("S_SENDPOST", StrToInt(ids.Strings[0]));
    EXPECT_TRUE(again->CBSendTime->Checked);
    EXPECT_FALSE(again->TBSend->Enabled);
    TTimeEdit format;
    EXPECT_EQ(format.DateTimeToString(again->DatePicker->DateTime).std(), "2026/12/14 10:00:01");
    EXPECT_EQ(format.DateTimeToString(again->TimePicker->DateTime).std(), "2026/12/14 10:00:01");
    ClickControl(again->CBSendTime);
    EXPECT_TRUE(again->TBSend->Enabled);
    EXPECT_FALSE(again->TimePicker->Enabled);
}

// Every kind of change asks before the window closes; without a change it
// closes at once.
TEST_F(MailEditor, AnyChangeAsksBeforeClosing) {
    // A second account to choose.
    {
        TAccountSetFile accounts;
        accounts.LoadFromFile(AnsiString(data.file("AccountList.dat")));
        AccountParams p;
        p.Name = "second";
        p.FromAddress = "second@example.jp";
        accounts.AddAccount(p);
        accounts.SaveToFile(AnsiString(data.file("AccountList.dat")));
    }
    const std::string attachment = data.file("memo.txt");
    WriteFile(attachment, "memo");
    struct Case {
        const char* name;
        std::function<void(TEditDocument*)> change;
    };
    const std::vector<Case> cases = {
        {"nothing", nullptr},
        {"subject", [](TEditDocument* e) { Type(e->EDSubject, u"x"); }},
        {"body", [](TEditDocument* e) { Type(e->BodyEditor->RichEdit, u"x"); }},
        {"account",
         [](TEditDocument* e) {
             e->CBAccouunt->SetFocus();
             PressKey(e->CBAccouunt, Qt::Key_Down);
             ASSERT_EQ(e->CBAccouunt->Text, "second");
         }},
        {"attachment",
         [&](TEditDocument* e) {
             TStringList files;
             files.Add(AnsiString(attachment));
             e->WMDropFiles(&files);
         }},
        {"send time", [](TEditDocument* e) { ClickControl(e->CBSendTime); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dialogs().Clear();
        TEditDocument* e = OpenNew(kSales, "件名", "本文");
        ASSERT_FALSE(e->IsChanged());
        if (c.change) c.change(e);
        Dialogs().Answer(IDCANCEL);
        PressEsc(e->EDSubject);
        if (!c.change) {
            EXPECT_EQ(Dialogs().Count(), 0u);
            EXPECT_FALSE(IsOpen(e));
            continue;
        }
        ASSERT_EQ(ShownTexts(), std::vector<std::string>{kCloseQuestion});
        EXPECT_EQ(Dialogs().Last().caption, "確認");
        EXPECT_EQ(Dialogs().Last().flags & MB_TYPEMASK, UINT(MB_YESNOCANCEL));
        EXPECT_TRUE(IsOpen(e));  // Cancel
        Dialogs().Answer(IDNO);
        e->mClose->Click();
        EXPECT_FALSE(IsOpen(e));  // No: closed without storing
        EXPECT_EQ(store->GetMailCount("S_SENDPOST"), 0);
        EXPECT_EQ(store->GetMailCount("S_IMCOMPLETE"), 0);
    }
}

TEST_F(MailEditor, YesOnCloseStoresTheMailAndCloses) {
    // An incomplete new mail goes to the incomplete folder after a notice.
    TEditDocument* e = OpenNew(kSales, "", "");
    Type(e->BodyEditor->RichEdit, u"書きかけ");
    Dialogs().Answer(IDYES);
    e->Close();
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{kCloseQuestion, "このメールは未完成メールボックスに入れられます。"}));
    EXPECT_FALSE(IsOpen(e));
    ASSERT_EQ(store->GetMailCount("S_IMCOMPLETE"), 1);
    TStringList ids;
    store->GetMailIDList("S_IMCOMPLETE", &ids);
    const int r = StrToInt(ids.Strings[0]);
    EXPECT_EQ(Field("S_IMCOMPLETE", r, "ImageIndex"), "0");
    EXPECT_EQ(window.refreshes, 1);
    // Opened again and completed, it is rewritten where it lies.
    Dialogs().Clear();
    e = OpenStored("S_IMCOMPLETE", r);
    EXPECT_EQ(Plain(e->BodyEditor->GetText()), "書きかけ");
    Type(e->EDSubject, u"完成");
    Dialogs().Answer(IDYES);
    e->Close();
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{kCloseQuestion});
    EXPECT_FALSE(IsOpen(e));
    EXPECT_EQ(Field("S_IMCOMPLETE", r, "Subject"), "完成");
    EXPECT_EQ(Field("S_IMCOMPLETE", r, "ImageIndex"), "1");
    EXPECT_EQ(store->GetMailCount("S_SENDPOST"), 0);
    // Only its row is rewritten; the folder is not shown again.
    EXPECT_EQ(window.refreshes, 1);
    EXPECT_EQ(window.rows, std::vector<std::string>{"S_IMCOMPLETE," + std::to_string(r)});
}

// Whatever way the mail was to be stored, a store that fails keeps the
// window open with its text, says so, and a second try stores it once.
TEST_F(MailEditor, AFailedStoreKeepsTheEditorOpenWithItsText) {
    const std::string missing = data.file("gone.pdf");
    const std::string there = data.file("there.pdf");
    WriteFile(there, "%PDF");
    struct Case {
        const char* name;
        std::function<void(TEditDocument*)> command;
        std::vector<int> answers;
        std::vector<std::string> shownBefore;
    };
    const std::vector<Case> cases = {
        {"post", [](TEditDocument* e) { e->mPost->Click(); }, {}, {}},
        {"send", [](TEditDocument* e) { e->TBSend->Click(); }, {}, {}},
        {"yes on close", [](TEditDocument* e) { e->Close(); }, {IDYES}, {kCloseQuestion}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dialogs().Clear();
        TEditDocument* e = OpenNew(kSales, "添付つき", "本文");
        TStringList files;
        files.Add(AnsiString(missing));
        e->WMDropFiles(&files);
        for (int a : c.answers) Dialogs().Answer(a);
        c.command(e);
        std::vector<std::string> shown = c.shownBefore;
        shown.push_back("添付ファイルを読み込めないため、メールを保存できません。\n : " + missing);
        shown.push_back(kNotStored);
        EXPECT_EQ(ShownTexts(), shown);
        ASSERT_TRUE(IsOpen(e));
        EXPECT_TRUE(e->Visible);
        EXPECT_FALSE(e->Closing);
        EXPECT_TRUE(e->TBPost->Enabled);
        EXPECT_TRUE(e->TBSend->Enabled);
        EXPECT_EQ(e->Stored, 0);
        EXPECT_EQ(AnsiString(e->EDSubject->Text).std(), "添付つき");
        EXPECT_EQ(e->BodyEditor->GetText(), "本文");
        EXPECT_EQ(store->GetMailCount("S_SENDPOST"), 0);
        EXPECT_TRUE(Tasks().empty());
        // The file put back, the same command stores the mail once.
        WriteFile(missing, "%PDF");
        Dialogs().Clear();
        for (int a : c.answers) Dialogs().Answer(a);
        c.command(e);
        EXPECT_FALSE(IsOpen(e));
        EXPECT_EQ(store->GetMailCount("S_SENDPOST"), 1);
        TStringList ids;
        store->GetMailIDList("S_SENDPOST", &ids);
        store->DeleteMail("S_SENDPOST", StrToInt(ids.Strings[0]));
        std::remove(missing.c_str());
        SendMail->TaskList->Clear();
    }
}

TEST_F(MailEditor, AStoredMailThatWentAwayIsNotStoredElsewhere) {
    const int r = Stored("S_IMCOMPLETE", kSales, "件名", 1);
    TEditDocument* e = OpenStored("S_IMCOMPLETE", r);
    e->EDSubject->Text = "件名変更";
    store->DeleteMail("S_IMCOMPLETE", r);
    e->mPost->Click();
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{
                                "このメールは移動または削除されているため、保存できません。\n"
                                "入力した内容は、このウィンドウに残っています。"});
    EXPECT_TRUE(IsOpen(e));
    EXPECT_EQ(AnsiString(e->EDSubject->Text).std(), "件名変更");
    EXPECT_EQ(store->GetMailCount("S_SENDPOST"), 0);
    // A new mail in the freed record is not overwritten either.
    const int other = Stored("S_IMCOMPLETE", kSales, "別のメール", 1);
    ASSERT_EQ(other, r);
    Dialogs().Clear();
    Dialogs().Answer(IDYES);
    e->Close();
    EXPECT_TRUE(IsOpen(e));
    EXPECT_EQ(Field("S_IMCOMPLETE", r, "Subject"), "別のメール");
    Dialogs().Answer(IDNO);
    e->Close();
    EXPECT_FALSE(IsOpen(e));
}

TEST_F(MailEditor, EscapeWithTheAccountListDroppedDownClosesOnlyTheList) {
    TEditDocument* e = OpenNew(kSales, "件名", "本文");
    e->CBAccouunt->SetFocus();
    e->CBAccouunt->DroppedDown = true;
    ProcessEvents();
    ASSERT_TRUE(e->CBAccouunt->DroppedDown);
    WORD key = VK_ESCAPE;
    e->FormKeyDown(e, key, TShiftState());
    EXPECT_TRUE(IsOpen(e));
    EXPECT_EQ(key, VK_ESCAPE);  // left to the list
    e->CBAccouunt->DroppedDown = false;
    PressEsc(e->CBAccouunt);
    EXPECT_FALSE(IsOpen(e));
}

TEST_F(MailEditor, AStoredMailHasOneEditorThatComesToTheFront) {
    const int r = Stored("S_IMCOMPLETE", kSales, "一通", 1);
    std::vector<std::string> told;
    TEditDocument* e = OpenStored("S_IMCOMPLETE", r, [&](const AnsiString& id) { told.push_back("list " + id.std()); });
    e->EDSubject->Text = "一通x";
    // A second opening (another list) finds the same editor, its text kept.
    store->EditMail("S_IMCOMPLETE", r, [&](const AnsiString& id) { told.push_back("search " + id.std()); });
    ProcessEvents();
    ASSERT_EQ(TEditDocument::OpenEditors().size(), 1u);
    EXPECT_EQ(AnsiString(e->EDSubject->Text).std(), "一通x");
    EXPECT_TRUE(e->Visible);
    EXPECT_TRUE(MailEditorLink()->ShowOpenEditor("S_IMCOMPLETE", r));
    EXPECT_FALSE(MailEditorLink()->ShowOpenEditor("S_IMCOMPLETE", r + 1));
    // A new mail is never taken for it.
    TEditDocument* fresh = OpenNew(kSales, "", "");
    EXPECT_NE(fresh, e);
    EXPECT_EQ(TEditDocument::FindEditor(""), nullptr);
    fresh->Close();
    Dialogs().Answer(IDNO);
    e->Close();
    const std::string id = "S_IMCOMPLETE," + std::to_string(r);
    EXPECT_EQ(told, (std::vector<std::string>{"list " + id, "search " + id}));
    ProcessEvents();
    EXPECT_TRUE(TEditDocument::OpenEditors().empty());
}

// The main window's mail list: the row of a mail being edited keeps its
// mark when the folder is shown again, and Enter on it brings the editor
// up instead of opening a second one.
TEST_F(MailEditor, TheMailListsMarkSurvivesARefreshAndEnterFindsTheEditor) {
    const int r = Stored("S_IMCOMPLETE", kSales, "下書き", 1);
    TForm form(nullptr);
    form.ClientWidth = 500;
    form.ClientHeight = 200;
    TListView* lv = new TListView(&form);
    lv->ViewStyle = vsReport;
    lv->Align = alClient;
    lv->Parent = &form;
    auto list = std::make_unique<TLVMDocMain>(lv, "メール");
    list->SetColumns("送信アカウント,100|送信先グループ,100|送信予定日時,70|件名,150|作成日時,70");
    form.Show();
    list->ShowFolder("S_IMCOMPLETE", r);
    lv->SetFocus();
    PressEnter(lv);
    ASSERT_EQ(TEditDocument::OpenEditors().size(), 1u);
    TEditDocument* e = TEditDocument::OpenEditors()[0];
    const AnsiString id = TLVMDocuments::MakeItemID("S_IMCOMPLETE", r);
    EXPECT_TRUE(list->IsEditingID(id));
    list->ShowFolder("S_IMCOMPLETE", r);
    EXPECT_TRUE(list->IsEditingID(id));
    form.SetFocus();
    lv->SetFocus();
    PressEnter(lv);
    ProcessEvents();
    ASSERT_EQ(TEditDocument::OpenEditors().size(), 1u);
    EXPECT_EQ(TEditDocument::OpenEditors()[0], e);
    // Nor can the row be deleted while the editor is open.
    Dialogs().Clear();
    PressKey(lv, Qt::Key_Delete);
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"選択されているメールを編集中のため、削除できません"});
    EXPECT_EQ(store->GetMailCount("S_IMCOMPLETE"), 1);
    e->Close();
    ProcessEvents();
    EXPECT_FALSE(list->IsEditingID(id));
    PressEnter(lv);
    EXPECT_EQ(TEditDocument::OpenEditors().size(), 1u);
    list.reset();
}

// A tag is used when a tag name the settings hold (Tags.def as installed:
// "{姓}"..., or the user's own from Tags.set) is in the body; brackets
// alone say nothing.
TEST_F(MailEditor, TagPreviewNeedsTagsAndAGroup) {
    WriteFile(data.file("Tags.set"), "CID_EDNickname=\"%Nick%\"\r\n");
    store->TagEditor->TagNames->Load();
    const char* const kNoTag = "本文にタグが使われていないため、プレビューの必要がありません。";
    const char* const kNoGroup = "送信先にグループが指定されていないため、プレビューの必要がありません。";
    struct Case {
        const char* recipients;
        const char* body;
        const char* shown;       // nullptr: the preview opens
        const char* previewed;   // the body the preview gets
    };
    const Case cases[] = {
        {kSales, "タグなし", kNoTag, nullptr},
        {kSales, "閉じない<姓", kNoTag, nullptr},
        {kSales, "<姓>様 <b>太字</b>", kNoTag, nullptr},
        {kSales, "{姓", kNoTag, nullptr},
        {"a@example.jp", "{姓}様", kNoGroup, nullptr},
        {"", "{姓}様", kNoGroup, nullptr},
        {kSales, "{姓}様", nullptr, "<_CID_EDSei_>様"},
        {kSales, "{姓}{名}様\r\n<お知らせ>", nullptr, "<_CID_EDSei_><_CID_EDMei_>様\r\n<お知らせ>"},
        {kSales, "%Nick%さん", nullptr, "<_CID_EDNickname_>さん"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Dialogs().Clear();
        TEditDocument* e = OpenNew(c.recipients, "件名", c.body);
        AnsiString previewed;
        if (!c.shown)
            Dialogs().AnswerModal([&previewed](TForm* f) {
                previewed = static_cast<TTagPreview*>(f)->Body;
                return mrCancel;
            });
        e->TBTagPreview->Click();
        if (c.shown) {
            EXPECT_EQ(ShownTexts(), std::vector<std::string>{c.shown});
            EXPECT_TRUE(Dialogs().ModalForms().empty());
        } else {
            EXPECT_TRUE(ShownTexts().empty());
            ASSERT_EQ(Dialogs().ModalForms().size(), 1u);
            EXPECT_EQ(previewed.std(), c.previewed);
        }
        e->Closing = true;
        e->Close();
    }
}

TEST_F(MailEditor, AttachmentsShowTheirPanelAndAreStoredWithTheMail) {
    const std::string a = data.file("a.bin"), b = data.file("b.bin");
    WriteFile(a, std::string("A\0\r\n", 4));
    WriteFile(b, "\xff\xfe" "B");
    TEditDocument* e = OpenNew(kSales, "添付", "本文");
    EXPECT_FALSE(e->PanelAttachments->Visible);
    Dialogs().AnswerFile(AnsiString(a));
    e->TBAttachment->Click();
    ASSERT_EQ(Dialogs().FilePickers().size(), 1u);
    EXPECT_EQ(Dialogs().FilePickers()[0].title, "添付ファイルにするファイルを選択して[開く]ボタンを押してください");
    EXPECT_EQ(Dialogs().FilePickers()[0].filter, "すべてのファイル(*.*)|*.*");
    EXPECT_TRUE(e->PanelAttachments->Visible);
    EXPECT_EQ(e->PanelAttachments->Height, 34);
    TStringList dropped;
    dropped.Add(AnsiString(b));
    dropped.Add(AnsiString(a));
    e->WMDropFiles(&dropped);
    EXPECT_EQ(e->lvAttachment->Items->Count, 3);
    EXPECT_EQ(e->PanelAttachments->Height, 68);
    SaveFormShot(e, "EditDocumentAttachments");
    e->mPost->Click();
    ASSERT_FALSE(IsOpen(e));
    TStringList ids;
    store->GetMailIDList("S_SENDPOST", &ids);
    ASSERT_EQ(ids.Count, 1);
    const int r = StrToInt(ids.Strings[0]);
    // Opened again, the stored files come back in order.
    TEditDocument* again = OpenStored("S_SENDPOST", r);
    TStringList files;
    again->Attachments->GetFiles(&files);
    ASSERT_EQ(files.Count, 3);
    EXPECT_FALSE(again->IsChanged());
    EXPECT_EQ(ReadFile(files.Strings[0].std()), ReadFile(a));
    EXPECT_EQ(ReadFile(files.Strings[1].std()), ReadFile(b));
    EXPECT_EQ(ReadFile(files.Strings[2].std()), ReadFile(a));
    // Selecting a row and the icons coming in change nothing; removing one
    // is a change.
    again->lvAttachment->Items->Item[1]->Selected = true;
    ProcessEvents();
    EXPECT_FALSE(again->IsChanged());
    again->pmAttachmentsPopup(nullptr);
    EXPECT_TRUE(again->pmDelete->Enabled);
    again->pmDelete->Click();
    EXPECT_EQ(again->lvAttachment->Items->Count, 2);
    EXPECT_TRUE(again->IsChanged());
}

TEST_F(MailEditor, WithoutTheAccountManagerTheLinkGivesThePlainAnswers) {
    EXPECT_TRUE(EditDocumentLink()->HasAccounts());
    EXPECT_EQ(EditDocumentLink()->NewAccount(), "");
    std::remove(data.file("AccountList.dat").c_str());
    EXPECT_FALSE(EditDocumentLink()->HasAccounts());
}

// With the real group manager: the recipients dialog sets the group, and
// the group's own account becomes the sending account.
TEST(MailEditorWithGroups, TheRecipientsDialogSetsTheGroupAndItsAccount) {
    const char* const group = "N_20261214100000";
    TestDM dm;
    GroupData data;
    data.addAccounts();
    const std::string defaults = std::string(CORVANE_SOURCE_DIR) + "/data/default/";
    for (const char* name : {"Tags.def", "FTree.tv", "FParams.dat"})
        WriteFile(data.file(name), ReadFile(defaults + name));
    ASSERT_TRUE(winfs::MakeFolder(MainPaths->SystemPath.std(), 0755));
    ASSERT_TRUE(winfs::MakeFolder(MainPaths->TempPath.std(), 0755));
    std::unique_ptr<TGroupManager> manager(new TGroupManager(nullptr));
    manager->Show();
    ProcessEvents();
    AnswerGroupEditor(U(u"営業部"), 2);
    manager->mNewGroup->Click();
    data.addMember(group, "佐藤", "sato@example.jp");
    TDocManager store(Application);
    TDocManager* savedStore = DocManager;
    DocManager = &store;
    SetMailEditorLink(EditDocumentLink());
    Dialogs().Clear();

    MailEditorLink()->NewMail(AnsiString(data.account1), "", "", "件名", "本文");
    ASSERT_EQ(TEditDocument::OpenEditors().size(), 1u);
    TEditDocument* e = TEditDocument::OpenEditors()[0];
    EXPECT_EQ(e->CBAccouunt->Text, "本社");
    EXPECT_FALSE(e->IsChanged());
    Dialogs().AnswerModal([&](TForm* f) {
        auto* dlg = dynamic_cast<TSetTo*>(f);
        EXPECT_NE(dlg, nullptr);
        if (!dlg) return int(mrCancel);
        dlg->SelectGroup->Tree->SelectID(group);
        ClickControl(dlg->SelectGroup->CBSubGroup);
        ClickControl(dlg->ButtonOK);
        return int(mrNone);
    });
    e->ButtonChangeTo->Click();
    EXPECT_EQ(e->ToGroupID, group);
    EXPECT_TRUE(e->SubGroup);
    EXPECT_EQ(e->EDToGroup->Text, "営業部");
    EXPECT_EQ(e->CBAccouunt->Text, "支店");
    EXPECT_TRUE(e->IsChanged());
    // A cancelled dialog changes nothing.
    Dialogs().AnswerModal(mrCancel);
    e->ButtonChangeTo->Click();
    EXPECT_EQ(e->ToGroupID, group);

    e->mPost->Click();
    EXPECT_EQ(Dialogs().Count(), 0u);
    ASSERT_TRUE(TEditDocument::OpenEditors().empty());
    TStringList ids;
    store.GetMailIDList("S_SENDPOST", &ids);
    ASSERT_EQ(ids.Count, 1);
    const int r = StrToInt(ids.Strings[0]);
    EXPECT_EQ(store.GetMailField("S_SENDPOST", r, "FromAccountID").std(), data.account2);
    EXPECT_EQ(store.GetMailField("S_SENDPOST", r, "DispFrom"), "支店");
    EXPECT_EQ(store.GetMailField("S_SENDPOST", r, "SubGroup"), "1");
    EXPECT_EQ(store.GetMailField("S_SENDPOST", r, "DispTo"), "営業部");
    ProcessEvents();
    SetMailEditorLink(nullptr);
    DocManager = savedStore;
}

TEST_F(MailEditor, TemplatesAndTagsGoInAtTheBodysCaret) {
    WriteFile(data.file("TIndex.dat"), "[0]\r\nName=\"挨拶\"\r\n");
    WriteFile(data.file("TBody.dat"), "[0]\r\n拝啓\r\n");
    TEditDocument* e = OpenNew(kSales, "件名", "AB");
    e->BodyEditor->RichEdit->SelStart = 1;
    e->BodyEditor->RichEdit->SelLength = 0;
    WhileModal([] {
        auto* picker = dynamic_cast<TSelTemplate*>(Dialogs().ModalForms().back().form);
        ASSERT_NE(picker, nullptr);
        picker->Template->LVTemplates->Items->Item[0]->Selected = true;
        picker->ButtonOK->Click();
    });
    e->InsertTemp->Click();
    EXPECT_EQ(Plain(e->BodyEditor->GetText()), "A拝啓\nB");

    std::string tag;
    WhileModal([&] {
        // The editor's own picker, with OK and Cancel.
        auto* editor = dynamic_cast<TTagEditor*>(Dialogs().ModalForms().back().form);
        ASSERT_NE(editor, nullptr);
        EXPECT_NE(editor, store->TagEditor);
        EXPECT_TRUE(editor->ButtonOK->Visible);
        EXPECT_EQ(editor->ButtonCancel->Caption.std(), "キャンセル");
        editor->ListView->Items->Item[0]->Selected = true;
        tag = editor->ListView->Items->Item[0]->SubItems->Strings[0].std();
        editor->ButtonOKClick(editor->ButtonOK);
    });
    e->BodyEditor->RichEdit->SelStart = 0;
    e->BodyEditor->RichEdit->SelLength = 1;  // replaces the selection
    e->mInsertTag->Click();
    ASSERT_FALSE(tag.empty());
    EXPECT_EQ(Plain(e->BodyEditor->GetText()), tag + "拝啓\nB");
    EXPECT_TRUE(e->IsChanged());
    // Cancelled, nothing goes in.
    WhileModal([] { Dialogs().ModalForms().back().form->ModalResult = mrCancel; });
    e->InsertTemp->Click();
    EXPECT_EQ(Plain(e->BodyEditor->GetText()), tag + "拝啓\nB");
}

// タグ -> 挿入 as a user takes it, in the real modal loop, with the mail
// store's own (close-only) tag editor open beside: the mail editor's picker
// is an editor of its own with OK and Cancel; its chosen tag goes in at the
// caret of the field the user was writing in (the subject or the body),
// and a tag name renamed in it is the store's name from then on.
TEST_F(MailEditor, TheTagMenuPicksATagInAnEditorOfItsOwnBesideTheStoresEditor) {
    TEditDocument* e = OpenNew(kSales, "件名", "AB");
    store->ShowTagEditor();
    ASSERT_TRUE(store->TagEditor->Visible);
    QtDialogHost host;
    InstallQtTranslations();
    SetDialogHost(&host);
    e->Show();
    auto picker = [&]() -> TTagEditor* {
        for (int i = Screen->FormCount - 1; i >= 0; --i)
            if (auto* t = dynamic_cast<TTagEditor*>(Screen->Forms[i]))
                if (t != store->TagEditor && t->Visible) return t;
        return nullptr;
    };
    // Alt+G, I, a click on a row of the picker, Alt+O: the tag picked.
    auto pickTag = [&](int row, const char* shot) {
        std::string tag;
        UserScript user(10000);
        WindowOf(e)->requestActivate();
        user.Then("Alt+G in the mail editor", [&] { return QGuiApplication::focusWindow() == WindowOf(e); },
                  [&] { UserKey(e, Qt::Key_G, Qt::AltModifier); })
            .Then("挿入(&I) in the tag menu", [] { return QApplication::activePopupWidget() != nullptr; },
                  [] { QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_I); })
            .Then("the picker: a row, Alt+O", [&] { return picker() != nullptr; },
                  [&] {
                      TTagEditor* t = picker();
                      if (shot) SaveFormShot(t, shot);
                      EXPECT_TRUE(t->ButtonOK->Visible);
                      auto* view = qobject_cast<QAbstractItemView*>(t->ListView->Widget());
                      const QRect r = view->visualRect(view->model()->index(row, 0));
                      QTest::mouseClick(WindowOf(t), Qt::LeftButton, Qt::NoModifier,
                                        view->viewport()->mapTo(view->window(), r.center()));
                      tag = t->ListView->Items->Item[row]->SubItems->Strings[0].std();
                      UserKey(t, Qt::Key_O, Qt::AltModifier);
                  })
            .Then("the picker closed", [&] { return picker() == nullptr; }, [] {});
        user.Start();
        EXPECT_TRUE(WaitFor([&] { return user.Done() || !user.Failed().empty(); }, 15000));
        EXPECT_TRUE(user.Failed().empty()) << user.Failed();
        return tag;
    };

    // The caret in the body, between A and B.
    UserClick(e->BodyEditor->RichEdit);
    e->BodyEditor->RichEdit->SelStart = 1;
    e->BodyEditor->RichEdit->SelLength = 0;
    const std::string tag = pickTag(1, "TagEditor_Picker");
    ASSERT_FALSE(tag.empty());
    EXPECT_EQ(Plain(e->BodyEditor->GetText()), "A" + tag + "B");
    EXPECT_EQ(e->EDSubject->Text, "件名");

    // The caret in the subject, after its text: the tag goes there.
    UserClick(e->EDSubject);
    ASSERT_TRUE(e->EDSubject->Widget()->hasFocus());
    e->EDSubject->SelStart = 4;
    const std::string second = pickTag(2, nullptr);
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(AnsiString(e->EDSubject->Text).std(), "件名" + second);
    EXPECT_EQ(Plain(e->BodyEditor->GetText()), "A" + tag + "B");
    SetDialogHost(&Dialogs());
    EXPECT_TRUE(store->TagEditor->Visible);
    EXPECT_FALSE(store->TagEditor->ButtonOK->Visible);
    store->TagEditor->Close();

    // A name changed in the picker reaches Tags.set and the store's
    // conversions at once.
    WhileModal([] {
        auto* t = dynamic_cast<TTagEditor*>(Dialogs().ModalForms().back().form);
        ASSERT_NE(t, nullptr);
        TListItem* first = t->ListView->Items->Item[0];
        first->SubItems->Strings[0] = "[[姓]]";
        first->Selected = true;
        t->ButtonOKClick(t->ButtonOK);
    });
    e->mInsertTag->Click();
    EXPECT_EQ(store->TagNamesToIDs("[[姓]]").std(), TTagEditor::MakeTagID(store->TagEditor->FieldIDs->Strings[0]).std());
    EXPECT_NE(ReadFile(data.file("Tags.set")).find(std::string("[[姓]]")), std::string::npos);
}

// Alt with a key that is no accelerator of the editor types nothing into
// the subject or the body; the editor's accelerators still work. Keys
// through the window.
TEST_F(MailEditor, AltWithAKeyThatIsNoAcceleratorTypesNothing) {
    TEditDocument* e = OpenNew(kSales, "件名", "本文");
    e->Show();
    for (TWinControl* field : std::initializer_list<TWinControl*>{e->EDSubject, e->BodyEditor->RichEdit}) {
        UserClick(field);
        ASSERT_TRUE(field->Widget()->hasFocus());
        UserChars(field, "cqwxz2.", Qt::AltModifier);
    }
    EXPECT_EQ(e->EDSubject->Text, "件名");
    EXPECT_EQ(Plain(e->BodyEditor->GetText()), "本文");
    EXPECT_FALSE(e->IsChanged());
    // タグ(&G) opens its menu.
    UserChar(e->BodyEditor->RichEdit, 'g', Qt::AltModifier);
    EXPECT_TRUE(WaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 5000));
    QApplication::activePopupWidget()->close();
}

// The store's close-only tag editor: each button by its letter.
TEST_F(MailEditor, TheStoresTagEditorCopiesWithAltPAndClosesWithAltC) {
    TTagEditor* t = store->TagEditor;
    store->ShowTagEditor();
    ProcessEvents();
    SaveFormShot(t, "TagEditor_Store");
    EXPECT_EQ(t->ButtonCopy->Caption.std(), "コピー(&P)");
    EXPECT_EQ(t->ButtonCancel->Caption.std(), "閉じる(&C)");
    t->ListView->Items->Item[0]->Selected = true;
    const std::string name = t->ListView->Items->Item[0]->SubItems->Strings[0].std();
    QApplication::clipboard()->clear();
    // A button takes its letter as a click, which Qt shows for a moment first.
    UserKey(t, Qt::Key_P, Qt::AltModifier);
    EXPECT_TRUE(WaitFor([&] { return Clipboard()->AsText.std() == name; }, 2000));
    EXPECT_TRUE(t->Visible);
    UserKey(t, Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(WaitFor([&] { return !t->Visible; }, 2000));
}

// 送信 on a mail whose send runs now (its task begun): that send is the one
// asked for. Unchanged, the editor closes and nothing more is queued;
// changed, the box says the changes stay unsent in the send post: いいえ
// keeps the editor with its text, はい stores them there (as Post) and
// queues nothing.
TEST_F(MailEditor, SendOnTheMailBeingSentQueuesNothingAndSaysWhereTheChangesGo) {
    const char* const question = "このメールは現在送信中です。\n"
                                 "変更した内容は今回の送信には反映されず、未送信のメールとして送信ポストに残ります。\n"
                                 "宜しいですか？";
    struct Case {
        const char* what;
        bool change;
        std::vector<int> answers;
        std::vector<std::string> boxes;
        bool closes;
        const char* stored;  // the body in the send post afterwards
    };
    const Case cases[] = {
        {"unchanged", false, {}, {}, true, "本文"},
        {"changed, いいえ", true, {IDNO}, {question}, false, "本文"},
        {"changed, はい", true, {IDYES}, {question}, true, "直した本文"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int r = Stored("S_SENDPOST", kSales, "送信中の件名");
        ASSERT_TRUE(SendMail->Engine()->AddTask(r, TKeptPosition::Resume));
        // (The state its task has once its send has begun.)
        SendMail->TaskList->SetState(r, TSendEngine::tsSending);
        TEditDocument* e = OpenStored("S_SENDPOST", r);
        ASSERT_NE(e, nullptr);
        if (c.change) {
            e->EDSubject->Text = "直した件名";
            e->BodyEditor->SetText("直した本文");
        }
        Dialogs().Clear();
        for (int a : c.answers) Dialogs().Answer(a);
        store->starts = 0;
        e->TBSend->Click();
        ProcessEvents();
        EXPECT_EQ(ShownTexts(), c.boxes);
        EXPECT_EQ(IsOpen(e), !c.closes);
        if (!c.closes) {
            EXPECT_EQ(Plain(e->BodyEditor->GetText()), "直した本文");
            EXPECT_TRUE(e->TBSend->Enabled);
            delete e;
        }
        EXPECT_EQ(store->starts, 0);
        EXPECT_EQ(Tasks(), std::vector<int>{r});
        EXPECT_EQ(Field("S_SENDPOST", r, "SendTime"), "");
        EXPECT_EQ(Plain(store->GetMailBodyForEdit("S_SENDPOST", r)), c.stored);
        SendMail->TaskList->Clear();
        store->DeleteMail("S_SENDPOST", r);
    }
}
