// The program-wide options of the mail program, held for the whole run.
// Created at start-up (after the main window), it loads the options from
// the settings pair Envi.def / Envi.set of the data folder; every unit
// reads and writes the fields directly. The options reach Envi.set through
// SaveSettings, which runs when the module is destroyed at the end of the
// run (or when a caller saves explicitly); loading never writes.
#pragma once
#include "AnsiString.h"
#include "Component.h"

class TImageList;

class TDM : public TComponent {
public:
    explicit TDM(TComponent* AOwner);
    ~TDM() override;
    AnsiString ClassName() const override { return "TDM"; }

    void DataModuleCreate(TObject* Sender);
    void DataModuleDestroy(TObject* Sender);

    // Reads every option (Envi.set over Envi.def) and writes nothing. False,
    // after a message, when either file is there but cannot be read: the
    // options then come from the other file and the built-in values, and an
    // unreadable Envi.set is not written over in this run.
    bool LoadSettings();
    // Writes every option to Envi.set. False, after a message, when the
    // file could not be written (the file on disk is left as it was), and
    // false when this run could not read it (it is then left alone).
    bool SaveSettings();
    // A path without any "/" names a file of the program's Sound folder
    // and gets that folder in front; any other path (and an empty one)
    // comes back unchanged.
    AnsiString GetSoundPath(const AnsiString& path);

    // Image lists of the mail and member lists.
    TImageList* ILDocList = nullptr;
    TImageList* ILMembers = nullptr;

    // Data folder + "Envi.def" / "Envi.set", formed when the settings load.
    AnsiString DefaultSettingPath;
    AnsiString SettingPath;

    bool AutoConnect = false;
    bool SendedHangup = false;
    bool SendPastTimeMail = false;
    bool HideMainWin = false;
    bool OpenSendPost = false;
    int SendOnce = 1;
    int AutoKana = 1;
    int AutoPara = 1;
    // Line length for AutoPara in half-width characters; never below 2 once
    // loaded (folding needs at least one double-byte character per line).
    int LineCharCount = 72;
    int IgnoreCaseTag = 1;
    int FontSize = 10;
    int EndQuery = 1;
    AnsiString DefaultAccountID;
    bool RubiZen = true;
    bool StartSoundFlag = false;
    bool PauseSoundFlag = false;
    bool EndSoundFlag = false;
    AnsiString StartSoundPath;
    AnsiString PauseSoundPath;
    AnsiString EndSoundPath;

    // Smallest line length that folding can work with.
    static const int MinLineCharCount = 2;

private:
    // Envi.set was there but could not be read: this run leaves it alone.
    bool valuesUnreadable_ = false;
};

// The program's one settings module.
extern TDM* DM;
