#include "MainForm.h"

TMain* Main = nullptr;

TMain::TMain(TComponent* Owner) : TForm(Owner) {
    Name = "Main";
    Main = this;
    MainPaths = this;
    DoCreate();
}

TMain::~TMain() {
    BeforeDestruction();
    if (MainPaths == this) MainPaths = nullptr;
    if (Main == this) Main = nullptr;
}
