// The help viewer's start: the command line, the default project, the
// one-viewer-per-user guard with its hand-over, then the main window and
// the search window until the main window closes.
#pragma once

// Runs the viewer in the application made by the caller (Qt application,
// dialog host, Application->ExeName); returns the exit code.
int RunHelp();
