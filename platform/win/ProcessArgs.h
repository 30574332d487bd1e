// The program's own command line: its argument vector as the kernel keeps
// it, and that vector joined into one line the way the system hands a
// command line to a program.
#pragma once
#include <string>
#include <vector>

namespace winproc {

// The process's own arguments (on-disk UTF-8 texts), read from
// /proc/self/cmdline; empty when that cannot be read.
std::vector<std::string> ProcessArguments();

// The arguments converted to Shift_JIS and joined by blanks. An argument
// holding a blank, a double quote or a control character, or an empty one,
// goes between double quotes, each double quote of it written twice; any
// other argument is written as it is. Splitting the line (sysio's
// _SplitCommandLine) gives the arguments back unchanged.
std::string CommandLineText(const std::vector<std::string>& args);

}  // namespace winproc
