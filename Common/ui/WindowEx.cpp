/*
 * Puts a control's top-level window in front and finds top-level windows by caption. BringToFront
 * repeats ForceForeground and polls whether the window became active, while ForEachWindow compares
 * each caption and hands the matches to the callback.
 */
#include "WindowEx.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>

#include "Controls.h"
#include "QtTopWindows.h"

namespace {

QWidget* topLevel(TWinControl* window) {
    // Climbs to the control that has no parent, then takes its widget's window, so any control on
    // a form raises the whole form.
    TWinControl* top = window;
    while (top->GetParent()) top = top->GetParent();
    return top->Widget()->window();
}

}  // namespace

void TWindowEx::ForceForeground(TWinControl* Window) {
    if (!Window) return;
    QWidget* w = topLevel(Window);
    w->raise();
    w->activateWindow();
}

bool TWindowEx::BringToFront(TWinControl* Window, int Tries, int Wait) {
    if (!Window) return false;
    QWidget* w = topLevel(Window);
    // A hidden window never becomes the active one.
    if (!w->isVisible()) return false;
    for (int i = 0; i < Tries; ++i) {
        ForceForeground(Window);
        // User input stays queued, so clicks and keys run no handlers during the wait, while the
        // window system's activation events still get through. With the defaults this waits up to
        // about 1000 × 10 ms = 10 s.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (w->isActiveWindow()) return true;
        QThread::msleep(static_cast<unsigned long>(Wait));
    }
    return false;
}

void TWindowEx::ForEachWindow(const AnsiString& Text, bool Exact, const std::function<void(HWND)>& Callback) {
    if (!Callback) return;
    WindowSystem& windows = CurrentWindowSystem();
    for (HWND window : windows.TopLevelWindows()) {
        std::string caption = windows.Caption(window).std();
        // GetWindowText into a buffer of 1,000 characters.
        if (caption.size() > 1000) caption.resize(1000);
        bool found = Exact ? caption == Text.std() : caption.find(Text.std()) != std::string::npos;
        if (found) Callback(window);
    }
}
