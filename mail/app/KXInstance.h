// One mail program per user, and the hand-over of a later start's command
// line to the running one.
//
// The running program holds the mutex "KX_Running" (a lock in the user's
// private lock folder, platform/win/NamedMutex) until it ends. A later
// start finds it held, writes its command line into "KX.cl" in the
// program's folder and ends; the running program's main window polls for
// that file, reads and deletes it.
#pragma once
#include <string>
#include <vector>

#include "AnsiString.h"

extern const char* const KXMutexName;
extern const char* const KXCmdLineFileName;

// The line a later start hands over: its arguments (on-disk texts, as
// ProcessArgs reads them) joined into one Shift_JIS command line that
// gives each of them back unchanged (winproc::QuotedCommandLine). An
// argument 1 given as a relative path is made absolute against Cwd (the
// later start's working folder, on-disk text), so that the running
// program, working in a folder of its own, opens the same file.
std::string HandOverLine(std::vector<std::string> Args, const std::string& Cwd);

// Writes the hand-over file Path: Line followed by CR LF. The text goes
// into a private file beside it, is flushed and then renamed over Path
// (replacing a line not yet picked up), so the running program never reads
// a half-written file. False (errno set) when it could not be written;
// Path is then left as it was.
bool WriteCommandLineFile(const AnsiString& Path, const AnsiString& Line);
