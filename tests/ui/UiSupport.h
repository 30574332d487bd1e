// Helpers of the widget tests: the QApplication (made once, before the
// first test, on the offscreen platform unless QT_QPA_PLATFORM says
// otherwise), keys as the keyboard sends them, pictures of forms.
#pragma once
#include <QProcessEnvironment>
#include <QString>
#include <Qt>
#include <functional>
#include <string>
#include <vector>

class TControl;
class TListView;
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
// 10 ms steps, until done() holds (true) or ms have passed (false).
bool WaitFor(const std::function<bool()>& done, int ms);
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
