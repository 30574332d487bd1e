// The debug log: appends one line and CR LF to a text file named by the
// caller (created when missing).
#pragma once
#include "Str.h"

void _AddLog(const Str& fileName, const Str& line);
