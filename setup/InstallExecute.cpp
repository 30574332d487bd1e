#include "InstallExecute.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string_view>
#include <thread>
#include <vector>

#include "AssociateExtensionList.h"
#include "CopyFileTaskList.h"
#include "CreateFolderTaskList.h"
#include "CreateShortcutTaskList.h"
#include "ExitProcessList.h"
#include "FileHandle.h"
#include "FileSystem.h"
#include "Forms.h"
#include "GZipLibrary.h"
#include "InstallTask.h"
#include "InstallationInformation.h"
#include "Link.h"
#include "RegFile.h"
#include "RegistryStore.h"
#include "Resources.h"
#include "ShellExecList.h"
#include "SoftInfoValueList.h"
#include "SpecialFolders.h"
#include "StringListEx.h"
#include "SysUtils.h"
#include "TWDirectory.h"
#include "TWUninstallFileList.h"
#include "TaskOptions.h"
#include "UninstallExe.h"
#include "UninstallRegistry.h"
#include "UninstallTask.h"

namespace {

bool PathExists(const AnsiString& path) {
    winfs::FileStatus st;
    return winfs::StatusOf(path.std(), st);
}

// The failing write ran out of room (a full disk, the user's quota).
bool NoRoom(int error) { return error == ENOSPC || error == EDQUOT; }

// What the task line says of a step that failed for want of room, as the
// unpacking says it.
const char* const NoRoomTask =
    "ディスクの空き容量が足りないため、インストールを中止しました。空き容量を増やしてから、もう一度インストールしてください。";

// A box shown on the way out of a failed step keeps the error of the
// step for its caller.
void TellKeepingError(const char* text) {
    const int error = errno;
    Application->MessageBox(text, "", MB_OK | MB_ICONINFORMATION);
    errno = error;
}

void PumpFor(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < end);
}

}  // namespace

bool GetLocalFileWriteTime(const AnsiString& Path, long long& TimeNs) {
    winfs::File file;
    winfs::FileStatus st;
    if (!file.Open(Path.std(), winfs::File::ReadOnly) || !file.Status(st)) {
        Application->MessageBox("ファイルが開けません", nullptr, MB_OK);
        return false;
    }
    TimeNs = st.modifiedNs;
    return true;
}

bool IsFileNotOlder(const AnsiString& Source, const AnsiString& Destination) {
    long long source = 0, destination = 0;
    if (!GetLocalFileWriteTime(Source, source) || !GetLocalFileWriteTime(Destination, destination)) return true;
    return source >= destination;
}

TInstallExecute::TInstallExecute(TInstallTask* Task, TUninstallTask* Uninstall, TTWDirectory* Directory,
                                 TSoftInfoValueList* SoftInfo, TInstallProgress* Progress)
    : TThread(true),
      Pause(PumpFor),
      task_(Task),
      uninstall_(Uninstall),
      directory_(Directory),
      softInfo_(SoftInfo),
      progress_(Progress),
      writeScript_(new TRegFile),
      deleteScript_(new TRegFile),
      closeList_(new TExitProcessList(Task->Folder)),
      associations_(new TAssociateExtensionList),
      actions_(new TShellExecList),
      createdFolders_(new TStringListEx) {
    const AnsiString folder = IncludeTrailingPathDelimiter(Task->Folder);
    closeList_->LoadFromFile(folder + Task->GetIDFileName(CloseListID));
    writeScript_->LoadFromFile(folder + Task->GetIDFileName(WriteScriptID));
    deleteScript_->LoadFromFile(folder + Task->GetIDFileName(DeleteScriptID));
    associations_->LoadFromFile(folder + Task->GetIDFileName(AssociationsID));
    actions_->LoadFromFile(folder + Task->GetIDFileName(ActionsID));
    closeList_->Sleep = [this](int ms) {
        if (Pause) Pause(ms);
    };
}

TInstallExecute::~TInstallExecute() = default;

void TInstallExecute::SetEvents(std::function<void()> Done, std::function<void()> Failed) {
    done_ = std::move(Done);
    failed_ = std::move(Failed);
}

void TInstallExecute::Execute() {
    Synchronize([this] { PrepareInstall(); });
    Synchronize([this] { InstallProcedure(); });
}

void TInstallExecute::SetTask(const AnsiString& Task, const AnsiString& Status) {
    if (progress_) progress_->SetTask(Task, Status);
}

void TInstallExecute::StepIt() {
    if (progress_) progress_->StepIt();
}

int TInstallExecute::CountSteps() const {
    int n = 1;
    if (InstallOptions.ClosePrograms && closeList_->GetCount() > 0) ++n;
    n += task_->CreateFolderTaskList->GetCount();
    n += task_->CopyFileTaskList->GetCount();
    if (writeScript_->Sections->Count > 0) ++n;
    if (deleteScript_->Sections->Count > 0) ++n;
    if (associations_->GetCount() > 0) ++n;
    if (actions_->GetCount() > 0) ++n;
    if (task_->CreateShortcutTaskList->HasShortcutsIn(ProgramsFolderID)) ++n;
    return n;
}

void TInstallExecute::PrepareInstall() {
    SetTask("インストールの準備しています。");
    if (progress_) progress_->SetStepCount(CountSteps());
}

void TInstallExecute::AddUninstallPath(const AnsiString& Path) {
    taskrecord::SetText(uninstall_->UninstallFileList->Append(), sizeof(TUninstallFile::Path), Path.c_str());
}

void TInstallExecute::AppendFolders() {
    if (foldersAppended_) return;
    foldersAppended_ = true;
    createdFolders_->SortDescending();
    for (int i = 0; i < createdFolders_->Count; ++i) AddUninstallPath(createdFolders_->Strings[i]);
}

bool TInstallExecute::Fail(const AnsiString& Task, const AnsiString& Status) {
    const AnsiString task = NoRoom(errno) ? AnsiString(NoRoomTask) : Task, status = Status;
    SetTask(task, status);
    // Without what the removal needs, nothing in the program menu may
    // claim the install.
    if (!SaveRemovalState()) UndoMenuEntries();
    task_->DeleteTempFiles();
    // The task line keeps the step that failed.
    FailedTask = task;
    FailedStatus = status;
    SetTask(task, status);
    if (failed_) failed_();
    return false;
}

bool TInstallExecute::InstallProcedure() {
    // 1. Programs of the product that are running.
    if (InstallOptions.ClosePrograms && closeList_->GetCount() > 0) {
        SetTask("プログラムのプロセスがすでに実行されているかを検出しています...");
        closeList_->CloseAll();
        StepIt();
    }
    // What this install is about to write is in the record before any of
    // it is written: an install killed on the way leaves it listed, and
    // the next install keeps it for the uninstall.
    if (!SavePlannedRecord()) return Fail(FailedTask, FailedStatus);
    // 2. Folders and files.
    if (task_->CreateFolderTaskList->GetCount() > 0) SetTask("フォルダを作成しています。");
    for (TCreateFolderTask* r = task_->CreateFolderTaskList->Head; r != task_->CreateFolderTaskList->Tail;
         r = r->Next) {
        const AnsiString folder = directory_->ExpandFolder(r->Folder);
        if (folder.IsEmpty()) {
            errno = 0;
            return Fail("フォルダの作成に失敗しました。", r->Folder);
        }
        if (!DirectoryExists(folder)) {
            // Only a folder this install made is removed with it, the
            // missing folders above it included.
            if (r->FolderID == TCreateFolderTaskList::InstallFolderID || !directory_->IsMacroOnly(r->Folder))
                NoteMissingFolders(folder);
            if (!directory_->CreateFolderTree(folder)) return Fail("フォルダの作成に失敗しました。", folder);
            SetTask("フォルダを作成しています。", folder);
        }
        StepIt();
        if (!CopyFolderFiles(r->FolderID, folder)) return false;
    }
    // 3. Shortcut paths and folders for the uninstall.
    RecordShortcuts(createdFolders_.get());
    Pause(100);
    // 4. - 5. Registry scripts.
    if (writeScript_->Sections->Count > 0) {
        SetTask("レジストリへの書き込みを実行しています。");
        if (!writeScript_->WriteAll()) return Fail("レジストリへの書き込みに失敗しました。", "");
        StepIt();
        Pause(100);
    }
    if (deleteScript_->Sections->Count > 0) {
        SetTask("レジストリの削除を実行しています。");
        if (!deleteScript_->DeleteAll()) return Fail("レジストリの削除に失敗しました。", "");
        StepIt();
        Pause(100);
    }
    // 6. File types.
    if (associations_->GetCount() > 0) {
        SetTask("ファイルの関連づけを実行しています。");
        if (!AssociateFiles()) return false;
        StepIt();
        Pause(100);
    }
    // 7. Actions.
    if (actions_->GetCount() > 0) {
        SetTask("アクションを実行しています。");
        RunActions();
        StepIt();
        Pause(100);
    }
    // 8. Program-menu shortcuts.
    TCreateShortcutTaskList* shortcuts = task_->CreateShortcutTaskList.get();
    if (shortcuts->HasShortcutsIn(ProgramsFolderID)) {
        SetTask("プログラムフォルダへアイコンを登録しています。");
        // Program-menu folders this install makes (on a fresh home the
        // program menu itself) go with it once empty.
        for (TCreateShortcutTask* r = shortcuts->Head; r != shortcuts->Tail; r = r->Next)
            if (shortcuts->HasFolderMacro(r->Folder, ProgramsFolderID))
                NoteMissingFolders(directory_->ExpandFolder(r->Folder));
        // The entries that are not there yet are this install's own.
        for (TCreateShortcutTask* r = shortcuts->Head; r != shortcuts->Tail; r = r->Next) {
            if (!shortcuts->HasFolderMacro(r->Folder, ProgramsFolderID)) continue;
            const AnsiString path = directory_->ExpandFolder(r->Folder) + r->FileName;
            if (!PathExists(path)) madeMenuEntries_.push_back(path);
        }
        TStringList written;
        shortcuts->CreateShortcutsIn(ProgramsFolderID, &written);
        // What was written is removed with the install, whatever follows.
        for (int i = 0; i < written.Count; ++i) AddUninstallPath(written.Strings[i]);
        for (TCreateShortcutTask* r = shortcuts->Head; r != shortcuts->Tail; r = r->Next) {
            if (!shortcuts->HasFolderMacro(r->Folder, ProgramsFolderID)) continue;
            if (!FileExists(directory_->ExpandPath(r->Target))) continue;
            const AnsiString path = directory_->ExpandFolder(r->Folder) + r->FileName;
            if (written.IndexOf(path) < 0) return Fail("プログラムフォルダへのアイコンの登録に失敗しました。", path);
        }
        StepIt();
        Pause(100);
    }
    // 9. - 12. What the removal needs. Without it, the program menu's
    // entries this install made would run and claim a product that has
    // no uninstall: they go again.
    if (!SaveRemovalState()) {
        UndoMenuEntries();
        task_->DeleteTempFiles();
        if (failed_) failed_();
        return false;
    }
    // 13. Temporary files.
    SetTask("一時ファイルを削除しています。");
    task_->DeleteTempFiles();
    Pause(100);
    StepIt();
    // 14. The install information key.
    if (!SaveInstallInformation()) {
        FailedTask = NoRoom(errno) ? NoRoomTask : "インストール情報の保存に失敗しました。";
        SetTask(FailedTask);
        if (failed_) failed_();
        return false;
    }
    // 15.
    SetTask("すべてのタスクが完了しました。");
    Pause(300);
    if (done_) done_();
    return true;
}

bool TInstallExecute::SaveRemovalState() {
    const AnsiString product = softInfo_->GetValue(TSoftInfoValueList::ProductNameID);
    const AnsiString info = directory_->GetInformationFolder(product);
    auto failed = [this](const AnsiString& task, const AnsiString& status) {
        FailedTask = NoRoom(errno) ? AnsiString(NoRoomTask) : task;
        FailedStatus = status;
        SetTask(FailedTask, status);
        return false;
    };
    if (product.IsEmpty() || info.IsEmpty()) return failed("インストール情報の保存に失敗しました。", info);
    // The program root and what is below it go with the remover; missing
    // folders above it (the program-files folder) are this install's.
    const AnsiString programRoot = directory_->GetProgramRoot();
    const AnsiString programFiles = ExtractFilePath(ExcludeTrailingPathDelimiter(programRoot));
    if (!programFiles.IsEmpty() && !DirectoryExists(programFiles)) NoteMissingFolders(programFiles);
    if (!directory_->CreateFolderTree(info)) return failed("インストール情報の保存に失敗しました。", info);
    // 9. Setup itself.
    const AnsiString setupExe = info + "Setup.exe";
    if (!winfs::CopyFile(Application->ExeName.std(), setupExe.std(), false))
        return failed("セットアップファイルのコピーに失敗しました", setupExe);
    SetTask("セットアップファイルのコピーに成功しました");
    // 10. Packed, with the launcher in its place and gzip.dll beside it.
    SetTask("インストール情報を保存しています");
    // gzip.dll lies beside Setup (the task's folder in a test that has
    // no Setup beside it).
    AnsiString folder = IncludeTrailingPathDelimiter(ExtractFilePath(Application->ExeName));
    if (!FileExists(folder + TGZipLibrary::FileName)) folder = IncludeTrailingPathDelimiter(task_->Folder);
    TGZipLibrary gzip;
    if (!gzip.Load(folder.std()) ||
        !gzip.Compress(setupExe.std(), (info + "Setup.gz").std(), TGZipLibrary::BestCompression))
        return failed("インストール情報の保存に失敗しました。", info + "Setup.gz");
    // The launcher replaces the copy whole: until it is in, the copy of
    // Setup stands in its place (an earlier install's uninstall keeps a
    // program to run).
    if (!CreateSetupExeLauncherFile(setupExe)) return failed("インストール情報の保存に失敗しました。", setupExe);
    if (!winfs::CopyFile((folder + TGZipLibrary::FileName).std(), (info + TGZipLibrary::FileName).std(), false)) {
        TellKeepingError("内部エラーgzip.dllのコピーに失敗");
        return failed("インストール情報の保存に失敗しました。", info + TGZipLibrary::FileName);
    }
    // 11. The uninstall record and the Uninstall entry.
    SetTask("アンインストール情報を保存しています。");
    directory_->ExpandPathInPlace(UninstallOptions.UninstallProgram, sizeof UninstallOptions.UninstallProgram);
    const AnsiString record = info + "Setup.utk";
    const AnsiString arguments = AnsiString("-u") + "\"" + record + "\"";
    // The way a user finds the uninstall: a program-menu entry. Without
    // it the uninstall is still there (the Uninstall entry below).
    if (!WriteUninstallMenuEntry(product, setupExe, arguments))
        SetTask("アンインストールのアイコンを登録できませんでした。", UninstallMenuEntryPath(product));
    // 12. The remover, before the record: the folders made for it are
    // listed there (they go once the last product's uninstall is over).
    SetTask("アンインストール用実行ファイルを生成しています。");
    TUninstallExe remover;
    const std::string windows = winfs::WindowsFolderName();
    if (!windows.empty()) NoteMissingFolders(AnsiString(windows));
    // The registry store's folders, made by the Uninstall entry below
    // when nothing made them before.
    const std::string store = winreg::StoreFolder();
    if (!store.empty()) NoteMissingFolders(AnsiString(winfs::SystemPath(store)));
    const AnsiString removerPath = remover.GetUninstallExePath();
    if (!remover.CreateUninstaExeFile())
        return failed("アンインストール用実行ファイルの生成に失敗しました。", removerPath);
    SetTask("アンインストール情報を保存しています。");
    AppendFolders();
    KeepPreviousPaths(record);
    if (!uninstall_->SaveToFile(record)) return failed("アンインストール情報の保存に失敗しました。", record);
    TUninstallRegistry entry;
    if (!entry.WriteEntry(product, product, setupExe, arguments))
        return failed("アンインストール情報の保存に失敗しました。", product);
    Pause(100);
    return true;
}

bool TInstallExecute::SavePlannedRecord() {
    const AnsiString product = softInfo_->GetValue(TSoftInfoValueList::ProductNameID);
    const AnsiString info = directory_->GetInformationFolder(product);
    if (product.IsEmpty() || info.IsEmpty()) {
        FailedTask = "インストール情報の保存に失敗しました。";
        FailedStatus = info;
        return false;
    }
    std::vector<AnsiString> files;
    TStringListEx folders;
    auto missing = [&](const AnsiString& f) {
        for (AnsiString folder = IncludeTrailingPathDelimiter(f);
             folder.Length() > 1 && !PathExists(ExcludeTrailingPathDelimiter(folder));
             folder = ExtractFilePath(ExcludeTrailingPathDelimiter(folder)))
            if (folders.IndexOf(folder) < 0) folders.Add(folder);
    };
    auto file = [&](const AnsiString& path) {
        if (!path.IsEmpty() && std::find(files.begin(), files.end(), path) == files.end()) files.push_back(path);
    };
    const AnsiString programRoot = directory_->GetProgramRoot();
    const AnsiString programFiles = ExtractFilePath(ExcludeTrailingPathDelimiter(programRoot));
    if (!programFiles.IsEmpty()) missing(programFiles);
    // The folders and the files copied into them.
    const AnsiString setupFolder = IncludeTrailingPathDelimiter(task_->Folder);
    TCopyFileTaskList* copies = task_->CopyFileTaskList.get();
    for (TCreateFolderTask* r = task_->CreateFolderTaskList->Head; r != task_->CreateFolderTaskList->Tail;
         r = r->Next) {
        const AnsiString folder = directory_->ExpandFolder(r->Folder);
        if (folder.IsEmpty()) continue;
        if (r->FolderID == TCreateFolderTaskList::InstallFolderID || !directory_->IsMacroOnly(r->Folder))
            missing(folder);
        for (TCopyFileTask* c = copies->Head; c != copies->Tail; c = c->Next) {
            if (c->FolderID != r->FolderID) continue;
            const AnsiString destination = folder + c->Destination;
            bool copy = true;
            if (PathExists(destination)) {
                if (c->Overwrite == TCopyFileTask::NeverReplace) {
                    copy = false;
                } else if (c->Overwrite == TCopyFileTask::ReplaceIfNotOlder) {
                    winfs::FileStatus source, target;
                    copy = !winfs::StatusOf((setupFolder + c->Source).std(), source) ||
                           !winfs::StatusOf(destination.std(), target) || source.modifiedNs >= target.modifiedNs;
                }
            }
            if (copy) file(destination);
        }
    }
    // The shortcuts' folders, the program-menu shortcuts and the program
    // menu's uninstall entry.
    TCreateShortcutTaskList* shortcuts = task_->CreateShortcutTaskList.get();
    for (TCreateShortcutTask* r = shortcuts->Head; r != shortcuts->Tail; r = r->Next) {
        const AnsiString folder = directory_->ExpandFolder(r->Folder);
        if (folder.IsEmpty()) continue;
        const bool menu = shortcuts->HasFolderMacro(r->Folder, ProgramsFolderID);
        if (menu || !directory_->IsMacroOnly(r->Folder)) missing(folder);
        if (menu && !PathExists(folder + r->FileName)) file(folder + r->FileName);
    }
    const AnsiString menuEntry = UninstallMenuEntryPath(product);
    if (!menuEntry.IsEmpty()) {
        missing(ExtractFilePath(menuEntry));
        if (!PathExists(menuEntry)) file(menuEntry);
    }
    // The remover's folder (named without being made: asking for it
    // makes it).
    const std::string windows = winfs::WindowsFolderName();
    if (!windows.empty()) missing(AnsiString(windows));
    // The registry store's folder, where the Uninstall entry and the
    // install information go (on a fresh home ~/.config/corvane/registry
    // with ~/.config itself): once the uninstall has emptied the store,
    // what this install made of it goes too.
    const std::string store = winreg::StoreFolder();
    if (!store.empty()) missing(AnsiString(winfs::SystemPath(store)));

    if (!directory_->CreateFolderTree(info)) {
        FailedTask = "インストール情報の保存に失敗しました。";
        FailedStatus = info;
        return false;
    }
    TTWUninstallFileList* list = uninstall_->UninstallFileList.get();
    list->Clear();
    for (const AnsiString& path : files) AddUninstallPath(path);
    folders.SortDescending();
    for (int i = 0; i < folders.Count; ++i) AddUninstallPath(folders.Strings[i]);
    const AnsiString record = info + "Setup.utk";
    // An earlier record's paths that are still there stay listed.
    KeepPreviousPaths(record);
    const bool saved = uninstall_->SaveToFile(record);
    list->Clear();
    if (!saved) {
        FailedTask = "アンインストール情報の保存に失敗しました。";
        FailedStatus = record;
        return false;
    }
    return true;
}

void TInstallExecute::KeepPreviousPaths(const AnsiString& Record) {
    if (!FileExists(Record)) return;
    // Read in a folder of its own: its files must not replace this
    // install's temporary files in Setup's folder.
    const AnsiString temp = directory_->GetTempFolder();
    if (temp.IsEmpty()) return;
    const AnsiString folder = temp + "PreviousRecord/";
    directory_->DeleteDirectory(folder);
    if (!directory_->CreateFolderTree(folder)) return;
    std::vector<std::string> previous;
    {
        TUninstallTask read(folder);
        if (read.LoadFromFile(Record))
            for (TUninstallFile* r = read.UninstallFileList->Head; r != read.UninstallFileList->Tail; r = r->Next)
                previous.push_back(r->Path);
    }
    directory_->DeleteDirectory(folder);
    if (previous.empty()) return;

    // Files and shortcuts first (this install's, then the earlier ones
    // still there), then every folder deepest first.
    TTWUninstallFileList* list = uninstall_->UninstallFileList.get();
    std::vector<std::string> files;
    TStringListEx folders;
    auto add = [&](const std::string& path) {
        if (path.empty()) return;
        if (path.back() == '/') {
            if (folders.IndexOf(AnsiString(path)) < 0) folders.Add(AnsiString(path));
        } else if (std::find(files.begin(), files.end(), path) == files.end()) {
            files.push_back(path);
        }
    };
    for (TUninstallFile* r = list->Head; r != list->Tail; r = r->Next) add(r->Path);
    for (const std::string& path : previous)
        if (PathExists(AnsiString(path))) add(path);
    list->Clear();
    for (const std::string& path : files) AddUninstallPath(AnsiString(path));
    folders.SortDescending();
    for (int i = 0; i < folders.Count; ++i) AddUninstallPath(folders.Strings[i]);
}

bool TInstallExecute::CopyFolderFiles(int FolderID, const AnsiString& Folder) {
    TCopyFileTaskList* list = task_->CopyFileTaskList.get();
    if (list->GetCount() == 0) return true;
    SetTask("ファイルをコピーしています。");
    const AnsiString setupFolder = IncludeTrailingPathDelimiter(task_->Folder);
    for (TCopyFileTask* r = list->Head; r != list->Tail; r = r->Next) {
        if (r->FolderID != FolderID) continue;
        const AnsiString source = setupFolder + r->Source;
        const AnsiString destination = Folder + r->Destination;
        bool copy = true;
        if (PathExists(destination)) {
            if (r->Overwrite == TCopyFileTask::NeverReplace)
                copy = false;
            else if (r->Overwrite == TCopyFileTask::ReplaceIfNotOlder)
                copy = IsFileNotOlder(source, destination);
        }
        if (copy) {
            SetTask("ファイルをコピーしています。", r->Destination);
            if (!winfs::CopyFile(source.std(), destination.std(), false))
                return Fail("ファイルのコピーに失敗しました。", destination);
            // Only a file this install wrote is removed with it.
            AddUninstallPath(destination);
        }
        StepIt();
    }
    return true;
}

void TInstallExecute::RecordShortcuts(TStringListEx* Folders) {
    TCreateShortcutTaskList* shortcuts = task_->CreateShortcutTaskList.get();
    for (TCreateShortcutTask* r = shortcuts->Head; r != shortcuts->Tail; r = r->Next) {
        const AnsiString folder = directory_->ExpandFolder(r->Folder);
        if (folder.IsEmpty()) continue;
        // A shortcut's own folder goes with it when this install makes it.
        if (!directory_->IsMacroOnly(r->Folder) && Folders->IndexOf(folder) < 0 &&
            !PathExists(ExcludeTrailingPathDelimiter(folder)))
            Folders->Add(folder);
    }
}

void TInstallExecute::NoteMissingFolders(const AnsiString& Folder) {
    AnsiString folder = IncludeTrailingPathDelimiter(Folder);
    while (folder.Length() > 1 && !PathExists(ExcludeTrailingPathDelimiter(folder))) {
        if (createdFolders_->IndexOf(folder) < 0) createdFolders_->Add(folder);
        folder = ExtractFilePath(ExcludeTrailingPathDelimiter(folder));
    }
}

AnsiString TInstallExecute::UninstallMenuFolder(bool* bareMacro) const {
    TCreateShortcutTaskList* shortcuts = task_->CreateShortcutTaskList.get();
    for (TCreateShortcutTask* r = shortcuts->Head; r != shortcuts->Tail; r = r->Next) {
        if (!shortcuts->HasFolderMacro(r->Folder, ProgramsFolderID)) continue;
        if (bareMacro) *bareMacro = directory_->IsMacroOnly(r->Folder);
        return directory_->ExpandFolder(r->Folder);
    }
    if (bareMacro) *bareMacro = true;
    return directory_->ExpandFolder(directory_->GetMacroText(ProgramsFolderID));
}

AnsiString TInstallExecute::UninstallMenuEntryPath(const AnsiString& Product) const {
    const AnsiString folder = UninstallMenuFolder(nullptr);
    if (folder.IsEmpty()) return AnsiString();
    return folder + Product + " のアンインストール.desktop";
}

bool TInstallExecute::WriteUninstallMenuEntry(const AnsiString& Product, const AnsiString& Launcher,
                                              const AnsiString& Arguments) {
    const AnsiString path = UninstallMenuEntryPath(Product);
    if (path.IsEmpty()) return false;
    // Made with its missing parents, as the program's own entry has it;
    // what is made here goes with the install.
    const AnsiString folder = UninstallMenuFolder(nullptr);
    NoteMissingFolders(folder);
    directory_->CreateFolderTree(folder);
    if (!PathExists(path)) madeMenuEntries_.push_back(path);
    TLink link;
    if (link.CreateLink(path, Launcher, Arguments, ExtractFilePath(Launcher), Product + " のアンインストール") !=
        TLink::S_OK_)
        return false;
    AddUninstallPath(path);
    return true;
}

void TInstallExecute::UndoMenuEntries() {
    for (const AnsiString& path : madeMenuEntries_) {
        winfs::FileStatus st;
        if (!winfs::LinkStatusOf(path.std(), st) || st.isFolder) continue;
        winfs::RemoveFile(path.std());
        // The folders made for it go as well, once empty.
        for (AnsiString folder = ExtractFilePath(path);
             folder.Length() > 1 && createdFolders_->IndexOf(folder) >= 0 &&
             winfs::RemoveFolder(ExcludeTrailingPathDelimiter(folder).std());
             folder = ExtractFilePath(ExcludeTrailingPathDelimiter(folder))) {
        }
    }
    madeMenuEntries_.clear();
}

bool TInstallExecute::AssociateFiles() {
    for (TAssociateExtension* r = associations_->Head; r != associations_->Tail; r = r->Next) {
        directory_->ExpandPathInPlace(r->Command, sizeof r->Command);
        directory_->ExpandPathInPlace(r->IconFile, sizeof r->IconFile);
        if (!associations_->Associate(r)) return Fail("ファイルの関連づけに失敗しました。", r->Extension);
    }
    return true;
}

void TInstallExecute::RunActions() {
    for (TShellExecItem* r = actions_->Head; r != actions_->Tail; r = r->Next) {
        directory_->ExpandPathInPlace(r->File, sizeof r->File);
        directory_->ExpandPathInPlace(r->Directory, sizeof r->Directory);
        actions_->RunAction(r);
    }
}

bool TInstallExecute::CreateSetupExeLauncherFile(const AnsiString& Path) {
    std::string_view program;
    if (!winres::FindResourceData("EXE", "IDR_LAUNCHSETUP_EXE", program)) {
        ShowMessage("Resource Name Not Found!");
        return false;
    }
    if (!winfs::ReplaceFileContents(Path.std(), program) || !winfs::SetPermissions(Path.std(), 0755)) {
        TellKeepingError("TInstallExecute::CreateSetupExeLauncherFile ファイルの作成に失敗");
        return false;
    }
    return true;
}

bool TInstallExecute::SaveInstallInformation() {
    InstallationInformation information(softInfo_->GetValue(TSoftInfoValueList::ProductNameID),
                                        softInfo_->GetValue(TSoftInfoValueList::CompanyNameID));
    return information.Write(softInfo_->GetValue(TSoftInfoValueList::ProductVersionID),
                             directory_->ExpandPath(InstallOptions.Program));
}
