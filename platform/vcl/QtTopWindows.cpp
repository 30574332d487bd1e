#include "QtTopWindows.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "Cp932.h"

namespace {

// This process's visible top-level windows (popups and tool tips are no
// top-level windows of the desktop's list).
class OwnWindows : public WindowSystem {
public:
    std::vector<HWND> TopLevelWindows() override {
        std::vector<HWND> windows;
        if (!qApp) return windows;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            Qt::WindowType type = w->windowType();
            if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen) continue;
            windows.push_back(static_cast<HWND>(w));
        }
        return windows;
    }
    AnsiString Caption(HWND Window) override {
        QWidget* w = find(Window);
        if (!w) return AnsiString();
        return AnsiString(cp932::fromUtf8(w->windowTitle().toStdString()));
    }
    bool PostMessage(HWND Window, UINT Message, std::uintptr_t, std::intptr_t) override {
        QWidget* w = find(Window);
        if (!w) return false;
        // A quit message to one of this program's own windows would end
        // the program that asked; both messages close the window.
        if (Message == WM_CLOSE || Message == WM_QUIT) {
            QPointer<QWidget> target(w);
            QMetaObject::invokeMethod(
                w, [target]() {
                    if (target) target->close();
                },
                Qt::QueuedConnection);
        }
        return true;
    }

private:
    // The window, when it is still one of the top-level windows.
    static QWidget* find(HWND Window) {
        if (!qApp) return nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (static_cast<HWND>(w) == Window) return w;
        return nullptr;
    }
};

OwnWindows platformWindows;
WindowSystem* installed = nullptr;

}  // namespace

WindowSystem& CurrentWindowSystem() { return installed ? *installed : platformWindows; }

void SetWindowSystem(WindowSystem* system) { installed = system; }
