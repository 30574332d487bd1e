#include "SetupMainForm.h"

#include <csignal>

#include "BackGroundForm.h"
#include "ExtCtrls.h"
#include "FileCtrl.h"
#include "Forms.h"
#include "FileSystem.h"
#include "GZipDecompressFiles.h"
#include "GzlArchive.h"
#include "InstallTask.h"
#include "InstallWizardForm.h"
#include "InstallWizardStepList.h"
#include "LicenseData.h"
#include "NamedMutex.h"
#include "QtTerminateSignal.h"
#include "SoftInfoValueList.h"
#include "SysUtils.h"
#include "TWDirectory.h"
#include "UninstallRegistry.h"
#include "UninstallTask.h"
#include "UninstallWizardForm.h"
#include "UninstallWizardStepList.h"
#include "AttachmentFileList.h"
#include "WinDefs.h"
#include "WizardStepList.h"
#include "sysio.h"

namespace setup {

TMain* Main = nullptr;

void EndOnTerminateSignal() {
    CallOnTerminateSignal([] {
        // An uninstall that is over, its last page still up (a log-out
        // before its [完了]): the signal ends it as that button does, so the
        // remover still takes the information folder and Setup's copy.
        TUninstallWizard* wizard = Main && !Main->Ended ? Main->UninstallWizard : nullptr;
        if (wizard && wizard->Finished && !wizard->Running && wizard->Visible) {
            wizard->Close();
            return;
        }
        // Anything else ends Setup at once, as the signal always has.
        std::signal(SIGTERM, SIG_DFL);
        std::raise(SIGTERM);
    });
}

TMain::TMain(TComponent* AOwner) : TForm(AOwner) {
    Name = "Main";
    Caption = "Main";

    TimerDelay = new TTimer(this);
    TimerDelay->Name = "TimerDelay";
    TimerDelay->Enabled = false;
    TimerDelay->Interval = 1000;
    TimerDelay->OnTimer = [this](TObject* Sender) { TimerDelayTimer(Sender); };

    OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
    OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    DoCreate();
}

TMain::~TMain() { BeforeDestruction(); }

AnsiString TMain::InstallLockName(const AnsiString& Product) {
    return AnsiString(winfs::NativePath(InstallLockTitle(Product).std()));
}

AnsiString TMain::InstallLockTitle(const AnsiString& Product) { return AnsiString("Tarrow Install ") + Product;
}

void TMain::FormCreate(TObject*) {
    // This form is never shown: Setup's start runs the event loop without
    // showing its main form.
    Folder = IncludeTrailingPathDelimiter(ExtractFilePath(Application->ExeName));

    SoftInfoValueList = new TSoftInfoValueList;
    TWDirectory = new TTWDirectory;
    InstallTask = new TInstallTask(Folder, TWDirectory);
    UninstallTask = new TUninstallTask(Folder);
    InstallWizardStepList = new TInstallWizardStepList;
    UninstallWizardStepList = new TUninstallWizardStepList;
    LicenseData = new TLicenseData;
    InstallTask->SoftInfoValueList = SoftInfoValueList;
    InstallTask->LicenseData = LicenseData;
    InstallTask->WizardStepList = InstallWizardStepList;
    UninstallTask->SoftInfoValueList = SoftInfoValueList;

    UnpackedFiles = new TStringList;
    TimerDelay->Enabled = true;
}

void TMain::FormDestroy(TObject*) {
    // The archive is the distribution's: it goes only with an install
    // that has succeeded, so that a cancelled or failed install can be
    // started again from the same folder.
    if (InstallSucceeded && !ArchivePath.IsEmpty()) DeleteFile(ArchivePath);
    // The lists taken out of the container or the record, when the wizard
    // ended before its engine deleted them (a cancelled install).
    if (InstallTask) InstallTask->DeleteTempFiles();
    if (UninstallTask) UninstallTask->DeleteTempFiles();
    if (UnpackedFiles) {
        for (int i = 0; i < UnpackedFiles->Count; ++i) DeleteFile(UnpackedFiles->Strings[i]);
        delete UnpackedFiles;
        UnpackedFiles = nullptr;
    }
    // The unpack folder is Setup's own (made fresh for this run): it goes
    // with whatever is left in it (a file the container held under a name
    // of no list).
    if (!UnpackFolder.IsEmpty()) winfs::RemoveTree(ExcludeTrailingPathDelimiter(UnpackFolder).std());
    // The windows go before the lists they work on.
    delete InstallWizard;
    delete UninstallWizard;
    delete BackGround;
    InstallWizard = nullptr;
    UninstallWizard = nullptr;
    BackGround = nullptr;
    delete LicenseData;
    delete UninstallWizardStepList;
    delete InstallWizardStepList;
    delete UninstallTask;
    delete InstallTask;
    delete TWDirectory;
    delete SoftInfoValueList;
    LicenseData = nullptr;
    UninstallWizardStepList = InstallWizardStepList = nullptr;
    UninstallTask = nullptr;
    InstallTask = nullptr;
    TWDirectory = nullptr;
    SoftInfoValueList = nullptr;
    // The install or uninstall is over, whatever it did.
    InstallLock.reset();
}

void TMain::FormClose(TObject*, TCloseAction&) { Ended = true; }

void TMain::TimerDelayTimer(TObject*) {
    TimerDelay->Enabled = false;
    Argument = AnsiString(_GetCommandLineArg(1).c_str());
    const AnsiString option = GetOption();
    if (option.IsEmpty()) {
        StartInstall();
    } else if (option == "-u") {
        StartUninstall();
    } else {
        Application->MessageBox("コマンド引数が不正です", "", MB_ICONINFORMATION);
        Close();
    }
}

AnsiString TMain::GetOption() {
    if (Argument.IsEmpty() || Argument[1] != '-') return "";
    const AnsiString option = Argument.SubString(1, 2);
    Argument.Delete(1, 2);
    return option;
}

void TMain::StartInstall() {
    ArchivePath = Argument.IsEmpty() ? Folder + InstallTask->ArchiveName : Argument;
    if (!StartDecompress(ArchivePath)) Close();
}

bool TMain::StartDecompress(const AnsiString& Archive) {
    if (!FileExists(Archive)) {
        Application->MessageBox("データファイルが見つかりません", "", MB_ICONINFORMATION);
        return false;
    }
    UnpackFolder = AnsiString(MakeUnpackFolder(Folder.std(), UnpackStem));
    if (UnpackFolder.IsEmpty()) {
        Application->MessageBox((AnsiString("解凍用のフォルダを作成できないため、インストールを中止します。\r\n"
                                            "セットアップのあるフォルダに書き込めるか確かめてください。\r\n") +
                                 Folder)
                                    .c_str(),
                                "", MB_ICONINFORMATION);
        return false;
    }
    // The container, its lists and the product's files are read from the
    // unpack folder; gzip.dll from Setup's own.
    InstallTask->Folder = UnpackFolder;
    InstallTask->Attachments->Folder = UnpackFolder;
    UninstallTask->Folder = UnpackFolder;
    UninstallTask->Attachments->Folder = UnpackFolder;
    TGZipDecompressFiles* thread = new TGZipDecompressFiles;
    thread->SetFiles(Archive, UnpackFolder, Folder);
    thread->SetEvents([this](const AnsiString& Path) { OnFileDecompressed(Path); },
                      [this](TObject* Sender) { OnDecompressDone(Sender); },
                      [this](TObject* Sender) { OnDecompressCanceled(Sender); },
                      [this](TObject* Sender) { OnDecompressFailed(Sender); });
    thread->Resume();
    return true;
}

void TMain::OnFileDecompressed(const AnsiString& Path) { UnpackedFiles->Add(Path); }

void TMain::OnDecompressDone(TObject*) {
    // Every distribution's archive holds the task container, and the
    // unpack folder is new: without it there, the archive is damaged.
    if (!FileExists(InstallTask->Folder + InstallTask->TaskName)) {
        Application->MessageBox(GzlStatusMessage(TGzlStatus::BadFormat), "", MB_ICONINFORMATION);
        Close();
        return;
    }
    // A container that cannot be loaded has been told in a box: there is
    // nothing to install from.
    if (!InstallTask->LoadFromFile()) {
        Close();
        return;
    }
    // The lock a killed Setup of the product left goes now; it is taken
    // at the install's first change.
    RemoveLeftLock(SoftInfoValueList->GetValue(TSoftInfoValueList::ProductNameID));
    RunInstallWizard();
}

void TMain::RunInstallWizard() {
    const AnsiString product = SoftInfoValueList->GetValue(TSoftInfoValueList::ProductNameID);
    BackGround = new TBackGround(this, product);
    // The background frees itself when it is closed.
    BackGround->OnDestroy = [this](TObject*) { BackGround = nullptr; };
    BackGround->Show();
    InstallWizard = new TInstallWizard(this, InstallTask, UninstallTask, TWDirectory, SoftInfoValueList, LicenseData);
    InstallWizard->SetOnClose([this] { OnWizardClose(); });
    InstallWizard->TakeLock = [this, product] { return TakeProductLock(product, false); };
    InstallWizard->WizardProcedure(InstallWizardStepList);
    // A wizard that could not show its first page has said why; with no
    // window left, Setup ends instead of waiting unseen.
    if (!InstallWizard->Visible) Close();
}

void TMain::OnDecompressCanceled(TObject*) {
    Application->MessageBox("解凍処理が中断されました。インストールを中断します。", "インストールの中断",
                            MB_ICONINFORMATION);
    Close();
}

// The reason has been shown by the unpacking; the install cannot go on.
void TMain::OnDecompressFailed(TObject*) { Close(); }

void TMain::StartUninstall() {
    if (Argument.IsEmpty()) {
        // "-u" alone: the record was given apart from it.
        const AnsiString next = AnsiString(_GetCommandLineArg(2).c_str());
        AnsiString message = "アンインストール情報のパスが指定されていないため、アンインストールを中止します。\r\n"
                             "-u の直後に空白を入れずに、アンインストール情報のパスを指定してください。";
        if (!next.IsEmpty()) message += AnsiString("\r\n例: -u\"") + next + "\"";
        refuseUninstall(message);
        return;
    }
    if (!FileExists(Argument)) {
        refuseUninstall(AnsiString("アンインストール情報が見つからないため、アンインストールを中止します。\r\n"
                                   "製品はすでにアンインストールされている可能性があります。\r\n") +
                        Argument);
        return;
    }
    RunUninstallWizard(Argument);
}

void TMain::RunUninstallWizard(const AnsiString& RecordPath) {
    // Only the record of an installed product, in its own information
    // folder, is acted on: the uninstall removes what the record lists and
    // hands the record's folder to the remover.
    const AnsiString folderName = TWDirectory->InformationFolderName(RecordPath);
    if (folderName.IsEmpty()) {
        refuseUninstall(AnsiString("アンインストール情報がインストール情報フォルダの中にないため、"
                                   "アンインストールを中止します。") +
                        "\r\n" + RecordPath);
        return;
    }
    {
        // An early word: an install or uninstall of the product is
        // changing it now. (The decision is taken again at [実行].) A lock
        // file no live Setup holds goes here.
        winfs::NamedMutex installing(InstallLockName(folderName).std());
        if (installing.AlreadyExisted()) {
            refuseUninstall(AnsiString("この製品のインストールが実行中のため、アンインストールを中止します。\r\n"
                                       "インストールを終えてから、もう一度アンインストールしてください。\r\n") +
                            folderName);
            return;
        }
    }
    if (!TUninstallRegistry().EntryExists(folderName)) {
        refuseUninstall(AnsiString("この製品はインストールされていないため、アンインストールを中止します。") + "\r\n" +
                        folderName);
        return;
    }
    if (!UninstallTask->LoadFromFile(RecordPath)) {
        Close();
        return;
    }
    const AnsiString product = SoftInfoValueList->GetValue(TSoftInfoValueList::ProductNameID);
    if (product.IsEmpty()) {
        refuseUninstall("アンインストール情報に製品名がないため、アンインストールを中止します。");
        return;
    }
    if (product != folderName) {
        refuseUninstall(AnsiString("アンインストール情報の製品名がインストール情報フォルダと異なるため、"
                                   "アンインストールを中止します。") +
                        "\r\n" + product + "\r\n" + RecordPath);
        return;
    }
    UninstallWizard = new TUninstallWizard(this, UninstallTask, product, RecordPath);
    UninstallWizard->CompanyName = SoftInfoValueList->GetValue(TSoftInfoValueList::CompanyNameID);
    UninstallWizard->SetOnClose([this] { OnWizardClose(); });
    UninstallWizard->TakeLock = [this, product, RecordPath] { return TakeUninstallLock(product, RecordPath); };
    UninstallWizard->LockName = InstallLockTitle(product);
    UninstallWizard->HandOnLock = [this](bool on) {
        if (InstallLock) InstallLock->HandOn(on);
    };
    UninstallWizard->WizardProcedure(UninstallWizardStepList);
    if (!UninstallWizard->Visible) Close();
}

void TMain::RemoveLeftLock(const AnsiString& Product) {
    // Taken and let go at once: the lock file goes with it (only while
    // held, so that no other Setup's lock is removed).
    if (Product.IsEmpty()) return;
    winfs::NamedMutex left(InstallLockName(Product).std());
}

bool TMain::TakeProductLock(const AnsiString& Product, bool Uninstall) {
    if (InstallLock) return true;
    const char* what = Uninstall ? "アンインストール" : "インストール";
    const char* button = Uninstall ? "[実行]" : "[インストール]";
    auto lock = std::make_unique<winfs::NamedMutex>(InstallLockName(Product).std());
    if (lock->Owned()) {
        InstallLock = std::move(lock);
        return true;
    }
    AnsiString message;
    if (lock->AlreadyExisted())
        message = AnsiString("この製品のインストールまたはアンインストールが実行中のため、") + what +
                  "を開始できません。\r\n実行中の処理を終えてから、もう一度" + button +
                  "ボタンを押してください。\r\n" + Product;
    else
        message = AnsiString("実行中の確認ができないため、") + what + "を開始できません。\r\n" +
                  AnsiString(lock->Error().c_str());
    Application->MessageBox(message.c_str(), "", MB_OK | MB_ICONINFORMATION);
    return false;
}

bool TMain::TakeUninstallLock(const AnsiString& Product, const AnsiString& RecordPath) {
    if (InstallLock) return true;
    if (!TakeProductLock(Product, true)) return false;
    // The record was read when the wizard opened; an install or an
    // uninstall of the product may have ended since (the lock was free),
    // rewriting the record (an install into another folder) or removing
    // it. The uninstall acts on what is installed now: the record is read
    // again under the lock, and one that is no longer an installed
    // product's is refused, with nothing changed.
    AnsiString refusal;
    if (!FileExists(RecordPath)) {
        refusal = AnsiString("アンインストール情報が見つからないため、アンインストールを中止します。\r\n"
                             "製品はすでにアンインストールされている可能性があります。\r\n") +
                  RecordPath;
    } else if (!TUninstallRegistry().EntryExists(Product)) {
        refusal = AnsiString("この製品はインストールされていないため、アンインストールを中止します。") + "\r\n" + Product;
    } else if (!UninstallTask->LoadFromFile(RecordPath)) {
        // Told in a box by the reading.
    } else if (SoftInfoValueList->GetValue(TSoftInfoValueList::ProductNameID) != Product) {
        refusal = AnsiString("アンインストール情報の製品名がインストール情報フォルダと異なるため、"
                             "アンインストールを中止します。") +
                  "\r\n" + SoftInfoValueList->GetValue(TSoftInfoValueList::ProductNameID) + "\r\n" + RecordPath;
    } else {
        if (UninstallWizard)
            UninstallWizard->CompanyName = SoftInfoValueList->GetValue(TSoftInfoValueList::CompanyNameID);
        return true;
    }
    InstallLock.reset();
    if (!refusal.IsEmpty()) Application->MessageBox(refusal.c_str(), "", MB_OK | MB_ICONINFORMATION);
    // Nothing is left to uninstall by this record: Setup ends.
    if (UninstallWizard) UninstallWizard->Close();
    else Close();
    return false;
}

void TMain::refuseUninstall(const AnsiString& Message) {
    Application->MessageBox(Message.c_str(), "", MB_OK | MB_ICONINFORMATION);
    Close();
}

void TMain::OnWizardClose() {
    if (InstallWizard && InstallWizard->Finished && !InstallWizard->InstallFailed) InstallSucceeded = true;
    Close();
}

}  // namespace setup
