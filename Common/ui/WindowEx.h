// TWindowEx: brings a window of the program to the front, over the
// windows of other programs, and finds the desktop's top-level windows by
// caption (see QtTopWindows.h for which windows this platform lists).
#pragma once
#include <functional>

#include "Classes.h"
#include "WinDefs.h"

class TWinControl;

class TWindowEx : public TObject {
public:
    AnsiString ClassName() const override { return "TWindowEx"; }

    // Raises the window (the top-level window of the control) and asks for
    // the keyboard focus for it.
    void ForceForeground(TWinControl* Window);
    // ForceForeground on the control's top-level window until it is the
    // active window: at most Tries tries, Wait ms apart (the window
    // system's answers are taken in between); then it gives up silently.
    // True when the window became active.
    bool BringToFront(TWinControl* Window, int Tries = 1000, int Wait = 10);

    // Calls Callback for every top-level window, in the desktop's order,
    // whose caption (its first 1,000 bytes) equals Text (Exact) or
    // contains it (not Exact; an empty text is in every caption).
    void ForEachWindow(const AnsiString& Text, bool Exact, const std::function<void(HWND)>& Callback);
};
