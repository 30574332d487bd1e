/*
 * Provides the one application object behind Application and sends message boxes to the current
 * dialog host, with null texts passed as empty ones.
 */
#include "Forms.h"

#include "DialogHost.h"

namespace {
TApplication theApplication;
}

TApplication* Application = &theApplication;

int TApplication::MessageBox(const char* text, const char* caption, int flags) {
    return CurrentDialogHost().MessageBox(text ? text : "", caption ? caption : "", static_cast<UINT>(flags));
}

void TApplication::ProcessMessages() {
    lastPump_ = std::chrono::steady_clock::now();
    if (MessagePump) MessagePump();
}

void TApplication::ProcessMessagesIfDue(std::chrono::milliseconds interval) {
    // Every ProcessMessages call, direct or from here, restarts this interval.
    if (std::chrono::steady_clock::now() - lastPump_ < interval) return;
    ProcessMessages();
}

void ShowMessage(const AnsiString& msg) { CurrentDialogHost().MessageBox(msg, Application->Title, MB_OK); }
