// Helpers of the widget tests: the QApplication (made once, before the
// first test, on the offscreen platform unless QT_QPA_PLATFORM says
// otherwise), keys as the keyboard sends them, pictures of forms.
#pragma once
#include <QProcessEnvironment>
#include <QString>
#include <Qt>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWindow;
class TControl;
class QWidget;
class TListView;
class TTreeNode;
class TTreeView;
class TWinControl;

// Sends a key press and release to the widget that has the focus in the
// control's window, or to the control's widget when none has.
void PressKey(TWinControl* control, int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              const QString& text = QString());
// Types each character as a key press with that text.
void TypeText(TWinControl* control, const QString& text);
// Runs the pending events.
void ProcessEvents();
// Runs the calls waiting for the main thread and the pending events, in
// 10 ms steps, until done() holds (true) or ms have passed (false). The
// wait ends as soon as done() holds, so the bound only says when to give
// up: a generous one costs a passing test nothing and keeps a slow or
// loaded machine from failing one that would have passed.
bool WaitFor(const std::function<bool()>& done, int ms = 30000);
// Writes <name>.png of a control (a form) into the folder named by
// CORVANE_FORM_SHOTS, when that variable is set; true when written.
bool SaveFormShot(TControl* control, const char* name);
// One column of a list view, top to bottom: the captions (sub < 0) or
// sub-item sub of every row.
std::vector<std::string> ListColumn(TListView* list, int sub);
// The environment of a program started as on a fresh home below root:
// HOME (root/home), the XDG data, config and runtime folders (root/xdg,
// root/config, root/run) and the registry store (root/registry); no
// display, the offscreen platform when display is true.
QProcessEnvironment FreshHomeEnvironment(const std::string& root, bool display = true);

// ---- Input as a user gives it ----
// These go through Qt's window-system interface (QTest on the window), so
// Qt judges each event as it judges a user's: a window blocked by a modal
// window gets nothing, shortcuts and accelerators are looked up first.

// The native window of a form (or of the form holding a control).
QWindow* WindowOf(TControl* control);
// A key press and release delivered to the window of control.
void UserKey(TControl* control, int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Types each character (ASCII) into the window of control, after a click
// on control (unless it is the form itself).
void UserType(TControl* control, const char* ascii);
// A left click in the middle of control, through its window.
void UserClick(TControl* control);
// The inside of a scrolled view (a tree or list view): the widget its
// items are drawn on and its mouse events go to, in whose coordinates
// their rectangles are; the view's own widget when it has no such inside.
QWidget* ViewportOf(TControl* view);
// A left click in the middle of a node's text, through the tree's window;
// a failure of the test when node is null.
void ClickNode(TTreeView* tree, TTreeNode* node);
// Drags a bar (a splitter) dy pixels down, up when negative, through its
// window: press on its middle, two moves, release; then runs the pending
// events.
void DragBar(TControl* bar, int dy);
// The same for a window that is no form (a message box, a file dialog).
void UserKeyTo(QWindow* window, int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The close box of a window's title bar (or Alt+F4), as the window
// manager asks for it: a close request through the window-system
// interface (QWindow::close hands it to QWindowSystemInterface).
void UserCloseBox(QWindow* window);

// A user's script run from the event loop while modal loops run: each
// step waits (polling every 20 ms, at most timeoutMs) until its condition
// holds, then acts. The next step is polled while an act runs a modal
// loop of its own. A step whose condition never holds fails the test and
// ends every modal loop, so the test ends.
class UserScript {
public:
    explicit UserScript(int timeoutMs = 10000) : timeoutMs_(timeoutMs), alive_(std::make_shared<bool>(true)) {}
    ~UserScript() { *alive_ = false; }
    UserScript(const UserScript&) = delete;
    UserScript& operator=(const UserScript&) = delete;
    UserScript& Then(const char* what, std::function<bool()> ready, std::function<void()> act);
    UserScript& Then(const char* what, std::function<void()> act) { return Then(what, [] { return true; }, act); }
    // Starts polling (call before the modal loop is entered).
    void Start();
    bool Done() const { return next_ >= steps_.size(); }
    // The step that timed out, or "".
    const std::string& Failed() const { return failed_; }

private:
    struct Step {
        std::string what;
        std::function<bool()> ready;
        std::function<void()> act;
    };
    void poll();
    void later();
    std::vector<Step> steps_;
    size_t next_ = 0;
    int timeoutMs_;
    int waited_ = 0;
    std::string failed_;
    std::shared_ptr<bool> alive_;
};

// ---- Keys with their text, as a user's keyboard gives them ----

// A key press and release with the text of an ASCII character (the Qt key
// found from it) and modifiers, delivered to the window of control: Alt+2
// comes as Key_2 with the text "2" and Alt held, as from the keyboard.
void UserChar(TControl* control, char ascii, Qt::KeyboardModifiers modifiers);
// The same key with each of the characters in turn.
void UserChars(TControl* control, const char* ascii, Qt::KeyboardModifiers modifiers);
