// TCommandLine: the command line split the way the programs of the suite
// split it: blanks separate, a double-quoted stretch keeps its blanks.
#pragma once
#include <string>
#include <vector>

#include "Classes.h"

class TCommandLine : public TObject {
public:
    AnsiString ClassName() const override { return "TCommandLine"; }

    // The token from Pos (a 0-based byte index) on: blanks (" " only) are
    // skipped, then characters are copied up to the next blank; a double
    // quote starts a stretch that is copied, quotes included, up to and
    // with the next double quote, blanks and all, and the token goes on
    // after it. Pos ends after the token; "" at the end of the text.
    AnsiString GetToken(const AnsiString& Text, int& Pos);
    // Clears the list, then adds every token of the text, double quotes
    // removed.
    void Split(const AnsiString& Text, TStrings* List);
    // Token number Index of the program's command line (0: the program
    // path as it was given); "" when there are fewer tokens.
    AnsiString GetArg(int Index);

    // The program's command line: the process's arguments joined by
    // blanks, an argument holding a blank (or an empty one) between
    // double quotes, as the system hands a command line to a program.
    static AnsiString GetCommandLine();
    // Puts an argument vector (on-disk UTF-8 texts) in the place of the
    // process's own; an empty vector takes the process's own again.
    static void SetArguments(const std::vector<std::string>& Args);
};
