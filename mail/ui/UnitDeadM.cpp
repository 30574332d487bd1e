/*
 * Builds the dead-mail manager window in code and keeps two string lists: List, which the list
 * editor edits, and saved_, which holds the lines as read or as last written. FormCreate reads the
 * list file. When the read fails it reports the reason, disables the editor panel and the drop
 * button, and leaves Loaded false so that nothing is ever written. FormDestroy calls SaveList,
 * which copies the editor's lines into List, writes them only when they differ from saved_, and
 * updates saved_ after a successful write. The drop window runs modally and adds addresses
 * straight into the editor's list box.
 */
#include "UnitDeadM.h"

#include "DeadList.h"
#include "DialogButtons.h"
#include "MailListEditorForm.h"
#include "MainWindowLink.h"
#include "UnitDropWindow.h"

TDeadManager::TDeadManager(TComponent* AOwner) : TForm(AOwner) {
    Caption = "DeadManager";
    Position = poScreenCenter;
    KeyPreview = true;
    ClientWidth = 440;
    ClientHeight = 400;
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };

    StatusBar = NewStatusBar(this, this, "StatusBar");

    PanelBottom = NewPanel(this, this, "PanelBottom");
    PanelBottom->Top = 340;
    PanelBottom->Height = 41;
    PanelBottom->Align = alBottom;
    ButtonHelp = NewButton(this, PanelBottom, "ButtonHelp", "ヘルプ(&H)", 270, 8, 75);
    ButtonClose = NewButton(this, PanelBottom, "ButtonClose", "閉じる(&C)", 353, 8, 75);
    // Right anchors keep both buttons against the right edge when the window is resized.
    ButtonHelp->Anchors = TAnchors() << akTop << akRight;
    ButtonClose->Anchors = TAnchors() << akTop << akRight;
    ButtonHelp->OnClick = [this](TObject* s) { ButtonHelpClick(s); };
    ButtonClose->OnClick = [this](TObject* s) { ButtonCloseClick(s); };

    PanelDrop = NewPanel(this, this, "PanelDrop");
    PanelDrop->Top = 300;
    PanelDrop->Height = 40;
    PanelDrop->Align = alBottom;
    ButtonDropWin = NewButton(this, PanelDrop, "ButtonDropWin", "ドロップ・ウィンドウ(&W)", 8, 8, 424, 28);
    ButtonDropWin->OnClick = [this](TObject* s) { ButtonDropWinClick(s); };
    PanelDrop->OnResize = [this](TObject* s) { PanelDropResize(s); };

    PanelList = NewAlignedPanel(this, this, "PanelList", alClient);

    DoCreate();
    // Sizes the drop button once after creation: a ClientWidth of 440 minus 2 × Left of 8 gives
    // 424.
    PanelDropResize(PanelDrop);
}

TDeadManager::~TDeadManager() { BeforeDestruction(); }

bool TDeadManager::LoadList(TStrings* AList, AnsiString& Error) { return LoadDeadList(AList, Error); }

bool TDeadManager::SaveList() {
    // A list that was never read is never written, so a file that could not be read is left
    // untouched.
    if (!Loaded || !Editor) return false;
    Editor->GetList(List);
    // When the text is unchanged, SaveList reports success without touching the file.
    if (List->Text == saved_->Text) return true;
    AnsiString error;
    if (!SaveDeadList(List, error)) {
        AnsiString text = error + "\n変更したデッドメールリストは保存されていません。";
        Application->MessageBox(text.c_str(), "", MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // After a successful write, a later SaveList with the same lines writes nothing.
    saved_->Assign(List);
    return true;
}

void TDeadManager::FormCreate(TObject* Sender) {
    (void)Sender;
    Caption = "デッドメール・マネージャ";
    FileName = DeadListFileName();
    List = new TStringList();
    saved_ = new TStringList();
    AnsiString error;
    Loaded = LoadList(List, error);
    // saved_ stays empty when the read fails, but Loaded blocks any write in that case.
    if (Loaded) saved_->Assign(List);
    // The editor is created even when the read fails, so the window can still be shown, disabled.
    Editor = new TMailListEditor(this, PanelList, "メールアドレス", List, true);
    if (!Loaded) {
        AnsiString text = error + "\nデッドメールリストを変更できません。このファイルは書き換えません。";
        Application->MessageBox(text.c_str(), "", MB_OK | MB_ICONINFORMATION);
        Editor->PanelMain->Enabled = false;
        ButtonDropWin->Enabled = false;
        StatusBar->SimpleText = "DMList.lst を読み込めなかったため、変更できません。";
    }
}

void TDeadManager::FormDestroy(TObject* Sender) {
    (void)Sender;
    // SaveList reads from Editor, so it runs before Editor is deleted; Editor is deleted before
    // List, the list it was given.
    SaveList();
    delete Editor;
    Editor = nullptr;
    delete List;
    List = nullptr;
    delete saved_;
    saved_ = nullptr;
}

void TDeadManager::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Sender;
    (void)Shift;
    CloseOnEscape(this, Key);
}

void TDeadManager::PanelDropResize(TObject* Sender) {
    (void)Sender;
    // The button fills the panel, with equal margins on both sides.
    ButtonDropWin->Width = PanelDrop->ClientWidth - 2 * ButtonDropWin->Left;
}

void TDeadManager::ButtonDropWinClick(TObject* Sender) {
    (void)Sender;
    if (!Loaded || !Editor) return;
    TDropWindow* drop = new TDropWindow(this, Editor->ListBox);
    // The drop window is deleted whether ShowModal returns or throws, and the exception is
    // rethrown.
    try {
        drop->ShowModal();
    } catch (...) {
        delete drop;
        throw;
    }
    delete drop;
    // The drop window added items to the list box directly, so the editor's buttons are refreshed
    // to match.
    Editor->UpdateButtons();
}

void TDeadManager::ButtonHelpClick(TObject* Sender) {
    (void)Sender;
    MainWindowLink()->ShowHelp("sc_deadmanager.htm");
}

void TDeadManager::ButtonCloseClick(TObject* Sender) {
    (void)Sender;
    Close();
}
