// The dead-address list: the data folder's "DMList.lst", one mail address
// per line (Shift_JIS, each line ended by CR LF, no header). The send
// engine only reads it; the dead-mail manager reads it and writes it back.
#pragma once
#include "Classes.h"

// The list file's path: the data folder + "DMList.lst".
AnsiString DeadListFileName();

// Reads the list into List (cleared first). A missing file is an empty
// list (true). A file that cannot be read gives false with a message in
// Error and leaves List untouched.
bool LoadDeadList(TStrings* List, AnsiString& Error);

// Writes List to the file, one line each, by writing a new file beside it
// and renaming it in. Nothing is written when the file already holds
// exactly these lines. False with a message in Error when it cannot be
// written; the file is then as it was.
bool SaveDeadList(TStrings* List, AnsiString& Error);
