// The paths between the program's windows as a user walks them: the real
// start-up (RunKX), the program's dialog host (real modal loops, real
// message boxes), and every key and click delivered through Qt's
// window-system interface, so Qt's modality decides what reaches a window
// exactly as for a user. Windows opened while a modal window runs must
// take input, and keep it when the modal window closes.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "AccountSetFile.h"
#include "AppTestSupport.h"
#include "BodyEditorForm.h"
#include "CSVImport2Form.h"
#include "DocManagerForm.h"
#include "EditDoc.h"
#include "FileHandle.h"
#include "FileSystem.h"
#include "Forms.h"
#include "GroupManagerForm.h"
#include "ImportMemberForm.h"
#include "InputStrQueryForm.h"
#include "KXDataDir.h"
#include "KXStartup.h"
#include "KXUserData.h"
#include "MailTemplateForm.h"
#include "MailTaskList.h"
#include "MainForm.h"
#include "MemberFields.h"
#include "NetServers.h"
#include "QtDialogHost.h"
#include "QtSynchronize.h"
#include "Registry.h"
#include "RichEditExForm.h"
#include "SearchMailForm.h"
#include "SearchMemberForm.h"
#include "SelTemplateForm.h"
#include "SelectGroupForm.h"
#include "SendMailForm.h"
#include "SendProgress.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "Tallyrec.h"
#include "TemplateEditorForm.h"
#include "UnitDM.h"
#include "UnitEG.h"
#include "UnitMM.h"
#include "UnitTVMFolder.h"
#include "TreeViews.h"
#include "UiSupport.h"
#include "WizardForm.h"
#include "XDisplay.h"
#include "sysio.h"

namespace {

// The shown form of a kind (the last one shown), or nullptr.
template <class F>
F* Shown() {
    for (int i = Screen->FormCount - 1; i >= 0; --i)
        if (auto* f = dynamic_cast<F*>(Screen->Forms[i]))
            if (f->Visible) return f;
    return nullptr;
}

template <class F>
bool IsShown() {
    return Shown<F>() != nullptr;
}

QMessageBox* Box() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }

QFileDialog* FileDialog() { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); }

// The name typed into the open file dialog (its name field).
std::string FileNameTyped() {
    QFileDialog* d = FileDialog();
    QLineEdit* name = d ? d->findChild<QLineEdit*>("fileNameEdit") : nullptr;
    return name ? name->text().toStdString() : std::string();
}

// The open message box says this.
bool BoxSays(const char16_t* text) { return Box() && Box()->text().contains(QString::fromUtf16(text)); }

// Answers the open message box with a key (its button's letter).
void AnswerBox(int key) { UserKeyTo(Box()->windowHandle(), key); }

// Esc, then its window's close box, on the open message box: "" when
// the box stayed up for both (a question of はい and いいえ has no answer
// for them), else what happened.
std::string BoxStaysForEscAndCloseBox() {
    QPointer<QMessageBox> box = Box();
    if (!box) return "no box";
    auto gone = [&]() -> std::string {
        if (!box) return "the box is gone";
        if (!box->isVisible()) return "the box closed";
        if (Box() != box) return "another window is modal";
        return std::string();
    };
    AnswerBox(Qt::Key_Escape);
    if (!gone().empty()) return "Esc: " + gone();
    UserCloseBox(box->windowHandle());
    if (!gone().empty()) return "the close box: " + gone();
    return std::string();
}

// The open popup menu gets a key (a menu item's letter).
void MenuKey(int key) {
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    QTest::keyClick(popup, static_cast<Qt::Key>(key));
}

// A click on a row of a list, through its window.
void ClickRow(TControl* list, int row, Qt::MouseButton button = Qt::LeftButton) {
    auto* view = qobject_cast<QAbstractItemView*>(list->Widget());
    ASSERT_NE(view, nullptr);
    const QRect r = view->visualRect(view->model()->index(row, 0));
    const QPoint at = view->viewport()->mapTo(view->window(), r.center());
    QWindow* window = view->window()->windowHandle();
    window->requestActivate();
    QTest::mouseClick(window, button, Qt::NoModifier, at);
}

AnsiString PageOf(TWizard* w) { return w->CurrentStep ? w->CurrentStep->Id : AnsiString(); }

// Plays the user's script in the program's loop. A step that never comes
// ends the program, and the test is told what the user saw then (the box,
// the windows shown) and what More adds.
void RunScripted(UserScript& user, const std::function<std::string()>& More = {}) {
    user.Start();
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (user.Failed().empty()) return;
        std::string seen;
        if (Box()) seen += "box: " + Box()->text().toStdString() + "; ";
        for (int i = 0; i < Screen->FormCount; ++i)
            if (Screen->Forms[i]->Visible) seen += Screen->Forms[i]->ClassName().std() + " ";
        ADD_FAILURE() << "shown when the step did not come: " << seen << (More ? More() : std::string());
        Application->Terminate();
    });
    watchdog.start(100);
    RunKX();
}

TEST(WindowPaths, WindowsOpenedWhileAModalWindowRunsTakeTheUsersKeys) {
    TempDir dir;
    ScopedEnv env;
    const std::string prog = FreshHome(dir, env);
    AccountParams a;
    a.Name = "本社";
    a.FromAddress = "info@example.jp";
    a.SMTP = "127.0.0.1";
    AnsiString error;
    const AnsiString data = FirstRunDataFolder(prog, a, error);
    ASSERT_FALSE(data.IsEmpty()) << error.c_str();
    // One member to import: "佐藤" (Shift_JIS) in the only column.
    const std::string csv = dir.file("members.csv");
    WriteFile(csv, std::string("佐藤\r\n"));
    ProgramApplication program(prog);

    QtDialogHost host;
    InstallQtTranslations();
    SetDialogHost(&host);

    TTemplateEditor* editor = nullptr;
    TEditDocument* mail = nullptr;
    TSearchMember* search = nullptr;
    TImportMember* wizard = nullptr;
    AnsiString group;
    bool hangupBefore = false;
    bool escAndClose = false;
    std::string storedSubject, searched;
    int imported = -1;

    // opener -> window -> keys typed -> what must be stored (checked below)
    UserScript user(15000);
    // 1. The main window's template manager (modal) -> a template editor:
    //    the manager closes while the editor is open; the editor saves.
    user.Then("the main window is up", []() -> bool { return Main && Main->Visible && DocManager; },
              [] { UserClick(Main->TBTM); })
        .Then("Ctrl+N in the template manager", [] { return IsShown<TMailTemplate>(); },
              [] { UserKey(Shown<TMailTemplate>(), Qt::Key_N, Qt::ControlModifier); })
        .Then("typing in the editor, Esc in the manager", [] { return IsShown<TTemplateEditor>(); },
              [&] {
                  editor = Shown<TTemplateEditor>();
                  UserType(editor->Editor->RichEdit, "Hello");
                  SaveFormShot(editor, "Paths_TemplateEditor");
                  UserKey(Shown<TMailTemplate>(), Qt::Key_Escape);
              })
        .Then("the editor closed: the question", [] { return !IsShown<TMailTemplate>(); },
              [&] {
                  EXPECT_TRUE(IsShown<TTemplateEditor>());
                  UserType(editor->Editor->RichEdit, " world");
                  UserKey(editor, Qt::Key_Escape);
              })
        // The question offers キャンセル: Esc keeps the editor and its text.
        .Then("Esc on the question", [] { return BoxSays(u"保存しますか"); },
              [&] {
                  AnswerBox(Qt::Key_Escape);
                  escAndClose = true;
              })
        .Then("the editor stays: Esc again",
              [&] { return escAndClose && !Box() && Shown<TTemplateEditor>() == editor; },
              [&] { UserKey(editor, Qt::Key_Escape); })
        .Then("yes, save", [] { return BoxSays(u"保存しますか"); }, [] { AnswerBox(Qt::Key_Y); })
        .Then("the template's name", [] { return IsShown<TInputStrQuery>(); },
              [] {
                  UserType(Shown<TInputStrQuery>()->Edit, "T1");
                  UserKey(Shown<TInputStrQuery>(), Qt::Key_Return);
              })
        // 2. A new mail: Alt+S sends now; its template picker (modal) -> a
        //    template editor.
        .Then("a new mail", [] { return !IsShown<TTemplateEditor>() && !IsShown<TInputStrQuery>(); },
              [] { UserKey(Main, Qt::Key_N, Qt::ControlModifier); })
        .Then("Alt+S in the new mail", [] { return IsShown<TEditDocument>(); },
              [&] {
                  mail = Shown<TEditDocument>();
                  UserType(mail->EDSubject, "paths");
                  UserKey(mail, Qt::Key_S, Qt::AltModifier);
              })
        .Then("今すぐ送信 ran (not the 送信(&S) menu): no recipients yet",
              [] { return BoxSays(u"送信先を設定してください"); },
              [] {
                  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
                  AnswerBox(Qt::Key_Return);
              })
        .Then("テンプレート(&M) 挿入(&I)", [] { return !Box(); },
              [&] {
                  UserKey(mail, Qt::Key_M, Qt::AltModifier);
                  MenuKey(Qt::Key_I);
              })
        .Then("Ctrl+N in the picker's list", [] { return IsShown<TSelTemplate>(); },
              [] {
                  UserClick(Shown<TSelTemplate>()->Template->LVTemplates);
                  UserKey(Shown<TSelTemplate>(), Qt::Key_N, Qt::ControlModifier);
              })
        .Then("typing in the editor, Esc in the picker", [] { return IsShown<TTemplateEditor>(); },
              [&] {
                  editor = Shown<TTemplateEditor>();
                  UserType(editor->Editor->RichEdit, "Bye");
                  UserKey(Shown<TSelTemplate>(), Qt::Key_Escape);
              })
        .Then("the editor saves after the picker closed", [] { return !IsShown<TSelTemplate>(); },
              [&] { UserKey(editor, Qt::Key_Escape); })
        .Then("yes, save", [] { return BoxSays(u"保存しますか"); }, [] { AnswerBox(Qt::Key_Y); })
        .Then("the name", [] { return IsShown<TInputStrQuery>(); },
              [] {
                  UserType(Shown<TInputStrQuery>()->Edit, "T2");
                  UserKey(Shown<TInputStrQuery>(), Qt::Key_Return);
              })
        .Then("the mail is closed and stored", [] { return !IsShown<TTemplateEditor>() && !IsShown<TInputStrQuery>(); },
              [&] { UserKey(mail, Qt::Key_Escape); })
        .Then("yes, store the mail", [] { return BoxSays(u"保存しますか"); }, [] { AnswerBox(Qt::Key_Y); })
        .Then("it goes to the incomplete mails", [] { return BoxSays(u"未完成"); }, [] { AnswerBox(Qt::Key_Return); })
        // 3. The mail search (modal) -> a hit -> the mail editor.
        .Then("the mail search", [] { return !IsShown<TEditDocument>() && !Box(); },
              [] { UserClick(Main->TBSearch); })
        .Then("a subject to look for, in every folder", [] { return IsShown<TSearchMail>(); },
              [] {
                  TSearchMail* s = Shown<TSearchMail>();
                  if (!s->CBSub->Checked) UserClick(s->CBSub);
                  UserType(s->EDSubject, "paths");
                  UserKey(s, Qt::Key_Return);
              })
        .Then("the hit opens",
              [] { return IsShown<TSearchMail>() && Shown<TSearchMail>()->LVResult->Items->Count == 1; },
              [] {
                  TSearchMail* s = Shown<TSearchMail>();
                  UserClick(s->LVResult);
                  UserKey(s, Qt::Key_Home);
                  UserKey(s, Qt::Key_Return);
              })
        .Then("typing in the opened mail", [] { return IsShown<TEditDocument>(); },
              [&] {
                  mail = Shown<TEditDocument>();
                  UserClick(mail->EDSubject);
                  UserKey(mail, Qt::Key_End);
                  UserType(mail->EDSubject, "2");
                  UserKey(Shown<TSearchMail>(), Qt::Key_Escape);
              })
        .Then("the search closed; the mail is stored", [] { return !IsShown<TSearchMail>(); },
              [&] { UserKey(mail, Qt::Key_Escape); })
        .Then("yes, store it", [] { return BoxSays(u"保存しますか"); }, [] { AnswerBox(Qt::Key_Y); })
        // 4. The group manager (modal): a new group (グループ(&G) 新規作成(&N)),
        //    the import wizard (Ctrl+I), the member search (Ctrl+F), and the
        //    send window that the schedule opens.
        .Then("the group manager", [] { return !IsShown<TEditDocument>() && !Box(); },
              [] { UserClick(Main->TBGM); })
        .Then("グループ(&G) 新規作成(&N)", []() -> bool { return GroupManager && GroupManager->Visible; },
              [] {
                  UserKey(GroupManager, Qt::Key_G, Qt::AltModifier);
                  MenuKey(Qt::Key_N);
              })
        .Then("the group's name", [] { return IsShown<TEditGroup>(); },
              [] {
                  UserType(Shown<TEditGroup>()->EDGroupName, "Friends");
                  UserKey(Shown<TEditGroup>(), Qt::Key_Return);
              })
        .Then("Ctrl+I", [] { return !IsShown<TEditGroup>(); },
              [&] {
                  group = GroupManager->GetSelectedGroupID();
                  UserKey(GroupManager, Qt::Key_I, Qt::ControlModifier);
              })
        .Then("参照(&R)", [] { return IsShown<TImportMember>(); },
              [&] {
                  wizard = Shown<TImportMember>();
                  UserKey(wizard, Qt::Key_R, Qt::AltModifier);
              })
        .Then("the file's name in the file dialog", [] { return FileDialog() != nullptr; },
              [&] {
                  QWindow* dialog = FileDialog()->windowHandle();
                  UserKeyTo(dialog, Qt::Key_End);
                  for (char c : csv) QTest::keyClick(dialog, c);
              })
        // The name completer shows its list once it has read the folder
        // (on its own time): Return goes to the dialog only when the list
        // has come and gone.
        .Then("Esc on the name completer's list",
              [&] { return FileNameTyped() == csv && QApplication::activePopupWidget() != nullptr; },
              [] { UserKeyTo(FileDialog()->windowHandle(), Qt::Key_Escape); })
        .Then("Return in the file dialog",
              [&] { return FileDialog() && FileNameTyped() == csv && !QApplication::activePopupWidget(); },
              [] { UserKeyTo(FileDialog()->windowHandle(), Qt::Key_Return); })
        .Then("次へ(&N)", [&] { return QApplication::activeModalWidget() == wizard->Widget(); },
              [&] {
                  EXPECT_EQ(wizard->EDPath->Text.std(), csv);
                  UserKey(wizard, Qt::Key_N, Qt::AltModifier);
              })
        .Then("the first column, 割り当て(&A)", [&] {
                  return PageOf(wizard) == "ID_SETFIELD"; },
              [&] {
                  ClickRow(wizard->LVFields, 0);
                  SaveFormShot(wizard, "Paths_ImportFields");
                  UserKey(wizard, Qt::Key_A, Qt::AltModifier);
              })
        .Then("姓, OK", [] { return IsShown<TCSVImport2>(); },
              [] {
                  TCSVImport2* d = Shown<TCSVImport2>();
                  for (int i = 0; i <= TMemberFields::Sei; ++i) UserKey(d, Qt::Key_Down);
                  UserKey(d, Qt::Key_Return);
              })
        .Then("次へ(&N)", [&] { return !IsShown<TCSVImport2>(); },
              [&] { UserKey(wizard, Qt::Key_N, Qt::AltModifier); })
        .Then("the new group, 次へ(&N) (not the chooser's 新規作成(&N))",
              [&] { return PageOf(wizard) == "ID_SELTARGET"; },
              [&] {
                  UserClick(wizard->SelectGroup->TVGroups);
                  UserKey(wizard, Qt::Key_End);
                  UserKey(wizard, Qt::Key_N, Qt::AltModifier);
              })
        .Then("実行(&E)", [&] { return PageOf(wizard) == "ID_STARTRECORD"; },
              [&] { UserKey(wizard, Qt::Key_E, Qt::AltModifier); })
        .Then("the import's end", [] { return BoxSays(u"インポート処理が完了しました"); },
              [] { AnswerBox(Qt::Key_Return); })
        // The import ends once its run is back from the box (until then a
        // close asks whether to stop it).
        .Then("the wizard (modal over the manager) closes", [&] { return !Box() && !wizard->Importing; },
              [&] { UserKey(wizard, Qt::Key_Escape); })
        .Then("the member search (Ctrl+F)",
              [&] {
                  TMemberManager members;
                  imported = members.GetMemberCount(group);
                  return imported == 1 && !IsShown<TImportMember>();
              },
              [] { UserKey(GroupManager, Qt::Key_F, Qt::ControlModifier); })
        .Then("a name to look for", [] { return IsShown<TSearchMember>(); },
              [&] {
                  search = Shown<TSearchMember>();
                  UserType(search->EDName, "abc");
              })
        // Each key may start a search that lets the events run: the
        // schedule comes once every key is in.
        .Then("the schedule starts the send window", [&] { return search->EDName->Text.std() == "abc"; },
              [&] {
                  searched = search->EDName->Text.std();
                  hangupBefore = bool(SendMail->CBEndHangup->Checked);
                  DocManager->StartSendEngine();
              })
        .Then("a click in the send window", []() -> bool { return SendMail->Visible; },
              [] {
                  UserClick(SendMail->CBEndHangup);
                  SaveFormShot(SendMail, "Paths_SendWindow");
              })
        .Then("the member search closes", [&] {
            EXPECT_NE(bool(SendMail->CBEndHangup->Checked), hangupBefore);
            UserKey(search, Qt::Key_Escape);
        })
        .Then("the group manager closes", [] { return !IsShown<TSearchMember>(); },
              [] { UserKey(GroupManager, Qt::Key_Escape); })
        .Then("the end of the program", []() -> bool { return !GroupManager->Visible; },
              [&] {
                  // What the windows took, while they are there.
                  TStringList ids;
                  DocManager->GetMailIDList(DocManager->IncompleteID, &ids);
                  if (ids.Count == 1)
                      storedSubject =
                          DocManager->GetMailField(DocManager->IncompleteID, StrToInt(ids.Strings[0]), "Subject").std();
                  Application->Terminate();
              });
    InstallQtSynchronize();
    RunScripted(user);
    program.Restore();
    ASSERT_TRUE(user.Done()) << user.Failed();

    // What must be stored.
    EXPECT_EQ(ReadFile(winfs::NativePath((data + "TIndex.dat").std())),
              std::string("[0]\r\nName=\"T1\"\r\n\r\n[1]\r\nName=\"T2\"\r\n"));
    EXPECT_EQ(ReadFile(winfs::NativePath((data + "TBody.dat").std())),
              std::string("[0]\r\nHello world\r\n\r\n[1]\r\nBye\r\n"));
    EXPECT_EQ(storedSubject, "paths2");
    EXPECT_EQ(imported, 1);
    EXPECT_EQ(searched, "abc");
}

// The lines of the mail's send log in its store.
std::vector<std::string> StoredLog(const AnsiString& data, const AnsiString& globalID) {
    std::vector<std::string> lines;
    const int32_t h = tallyrec_Create(data.c_str(), "kx.log");
    if (h == 0) return lines;
    std::string buf(tallyrec_GetLogSize(h, globalID.c_str()) + 3, '\0');
    if (tallyrec_GetLog(h, globalID.c_str(), &buf[0])) {
        const std::string text(buf.c_str());
        size_t start = 0;
        for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
            lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
    }
    tallyrec_Delete(h);
    return lines;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Mail search -> a hit -> 今すぐ送信 (Alt+S): the send runs inside the
// search window's loop. The server holds its reply to the first mail
// until the test lets it go, so the send is certainly still on when the
// user closes the search: the window goes at once and the main window
// takes input again (検索 opens a new search), while the search's run
// waits for the send, which then ends with both mails accepted and their
// lines in the send log.
TEST(WindowPaths, ASearchWindowClosesAtOnceWhileTheSendItStartedGoesOn) {
    TempDir dir;
    ScopedEnv env;
    const std::string prog = FreshHome(dir, env);
    TempDir serverDir;
    ChildProcess server({"/usr/bin/python3", SupportFile("road_smtp.py"), "--dir", serverDir.path(), "--hold", "1",
                         "--hold-until-release"},
                        true);
    ASSERT_GT(server.port(), 0);
    AccountParams a = ServerAccount(server.port());
    AnsiString error;
    const AnsiString data = FirstRunDataFolder(prog, a, error);
    ASSERT_FALSE(data.IsEmpty()) << error.c_str();
    ProgramApplication program(prog);

    // As the program's entry does: the Qt dialog host, and the event pump
    // that a session runs while it waits for the server.
    InstallQtPlatform();

    // The server's own records: each message whose data came whole, and
    // the one whose reply it holds.
    auto arrived = [&] { return ReadFile(serverDir.file("data.log")); };
    auto holding = [&] { return ::access(serverDir.file("holding").c_str(), F_OK) == 0; };
    QPointer<QWidget> searchAlive;  // the first search window, until its run ends
    TSearchMail* search = nullptr;
    AnsiString globalID;
    bool closedEarly = false;
    // Each success line the window is told: whether the search was closed
    // then, and whether its run was still waiting.
    struct Told {
        std::string line;
        bool afterClose;
        bool searchWaiting;
    };
    std::vector<Told> told;
    bool sendingAtClose = false, inDialogueAtClose = false;
    std::string arrivedAtClose;
    bool reopened = false;

    UserScript user(15000);
    user.Then("the main window is up",
              []() -> bool { return Main && Main->Visible && DocManager && DocManager->ScheduleReady && SendMail; },
              [&] {
                  // A mail to two addresses, kept in the incomplete mails.
                  TStringList none;
                  const int record = DocManager->AddMail(DocManager->IncompleteID, "2026/12/14 10:00:00",
                                                         DM->DefaultAccountID, "山田商店", "a@example.jp,b@example.jp",
                                                         false, "a@example.jp,b@example.jp", "", "slow", "本文です。\r\n",
                                                         &none, 1);
                  ASSERT_GE(record, 0);
                  globalID = DocManager->GetMailField(DocManager->IncompleteID, record, "GlobalID");
                  TSendEngine* engine = SendMail->Engine();
                  auto shown = engine->OnLogLine;
                  engine->OnLogLine = [&, shown](const AnsiString& line, bool show) {
                      if (StartsWith(line.std(), "Success:(")) told.push_back({line.std(), closedEarly, !searchAlive.isNull()});
                      if (shown) shown(line, show);
                  };
                  UserClick(Main->TBSearch);
              })
        .Then("a subject to look for, in every folder", [] { return IsShown<TSearchMail>(); },
              [&] {
                  search = Shown<TSearchMail>();
                  searchAlive = search->Widget();
                  if (!search->CBSub->Checked) UserClick(search->CBSub);
                  UserType(search->EDSubject, "slow");
                  UserKey(search, Qt::Key_Return);
              })
        .Then("the hit opens", [&] { return search->LVResult->Items->Count == 1; },
              [&] {
                  UserClick(search->LVResult);
                  UserKey(search, Qt::Key_Home);
                  UserKey(search, Qt::Key_Return);
              })
        .Then("今すぐ送信 (Alt+S)", [] { return IsShown<TEditDocument>(); },
              [] { UserKey(Shown<TEditDocument>(), Qt::Key_S, Qt::AltModifier); })
        // The server has the first mail whole and holds its reply.
        .Then("Esc on the search while the server holds its reply", [&] { return holding(); },
              [&] {
                  TSendEngine* engine = SendMail->Engine();
                  sendingAtClose = engine->IsSessionRunning();
                  inDialogueAtClose = engine->InDialogue();
                  arrivedAtClose = arrived();
                  SaveFormShot(SendMail, "Paths_SendFromSearch");
                  UserKey(search, Qt::Key_Escape);
              })
        .Then("the search is hidden, nothing modal blocks the main window: 検索 again",
              [&] { return !search->Visible && QApplication::activeModalWidget() == nullptr; },
              [&] {
                  closedEarly = true;
                  // The send is where it was: the server still holds the
                  // first reply, the search's run waits for the send.
                  EXPECT_TRUE(holding());
                  EXPECT_EQ(arrived(), arrivedAtClose);
                  EXPECT_TRUE(SendMail->Engine()->IsSessionRunning());
                  EXPECT_TRUE(SendMail->Engine()->InDialogue());
                  EXPECT_FALSE(searchAlive.isNull());
                  EXPECT_TRUE(told.empty());
                  UserClick(Main->TBSearch);
              })
        .Then("a new search window; Esc", [&] {
                  TSearchMail* s = Shown<TSearchMail>();
                  return s && s != search; },
              [&] {
                  reopened = true;
                  UserKey(Shown<TSearchMail>(), Qt::Key_Escape);
              })
        .Then("the server lets the reply go", [&] { return !IsShown<TSearchMail>(); },
              [&] { WriteFile(serverDir.file("release"), std::string()); })
        .Then("the send ends, then the search's run",
              [&] {
                  return searchAlive.isNull() && !SendMail->Engine()->IsBusy() &&
                         !SendMail->Engine()->IsSessionRunning();
              },
              [] { Application->Terminate(); });
    RunScripted(user);
    program.Restore();
    ASSERT_TRUE(user.Done()) << user.Failed();

    // When the user closed the search the session was in its dialogue
    // with the server, which had the first mail and no other.
    EXPECT_TRUE(sendingAtClose);
    EXPECT_TRUE(inDialogueAtClose);
    EXPECT_EQ(arrivedAtClose, "a@example.jp\n");
    EXPECT_TRUE(reopened);
    // Both mails reached the server, their success lines came after the
    // close, while the search's run still waited for the send.
    EXPECT_EQ(arrived(), "a@example.jp\nb@example.jp\n");
    ASSERT_EQ(told.size(), 2u);
    for (const Told& t : told) {
        EXPECT_TRUE(t.afterClose) << t.line;
        EXPECT_TRUE(t.searchWaiting) << t.line;
    }
    EXPECT_TRUE(StartsWith(told[0].line, "Success:(1)a@example.jp")) << told[0].line;
    EXPECT_TRUE(StartsWith(told[1].line, "Success:(2)b@example.jp")) << told[1].line;
    const std::vector<std::string> log = StoredLog(data, globalID);
    int successes = 0;
    for (const std::string& l : log) successes += StartsWith(l, "Success:(");
    EXPECT_EQ(successes, 2);
}

// The number of lines of the server's sessions.log that say what.
int SessionLines(const TempDir& serverDir, const char* what) {
    return CountLines(ReadFile(serverDir.file("sessions.log")), what);
}

// A send of three mails, one second apart. In the wait before the second
// mail the user opens the group manager from the main window: its loop
// runs above the session's and holds the send. The send window and the
// main window's status bar say so; the server closes the idle connection
// meanwhile. When the user closes the group manager (Esc) the send makes
// a new connection and goes on: every address gets its mail once, the
// task is not paused, and the log says why it connected anew.
TEST(WindowPaths, AWindowOpenedDuringASendHoldsItAndTheSendGoesOnWhenItCloses) {
    TempDir dir;
    ScopedEnv env;
    const std::string prog = FreshHome(dir, env);
    TempDir serverDir;
    ChildProcess server({"/usr/bin/python3", SupportFile("road_smtp.py"), "--dir", serverDir.path(), "--close-when",
                         "close-idle"},
                        true);
    ASSERT_GT(server.port(), 0);
    AccountParams a = ServerAccount(server.port());
    a.Interval = 1000;
    AnsiString error;
    const AnsiString data = FirstRunDataFolder(prog, a, error);
    ASSERT_FALSE(data.IsEmpty()) << error.c_str();
    ProgramApplication program(prog);
    InstallQtPlatform();

    auto arrived = [&] { return ReadFile(serverDir.file("data.log")); };
    AnsiString globalID;
    std::vector<std::string> told;  // the lines the send window is told
    std::string sendStatus, mainStatus;  // while the group manager holds the send
    std::string arrivedWhileHeld;
    int opensWhileHeld = 0;
    TGroupManager* manager = nullptr;
    auto toldLine = [&](const char* prefix) {
        for (const std::string& l : told)
            if (StartsWith(l, prefix)) return true;
        return false;
    };

    UserScript user(20000);
    user.Then("the main window is up",
              []() -> bool { return Main && Main->Visible && DocManager && DocManager->ScheduleReady && SendMail; },
              [&] {
                  TStringList none, ids;
                  TAccountSetFile accounts;
                  accounts.LoadFromFile(data + "AccountList.dat");
                  accounts.GetSectionNames(&ids);
                  ASSERT_EQ(ids.Count, 1);
                  const int record = DocManager->AddMail(
                      DocManager->SendPostID, "2026/12/14 10:00:00", ids.Strings[0], "山田商店",
                      "a@example.jp,b@example.jp,c@example.jp", false, "a@example.jp,b@example.jp,c@example.jp", "",
                      "held", "本文です。\r\n", &none, 1);
                  ASSERT_GE(record, 0);
                  globalID = DocManager->GetMailField(DocManager->SendPostID, record, "GlobalID");
                  TSendEngine* engine = SendMail->Engine();
                  auto shown = engine->OnLogLine;
                  engine->OnLogLine = [&, shown](const AnsiString& line, bool show) {
                      told.push_back(line.std());
                      if (shown) shown(line, show);
                  };
                  DocManager->SendAll();
              })
        // The session counts down the second before the second mail.
        .Then("グループ in the wait before the second mail",
              [&] {
                  return toldLine("Success:(1)") &&
                         StartsWith(AnsiString(SendMail->StatusBar->SimpleText).std(), "次の送信まで");
              },
              [&] { UserClick(Main->TBGM); })
        .Then("the status says the send waits for the open window",
              [&] {
                  manager = Shown<TGroupManager>();
                  return manager && SendMail->Engine()->IsHeld() &&
                         AnsiString(SendMail->LabelStatus->Caption) == TSendEngine::HeldText;
              },
              [&] {
                  sendStatus = AnsiString(SendMail->LabelStatus->Caption).std();
                  mainStatus = AnsiString(Main->StatusBar->Panels->Items[1]->Text).std();
                  arrivedWhileHeld = arrived();
                  opensWhileHeld = SessionLines(serverDir, "open");
                  SaveFormShot(SendMail, "Paths_SendHeldByAWindow");
                  // The server closes the idle connection.
                  WriteFile(serverDir.file("close-idle"), std::string());
              })
        .Then("the server has closed it: Esc on the group manager",
              [&] {
                  return ::access(serverDir.file("close-idle").c_str(), F_OK) != 0 &&
                         SessionLines(serverDir, "closed") == opensWhileHeld;
              },
              [&] { UserKey(manager, Qt::Key_Escape); })
        .Then("the send ends",
              [&] {
                  TSendEngine* engine = SendMail->Engine();
                  return !manager->Visible && !engine->IsBusy() && !engine->IsSessionRunning() &&
                         DocManager->GetMailCount(DocManager->SendPostID) == 0;
              },
              [] { Application->Terminate(); });
    RunScripted(user, [&] {
        std::string all = "log: ";
        for (const std::string& l : told) all += l + " | ";
        return all;
    });
    program.Restore();
    ASSERT_TRUE(user.Done()) << user.Failed();

    EXPECT_EQ(sendStatus, TSendEngine::HeldText);
    EXPECT_EQ(mainStatus, TSendEngine::HeldText);
    // Held before the second mail: the server had the first only.
    EXPECT_EQ(arrivedWhileHeld, "a@example.jp\n");
    // Each address once, the last two over a new connection.
    EXPECT_EQ(arrived(), "a@example.jp\nb@example.jp\nc@example.jp\n");
    EXPECT_EQ(SessionLines(serverDir, "open"), opensWhileHeld + 1);
    const std::vector<std::string> log = StoredLog(data, globalID);
    std::vector<std::string> picked;
    for (const std::string& l : log)
        if (StartsWith(l, "Success:(") || StartsWith(l, "Failure:(") || StartsWith(l, "サーバーが接続を切断") ||
            StartsWith(l, "送信を中断") || StartsWith(l, "error:"))
            picked.push_back(l.substr(0, l.find('@')));
    EXPECT_EQ(picked, (std::vector<std::string>{"Success:(1)a", "サーバーが接続を切断していたため、接続し直します",
                                                "Success:(2)b", "Success:(3)c"}));
}

// A send that stopped part-way: the start-up offer answered いいえ, then
// the mail sent from the send post (送信 ▼, 選択送信) through the real
// boxes: the question where it begins stays up for Esc and for its close
// box, Enter (its default: はい) goes on at the stopped position, and the
// mail's log says so.
TEST(WindowPaths, SendingAStoppedMailFromTheSendPostAsksAndEnterGoesOnWhereItStopped) {
    TempDir dir;
    ScopedEnv env;
    const std::string prog = FreshHome(dir, env);
    TempDir serverDir;
    ChildProcess server({"/usr/bin/python3", SupportFile("road_smtp.py"), "--dir", serverDir.path()}, true);
    ASSERT_GT(server.port(), 0);
    AccountParams a = ServerAccount(server.port());
    AnsiString error;
    const AnsiString data = FirstRunDataFolder(prog, a, error);
    ASSERT_FALSE(data.IsEmpty()) << error.c_str();
    ProgramApplication program(prog);
    InstallQtPlatform();

    // The mail's account, with the server.
    AnsiString account;
    {
        TAccountSetFile accounts;
        const AnsiString path = data + "AccountList.dat";
        accounts.LoadFromFile(path);
        account = accounts.AddAccount(a);
        accounts.SaveToFile(path);
    }
    auto arrived = [&] { return ReadFile(serverDir.file("data.log")); };
    const char* const to = "a@example.jp,b@example.jp,c@example.jp";
    int record = -1;
    AnsiString globalID;
    std::string question;
    bool escAndClose = false;
    UserScript user(15000);
    user.Then("the main window is up",
              []() -> bool { return Main && Main->Visible && DocManager && DocManager->ScheduleReady && SendMail; },
              [&] {
                  // A mail in the send post whose earlier send had the
                  // first address accepted and stopped there.
                  TStringList none;
                  record = DocManager->AddMail(DocManager->SendPostID, "2026/12/14 10:00:00", account, "山田商店", to, false, to, "", "再開", "本文です。\r\n", &none, 1);
                  ASSERT_GE(record, 0);
                  globalID = DocManager->GetMailField(DocManager->SendPostID, record, "GlobalID");
                  TStringList addresses;
                  for (const char* address : {"a@example.jp", "b@example.jp", "c@example.jp"}) addresses.Add(address);
                  TSendProgress progress;
                  TSendProgress::Target of;
                  of.To = to;
                  ASSERT_TRUE(progress.Begin(globalID, record, false, &addresses, 0, error, of)) << error.c_str();
                  ASSERT_TRUE(progress.Advance(1, true));
                  progress.Close();
                  // What the program offers at its start.
                  SendMail->RestoreUnfinishedTasks(true);
              })
        .Then("the start-up offer: いいえ", [] { return BoxSays(u"停止した位置から送信を再開しますか"); },
              [] { AnswerBox(Qt::Key_N); })
        .Then("the send post, the mail selected: 送信 ▼",
              [] { return !Box() && SendMail->TaskList->Count() == 0; },
              [&] {
                  Main->ShowFolder(DocManager->SendPostID, record);
                  UserClick(Main->TBSend);
              })
        .Then("選択送信", [] { return QApplication::activePopupWidget() != nullptr; }, [] { MenuKey(Qt::Key_S); })
        // Esc or the close box would send it again from the first address.
        .Then("where it begins: Esc and the close box", [] { return BoxSays(u"停止した位置から再開しますか"); },
              [&] {
                  question = Box()->text().toStdString();
                  EXPECT_EQ(BoxStaysForEscAndCloseBox(), "");
                  escAndClose = true;
              })
        // (Once the step before has ended: its keys let the events run.)
        .Then("the question is still up: Enter",
              [&] { return escAndClose && BoxSays(u"停止した位置から再開しますか"); },
              [&] { AnswerBox(Qt::Key_Return); })
        .Then("the send ends",
              [] {
                  return !Box() && DocManager->GetMailCount(DocManager->SendPostID) == 0 &&
                         !SendMail->Engine()->IsBusy();
              },
              [] { Application->Terminate(); });
    RunScripted(user);
    program.Restore();
    EXPECT_TRUE(user.Done()) << user.Failed() << " " << arrived() << ::testing::PrintToString(StoredLog(data, globalID));

    EXPECT_TRUE(QString::fromStdString(question).contains(QString::fromUtf16(u"3 通中 1 通目まで進んで停止しています")))
        << question;
    // The first address had it already: the others, once each.
    EXPECT_EQ(arrived(), "b@example.jp\nc@example.jp\n");
    const std::vector<std::string> log = StoredLog(data, globalID);
    EXPECT_NE(std::find(log.begin(), log.end(), "停止した位置から送信を再開します（2 通目から）"), log.end());
    int successes = 0;
    for (const std::string& l : log) successes += StartsWith(l, "Success:(");
    EXPECT_EQ(successes, 3);
}

// The start on a data folder that another program holds: the box that
// names the folder comes before any window, Enter closes it, and the
// program ends there.
TEST(WindowPaths, AStartOnADataFolderAnotherProgramHoldsShowsTheBoxAndEndsOnEnter) {
    TempDir dir;
    ScopedEnv env;
    const std::string prog = FreshHome(dir, env);
    AnsiString error;
    const AnsiString data = FirstRunDataFolder(prog, ServerAccount(25), error);
    ASSERT_FALSE(data.IsEmpty()) << error.c_str();
    winfs::ExclusiveFileLock other;
    ASSERT_EQ(other.Take((data + "KXData.lock").std()), winfs::ExclusiveFileLock::Taken);
    ProgramApplication program(prog);

    QtDialogHost host;
    InstallQtTranslations();
    SetDialogHost(&host);
    std::string shown;
    UserScript user(15000);
    user.Then("the box naming the folder",
              [] { return BoxSays(u"このデータフォルダは別のCorvaneが使用中のため、起動できません。"); },
              [&] {
                  shown = Box()->text().toStdString();
                  EXPECT_EQ(Main, nullptr);
                  AnswerBox(Qt::Key_Return);
              });
    RunScripted(user);
    EXPECT_EQ(Application->ComponentCount, 0);
    program.Restore();
    EXPECT_TRUE(user.Done()) << user.Failed();
    EXPECT_NE(shown.find(winfs::NativePath(data.std())), std::string::npos) << shown;
    EXPECT_EQ(Main, nullptr);
}

// The program on a fresh home with one account, its Qt dialog host
// installed; prog and data are set for the test.
void StartFresh(const TempDir& dir, ScopedEnv& env, std::string& prog, AnsiString& data) {
    prog = FreshHome(dir, env);
    AccountParams a;
    a.Name = "本社";
    a.FromAddress = "info@example.jp";
    a.SMTP = "127.0.0.1";
    AnsiString error;
    data = FirstRunDataFolder(prog, a, error);
    ASSERT_FALSE(data.IsEmpty()) << error.c_str();
}

// The start on the old copy of data moved away (the settings still name
// it, as another user's do): the box names the new folder before any
// window and takes neither Esc nor its close box; Enter (はい) makes the
// new folder the data folder and the main window comes up there.
TEST(WindowPaths, AStartOnTheOldCopyOfMovedDataShowsTheBoxAndFollowsTheDataOnEnter) {
    TempDir dir;
    ScopedEnv env;
    std::string prog;
    AnsiString data;
    StartFresh(dir, env, prog, data);
    const AnsiString moved(dir.file("moved") + "/");
    ASSERT_TRUE(winfs::MakeFolder(moved.std()));
    {
        TKXDataDir page(nullptr, data);
        ASSERT_EQ(page.MoveDataFolder(data, moved, nullptr), moved);
        page.SetDataPath(moved);
        page.ReleaseFolder(moved, false);
        page.SetDataPath(data);
        Dialogs().Clear();
    }
    ProgramApplication program(prog);
    QtDialogHost host;
    InstallQtTranslations();
    SetDialogHost(&host);
    std::string shown, stays;
    UserScript user(15000);
    user.Then("the box naming the new folder",
              [] { return BoxSays(u"このデータフォルダのデータは別のフォルダに移動されているため"); },
              [&] {
                  shown = Box()->text().toStdString();
                  EXPECT_EQ(Main, nullptr);
                  stays = BoxStaysForEscAndCloseBox();
                  AnswerBox(Qt::Key_Return);
              })
        .Then("the main window on the new folder", []() -> bool { return Main && Main->Visible && DocManager; },
              [] { Application->Terminate(); });
    RunScripted(user);
    program.Restore();
    EXPECT_TRUE(user.Done()) << user.Failed();
    EXPECT_EQ(stays, "");
    EXPECT_NE(shown.find(std::string(u8"移動先: ") + winfs::NativePath(moved.std())), std::string::npos) << shown;
    TRegistry reg;
    reg.RootKey = HKEY_CURRENT_USER;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Oxleyforge\\Corvane\\System"));
    EXPECT_EQ(reg.ReadString("DataPath").std(), moved.std());
}

// A click on the blank part of the folder tree, below its last node.
void ClickTreeBlank(TTreeView* tree) {
    QWidget* inside = ViewportOf(tree);
    const QPoint blank(4, inside->height() - 4);
    ASSERT_EQ(static_cast<QAbstractItemView*>(tree->Widget())->indexAt(blank), QModelIndex());
    QWidget* top = inside->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, inside->mapTo(top, blank));
}

// A click on the blank part of the folder tree keeps the folder shown, and
// the toolbar's グループ then opens the group manager (no box between).
TEST(WindowPaths, AClickOnTheFolderTreesBlankKeepsTheFolderAndGroupOpensTheManager) {
    TempDir dir;
    ScopedEnv env;
    std::string prog;
    AnsiString data;
    StartFresh(dir, env, prog, data);
    ProgramApplication program(prog);
    InstallQtPlatform();
    std::string selected, boxSeen;
    UserScript user(15000);
    user.Then("the main window: the send post", []() -> bool { return Main && Main->Visible && DocManager; },
              [] { ClickNode(Main->TVFolders, Main->FolderTree->GetIDNode("S_SENDPOST")); })
        .Then("a click on the tree's blank",
              [] { return Main->GetSelectedFolderID() == "S_SENDPOST" && Main->LabelFolderName->Caption == "送信ポスト"; },
              [] { ClickTreeBlank(Main->TVFolders); })
        .Then("グループ", [&] {
            selected = Main->GetSelectedFolderID().std();
            UserClick(Main->TBGM);
        })
        .Then("the group manager", []() -> bool { return Box() || (GroupManager && GroupManager->Visible); },
              [&] {
                  if (Box()) {
                      boxSeen = Box()->text().toStdString();
                      AnswerBox(Qt::Key_Return);
                      return;
                  }
                  UserKey(GroupManager, Qt::Key_Escape);
              })
        .Then("the end", []() -> bool { return !Box() && !(GroupManager && GroupManager->Visible); },
              [] { Application->Terminate(); });
    RunScripted(user);
    program.Restore();
    EXPECT_TRUE(user.Done()) << user.Failed();
    EXPECT_EQ(selected, "S_SENDPOST");
    EXPECT_EQ(boxSeen, "");
}

// A click on the send post when it is selected (the click that renames a
// folder) starts no rename of that folder, which cannot be renamed, and
// says nothing; a folder of the user's starts its rename so.
TEST(WindowPaths, AClickOnTheSelectedSendPostStartsNoRename) {
    TempDir dir;
    ScopedEnv env;
    std::string prog;
    AnsiString data;
    StartFresh(dir, env, prog, data);
    // A folder of the user's own below the root.
    const std::string tree = winfs::NativePath((data + "FTree.tv").std());
    WriteFile(tree, ReadFile(tree) + "1,お知らせ,1,2,0,N_1\r\n");
    const std::string params = winfs::NativePath((data + "FParams.dat").std());
    WriteFile(params, ReadFile(params) + "[N_1]\r\n\r\n");
    ProgramApplication program(prog);
    InstallQtPlatform();
    std::vector<std::string> asked;
    bool editingPost = true, editingOwn = false;
    std::string boxSeen;
    UserScript user(15000);
    user.Then("the main window: the send post", []() -> bool { return Main && Main->Visible && DocManager; },
              [&] {
                  // Notes each node the tree asks to edit, then asks as before.
                  auto editing = Main->TVFolders->OnEditing;
                  Main->TVFolders->OnEditing = [&asked, editing](TObject* s, TTreeNode* n, bool& allow) {
                      asked.push_back(n->Text.std());
                      editing(s, n, allow);
                  };
                  ClickNode(Main->TVFolders, Main->FolderTree->GetIDNode("S_SENDPOST"));
              })
        .Then("a click on it again", [] { return Main->GetSelectedFolderID() == "S_SENDPOST"; },
              [] { ClickNode(Main->TVFolders, Main->FolderTree->GetIDNode("S_SENDPOST")); })
        .Then("the tree asked", [&] { return !asked.empty() || Box(); },
              [&] {
                  if (Box()) {
                      boxSeen = Box()->text().toStdString();
                      AnswerBox(Qt::Key_Return);
                  }
                  editingPost = Main->TVFolders->IsEditing();
                  ClickNode(Main->TVFolders, Main->FolderTree->GetIDNode("N_1"));
              })
        .Then("a click on the user's folder again", [] { return Main->GetSelectedFolderID() == "N_1"; },
              [] { ClickNode(Main->TVFolders, Main->FolderTree->GetIDNode("N_1")); })
        .Then("its rename starts", []() -> bool { return Main->TVFolders->IsEditing() || Box(); },
              [&] {
                  editingOwn = Main->TVFolders->IsEditing();
                  if (Box()) AnswerBox(Qt::Key_Return);
                  else Main->TVFolders->Selected->EndEdit(true);
              })
        .Then("the end", []() -> bool { return !Box() && !Main->TVFolders->IsEditing(); },
              [] { Application->Terminate(); });
    RunScripted(user);
    program.Restore();
    EXPECT_TRUE(user.Done()) << user.Failed();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), "送信ポスト");
    EXPECT_EQ(boxSeen, "");
    EXPECT_FALSE(editingPost);
    EXPECT_TRUE(editingOwn);
}

// While the send window is up, ツール is disabled: Alt+T does nothing, and
// leaves no menu key mode behind: Ctrl+N then opens a new mail, whose Esc
// closes it without a word.
TEST(WindowPaths, ADisabledMenusAcceleratorLeavesTheKeysToTheWindow) {
    TempDir dir;
    ScopedEnv env;
    std::string prog;
    AnsiString data;
    StartFresh(dir, env, prog, data);
    ProgramApplication program(prog);
    InstallQtPlatform();
    bool toolsEnabled = true;
    std::string boxSeen;
    UserScript user(15000);
    user.Then("the main window", []() -> bool { return Main && Main->Visible && DocManager; },
              [] { DocManager->StartSendEngine(); })
        .Then("the send window is up: Alt+T, Ctrl+N in the main window", []() -> bool { return SendMail->Visible; },
              [&] {
                  toolsEnabled = Main->Tool1->Enabled;
                  UserKey(Main, Qt::Key_T, Qt::AltModifier);
                  UserKey(Main, Qt::Key_N, Qt::ControlModifier);
              })
        .Then("a new mail: Esc", [] { return IsShown<TEditDocument>() || Box(); },
              [&] {
                  if (Box()) {
                      boxSeen = Box()->text().toStdString();
                      AnswerBox(Qt::Key_Return);
                      return;
                  }
                  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
                  UserKey(Shown<TEditDocument>(), Qt::Key_Escape);
              })
        .Then("the mail closed", [] { return !IsShown<TEditDocument>() || Box(); },
              [&] {
                  if (Box()) {
                      boxSeen += Box()->text().toStdString();
                      AnswerBox(Qt::Key_N);
                  }
                  Application->Terminate();
              });
    RunScripted(user);
    program.Restore();
    EXPECT_TRUE(user.Done()) << user.Failed();
    EXPECT_FALSE(toolsEnabled);
    EXPECT_EQ(boxSeen, "");
}

// ---- The mail being sent, trashed, deleted or saved over by the user ----

// A mail as the store holds it: its row's fields and its text.
struct StoredMail {
    std::vector<std::string> row;
    std::string text;
};

// Every mail of a folder of the running program's store, in table order.
std::vector<StoredMail> FolderMails(const AnsiString& folder) {
    std::vector<StoredMail> mails;
    TStringList records;
    DocManager->GetMailIDList(folder, &records);
    for (int i = 0; i < records.Count; ++i) {
        TStringList row;
        DocManager->ReadRecord(folder, StrToIntDef(records.Strings[i], -1), &row);
        StoredMail mail;
        for (int f = 0; f < row.Count; ++f) mail.row.push_back(row.Strings[f].std());
        if (row.Count > 0) mail.text = DocManager->GetMailText(row.Strings[0]).std();
        mails.push_back(mail);
    }
    return mails;
}

// The fields of a mail's row the tests look at.
enum { kGlobalID = 0, kFromAccountID = 2, kSendTime = 7 };

// One send of a mail to three addresses from the send post, the program
// started as a user starts it. The server holds its reply to the first
// address until the user's steps are done, so they certainly come while
// the send is on; then it lets the reply go, and the send ends.
struct HeldSend {
    // A second account of the same sender (name and address) on the same
    // server, after the mail's own.
    bool twinAccount = false;

    // The user's acts that have returned. An act's keys and clicks let the
    // events run, and the next step is polled in them: a step that needs
    // the act before it to be over waits for its mark here (one that works
    // in a window the act opened modally does not).
    std::set<std::string> done;
    bool Done(const char* act) const { return done.count(act) > 0; }

    // Once the main window is up.
    AnsiString account, twin;  // the mail's account, the second one
    AnsiString globalID;
    StoredMail sending;  // the mail as the send began with it
    // When the server let its reply go.
    std::string arrivedAtRelease;
    bool sendingAtRelease = false;
    // Once the send has ended.
    std::vector<StoredMail> sendPost, sent, trash;
    bool rowKept = false;  // a row of a folder still holds the mail
    std::string arrived;   // the server's data.log: a recipient a line
    std::vector<std::string> messages;  // what the server took, each message
    std::vector<std::string> log;       // the mail's send log
};

// Runs the send; During adds the user's steps to the script. They begin
// once run.Done("selected"): the send post shown, the mail selected.
void RunHeldSend(HeldSend& run, const std::function<void(UserScript&)>& During) {
    TempDir dir;
    ScopedEnv env;
    const std::string prog = FreshHome(dir, env);
    TempDir serverDir;
    ChildProcess server({"/usr/bin/python3", SupportFile("road_smtp.py"), "--dir", serverDir.path(), "--hold", "1",
                         "--hold-until-release", "--messages"},
                        true);
    ASSERT_GT(server.port(), 0);
    const AccountParams a = ServerAccount(server.port());
    AnsiString error;
    const AnsiString data = FirstRunDataFolder(prog, a, error);
    ASSERT_FALSE(data.IsEmpty()) << error.c_str();
    {
        TAccountSetFile accounts;
        const AnsiString path = data + "AccountList.dat";
        accounts.LoadFromFile(path);
        TStringList ids;
        accounts.GetSectionNames(&ids);
        ASSERT_EQ(ids.Count, 1);
        run.account = ids.Strings[0];
        if (run.twinAccount) {
            AccountParams b = a;
            b.Name = "支店";
            run.twin = accounts.AddAccount(b);
            accounts.SaveToFile(path);
        }
    }
    ProgramApplication program(prog);
    InstallQtPlatform();

    auto arrived = [&] { return ReadFile(serverDir.file("data.log")); };
    auto holding = [&] { return ::access(serverDir.file("holding").c_str(), F_OK) == 0; };
    UserScript user(20000);
    user.Then("the main window is up",
              []() -> bool { return Main && Main->Visible && DocManager && DocManager->ScheduleReady && SendMail; },
              [&] {
                  TStringList none;
                  const char* const to = "a@example.jp,b@example.jp,c@example.jp";
                  const int record = DocManager->AddMail(DocManager->SendPostID, "2026/12/14 10:00:00", run.account,
                                                         "本社", to, false, to, "", "held", "old body line\r\n", &none, 1);
                  ASSERT_GE(record, 0);
                  run.globalID = DocManager->GetMailField(DocManager->SendPostID, record, "GlobalID");
                  run.sending = FolderMails(DocManager->SendPostID).at(0);
                  DocManager->SendAll();
              })
        .Then("the server holds its reply to the first address: the send post", holding,
              [&] {
                  ClickNode(Main->TVFolders, Main->FolderTree->GetIDNode("S_SENDPOST"));
                  run.done.insert("folder");
              })
        .Then("a click on the mail",
              [&] {
                  return run.Done("folder") && Main->GetSelectedFolderID() == "S_SENDPOST" &&
                         Main->LVDocuments->Items->Count == 1;
              },
              [&] {
                  ClickRow(Main->LVDocuments, 0);
                  SaveFormShot(Main, "Paths_SendPostDuringASend");
                  run.done.insert("selected");
              });
    During(user);
    user.Then("the server lets its reply go",
              [] { return !Box() && !QApplication::activePopupWidget() && !QApplication::activeModalWidget(); },
              [&] {
                  run.arrivedAtRelease = arrived();
                  run.sendingAtRelease = holding() && SendMail->Engine()->InDialogue();
                  WriteFile(serverDir.file("release"), std::string());
              })
        .Then("the send ends",
              [] { return !SendMail->Engine()->IsBusy() && !SendMail->Engine()->IsSessionRunning(); },
              [&] {
                  run.sendPost = FolderMails(DocManager->SendPostID);
                  run.sent = FolderMails(DocManager->SentID);
                  run.trash = FolderMails(DocManager->TrashID);
                  run.rowKept = DocManager->IsGlobalIDUsed(run.globalID);
                  Application->Terminate();
              });
    RunScripted(user);
    program.Restore();
    ASSERT_TRUE(user.Done()) << user.Failed();
    run.arrived = arrived();
    for (int i = 1;; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%04d.eml", i);
        if (::access(serverDir.file(name).c_str(), F_OK) != 0) break;
        run.messages.push_back(ReadFile(serverDir.file(name)));
    }
    run.log = StoredLog(data, run.globalID);
}

// What the user did came while the server held the first address's
// reply; then every address got the mail once, as the send began with
// it, and the log says so.
void ExpectEachAddressGotTheMailOnce(const HeldSend& run) {
    EXPECT_EQ(run.arrivedAtRelease, "a@example.jp\n");
    EXPECT_TRUE(run.sendingAtRelease);
    EXPECT_EQ(run.arrived, "a@example.jp\nb@example.jp\nc@example.jp\n");
    ASSERT_EQ(run.messages.size(), 3u);
    for (const std::string& m : run.messages) {
        EXPECT_NE(m.find("old body line"), std::string::npos) << m;
        EXPECT_EQ(m.find("new body line"), std::string::npos) << m;
    }
    int successes = 0;
    for (const std::string& l : run.log) successes += StartsWith(l, "Success:(");
    EXPECT_EQ(successes, 3) << ::testing::PrintToString(run.log);
}

// During the send the user trashes the mail from the main window: a right
// click on it in the send post, 削除(&D) by its key (no question: the
// trash keeps it). The send goes on to every address; the mail stays in
// the trash, as it was sent, and the sent folder gets nothing.
TEST(WindowPaths, AMailTrashedFromTheMainWindowDuringItsSendStaysInTheTrash) {
    HeldSend run;
    std::string boxSeen;
    RunHeldSend(run, [&](UserScript& user) {
        // (The menu runs inside the click, and the trashing too.)
        user.Then("a right click on the mail", [&] { return run.Done("selected"); },
                  [&] {
                      ClickRow(Main->LVDocuments, 0, Qt::RightButton);
                      run.done.insert("right click");
                  })
            .Then("削除(&D)", [] { return QApplication::activePopupWidget() != nullptr; }, [] { MenuKey(Qt::Key_D); })
            .Then("the mail went to the trash",
                  [&] { return Box() || (run.Done("right click") && DocManager->GetMailCount(DocManager->SendPostID) == 0); },
                  [&] {
                      if (Box()) {
                          boxSeen = Box()->text().toStdString();
                          AnswerBox(Qt::Key_Return);
                      }
                  });
    });
    EXPECT_EQ(boxSeen, "");
    ExpectEachAddressGotTheMailOnce(run);
    EXPECT_TRUE(run.sendPost.empty());
    EXPECT_TRUE(run.sent.empty());
    ASSERT_EQ(run.trash.size(), 1u);
    EXPECT_EQ(run.trash[0].row, run.sending.row);
    EXPECT_EQ(run.trash[0].text, run.sending.text);
}

// During the send the user deletes the mail for good from the main window
// (Shift+Delete): the question stays up for Esc and for its close box,
// and はい (Y) deletes it. The send goes on to every address; the mail is
// in no folder, and its log keeps the send.
TEST(WindowPaths, AMailDeletedFromTheMainWindowDuringItsSendIsGoneAndTheSendGoesOn) {
    HeldSend run;
    bool escAndClose = false;
    RunHeldSend(run, [&](UserScript& user) {
        user.Then("Shift+Delete on the mail", [&] { return run.Done("selected"); },
                  [&] {
                      UserKey(Main, Qt::Key_Delete, Qt::ShiftModifier);
                      run.done.insert("delete");
                  })
            .Then("the question: Esc and the close box", [] { return BoxSays(u"選択されたメールを完全に削除します"); },
                  [&] {
                      EXPECT_EQ(BoxStaysForEscAndCloseBox(), "");
                      escAndClose = true;
                  })
            .Then("はい (Y)", [&] { return escAndClose && BoxSays(u"選択されたメールを完全に削除します"); },
                  [] { AnswerBox(Qt::Key_Y); })
            .Then("the mail is gone",
                  [&] {
                      return run.Done("delete") && !Box() && DocManager->GetMailCount(DocManager->SendPostID) == 0;
                  },
                  [] {});
    });
    ExpectEachAddressGotTheMailOnce(run);
    EXPECT_TRUE(run.sendPost.empty());
    EXPECT_TRUE(run.sent.empty());
    EXPECT_TRUE(run.trash.empty());
    EXPECT_FALSE(run.rowKept);
}

// The sent folder holds the mail as the send began with it (its row and
// its text), and the send post one mail of its own with no send time:
// what the user saved. That one; nullptr when it is not so.
const StoredMail* ExpectSentAsBegunAndTheSaveKept(const HeldSend& run) {
    EXPECT_EQ(run.sent.size(), 1u);
    for (const StoredMail& sent : run.sent) {
        EXPECT_EQ(sent.row, run.sending.row);
        EXPECT_EQ(sent.text, run.sending.text);
    }
    EXPECT_EQ(run.sendPost.size(), 1u);
    if (run.sendPost.size() != 1 || run.sendPost[0].row.size() != run.sending.row.size()) return nullptr;
    const StoredMail& kept = run.sendPost[0];
    EXPECT_NE(kept.row[kGlobalID], run.globalID.std());
    EXPECT_EQ(kept.row[kSendTime], "");
    return &kept;
}

// The user's steps in the mail editor during the send: Enter on the
// selected mail opens it; Edit's steps change it, the first once
// run.Done("opened"), the last marking run.done "edited"; Esc closes it
// and はい (Y) to the question saves it. SavedText: the mail's stored text
// once saved.
void EditDuringTheSend(HeldSend& run, UserScript& user, const char* shot, const std::function<void(UserScript&)>& Edit,
                       std::string& SavedText) {
    user.Then("Enter on the mail", [&run] { return run.Done("selected"); },
              [&run] {
                  UserKey(Main, Qt::Key_Return);
                  run.done.insert("opened");
              });
    Edit(user);
    // (The question runs inside Esc, and the save too.)
    user.Then("Esc", [&run] { return run.Done("edited") && IsShown<TEditDocument>(); },
              [&run, shot] {
                  SaveFormShot(Shown<TEditDocument>(), shot);
                  UserKey(Shown<TEditDocument>(), Qt::Key_Escape);
                  run.done.insert("closed");
              })
        .Then("保存しますか: はい (Y)", [] { return BoxSays(u"保存しますか"); }, [] { AnswerBox(Qt::Key_Y); })
        .Then("the editor is closed, the mail saved",
              [&run] { return run.Done("closed") && !Box() && !IsShown<TEditDocument>(); },
              [&SavedText] {
                  const std::vector<StoredMail> post = FolderMails(DocManager->SendPostID);
                  if (post.size() == 1) SavedText = post[0].text;
              });
}

// During the send the user opens the mail from the send post and writes a
// new text over its body, then saves it with the keyboard. Every address
// gets the text the send began with, and so does the sent folder (text
// and row); the saved mail stays in the send post as a mail of its own,
// unsent, with no send time.
TEST(WindowPaths, AMailSavedInTheEditorDuringItsSendStaysInTheSendPostAndTheSentFolderKeepsWhatWasSent) {
    HeldSend run;
    std::string savedText;
    RunHeldSend(run, [&](UserScript& user) {
        EditDuringTheSend(
            run, user, "Paths_EditorDuringASend",
            [&](UserScript& steps) {
                steps.Then("the editor: a new body", [&] { return run.Done("opened") && IsShown<TEditDocument>(); },
                           [&] {
                               TEditDocument* editor = Shown<TEditDocument>();
                               UserClick(editor->BodyEditor->RichEdit);
                               UserKey(editor, Qt::Key_A, Qt::ControlModifier);
                               UserType(editor, "new body line");
                               run.done.insert("edited");
                           });
            },
            savedText);
    });
    ExpectEachAddressGotTheMailOnce(run);
    EXPECT_NE(savedText.find("new body line"), std::string::npos) << savedText;
    const StoredMail* kept = ExpectSentAsBegunAndTheSaveKept(run);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->text, savedText);
    EXPECT_EQ(kept->text.find("old body line"), std::string::npos) << kept->text;
}

// During the send the user opens the mail and changes only its account,
// to another account of the same sender (so its text stays as it was),
// then saves it with the keyboard. The sent folder keeps the row the
// members got (the mail's own account); the saved row stays in the send
// post as a mail of its own, unsent, with no send time.
TEST(WindowPaths, AMailWhoseAccountWasChangedDuringItsSendIsSentWithItsOwnAndTheChangeStaysInTheSendPost) {
    HeldSend run;
    run.twinAccount = true;
    std::string savedText, chosen;
    RunHeldSend(run, [&](UserScript& user) {
        EditDuringTheSend(
            run, user, "Paths_AccountChangedDuringASend",
            [&](UserScript& steps) {
                steps.Then("the editor: its account box", [&] { return run.Done("opened") && IsShown<TEditDocument>(); },
                           [&] {
                               UserClick(Shown<TEditDocument>()->CBAccouunt);
                               run.done.insert("account box");
                           })
                    .Then("Down, Enter in the box's list",
                          [&] { return run.Done("account box") && QApplication::activePopupWidget() != nullptr; },
                          [&] {
                              QWindow* list = QApplication::activePopupWidget()->windowHandle();
                              UserKeyTo(list, Qt::Key_Down);
                              UserKeyTo(list, Qt::Key_Return);
                              run.done.insert("account keys");
                          })
                    .Then("the account chosen",
                          [&] { return run.Done("account keys") && !QApplication::activePopupWidget(); },
                          [&] {
                              TEditDocument* editor = Shown<TEditDocument>();
                              const int i = editor->CBAccouunt->ItemIndex;
                              if (i >= 0 && i < editor->AccountIDs->Count) chosen = editor->AccountIDs->Strings[i].std();
                              run.done.insert("edited");
                          });
            },
            savedText);
    });
    ExpectEachAddressGotTheMailOnce(run);
    EXPECT_EQ(chosen, run.twin.std());
    // Only the row changed.
    EXPECT_EQ(savedText, run.sending.text);
    const StoredMail* kept = ExpectSentAsBegunAndTheSaveKept(run);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->row[kFromAccountID], run.twin.std());
    EXPECT_EQ(kept->text, run.sending.text);
}

// During the send the user opens the mail, writes a new body and presses
// the editor's 送信. The box says the mail is being sent and what becomes
// of the changes; it stays up for Esc and its close box, and いいえ (N)
// leaves the editor open with its text. 送信 again and はい (Y): the
// editor closes; every address gets the text the send began with, the
// sent folder keeps it, and the changes stay in the send post as a mail
// of its own, unsent, with no send time.
TEST(WindowPaths, SendInTheEditorOfTheMailBeingSentSaysSoAndKeepsTheChangesUnsent) {
    HeldSend run;
    std::u16string boxText;
    std::string escAndClose = "no box";
    bool keptAfterNo = false;
    const char16_t* const sending = u"このメールは現在送信中です";
    RunHeldSend(run, [&](UserScript& user) {
        user.Then("Enter on the mail", [&] { return run.Done("selected"); },
                  [&] {
                      UserKey(Main, Qt::Key_Return);
                      run.done.insert("opened");
                  })
            .Then("the editor: a new body", [&] { return run.Done("opened") && IsShown<TEditDocument>(); },
                  [&] {
                      TEditDocument* editor = Shown<TEditDocument>();
                      UserClick(editor->BodyEditor->RichEdit);
                      UserKey(editor, Qt::Key_A, Qt::ControlModifier);
                      UserType(editor, "new body line");
                      run.done.insert("edited");
                  })
            // (The box runs inside the click.)
            .Then("送信", [&] { return run.Done("edited"); },
                  [&] {
                      UserClick(Shown<TEditDocument>()->TBSend);
                      run.done.insert("send");
                  })
            .Then("the box: Esc, its close box, いいえ (N)", [=] { return BoxSays(sending); },
                  [&] {
                      boxText = Box()->text().toStdU16String();
                      escAndClose = BoxStaysForEscAndCloseBox();
                      AnswerBox(Qt::Key_N);
                  })
            .Then("the editor is still open: 送信 again",
                  [&] { return run.Done("send") && !Box() && IsShown<TEditDocument>(); },
                  [&] {
                      TEditDocument* editor = Shown<TEditDocument>();
                      keptAfterNo = editor->BodyEditor->GetText().Pos("new body line") != 0;
                      SaveFormShot(editor, "Paths_SendOnTheMailBeingSent");
                      UserClick(editor->TBSend);
                      run.done.insert("send again");
                  })
            .Then("the box: はい (Y)", [=] { return BoxSays(sending); }, [] { AnswerBox(Qt::Key_Y); })
            .Then("the editor is closed", [&] { return run.Done("send again") && !Box() && !IsShown<TEditDocument>(); },
                  [] {});
    });
    EXPECT_EQ(boxText,
              u"このメールは現在送信中です。\n"
              u"変更した内容は今回の送信には反映されず、未送信のメールとして送信ポストに残ります。\n"
              u"宜しいですか？");
    EXPECT_EQ(escAndClose, "");
    EXPECT_TRUE(keptAfterNo);
    ExpectEachAddressGotTheMailOnce(run);
    for (const std::string& m : run.messages) EXPECT_EQ(m.find("new body line"), std::string::npos);
    const StoredMail* kept = ExpectSentAsBegunAndTheSaveKept(run);
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept->text.find("new body line"), std::string::npos) << kept->text;
}

// During the send, with four more mails waiting behind it, the user ends
// the program from its menu: the question says a mail is being sent and
// names it, names three of the mails waiting and counts the rest; it
// stays up for Esc and its close box, and いいえ (N) lets the program run
// on: the send goes on, and the mails waiting go after it.
TEST(WindowPaths, EndingTheProgramDuringASendNamesTheMailsItStopsAndNoLetsThemGoOn) {
    HeldSend run;
    std::u16string question;
    std::string escAndClose = "no box";
    RunHeldSend(run, [&](UserScript& user) {
        user.Then("four more mails queued; ファイル(&F)", [&] { return run.Done("selected"); },
                  [&] {
                      TStringList none;
                      for (const char* subject : {"w1", "w2", "w3", "w4"})
                          ASSERT_GE(DocManager->AddMail(DocManager->SendPostID, "2026/12/14 10:00:00", run.account,
                                                        "本社", "d@example.jp", false, "d@example.jp", "", subject,
                                                        "waiting body\r\n", &none, 1),
                                    0);
                      DocManager->SendAll();
                      UserKey(Main, Qt::Key_F, Qt::AltModifier);
                      run.done.insert("menu");
                  })
            .Then("終了(&X)", [&] { return run.Done("menu") && QApplication::activePopupWidget() != nullptr; },
                  [] { MenuKey(Qt::Key_X); })
            .Then("the question: Esc, its close box, いいえ (N)", [] { return BoxSays(u"Corvaneを終了します"); },
                  [&] {
                      question = Box()->text().toStdU16String();
                      escAndClose = BoxStaysForEscAndCloseBox();
                      AnswerBox(Qt::Key_N);
                      run.done.insert("answered");
                  })
            .Then("the program runs on", [&] { return run.Done("answered") && !Box() && Main->Visible; }, [] {});
    });
    EXPECT_EQ(question,
              u"メールを送信中です。終了すると、送信を停止します（次回の起動時に続きを送信できます）。\n"
              u"\n送信中：「held」"
              u"\n送信待ち（4 通）：「w1」、「w2」、「w3」 ほか 1 通"
              u"\n\nCorvaneを終了します。よろしいですか？");
    EXPECT_EQ(escAndClose, "");
    EXPECT_EQ(run.arrivedAtRelease, "a@example.jp\n");
    EXPECT_EQ(run.arrived, "a@example.jp\nb@example.jp\nc@example.jp\n"
                           "d@example.jp\nd@example.jp\nd@example.jp\nd@example.jp\n");
    EXPECT_TRUE(run.sendPost.empty());
    EXPECT_EQ(run.sent.size(), 5u);
}

// Every mail of every folder of the running program's store.
std::vector<StoredMail> AllMails() {
    std::vector<StoredMail> all;
    TStringList folders;
    Main->GetSubFolderIDs(Main->RootFolderID, &folders);
    for (int i = 0; i < folders.Count; ++i)
        for (const StoredMail& m : FolderMails(folders.Strings[i])) all.push_back(m);
    return all;
}

// The mails whose text holds what.
int MailsHolding(const std::vector<StoredMail>& mails, const char* what) {
    int n = 0;
    for (const StoredMail& m : mails) n += m.text.find(what) != std::string::npos;
    return n;
}

// How the user ends the program with a new mail written in an editor.
struct QuitWithAnEditor {
    int endQuery = 1;
    // The keys that end it, from the main window (offscreen: ファイル →
    // 終了; under X: Alt+F4 through the window manager).
    bool underX = false;
    // The answer to the editor's question: 'y' (はい), 'n' (いいえ) or 'c'
    // (キャンセル, by Esc).
    char save = 'y';

    // What was seen.
    std::vector<std::u16string> boxes;
    bool ended = false;         // the program ended by the user's answers
    bool keptItsText = false;   // キャンセル: the editor kept its subject and body
    int storedAfterRestart = -1;  // the mails holding the body after a restart
};

void RunQuitWithAnEditor(QuitWithAnEditor& q) {
    TempDir dir;
    ScopedEnv env;
    const std::string prog = FreshHome(dir, env);
    AccountParams a;
    a.Name = "本社";
    a.FromAddress = "info@example.jp";
    a.SMTP = "127.0.0.1";
    AnsiString error;
    const AnsiString data = FirstRunDataFolder(prog, a, error);
    ASSERT_FALSE(data.IsEmpty()) << error.c_str();
    {
        ProgramApplication program(prog);
        InstallQtPlatform();
        std::set<std::string> done;
        auto answer = [&](char key) {
            q.boxes.push_back(Box()->text().toStdU16String());
            if (q.underX) XKeys({key == 'c' ? "Escape" : key == '\r' ? "Return" : std::string(1, key)});
            else AnswerBox(key == 'c' ? Qt::Key_Escape : key == 'y' ? Qt::Key_Y : key == 'n' ? Qt::Key_N : Qt::Key_Return);
        };
        // Under X: the window manager has made the box active.
        auto boxUp = [&](const char16_t* text) {
            return BoxSays(text) && (!q.underX || XActiveWindow() == Box()->winId());
        };
        // A click on the main window where the editor does not lie over it.
        auto clickMain = [] {
            QWidget* main = Main->Widget()->window();
            const QRect over = Shown<TEditDocument>()->Widget()->window()->frameGeometry();
            const int w = main->width(), h = main->height();
            QPoint at(w - 12, h - 12);
            for (const QPoint& p : {QPoint(w - 12, h - 12), QPoint(w - 12, 40), QPoint(12, h - 12)})
                if (!over.contains(main->mapToGlobal(p))) {
                    at = p;
                    break;
                }
            XClick(main->winId(), at.x(), at.y());
        };
        int looks = 0;
        UserScript user(20000);
        user.Then("the main window is up", []() -> bool { return Main && Main->Visible && DocManager; },
                  [&] {
                      DM->EndQuery = q.endQuery;
                      UserKey(Main, Qt::Key_N, Qt::ControlModifier);
                  })
            .Then("the editor: a subject and a body", [] { return IsShown<TEditDocument>(); },
                  [&] {
                      TEditDocument* editor = Shown<TEditDocument>();
                      UserType(editor->EDSubject, "quit subject");
                      UserClick(editor->BodyEditor->RichEdit);
                      UserType(editor, "quit body line");
                      done.insert("typed");
                  })
            .Then("a click on the main window", [&] { return done.count("typed") > 0; },
                  [&] {
                      if (q.underX) {
                          clickMain();
                      } else {
                          UserClick(Main->TVFolders);
                      }
                      done.insert("main");
                  })
            // (The questions run inside the keys.) Under X the window
            // manager makes the main window active; a click that came
            // before it was ready to take one is given again, as a user
            // clicks again on a window that did not come up.
            .Then(q.underX ? "Alt+F4" : "ファイル(&F)",
                  [&] {
                      if (done.count("main") == 0) return false;
                      if (!q.underX || XActiveWindow() == Main->Widget()->winId()) return true;
                      if (++looks % 50 == 0) clickMain();
                      return false;
                  },
                  [&] {
                      if (q.underX) {
                          XKeys({"alt+F4"});
                      } else {
                          UserKey(Main, Qt::Key_F, Qt::AltModifier);
                          done.insert("menu");
                      }
                  });
        if (!q.underX)
            user.Then("終了(&X)", [&] { return done.count("menu") && QApplication::activePopupWidget() != nullptr; },
                      [] { MenuKey(Qt::Key_X); });
        if (q.endQuery) user.Then("the end: はい (Y)", [&] { return boxUp(u"Corvaneを終了します"); }, [&] { answer('y'); });
        user.Then("the editor asks", [&] { return boxUp(u"保存しますか"); }, [&] { answer(q.save); });
        if (q.save == 'y')
            user.Then("the incomplete folder: OK", [&] { return boxUp(u"未完成メールボックス"); }, [&] { answer('\r'); });
        if (q.save == 'c') {
            user.Then("the program runs on with the editor",
                      [] { return !Box() && Main->Visible && IsShown<TEditDocument>(); },
                      [&] {
                          TEditDocument* editor = Shown<TEditDocument>();
                          q.keptItsText = editor->EDSubject->Text == "quit subject" &&
                                          editor->BodyEditor->GetText().Pos("quit body line") != 0;
                          Application->Terminate();
                      });
        }
        RunScripted(user);
        program.Restore();
        EXPECT_TRUE(user.Done()) << user.Failed();
        q.ended = q.save != 'c' && user.Done();
    }
    // The next start: where the mail is.
    {
        ProgramApplication program(prog);
        InstallQtPlatform();
        UserScript user(20000);
        user.Then("the main window is up again", []() -> bool { return Main && Main->Visible && DocManager; },
                  [&] {
                      q.storedAfterRestart = MailsHolding(AllMails(), "quit body line");
                      Application->Terminate();
                  });
        RunScripted(user);
        program.Restore();
        EXPECT_TRUE(user.Done()) << user.Failed();
    }
}

// Ctrl+N, a subject and a body, a click on the main window, ファイル →
// 終了: the end's question (with EndQuery), then the editor's own. はい
// stores the mail (it is there after the next start), いいえ ends without
// it, キャンセル keeps the program running and the editor its text.
TEST(WindowPaths, EndingTheProgramAsksTheOpenEditorAndItsAnswerDecides) {
    const std::u16string quit = u"Corvaneを終了します。よろしいですか？";
    const std::u16string save = u"文章内容が変更されています。\n保存しますか？";
    const std::u16string incomplete = u"このメールは未完成メールボックスに入れられます。";
    struct Case {
        int endQuery;
        char save;
        std::vector<std::u16string> boxes;
        int stored;
    };
    const Case cases[] = {
        {1, 'y', {quit, save, incomplete}, 1},
        {1, 'n', {quit, save}, 0},
        {1, 'c', {quit, save}, 0},
        {0, 'y', {save, incomplete}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("EndQuery ") + std::to_string(c.endQuery) + ", answer " + c.save);
        QuitWithAnEditor q;
        q.endQuery = c.endQuery;
        q.save = c.save;
        RunQuitWithAnEditor(q);
        EXPECT_EQ(q.boxes, c.boxes);
        EXPECT_EQ(q.ended, c.save != 'c');
        if (c.save == 'c') {
            EXPECT_TRUE(q.keptItsText);
        }
        EXPECT_EQ(q.storedAfterRestart, c.stored);
    }
}

// The same under a window manager: Alt+F4 on the main window through the
// X server, each box answered from the keyboard there. はい on the
// editor's question: the mail is there after the next start.
TEST(WindowPaths, AltF4OnTheMainWindowUnderAWindowManagerAsksTheOpenEditor) {
    RUN_UNDER_X_DISPLAY();
    QuitWithAnEditor q;
    q.underX = true;
    RunQuitWithAnEditor(q);
    EXPECT_EQ(q.boxes, (std::vector<std::u16string>{u"Corvaneを終了します。よろしいですか？",
                                                    u"文章内容が変更されています。\n保存しますか？",
                                                    u"このメールは未完成メールボックスに入れられます。"}));
    EXPECT_TRUE(q.ended);
    EXPECT_EQ(q.storedAfterRestart, 1);
}

}  // namespace
