// The program's help command: every window asks for a help topic (a page
// name such as "sc_tageditor.htm") here, and the main window, which
// starts the help viewer, installs the way it is shown.
#pragma once
#include <functional>

#include "AnsiString.h"

// Shows a help topic; does nothing until a way is installed.
void ShowMainHelp(const AnsiString& Topic);
// Installs the way topics are shown; an empty one removes it.
void SetMainHelp(std::function<void(const AnsiString& Topic)> show);
