/*
 * Builds the template editor window in code, wires its menu and form events, and runs the open,
 * save and close cycle around a rich-text editor that FormCreate makes. OpenNew and OpenEdit set
 * the identifier and the three callbacks before they show the window. Store hands OnSave a copy of
 * the identifier and takes it back only when the save succeeds. On close the callbacks are taken
 * out before they run, OnFreed is told, and the form frees itself. The destructor calls OnFreed
 * only when FormClose has not already used it.
 */
#include "TemplateEditorForm.h"

#include "DialogButtons.h"
#include "Forms.h"
#include "RichEditExForm.h"
#include "UnitDM.h"
#include "VirtualKeys.h"

TTemplateEditor::TTemplateEditor(TComponent* AOwner) : TForm(AOwner) {
    // No name: several editors are open at once under one owner.
    Position = poScreenCenter;
    KeyPreview = true;
    ClientWidth = 520;
    ClientHeight = 380;

    MainMenu1 = new TMainMenu(this);
    MainMenu1->Name = "MainMenu1";
    File1 = NewMenuItem(this, MainMenu1->Items, "File1", "ファイル(&F)");
    MSaveAs = NewMenuItem(this, File1, "MSaveAs", "名前をつけて保存(&A)...", [this](TObject* s) { MSaveAsClick(s); });
    NewMenuItem(this, File1, "N1", "-");
    MClose = NewMenuItem(this, File1, "MClose", "閉じる(&C)", [this](TObject* s) { MCloseClick(s); });
    Edit1 = NewMenuItem(this, MainMenu1->Items, "Edit1", "編集(&E)");
    Menu = MainMenu1;

    StatusBar1 = NewStatusBar(this, this, "StatusBar1");

    PanelMain = NewAlignedPanel(this, this, "PanelMain", alClient);

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
    // The handlers are assigned before DoCreate, which raises OnCreate, so Editor exists once the
    // constructor returns and OpenNew or OpenEdit can use it.
    DoCreate();
}

TTemplateEditor::~TTemplateEditor() {
    BeforeDestruction();
    if (OnFreed) OnFreed(this);
}

void TTemplateEditor::FormCreate(TObject* Sender) {
    (void)Sender;
    Editor = new TRichEditEx(this, PanelMain, Edit1, false);
    // Without the data module the editor falls back to size 10.
    Editor->SetFontSize(DM ? DM->FontSize : 10);
}

void TTemplateEditor::FormDestroy(TObject* Sender) {
    (void)Sender;
    delete Editor;
    Editor = nullptr;
}

void TTemplateEditor::OpenNew(const AnsiString& ID, TSaveEvent AOnSave, TIDEvent AOnEditEnded,
                              TIDEvent AOnRefresh) {
    TemplateID = ID;
    OnSave = std::move(AOnSave);
    OnEditEnded = std::move(AOnEditEnded);
    OnRefresh = std::move(AOnRefresh);
    Caption = "テンプレートの新規作成";
    Editor->SetText("");
    Show();
}

void TTemplateEditor::OpenEdit(const AnsiString& ID, const AnsiString& Text, TSaveEvent AOnSave,
                               TIDEvent AOnEditEnded, TIDEvent AOnRefresh) {
    TemplateID = ID;
    OnSave = std::move(AOnSave);
    OnEditEnded = std::move(AOnEditEnded);
    OnRefresh = std::move(AOnRefresh);
    Caption = "テンプレートの編集";
    Editor->SetText(Text);
    Show();
}

bool TTemplateEditor::Store() {
    if (!OnSave) return false;
    // A copy: the callback may fill in the identifier of a new template.
    AnsiString id = TemplateID;
    // When the save fails, TemplateID and the modified flag stay as they were, so the close query
    // keeps asking.
    if (!OnSave(id, Editor->GetText())) return false;
    TemplateID = id;
    // Clearing the flag lets a later close go through without asking to save again.
    Editor->ClearModified();
    return true;
}

void TTemplateEditor::MSaveAsClick(TObject* Sender) {
    (void)Sender;
    // The result is ignored here; a failed save keeps the text marked as modified.
    Store();
}

void TTemplateEditor::FormCloseQuery(TObject* Sender, bool& CanClose) {
    (void)Sender;
    CanClose = true;
    // Unmodified text closes without asking.
    if (!Editor->IsModified()) return;
    const int answer =
        Application->MessageBox("内容が変更されています。保存しますか？", "", MB_YESNOCANCEL | MB_ICONQUESTION);
    // Closes only once the text is stored: a cancelled name or a failed
    // write leaves the window open with the text.
    if (answer == IDCANCEL) CanClose = false;
    else if (answer == IDYES) CanClose = Store();
}

void TTemplateEditor::FormClose(TObject* Sender, TCloseAction& Action) {
    (void)Sender;
    // Callbacks are dropped before they run: an editor reports its end once.
    TIDEvent ended = std::move(OnEditEnded), refresh = std::move(OnRefresh);
    // This also empties OnSave, so nothing that happens after the close can store through the
    // owner.
    Detach();
    // OnEditEnded runs before OnRefresh, and both get the final identifier, which for a new
    // template is the one that Store filled in.
    if (ended) ended(TemplateID);
    if (refresh) refresh(TemplateID);
    if (OnFreed) {
        auto freed = std::move(OnFreed);
        // Clearing OnFreed before the call keeps the destructor from reporting the same editor a
        // second time.
        OnFreed = nullptr;
        freed(this);
    }
    // The form frees itself after this, so the owner must not use its pointer once OnFreed has
    // run.
    Action = caFree;
}

void TTemplateEditor::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Sender;
    (void)Shift;
    // Escape goes through the normal close, so the unsaved-changes question still applies.
    CloseOnEscape(this, Key);
}

void TTemplateEditor::MCloseClick(TObject* Sender) {
    (void)Sender;
    Close();
}

// After this, a save or close reaches no owner code, while OnFreed still fires.
void TTemplateEditor::Detach() {
    OnSave = nullptr;
    OnEditEnded = nullptr;
    OnRefresh = nullptr;
}
