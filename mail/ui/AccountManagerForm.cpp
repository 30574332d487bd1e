/*
 * Runs the account manager window, with its list and buttons built in code, over an in-memory
 * account set loaded from the data folder. Each account is one list row; image 0 (the starred
 * envelope) marks the account whose ID equals DM->DefaultAccountID. Button clicks go to the
 * account operations, and each change is saved as soon as it is made. Readable is false when an
 * existing file failed to load; it then blocks adding, importing and saving. The constructor sets
 * the handlers and then calls DoCreate, which runs FormCreate. FormShow corrects the default
 * before drawing, and FormDestroy saves before freeing the set and the viewer.
 */
#include "AccountManagerForm.h"

#include <QPainter>
#include <QPixmap>
#include <memory>

#include "EditAccountForm.h"
#include "FileDialogsModule.h"
#include "FileHandle.h"
#include "Forms.h"
#include "InfoBox.h"
#include "MainPaths.h"
#include "MainWindowLink.h"
#include "SysUtils.h"
#include "UnitDM.h"
#include "UnitLVMAccount.h"

TAccountManager* AccountManager = nullptr;

namespace {

// A dialog filter in "description|pattern" form, shared by the import and export dialogs so both
// offer only .kxa files.
const char* const kAccountFilter = "Corvaneアカウントファイル(*.kxa)|*.kxa";

// The marks of the list: an envelope, with a gold star in its corner for
// the default account.
QPixmap AccountMark(bool isDefault) {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(70, 90, 130), 1));
    painter.setBrush(QColor(250, 250, 245));
    painter.drawRect(QRectF(1.5, 3.5, 13, 9));
    painter.drawLine(QPointF(1.5, 3.5), QPointF(8, 9));
    painter.drawLine(QPointF(8, 9), QPointF(14.5, 3.5));
    if (isDefault) {
        const QPointF star[] = {{12, 8},  {12.9, 10.6}, {15.6, 10.6}, {13.4, 12.2}, {14.3, 14.8},
                                {12, 13.2}, {9.7, 14.8}, {10.6, 12.2}, {8.4, 10.6},  {11.1, 10.6}};
        painter.setPen(QPen(QColor(170, 110, 0), 0.8));
        painter.setBrush(QColor(255, 200, 0));
        painter.drawPolygon(star, 10);
    }
    return p;
}

// A plain information box with an empty caption, used for every message of this window.
void Info(const AnsiString& text) { Application->MessageBox(text.c_str(), "", MB_OK | MB_ICONINFORMATION); }

// Every side button sits at x=432 with width 100 and is anchored top-right, so it follows the
// right edge when the window is resized. Close and Help are re-anchored to the bottom afterwards.
TButton* AccountButton(TAccountManager* form, const char* name, const char* caption, const char* hint, int top) {
    TButton* b = NewButton(form, form, name, caption, 432, top, 100);
    b->Hint = hint;
    b->ShowHint = true;
    b->Anchors = TAnchors() << akTop << akRight;
    return b;
}

}  // namespace

TAccountManager::TAccountManager(TComponent* AOwner) : TForm(AOwner) {
    Caption = "アカウント・マネージャ";
    Position = poScreenCenter;
    KeyPreview = true;
    ClientWidth = 540;
    ClientHeight = 300;

    ILAccounts = new TImageList(this);
    ILAccounts->Name = "ILAccounts";
    // The order of these two Adds fixes the indices Refresh uses: 0 is the starred default mark
    // and 1 the plain mark.
    ILAccounts->Add(AccountMark(true));
    ILAccounts->Add(AccountMark(false));

    LVAccounts = NewReportList(this, this, "LVAccounts", 8, 26, 416, 266);
    LVAccounts->Anchors = TAnchors() << akLeft << akTop << akRight << akBottom;
    // Keeps the selected row visible while a button has the focus, so the user can see which
    // account Edit, Delete, Export or Default will act on.
    LVAccounts->HideSelection = false;
    LVAccounts->SmallImages = ILAccounts;
    {
        const struct {
            const char* caption;
            int width;
        } columns[] = {{"アカウント名", 150}, {"送信元アドレス", 100}, {"送信者名", 100}, {"SMTP", 100}};
        for (const auto& c : columns) {
            TListColumn* column = LVAccounts->Columns->Add();
            column->Caption = c.caption;
            column->Width = c.width;
        }
    }

    ButtonAdd = AccountButton(this, "ButtonAdd", "追加(&A)", "アカウントを追加します。", 26);
    ButtonEdit = AccountButton(this, "ButtonEdit", "プロパティ(&P)", "アカウントの内容を表示します。", 58);
    ButtonDel = AccountButton(this, "ButtonDel", "削除(&D)", "選択したアカウントを削除します。", 90);
    LabelA = NewLabel(this, this, "LabelA", "アカウントリスト(&L)", 8, 8);
    // Lets the label's &L mnemonic move the focus into the list.
    LabelA->FocusControl = LVAccounts;
    ButtonImp = AccountButton(this, "ButtonImp", "インポート(&I)", "アカウントをインポートします。", 134);
    ButtonExp = AccountButton(this, "ButtonExp", "エクスポート(&E)", "アカウントをエクスポートします。", 166);
    ButtonDef = AccountButton(this, "ButtonDef", "デフォルト(&F)", "選択したアカウントを既定値に設定します。", 198);
    ButtonClose = AccountButton(this, "ButtonClose", "閉じる(&C)", "この画面を閉じます。", 267);
    ButtonHelp = AccountButton(this, "ButtonHelp", "ヘルプ(&H)", "ヘルプを表示します。", 235);
    // Close and Help stay at the window's bottom when it grows, while the other buttons stay at
    // the top.
    ButtonClose->Anchors = TAnchors() << akRight << akBottom;
    ButtonHelp->Anchors = TAnchors() << akRight << akBottom;

    ButtonAdd->OnClick = [this](TObject* s) { ButtonAddClick(s); };
    ButtonEdit->OnClick = [this](TObject* s) { ButtonEditClick(s); };
    ButtonDel->OnClick = [this](TObject* s) { ButtonDelClick(s); };
    ButtonImp->OnClick = [this](TObject* s) { ButtonImpClick(s); };
    ButtonExp->OnClick = [this](TObject* s) { ButtonExpClick(s); };
    ButtonDef->OnClick = [this](TObject* s) { ButtonDefClick(s); };
    ButtonClose->OnClick = [this](TObject* s) { ButtonCloseClick(s); };
    ButtonHelp->OnClick = [this](TObject* s) { ButtonHelpClick(s); };
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
    // Fires OnCreate, and so FormCreate, only now that the handlers above are set. Viewer and
    // Accounts therefore exist before the constructor returns.
    DoCreate();
}

TAccountManager::~TAccountManager() { BeforeDestruction(); }

void TAccountManager::FormCreate(TObject* Sender) {
    (void)Sender;
    Viewer = new TLVMAccount(LVAccounts, this);
    // Without MainPaths the path is the bare file name, with no folder in front.
    AccountsPath = (MainPaths ? MainPaths->DataPath : AnsiString()) + "AccountList.dat";
    Accounts = new TAccountSetFile();
    winfs::FileStatus st;
    // A missing file is not an error: the set stays empty with Readable true, so the first save
    // creates the file.
    if (winfs::StatusOf(AccountsPath.std(), st)) {
        try {
            Accounts->LoadFromFile(AccountsPath);
        } catch (const Exception&) {
            // Whatever was read goes: a part of the accounts must not be
            // written over the whole.
            delete Accounts;
            Accounts = new TAccountSetFile();
            Readable = false;
            Info(AnsiString("アカウントファイルを読み込めません。\r\n") + AccountsPath +
                 "\r\nアカウントを追加・変更できません。このファイルは書き換えません。");
        }
    }
    // Run after loading so that Add and Import reflect Readable from the start.
    UpdateButtons();
}

void TAccountManager::FormShow(TObject* Sender) {
    (void)Sender;
    // Fixes a stale or missing default before Refresh draws the star.
    CheckDefaultAccount();
    Refresh("");
}

void TAccountManager::FormDestroy(TObject* Sender) {
    (void)Sender;
    // SaveAccounts writes nothing when Readable is false, so an unreadable file survives the
    // window's destruction.
    if (Accounts) SaveAccounts();
    delete Accounts;
    Accounts = nullptr;
    delete Viewer;
    Viewer = nullptr;
}

void TAccountManager::FormClose(TObject* Sender, TCloseAction& Action) {
    (void)Sender;
    (void)Action;
}

void TAccountManager::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Sender;
    (void)Shift;
    // Escape closes the window.
    CloseOnEscape(this, Key);
}

bool TAccountManager::HasAccounts() { return Accounts->GetSectionCount() > 0; }

bool TAccountManager::AccountExists(const AnsiString& ID) { return Accounts->ExistsSection(ID); }

void TAccountManager::GetAccountIDs(TStrings* IDs) {
    IDs->Clear();
    Accounts->GetSectionNames(IDs);
}

void TAccountManager::GetAccountNames(TComboBox* Combo, TStrings* IDs, const AnsiString& ID) {
    GetAccountIDs(IDs);
    Combo->Items->Clear();
    // Combo items and IDs line up by index, so the combo's ItemIndex i names the account
    // IDs->Strings[i].
    for (int i = 0; i < IDs->Count; ++i) Combo->Items->Add(Accounts->GetValue(IDs->Strings[i], "Name"));
    // With no accounts the combo is left without a selection.
    if (IDs->Count == 0) return;
    int index = IDs->IndexOf(ID);
    // An ID that is not in the list (for example "") falls back to the first account.
    Combo->ItemIndex = index < 0 ? 0 : index;
}

void TAccountManager::Refresh(const AnsiString& ID) {
    const AnsiString defaultID = DM ? DM->DefaultAccountID : AnsiString();
    // BeginUpdate and EndUpdate batch the clear and re-fill so the list redraws once.
    LVAccounts->Items->BeginUpdate();
    LVAccounts->Items->Clear();
    TStringList ids;
    GetAccountIDs(&ids);
    for (int i = 0; i < ids.Count; ++i) {
        const AnsiString id = ids.Strings[i];
        TStringList subItems;
        subItems.Add(Accounts->GetValue(id, "FromAddress"));
        subItems.Add(Accounts->GetValue(id, "FromName"));
        subItems.Add(Accounts->GetValue(id, "SMTP"));
        // Image 0 stars the default account and image 1 marks the rest. The account name goes in
        // the main column and the three values above go in the sub-columns.
        Viewer->AddItem(id, id == defaultID ? 0 : 1, Accounts->GetValue(id, "Name"), &subItems);
    }
    LVAccounts->Items->EndUpdate();
    // Selection is restored only after the list is rebuilt. UpdateButtons then matches the
    // selection-dependent buttons to it.
    Viewer->SelectID(ID);
    UpdateButtons();
}

void TAccountManager::CheckDefaultAccount() {
    // Accounts that could not be read say nothing about the default.
    if (!DM || !Readable) return;
    TStringList ids;
    GetAccountIDs(&ids);
    // Example: with IDs {a, b} and default "c", the default becomes "a"; with no IDs it becomes
    // "".
    if (ids.Count == 0) DM->DefaultAccountID = "";
    else if (ids.IndexOf(DM->DefaultAccountID) < 0) DM->DefaultAccountID = ids.Strings[0];
}

void TAccountManager::UpdateButtons() {
    const bool selected = LVAccounts->Selected != nullptr;
    // Default, Edit, Delete and Export need a selected row. Add and Import need only a readable
    // file.
    ButtonDef->Enabled = selected;
    ButtonEdit->Enabled = selected;
    ButtonDel->Enabled = selected;
    ButtonExp->Enabled = selected;
    ButtonAdd->Enabled = Readable;
    ButtonImp->Enabled = Readable;
}

AnsiString TAccountManager::GetSelectedID() { return Viewer->GetSelectedID(); }

AnsiString TAccountManager::NewAccount() {
    if (!Readable) return "";
    // Taken before the editor runs, so the very first account created becomes the default.
    const bool hadAccounts = HasAccounts();
    AnsiString id;
    {
        // The editor lives only in this block, so the dialog is destroyed before saving and
        // redrawing.
        std::unique_ptr<TEditAccount> editor(new TEditAccount(this, Accounts));
        id = editor->ExecuteNew();
    }
    // An empty ID means the dialog was cancelled; nothing is saved.
    if (id.IsEmpty()) return id;
    if (!hadAccounts && DM) DM->DefaultAccountID = id;
    SaveAccounts();
    Refresh(id);
    return id;
}

void TAccountManager::EditSelectedAccount() {
    // Two separate messages: one for an empty list and one for a list with nothing selected.
    if (LVAccounts->Items->Count == 0) {
        Info("アカウントが１つも登録されていません");
        return;
    }
    const AnsiString id = GetSelectedID();
    if (id.IsEmpty()) {
        Info("アカウントが選択されていません");
        return;
    }
    bool accepted;
    {
        std::unique_ptr<TEditAccount> editor(new TEditAccount(this, Accounts));
        // ExecuteEdit has already written the accepted values into Accounts; this method only
        // saves and redraws.
        accepted = editor->ExecuteEdit(id);
    }
    if (!accepted) return;
    SaveAccounts();
    Refresh(id);
}

bool TAccountManager::DeleteAccount(const AnsiString& ID) {
    Accounts->DeleteAccount(ID);
    SaveAccounts();
    UpdateButtons();
    // Runs after the deletion, so a deleted default passes to the first remaining account.
    CheckDefaultAccount();
    // Within the list's own deletion run the list removes the item itself
    // and is shown again once the run ends (TLVMAccount::DeletedIDs).
    if (!Viewer->Busy) Refresh("");
    return true;
}

void TAccountManager::ImportAccount() {
    if (!Readable) return;
    std::unique_ptr<TFileDialogs> own;
    TFileDialogs* dialogs = FileDialogsOrOwn(own);
    const AnsiString fileName =
        dialogs->OpenFile("アカウントファイルを入力して[開く]ボタンを押してください", kAccountFilter, "kxa", "");
    if (fileName.IsEmpty()) return;
    const bool hadAccounts = HasAccounts();
    // Checked field by field, added and saved; nothing changes when any
    // of that fails (the reason has been shown).
    const AnsiString id = Accounts->ImportAccount(fileName, AccountsPath);
    // An empty ID means the import was cancelled or refused, and Accounts is unchanged.
    if (id.IsEmpty()) return;
    if (!hadAccounts && DM) DM->DefaultAccountID = id;
    // No extra SaveAccounts call here, because ImportAccount was given AccountsPath.
    Refresh("");
}

// Has no Readable check; the Export button is enabled only when a row is selected.
void TAccountManager::ExportAccount() {
    std::unique_ptr<TFileDialogs> own;
    TFileDialogs* dialogs = FileDialogsOrOwn(own);
    const AnsiString fileName =
        dialogs->SaveFile("任意のファイル名を入力して[保存]ボタンを押してください", kAccountFilter, "kxa", "");
    if (fileName.IsEmpty()) return;
    Accounts->ExportAccount(GetSelectedID(), fileName);
}

bool TAccountManager::SaveAccounts() {
    // When Readable is false it returns false without a message, unlike a failed write, which is
    // reported.
    if (!Readable) return false;
    try {
        Accounts->SaveToFile(AccountsPath);
    } catch (const Exception&) {
        Info(AnsiString("アカウントファイルを保存できません。\r\n") + AccountsPath);
        return false;
    }
    return true;
}

void TAccountManager::ButtonAddClick(TObject* Sender) {
    (void)Sender;
    NewAccount();
}

void TAccountManager::ButtonEditClick(TObject* Sender) {
    (void)Sender;
    Viewer->EnterSelectedItem();
}

void TAccountManager::ButtonDelClick(TObject* Sender) {
    (void)Sender;
    // Deletion goes through the list viewer, which calls back into DeleteAccount for each removed
    // ID.
    Viewer->DeleteSelectedItems(false);
}

void TAccountManager::ButtonDefClick(TObject* Sender) {
    (void)Sender;
    const AnsiString id = GetSelectedID();
    if (id.IsEmpty()) {
        Info("デフォルトに設定するアカウントが選択されていません");
        return;
    }
    // The list is redrawn with the star on the new default, and the same row stays selected.
    if (DM) DM->DefaultAccountID = id;
    Refresh(id);
}

void TAccountManager::ButtonImpClick(TObject* Sender) {
    (void)Sender;
    ImportAccount();
}

void TAccountManager::ButtonExpClick(TObject* Sender) {
    (void)Sender;
    ExportAccount();
}

void TAccountManager::ButtonCloseClick(TObject* Sender) {
    (void)Sender;
    Close();
}

void TAccountManager::ButtonHelpClick(TObject* Sender) {
    (void)Sender;
    // Opens the help topic for this window.
    MainWindowLink()->ShowHelp("sc_accountmanager.htm");
}
