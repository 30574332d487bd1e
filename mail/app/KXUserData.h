// The data folder of a first run on Linux.
//
// The program's folder holds the shipped default data folder "Data/",
// which is never written: it may be shared by every user of the machine
// and is replaced by the next build or installation. Where the original
// system takes the program folder + "Data\" as the data folder of a
// first run, this program takes the user's own copy of it:
// $XDG_DATA_HOME/Corvane/Data/, else ~/.local/share/Corvane/Data/.
#pragma once
#include "AnsiString.h"

class TDataDir;

// The user's data folder (Shift_JIS, ending in "/"); "" when neither
// $XDG_DATA_HOME (an absolute path) nor the home folder is known.
AnsiString UserDataFolder();

// Copies every file of Shipped (with its subfolders) into Dest, creating
// the folders (private to the user); a file already in Dest is never
// replaced. Each file is written under a private name, flushed and renamed
// in, so a crash never leaves a half-copied file under its own name. False
// with Error (Shift_JIS) naming what failed; the files copied stay.
bool CopyShippedData(const AnsiString& Shipped, const AnsiString& Dest, AnsiString& Error);

// The default data folder for the start-up check. While the registry
// names no data folder (no value "DataPath" or an empty one), the shipped
// data folder ProgramFolder + "Data/" is copied into UserDataFolder() and
// that folder is recorded as the data folder; a copy that fails is
// reported (information box) and the check then lets the user choose a
// folder. The user's folder is returned either way.
AnsiString PrepareDefaultDataFolder(TDataDir* DataDir, const AnsiString& ProgramFolder);
