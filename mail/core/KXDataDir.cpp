#include "KXDataDir.h"

#include "Forms.h"
#include "MainPaths.h"

TKXDataDir::TKXDataDir(TComponent* AOwner, const AnsiString& Text) : TDataDir(AOwner, Text) { DoCreate(); }

TKXDataDir::~TKXDataDir() { BeforeDestruction(); }

AnsiString TKXDataDir::GetRegistryKey() { return "\\Software\\Oxleyforge\\Corvane\\System"; }

void TKXDataDir::DataPathChanged(const AnsiString& NewDir) {
    if (MainPaths) MainPaths->SetDataPath(NewDir);
    Application->MessageBox("データフォルダを変更したため、Corvaneを一度終了させます。", "", MB_OK | MB_ICONINFORMATION);
    if (Application->MainForm) Application->MainForm->Close();
    else Application->Terminate();
}

TForm* CreateKXDataDirPanel(TComponent* Owner, const AnsiString& DataPath, TWinControl* Host) {
    TKXDataDir* form = new TKXDataDir(Owner, DataPath);
    form->SetPanelParent(Host);
    return form;
}
