// TMain: the mail program's main window. It holds the program's folders
// (TMainPaths) for every other unit, shows the mail folder tree on the
// left and, on the right, the mails of the selected folder above a
// read-only viewer of the selected mail. Its menus and tool bar reach
// every manager window.
//
// The program creates it first, before the settings, the mail store and
// the send engine exist; it reaches them only from FormShow on.
#pragma once
#include "FormsUI.h"
#include "MainPaths.h"

class TMain : public TForm, public TMainPaths {
public:
    explicit TMain(TComponent* Owner);
    ~TMain() override;
    AnsiString ClassName() const override { return "TMain"; }
};

extern TMain* Main;
