/*
 * Builds a five-page wizard that exports members to a file. The constructor creates the pages and
 * their controls in code, and registers one wizard step per page, with ids matching the page
 * names. GetNextStep checks each page before it lets the user move on. When the ID_EXPORT page
 * first appears, RunExport calls Export. Export reads the group's member table, builds every line
 * in memory from the checked fields, and then replaces the target file in a single write.
 * Exporting, Canceled and WriteFailed are shared by the export, the close query and the final
 * message.
 */
#include "ExportMemberForm.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CSVEditEx.h"
#include "CSVExportForm.h"
#include "FileControl.h"
#include "FileDialogsModule.h"
#include "FileSystem.h"
#include "Forms.h"
#include "MemberFields.h"
#include "MemberTable.h"
#include "SelectGroupForm.h"
#include "SysUtils.h"
#include "UnitMM.h"

namespace {

// Shows an information box with an empty caption and an OK button only.
void Info(const AnsiString& text) { Application->MessageBox(text.c_str(), "", MB_OK | MB_ICONINFORMATION); }

// A wizard page: its caption is its name (the tabs are not shown).
TTabSheet* NewPage(TExportMember* form, TPageControl* pages, const char* name) {
    // The page name serves as both the component name and the caption.
    return NewTabSheet(form, pages, name, name);
}

// For example, StatusText(3, 10) gives "3 / 10 件".
AnsiString StatusText(int done, int count) { return IntToStr(done) + " / " + IntToStr(count) + " 件"; }

}  // namespace

TExportMember::TExportMember(TComponent* AOwner) : TWizard(AOwner) {
    Name = "ExportMember";
    Caption = "メンバーのエクスポート";
    Position = poOwnerFormCenter;
    ClientWidth = 554;
    ClientHeight = 372;

    // The group chooser and the export options are hosted on the ID_SELGROUP and ID_FILETYPE
    // pages; the other pages get their controls here.
    TPageControl* pages = new TPageControl(this);
    pages->Name = "PageControl";
    pages->SetBounds(0, 0, 554, 280);
    pages->Parent = this;

    ID_SELGROUP = NewPage(this, pages, "ID_SELGROUP");

    ID_SELFIELD = NewPage(this, pages, "ID_SELFIELD");
    CLBFieldList = new TCheckListBox(this);
    CLBFieldList->Name = "CLBFieldList";
    CLBFieldList->SetBounds(24, 16, 498, 240);
    CLBFieldList->Parent = ID_SELFIELD;

    ID_FILETYPE = NewPage(this, pages, "ID_FILETYPE");

    ID_FILENAME = NewPage(this, pages, "ID_FILENAME");
    Label1 = NewLabel(this, ID_FILENAME, "Label1", "エクスポートするファイル名を指定してください。", 24, 24);
    EDPath = NewEdit(this, ID_FILENAME, "EDPath", 24, 52, 409, 20);
    ButtonRef = NewButton(this, ID_FILENAME, "ButtonRef", "参照(&R)", 441, 50, 81);
    ButtonRef->OnClick = [this](TObject* Sender) { ButtonRefClick(Sender); };
    Label2 = NewLabel(this, ID_FILENAME, "Label2", "[実行]ボタンを押すと、エクスポート処理を実行します。", 24, 100);

    ID_EXPORT = NewPage(this, pages, "ID_EXPORT");
    LabelStatus = NewLabel(this, ID_EXPORT, "LabelStatus", "", 24, 40);
    ProgressBar = new TProgressBar(this);
    ProgressBar->Name = "ProgressBar";
    ProgressBar->SetBounds(24, 64, 498, 17);
    ProgressBar->Step = 1;
    ProgressBar->Parent = ID_EXPORT;

    SelectGroup = new TSelectGroup(this, ID_SELGROUP, false, false, false, false, "S_KX", "");
    CSVExport = new TCSVExport(this, ID_FILETYPE);
    FillFieldList();

    // Steps are added in wizard order. Their ids are compared as strings in OnStepFirstShown and
    // GetNextStep, so they must stay equal to the page names.
    StepList->AddStep("ID_SELGROUP", "グループの選択", "エクスポートするグループを選択してください。", "",
                      "次へ(&N)");
    StepList->AddStep("ID_SELFIELD", "フィールドの選択", "エクスポートしたいフィールドにチェックをしてください。",
                      "前へ(&P)", "次へ(&N)");
    StepList->AddStep("ID_FILETYPE", "ファイル形式の選択", "エクスポートする、ファイルの形式を選択してください。",
                      "前へ(&P)", "次へ(&N)");
    StepList->AddStep("ID_FILENAME", "保存先ファイル名の設定", "エクスポートするファイル名を入力してください。",
                      "前へ(&P)", "実行(&E)");
    StepList->AddStep("ID_EXPORT", "エクスポート実行", "エクスポートを実行しています。", "", "");

    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
    OnCloseQuery = [this](TObject* Sender, bool& CanClose) { FormCloseQuery(Sender, CanClose); };
}

TExportMember::~TExportMember() { BeforeDestruction(); }

void TExportMember::FillFieldList() {
    TStringList names;
    // The list's order is the field order, so checked index f is also the column f that Export
    // reads with table.Field(i, f).
    TMemberFields::GetParamStrList(&names);
    CLBFieldList->Items->Assign(&names);
}

void TExportMember::ButtonRefClick(TObject* Sender) {
    (void)Sender;
    // When FileDialogsOrOwn fills own, that dialogs module lives only for this call.
    std::unique_ptr<TFileDialogs> own;
    TFileDialogs* dialogs = FileDialogsOrOwn(own);
    const AnsiString path = dialogs->SaveFile("保存するファイル名を入力して[保存]ボタンを押してください",
                                              "CSVファイル(*.csv)|*.csv", "csv", "");
    // A cancelled dialog returns an empty path, which leaves the edit as it was.
    if (!path.IsEmpty()) EDPath->Text = path;
}

void TExportMember::OnStepFirstShown(WizardStep* Step) {
    // Canceled is reset each time the first page first appears. The export starts as soon as its
    // page is shown.
    if (std::strcmp(Step->Id, "ID_SELGROUP") == 0) Canceled = false;
    else if (std::strcmp(Step->Id, "ID_EXPORT") == 0) RunExport();
}

// Each failed check shows its reason and returns nullptr instead of Step->Next. ID_EXPORT never
// has a next step.
WizardStep* TExportMember::GetNextStep(WizardStep* Step) {
    const char* id = Step->Id;
    if (std::strcmp(id, "ID_SELGROUP") == 0) {
        // An empty id means no group was chosen; no message is shown here.
        GroupID = SelectGroup->CheckGroup();
        if (GroupID.IsEmpty()) return nullptr;
        TMemberManager members;
        // A group with zero members is refused before any field or file is asked for.
        if (members.GetMemberCount(GroupID) == 0) {
            Info("選択されたグループにはメンバーが含まれていません。");
            return nullptr;
        }
    } else if (std::strcmp(id, "ID_SELFIELD") == 0) {
        if (!CSVExport->HasSelectedItem(CLBFieldList)) {
            Info("フィールドに１つもチェックされていません。");
            return nullptr;
        }
    } else if (std::strcmp(id, "ID_FILETYPE") == 0) {
        if (!CSVExport->IsFileTypeSelected()) {
            Info("ファイルの形式を選択してください。");
            return nullptr;
        }
    } else if (std::strcmp(id, "ID_FILENAME") == 0) {
        const AnsiString path = EDPath->Text;
        if (path.IsEmpty()) {
            Info("ファイル名が入力されていません。");
            return nullptr;
        }
        TFileControl control;
        // A failed CheckPath returns nullptr without a message from this method.
        if (!control.CheckPath(path)) return nullptr;
        if (!DirectoryExists(ExtractFilePath(path))) {
            Info("指定されたフォルダが存在しません。");
            return nullptr;
        }
    } else if (std::strcmp(id, "ID_EXPORT") == 0) {
        return nullptr;
    }
    return Step->Next;
}

void TExportMember::RunExport() {
    // While Exporting is true, FormCloseQuery refuses to close, and Cancel is greyed out, so the
    // export cannot be left midway.
    ButtonCancel->Enabled = false;
    Exporting = true;
    const bool ok = Export();
    Exporting = false;
    if (ok) {
        Info("エクスポートが正常に終了しました。");
        // Closing after success frees the wizard, through caFree in FormClose.
        Close();
        return;
    }
    // The failure was reported; the wizard can still be closed.
    ButtonCancel->Enabled = true;
    // A failed read or write was already reported by Export. Any other false result came from
    // Canceled, so only that case gets the stop message.
    if (!WriteFailed) Info("エクスポートを中断しました。");
}

bool TExportMember::Export() {
    // Reset on every run, so a previous failure does not change the final message.
    WriteFailed = false;
    ExportedCount = 0;
    TMemberManager members;
    TMemberTable table;
    if (!members.ReadTable(GroupID, table)) {
        WriteFailed = true;
        Application->MessageBox("グループのメンバーを読み込めませんでした。", "", MB_OK | MB_ICONWARNING);
        return false;
    }
    const int n = table.GetCount();
    LabelStatus->Caption = StatusText(0, n);
    ProgressBar->Max = n;
    ProgressBar->Position = 0;

    // The checked fields, asked of the list once rather than per member.
    std::vector<int> checked;
    for (int f = 0; f < CLBFieldList->Items->Count; ++f)
        if (CLBFieldList->Checked[f]) checked.push_back(f);
    std::string out;
    TStringList fields;
    auto lastPump = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
        // Canceled can only change while ProcessMessages runs below. It is checked before each
        // member.
        if (Canceled) return false;
        fields.Clear();
        for (int f : checked) fields.Add(AnsiString(table.Field(i, f)));
        out += CSVExport->BuildLine(&fields).std();
        out += "\r\n";
        // The page is brought up to date every few milliseconds, not after
        // every member.
        const auto now = std::chrono::steady_clock::now();
        // The last member always updates the page, so the label ends at n / n even when the
        // interval has not passed. With n = 1, the first pass updates it.
        if (now - lastPump >= TCSVEditEx::PumpInterval || i + 1 == n) {
            LabelStatus->Caption = StatusText(i + 1, n);
            ProgressBar->Position = i + 1;
            Application->ProcessMessages();
            lastPump = std::chrono::steady_clock::now();
        }
    }
    // Catches a cancel that arrived during the final ProcessMessages. At that point nothing has
    // been written to the file yet.
    if (Canceled) return false;
    const AnsiString path = EDPath->Text;
    // The whole output goes out in one call. A stop or an earlier error leaves the target path
    // untouched by this export.
    if (!winfs::ReplaceFileContents(path.std(), out)) {
        WriteFailed = true;
        const AnsiString text = "ファイル \"" + path + "\" に書き込めませんでした。\r\nエクスポートを中断しました。";
        Application->MessageBox(text.c_str(), "", MB_OK | MB_ICONWARNING);
        return false;
    }
    // ExportedCount stays 0 unless the file was written.
    ExportedCount = n;
    return true;
}

// Values are matched to fields by index, and any missing value becomes an empty string. For
// example, checks on fields 0 and 5 with three Values give Values[0] and "".
void TExportMember::SelectFields(TStrings* Values, TStrings* List) {
    List->Clear();
    const int count = CLBFieldList->Items->Count;
    for (int i = 0; i < count; ++i)
        if (CLBFieldList->Checked[i]) List->Add(i < Values->Count ? AnsiString(Values->Strings[i]) : AnsiString());
}

void TExportMember::FormShow(TObject* Sender) { (void)Sender; }

void TExportMember::FormClose(TObject* Sender, TCloseAction& Action) {
    TWizard::FormClose(Sender, Action);
    // Set after the base handler, so the wizard frees itself whatever the base chose.
    Action = caFree;
}

// Neither Esc nor the close box ends the wizard while the export runs.
void TExportMember::FormCloseQuery(TObject* Sender, bool& CanClose) {
    (void)Sender;
    CanClose = !Exporting;
}
