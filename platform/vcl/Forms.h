// The application object and the free dialog functions.
#pragma once
#include <functional>

#include "AnsiString.h"
#include "Classes.h"
#include "WinDefs.h"

class TApplication : public TPersistent {
public:
    AnsiString ClassName() const override { return "TApplication"; }
    // Message box through the dialog host; returns the ID* of the button.
    int MessageBox(const char* text, const char* caption, int flags = MB_OK);
    // Runs pending window events; the GUI layer installs the pump, tests
    // and console programs keep the empty one.
    void ProcessMessages();
    void Terminate() { terminated_ = true; }
    bool GetTerminated() const { return terminated_; }

    AnsiString Title;
    AnsiString ExeName;
    std::function<void()> MessagePump;

private:
    bool terminated_ = false;
};

extern TApplication* Application;

// A box with the application's title as its caption and an OK button.
void ShowMessage(const AnsiString& msg);
