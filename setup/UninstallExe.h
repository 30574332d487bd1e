// The remover hand-off. A running Setup cannot delete its own file or the
// folder it runs from, so it writes the remover program "unwinder.exe"
// (carried inside Setup as the resource "IDR_UNINST_EXE" of type "EXE")
// into the Windows folder during an install and, at the end of either
// wizard, starts it with the path to remove and a delay long enough for
// Setup to end first. The remover file stays in the Windows folder.
#pragma once
#include <vector>

#include "Directory.h"

class TTWDirectory;

class TUninstallExe : public TDirectory {
public:
    AnsiString ClassName() const override { return "TUninstallExe"; }

    // The remover's file name and the delay it is started with (Setup's
    // three seconds to end; the tests that wait for a remover shorten it).
    static constexpr const char* RemoverName = "unwinder.exe";
    static inline const char* DelayOption = "-d3000";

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
    // when this product's information folder is the last one in it (the
    // program root when that holds nothing else), else only the folder of
    // the uninstall record; the program root and the information root are
    // handed over as the only folders the remover may take. With
    // programFilesMade (the install made the program-files folder), the
    // remover also takes the program-files folder when removing the
    // program root leaves it empty. Nothing when the record path (as
    // Setup's command line gave it) is empty; a record that does not lie
    // in a folder of the information root gets a message with its path
    // (the folder is not removed), and nothing is started.
    // Emptied: the folders the install made that are still there (deepest
    // first), handed over to go once empty; when this product is the last
    // one, the remover also removes its own file (so that nothing the
    // installs made is left). Lock: the name of the lock Setup hands on to
    // the remover ("-l"), which it lets go of at its end ("": none).
    void RemoveRecordFolder(const AnsiString& recordPath, const TTWDirectory& folders,
                            bool programFilesMade = false, const std::vector<AnsiString>& Emptied = {},
                            const AnsiString& Lock = AnsiString()) const;

    // Starts the remover with the path, quoted, the delay, each root as
    // "-r" and the quoted root, and "-p" when the emptied parent may go
    // too. False (and nothing started) for an empty path, a path or root
    // holding a double quote (it could not be quoted) or a remover that
    // could not be started.
    // Then "-s" with removeSelf, "-e" with each of emptied, quoted, and
    // "-l" with the lock, quoted, when there is one.
    bool StartRemover(const AnsiString& path, const std::vector<AnsiString>& roots = {},
                      bool parentToo = false, bool removeSelf = false,
                      const std::vector<AnsiString>& emptied = {}, const AnsiString& lock = AnsiString()) const;
};
