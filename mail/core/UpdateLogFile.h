// The conversion of the old send log "KXSend.log" (one text file for all
// mails) into the log manager library's store: split into one GlobalID +
// ".tlog" file per mail, taken in by tallyrec_GroupLog, the old file kept
// as "KXSend.log.bak". Runs once, under a progress window of Gaugeon.
#pragma once
#include <string>
#include <vector>

#include "AnsiString.h"
#include "Classes.h"

class TUpdateLogFile : public TObject {
public:
    AnsiString OldLogPath;  // DataPath + "KXSend.log"
    AnsiString BackupPath;  // DataPath + "KXSend.log.bak"

    // The window that owns the progress window (its QWidget), or null.
    void* OwnerWindow = nullptr;

    TUpdateLogFile() = default;

    // The whole conversion; returns when it is done. Does nothing when
    // there is no old log; an empty one is deleted.
    void Execute();

    // Whether a header's text is a mail's GlobalID: 14 digits of the time,
    // then the counter as 4 digits (the names the log store takes in).
    static bool IsGlobalID(const std::string& text);

private:
    void Work();
    bool SplitOldLog();
    static void WorkCallback();
    static void FinishCallback();
};

// The running conversion, for the progress window's callbacks.
extern TUpdateLogFile* UpdateLogFile;
