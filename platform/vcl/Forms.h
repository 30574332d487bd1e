// The application object and the free dialog functions.
#pragma once
#include <chrono>
#include <functional>

#include "AnsiString.h"
#include "Classes.h"
#include "Component.h"
#include "WinDefs.h"

class TForm;

// The application owns the forms made by CreateForm and deletes them,
// the last one first, when Run ends.
class TApplication : public TComponent {
public:
    TApplication() : TComponent(nullptr) {}
    AnsiString ClassName() const override { return "TApplication"; }
    // Message box through the dialog host; returns the ID* of the button.
    int MessageBox(const char* text, const char* caption, int flags = MB_OK);
    // Runs pending window events; the GUI layer installs the pump, tests
    // and console programs keep the empty one.
    void ProcessMessages();
    void Terminate() {
        const bool first = !terminated_;
        terminated_ = true;
        if (first && OnEnding) OnEnding();
        if (QuitHook) QuitHook();
    }
    bool GetTerminated() const { return terminated_; }
    ReadOnlyProperty<TApplication, bool, &TApplication::GetTerminated> Terminated{this};

    void Initialize() {}
    // Makes a form owned by the application; the first one becomes the
    // main form.
    template <class F>
    void CreateForm(F*& Reference) {
        Reference = new F(this);
        if (!MainForm) MainForm = Reference;
    }
    // Shows the main form and runs the event loop until Terminate (or the
    // main form closes); then deletes the forms (window layer).
    void Run();

    AnsiString Title;
    AnsiString ExeName;
    std::function<void()> MessagePump;
    // Runs the windows when they have not run for at least interval: a
    // session's reads and its window ask on their own clocks, and the
    // windows then run once for both.
    void ProcessMessagesIfDue(std::chrono::milliseconds interval);
    // How deep the running event loops nest (the program's own, a modal
    // window's, a menu's): work that runs from one loop is held by any
    // loop deeper than it. The window layer installs the hook; 0 without.
    std::function<int()> LoopLevelHook;
    int LoopLevel() const { return LoopLevelHook ? LoopLevelHook() : 0; }
    // Ends the running event loop; the window layer installs it.
    std::function<void()> QuitHook;
    // Called by the first Terminate, however the program ends (its main
    // window closed, a signal): what works inside the event loop (a send)
    // is told to end soon, since the loop ends only when it returns.
    std::function<void()> OnEnding;
    TForm* MainForm = nullptr;
    // Hints show only where this is true too.
    bool ShowHint = true;

private:
    bool terminated_ = false;
    std::chrono::steady_clock::time_point lastPump_{};
};

extern TApplication* Application;

// A box with the application's title as its caption and an OK button.
void ShowMessage(const AnsiString& msg);
