// TKXDataDir: the mail program's data folder ("DataPath" under
// "\Software\Oxleyforge\Corvane\System"). After a move the program records
// the new folder, says that it closes, and closes its main window without
// the exit question (the user cannot keep it running on the old stores).
#pragma once
#include "DataDir.h"

class TKXDataDir : public TDataDir {
public:
    TKXDataDir(TComponent* AOwner, const AnsiString& Text);
    ~TKXDataDir() override;
    AnsiString ClassName() const override { return "TKXDataDir"; }

    AnsiString GetRegistryKey() override;
    void DataPathChanged(const AnsiString& NewDir) override;
};

// The options dialog's data-folder page: a TKXDataDir on the data folder
// with its panel docked into host. Start-up installs it as
// CreateDataFolderPanel (UnitEnvi.h).
TForm* CreateKXDataDirPanel(TComponent* Owner, const AnsiString& DataPath, TWinControl* Host);
