/*
 * Holds the fallback main-window link and the pointer to an installed one; MainWindowLink returns
 * the installed link when set and the fallback otherwise. In the fallback, every method ignores
 * its arguments except CloseMainWindowUnasked, which still has to end the program without a main
 * window of its own.
 */
#include "MainWindowLink.h"

#include "Forms.h"
#include "FormsUI.h"

namespace {

TMainWindowLink plainLink;
TMainWindowLink* installed = nullptr;

}  // namespace

void TMainWindowLink::SetStatusText(const AnsiString& Text) { (void)Text; }
void TMainWindowLink::SetToolMenuEnabled(bool Enabled) { (void)Enabled; }
void TMainWindowLink::RefreshMail() {}

void TMainWindowLink::RefreshMailRow(const AnsiString& FolderID, int RecordID) {
    (void)FolderID;
    (void)RecordID;
}
void TMainWindowLink::ShowHelp(const AnsiString& Topic) { (void)Topic; }
void TMainWindowLink::ShowAbout() {}
void TMainWindowLink::HideApplication() {}
void TMainWindowLink::MinimizeApplication() {}
void TMainWindowLink::RestoreApplication() {}
void TMainWindowLink::CloseMainWindow() {}
void TMainWindowLink::CloseMainWindowUnasked() {
    // Closing the application's main form ends the program. When there is no main form, the
    // application is told to terminate.
    if (Application->MainForm) Application->MainForm->Close();
    else Application->Terminate();
}

TMainWindowLink* MainWindowLink() { return installed ? installed : &plainLink; }

void SetMainWindowLink(TMainWindowLink* link) { installed = link; }
