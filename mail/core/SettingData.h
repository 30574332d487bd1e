// The settings pair of the environment options: Envi.def (defaults) and
// Envi.set (the user's values). Loads both when created. Deleting it writes
// the values file, unless the owner has said it only reads (a load never
// writes the user's file).
#pragma once
#include "Setting.h"

class TSettingData : public TSetting {
public:
    // saveOnDelete false: the pair only reads; deleting it writes nothing.
    TSettingData(const AnsiString& defaultsFile, const AnsiString& valuesFile, bool saveOnDelete = true);
    ~TSettingData() override;
    AnsiString ClassName() const override { return "TSettingData"; }

    // Writes the values file now (aside, then renamed in). False, after a
    // message naming the file, when it cannot be written; the file on disk
    // is then as it was. Deleting the pair afterwards writes nothing more.
    bool SaveNow();
    // Whether either file holds a line of that name.
    bool Holds(const AnsiString& name);

protected:
    void AfterLoad() override;
    void BeforeSave() override;

private:
    bool saveOnDelete_;
};

// Whether a settings file that is there can be read; a missing file can (it
// reads as an empty list). A load reports an unreadable file and never
// writes over it.
bool SettingFileReadable(const AnsiString& path);
