/*
 * Exercises the form layer over Qt widgets: modal display, closing, key preview and dialog keys,
 * tab order and focus, menu shortcuts, rendering, the screen's form list and cursor, and
 * placement. Modal tests script the global Dialogs() host. Each AnswerModal queues either a
 * callback that acts on the shown form or a fixed result, and ShowModal uses one queued answer per
 * showing. The host also logs message boxes and modal forms. One test swaps in a QtDialogHost for
 * a real event loop and restores Dialogs() afterwards. NameDialog is the shared sample form.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <fstream>
#include <memory>

#include "ExtCtrls.h"
#include "FileSystem.h"
#include "FormsUI.h"
#include "Menus.h"
#include "QtDialogHost.h"
#include "StdCtrls.h"
#include "TestSupport.h"
#include "UiSupport.h"

namespace {

// A one-line input dialog in the suite's manner: OK refuses an empty
// text with a message and stays open; Cancel closes.
class NameDialog : public TForm {
public:
    // Neither button sets a ModalResult, so ShowModal of this dialog ends through Close() and
    // reports mrCancel even when accepted; callers read IsOK instead. KeyPreview lets the form's
    // key handlers run before those of the focused control.
    explicit NameDialog(TComponent* owner) : TForm(owner) {
        Name = "NameDialog";
        Caption = "タイトル";
        BorderStyle = bsDialog;
        Position = poScreenCenter;
        ClientWidth = 391;
        ClientHeight = 138;
        KeyPreview = true;
        // Tests find controls through FindComponent, so these Name strings must match the ones
        // they use.
        Edit = new TEdit(this);
        Edit->Name = "Edit";
        Edit->SetBounds(16, 16, 345, 21);
        Edit->Parent = this;
        ButtonOK = new TButton(this);
        ButtonOK->Name = "ButtonOK";
        ButtonOK->Caption = "OK(&O)";
        ButtonOK->SetBounds(224, 104, 75, 25);
        ButtonOK->Default = true;
        ButtonOK->Parent = this;
        ButtonOK->OnClick = [this](TObject*) { ButtonOKClick(); };
        ButtonCancel = new TButton(this);
        ButtonCancel->Name = "ButtonCancel";
        ButtonCancel->Caption = "キャンセル";
        ButtonCancel->SetBounds(304, 104, 75, 25);
        ButtonCancel->Parent = this;
        ButtonCancel->OnClick = [this](TObject*) { Close(); };
        // Runs on every showing. Resetting IsOK keeps an earlier acceptance out of the next
        // ShowModal. Focusing works here because the form is already visible, whereas SetFocus on
        // a hidden form throws.
        OnShow = [this](TObject*) {
            IsOK = false;
            ++shows;
            Edit->SetFocus();
        };
        DoCreate();
    }
    // Trim makes a text of only spaces count as empty. The message box goes through Application,
    // where the test host logs it, and returning before Close() leaves the dialog open.
    void ButtonOKClick() {
        if (Edit->Text.Trim().IsEmpty()) {
            Application->MessageBox("何も入力されていません", "", MB_ICONINFORMATION);
            return;
        }
        IsOK = true;
        Close();
    }
    TEdit* Edit;
    TButton* ButtonOK;
    TButton* ButtonCancel;
    bool IsOK = false;
    int shows = 0;
};

// Assumes a component of that name exists and is a TEdit; the cast is unchecked.
void setText(TForm* form, const char* name, const AnsiString& text) {
    static_cast<TEdit*>(form->FindComponent(name))->Text = text;
}

// Click() runs the button's OnClick and ModalResult handling directly, without a Qt event.
void click(TForm* form, const char* name) { static_cast<TButton*>(form->FindComponent(name))->Click(); }

}  // namespace

// The hook runs while the form is modal and visible. Clicking the mrOk button ends the modal
// state, and the hook's mrNone return leaves the result to the form. The host logs this one
// showing.
TEST(TFormModal, AButtonWithAModalResultEndsShowModal) {
    TForm form(nullptr);
    auto* ok = new TButton(&form);
    ok->Name = "ButtonOK";
    ok->ModalResult = mrOk;
    ok->Parent = &form;
    int shown = 0;
    form.OnShow = [&](TObject*) { ++shown; };
    Dialogs().AnswerModal([](TForm* f) {
        EXPECT_TRUE(f->Visible);
        EXPECT_TRUE(f->IsModal());
        click(f, "ButtonOK");
        return mrNone;
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(form.Visible);
    EXPECT_FALSE(form.IsModal());
    ASSERT_EQ(Dialogs().ModalForms().size(), 1u);
    EXPECT_EQ(Dialogs().ModalForms()[0].form, &form);
}

// Two spaces trim to empty, so the first click shows the message and keeps the dialog open. The
// second click accepts, yet the result is mrCancel because acceptance ends with Close().
TEST(TFormModal, ARefusedInputKeepsTheDialogOpenUntilItIsRight) {
    NameDialog dialog(nullptr);
    Dialogs().AnswerModal([](TForm* f) {
        setText(f, "Edit", "  ");
        click(f, "ButtonOK");  // refused: the message, the dialog stays
        EXPECT_TRUE(f->Visible);
        setText(f, "Edit", "新しい名前");
        click(f, "ButtonOK");
        return mrNone;
    });
    int result = dialog.ShowModal();
    EXPECT_EQ(result, mrCancel);  // the dialog closes itself with Close()
    EXPECT_TRUE(dialog.IsOK);
    EXPECT_EQ(dialog.Edit->Text, "新しい名前");
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text, "何も入力されていません");
    EXPECT_EQ(Dialogs().Last().flags, MB_ICONINFORMATION);
}

// OnShow resets IsOK but not the edit, so the second showing still holds the first text; this lets
// a caller reshow the dialog with what the user typed. The two queued answers serve the two
// showings.
TEST(TFormModal, ACallerCanShowTheDialogAgainAfterARefusal) {
    // The caller's loop: a name that exists already is refused and the
    // dialog is shown again with what the user typed.
    NameDialog dialog(nullptr);
    Dialogs().AnswerModal([](TForm* f) {
        setText(f, "Edit", "受信箱");
        click(f, "ButtonOK");
        return mrNone;
    });
    Dialogs().AnswerModal([](TForm* f) {
        EXPECT_EQ(static_cast<TEdit*>(f->FindComponent("Edit"))->Text, "受信箱");
        setText(f, "Edit", "受信箱2");
        click(f, "ButtonOK");
        return mrNone;
    });
    AnsiString name;
    for (;;) {
        dialog.ShowModal();
        if (!dialog.IsOK) break;
        name = dialog.Edit->Text;
        if (name != "受信箱") break;
        Application->MessageBox("同じ名前があります", "", MB_ICONINFORMATION);
    }
    EXPECT_EQ(name, "受信箱2");
    EXPECT_EQ(dialog.shows, 2);
    EXPECT_EQ(Dialogs().ModalForms().size(), 2u);
    EXPECT_EQ(Dialogs().PendingModalAnswers(), 0u);
}

// With nothing queued, the host closes the form as its close box would: OnClose sees caHide once
// and the result is mrCancel.
TEST(TFormModal, WithoutAHookTheFormIsClosedAsByItsCloseBox) {
    NameDialog dialog(nullptr);
    std::vector<TCloseAction> actions;
    dialog.OnClose = [&](TObject*, TCloseAction& a) { actions.push_back(a); };
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    EXPECT_FALSE(dialog.IsOK);
    EXPECT_EQ(actions, std::vector<TCloseAction>{caHide});
    // A hook may answer for the form without touching it.
    Dialogs().AnswerModal(mrYes);
    EXPECT_EQ(dialog.ShowModal(), mrYes);
}

// On the first close ++asked gives 1, and 1 > 1 is false, so the close is refused and the form
// waits for the second hook. On the second close it gives 2, and the form closes with mrOk.
TEST(TFormModal, CloseQueryAndOnCloseCanKeepTheFormOpen) {
    TForm form(nullptr);
    auto* ok = new TButton(&form);
    ok->Name = "ButtonOK";
    ok->ModalResult = mrOk;
    ok->Parent = &form;
    int asked = 0;
    form.OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++asked > 1; };
    Dialogs().AnswerModal([](TForm* f) {
        click(f, "ButtonOK");
        return mrNone;
    });
    Dialogs().AnswerModal([](TForm* f) {
        // Still open after the refusal; its result was taken back.
        EXPECT_TRUE(f->Visible);
        EXPECT_EQ(f->ModalResult, mrNone);
        click(f, "ButtonOK");
        return mrNone;
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(asked, 2);
    // A form that never agrees is closed when the host has nothing more.
    form.OnCloseQuery = [](TObject*, bool& canClose) { canClose = false; };
    // No hook is left, so the host closes the form itself despite a refusal on every query.
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_FALSE(form.Visible);
}

TEST(TFormModal, AVisibleFormCannotBeShownModally) {
    TForm form(nullptr);
    form.Show();
    EXPECT_THROW(form.ShowModal(), EInvalidOperation);
}

// The zero-delay timer fires only once the real modal loop handles events. It then clicks the
// underlying QPushButton, so the click takes Qt's signal path. The scripted host is restored
// before the checks so later tests use it again.
TEST(TFormModal, TheRealModalLoopRunsUntilAButtonIsClicked) {
    QtDialogHost host;
    SetDialogHost(&host);
    NameDialog dialog(nullptr);
    QTimer::singleShot(0, [&] {
        dialog.Edit->Text = "abc";
        static_cast<QPushButton*>(dialog.ButtonOK->Widget())->click();
    });
    int result = dialog.ShowModal();
    SetDialogHost(&Dialogs());
    EXPECT_EQ(result, mrCancel);
    EXPECT_TRUE(dialog.IsOK);
    EXPECT_FALSE(dialog.Visible);
}

// caNone keeps the form shown, caHide hides it and caFree frees it. The QPointer shows that the
// deletion waits for pending events, so the test never deletes form itself.
TEST(TFormClose, TheCloseActionDecides) {
    auto* form = new TForm(nullptr);
    QPointer<QWidget> alive(form->Widget());
    TCloseAction action = caNone;
    form->OnClose = [&](TObject*, TCloseAction& a) { a = action; };
    form->Show();
    form->Close();
    EXPECT_TRUE(form->Visible);
    action = caHide;
    form->Close();
    EXPECT_FALSE(form->Visible);
    form->Show();
    action = caFree;
    form->Close();
    ASSERT_TRUE(alive);  // freed only once the events in hand are done
    ProcessEvents();
    EXPECT_FALSE(alive);
}

// Only Escape is acted on: the form closes, and key becomes 0 so no later handler sees it.
TEST(TFormClose, CloseOnEscapeTakesEscAndClosesAndLeavesOtherKeys) {
    TForm form(nullptr);
    form.Show();
    WORD key = VK_RETURN;
    EXPECT_FALSE(CloseOnEscape(&form, key));
    EXPECT_EQ(key, VK_RETURN);
    EXPECT_TRUE(form.Visible);
    key = VK_ESCAPE;
    EXPECT_TRUE(CloseOnEscape(&form, key));
    EXPECT_EQ(key, 0);
    EXPECT_FALSE(form.Visible);
}

namespace {
// An application object of the test's own, so that ending it leaves the
// program's one alone.
class OwnApplication {
public:
    // Points the global Application at its member for its lifetime and restores the saved pointer
    // on destruction.
    OwnApplication() : saved_(Application) { Application = &app_; }
    ~OwnApplication() { Application = saved_; }

private:
    TApplication app_;
    TApplication* saved_;
};
}  // namespace

// A session's reads and its window ask for the windows on their own
// clocks: a run by either counts for both.
TEST(TApplicationPump, TheWindowsRunWhenDueOnlyIfNobodyRanThemForTheInterval) {
    // ProcessMessages counts as a run, so a check due hourly right after it does nothing, while a
    // zero interval is always due. The pump is restored because Application is shared.
    int pumps = 0;
    const auto saved = Application->MessagePump;
    Application->MessagePump = [&] { ++pumps; };
    Application->ProcessMessages();
    EXPECT_EQ(pumps, 1);
    Application->ProcessMessagesIfDue(std::chrono::hours(1));
    EXPECT_EQ(pumps, 1);
    Application->ProcessMessagesIfDue(std::chrono::milliseconds(0));
    EXPECT_EQ(pumps, 2);
    Application->MessagePump = saved;
}

// CreateForm fills each pointer and makes the first form MainForm. Run shows that form and returns
// once it is closed, then deletes the forms newest first, leaving no components and MainForm null.
// OwnApplication keeps all this off the program's Application.
TEST(TApplicationRun, ClosingTheMainFormEndsRunWhichDeletesTheFormsLastFirst) {
    OwnApplication own;
    std::vector<std::string> log;
    NameDialog* main = nullptr;
    TForm* second = nullptr;
    Application->CreateForm(main);
    Application->CreateForm(second);
    EXPECT_EQ(Application->MainForm, main);
    main->OnDestroy = [&](TObject*) { log.push_back("main"); };
    second->OnDestroy = [&](TObject*) { log.push_back("second"); };
    QTimer::singleShot(0, [&] {
        log.push_back(main->Visible ? "shown" : "hidden");
        main->Close();
    });
    Application->Run();
    EXPECT_TRUE(Application->Terminated);
    EXPECT_EQ(log, (std::vector<std::string>{"shown", "second", "main"}));
    EXPECT_EQ(Application->ComponentCount, 0);
    EXPECT_EQ(Application->MainForm, nullptr);
}

// OnCreate fires on the first DoCreate only. BeforeDestruction fires OnDestroy, and the delete
// does not fire it again.
TEST(TFormEvents, CreateAndDestroyFireOnce) {
    std::vector<std::string> log;
    auto* form = new TForm(nullptr);
    form->OnCreate = [&](TObject*) { log.push_back("create"); };
    form->OnDestroy = [&](TObject*) { log.push_back("destroy"); };
    form->DoCreate();
    form->DoCreate();
    form->BeforeDestruction();
    delete form;
    EXPECT_EQ(log, (std::vector<std::string>{"create", "destroy"}));
}

namespace {

// A shown NameDialog, with focus in the edit from OnShow, plus a memo added after the buttons so
// it comes last in tab order. Deleting the dialog frees the memo it owns.
class KeyFixture : public ::testing::Test {
protected:
    KeyFixture() : dialog(new NameDialog(nullptr)) {
        memo = new TMemo(dialog);
        memo->SetBounds(16, 40, 345, 50);
        memo->Parent = dialog;
        dialog->Show();
    }
    ~KeyFixture() override { delete dialog; }
    NameDialog* dialog;
    TMemo* memo;
};

using KeyPreviewTest = KeyFixture;
using DialogKeyTest = KeyFixture;

}  // namespace

// The form logs each key first. Ctrl+A is 65 with Ctrl. F2 is 113 and is zeroed, so the edit never
// sees it. Delete is 46 and passes through. With KeyPreview off, only the edit sees F2.
TEST_F(KeyPreviewTest, TheFormSeesKeysFirstAndCanSwallowThem) {
    std::vector<std::string> log;
    dialog->OnKeyDown = [&](TObject*, WORD& key, TShiftState shift) {
        log.push_back("form " + std::to_string(key) + (shift.Contains(ssCtrl) ? " ctrl" : ""));
        if (key == VK_F2) key = 0;
    };
    dialog->Edit->OnKeyDown = [&](TObject* sender, WORD& key, TShiftState) {
        EXPECT_EQ(sender, dialog->Edit);
        log.push_back("edit " + std::to_string(key));
    };
    ASSERT_TRUE(dialog->Edit->Focused());
    PressKey(dialog->Edit, Qt::Key_A, Qt::ControlModifier);
    PressKey(dialog->Edit, Qt::Key_F2);
    PressKey(dialog->Edit, Qt::Key_Delete);
    EXPECT_EQ(log, (std::vector<std::string>{"form 65 ctrl", "edit 65", "form 113", "form 46", "edit 46"}));
    dialog->KeyPreview = false;
    log.clear();
    PressKey(dialog->Edit, Qt::Key_F2);
    EXPECT_EQ(log, std::vector<std::string>{"edit 113"});
}

// Setting the character to 0 in the form's OnKeyPress drops it, so typing axb leaves ab.
TEST_F(KeyPreviewTest, ASwallowedCharacterIsNotTyped) {
    dialog->OnKeyPress = [](TObject*, char& key) {
        if (key == 'x') key = 0;
    };
    TypeText(dialog->Edit, "axb");
    EXPECT_EQ(dialog->Edit->Text, "ab");
}

// Enter clicks the Default button and, since the text is not empty, the dialog closes. It is
// reshown because SetFocus needs a shown form. Escape clicks the Cancel button, whose replaced
// OnClick only counts, so the dialog stays shown afterwards.
TEST_F(DialogKeyTest, EnterClicksTheDefaultButtonAndEscTheCancelButton) {
    int cancels = 0;
    dialog->ButtonCancel->Cancel = true;
    dialog->ButtonCancel->OnClick = [&](TObject*) { ++cancels; };
    dialog->Edit->Text = "name";
    PressKey(dialog->Edit, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_TRUE(dialog->IsOK);
    dialog->Show();
    dialog->Edit->SetFocus();
    PressKey(dialog->Edit, Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)));
    EXPECT_EQ(cancels, 1);
    // Enter on a focused button clicks that button.
    dialog->ButtonCancel->SetFocus();
    PressKey(dialog->ButtonCancel, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(cancels, 2);
    // Enter in a memo that takes returns makes a line.
    memo->SetFocus();
    dialog->IsOK = false;
    PressKey(memo, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_FALSE(dialog->IsOK);
    EXPECT_EQ(memo->Lines->Count, 1);
}

// Tab skips Cancel once its TabStop is off, and a memo without WantTabs types no tab. The log has
// no memo exit because the memo has no OnExit handler.
TEST_F(DialogKeyTest, TabFollowsTheTabOrderWithEnterAndExit) {
    std::vector<std::string> log;
    dialog->Edit->OnExit = [&](TObject*) { log.push_back("exit Edit"); };
    dialog->ButtonOK->OnEnter = [&](TObject*) { log.push_back("enter OK"); };
    dialog->ButtonOK->OnExit = [&](TObject*) { log.push_back("exit OK"); };
    memo->OnEnter = [&](TObject*) { log.push_back("enter memo"); };
    EXPECT_EQ(dialog->ActiveControl, dialog->Edit);
    PressKey(dialog->Edit, Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_TRUE(dialog->ButtonOK->Focused());
    dialog->ButtonCancel->TabStop = false;
    PressKey(dialog->ButtonOK, Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_TRUE(memo->Focused());
    EXPECT_EQ(memo->Text, "");
    PressKey(memo, Qt::Key_Backtab, Qt::ShiftModifier, "\t");
    EXPECT_TRUE(dialog->ButtonOK->Focused());
    EXPECT_EQ(log, (std::vector<std::string>{"exit Edit", "enter OK", "exit OK", "enter memo", "enter OK"}));
    // A memo that wants tabs keeps them.
    memo->WantTabs = true;
    memo->SetFocus();
    PressKey(memo, Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_EQ(memo->Text, "\t");
}

// Focus moved on the Qt widget, as by a mouse click, still updates ActiveControl once events are
// processed. The edit's OnExit fires before the button's OnEnter.
TEST(TFormFocus, FocusMovedByTheWindowSystemIsTracked) {
    NameDialog dialog(nullptr);
    dialog.Show();
    ProcessEvents();
    std::vector<std::string> log;
    dialog.Edit->OnExit = [&](TObject*) { log.push_back("exit Edit"); };
    dialog.ButtonCancel->OnEnter = [&](TObject*) { log.push_back("enter Cancel"); };
    // As a mouse click on the button moves the focus.
    dialog.ButtonCancel->Widget()->setFocus(Qt::MouseFocusReason);
    ProcessEvents();
    EXPECT_EQ(dialog.ActiveControl, dialog.ButtonCancel);
    EXPECT_TRUE(dialog.ButtonCancel->Focused());
    EXPECT_EQ(log, (std::vector<std::string>{"exit Edit", "enter Cancel"}));
}

// CanFocus is true on the hidden form, yet SetFocus throws, so CanFocus does not check that the
// form is shown. Disabled controls and controls without a parent report false.
TEST(TFormFocus, FocusNeedsAVisibleEnabledControlOnAShownForm) {
    NameDialog dialog(nullptr);
    EXPECT_TRUE(dialog.Edit->CanFocus());
    EXPECT_THROW(dialog.Edit->SetFocus(), EInvalidOperation);
    dialog.Show();
    dialog.Edit->Enabled = false;
    EXPECT_FALSE(dialog.Edit->CanFocus());
    EXPECT_THROW(dialog.Edit->SetFocus(), EInvalidOperation);
    dialog.Edit->Enabled = true;
    dialog.ButtonOK->SetFocus();
    EXPECT_TRUE(dialog.ButtonOK->Focused());
    EXPECT_EQ(dialog.ActiveControl, dialog.ButtonOK);
    TEdit loose(nullptr);
    EXPECT_FALSE(loose.CanFocus());
}

// Ctrl+N reaches the main menu item from any control, but Ctrl+D reaches the edit's popup only
// while the edit is focused. Handled shortcuts skip OnKeyDown. The unmatched Ctrl+D and the
// disabled Ctrl+N, pressed on OK, do reach it, giving 2. The menu bar makes Height exceed
// ClientHeight.
TEST(TFormMenu, ShortcutsOfTheMainMenuAndOfPopupMenus) {
    NameDialog dialog(nullptr);
    auto* menu = new TMainMenu(&dialog);
    auto* file = new TMenuItem(&dialog);
    file->Caption = "ファイル(&F)";
    menu->Items->Add(file);
    auto* newItem = new TMenuItem(&dialog);
    newItem->Caption = "新規作成(&N)";
    newItem->ShortCut = ShortCut('N', TShiftState() << ssCtrl);
    file->Add(newItem);
    dialog.Menu = menu;
    auto* popup = new TPopupMenu(&dialog);
    auto* del = new TMenuItem(&dialog);
    del->Caption = "削除(&D)";
    del->ShortCut = TextToShortCut("Ctrl+D");
    popup->Items->Add(del);
    dialog.Edit->PopupMenu = popup;
    int news = 0, deletes = 0, keys = 0;
    newItem->OnClick = [&](TObject*) { ++news; };
    del->OnClick = [&](TObject*) { ++deletes; };
    dialog.OnKeyDown = [&](TObject*, WORD&, TShiftState) { ++keys; };
    dialog.Show();
    PressKey(dialog.Edit, Qt::Key_N, Qt::ControlModifier);
    PressKey(dialog.Edit, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(news, 1);
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(keys, 0);  // a shortcut never reaches OnKeyDown
    // The popup belongs to the edit only; a disabled item lets the key pass.
    dialog.ButtonOK->SetFocus();
    PressKey(dialog.ButtonOK, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(deletes, 1);
    newItem->Enabled = false;
    PressKey(dialog.ButtonOK, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(news, 1);
    EXPECT_EQ(keys, 2);
    EXPECT_GT(dialog.Height, dialog.ClientHeight);
}

// The picture has the client size NameDialog sets, 391 by 138.
TEST(TFormPicture, AFormRendersToAPngOfItsSize) {
    TempDir dir;
    NameDialog dialog(nullptr);
    dialog.Edit->Text = "山田";
    std::string file = dir.file("form.png");
    ASSERT_TRUE(RenderToPng(&dialog, AnsiString(file)));
    QImage image(QString::fromStdString(winfs::NativePath(file)));
    EXPECT_EQ(image.width(), 391);
    EXPECT_EQ(image.height(), 138);
    SaveFormShot(&dialog, "NameDialog");
}

// Counts are relative to before, since other forms may exist. Forms join the list in creation
// order and leave it on destruction. crDefault removes Qt's override cursor entirely.
TEST(TScreen, ListsTheFormsAndSetsTheCursor) {
    int before = Screen->FormCount;
    {
        TForm a(nullptr);
        TForm b(nullptr);
        EXPECT_EQ(Screen->FormCount, before + 2);
        EXPECT_EQ(Screen->Forms[before + 1], &b);
    }
    EXPECT_EQ(Screen->FormCount, before);
    Screen->Cursor = crHourGlass;
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    Screen->Cursor = crDefault;
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Each form is 300 by 200 at 10,20. Centring over the owner at 40,60, sized 600 by 400, gives 40 +
// 150 = 190 and 60 + 100 = 160. Left/Top and the Qt geometry must agree.
TEST(TFormPosition, EachPlacementPutsTheWindowWhereItSays) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    auto centred = [&](int w, int h) {
        return QPoint(screen.x() + (screen.width() - w) / 2, screen.y() + (screen.height() - h) / 2);
    };
    TForm owner(nullptr);
    owner.SetBounds(40, 60, 600, 400);
    owner.Show();
    const struct {
        TPosition position;
        QPoint expected;
    } cases[] = {
        {poDesigned, QPoint(10, 20)},
        {poScreenCenter, centred(300, 200)},
        {poDesktopCenter, centred(300, 200)},
        {poOwnerFormCenter, QPoint(40 + (600 - 300) / 2, 60 + (400 - 200) / 2)},
    };
    for (const auto& c : cases) {
        TForm form(&owner);
        form.SetBounds(10, 20, 300, 200);
        form.Position = c.position;
        form.Show();
        EXPECT_EQ(QPoint(form.Left, form.Top), c.expected) << c.position;
        EXPECT_EQ(form.Widget()->geometry().topLeft(), c.expected) << c.position;
    }
    // A window larger than the screen keeps its corner on the screen.
    TForm huge(nullptr);
    // Centring a window larger than the screen would give negative offsets, so it is pinned to the
    // screen's top-left instead.
    huge.SetBounds(0, 0, screen.width() + 200, screen.height() + 100);
    huge.Position = poScreenCenter;
    huge.Show();
    EXPECT_EQ(QPoint(huge.Left, huge.Top), screen.topLeft());
}

// Every form must lie inside the available area and not at 0,0. poDefault joins the same cascade
// as poDefaultPosOnly.
TEST(TFormPosition, DefaultPlacesCascadeFromTheMiddleAndStay) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint middle(screen.x() + (screen.width() - 300) / 2, screen.y() + (screen.height() - 200) / 2);
    // However many windows came before, the next ones step down and right
    // from where the previous one went, or start again in the middle.
    std::vector<std::unique_ptr<TForm>> forms;
    std::vector<QPoint> places;
    for (int i = 0; i < 3; ++i) {
        forms.emplace_back(new TForm(nullptr));
        forms.back()->SetBounds(0, 0, 300, 200);
        forms.back()->Position = i == 2 ? poDefault : poDefaultPosOnly;
        forms.back()->Show();
        places.push_back(QPoint(forms.back()->Left, forms.back()->Top));
        EXPECT_TRUE(screen.contains(QRect(places.back(), QSize(300, 200)))) << i;
        EXPECT_NE(places.back(), QPoint(0, 0)) << i;
    }
    for (int i = 1; i < 3; ++i)
        EXPECT_TRUE(places[i] - places[i - 1] == QPoint(24, 24) || places[i] == middle) << i;
    // Hidden and shown again, a window keeps its place.
    forms[0]->Hide();
    // A position set while hidden survives Show; the default placement is not applied again.
    forms[0]->Left = 5;
    forms[0]->Show();
    EXPECT_EQ(forms[0]->Left, 5);
}
