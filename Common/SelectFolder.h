// The folder picker.
#pragma once
#include "Classes.h"
#include "WinDefs.h"

class TSelectFolder : public TObject {
public:
    AnsiString ClassName() const override { return "TSelectFolder"; }
    // Lets the user choose a folder, starting at startFolder. The chosen path
    // ends with "/" (the root stays "/"); nullptr when the user cancels. The
    // text lies in one buffer shared by all calls: copy it at once.
    const char* Execute(HWND owner, const AnsiString& title, const AnsiString& startFolder);
};
