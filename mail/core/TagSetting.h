// TTagSetting: the tag names, a settings pair of the data folder's
// Tags.def (defaults, installed with the data folder) and Tags.set (the
// user's names), keyed by member field identifier ("CID_EDSei"). A name
// missing from Tags.set is read from Tags.def.
//
// Loading never writes Tags.set, and neither does deleting the pair: the
// names reach the file only through SaveNow, when the user has edited
// them. A Tags.set that is there but cannot be read is reported once and
// never written over: this run works from the defaults.
#pragma once
#include "Setting.h"

class TTagSetting : public TSetting {
public:
    TTagSetting(const AnsiString& defaultsFile, const AnsiString& valuesFile);
    ~TTagSetting() override;
    AnsiString ClassName() const override { return "TTagSetting"; }

    // Writes Tags.set (aside, then renamed in). False, after a message,
    // when it cannot be written or could not be read when loaded; the file
    // on disk is then as it was.
    bool SaveNow();
    // Whether Tags.set was there but could not be read.
    bool ValuesUnreadable() const { return valuesUnreadable_; }

protected:
    void AfterLoad() override;
    void BeforeSave() override;

private:
    bool valuesUnreadable_ = false;
};
