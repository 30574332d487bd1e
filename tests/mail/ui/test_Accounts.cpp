// The account manager (TAccountManager), its list (TLVMAccount) and the
// account editor (TEditAccount) on a data folder in a temporary folder,
// driven through their widgets: accounts added, edited, deleted, made the
// default, exported and imported, with AccountList.dat read back from disk.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeySequence>
#include <QWindow>
#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "XDisplay.h"
#include "../../Common/ui/DialogTestSupport.h"
#include "../../Common/ui/ListTestSupport.h"
#include "AccountManagerForm.h"
#include "EditAccountForm.h"
#include "FileDescriptors.h"
#include "FileHandle.h"
#include "FileSystem.h"
#include "MainPaths.h"
#include "MainWindowLink.h"
#include "UnitDM.h"
#include "UnitLVMAccount.h"
#include "QtDialogHost.h"
#include "WidgetSupport.h"

namespace {

// Records each help topic the forms ask for in topics, without showing help. SetUp installs it as
// the main window link and TearDown removes it, so tests compare link.topics with the page they
// expect, such as "sc_accountmanager.htm" for the manager and "sc_addaccount.htm" for the editor.
class HelpLink : public TMainWindowLink {
public:
    void ShowHelp(const AnsiString& Topic) override { topics.push_back(Topic.std()); }
    std::vector<std::string> topics;
};

// Types the text (UTF-8) into the edit as the keyboard does, over what it
// holds.
void TypeInto(TEdit* edit, const char* utf8) {
    // The focus comes first and then the whole text is selected, so the typed keys replace what
    // the edit held instead of being added to it; the keys go through TypeText, so the edit's own
    // key filtering still applies.
    edit->SetFocus();
    edit->SelectAll();
    TypeText(edit, QString::fromUtf8(utf8));
}

// Fills the editor with a complete account (SMTP authentication and POP
// before SMTP on), page by page.
void FillAccount(TEditAccount* e, const char* name) {
    // Each page is made active before its fields are typed into, as a user does it, so the focus
    // goes to a field that is shown.
    e->PageControl->ActivePage = e->TabSheetBasic;
    TypeInto(e->EDName, name);
    TypeInto(e->EDFromName, u8"山田 太郎");
    TypeInto(e->EDMail, "taro@example.jp");
    e->PageControl->ActivePage = e->TabSheetSMTP;
    TypeInto(e->EDSMTP, "smtp.example.jp");
    // The box is ticked before the user ID and password are typed, because those edits are
    // disabled while it is off (see TheCheckBoxesEnableTheirFields).
    e->CBAuthorization->Checked = true;
    TypeInto(e->EDUserID, "taro");
    TypeInto(e->EDPassword, "s3cret");
    e->PageControl->ActivePage = e->TabSheetPOP;
    // The box is ticked for the same reason: the POP server, user and password edits are enabled
    // only while it is on.
    e->CBPopBeforeSmtp->Checked = true;
    TypeInto(e->EDPOP, "pop.example.jp");
    TypeInto(e->EDPOPUserID, "taro-pop");
    TypeInto(e->EDPOPPass, "p0ppass");
    e->PageControl->ActivePage = e->TabSheetDetails;
    TypeInto(e->EDSMTPPort, "587");
    // Seconds with one decimal; the account stores 1500 for this, in milliseconds, as the first
    // add test reads back.
    TypeInto(e->EDInterval, "1.5");
}

// The plain values of an account that the editor accepts.
void SetMinimal(TEditAccount* e) {
    // Text is set directly rather than typed, so no key filtering or focus change takes place.
    // These are the four values the editor checks first: name, address, sender name and server.
    // The ports and the interval keep the editor's own values (25, 110, 0).
    e->EDName->Text = "Work";
    e->EDFromName->Text = "Taro";
    e->EDMail->Text = "taro@example.jp";
    e->EDSMTP->Text = "smtp.example.jp";
}

class AccountsTest : public ::testing::Test {
protected:
    // Builds prog and data folders inside the temporary folder and points the global MainPaths at
    // them. It copies the shipped Envi.def into data, then creates the global DM and installs the
    // help link, so all of these are in place before a test opens a form.
    void SetUp() override {
        winfs::MakeFolder(dir.file("prog"));
        winfs::MakeFolder(dir.file("data"));
        paths.SetExePath(AnsiString(dir.file("prog")));
        paths.SetDataPath(AnsiString(dir.file("data")));
        MainPaths = &paths;
        WriteFile(Data("Envi.def"), ReadFile(std::string(CORVANE_SOURCE_DIR) + "/data/default/Envi.def"));
        DM = new TDM(nullptr);
        SetMainWindowLink(&link);
    }
    // Undoes SetUp in reverse order. DM is nulled after deletion and MainPaths is cleared, because
    // paths is destroyed with the fixture and neither global may point at freed objects in the
    // next test.
    void TearDown() override {
        SetMainWindowLink(nullptr);
        delete DM;
        DM = nullptr;
        MainPaths = nullptr;
    }

    std::string Data(const std::string& name) const { return dir.file("data") + "/" + name; }
    // The file the manager is expected to use: the first test checks that AccountsPath equals it.
    std::string ListPath() const { return Data("AccountList.dat"); }

    // The accounts on disk now.
    std::unique_ptr<TAccountSetFile> OnDisk() const {
        // A fresh file object is loaded on each call, so the result shows what was last saved to
        // disk, not the manager's in-memory accounts.
        auto file = std::make_unique<TAccountSetFile>();
        file->LoadFromFile(AnsiString(ListPath()));
        return file;
    }
    std::vector<std::string> DiskIDs() const {
        // Section names in file order; each one is an account identifier.
        TStringList ids;
        OnDisk()->GetSectionNames(&ids);
        return LinesOf(&ids);
    }
    // An account written straight into the file (the manager not running).
    AnsiString Seed(const char* name, const char* address) {
        TAccountSetFile file;
        winfs::FileStatus st;
        // The file is loaded only when it exists. The first Seed of a test therefore starts empty,
        // and later calls add to what earlier ones wrote.
        if (winfs::StatusOf(ListPath(), st)) file.LoadFromFile(AnsiString(ListPath()));
        AccountParams p;
        p.Name = name;
        p.FromAddress = address;
        p.FromName = "From";
        p.SMTP = "smtp.example.jp";
        // "no" for both boxes, so the editor loads a seeded account with its authentication and
        // POP fields disabled (EDUserID is checked off when editing).
        p.Authorization = "no";
        p.PopBeforeSmtp = "no";
        // The section is written and saved at once, before any manager is open, so Open finds the
        // accounts already on disk.
        const AnsiString id = seedID(file);
        file.WriteAccountParams(id, p);
        file.SaveToFile(AnsiString(ListPath()));
        return id;
    }
    std::unique_ptr<TAccountManager> Open() {
        // The manager has no owner and is shown at once. The unreadable-file test shows that its
        // error box appears during Open, and the first test shows that destroying it (reset)
        // writes the list file.
        auto m = std::make_unique<TAccountManager>(nullptr);
        m->Show();
        return m;
    }
    static std::vector<std::string> Rows(TAccountManager* m) {
        std::vector<std::string> rows;
        for (int i = 0; i < m->LVAccounts->Items->Count; ++i) {
            TListItem* item = m->LVAccounts->Items->Item[i];
            std::string row = std::to_string(static_cast<int>(item->ImageIndex)) + " " + item->Caption.std();
            for (int s = 0; s < item->SubItems->Count; ++s) row += "|" + item->SubItems->Strings[s].std();
            rows.push_back(row);
        }
        return rows;
    }
    static void Select(TAccountManager* m, int row) {
        QTreeView* view = m->LVAccounts->View();
        // Clicks the centre of the row's rectangle in the viewport, so the selection comes through
        // the view's mouse handling, as a user makes it.
        ClickAt(view->viewport(), view->visualRect(view->model()->index(row, 0)).center());
    }
    static std::vector<bool> Buttons(TAccountManager* m) {
        // Default, Edit, Delete and Export: the four buttons that need a selected account, in this
        // fixed order for comparison with vectors of four.
        return {m->ButtonDef->Enabled, m->ButtonEdit->Enabled, m->ButtonDel->Enabled, m->ButtonExp->Enabled};
    }
    static int Mode(const std::string& path) {
        struct stat st {};
        // A failed Stat is reported with the path. The mask 07777 drops the file-type bits, so
        // 0600 means read and write for the owner only.
        EXPECT_TRUE(winfs::Stat(path, st)) << path;
        return st.st_mode & 07777;
    }

    // The temporary folder is removed with the fixture, so each test starts from an empty prog and
    // data folder.
    TempDir dir;
    TMainPaths paths;
    HelpLink link;

private:
    // Distinct identifiers in creation order without waiting for the clock.
    AnsiString seedID(TAccountSetFile& file) {
        // A fixed 13-character prefix followed by the counter. Counter 0 gives "…0" and counter 1
        // gives "…1", both 14 characters, so seeded accounts sort and appear in the order they
        // were made.
        AnsiString id = AnsiString("2020010100000") + AnsiString(std::to_string(seeded_++).c_str());
        // Guards against an identifier already present in the loaded file, which would overwrite
        // that account.
        EXPECT_FALSE(file.ExistsSection(id));
        return id;
    }
    // Per fixture instance, so every test starts counting from 0.
    int seeded_ = 0;
};

}  // namespace

// ---- The manager ----

TEST_F(AccountsTest, ManagerFormOnAnEmptyDataFolder) {
    // Open on an empty data folder: no AccountList.dat exists yet.
    auto m = Open();
    EXPECT_EQ(m->Caption, "アカウント・マネージャ");
    EXPECT_EQ(m->AccountsPath, ListPath());
    EXPECT_EQ(m->Viewer->ClassName(), "TLVMAccount");
    EXPECT_EQ(m->Viewer->ItemName, "アカウント");
    ASSERT_EQ(m->LVAccounts->Columns->Count, 4);
    const char* captions[] = {"アカウント名", "送信元アドレス", "送信者名", "SMTP"};
    const int widths[] = {150, 100, 100, 100};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m->LVAccounts->Columns->Items[i]->Caption, captions[i]);
        EXPECT_EQ(m->LVAccounts->Columns->Items[i]->Width, widths[i]);
    }
    // Two images: index 0 marks the default account in Rows and index 1 every other account.
    EXPECT_EQ(m->ILAccounts->Count, 2);
    const std::vector<std::pair<TButton*, std::pair<const char*, const char*>>> buttons = {
        {m->ButtonAdd, {"追加(&A)", "アカウントを追加します。"}},
        {m->ButtonEdit, {"プロパティ(&P)", "アカウントの内容を表示します。"}},
        {m->ButtonDel, {"削除(&D)", "選択したアカウントを削除します。"}},
        {m->ButtonImp, {"インポート(&I)", "アカウントをインポートします。"}},
        {m->ButtonExp, {"エクスポート(&E)", "アカウントをエクスポートします。"}},
        {m->ButtonDef, {"デフォルト(&F)", "選択したアカウントを既定値に設定します。"}},
        {m->ButtonClose, {"閉じる(&C)", "この画面を閉じます。"}},
        {m->ButtonHelp, {"ヘルプ(&H)", "ヘルプを表示します。"}}};
    for (const auto& b : buttons) {
        EXPECT_EQ(b.first->Caption, b.second.first);
        EXPECT_EQ(b.first->Hint, b.second.second);
    }
    EXPECT_EQ(m->LabelA->Caption, "アカウントリスト(&L)");
    EXPECT_TRUE(Rows(m.get()).empty());
    EXPECT_FALSE(m->HasAccounts());
    // Nothing selected: no edit, delete, export or default; adding is.
    EXPECT_EQ(Buttons(m.get()), std::vector<bool>(4, false));
    EXPECT_TRUE(m->ButtonAdd->Enabled);
    EXPECT_TRUE(m->ButtonImp->Enabled);
    // The commands that need an account say why they do nothing.
    m->EditSelectedAccount();
    m->ButtonDefClick(nullptr);
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"アカウントが１つも登録されていません",
                                                      "デフォルトに設定するアカウントが選択されていません"}));
    // These assertions read the last box: no caption, and the OK-plus-information flags.
    EXPECT_EQ(Dialogs().Last().caption, "");
    EXPECT_EQ(Dialogs().Last().flags, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
    m->ButtonHelpClick(nullptr);
    EXPECT_EQ(link.topics, std::vector<std::string>{"sc_accountmanager.htm"});
    // Closed with Escape; no account made no file.
    EXPECT_TRUE(m->Visible);
    // Escape on the list hides the form but does not destroy it; m still owns it.
    PressEsc(m->LVAccounts);
    EXPECT_FALSE(m->Visible);
    // Destroying the manager writes the list even though no account was added, and the file is
    // created owner-only.
    m.reset();
    winfs::FileStatus st;
    EXPECT_TRUE(winfs::StatusOf(ListPath(), st));  // the (empty) list is written at the end
    EXPECT_EQ(Mode(ListPath()), 0600);
}

TEST_F(AccountsTest, TheFirstAccountAddedIsSavedAtOnceAndBecomesTheDefault) {
    auto m = Open();
    TEditAccount* seen = nullptr;
    // Runs when the editor is shown modally. dynamic_cast checks the form's type, and on a wrong
    // type the handler returns mrCancel instead of touching members that do not exist.
    Dialogs().AnswerModal([&](TForm* form) {
        auto* e = dynamic_cast<TEditAccount*>(form);
        EXPECT_NE(e, nullptr);
        if (!e) return mrCancel;
        seen = e;
        EXPECT_EQ(e->Caption, "アカウントの新規追加");
        // The defaults of a new account.
        EXPECT_EQ(e->EDSMTPPort->Text, "25");
        EXPECT_EQ(e->EDPOPPort->Text, "110");
        EXPECT_EQ(e->EDInterval->Text, "0");
        for (TEdit* edit : {e->EDName, e->EDFromName, e->EDMail, e->EDReplyTo, e->EDSMTP, e->EDUserID,
                            e->EDPassword, e->EDPOP, e->EDPOPUserID, e->EDPOPPass})
            EXPECT_EQ(edit->Text, "") << edit->Name.std();
        EXPECT_FALSE(e->CBAuthorization->Checked);
        EXPECT_FALSE(e->CBPopBeforeSmtp->Checked);
        EXPECT_FALSE(e->CBPlainTextLogin->Checked);
        // The password edit is disabled and greyed because CBAuthorization starts off.
        EXPECT_FALSE(e->EDPassword->Enabled);
        EXPECT_EQ(e->EDPassword->Color, clBtnFace);
        EXPECT_EQ(e->FocusedControl(), e->EDName);
        SaveFormShot(e, "EditAccount");
        FillAccount(e, u8"仕事用");
        // Both passwords are typed into masked fields.
        for (TEdit* pass : {e->EDPassword, e->EDPOPPass}) {
            EXPECT_EQ(pass->PasswordChar, '*');
            EXPECT_EQ(static_cast<QLineEdit*>(pass->Widget())->echoMode(), QLineEdit::Password);
        }
        EXPECT_EQ(e->EDPassword->Text, "s3cret");
        EXPECT_EQ(e->EDPOPPass->Text, "p0ppass");
        EXPECT_EQ(e->EDUserID->Color, clWindow);
        SaveFormShot(e, "EditAccountDetails");
        e->PageControl->ActivePage = e->TabSheetSMTP;
        SaveFormShot(e, "EditAccountSMTP");
        e->PageControl->ActivePage = e->TabSheetPOP;
        SaveFormShot(e, "EditAccountPOP");
        // Enter in the last POP field accepts the editor as OK does; no message box may follow
        // (checked below).
        PressEnter(e->EDPOPPass);  // Enter is OK
        return 0;
    });
    m->ButtonAdd->Click();
    ASSERT_NE(seen, nullptr);
    // No box at all was shown; the stream prints the text of the last one if the check fails.
    EXPECT_EQ(Dialogs().Count(), 0u) << (Dialogs().Count() ? Dialogs().Last().text.std() : "");

    // On disk before any other save, owner-only.
    const std::vector<std::string> ids = DiskIDs();
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(Mode(ListPath()), 0600);
    const AccountParams p = OnDisk()->GetAccount(AnsiString(ids[0]));
    EXPECT_EQ(p.Name, "仕事用");
    EXPECT_EQ(p.FromName, "山田 太郎");
    EXPECT_EQ(p.FromAddress, "taro@example.jp");
    EXPECT_EQ(p.ReplyTo, "");
    EXPECT_EQ(p.SMTP, "smtp.example.jp");
    EXPECT_EQ(p.Authorization, "yes");
    EXPECT_EQ(p.UserID, "taro");
    EXPECT_EQ(p.Password, "s3cret");
    EXPECT_EQ(p.PopBeforeSmtp, "yes");
    EXPECT_EQ(p.POP, "pop.example.jp");
    EXPECT_EQ(p.POPUserID, "taro-pop");
    EXPECT_EQ(p.POPPass, "p0ppass");
    EXPECT_EQ(p.SMTPPort, 587);
    EXPECT_EQ(p.POPPort, 110);
    // "1.5" seconds typed gives 1500; the POP port keeps its default 110, and the ticked boxes are
    // stored as "yes".
    EXPECT_EQ(p.Interval, 1500);
    // The POP password is not in the file in clear.
    EXPECT_EQ(ReadFile(ListPath()).find("p0ppass"), std::string::npos);

    // The default, marked by image 0, selected.
    EXPECT_EQ(DM->DefaultAccountID, ids[0]);
    EXPECT_EQ(Rows(m.get()), std::vector<std::string>{"0 仕事用|taro@example.jp|山田 太郎|smtp.example.jp"});
    EXPECT_EQ(m->GetSelectedID(), ids[0]);
    EXPECT_EQ(Buttons(m.get()), std::vector<bool>(4, true));
    EXPECT_TRUE(m->HasAccounts());
    EXPECT_TRUE(m->AccountExists(AnsiString(ids[0])));
    // An identifier that is in no section is reported as absent.
    EXPECT_FALSE(m->AccountExists("20000101000000"));

    // A second account is not the default.
    Dialogs().AnswerModal([&](TForm* form) {
        auto* e = static_cast<TEditAccount*>(form);
        SetMinimal(e);
        e->ButtonOK->Click();
        return 0;
    });
    // NewAccount runs the same editor directly and returns the new identifier (empty when
    // cancelled, as the next test shows).
    const AnsiString second = m->NewAccount();
    ASSERT_FALSE(second.IsEmpty());
    // The second account is appended after the first, and the default does not move to it.
    EXPECT_EQ(DiskIDs(), (std::vector<std::string>{ids[0], second.std()}));
    EXPECT_EQ(DM->DefaultAccountID, ids[0]);
    // Image 1: not the default. The new account is the one selected afterwards.
    EXPECT_EQ(Rows(m.get())[1], "1 Work|taro@example.jp|Taro|smtp.example.jp");
    EXPECT_EQ(m->GetSelectedID(), second);
    SaveFormShot(m.get(), "AccountManager");
}

TEST_F(AccountsTest, CancellingTheEditorAddsNothing) {
    auto m = Open();
    // Both ways out of the editor are tried: the Cancel button, then Escape.
    for (bool byEscape : {false, true}) {
        Dialogs().AnswerModal([&](TForm* form) {
            auto* e = static_cast<TEditAccount*>(form);
            SetMinimal(e);
            if (byEscape) PressEsc(e->EDName);
            else e->ButtonCancel->Click();
            return 0;
        });
        EXPECT_EQ(m->NewAccount(), "");
    }
    EXPECT_FALSE(m->HasAccounts());
    EXPECT_EQ(DM->DefaultAccountID, "");
    winfs::FileStatus st;
    // Unlike the first test, the manager is still alive here, so the list is not written on close;
    // with nothing added, no file exists.
    EXPECT_FALSE(winfs::StatusOf(ListPath(), st));
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(AccountsTest, EditingAnAccountSavesItAndKeepsItSelected) {
    const AnsiString a = Seed("A", "a@example.jp");
    const AnsiString b = Seed("B", "b@example.jp");
    auto m = Open();
    // Open with no default set makes the first account in the file the default.
    EXPECT_EQ(DM->DefaultAccountID, a);  // none was set: the first account
    EXPECT_EQ(Rows(m.get()), (std::vector<std::string>{"0 A|a@example.jp|From|smtp.example.jp",
                                                        "1 B|b@example.jp|From|smtp.example.jp"}));
    // Nothing is selected after opening.
    EXPECT_EQ(m->GetSelectedID(), "");
    Select(m.get(), 1);
    EXPECT_EQ(m->GetSelectedID(), b);
    EXPECT_EQ(Buttons(m.get()), std::vector<bool>(4, true));

    // Cancelled: nothing changes.
    Dialogs().AnswerModal([&](TForm* form) {
        auto* e = static_cast<TEditAccount*>(form);
        EXPECT_EQ(e->Caption, "アカウントの編集");
        EXPECT_EQ(e->EDName->Text, "B");
        TypeInto(e->EDName, "Changed");
        e->ButtonCancel->Click();
        return 0;
    });
    // A byte copy of the file, to prove the cancelled edit wrote nothing.
    const std::string before = ReadFile(ListPath());
    m->ButtonEdit->Click();
    EXPECT_EQ(ReadFile(ListPath()), before);
    EXPECT_EQ(Rows(m.get())[1], "1 B|b@example.jp|From|smtp.example.jp");

    // Opened by a double click, changed and accepted: on disk at once.
    Dialogs().AnswerModal([&](TForm* form) {
        auto* e = static_cast<TEditAccount*>(form);
        EXPECT_EQ(e->EDSMTPPort->Text, "25");
        EXPECT_EQ(e->EDInterval->Text, "0");
        EXPECT_FALSE(e->EDUserID->Enabled);
        TypeInto(e->EDName, "B2");
        e->PageControl->ActivePage = e->TabSheetDetails;
        TypeInto(e->EDInterval, "32.3");
        e->ButtonOK->Click();
        return 0;
    });
    QTreeView* view = m->LVAccounts->View();
    // A double click on row 1 opens the same editor as the Edit button. ModalForms counts both
    // editors shown so far: the cancelled one and this one.
    DoubleClickAt(view->viewport(), view->visualRect(view->model()->index(1, 0)).center());
    EXPECT_EQ(Dialogs().ModalForms().size(), 2u);
    EXPECT_EQ(OnDisk()->GetValue(b, "Name"), "B2");
    // "32.3" seconds is stored as 32300 milliseconds.
    EXPECT_EQ(OnDisk()->GetValue(b, "Interval"), "32300");
    EXPECT_EQ(OnDisk()->GetValue(a, "Name"), "A");
    EXPECT_EQ(Rows(m.get())[1], "1 B2|b@example.jp|From|smtp.example.jp");
    // The edited account stays selected after the save.
    EXPECT_EQ(m->GetSelectedID(), b);

    // The editor shows the interval in seconds again.
    Dialogs().AnswerModal([&](TForm* form) {
        EXPECT_EQ(static_cast<TEditAccount*>(form)->EDInterval->Text, "32.3");
        // Nothing is clicked in this handler, so the mrCancel it returns is what ends the editor.
        return static_cast<int>(mrCancel);
    });
    m->ButtonEditClick(nullptr);
    EXPECT_EQ(Dialogs().Count(), 0u);
}

// Passwords go in the clear only where the user turned the box on: off
// for a new account, and stored under a key of its own once turned on,
// so the file of an account that never had it keeps its lines.
TEST_F(AccountsTest, ThePlainTextLoginBoxIsOffForANewAccountAndStoredOnceTurnedOn) {
    const AnsiString a = Seed("A", "a@example.jp");
    const std::string seeded = ReadFile(ListPath());
    // The seeded file has no PlainTextLogin key at all.
    EXPECT_EQ(seeded.find("PlainTextLogin"), std::string::npos);
    auto m = Open();
    Select(m.get(), 0);
    // Turned on with a click.
    Dialogs().AnswerModal([&](TForm* form) {
        auto* e = static_cast<TEditAccount*>(form);
        e->PageControl->ActivePage = e->TabSheetDetails;
        EXPECT_FALSE(e->CBPlainTextLogin->Checked);
        QWidget* box = e->CBPlainTextLogin->Widget();
        // A click at x = 8, halfway down the box widget, goes through Qt's mouse handling and
        // ticks the box.
        ClickAt(box, QPoint(8, box->height() / 2));
        EXPECT_TRUE(e->CBPlainTextLogin->Checked);
        SaveFormShot(e, "EditAccountPlainTextLogin");
        e->ButtonOK->Click();
        return 0;
    });
    m->ButtonEdit->Click();
    EXPECT_EQ(OnDisk()->GetAccount(a).PlainTextLogin, "yes");
    const std::string on = ReadFile(ListPath());
    // The key is written after ReplyTo, with CRLF line endings.
    EXPECT_NE(on.find("\r\nReplyTo=\r\nPlainTextLogin=yes\r\n"), std::string::npos) << on;

    // Shown on again, turned off: stored as "no".
    Dialogs().AnswerModal([&](TForm* form) {
        auto* e = static_cast<TEditAccount*>(form);
        EXPECT_TRUE(e->CBPlainTextLogin->Checked);
        e->CBPlainTextLogin->Checked = false;
        e->ButtonOK->Click();
        return 0;
    });
    m->ButtonEdit->Click();
    EXPECT_EQ(OnDisk()->GetAccount(a).PlainTextLogin, "no");
    // Once the key has been written, turning the box off stores "no" rather than dropping the
    // line.
    EXPECT_NE(ReadFile(ListPath()).find("\r\nPlainTextLogin=no\r\n"), std::string::npos);

    // A new account: off, and no line for it.
    Dialogs().AnswerModal([&](TForm* form) {
        auto* e = static_cast<TEditAccount*>(form);
        EXPECT_FALSE(e->CBPlainTextLogin->Checked);
        SetMinimal(e);
        e->ButtonOK->Click();
        return 0;
    });
    const AnsiString b = m->NewAccount();
    ASSERT_FALSE(b.IsEmpty());
    // An explicit save, so the new account's section is on disk before its lines are counted.
    m->SaveAccounts();
    EXPECT_EQ(OnDisk()->GetAccount(b).PlainTextLogin, "no");
    TStringList lines;
    OnDisk()->GetSection(b)->List->GetLines(&lines);
    // The new account has 15 lines, with ReplyTo last, so no PlainTextLogin line was added for it;
    // reading it back still gives "no".
    EXPECT_EQ(lines.Count, 15);
    EXPECT_EQ(lines.Strings[14], "ReplyTo=");
}

TEST_F(AccountsTest, TheDefaultButtonMovesTheMark) {
    const AnsiString a = Seed("A", "a@example.jp");
    const AnsiString b = Seed("B", "b@example.jp");
    auto m = Open();
    Select(m.get(), 1);
    // The Default button moves image 0 from A (row 0) to B (row 1), and B stays selected.
    m->ButtonDef->Click();
    EXPECT_EQ(DM->DefaultAccountID, b);
    EXPECT_EQ(Rows(m.get())[0].substr(0, 2), "1 ");
    EXPECT_EQ(Rows(m.get())[1].substr(0, 2), "0 ");
    EXPECT_EQ(m->GetSelectedID(), b);
    (void)a;
}

TEST_F(AccountsTest, DeletingTheDefaultMakesTheFirstRemainingOneTheDefault) {
    const AnsiString a = Seed("A", "a@example.jp");
    const AnsiString b = Seed("B", "b@example.jp");
    const AnsiString c = Seed("C", "c@example.jp");
    // The default is set before Open, so the manager keeps B instead of falling back to the first
    // account.
    DM->DefaultAccountID = b;
    auto m = Open();
    EXPECT_EQ(DM->DefaultAccountID, b);

    // Asked first; No keeps it.
    Select(m.get(), 1);
    // Answer queues the reply for the next message box; the confirmation shows and No leaves all
    // three accounts in place.
    Dialogs().Answer(IDNO);
    m->ButtonDel->Click();
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"選択されたアカウントを削除します。宜しいですか？"});
    EXPECT_EQ(DiskIDs().size(), 3u);

    // Yes deletes it on disk; the first account is the default now.
    Dialogs().Answer(IDYES);
    m->ButtonDel->Click();
    // After the deletion no row is selected, so the four selection buttons go off.
    EXPECT_EQ(DiskIDs(), (std::vector<std::string>{a.std(), c.std()}));
    EXPECT_EQ(DM->DefaultAccountID, a);
    EXPECT_EQ(Rows(m.get()), (std::vector<std::string>{"0 A|a@example.jp|From|smtp.example.jp",
                                                        "1 C|c@example.jp|From|smtp.example.jp"}));
    EXPECT_EQ(m->GetSelectedID(), "");
    EXPECT_EQ(Buttons(m.get()), std::vector<bool>(4, false));

    // The Delete key of the list does the same; the last one leaves no default.
    for (int left = 2; left > 0; --left) {
        Select(m.get(), 0);
        Dialogs().Answer(IDYES);
        PressKey(m->LVAccounts, Qt::Key_Delete);
        EXPECT_EQ(m->LVAccounts->Items->Count, left - 1);
    }
    EXPECT_TRUE(DiskIDs().empty());
    // Deleting the last account leaves the default empty.
    EXPECT_EQ(DM->DefaultAccountID, "");
    EXPECT_FALSE(m->HasAccounts());
}

TEST_F(AccountsTest, ExportAndImportCarryAnAccountToAnotherDataFolder) {
    const AnsiString a = Seed("A", "a@example.jp");
    auto m = Open();
    EXPECT_FALSE(m->ButtonExp->Enabled);  // nothing selected
    Select(m.get(), 0);
    ASSERT_TRUE(m->ButtonExp->Enabled);
    const std::string file = dir.file("a.kxa");
    // AnswerFile queues the path for the next file picker, and FilePickers records every picker
    // request with its options.
    Dialogs().AnswerFile(AnsiString(file));
    m->ButtonExp->Click();
    ASSERT_EQ(Dialogs().FilePickers().size(), 1u);
    const auto& saved = Dialogs().FilePickers()[0];
    EXPECT_TRUE(saved.save);
    EXPECT_TRUE(saved.overwritePrompt);
    EXPECT_EQ(saved.title, "任意のファイル名を入力して[保存]ボタンを押してください");
    EXPECT_EQ(saved.filter, "Corvaneアカウントファイル(*.kxa)|*.kxa");
    EXPECT_EQ(saved.defaultExt, "kxa");
    // The export file is created owner-only, like the list.
    EXPECT_EQ(Mode(file), 0600);
    const std::string exported = ReadFile(file);
    // No "[" anywhere, so there is no section header: only the account's key=value lines.
    EXPECT_EQ(exported.find("["), std::string::npos);  // the section's lines only
    EXPECT_NE(exported.find("Name=A\r\n"), std::string::npos) << exported;
    // The manager is closed before the data path changes, so the next Open reads the other folder.
    m.reset();

    // Into another data folder with no accounts: the default, saved.
    TempDir other;
    // The shared paths object now points at an empty folder, so the next manager starts with no
    // accounts.
    paths.SetDataPath(AnsiString(other.path()));
    // The default is cleared so the import has to set it.
    DM->DefaultAccountID = "";
    auto n = Open();
    Dialogs().AnswerFile(AnsiString(file));
    n->ButtonImp->Click();
    ASSERT_EQ(Dialogs().FilePickers().size(), 2u);
    const auto& opened = Dialogs().FilePickers()[1];
    EXPECT_FALSE(opened.save);
    EXPECT_EQ(opened.title, "アカウントファイルを入力して[開く]ボタンを押してください");
    EXPECT_EQ(opened.filter, "Corvaneアカウントファイル(*.kxa)|*.kxa");
    EXPECT_EQ(opened.defaultExt, "kxa");
    EXPECT_EQ(Dialogs().Count(), 0u) << (Dialogs().Count() ? Dialogs().Last().text.std() : "");
    ASSERT_EQ(n->LVAccounts->Items->Count, 1);
    EXPECT_EQ(Rows(n.get())[0], "0 A|a@example.jp|From|smtp.example.jp");
    // The identifier is read from row 0 only when its caption is "A"; otherwise it stays empty,
    // and the checks below fail.
    const AnsiString imported = n->LVAccounts->Items->Item[0]->Caption == "A"
                                    ? static_cast<TIDListView*>(n->Viewer)->GetItemID(n->LVAccounts->Items->Item[0])
                                    : AnsiString();
    // Importing into an empty list makes the imported account the default and saves it at once.
    EXPECT_EQ(DM->DefaultAccountID, imported);
    TAccountSetFile disk;
    disk.LoadFromFile(AnsiString(other.file("AccountList.dat")));
    EXPECT_TRUE(disk.ExistsSection(imported));
    EXPECT_EQ(disk.GetValue(imported, "FromAddress"), "a@example.jp");

    // A cut export file is refused with the reason; nothing changes.
    WriteFile(dir.file("cut.kxa"), exported.substr(0, exported.find("SMTPPort")));
    const std::string before = ReadFile(other.file("AccountList.dat"));
    Dialogs().AnswerFile(AnsiString(dir.file("cut.kxa")));
    n->ButtonImpClick(nullptr);
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_NE(Dialogs().Last().text.Pos("インポートできません"), 0);
    EXPECT_EQ(n->LVAccounts->Items->Count, 1);
    // The refused import changes neither the list nor the file, byte for byte.
    EXPECT_EQ(ReadFile(other.file("AccountList.dat")), before);

    // A cancelled picker does nothing.
    Dialogs().CancelFile();
    n->ButtonImpClick(nullptr);
    EXPECT_EQ(n->LVAccounts->Items->Count, 1);
    n.reset();
    (void)a;
}

TEST_F(AccountsTest, AnExportOfAnAccountThatIsGoneWritesNothing) {
    Seed("A", "a@example.jp");
    auto m = Open();
    Select(m.get(), 0);
    // The account is removed from the in-memory accounts only, so the row and its selection
    // remain.
    m->Accounts->DeleteAccount(m->GetSelectedID());
    Dialogs().AnswerFile(AnsiString(dir.file("x.kxa")));
    // The export looks up the selected account, now gone, and shows an internal error instead of
    // writing the file.
    m->ExportAccount();
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"内部エラー：エクスポートできません"});
    winfs::FileStatus st;
    EXPECT_FALSE(winfs::StatusOf(dir.file("x.kxa"), st));
}

TEST_F(AccountsTest, ChoosersGetTheNamesInFileOrder) {
    const AnsiString a = Seed("A", "a@example.jp");
    const AnsiString b = Seed("B", "b@example.jp");
    auto m = Open();
    TStringList ids;
    // GetAccountIDs replaces this stale entry rather than appending to it.
    ids.Add("stale");
    m->GetAccountIDs(&ids);
    EXPECT_EQ(LinesOf(&ids), (std::vector<std::string>{a.std(), b.std()}));

    TComboBox* combo = new TComboBox(m.get());
    combo->Parent = m.get();
    const struct {
        AnsiString id;
        int index;
    } cases[] = {{b, 1}, {a, 0}, {"20000101000000", 0}, {"", 0}};
    for (const auto& c : cases) {
        TStringList out;
        // Called four times on the same combo: each call refills the combo with names and out with
        // identifiers in file order, so nothing accumulates.
        m->GetAccountNames(combo, &out, c.id);
        EXPECT_EQ(LinesOf(combo->Items), (std::vector<std::string>{"A", "B"}));
        EXPECT_EQ(LinesOf(&out), (std::vector<std::string>{a.std(), b.std()}));
        EXPECT_EQ(combo->ItemIndex, c.index) << c.id.std();
    }
}

TEST_F(AccountsTest, AnUnreadableAccountsFileIsReportedAndNeverWritten) {
    // Something that is there but is no readable file.
    ASSERT_TRUE(winfs::MakeFolder(ListPath()));
    DM->DefaultAccountID = "20200101000000";
    auto m = Open();
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_NE(Dialogs().Last().text.Pos("アカウントファイルを読み込めません。"), 0);
    // After the read error, Add and Import are off, and NewAccount returns empty without showing
    // the editor.
    EXPECT_FALSE(m->ButtonAdd->Enabled);
    EXPECT_FALSE(m->ButtonImp->Enabled);
    EXPECT_EQ(m->NewAccount(), "");
    EXPECT_EQ(Dialogs().ModalForms().size(), 0u);
    // The default stays as the options hold it.
    EXPECT_EQ(DM->DefaultAccountID, "20200101000000");
    // Closing the manager shows no second box and leaves the folder in place, so the list is never
    // written over it.
    m.reset();
    EXPECT_EQ(Dialogs().Count(), 1u);
    winfs::FileStatus st;
    ASSERT_TRUE(winfs::StatusOf(ListPath(), st));
    EXPECT_FALSE(st.isRegular);
}

TEST_F(AccountsTest, AnAccountThatCannotBeSavedIsReported) {
    auto m = Open();
    // The list file's place is taken after the start: no file can go there.
    ASSERT_TRUE(winfs::MakeFolder(ListPath()));
    Dialogs().AnswerModal([&](TForm* form) {
        auto* e = static_cast<TEditAccount*>(form);
        SetMinimal(e);
        e->ButtonOK->Click();
        return 0;
    });
    // The account is still made and kept in memory and in the list; only the save fails. The
    // message is the fixed text, CRLF, then the full path.
    const AnsiString id = m->NewAccount();
    EXPECT_FALSE(id.IsEmpty());
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"アカウントファイルを保存できません。\r\n" + ListPath()});
    // Kept for this run, and shown.
    EXPECT_TRUE(m->AccountExists(id));
    EXPECT_EQ(m->LVAccounts->Items->Count, 1);
    // A later explicit save fails too, because the folder is still there.
    EXPECT_FALSE(m->SaveAccounts());
}

// ---- The editor ----

class EditorTest : public AccountsTest {
protected:
    void SetUp() override {
        AccountsTest::SetUp();
        // The editor works on the fixture's in-memory accounts, not on the disk file. It is shown
        // without a modal loop, so tests call ButtonOKClick directly and read Accepted and
        // Visible.
        editor = std::make_unique<TEditAccount>(nullptr, &accounts);
        editor->Show();
    }
    TAccountSetFile accounts;
    std::unique_ptr<TEditAccount> editor;
};

// Each case starts from the same valid form and spoils one thing, so each message is that of the
// first check that fails.
TEST_F(EditorTest, EveryRequiredValueIsCheckedInOrder) {
    TEditAccount* e = editor.get();
    const struct {
        const char* what;
        std::function<void()> spoil;
        const char* message;
        TTabSheet* page;
    } cases[] = {
        {"name", [&] { e->EDName->Text = ""; }, "アカウント設定名が入力されていません", nullptr},
        {"address", [&] { e->EDMail->Text = ""; }, "送信元のメールアドレスが入力されていません", nullptr},
        {"sender name", [&] { e->EDFromName->Text = ""; }, "送信元のお名前が入力されていません", nullptr},
        {"server", [&] { e->EDSMTP->Text = ""; }, "送信元のサーバー名が入力されていません", nullptr},
        {"SMTP port", [&] { e->EDSMTPPort->Text = ""; }, "SMTPサーバーのポート番号が入力されていません", nullptr},
        {"POP port", [&] { e->EDPOPPort->Text = ""; }, "POPサーバーのポート番号が入力されていません", nullptr},
        {"user ID", [&] { e->CBAuthorization->Checked = true; },
         "SMTPサーバーでユーザー認証を行う場合は、ユーザーIDが入力をしてください。", e->TabSheetSMTP},
        {"all POP fields", [&] { e->CBPopBeforeSmtp->Checked = true; },
         "POP before SMTP を使用する設定にする場合は、パスワードを入力してください。", e->TabSheetPOP},
        {"POP user", [&] {
             // With POP before SMTP on, the password check comes first; each later case fills the
             // field the previous one complained about, which shows the order password, then user
             // ID, then server.
             e->CBPopBeforeSmtp->Checked = true;
             e->EDPOPPass->Text = "x";
         },
         "POP before SMTP を使用する設定にする場合は、ユーザーIDを入力してください。", e->TabSheetPOP},
        {"POP server", [&] {
             e->CBPopBeforeSmtp->Checked = true;
             e->EDPOPPass->Text = "x";
             e->EDPOPUserID->Text = "u";
         },
         "POP before SMTP を使用する設定にする場合は、POP3サーバーを入力してください。", e->TabSheetPOP},
        {"bad SMTP port", [&] { e->EDSMTPPort->Text = "70000"; },
         "SMTPサーバーのポート番号には、1から65535までの数を入力してください。", e->TabSheetDetails},
        {"zero POP port", [&] { e->EDPOPPort->Text = "0"; },
         "POPサーバーのポート番号には、1から65535までの数を入力してください。", e->TabSheetDetails},
        {"pasted interval", [&] { e->EDInterval->Text = "1,5"; },
         "送信間隔には、0から999999.9までの秒数を半角数字で入力してください。", e->TabSheetDetails},
        {"huge interval", [&] { e->EDInterval->Text = "1000000"; },
         "送信間隔には、0から999999.9までの秒数を半角数字で入力してください。", e->TabSheetDetails},
        {"empty interval", [&] { e->EDInterval->Text = ""; },
         "送信間隔には、0から999999.9までの秒数を半角数字で入力してください。", e->TabSheetDetails},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The boxes and the page are reset besides ClearControls, so every case starts as the
        // first one did.
        e->ClearControls();
        e->CBAuthorization->Checked = false;
        e->CBPopBeforeSmtp->Checked = false;
        e->PageControl->ActivePage = e->TabSheetBasic;
        SetMinimal(e);
        c.spoil();
        Dialogs().Clear();
        // Reset before the click, so a true left over from an earlier case cannot hide a
        // rejection.
        e->Accepted = false;
        e->ButtonOKClick(nullptr);
        EXPECT_FALSE(e->Accepted);
        EXPECT_TRUE(e->Visible);
        EXPECT_EQ(ShownTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(Dialogs().Last().caption, "");
        EXPECT_EQ(Dialogs().Last().flags, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
        // Cases with a page expect the editor to show the page that holds the failing field;
        // nullptr skips the check.
        if (c.page) {
            EXPECT_EQ(static_cast<TTabSheet*>(e->PageControl->ActivePage), c.page);
        }
    }
}

TEST_F(EditorTest, AddressesAreCheckedAndTheCheckBoxesBecomeYesOrNo) {
    TEditAccount* e = editor.get();
    SetMinimal(e);
    e->EDMail->Text = "not an address";
    // An address without "@" is rejected, with a message naming the sender address.
    e->ButtonOKClick(nullptr);
    EXPECT_FALSE(e->Accepted);
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_NE(Dialogs().Last().text.Pos("送信元アドレス"), 0) << Dialogs().Last().text.std();

    Dialogs().Clear();
    e->EDMail->Text = "taro@example.jp";
    // A doubled "@" in the reply address is rejected, with a message naming the reply address.
    e->EDReplyTo->Text = "reply@@example";
    e->ButtonOKClick(nullptr);
    EXPECT_FALSE(e->Accepted);
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_NE(Dialogs().Last().text.Pos("返信アドレス"), 0) << Dialogs().Last().text.std();

    Dialogs().Clear();
    e->EDReplyTo->Text = "reply@example.jp";
    e->ButtonOKClick(nullptr);
    // Valid input is accepted and hides the editor; the unticked boxes become the texts "no".
    EXPECT_TRUE(e->Accepted);
    EXPECT_FALSE(e->Visible);
    EXPECT_EQ(Dialogs().Count(), 0u);
    EXPECT_EQ(e->AuthorizationText, "no");
    EXPECT_EQ(e->PopBeforeSmtpText, "no");
    const AccountParams p = e->CollectParams();
    EXPECT_EQ(p.ReplyTo, "reply@example.jp");
    EXPECT_EQ(p.Authorization, "no");
    EXPECT_EQ(p.SMTPPort, 25);
    // Untouched number fields give port 25, port 110 and interval 0.
    EXPECT_EQ(p.POPPort, 110);
    EXPECT_EQ(p.Interval, 0);
}

TEST_F(EditorTest, TheIntervalIsKeptToOneDecimalAndRounded) {
    TEditAccount* e = editor.get();
    const struct {
        const char* typed;
        int ms;
        const char* shown;  // loaded back
    } cases[] = {{"1.5", 1500, "1.5"},  {"32.3", 32300, "32.3"}, {"0", 0, "0"},     {"0.0", 0, "0"},
                 {"1.26", 1300, "1.3"}, {"2", 2000, "2.0"},      {"0.04", 0, "0"}, {"999999.9", 999999900, "999999.9"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        e->EDInterval->Text = c.typed;
        EXPECT_EQ(e->CollectParams().Interval, c.ms);
        AccountParams p;
        p.Interval = c.ms;
        // The stored value is written under a fixed identifier in the in-memory accounts and
        // loaded back, which shows how the editor formats it.
        accounts.WriteAccountParams("20200101000000", p);
        e->LoadAccount("20200101000000");
        EXPECT_EQ(e->EDInterval->Text, c.shown);
    }
    EXPECT_EQ(TEditAccount::FormatInterval(0), "0");
    // Zero is shown as "0", not "0.0", and 1.25 formats as "1.2".
    EXPECT_EQ(TEditAccount::FormatInterval(1.25), "1.2");
}

// Ctrl+Tab turns the form's pages forward, round from the last to the
// first, and Ctrl+Shift+Tab back, with the keys through the window; the
// keys keep working after the field that had the focus went with its page.
TEST_F(EditorTest, CtrlTabTurnsThePages) {
    TEditAccount* e = editor.get();
    // The editor's window is made active so that UserKey reaches it through the window, as keys
    // from the keyboard do.
    QApplication::setActiveWindow(e->Widget());
    e->EDName->SetFocus();
    std::vector<std::string> pages;
    auto turn = [&](Qt::KeyboardModifiers mods) {
        UserKey(e, Qt::Key_Tab, mods);
        pages.push_back(e->PageControl->ActivePage->Name.std());
    };
    // Four turns forward from Basic give SMTP, POP, Details and then Basic again; two backward
    // turns give Details and POP.
    for (int i = 0; i < 4; ++i) turn(Qt::ControlModifier);
    turn(Qt::ControlModifier | Qt::ShiftModifier);
    turn(Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(pages, (std::vector<std::string>{"TabSheetSMTP", "TabSheetPOP", "TabSheetDetails", "TabSheetBasic",
                                               "TabSheetDetails", "TabSheetPOP"}));
    // Tab alone still walks the fields of the page shown.
    e->PageControl->ActivePage = e->TabSheetBasic;
    e->EDName->SetFocus();
    UserKey(e, Qt::Key_Tab);
    EXPECT_EQ(e->PageControl->ActivePage, e->TabSheetBasic);
    // Plain Tab moves the focus off EDName and leaves the Basic page shown.
    EXPECT_NE(e->GetActiveControl(), e->EDName);
}

TEST_F(EditorTest, TheNumberFieldsTakeOnlyTheirCharacters) {
    TEditAccount* e = editor.get();
    e->PageControl->ActivePage = e->TabSheetDetails;
    // The letter, the dot and the space are dropped from the port, leaving "587".
    TypeInto(e->EDSMTPPort, "5a8.7 ");
    EXPECT_EQ(e->EDSMTPPort->Text, "587");
    // Backspace is dropped too.
    PressKey(e->EDSMTPPort, Qt::Key_Backspace, Qt::NoModifier, "\b");
    EXPECT_EQ(e->EDSMTPPort->Text, "587");
    // The full-width nine and the "x" are dropped, leaving "95".
    TypeInto(e->EDPOPPort, u8"９95x");
    EXPECT_EQ(e->EDPOPPort->Text.std(), "95");  // a full-width digit is no digit
    // The interval field keeps the dot and drops "s" and "-", leaving "1.5".
    TypeInto(e->EDInterval, "1.5s-");
    EXPECT_EQ(e->EDInterval->Text, "1.5");
}

TEST_F(EditorTest, TheCheckBoxesEnableTheirFields) {
    TEditAccount* e = editor.get();
    for (bool on : {true, false}) {
        // Each box enables its own fields and sets their colour: clWindow when on, clBtnFace when
        // off.
        e->CBAuthorization->Checked = on;
        e->CBPopBeforeSmtp->Checked = on;
        for (TEdit* edit : {e->EDUserID, e->EDPassword, e->EDPOP, e->EDPOPUserID, e->EDPOPPass}) {
            EXPECT_EQ(edit->Enabled, on) << edit->Name.std();
            EXPECT_EQ(edit->Color, on ? clWindow : clBtnFace) << edit->Name.std();
        }
    }
    // A loaded account sets them from its values.
    AccountParams p;
    p.Authorization = "yes";
    p.PopBeforeSmtp = "no";
    accounts.WriteAccountParams("20200101000000", p);
    // LoadAccount sets the boxes from "yes" and "no": the SMTP password edit is on and the POP
    // password edit off.
    e->LoadAccount("20200101000000");
    EXPECT_TRUE(e->EDPassword->Enabled);
    EXPECT_FALSE(e->EDPOPPass->Enabled);
    e->ButtonHelpClick(nullptr);
    EXPECT_EQ(link.topics, std::vector<std::string>{"sc_addaccount.htm"});
}

TEST_F(EditorTest, FormTexts) {
    TEditAccount* e = editor.get();
    // Four pages with their captions, then the labels, hints and buttons as the form shows them.
    EXPECT_EQ(e->PageControl->PageCount, 4);
    EXPECT_EQ(e->TabSheetBasic->Caption, "基本");
    EXPECT_EQ(e->TabSheetSMTP->Caption, "SMTP");
    EXPECT_EQ(e->TabSheetPOP->Caption, "POP");
    EXPECT_EQ(e->TabSheetDetails->Caption, "詳細設定");
    EXPECT_EQ(e->Label1->Caption, "アカウント設定名(&A)");
    EXPECT_EQ(e->EDName->Hint, "自分がわかりやすいような、任意の名前をお付けください。");
    EXPECT_EQ(e->Label3->Caption, "※任意の名前をお付けください。");
    EXPECT_EQ(e->GroupBox1->Caption, "送信者の情報");
    EXPECT_EQ(e->Label11->Caption, "返信アドレス(&R)");
    EXPECT_EQ(e->EDReplyTo->Hint, "返信先メールアドレスを入力します。無記入可です。");
    EXPECT_EQ(e->GroupBox2->Caption, " 認証付SMTP (AUTH-SMTP) ");
    EXPECT_EQ(e->CBAuthorization->Caption, "このサーバーには認証が必要(&A)");
    EXPECT_EQ(e->EDUserID->Hint, "ユーザーIDを入力します。");
    EXPECT_EQ(e->Label12->Caption, "パスワード(&P)");
    EXPECT_EQ(e->GroupBox3->Caption, "POP before SMTP");
    EXPECT_EQ(e->CBPopBeforeSmtp->Caption, "POP before SMTPを実行する(&P)");
    EXPECT_EQ(e->Label7->Caption, "POP3サーバー(&S)");
    EXPECT_EQ(e->GroupBoxPort->Caption, "ポート番号");
    EXPECT_EQ(e->GroupBoxInterval->Caption, "送信間隔");
    EXPECT_EQ(e->Label10->Caption, "秒おきにメールを送信(&I)　(小数点第一位の桁まで指定可能)");
    EXPECT_EQ(e->GroupBoxSecurity->Caption, "暗号化");
    EXPECT_EQ(e->CBPlainTextLogin->Caption, "暗号化されていない接続でもパスワードを送信する(&T)");
    EXPECT_FALSE(e->CBPlainTextLogin->Hint.IsEmpty());
    EXPECT_EQ(e->ButtonOK->Caption, "OK(&O)");
    EXPECT_EQ(e->ButtonCancel->Caption, "キャンセル");
    EXPECT_EQ(e->ButtonHelp->Caption, "ヘルプ(&H)");
    EXPECT_FALSE(e->EDFromName->Hint.IsEmpty());
    EXPECT_FALSE(e->EDMail->Hint.IsEmpty());
    EXPECT_FALSE(e->EDSMTP->Hint.IsEmpty());
}

namespace {

// The colour the edit shows inside, left of any text, as drawn now.
std::string Inside(TEdit* edit) {
    QWidget* w = edit->Widget();
    // Grabs the widget's current rendering and returns the colour of the pixel 6 px in from its
    // right edge, halfway down, as "#rrggbb".
    const QImage image = w->grab().toImage();
    return image.pixelColor(image.width() - 6, image.height() / 2).name().toStdString();
}

}  // namespace

// Each captioned function of a page is reached by its letter, through the
// window as the user types it.
TEST_F(EditorTest, EveryLetterOfAPageReachesItsControl) {
    TEditAccount* e = editor.get();
    e->ClearControls();
    struct Case {
        // Pointers to members let each case name its page and control before the editor exists in
        // the lambda.
        TTabSheet* TEditAccount::*page;
        int key;
        std::function<bool(TEditAccount*)> reached;
        const char* what;
    };
    // Builds a check that is true when Qt's focus widget is that edit's widget.
    auto focused = [](TEdit* TEditAccount::*c) {
        return [c](TEditAccount* f) { return QApplication::focusWidget() == (f->*c)->Widget(); };
    };
    // The same letter reaches different controls on different pages: A, S and P each appear on two
    // pages.
    const Case cases[] = {
        {&TEditAccount::TabSheetBasic, Qt::Key_A, focused(&TEditAccount::EDName), "basic A"},
        {&TEditAccount::TabSheetBasic, Qt::Key_M, focused(&TEditAccount::EDMail), "basic M"},
        {&TEditAccount::TabSheetSMTP, Qt::Key_S, focused(&TEditAccount::EDSMTP), "SMTP S: the server"},
        {&TEditAccount::TabSheetSMTP, Qt::Key_A, [](TEditAccount* f) { return static_cast<bool>(f->CBAuthorization->Checked); },
         "SMTP A: authentication on"},
        {&TEditAccount::TabSheetSMTP, Qt::Key_P, focused(&TEditAccount::EDPassword), "SMTP P: the password"},
        {&TEditAccount::TabSheetPOP, Qt::Key_P, [](TEditAccount* f) { return static_cast<bool>(f->CBPopBeforeSmtp->Checked); },
         "POP P: POP before SMTP on"},
        {&TEditAccount::TabSheetPOP, Qt::Key_S, focused(&TEditAccount::EDPOP), "POP S: the server"},
        {&TEditAccount::TabSheetPOP, Qt::Key_I, focused(&TEditAccount::EDPOPUserID), "POP I: the user"},
        {&TEditAccount::TabSheetPOP, Qt::Key_W, focused(&TEditAccount::EDPOPPass), "POP W: the password"},
        {&TEditAccount::TabSheetSMTP, Qt::Key_H,
         [this](TEditAccount*) { return link.topics == std::vector<std::string>{"sc_addaccount.htm"}; },
         "H: help"},
    };
    for (const Case& c : cases) {
        e->PageControl->ActivePage = e->*c.page;
        // Events are processed after the page change, so the page is shown before Alt and its
        // letter arrive.
        ProcessEvents();
        UserKey(e, c.key, Qt::AltModifier);
        // A button or box takes its letter as a click, which Qt shows for a moment first.
        EXPECT_TRUE(WaitFor([&] { return c.reached(e); }, 2000)) << c.what;
        // The letter must not turn the page.
        EXPECT_EQ(e->PageControl->ActivePage, e->*c.page) << c.what;
    }
    EXPECT_EQ(e->Label5->Caption, "SMTPサーバー(&S)");
    EXPECT_EQ(e->Label9->Caption, "パスワード(&W)");
}

// The fields a check box turns off look off from the first showing of
// their page, and look on once turned on.
TEST_F(EditorTest, DisabledFieldsLookDisabledFromTheStart) {
    TEditAccount* e = editor.get();
    e->ClearControls();
    const std::string face = vclqt::ToQColor(clBtnFace).name().toStdString(), window = vclqt::ToQColor(clWindow).name().toStdString();
    // The two colours must differ, or the checks below could not tell disabled fields from enabled
    // ones.
    ASSERT_NE(face, window);
    e->PageControl->ActivePage = e->TabSheetPOP;
    // Events are processed so the page is painted before its fields are grabbed.
    ProcessEvents();
    SaveFormShot(e, "EditAccountPOPOff");
    for (TEdit* edit : {e->EDPOP, e->EDPOPUserID, e->EDPOPPass}) EXPECT_EQ(Inside(edit), face) << edit->Name.std();
    e->PageControl->ActivePage = e->TabSheetSMTP;
    ProcessEvents();
    for (TEdit* edit : {e->EDUserID, e->EDPassword}) EXPECT_EQ(Inside(edit), face) << edit->Name.std();
    // A real click on the box; after the repaint both fields show the window colour.
    UserClick(e->CBAuthorization);
    ProcessEvents();
    for (TEdit* edit : {e->EDUserID, e->EDPassword}) EXPECT_EQ(Inside(edit), window) << edit->Name.std();
}

// A new account through the real modal loop: the POP page, opened by a
// click on its tab, shows its fields off until its box is ticked with P.
TEST_F(AccountsTest, ANewAccountsPopFieldsLookOffUntilTheBoxIsTicked) {
    TAccountSetFile accounts;
    TEditAccount e(nullptr, &accounts);
    const std::string face = vclqt::ToQColor(clBtnFace).name().toStdString();
    const std::string window = vclqt::ToQColor(clWindow).name().toStdString();
    // The Qt host replaces the recording one, so ExecuteNew runs a real modal loop. SetDialogHost
    // puts the recording host back before the asserts, so later code uses it again.
    QtDialogHost host;
    InstallQtTranslations();
    SetDialogHost(&host);
    std::vector<std::string> off, on;
    // Steps run in order. Each waits for its condition and then runs its action, within the 10000
    // limit, while ExecuteNew blocks in the editor's loop.
    UserScript user(10000);
    user.Then("the POP page", [&] { return e.Visible && QGuiApplication::focusWindow() == WindowOf(&e); },
              [&] { e.PageControl->ActivePage = e.TabSheetPOP; })
        .Then("Alt+P", [&] { return e.TabSheetPOP->Widget()->isVisible(); },
              [&] {
                  for (TEdit* edit : {e.EDPOP, e.EDPOPUserID, e.EDPOPPass}) off.push_back(Inside(edit));
                  UserKey(&e, Qt::Key_P, Qt::AltModifier);
              })
        .Then("Esc", [&] { return static_cast<bool>(e.CBPopBeforeSmtp->Checked); },
              [&] {
                  for (TEdit* edit : {e.EDPOP, e.EDPOPUserID, e.EDPOPPass}) on.push_back(Inside(edit));
                  UserKey(&e, Qt::Key_Escape);
              });
    user.Start();
    // Escape ends the editor as cancelled, so no identifier is returned.
    EXPECT_TRUE(e.ExecuteNew().IsEmpty());
    SetDialogHost(&Dialogs());
    // Done is false if any step did not run; Failed names it.
    EXPECT_TRUE(user.Done()) << user.Failed();
    EXPECT_EQ(off, std::vector<std::string>(3, face));
    EXPECT_EQ(on, std::vector<std::string>(3, window));
}

// A single account: the list's letter (Alt+L) and then Home or Down select
// its row, as the class library's list view does where the focus cannot
// move, so the buttons that need a selection are on and Alt+P opens the
// account. Keys through the window.
TEST_F(AccountsTest, HomeOrDownInTheListSelectsTheOnlyAccount) {
    Seed("main", "main@example.jp");
    auto m = Open();
    ASSERT_EQ(m->LVAccounts->Items->Count, 1);
    // Each of the four keys is tried from the same start: the row unselected and the focus on the
    // Add button.
    for (int key : {Qt::Key_Home, Qt::Key_Down, Qt::Key_End, Qt::Key_Up}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        m->LVAccounts->Items->Item[0]->Selected = false;
        // Back in the manager from its editor.
        WindowOf(m.get())->requestActivate();
        ASSERT_TRUE(WaitFor([&] { return QGuiApplication::focusWindow() == WindowOf(m.get()); }, 5000));
        m->ButtonAdd->SetFocus();
        ASSERT_EQ(Buttons(m.get()), std::vector<bool>(4, false));
        UserKey(m.get(), Qt::Key_L, Qt::AltModifier);
        ASSERT_TRUE(WaitFor([&] { return m->LVAccounts->Widget()->hasFocus(); }, 5000));
        // Alt+L moves the focus to the list but selects no row.
        EXPECT_EQ(m->LVAccounts->Selected, nullptr);  // the focus alone selects nothing
        UserKey(m.get(), key);
        EXPECT_EQ(m->LVAccounts->Selected, m->LVAccounts->Items->Item[0]);
        EXPECT_EQ(Buttons(m.get()), std::vector<bool>(4, true));
        // プロパティ(&P): the account's editor (cancelled).
        bool opened = false;
        Dialogs().AnswerModal([&](TForm* f) {
            opened = dynamic_cast<TEditAccount*>(f) != nullptr;
            return mrCancel;
        });
        // Alt+P is the Edit button's letter; the editor it opens is answered mrCancel.
        UserKey(m.get(), Qt::Key_P, Qt::AltModifier);
        EXPECT_TRUE(WaitFor([&] { return opened; }, 5000));
    }
    // Ctrl moves the focus alone and selects nothing.
    m->LVAccounts->Items->Item[0]->Selected = false;
    // Home with Ctrl moves the focus within the list but selects nothing.
    UserKey(m.get(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(m->LVAccounts->Selected, nullptr);
}

// Ctrl+A selects the whole text of the field that has the focus, on every
// page of the account form, the number fields included (which take no
// other character than their digits); keys through the window.
TEST_F(AccountsTest, CtrlASelectsTheWholeTextOfTheFocusedField) {
    RUN_UNDER_X_DISPLAY();
    TAccountSetFile accounts;
    TEditAccount e(nullptr, &accounts);
    QtDialogHost host;
    InstallQtTranslations();
    SetDialogHost(&host);
    std::vector<std::string> selected;
    // Clicks into the field, presses Ctrl+A, and records the text the line edit then shows
    // selected.
    auto selectAllIn = [&](TEdit* edit) {
        UserClick(edit);
        UserKey(&e, Qt::Key_A, Qt::ControlModifier);
        selected.push_back(static_cast<QLineEdit*>(edit->Widget())->selectedText().toStdString());
    };
    UserScript user(10000);
    user.Then("the name", [&] { return e.Visible && QGuiApplication::focusWindow() == WindowOf(&e); },
              [&] {
                  e.EDName->Text = "work account";
                  selectAllIn(e.EDName);
                  e.PageControl->ActivePage = e.TabSheetDetails;
              })
        .Then("the numbers", [&] { return e.TabSheetDetails->Widget()->isVisible(); },
              [&] {
                  e.EDSMTPPort->Text = "587";
                  e.EDInterval->Text = "2.5";
                  // The POP port is never set here, so its default "110" is what Ctrl+A selects.
                  for (TEdit* edit : {e.EDSMTPPort, e.EDPOPPort, e.EDInterval}) selectAllIn(edit);
                  UserKey(&e, Qt::Key_Escape);
              });
    user.Start();
    // Escape in the last step cancels the editor, so ExecuteNew returns empty.
    EXPECT_TRUE(e.ExecuteNew().IsEmpty());
    SetDialogHost(&Dialogs());
    EXPECT_TRUE(user.Done()) << user.Failed();
    // One selected text per field, in the order visited; each is the field's whole text.
    EXPECT_EQ(selected, (std::vector<std::string>{"work account", "587", "110", "2.5"}));
}
