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

// The arguments converted to Shift_JIS and joined by blanks; an argument
// holding a blank, or an empty one, goes between double quotes.
std::string CommandLineText(const std::vector<std::string>& args);

// A command line that gives every argument back unchanged (the hand-over
// of a later start to the running program): the arguments converted to
// Shift_JIS and joined by blanks. An argument holding a blank, a double
// quote or a control character (a line break among them), or an empty
// one, goes between double quotes with each of its quotes written twice;
// any other argument is written as it is.
std::string QuotedCommandLine(const std::vector<std::string>& args);
// The arguments (Shift_JIS) of such a line: blanks outside quotes
// separate them, quotes are taken off, and two quotes within a quoted
// part are one quote of the argument. A line of the plain kind splits as
// the command-line splitter of the Str layer splits it.
std::vector<std::string> SplitQuotedCommandLine(const std::string& line);

}  // namespace winproc
