// Helpers of the dialog tests: keys sent where the keyboard sends them,
// a hook run inside the next modal form, the texts of the message boxes
// shown.
#pragma once
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "Controls.h"
#include "Forms.h"
#include "TestSupport.h"
#include "UiSupport.h"

// A key press and release as the keyboard delivers them: to the open popup
// (a dropped-down list or calendar) when there is one, else to the widget
// with the focus in the control's window.
inline void PressKeyboardKey(TWinControl* control, int qtKey, const QString& text = QString(),
                             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup) {
        PressKey(control, qtKey, modifiers, text);
        return;
    }
    QWidget* target = popup->focusWidget() ? popup->focusWidget() : popup;
    QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, modifiers, text);
    QCoreApplication::sendEvent(target, &release);
}

inline void PressEnter(TWinControl* control) { PressKeyboardKey(control, Qt::Key_Return, "\r"); }
inline void PressEsc(TWinControl* control) { PressKeyboardKey(control, Qt::Key_Escape, QString(QChar(27))); }

// The next modal form runs the hook once it is shown; the form stays open
// unless the hook closes it.
inline void WhileModal(std::function<void()> hook) {
    Dialogs().AnswerModal([hook](TForm*) {
        hook();
        return mrNone;
    });
}

// The texts of the boxes shown so far.
inline std::vector<std::string> ShownTexts() {
    std::vector<std::string> texts;
    for (const ShownMessageBox& box : Dialogs().Shown()) texts.push_back(box.text.std());
    return texts;
}
