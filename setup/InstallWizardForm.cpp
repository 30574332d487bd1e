/*
 * Builds the install wizard in code and drives it page by page. The constructor makes every page
 * and control, OnStepFirstShown fills a page by its Id, and GetNextStep checks a page's input and
 * returns the step to go to, or null to stay. The path page fixes the install folder in the shared
 * TTWDirectory. The install page's timer then starts a TInstallExecute, which reports through
 * SetTask, SetStepCount and StepIt and ends in OnInstallDone or OnInstallFailed. Running and
 * InstallFailed carry that outcome to the close query and to OnFinished.
 */
#include "InstallWizardForm.h"

#include <algorithm>
#include <vector>

#include "CopyFileTaskList.h"
#include "CreateFolderTaskList.h"
#include "CreateShortcutTaskList.h"
#include "ExitWin.h"
#include "FileControl.h"
#include "FileHandle.h"
#include "FileSystem.h"
#include "Forms.h"
#include "InstallTask.h"
#include "LicenseData.h"
#include "SelectFolder.h"
#include "ShellApi.h"
#include "SoftInfoValueList.h"
#include "SpecialFolders.h"
#include "SysUtils.h"
#include "TWDirectory.h"
#include "TaskOptions.h"
#include "UninstallExe.h"
#include "UninstallTask.h"

namespace {

// The shortcut folder ids of the icon page.
constexpr int DesktopFolderID = 0;
constexpr int StartupFolderID = 7;
// Paths this long or longer cannot be made.
constexpr int MaxPath = 260;
// The longest path the uninstall record holds (a field of 256 bytes).
constexpr int MaxRecordedPath = 255;

// A wizard page: its caption is its name (the tabs are not shown).
TTabSheet* NewPage(TInstallWizard* form, TPageControl* pages, const char* name) {
    return NewTabSheet(form, pages, name, name);
}

bool IsFolder(const AnsiString& path) {
    winfs::FileStatus st;
    // False both for something that is not a folder and for a path whose status cannot be read,
    // such as a missing one.
    return winfs::StatusOf(path.std(), st) && st.isFolder;
}

// Something (a folder, a file, a link) is at the path.
bool PathThere(const AnsiString& path) {
    winfs::FileStatus st;
    // Unlike IsFolder, it asks only whether a status could be read, whatever kind of entry is
    // there; the folder walks below use it to stop at the first level that exists.
    return winfs::LinkStatusOf(path.std(), st);
}

}  // namespace

TInstallWizard::TInstallWizard(TComponent* AOwner, TInstallTask* Task, TUninstallTask* Uninstall,
                               TTWDirectory* Directory, TSoftInfoValueList* SoftInfo, TLicenseData* License)
    : TWizard(AOwner),
      task_(Task),
      uninstall_(Uninstall),
      directory_(Directory),
      softInfo_(SoftInfo),
      license_(License) {
    Name = "InstallWizard";
    Color = clWhite;
    // Without a version list the product name is empty; it goes into the caption, the welcome text
    // and the information folder where the icon page records its shortcuts.
    ProductName = softInfo_ ? softInfo_->GetValue(TSoftInfoValueList::ProductNameID) : AnsiString();

    TPageControl* pages = new TPageControl(this);
    pages->Name = "PageControl";
    pages->SetBounds(0, 0, 492, 280);
    pages->Parent = this;

    PID_WELCOME = NewPage(this, pages, "PID_WELCOME");
    PanelInstallImage = NewCaptioned<TPanel>(this, PID_WELCOME, "PanelInstallImage", "", 0, 0, 200, 272);
    PanelInstallImage->Color = static_cast<TColor>(0xA05020);
    Image1 = NewCaptioned<TPanel>(this, PanelInstallImage, "Image1", "", 0, 0, 200, 272);
    Image1->Color = static_cast<TColor>(0xA05020);
    PanelWelcome = NewCaptioned<TPanel>(this, PID_WELCOME, "PanelWelcome", "", 200, 0, 284, 272);
    PanelWelcome->Color = clWhite;
    Label1 = NewCaptioned<TLabel>(this, PanelWelcome, "Label1", "ようこそ", 16, 16, 250, 24);
    MemoWelcome = new TMemo(this);
    MemoWelcome->Name = "MemoWelcome";
    MemoWelcome->SetBounds(16, 48, 256, 200);
    MemoWelcome->ReadOnly = true;
    MemoWelcome->Parent = PanelWelcome;

    PID_LICENSE = NewPage(this, pages, "PID_LICENSE");
    reLicense = new TRichEdit(this);
    reLicense->Name = "reLicense";
    reLicense->SetBounds(16, 8, 452, 190);
    reLicense->ReadOnly = true;
    reLicense->ScrollBars = ssVertical;
    reLicense->Parent = PID_LICENSE;
    PanelRadios = NewCaptioned<TPanel>(this, PID_LICENSE, "PanelRadios", "", 16, 204, 452, 60);
    rbAgree = NewCaptioned<TRadioButton>(this, PanelRadios, "rbAgree", "使用許諾条項に同意します(&A)", 8, 6, 400, 20);
    rbDisagree =
        NewCaptioned<TRadioButton>(this, PanelRadios, "rbDisagree", "使用許諾条項に同意しません(&D)", 8, 32, 400, 20);
    // The licence page's Next follows these two buttons, and GetNextStep checks rbAgree again, so
    // the page cannot be passed without agreement.
    rbAgree->OnClick = [this](TObject* s) { rbAgreeClick(s); };
    rbDisagree->OnClick = [this](TObject* s) { rbDisagreeClick(s); };

    PID_USER = NewPage(this, pages, "PID_USER");
    rbAllUser = NewCaptioned<TRadioButton>(this, PID_USER, "rbAllUser", "rbAllUser", 24, 24, 300, 20);
    RadioButton1 = NewCaptioned<TRadioButton>(this, PID_USER, "RadioButton1", "RadioButton1", 24, 52, 300, 20);

    PID_PATH = NewPage(this, pages, "PID_PATH");
    // The whole path is taken: one too long is refused on Next, never cut.
    edPath = NewEdit(this, PID_PATH, "edPath", 24, 40, 340, 24);
    ButtonRef = NewButton(this, PID_PATH, "ButtonRef", "参照(&R)", 376, 40, 88, 26);
    ButtonRef->OnClick = [this](TObject* s) { ButtonRefClick(s); };

    PID_START = NewPage(this, pages, "PID_START");
    LabelInstall = NewCaptioned<TLabel>(this, PID_START, "LabelInstall",
                                        "[インストール]ボタンを押すと、インストールを開始します。", 24, 24, 440, 20);
    LabelInstall2 = NewCaptioned<TLabel>(this, PID_START, "LabelInstall2",
                                         "設定を変更したい場合は、[戻る]ボタンを押してください。", 24, 52, 440, 20);

    PID_INSTALL = NewPage(this, pages, "PID_INSTALL");
    PanelInstall = NewCaptioned<TPanel>(this, PID_INSTALL, "PanelInstall", "", 24, 24, 436, 97);
    LabelTask = NewCaptioned<TLabel>(this, PanelInstall, "LabelTask", "", 16, 16, 404, 18);
    LabelStatus = NewCaptioned<TLabel>(this, PanelInstall, "LabelStatus", "", 16, 36, 404, 18);
    ProgressBar = new TProgressBar(this);
    ProgressBar->Name = "ProgressBar";
    ProgressBar->Step = 1;
    ProgressBar->SetBounds(16, 60, 404, 17);
    ProgressBar->Parent = PanelInstall;

    PID_ICON = NewPage(this, pages, "PID_ICON");
    cbDesktop = NewCheckBox(this, PID_ICON, "cbDesktop", "デスクトップにアイコンを作成する(&D)", 24, 24, 400, 20);
    cbStartup = NewCheckBox(this, PID_ICON, "cbStartup", "スタートアップにアイコンを作成する(&S)", 24, 52, 400, 20);

    PID_REBOOT = NewPage(this, pages, "PID_REBOOT");
    LabelReboot = NewCaptioned<TLabel>(this, PID_REBOOT, "LabelReboot",
                                       "設定を有効にするためには再起動する必要があります。", 24, 24, 440, 20);
    cbReboot = NewCheckBox(this, PID_REBOOT, "cbReboot", "今すぐ再起動する (&R)", 24, 56, 400, 20);

    PID_COMPLETE = NewPage(this, pages, "PID_COMPLETE");
    cbExecute = NewCheckBox(this, PID_COMPLETE, "cbExecute", "プログラムを起動する (&E)", 24, 24, 400, 20);

    PID_FAILURE = NewPage(this, pages, "PID_FAILURE");
    LabelFailure =
        NewCaptioned<TLabel>(this, PID_FAILURE, "LabelFailure", "インストールを中断しました。", 24, 24, 440, 20);
    LabelFailureReason = NewCaptioned<TLabel>(this, PID_FAILURE, "LabelFailureReason", "", 24, 56, 440, 160);
    LabelFailureReason->WordWrap = true;

    // The timer stays disabled until the install page is shown; the engine is started from its
    // tick, after OnStepFirstShown has returned, not from within the page change.
    TimerInstallExecute = new TTimer(this);
    TimerInstallExecute->Name = "TimerInstallExecute";
    TimerInstallExecute->Enabled = false;
    TimerInstallExecute->Interval = 100;
    TimerInstallExecute->OnTimer = [this](TObject* s) { TimerInstallExecuteTimer(s); };

    OnCloseQuery = [this](TObject* s, bool& CanClose) { FormCloseQuery(s, CanClose); };
    // FormCreate is called here, once every control exists, because it writes the labels and uses
    // the ProductName set above.
    FormCreate(this);
}

void TInstallWizard::FormCreate(TObject* Sender) {
    (void)Sender;
    Width = 500;
    Height = 400;
    Caption = ProductName + " のインストール";
    LabelTask->Caption = "";
    LabelStatus->Caption = "";
}

void TInstallWizard::FormCloseQuery(TObject* Sender, bool& CanClose) {
    (void)Sender;
    // The engine works on this form until it tells its end.
    if (Running) {
        CanClose = false;
        return;
    }
    // Once the wizard has finished, closing asks nothing; before that a Yes/No box decides, and
    // only Yes lets the form close.
    if (Finished) return;
    CanClose = Application->MessageBox("インストールウィザードを中断しようとしています。宜しいですか？", "確認",
                                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TInstallWizard::rbAgreeClick(TObject* Sender) {
    (void)Sender;
    SetNextEnabled(true);
}

void TInstallWizard::rbDisagreeClick(TObject* Sender) {
    (void)Sender;
    SetNextEnabled(false);
}

// Walks up from the typed folder to one that exists: with only /opt present, /opt/app/sub becomes
// /opt/app, then /opt. A relative entry such as foo/bar ends empty, since ExtractFilePath of foo
// gives nothing.
void TInstallWizard::ButtonRefClick(TObject* Sender) {
    (void)Sender;
    // The dialog opens in the proposed folder, or in the nearest folder
    // above it that exists (the proposed one is made by the install).
    AnsiString start = ExcludeTrailingPathDelimiter(edPath->Text.Trim());
    while (start.Length() > 1 && !IsFolder(start)) start = ExcludeTrailingPathDelimiter(ExtractFilePath(start));
    // An empty, relative or still missing start falls back to the home folder, or to / when there
    // is none; start[1] is the first character, since AnsiString counts from 1.
    if (start.IsEmpty() || start[1] != '/' || !IsFolder(start)) {
        const std::string home = winfs::HomeFolder();
        start = home.empty() ? AnsiString("/") : AnsiString(winfs::SystemPath(home));
    }
    TSelectFolder select;
    const char* folder = select.Execute(nullptr, "インストールフォルダの選択", IncludeTrailingPathDelimiter(start));
    // A null result leaves the typed path as it was; a chosen folder is checked only on Next.
    if (folder) edPath->Text = AnsiString(folder);
}

void TInstallWizard::TimerInstallExecuteTimer(TObject* Sender) {
    (void)Sender;
    // Switched off at once, so the engine is started on a single tick.
    TimerInstallExecute->Enabled = false;
    // A page list without the start page: the lock is still taken before
    // the first change, and a refusal ends the install untouched.
    if (TakeLock && !TakeLock()) {
        LabelTask->Caption = "インストールを開始できませんでした。";
        LabelStatus->Caption = "";
        OnInstallFailed();
        return;
    }
    // The engine frees itself (FreeOnTerminate) and the form keeps no pointer to it; it reports
    // through this form as its TInstallProgress and ends through the two callbacks.
    TInstallExecute* engine = new TInstallExecute(task_, uninstall_, directory_, softInfo_, this);
    if (EnginePause) engine->Pause = EnginePause;
    engine->SetEvents([this] { OnInstallDone(); }, [this] { OnInstallFailed(); });
    engine->FreeOnTerminate = true;
    // Running is set before Start, so the close query refuses while the engine works; Cancel stays
    // off until one of the callbacks turns it on again.
    Running = true;
    ButtonCancel->Enabled = false;
    engine->Start();
}

void TInstallWizard::SetTask(const AnsiString& Task, const AnsiString& Status) {
    LabelTask->Caption = Task;
    LabelStatus->Caption = Status;
    // The engine's steps run on the main thread, so the labels repaint only while the message
    // queue is run here.
    Application->ProcessMessages();
}

void TInstallWizard::SetStepCount(int Count) {
    ProgressBar->Max = Count;
    ProgressBar->Position = 0;
}

void TInstallWizard::StepIt() {
    ProgressBar->StepIt();
    Application->ProcessMessages();
}

void TInstallWizard::OnInstallDone() {
    Running = false;
    ButtonCancel->Enabled = true;
    // Installed: the distribution's launcher and packed Setup are done with.
    const AnsiString folder = IncludeTrailingPathDelimiter(ExtractFilePath(Application->ExeName));
    // These files sit beside the running program; the failure path keeps them, so a failed install
    // can be run again from the same distribution.
    winfs::RemoveFile((folder + "Launch.exe").std());
    winfs::RemoveFile((folder + "Setup.gz").std());
    GoNext();
}

void TInstallWizard::OnInstallFailed() {
    Running = false;
    // InstallFailed makes OnFinished keep Setup's files and skip the program start and the reboot.
    InstallFailed = true;
    ButtonCancel->Enabled = true;
    // The failure page is used when the active page list has one, and its text is built from these
    // labels in OnStepFirstShown.
    WizardStep* step = ActiveStepList ? ActiveStepList->FindStep("PID_FAILURE") : nullptr;
    if (step) {
        GoToStep(step);
        return;
    }
    // A page list without the failure page: the install page says what
    // failed, and the wizard can only be closed.
    AnsiString text = AnsiString("インストールを中断しました。") + "\r\n" + LabelTask->Caption;
    if (!LabelStatus->Caption.IsEmpty()) text = text + "\r\n" + LabelStatus->Caption;
    Application->MessageBox(text.c_str(), "", MB_OK | MB_ICONINFORMATION);
    ShowFailureButtons();
}

// Fills the page whose Id Step carries; a null Step, or an Id not listed here, does nothing.
void TInstallWizard::OnStepFirstShown(WizardStep* Step) {
    if (!Step) return;
    const AnsiString id = Step->Id;
    if (id == "PID_WELCOME") {
        MemoWelcome->Lines->Text = AnsiString(
                                       "　Tarrow インストール・ウィザードを開始します。\r\n\r\nこのインストール・ウィザードは、"
                                       "現在ご使用のコンピュータへ") +
                                   ProductName +
                                   "をインストールしようとしています。\r\n　続行する場合は、[次へ]のボタンをクリックしてください。";
    } else if (id == "PID_LICENSE") {
        reLicense->Lines->Text = license_ ? license_->Text : AnsiString();
        // Next is enabled only when rbAgree is already checked.
        SetNextEnabled(rbAgree->Checked);
    } else if (id == "PID_PATH") {
        // The default folder of the install options is expanded through the directory's macros;
        // the user may change it before Next checks it.
        edPath->Text = directory_->ExpandFolder(InstallOptions.DefaultFolder);
    } else if (id == "PID_INSTALL") {
        // The install starts on the timer's first tick, 100 ms later.
        TimerInstallExecute->Enabled = true;
    } else if (id == "PID_ICON") {
        TCreateShortcutTaskList* shortcuts = task_->CreateShortcutTaskList.get();
        // Each box is shown and checked only when the shortcut list has shortcuts in its folder;
        // with neither, GoNext passes the page at once.
        const bool desktop = shortcuts->HasShortcutsIn(DesktopFolderID);
        const bool startup = shortcuts->HasShortcutsIn(StartupFolderID);
        cbDesktop->Visible = desktop;
        cbDesktop->Checked = desktop;
        cbStartup->Visible = startup;
        cbStartup->Checked = startup;
        if (!desktop && !startup) GoNext();
    } else if (id == "PID_REBOOT") {
        cbReboot->Checked = true;
        ShowFinishButtons();
    } else if (id == "PID_COMPLETE") {
        // The offer depends only on OfferStart being non-zero; OnFinished acts on the box only
        // when it is visible.
        const bool offer = InstallOptions.OfferStart != 0;
        cbExecute->Visible = offer;
        cbExecute->Checked = offer;
        ShowFinishButtons();
    } else if (id == "PID_FAILURE") {
        // What failed, and where, as the install page showed it last.
        AnsiString reason;
        // Each line is added only when its label is set, so a failure without a status gives a
        // single line.
        if (!LabelTask->Caption.IsEmpty()) reason = AnsiString("失敗した処理: ") + LabelTask->Caption;
        if (!LabelStatus->Caption.IsEmpty()) reason = reason + "\r\n対象: " + LabelStatus->Caption;
        LabelFailureReason->Caption = reason;
        ShowFailureButtons();
    }
}

// A null result keeps the current page. The next step is also taken as null when the page list
// marks it as its end, and an Id not handled here stays.
WizardStep* TInstallWizard::GetNextStep(WizardStep* Step) {
    if (!Step) return nullptr;
    const AnsiString id = Step->Id;
    WizardStep* next = Step->Next;
    if (ActiveStepList && ActiveStepList->IsEnd(next)) next = nullptr;
    if (id == "PID_START") {
        // [インストール]: nothing is changed while another Setup changes
        // the product; the page stays for another try.
        if (TakeLock && !TakeLock()) return nullptr;
        return next;
    }
    // These two pages pass without checks; the install page is left through OnInstallDone's
    // GoNext.
    if (id == "PID_WELCOME" || id == "PID_INSTALL") return next;
    if (id == "PID_LICENSE") return rbAgree->Checked ? next : nullptr;
    if (id == "PID_PATH") {
        // The typed path is used untrimmed. Two limits apply: the path itself must be under 260
        // bytes, and every path written below it at most 255. A 250-byte folder passes the first,
        // but a 10-byte file below it needs 261 bytes and is refused.
        const AnsiString path = edPath->Text;
        if (path.IsEmpty()) {
            Application->MessageBox("パスが設定されていません", "", MB_OK | MB_ICONINFORMATION);
            return nullptr;
        }
        // Every path the install writes under the folder must fit the
        // uninstall record (255 bytes a path), or it could not be removed.
        if (path.Length() >= MaxPath || LongestInstalledPath(path) > MaxRecordedPath) {
            Application->MessageBox("パスが長すぎるため、作成できません", "", MB_OK | MB_ICONINFORMATION);
            return nullptr;
        }
        // There are no drives here: a path is absolute when it begins
        // with "/", and only an absolute one names a folder for good.
        if (path[1] != '/') {
            // The empty path was refused above, so path[1] exists here; a relative path is refused
            // with this message.
            Application->MessageBox("インストール先のパスは / で始まる絶対パスで指定してください。", "",
                                    MB_OK | MB_ICONINFORMATION);
            return nullptr;
        }
        TFileControl control;
        // A path CheckPath refuses keeps the page; no message is shown here for it.
        if (!control.CheckPath(path)) return nullptr;
        if (!IsFolder(path)) {
            // Made as a test; the install makes it for good. Every level
            // the test made goes again (deepest first), so that the install
            // finds the missing ones missing and takes them as its own.
            const AnsiString folder = ExcludeTrailingPathDelimiter(path);
            // The levels are collected deepest first: for /a/b/c with only /a there, the list is
            // /a/b/c, then /a/b. They are removed in that order, so each is empty when its turn
            // comes.
            std::vector<AnsiString> missing;
            for (AnsiString f = folder; f.Length() > 1 && !PathThere(f);
                 f = ExcludeTrailingPathDelimiter(ExtractFilePath(f)))
                missing.push_back(f);
            // Success needs both the call's result and the folder really being there afterwards.
            const bool made = directory_->CreateFolderTree(folder) && IsFolder(folder);
            for (const AnsiString& f : missing) winfs::RemoveFolder(f.std());
            if (!made) {
                Application->MessageBox("このディレクトリを作成できません。", "", MB_OK | MB_ICONINFORMATION);
                return nullptr;
            }
        }
        // The path is stored as typed; LongestInstalledPath already set it once for the measure.
        directory_->SetInstallDir(path);
        return next;
    }
    if (id == "PID_ICON") {
        // Before any shortcut is written, the missing folders above the chosen shortcuts' folders
        // are noted, so that afterwards the ones the writing made can be told from those already
        // there.
        TStringList written;
        // The folders the icons' folders are made with (a home without a
        // desktop folder) go with the install too.
        TCreateShortcutTaskList* shortcuts = task_->CreateShortcutTaskList.get();
        std::vector<AnsiString> made;
        for (TCreateShortcutTask* r = shortcuts->Head; r != shortcuts->Tail; r = r->Next) {
            if (!(cbDesktop->Checked && shortcuts->HasFolderMacro(r->Folder, DesktopFolderID)) &&
                !(cbStartup->Checked && shortcuts->HasFolderMacro(r->Folder, StartupFolderID)))
                continue;
            // The walk keeps each level's trailing delimiter and stops at the first level that
            // exists or at /; a level shared by two shortcuts is noted once.
            for (AnsiString f = directory_->ExpandFolder(r->Folder); f.Length() > 1 && !PathThere(f);
                 f = ExtractFilePath(ExcludeTrailingPathDelimiter(f)))
                if (std::find(made.begin(), made.end(), f) == made.end()) made.push_back(f);
        }
        // written collects the paths of the shortcuts actually created; a declined folder is not
        // written at all.
        if (cbDesktop->Checked) shortcuts->CreateShortcutsIn(DesktopFolderID, &written);
        if (cbStartup->Checked) shortcuts->CreateShortcutsIn(StartupFolderID, &written);
        // A noted folder goes into the record only if some shortcut was written and the folder now
        // exists, meaning the writing made it; it is listed with a trailing delimiter.
        for (const AnsiString& f : made)
            if (written.Count > 0 && PathThere(f)) written.Add(IncludeTrailingPathDelimiter(f));
        // The uninstall removes these shortcuts, and only these: a declined
        // one was never written, and a file of the user's at its place
        // stays.
        if (written.Count > 0) {
            // The record is the product's Setup.utk in its information folder, and AddWrittenFiles
            // works in a subfolder of the temporary folder. Without a temporary folder the paths
            // are only shown in a box, and Next goes on either way.
            const AnsiString record = directory_->GetInformationFolder(ProductName) + "Setup.utk";
            const AnsiString temp = directory_->GetTempFolder();
            if (temp.IsEmpty() || !TUninstallTask::AddWrittenFiles(record, written, temp + "IconRecord/"))
                Application->MessageBox(
                    (AnsiString("アイコンをアンインストール情報に登録できませんでした。") + "\r\n" + written.Text)
                        .c_str(),
                    "", MB_OK | MB_ICONINFORMATION);
        }
        return next;
    }
    return nullptr;
}

// Measures the longest path the install would write under Folder. It sets the install folder first
// so that ExpandFolder resolves under the candidate, then starts from the folder with its
// delimiter. It then takes each folder entry's expanded path, each copy of that entry's FolderID
// joined to it, and each shortcut's folder plus file name.
int TInstallWizard::LongestInstalledPath(const AnsiString& Folder) const {
    // The install folder is set for the measure; Next sets it for good.
    directory_->SetInstallDir(Folder);
    int longest = IncludeTrailingPathDelimiter(Folder).Length();
    // A copy whose FolderID matches no folder entry is not measured.
    for (TCreateFolderTask* r = task_->CreateFolderTaskList->Head; r != task_->CreateFolderTaskList->Tail;
         r = r->Next) {
        const AnsiString folder = directory_->ExpandFolder(r->Folder);
        longest = std::max(longest, folder.Length());
        for (TCopyFileTask* c = task_->CopyFileTaskList->Head; c != task_->CopyFileTaskList->Tail; c = c->Next)
            if (c->FolderID == r->FolderID) longest = std::max(longest, (folder + c->Destination).Length());
    }
    TCreateShortcutTaskList* shortcuts = task_->CreateShortcutTaskList.get();
    // Every shortcut counts here, whether or not the icon page later writes it.
    for (TCreateShortcutTask* r = shortcuts->Head; r != shortcuts->Tail; r = r->Next)
        longest = std::max(longest, (directory_->ExpandFolder(r->Folder) + r->FileName).Length());
    return longest;
}

void TInstallWizard::OnFinished(WizardStep* Step) {
    // After a failed install the distribution stays whole for another try.
    if (InstallFailed) return;
    // Once the install has succeeded, Setup's files are removed on every end page, before that
    // page's own action.
    TUninstallExe remover;
    remover.RemoveSetupFiles();
    if (!Step) return;
    const AnsiString id = Step->Id;
    if (id == "PID_COMPLETE") {
        // The program starts only when the box was offered and left checked and its expanded path
        // is not empty; its own folder becomes the working folder.
        if (!cbExecute->Visible || !cbExecute->Checked) return;
        const AnsiString program = directory_->ExpandPath(InstallOptions.Program);
        if (program.IsEmpty()) return;
        ShellExecute(nullptr, "open", program.c_str(), InstallOptions.Parameters,
                     ExtractFilePath(program).c_str(), SW_SHOWNORMAL);
    } else if (id == "PID_REBOOT") {
        // The reboot runs only when the box is still checked.
        if (cbReboot->Checked) TExitWin::ExitWindows(TExitWin::Reboot);
    }
}
