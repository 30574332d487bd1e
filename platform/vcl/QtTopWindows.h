// The top-level windows of the desktop by caption, and messages posted to
// them, as the Windows calls offer them (the desktop window's children
// along the sibling chain, GetWindowText, PostMessage).
//
// On this platform a program sees no other program's windows: the
// platform's window system lists this process's own visible top-level
// windows only, and a window closing message closes one of them. Programs
// of other processes (the mail program, the help viewer) cannot be asked
// to close through it. Tests install a window system of their own.
#pragma once
#include <cstdint>
#include <vector>

#include "AnsiString.h"
#include "WinDefs.h"

constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;

class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    // The top-level windows in the order of the desktop's sibling chain.
    virtual std::vector<HWND> TopLevelWindows() = 0;
    // The window's caption (Shift_JIS); "" for a window that is gone.
    virtual AnsiString Caption(HWND Window) = 0;
    // Posts the message to the window; false when it is not there.
    virtual bool PostMessage(HWND Window, UINT Message, std::uintptr_t WParam, std::intptr_t LParam) = 0;
};

// The window system in use (the platform's unless a test installed one).
WindowSystem& CurrentWindowSystem();
// Installs one (not owned); nullptr restores the platform's.
void SetWindowSystem(WindowSystem* system);
