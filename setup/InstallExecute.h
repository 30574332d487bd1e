// TInstallExecute: carries out a confirmed install. Closes running
// programs, creates the folders, copies the product's files, applies the
// registry scripts, registers file types, runs actions, creates the
// program-menu shortcuts, and prepares the removal: the information folder
// with the packed Setup, the installed launcher, gzip.dll and the uninstall
// record, the Uninstall entry, the remover and the install information key.
//
// A thread only in form: Execute hands both steps to the main thread.
// Progress goes to a TInstallProgress (the install wizard).
//
// The uninstall record lists only what this install wrote: the files it
// copied, the shortcuts of the product and the folders it created, so that
// an uninstall never removes a file or folder that was there before. A
// reinstall keeps listing what the earlier install of the product wrote.
// The record is first written before anything else, listing what the
// install is about to write: an install killed on the way leaves its
// paths listed, and an install over it keeps those that are there.
//
// A step that fails (a folder, a copy, the registry, a shortcut, the
// information folder) stops the install there: the failure is shown as the
// task line (a write that found the disk full says that room is short),
// what was written so far is recorded for the uninstall, and the failed
// notification is called instead of the done notification. When what the
// removal needs cannot be written, the program-menu entries the install
// made go again: no menu entry runs or claims a product without its
// uninstall.
#pragma once
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "AnsiString.h"
#include "Thread.h"

class TAssociateExtensionList;
class TExitProcessList;
class TInstallTask;
class TRegFile;
class TShellExecList;
class TSoftInfoValueList;
class TStringListEx;
class TTWDirectory;
class TUninstallTask;

// What the engine reports to (the install wizard's page).
class TInstallProgress {
public:
    virtual ~TInstallProgress() = default;
    virtual void SetTask(const AnsiString& Task, const AnsiString& Status) = 0;
    virtual void SetStepCount(int Count) = 0;
    virtual void StepIt() = 0;
};

class TInstallExecute : public TThread {
public:
    // The attachment ids of the lists the engine loads from Setup's folder.
    static constexpr int CloseListID = 25;
    static constexpr int WriteScriptID = 7;
    static constexpr int DeleteScriptID = 8;
    static constexpr int AssociationsID = 9;
    static constexpr int ActionsID = 10;
    // The program-menu folder id of the shortcut records.
    static constexpr int ProgramsFolderID = 2;

    // Task: the loaded container (its lists and Setup's folder);
    // Uninstall: the record the install fills and writes; Directory: the
    // path macros (the install folder set); SoftInfo: the version values;
    // Progress: where the steps are shown. None is owned.
    TInstallExecute(TInstallTask* Task, TUninstallTask* Uninstall, TTWDirectory* Directory,
                    TSoftInfoValueList* SoftInfo, TInstallProgress* Progress);
    ~TInstallExecute() override;
    AnsiString ClassName() const override { return "TInstallExecute"; }

    void SetEvents(std::function<void()> Done, std::function<void()> Failed);

    int CountSteps() const;
    void PrepareInstall();
    // The whole install; true when it ended with the done notification.
    bool InstallProcedure();
    bool CopyFolderFiles(int FolderID, const AnsiString& Folder);
    // Adds the folder of every shortcut that is no bare macro and does
    // not exist yet to the folders the install makes. The shortcuts
    // themselves are listed for the uninstall only once written.
    void RecordShortcuts(TStringListEx* Folders);
    // The program-menu entry "<product> のアンインストール" that runs the
    // installed launcher with the uninstall arguments, written beside the
    // program's own menu entry (the folder of the first program-menu
    // shortcut, else the program-menu folder) and listed for the
    // uninstall. False when it could not be written (the install goes on
    // without it: the Uninstall entry stays the way in).
    bool WriteUninstallMenuEntry(const AnsiString& Product, const AnsiString& Launcher,
                                 const AnsiString& Arguments);
    // The path of that entry ("" when there is no program-menu folder).
    AnsiString UninstallMenuEntryPath(const AnsiString& Product) const;
    // Its folder; *bareMacro tells whether that is a system folder.
    AnsiString UninstallMenuFolder(bool* bareMacro) const;
    bool AssociateFiles();
    void RunActions();
    bool CreateSetupExeLauncherFile(const AnsiString& Path);
    bool SaveInstallInformation();

    // The pauses between the groups of steps (ms); the default lets the
    // message queue run for that long. Tests replace it.
    std::function<void(int ms)> Pause;
    // The task line of the step that failed ("" while none has).
    AnsiString FailedTask;
    AnsiString FailedStatus;

protected:
    void Execute() override;

private:
    void SetTask(const AnsiString& Task, const AnsiString& Status = AnsiString());
    void StepIt();
    void AddUninstallPath(const AnsiString& Path);
    // Records the failure, writes what the uninstall needs for what was
    // written so far, calls the failed notification; false.
    bool Fail(const AnsiString& Task, const AnsiString& Status);
    // The information folder, the uninstall record and entry and the
    // remover; a failure is told as the task line and gives false.
    bool SaveRemovalState();
    // An install stopped without what the removal needs: the program-menu
    // entries it made (its shortcuts, the uninstall's entry) go again,
    // with the folders made for them once empty, so that no entry claims
    // an install that has no uninstall.
    void UndoMenuEntries();
    void AppendFolders();
    // Adds the folder and every missing folder above it to the folders the
    // install makes, as they are before the folder is made.
    void NoteMissingFolders(const AnsiString& Folder);
    // A reinstall: the paths of the product's earlier uninstall record
    // that are still there stay listed, as an earlier install wrote them.
    void KeepPreviousPaths(const AnsiString& Record);
    // Writes the record before the install writes anything: the paths it
    // is about to write (the files it will copy, the shortcuts of the
    // program menu and its uninstall entry, every folder it will make) and
    // those of an earlier record still there. False (the failure in
    // FailedTask and FailedStatus) when it cannot be written.
    bool SavePlannedRecord();

    TInstallTask* task_;
    TUninstallTask* uninstall_;
    TTWDirectory* directory_;
    TSoftInfoValueList* softInfo_;
    TInstallProgress* progress_;
    std::unique_ptr<TRegFile> writeScript_;
    std::unique_ptr<TRegFile> deleteScript_;
    std::unique_ptr<TExitProcessList> closeList_;
    std::unique_ptr<TAssociateExtensionList> associations_;
    std::unique_ptr<TShellExecList> actions_;
    std::unique_ptr<TStringListEx> createdFolders_;
    bool foldersAppended_ = false;
    // The program-menu entries this install wrote where none was.
    std::vector<AnsiString> madeMenuEntries_;
    std::function<void()> done_;
    std::function<void()> failed_;
};

// The file's last-write time (nanoseconds since 1970); false (after the
// message "ファイルが開けません") when the file cannot be opened for reading.
bool GetLocalFileWriteTime(const AnsiString& Path, long long& TimeNs);
// The source was last written no earlier than the destination. When either
// time cannot be read the file counts as newer, so the product's file is
// the one installed.
bool IsFileNotOlder(const AnsiString& Source, const AnsiString& Destination);
