// TUninstallExecute: the uninstall engine. The uninstall page creates it
// suspended and starts it; it hands the preparation and the removal to the
// main thread and frees itself when it ends.
//
// What it removes comes from the uninstall record loaded by TUninstallTask:
// the paths the install wrote (identifier 26), the programs to close (27)
// and the file types (9), with the process-wide UninstallOptions.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "AnsiString.h"
#include "Thread.h"

class TAssociateExtensionList;
class TExitProcessList;
class TUninstallTask;
class TUninstallWizard;

typedef void (TUninstallWizard::*TUninstallNotify)();

class TUninstallExecute : public TThread {
public:
    // Task: the loaded record (its path list, its temporary files in
    // Setup's folder); ProductName: the product's Uninstall entry.
    TUninstallExecute(bool CreateSuspended, TUninstallTask* Task, const AnsiString& ProductName);
    ~TUninstallExecute() override;
    AnsiString ClassName() const override { return "TUninstallExecute"; }

    // Failed is kept but never called, on purpose: the uninstall goes on
    // past every failure (a path that cannot be removed stays, unreported)
    // and always ends with Done. It stays in the interface as the only way
    // to the wizard's failure page ("PID_FAILURE").
    void SetEvents(TUninstallNotify Done, TUninstallWizard* DoneWizard, TUninstallNotify Failed,
                   TUninstallWizard* FailedWizard);

    // 2 for the uninstall program, 1 for the close list (when there is one
    // and the option is set), one per path, 1 for the file types.
    int CountSteps() const;
    void PrepareUninstall();
    void UninstallProcedure();
    // Starts the uninstall program of the options in its own folder and
    // waits for it to end, then ProgramWait ms more; false when the option
    // is clear or the program could not be started.
    bool RunUninstallAction();
    // Removes the listed paths in list order: a file or link is deleted
    // (a link never followed), a folder only when empty. A path that is
    // missing or not absolute is skipped, and so is one that lies in a
    // listed folder that is now a link (nothing is removed through a
    // link), and a listed folder that is now a link itself (the user's). The program menu's uninstall entry and the listed folders
    // holding it are kept for RemoveMenuEntry.
    void DeleteFiles();
    // Removes the uninstall entry of the program menu and its folders (as
    // DeleteFiles would have): run after the Uninstall entry is deleted,
    // so that an uninstall stopped before still has its way back.
    void RemoveMenuEntry();
    // The path lies in a listed folder that is a link now.
    bool ThroughLink(const AnsiString& Path) const;
    // The path names the program menu's uninstall entry of the product.
    bool IsMenuEntryPath(const AnsiString& Path) const;
    void UnassociateFiles();

    // How long the uninstall gives its program after it ended (ms).
    static constexpr int ProgramWait = 3000;
    // The waits (tests replace it so that they do not sleep).
    static std::function<void(int ms)> Sleep;

    // The company name (version value 1): with the product name, the
    // install information key that the uninstall deletes.
    AnsiString CompanyName;

    std::unique_ptr<TExitProcessList> ExitProcessList;
    std::unique_ptr<TAssociateExtensionList> AssociateExtensionList;

protected:
    void Execute() override;

private:
    void notify(TUninstallNotify method, TUninstallWizard* wizard);
    void setTask(const AnsiString& task, const AnsiString& status);
    void stepIt();
    void removePath(const AnsiString& listed);

    TUninstallTask* task_;
    AnsiString productName_;
    TUninstallNotify done_ = nullptr;
    TUninstallWizard* doneWizard_ = nullptr;
    TUninstallNotify failed_ = nullptr;
    TUninstallWizard* failedWizard_ = nullptr;
    std::vector<AnsiString> menuEntry_;
    std::vector<AnsiString> menuEntryFolders_;
};
