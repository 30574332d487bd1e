// The shell's "open" verb: a document, folder or address (http, https,
// mailto...) goes to the desktop's opener, started directly with an
// argument vector, never through a command shell. A program file is
// started itself, with the parameters split as the original system splits
// them (blanks separate, double quotes group) as its arguments. Tests install an
// opener of their own, which records what would have been opened.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "WinDefs.h"

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;

// What an opener gets (Shift_JIS texts); true when the thing was handed on.
typedef std::function<bool(const std::string& Operation, const std::string& File, const std::string& Parameters,
                           const std::string& Directory)>
    ShellOpener;

// Installs an opener; an empty one restores the desktop's ("xdg-open").
void SetShellOpener(ShellOpener opener);

// How long the desktop's opener is given to say that it found nothing to
// open an address or document with (its exit status), in milliseconds; an
// opener still running then counts as having opened it. A negative value
// waits for its end (tests, whose openers end at once).
void SetOpenerWait(int milliseconds);

// As the Windows call: a value above 32 when the file was handed on,
// 2 (file not found) when the opener could not be started or said it
// opened nothing. Operation
// "open" or nullptr; the show state is taken as given.
std::intptr_t ShellExecute(HWND Owner, const char* Operation, const char* File, const char* Parameters,
                           const char* Directory, int ShowCmd);

// The arguments of a parameter text as the original system splits it:
// blanks and tabs separate, double quotes group (and are dropped).
std::vector<std::string> SplitParameters(const std::string& text);
