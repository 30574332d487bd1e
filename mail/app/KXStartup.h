// The mail program's start after the single-instance check (KX.cpp):
// the two libraries it cannot run without, the data-folder check and the
// hold on the folder (one program at a time per data folder, whatever its
// user or machine; the old copy of moved data is refused, or the user
// follows the data to its new folder), the data migration, the splash
// window, the program's long-lived forms in their fixed order, then the
// event loop until the main window closes.
#pragma once

// The files a data folder must hold.
extern const char* const KXRequiredDataFiles;

// Runs the program in the application made by the caller (Qt application,
// dialog host, Application->ExeName). Always 0: every failure on the way
// has been shown by the part that met it.
int RunKX();
