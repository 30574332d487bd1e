// What the mail program's engine, store and small windows ask of the main
// window: its status bar, its Tools menu, its mail list, help, the about
// box, hiding and restoring the application and ending the program. The
// main window installs itself here when it is created; until then (and in
// programs or tests without one) the plain answers below hold: each does
// nothing.
#pragma once
#include "Classes.h"

class TMainWindowLink {
public:
    virtual ~TMainWindowLink() = default;

    // Panel 1 of the main window's status bar shows the text.
    virtual void SetStatusText(const AnsiString& Text);
    // Enables or disables the Tools menu (disabled while the send window
    // is shown).
    virtual void SetToolMenuEnabled(bool Enabled);
    // Refreshes the mail list of the folder on show (no particular row).
    virtual void RefreshMail();
    // Rewrites one stored mail's row where the mail list (and the mail
    // search's hit list) shows it; the other rows and the selection stay.
    virtual void RefreshMailRow(const AnsiString& FolderID, int RecordID);
    // Opens a help topic ("sc_logviewer.htm", ...).
    virtual void ShowHelp(const AnsiString& Topic);
    virtual void ShowAbout();
    // Hides the whole application (only the tray icon stays).
    virtual void HideApplication();
    // Minimises the main window (where no tray icon could bring a hidden
    // one back).
    virtual void MinimizeApplication();
    // Restores the application and shows the main window.
    virtual void RestoreApplication();
    // Closes the main window, which ends the program.
    virtual void CloseMainWindow();
    // The same without the exit question (the data folder has moved: the
    // program must not run on). Without a main window of the program: the
    // application's main form closes, or the application ends.
    virtual void CloseMainWindowUnasked();
};

// The link in force (never nullptr).
TMainWindowLink* MainWindowLink();
// Installs a link (not owned); nullptr restores the plain answers.
void SetMainWindowLink(TMainWindowLink* link);
