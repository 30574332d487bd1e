// Windows as a user drives them, in the real event loop: modal forms run
// their real loop (the program's dialog host), and keys and clicks come
// through Qt's window-system interface, so Qt's modality, shortcuts and
// accelerators apply exactly as for a user. A form shown modally blocks
// the windows that exist when it opens, never those shown while it runs;
// a menu item's shortcut wins over a menu's accelerator; an accelerator
// claimed twice goes to the menu, else to the first control; Qt's own
// buttons speak Japanese.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QWindow>
#include <QtTest/QTest>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "ExtCtrls.h"
#include "FormsUI.h"
#include "Menus.h"
#include "QtDialogHost.h"
#include "StdCtrls.h"
#include "TestSupport.h"
#include "UiSupport.h"
#include "XDisplay.h"

namespace {

// A window with one edit (what is typed into it is what it stores) and a
// button that runs an action.
class TypingForm : public TForm {
public:
    TypingForm(const char* name, const char* caption) : TForm(nullptr) {
        Name = name;
        Caption = caption;
        ClientWidth = 300;
        ClientHeight = 90;
        KeyPreview = true;
        Edit = new TEdit(this);
        Edit->Name = "Edit";
        Edit->SetBounds(8, 8, 280, 24);
        Edit->Parent = this;
        Button = new TButton(this);
        Button->Name = "Button";
        Button->Caption = "開く(&O)";
        Button->SetBounds(8, 50, 90, 28);
        Button->Parent = this;
        Button->OnClick = [this](TObject*) {
            if (OnOpen) OnOpen();
        };
        // F2 runs the action too, leaving the focus where it is.
        OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
            if (key == VK_ESCAPE) {
                key = 0;
                Close();
            } else if (key == VK_F2 && OnOpen) {
                key = 0;
                OnOpen();
            }
        };
        DoCreate();
    }
    std::string Text() { return Edit->Text.std(); }
    TEdit* Edit;
    TButton* Button;
    std::function<void()> OnOpen;
};

// The program's dialog host (real modal loops, real message boxes) for
// one test.
class RealLoops : public ::testing::Test {
protected:
    void SetUp() override {
        InstallQtTranslations();
        SetDialogHost(&host);
    }
    void TearDown() override {
        SetDialogHost(&Dialogs());
        ProcessEvents();
    }
    QtDialogHost host;
};

bool Showing(TForm* f) { return f->Visible && f->Widget()->windowHandle() && f->Widget()->windowHandle()->isVisible(); }

QMessageBox* OpenBox() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }

TEST_F(RealLoops, ModalFormBlocksTheWindowsThatExistedNotThoseOpenedWhileItRuns) {
    TypingForm main("Main", "メイン");
    TypingForm manager("Manager", "マネージャ");
    TypingForm editor("Editor", "エディタ");
    TypingForm query("Query", "名前");
    main.Show();
    // The manager (modal) opens the editor (modeless); the editor opens a
    // modal query and then a message box.
    main.OnOpen = [&] { manager.ShowModal(); };
    manager.OnOpen = [&] { editor.Show(); };
    int answer = 0;
    editor.OnOpen = [&] {
        query.ShowModal();
        answer = Application->MessageBox("保存しますか？", "", MB_YESNO | MB_ICONQUESTION);
    };
    std::vector<QString> buttons;

    // opener -> window -> keys typed -> what the windows hold after it
    UserScript user;
    user.Then("the main window opens the manager", [&] { UserKey(&main, Qt::Key_O, Qt::AltModifier); })
        .Then("keys to the main window behind the manager", [&] { return Showing(&manager); },
              [&] { UserType(main.Edit, "lost"); })
        .Then("the manager opens the editor", [&] { UserKey(&manager, Qt::Key_O, Qt::AltModifier); })
        .Then("keys to the editor and the manager", [&] { return Showing(&editor); },
              [&] {
                  EXPECT_EQ(editor.Widget()->windowHandle()->transientParent(), manager.Widget()->windowHandle());
                  UserType(editor.Edit, "edit");
                  UserType(manager.Edit, "mgr");
              })
        .Then("the editor opens a modal query", [&] { UserKey(&editor, Qt::Key_O, Qt::AltModifier); })
        .Then("keys to the query, the editor and the manager", [&] { return Showing(&query); },
              [&] {
                  UserType(query.Edit, "name");
                  UserType(editor.Edit, "X");
                  UserType(manager.Edit, "Y");
                  UserKey(&query, Qt::Key_Escape);
              })
        .Then("the box the editor asks", [&] { return OpenBox() != nullptr; },
              [&] {
                  for (QAbstractButton* b : OpenBox()->buttons()) buttons.push_back(b->text());
                  UserType(editor.Edit, "Z");
                  UserKeyTo(OpenBox()->windowHandle(), Qt::Key_N);
              })
        .Then("the manager closes; the editor stays usable", [&] { return !OpenBox() && !Showing(&query); },
              [&] { UserKey(&manager, Qt::Key_Escape); })
        .Then("keys to the editor and the main window", [&] { return !Showing(&manager); },
              [&] {
                  UserType(editor.Edit, "2");
                  UserType(main.Edit, "back");
              })
        .Then("the manager again: the editor existed when it opened",
              [&] { UserKey(&main, Qt::Key_O, Qt::AltModifier); })
        .Then("keys to the editor behind the manager", [&] { return Showing(&manager); },
              [&] {
                  UserType(editor.Edit, "3");
                  UserType(manager.Edit, "again");
                  UserKey(&manager, Qt::Key_Escape);
              });
    user.Start();
    ASSERT_TRUE(WaitFor([&] { return user.Done() && !manager.IsModal(); }, 20000)) << user.Failed();
    ProcessEvents();

    EXPECT_EQ(main.Text(), "back");
    EXPECT_EQ(manager.Text(), "mgragain");
    EXPECT_EQ(editor.Text(), "edit2");
    EXPECT_EQ(query.Text(), "name");
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(buttons, (std::vector<QString>{QString::fromUtf16(u"はい(&Y)"), QString::fromUtf16(u"いいえ(&N)")}));
    EXPECT_TRUE(Showing(&editor));
    SaveFormShot(&editor, "ModalityEditor");
}

// Work that lets the events run until it is released (as a mail session
// does while it waits for its server) runs inside a modal form's loop:
// the user's close hides the form at once and it blocks nothing any more;
// ShowModal returns when the work is done; meanwhile the form can be
// opened and closed again.
TEST_F(RealLoops, AModalFormClosesAtOnceWhileWorkRunsInsideItsLoop) {
    TypingForm main("Main", "メイン");
    TypingForm search("Search", "検索");
    main.Show();
    std::vector<std::string> log;
    bool working = false, release = false;
    main.OnOpen = [&] {
        log.push_back("open");
        const int r = search.ShowModal();
        log.push_back(r == mrCancel ? "closed" : "result " + std::to_string(r));
    };
    search.OnOpen = [&] {
        log.push_back("work");
        working = true;
        while (!release) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        working = false;
        log.push_back("work done");
    };

    UserScript user;
    user.Then("the main window opens the search", [&] { UserKey(&main, Qt::Key_O, Qt::AltModifier); })
        .Then("the search starts the work", [&] { return Showing(&search); },
              [&] { UserKey(&search, Qt::Key_O, Qt::AltModifier); })
        .Then("Esc on the search while the work runs", [&] { return working; },
              [&] { UserKey(&search, Qt::Key_Escape); })
        .Then("the main window takes keys; the search again", [&] { return !Showing(&search); },
              [&] {
                  EXPECT_TRUE(working);
                  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
                  UserType(main.Edit, "free");
                  UserKey(&main, Qt::Key_O, Qt::AltModifier);
              })
        .Then("typing in the search opened again, Esc", [&] { return Showing(&search); },
              [&] {
                  UserType(search.Edit, "2");
                  UserKey(&search, Qt::Key_Escape);
              })
        .Then("the work ends", [&] { return !Showing(&search) && log.size() == 4; }, [&] { release = true; });
    user.Start();
    ASSERT_TRUE(WaitFor([&] { return user.Done() && !search.IsModal() && log.size() == 6; }, 20000))
        << user.Failed();
    EXPECT_EQ(log, (std::vector<std::string>{"open", "work", "open", "closed", "work done", "closed"}));
    EXPECT_EQ(main.Text(), "free");
    EXPECT_EQ(search.Text(), "2");
    EXPECT_FALSE(search.Visible);
}

// A form that asks before it closes, as the send window does while it
// sends.
class AskingForm : public TypingForm {
public:
    AskingForm(const char* name, const char* caption) : TypingForm(name, caption) {
        OnCloseQuery = [this](TObject*, bool& canClose) {
            Answer = Application->MessageBox("メールを送信中です。終了させても宜しいですか？", "",
                                             MB_YESNO | MB_ICONQUESTION);
            canClose = Answer == IDYES;
        };
    }
    int Answer = 0;
};

// Under a window manager (Xvfb and openbox), input through the X server:
// which window the window manager makes active and keeps on top as a
// user goes between windows, and where the keys go.
TEST(WindowManager, OwnedWindowsAndBoxesStayInFrontOfTheirOpeners) {
    RUN_UNDER_X_DISPLAY();
    QtDialogHost host;
    InstallQtTranslations();
    SetDialogHost(&host);
    TypingForm main("Main", "メイン"), manager("Manager", "マネージャ"), wizard("Wizard", "ウィザード"),
        editor("Editor", "エディタ");
    AskingForm send("Send", "送信");
    main.SetBounds(20, 20, 500, 400);
    manager.SetBounds(60, 60, 420, 300);
    wizard.SetBounds(200, 160, 320, 140);
    editor.SetBounds(260, 200, 320, 140);
    send.SetBounds(300, 260, 320, 140);
    int boxAnswer = 0;
    main.OnOpen = [&] { manager.ShowModal(); };
    manager.OnOpen = [&] { wizard.ShowModal(); };
    wizard.OnOpen = [&] {
        boxAnswer = Application->MessageBox("インポート処理が完了しました。", "", MB_OK | MB_ICONINFORMATION);
    };
    main.Show();

    // The X server's names of the windows.
    auto box = [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); };
    auto nameOf = [&](unsigned long id) -> std::string {
        for (TypingForm* f : {&main, &manager, &wizard, &editor, static_cast<TypingForm*>(&send)})
            if (f->Visible && WindowOf(f)->winId() == id) return f->Name.std();
        if (box() && box()->winId() == id) return "box";
        return "other";
    };
    // The active window, and the highest of ours that is shown, as the
    // window manager has them; the program has caught up with it (its
    // windows shown on the screen, its focus where the window manager put
    // it), so that what the next step does meets the state it sees.
    std::string seen;
    auto state = [&](const char* active, const char* top) {
        std::string a = nameOf(XActiveWindow()), t = "none";
        for (unsigned long id : XStacking())
            if (nameOf(id) != "other") t = nameOf(id);
        QWindow* focus = QGuiApplication::focusWindow();
        const std::string f = focus ? nameOf(focus->winId()) : "none";
        bool exposed = true;
        for (TypingForm* form : {&main, &manager, &wizard, &editor, static_cast<TypingForm*>(&send)})
            if (form->Visible && !WindowOf(form)->isExposed()) exposed = false;
        char buf[200];
        std::snprintf(buf, sizeof buf, "active %s, on top %s; the program's focus %s", a.c_str(), t.c_str(), f.c_str());
        seen = buf;
        return a == active && t == top && f == active && exposed;
    };
    auto click = [](TypingForm* f) { XClick(WindowOf(f)->winId(), 20, 20); };
    struct Row {
        const char* what;  // opener -> window: action
        std::function<void()> act;
        const char* active;
        const char* top;
    };
    // opener -> window -> action through the X server -> the window active and on top
    const std::vector<Row> rows = {
        {"main window", [] {}, "Main", "Main"},
        {"main window -> manager (modal): Alt+O", [] { XKeys({"alt+o"}); }, "Manager", "Manager"},
        {"manager -> wizard (modal): Alt+O", [] { XKeys({"alt+o"}); }, "Wizard", "Wizard"},
        {"wizard -> box: F2", [] { XKeys({"F2"}); }, "box", "box"},
        {"box: OK (Return), the keys back to the wizard", [] { XKeys({"Return"}); }, "Wizard", "Wizard"},
        {"wizard: typing, Down, Esc", [] { XKeys({"w", "Down", "Escape"}); }, "Manager", "Manager"},
        {"manager -> editor (shown while the manager runs)", [&] { editor.Show(); }, "Editor", "Editor"},
        {"a click on the manager: the editor stays in front", [&] { click(&manager); }, "Manager", "Editor"},
        {"manager: typing", [] { XKeys({"m"}); }, "Manager", "Editor"},
        {"manager -> send window (shown while the manager runs)", [&] { send.Show(); }, "Send", "Send"},
        {"send window: Esc, its question", [] { XKeys({"Escape"}); }, "box", "box"},
        {"question: No (N), the keys back to the send window", [] { XKeys({"n"}); }, "Send", "Send"},
        {"send window: typing", [] { XKeys({"s"}); }, "Send", "Send"},
    };
    UserScript user(15000);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row* before = i ? &rows[i - 1] : nullptr;
        user.Then(rows[i].what, [&, before] { return !before || state(before->active, before->top); }, rows[i].act);
    }
    user.Then("the end", [&] { return state(rows.back().active, rows.back().top); },
              [&] { manager.ModalResult = mrCancel; });
    user.Start();
    const bool done = WaitFor([&] { return user.Done() && !manager.IsModal(); }, 60000);
    EXPECT_TRUE(done) << "step: " << user.Failed() << "; seen: " << seen;
    ProcessEvents();

    // What the windows took.
    EXPECT_EQ(boxAnswer, IDOK);
    EXPECT_EQ(send.Answer, IDNO);
    EXPECT_EQ(wizard.Text(), "w");
    EXPECT_EQ(manager.Text(), "m");
    EXPECT_EQ(send.Text(), "s");
    EXPECT_EQ(main.Text(), "");
    EXPECT_EQ(editor.Text(), "");
    EXPECT_TRUE(send.Visible);
    SetDialogHost(&Dialogs());
}

// A form with a main menu for the key tests.
class MenuForm : public TForm {
public:
    MenuForm() : TForm(nullptr) {
        Name = "MenuForm";
        Caption = "メニュー";
        ClientWidth = 360;
        ClientHeight = 160;
        MainMenu1 = new TMainMenu(this);
        Send1 = NewMenuItem(this, MainMenu1->Items, "Send1", "送信(&S)");
        mSend = NewMenuItem(this, Send1, "mSend", "今すぐ送信(&S)", [this](TObject*) { sent++; });
        mSend->ShortCut = ShortCut('S', TShiftState() << ssAlt);
        NewMenuItem(this, Send1, "N1", "-");
        mPost = NewMenuItem(this, Send1, "mPost", "ポストに投函(&P)", [this](TObject*) { posted++; });
        Group1 = NewMenuItem(this, MainMenu1->Items, "Group1", "グループ(&G)");
        NewMenuItem(this, Group1, "mNewGroup", "新規作成(&N)");
        Menu = MainMenu1;
        // Two buttons with one accelerator: the one nearer in control order
        // (the bottom panel, inserted first) takes it.
        Bottom = new TPanel(this);
        Bottom->Align = alBottom;
        Bottom->Height = 40;
        Bottom->Parent = this;
        Page = new TPanel(this);
        Page->Align = alClient;
        Page->Parent = this;
        Label1 = new TLabel(this);
        Label1->Caption = "グループ(&G)";
        Label1->SetBounds(8, 12, 100, 20);
        Label1->Parent = Page;
        Edit = new TEdit(this);
        Edit->SetBounds(110, 8, 200, 24);
        Edit->Parent = Page;
        Label1->FocusControl = Edit;
        Next = new TButton(this);
        Next->Caption = "次へ(&N)";
        Next->SetBounds(260, 6, 90, 28);
        Next->Parent = Bottom;
        Next->OnClick = [this](TObject*) { nexts++; };
        New = new TButton(this);
        New->Caption = "新規作成(&N)";
        New->SetBounds(8, 50, 110, 28);
        New->Parent = Page;
        New->OnClick = [this](TObject*) { news++; };
        DoCreate();
    }
    TMainMenu* MainMenu1;
    TMenuItem *Send1, *mSend, *mPost, *Group1;
    TLabel* Label1;
    TEdit* Edit;
    TPanel *Bottom, *Page;
    TButton *Next, *New;
    int sent = 0, posted = 0, nexts = 0, news = 0;
};

TEST(UserKeys, ShortcutWinsOverMenuAcceleratorAndClashesAreResolved) {
    MenuForm form;
    form.Show();
    form.Edit->SetFocus();
    ProcessEvents();

    // Alt+S: the command's shortcut, not the 送信(&S) menu.
    UserKey(&form, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(form.sent, 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    // Alt+G: the グループ(&G) menu opens, not the label's control.
    form.Next->SetFocus();
    UserKey(&form, Qt::Key_G, Qt::AltModifier);
    ProcessEvents();
    QWidget* popup = QApplication::activePopupWidget();
    EXPECT_EQ(popup, form.Group1->SubMenu());
    if (popup) {
        SaveFormShot(&form, "MenuAccelerator");
        QTest::keyClick(popup, Qt::Key_Escape);
        QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : popup,
                        Qt::Key_Escape);
    }
    ProcessEvents();

    // Alt+N: 次へ(&N), the first in control order, is clicked once.
    form.Edit->SetFocus();
    ProcessEvents();
    UserKey(&form, Qt::Key_N, Qt::AltModifier);
    ProcessEvents();
    EXPECT_EQ(form.nexts, 1);
    EXPECT_EQ(form.news, 0);
}

TEST(UserKeys, CaptionOfADashIsASeparator) {
    MenuForm form;
    QMenu* menu = form.Send1->SubMenu();
    std::vector<QString> shown;
    // A separator shows no text (Qt draws a separator's text beside it).
    for (QAction* a : menu->actions()) shown.push_back(a->isSeparator() ? "|" + a->text() : a->text());
    EXPECT_EQ(shown, (std::vector<QString>{QString::fromUtf16(u"今すぐ送信(&S)\tAlt+S"), "|",
                                           QString::fromUtf16(u"ポストに投函(&P)")}));
    menu->popup(QPoint(0, 0));
    ProcessEvents();
    if (const char* shots = std::getenv("CORVANE_FORM_SHOTS"))
        menu->grab().save(QString::fromLocal8Bit(shots) + "/SeparatorMenu.png");
    menu->hide();
}

}  // namespace
