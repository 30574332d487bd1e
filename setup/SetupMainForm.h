// TMain: Setup's main form, never shown. It owns the program's lists,
// reads the command line a second after the start and then either unpacks
// the data archive beside Setup and hands over to the install wizard, or,
// given "-u" with an uninstall record ("-u\"<record>\""), hands over to
// the uninstall wizard: only for a record in the information folder of a
// product the registry store lists as installed, with that product's name. When the wizard closes, TMain closes and the
// program ends; the files unpacked from the archive go with it, and the
// archive itself when the install succeeded. The archive is unpacked into
// a folder of Setup's own beside it ("Setup.unpack.tmp<pid>-XXXXXX"), so
// that no file of that folder (the user's, Setup's own) is ever replaced
// or deleted; the folders a killed Setup left are removed by the next run.
// An install or an uninstall holds the product's lock (InstallLockName)
// from its first change (the install's [インストール], the uninstall's
// [実行]) until Setup ends, and an uninstall's until the remover it starts
// for the information folder has ended too. Another Setup that reaches its own first
// change meanwhile (an install or an uninstall of the product) is refused
// with a box and changes nothing; an uninstall's wizard also warns at its
// opening. A lock file that no live Setup holds (a killed one's) is
// removed at the next start of either.
#pragma once
#include <memory>

#include "FormsUI.h"

namespace winfs {
class NamedMutex;
}

class TBackGround;
class TGZipDecompressFiles;
class TInstallTask;
class TInstallWizard;
class TLicenseData;
class TSoftInfoValueList;
class TStringList;
class TTWDirectory;
class TTimer;
class TUninstallTask;
class TUninstallWizard;
class TWizardStepList;

// In a namespace of its own: the mail program and the help viewer have a
// TMain and a Main too, and a program may link more than one of them.
namespace setup {

class TMain : public TForm {
public:
    explicit TMain(TComponent* AOwner);
    ~TMain() override;
    AnsiString ClassName() const override { return "TMain"; }

    TTimer* TimerDelay;

    // The archive being unpacked.
    AnsiString ArchivePath;
    // The first command-line argument (its option taken off by GetOption).
    AnsiString Argument;
    // The full path of every file unpacked from the archive.
    TStringList* UnpackedFiles = nullptr;
    // Setup's own folder (with a trailing delimiter).
    AnsiString Folder;
    // The folder the archive is unpacked into (with a trailing delimiter;
    // empty before the unpacking).
    AnsiString UnpackFolder;
    // The name part of the unpack folders.
    static constexpr const char* UnpackStem = "Setup.unpack";
    // The name of the lock an install of the product holds (a named mutex).
    static AnsiString InstallLockName(const AnsiString& Product);
    // The same name in Shift_JIS, as Setup hands it to the remover.
    static AnsiString InstallLockTitle(const AnsiString& Product);
    // Held from the first change of the install or uninstall until Setup
    // ends.
    std::unique_ptr<winfs::NamedMutex> InstallLock;
    // Takes the product's lock for the first change (true when held); a
    // refusal is told in a box.
    bool TakeProductLock(const AnsiString& Product, bool Uninstall);
    // The uninstall's first change: takes the product's lock and reads
    // the record again under it (what the wizard read at its opening may
    // be stale); a record gone or no longer an installed product's is
    // refused with a box, the lock let go, and Setup ends. True when the
    // uninstall may go on with the record read now.
    bool TakeUninstallLock(const AnsiString& Product, const AnsiString& RecordPath);
    // Removes the product's lock file when no live Setup holds it.
    static void RemoveLeftLock(const AnsiString& Product);

    // The program's lists, made in this order by FormCreate.
    TSoftInfoValueList* SoftInfoValueList = nullptr;
    TTWDirectory* TWDirectory = nullptr;
    TInstallTask* InstallTask = nullptr;
    TUninstallTask* UninstallTask = nullptr;
    TWizardStepList* InstallWizardStepList = nullptr;
    TWizardStepList* UninstallWizardStepList = nullptr;
    TLicenseData* LicenseData = nullptr;

    // The wizard of the mode and the install's background, owned by TMain.
    TBackGround* BackGround = nullptr;
    TInstallWizard* InstallWizard = nullptr;
    TUninstallWizard* UninstallWizard = nullptr;

    // Set when the install wizard closes after an install that succeeded:
    // only then does the archive go when TMain goes.
    bool InstallSucceeded = false;
    // Set once TMain has closed (the program ends with it).
    bool Ended = false;

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void TimerDelayTimer(TObject* Sender);

    // "-x" taken off the front of Argument; "" when it holds no option.
    AnsiString GetOption();
    void StartInstall();
    void StartUninstall();
    void RunUninstallWizard(const AnsiString& RecordPath);
    bool StartDecompress(const AnsiString& Archive);

    void OnFileDecompressed(const AnsiString& Path);
    void OnDecompressDone(TObject* Sender);
    void OnDecompressCanceled(TObject* Sender);
    void OnDecompressFailed(TObject* Sender);
    void OnWizardClose();

private:
    void RunInstallWizard();
    // Shows why an uninstall record is not acted on, then closes.
    void refuseUninstall(const AnsiString& Message);
};

extern TMain* Main;

// SIGTERM and SIGINT (a log-out, `kill`): while the uninstall wizard shows
// its last page, the uninstall ends as its [完了] ends it (the remover
// started for the information folder and Setup's copy); at any other time
// Setup ends at once. Needs the Qt application; acts on Main.
void EndOnTerminateSignal();

}  // namespace setup
