// The remover hand-off. A running Setup cannot delete its own file or the
// folder it runs from, so it writes the remover program "unwinder.exe"
// (carried inside Setup as the resource "IDR_UNINST_EXE" of type "EXE")
// into the Windows folder during an install and, at the end of either
// wizard, starts it with the path to remove and a delay long enough for
// Setup to end first. The remover file stays in the Windows folder.
#pragma once
#include "Directory.h"

class TTWDirectory;

class TUninstallExe : public TDirectory {
public:
    AnsiString ClassName() const override { return "TUninstallExe"; }

    // The remover's file name and the delay it is started with.
    static constexpr const char* RemoverName = "unwinder.exe";
    static constexpr const char* DelayOption = "-d3000";

    // The Windows folder + "unwinder.exe" ("" when there is no Windows
    // folder).
    AnsiString GetUninstallExePath() const;

    // Writes the remover from the resource to its path, replacing any
    // file there (written aside and renamed in), as a program file. A
    // missing resource: "Resource Name Not Found!"; a file that cannot be
    // written: "TInstallExecute::CreateUninstaExeFile ファイルの作成に失敗".
    // False then.
    bool CreateUninstaExeFile() const;

    // Starts the remover for Setup's own program file (Application->ExeName)
    // and for the "gzip.dll" beside it.
    void RemoveSetupFiles() const;

    // Starts the remover for what an uninstall leaves: the information root
    // when this product's information folder is the last one in it, else
    // only the folder of the uninstall record. Never the program root.
    // Nothing when the record path (as Setup's command line gave it) is
    // empty.
    void RemoveRecordFolder(const AnsiString& recordPath, const TTWDirectory& folders) const;

    // Starts the remover with the path, quoted, and the delay. False (and
    // nothing started) for an empty path, a path holding a double quote
    // (it could not be quoted) or a remover that could not be started.
    bool StartRemover(const AnsiString& path) const;
};
