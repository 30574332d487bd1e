/*
 * Implements the test helpers. A gtest global environment creates the one QApplication before the
 * first test and deletes it after the last. Some helpers send events straight to a widget
 * (PressKey, TypeText); the User* helpers drive the native window through QTest, after first
 * bringing that window to the front. UserScript holds steps that a 20 ms single-shot timer polls
 * from whatever event loop is running, so a script keeps acting while the test sits in a modal
 * loop. activate and UserScript::poll share gActivatingLevel: while a window is being activated,
 * polls from that loop level or a shallower one are put off.
 */
#include "UiSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>
#include <QWidget>
#include <cstdlib>
#include <string>

#include "Controls.h"
#include "FormsUI.h"
#include "FileSystem.h"
#include "ListViews.h"
#include "Thread.h"
#include "TreeViews.h"

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // The offscreen platform is used only when the variable is unset or empty, so a run can
        // still name a real platform.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps references to argc and argv for its whole life, so they are static
        // and outlive SetUp.
        static int argc = 1;
        static char arg0[] = "test_ui";
        static char* argv[] = {arg0, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
};

::testing::Environment* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// The focus widget of the whole top-level window can belong to a different control than the one
// passed; keys then go there, as keyboard input would.
QWidget* keyTarget(TWinControl* control) {
    QWidget* w = control->Widget();
    QWidget* focus = w->window()->focusWidget();
    return focus ? focus : w;
}

}  // namespace

void PressKey(TWinControl* control, int qtKey, Qt::KeyboardModifiers modifiers, const QString& text) {
    QWidget* target = keyTarget(control);
    // sendEvent delivers synchronously and straight to the widget, not through the window as the
    // User* helpers do.
    QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, modifiers, text);
    QCoreApplication::sendEvent(target, &release);
}

void TypeText(TWinControl* control, const QString& text) {
    for (QChar c : text) {
        // Qt's letter key codes are the upper-case ASCII codes: 'a' gives key 65 (Qt::Key_A) with
        // the text "a".
        int key = c.toUpper().unicode();
        if (c == ' ') key = Qt::Key_Space;
        PressKey(control, key, Qt::NoModifier, QString(c));
    }
}

void ProcessEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

bool SaveFormShot(TControl* control, const char* name) {
    // Unset or empty means no picture and false, so ordinary runs write no files.
    const char* folder = std::getenv("CORVANE_FORM_SHOTS");
    if (!folder || !*folder) return false;
    std::string path = winfs::SystemPath(std::string(folder) + "/" + name + ".png");
    return RenderToPng(control, AnsiString(path));
}

bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    // done() is checked before any waiting, so a condition that already holds returns true without
    // running any events. The clock is read only between 10 ms rounds, so giving up can come a
    // round after ms.
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        CheckSynchronize(10);
        ProcessEvents();
        QThread::msleep(10);
    }
    return true;
}

std::vector<std::string> ListColumn(TListView* list, int sub) {
    std::vector<std::string> column;
    for (int i = 0; i < list->Items->Count; ++i) {
        TListItem* item = list->Items->Item[i];
        // A negative sub picks the caption; otherwise sub indexes SubItems, so 0 is the second
        // column.
        column.push_back(sub < 0 ? item->Caption.std() : item->SubItems->Strings[sub].std());
    }
    return column;
}

QProcessEnvironment FreshHomeEnvironment(const std::string& root, bool display) {
    // Starts from this process's environment so that variables such as PATH carry over. Only the
    // per-user folders are moved below root.
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("HOME", QString::fromStdString(root + "/home"));
    e.insert("XDG_DATA_HOME", QString::fromStdString(root + "/xdg"));
    e.insert("XDG_CONFIG_HOME", QString::fromStdString(root + "/config"));
    e.insert("XDG_RUNTIME_DIR", QString::fromStdString(root + "/run"));
    e.insert("XDG_STATE_HOME", QString::fromStdString(root + "/state"));
    e.insert("CORVANE_REGISTRY_DIR", QString::fromStdString(root + "/registry"));
    // QT_QPA_PLATFORM and both display variables are removed first, so with display false the
    // child gets no platform and no display.
    e.remove("QT_QPA_PLATFORM");
    e.remove("DISPLAY");
    e.remove("WAYLAND_DISPLAY");
    if (display) e.insert("QT_QPA_PLATFORM", "offscreen");
    return e;
}

// ---- Input as a user gives it ----

QWindow* WindowOf(TControl* control) {
    QWidget* w = control->Widget()->window();
    // winId() creates the native window if it does not exist yet; windowHandle() would otherwise
    // be null for a form that was never shown.
    w->winId();
    return w->windowHandle();
}

namespace {

// The loop level at which a window is being brought to the front, or -1.
// A user does one thing at a time: the next step of a script waits until
// the window is in front, rather than running inside the events that put
// it there.
int gActivatingLevel = -1;

// The user brings the window to the front (the window manager activates
// it) before typing into it or clicking in it.
void activate(QWindow* window) {
    // A window that already has focus is left as is, and no events are run.
    if (QGuiApplication::focusWindow() == window) return;
    const int saved = gActivatingLevel;
    // The previous level is saved and restored, so a nested activation hands the outer one's level
    // back.
    gActivatingLevel = QThread::currentThread()->loopLevel();
    window->requestActivate();
    // The activation is handled here; any UserScript poll that fires inside this call sees
    // gActivatingLevel and reschedules itself.
    QCoreApplication::processEvents();
    gActivatingLevel = saved;
}

}  // namespace

void UserKeyTo(QWindow* window, int qtKey, Qt::KeyboardModifiers modifiers) {
    activate(window);
    QTest::keyClick(window, static_cast<Qt::Key>(qtKey), modifiers);
}

void UserCloseBox(QWindow* window) {
    activate(window);
    window->close();
}

void UserKey(TControl* control, int qtKey, Qt::KeyboardModifiers modifiers) {
    UserKeyTo(WindowOf(control), qtKey, modifiers);
}

void UserType(TControl* control, const char* ascii) {
    // The click puts the focus in the control first; a form has no such middle to click, so it
    // gets only the keys.
    if (!dynamic_cast<TForm*>(control)) UserClick(control);
    QWindow* window = WindowOf(control);
    activate(window);
    for (const char* c = ascii; *c; ++c) QTest::keyClick(window, *c);
}

void UserClick(TControl* control) {
    QWidget* w = control->Widget();
    QWidget* top = w->window();
    // QTest on a QWindow takes coordinates in the top-level window, hence mapTo(top).
    QPoint at = w->mapTo(top, w->rect().center());
    activate(WindowOf(control));
    QTest::mouseClick(WindowOf(control), Qt::LeftButton, Qt::NoModifier, at);
}

QWidget* ViewportOf(TControl* view) {
    QWidget* w = view->Widget();
    // QAbstractScrollArea gives its viewport this object name.
    QWidget* inside = w->findChild<QWidget*>("qt_scrollarea_viewport");
    return inside ? inside : w;
}

void ClickNode(TTreeView* tree, TTreeNode* node) {
    // ASSERT_NE returns from this function on failure, so a null node is never dereferenced.
    ASSERT_NE(node, nullptr);
    const TRect r = node->DisplayRect(true);
    QWidget* inside = ViewportOf(tree);
    QWidget* top = inside->window();
    // DisplayRect is in viewport coordinates and is mapped up to the top-level window. Unlike
    // UserClick, the window is not activated first.
    const QPoint at = inside->mapTo(top, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}

void DragBar(TControl* bar, int dy) {
    QWidget* w = bar->Widget();
    QWidget* top = w->window();
    QWindow* window = top->windowHandle();
    const QPoint at = w->mapTo(top, w->rect().center());
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    // Two moves, half way and then all the way: dy = -30 moves to -15, then -30, and releases at
    // -30.
    QTest::mouseMove(window, at + QPoint(0, dy / 2));
    QTest::mouseMove(window, at + QPoint(0, dy));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at + QPoint(0, dy));
    ProcessEvents();
}

UserScript& UserScript::Then(const char* what, std::function<bool()> ready, std::function<void()> act) {
    steps_.push_back({what, std::move(ready), std::move(act)});
    return *this;
}

// The first poll comes 20 ms later, not now, so Start returns before any act runs and the test can
// enter its modal loop.
void UserScript::Start() { later(); }

void UserScript::later() {
    // The timer lambda holds a copy of alive_; the destructor clears it, so a timer that fires
    // after the script is gone never touches this.
    std::shared_ptr<bool> alive = alive_;
    QTimer::singleShot(20, [this, alive] {
        if (*alive) poll();
    });
}

void UserScript::poll() {
    if (Done() || !failed_.empty()) return;
    // A poll at or above the activating loop's depth is running inside activate's own event
    // processing. It waits until that returns, rather than acting mid-activation. Polls from a
    // deeper modal loop proceed.
    if (gActivatingLevel >= 0 && QThread::currentThread()->loopLevel() <= gActivatingLevel) {
        later();
        return;
    }
    Step& step = steps_[next_];
    if (!step.ready()) {
        // waited_ counts polls at 20 ms each, not real time. With the default 10000, the step
        // fails on the 501st unready poll.
        waited_ += 20;
        if (waited_ > timeoutMs_) {
            failed_ = step.what;
            ADD_FAILURE() << "the user's step never came: " << step.what;
            // Every modal loop ends, so the test ends.
            QTimer::singleShot(0, [] {
                // Up to 20 rounds, because closing one modal window or form can uncover another
                // beneath it. A round that finds none stops.
                for (int round = 0; round < 20; ++round) {
                    bool any = false;
                    if (QWidget* m = QApplication::activeModalWidget()) {
                        m->close();
                        any = true;
                    }
                    for (int i = 0; i < Screen->FormCount; ++i)
                        if (Screen->Forms[i]->IsModal()) {
                            Screen->Forms[i]->ModalResult = mrCancel;
                            any = true;
                        }
                    if (!any) break;
                    QCoreApplication::processEvents();
                }
            });
            return;
        }
        later();
        return;
    }
    // The act is copied out of steps_ because the reference into the vector should not be used
    // once act runs; the vector may grow while it runs.
    std::function<void()> act = step.act;
    // The index moves on before acting, so polls from inside act's modal loop look at the
    // following step.
    ++next_;
    waited_ = 0;
    // The next step is polled even while this one runs a modal loop.
    later();
    act();
}

// ---- Keys with their text, as a user's keyboard gives them ----

void UserChar(TControl* control, char ascii, Qt::KeyboardModifiers modifiers) {
    QWindow* window = WindowOf(control);
    // Each character activates the window again, which returns at once while the window keeps
    // focus.
    activate(window);
    QTest::keyClick(window, ascii, modifiers);
}

void UserChars(TControl* control, const char* ascii, Qt::KeyboardModifiers modifiers) {
    for (const char* c = ascii; *c; ++c) UserChar(control, *c, modifiers);
}
