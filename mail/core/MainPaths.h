// The mail program's folders. The main window holds them and every unit
// reads them through the global pointer; the window derives from this
// holder so that the core units and their tests need no window.
#pragma once
#include "AnsiString.h"

class TMainPaths {
public:
    virtual ~TMainPaths() = default;

    AnsiString ExePath;     // folder of the program file, ending in "/"
    AnsiString SystemPath;  // ExePath + "System/"
    AnsiString TempPath;    // SystemPath + "Temp/"
    AnsiString SoundPath;   // ExePath + "Sound/"
    AnsiString DataPath;    // the data folder, ending in "/"

    // Sets ExePath and the three folders under it.
    void SetExePath(const AnsiString& exePath);
    // Sets DataPath (a trailing "/" is added when missing).
    void SetDataPath(const AnsiString& dataPath);
};

// The program's one holder (the main window once it exists).
extern TMainPaths* MainPaths;
