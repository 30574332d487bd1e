/*
 * Builds a hidden form whose rich edit is moved onto a host's control, and whose six edit commands
 * go into the host's edit menu and the rich edit's context menu. The constructor wires the
 * handlers and reparents the rich edit, then calls DoCreate, which runs FormCreate to build the
 * menu items. Free notifications make whichever menu or item is freed first be forgotten. Text
 * changes set Modified; SetText and SetFontSize reset or keep it. On destruction FormDestroy moves
 * the rich edit back and the edit menu's click handler is removed.
 */
#include "RichEditExForm.h"

#include "Forms.h"

TRichEditEx::TRichEditEx(TComponent* AOwner, TWinControl* AParent, TMenuItem* AEditMenu, bool ReadOnly)
    : TForm(AOwner) {
    Caption = "RichEditEx";
    PopupMenu = new TPopupMenu(this);
    PopupMenu->Name = "PopupMenu";
    PopupMenu->OnPopup = [this](TObject* Sender) { PopupMenuPopup(Sender); };
    RichEdit = new TRichEdit(this);
    RichEdit->Name = "RichEdit";
    RichEdit->Text = "";
    RichEdit->ScrollBars = ssVertical;
    RichEdit->PopupMenu = PopupMenu;
    // Parented to the form first; it moves to the host's control further down, once the handlers
    // are wired.
    RichEdit->Parent = this;
    RichEdit->OnChange = [this](TObject* Sender) { RichEditChange(Sender); };
    RichEdit->OnEnter = [this](TObject* Sender) { RichEditEnter(Sender); };
    RichEdit->OnExit = [this](TObject* Sender) { RichEditExit(Sender); };
    RichEdit->OnKeyDown = [this](TObject* Sender, WORD& Key, TShiftState Shift) { RichEditKeyDown(Sender, Key, Shift); };
    RichEdit->OnKeyPress = [this](TObject* Sender, char& Key) { RichEditKeyPress(Sender, Key); };
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
    Focused = false;

    RichEdit->Parent = AParent;
    RichEdit->Align = alClient;
    if (ReadOnly) RichEdit->ReadOnly = true;
    EditMenu = AEditMenu;
    if (EditMenu) {
        // Lets Notification clear EditMenu if the host frees its menu before this form.
        EditMenu->FreeNotification(this);
        // Replaces whatever click handler the menu had; the destructor sets it back to nullptr,
        // because the lambda captures this.
        EditMenu->OnClick = [this](TObject* Sender) { UpdateEditMenu(Sender); };
    }
    // Cleared after all set-up, so nothing done during construction counts as an edit.
    Modified = false;
    // DoCreate fires OnCreate, so FormCreate runs here, after EditMenu and ReadOnly are set;
    // addCommands reads both.
    DoCreate();
}

TRichEditEx::~TRichEditEx() {
    // Called while EditMenu and RichEdit are still set; the menu's handler is detached afterwards
    // because its lambda captures this.
    BeforeDestruction();
    if (EditMenu) {
        EditMenu->OnClick = nullptr;
        EditMenu->RemoveFreeNotification(this);
    }
}

void TRichEditEx::Notification(TComponent* AComponent, TOperation Operation) {
    TForm::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    // Whatever goes first (the host's parent control with the rich edit,
    // the host's edit menu with the items in it) is forgotten here.
    TMenuItem** items[] = {&EditMenu,  &MenuUndo,  &MenuCut,   &MenuCopy,   &MenuPaste,   &MenuDelete,
                           &MenuSelectAll, &PopupUndo, &PopupCut, &PopupCopy, &PopupPaste, &PopupDelete,
                           &PopupSelectAll};
    for (TMenuItem** item : items)
        if (*item == AComponent) *item = nullptr;
    if (AComponent == RichEdit) RichEdit = nullptr;
    if (AComponent == PopupMenu) PopupMenu = nullptr;
}

void TRichEditEx::addCommands(TMenuItem* parent, TMenuItem* TRichEditEx::*const fields[6], const char* prefix,
                              bool shortcuts) {
    struct Command {
        const char* name;
        const char* caption;
        WORD key;
        void (TRichEditEx::*action)();
        bool separatorBefore;
        bool editing;  // hidden when read-only
    };
    // Rows in menu order; separatorBefore gives Undo, -, Cut, Copy, Paste, -, Delete, -,
    // SelectAll.
    static const Command commands[6] = {
        {"Undo", "元に戻す(&U)", 'Z', &TRichEditEx::Undo, false, false},
        {"Cut", "切り取り(&T)", 'X', &TRichEditEx::Cut, true, true},
        {"Copy", "コピー(&C)", 'C', &TRichEditEx::Copy, false, false},
        {"Paste", "貼り付け(&P)", 'V', &TRichEditEx::Paste, false, true},
        {"Delete", "削除(&D)", 'D', &TRichEditEx::Delete, true, false},
        {"SelectAll", "すべて選択(&A)", 'A', &TRichEditEx::SelectAll, true, false},
    };
    // Read once, when the items are made, so hiding Cut and Paste does not follow later changes of
    // ReadOnly.
    bool readOnly = RichEdit && RichEdit->ReadOnly;
    for (int i = 0; i < 6; ++i) {
        const Command& c = commands[i];
        if (c.separatorBefore) {
            auto* line = new TMenuItem(this);
            line->Caption = "-";
            parent->Add(line);
        }
        auto* item = new TMenuItem(this);
        item->Name = AnsiString(prefix) + c.name;
        item->Caption = c.caption;
        // Only the edit menu gets Ctrl shortcuts, e.g. 'Z' gives Ctrl+Z for Undo; the popup items
        // carry none.
        if (shortcuts) item->ShortCut = ::ShortCut(c.key, TShiftState() << ssCtrl);
        if (c.editing && readOnly) item->Visible = false;
        auto action = c.action;
        item->OnClick = [this, action](TObject*) { (this->*action)(); };
        parent->Add(item);
        // fields[i] must name the item for commands[i], so both arrays in FormCreate keep the
        // table's order.
        this->*fields[i] = item;
    }
}

void TRichEditEx::FormCreate(TObject* Sender) {
    (void)Sender;
    static TMenuItem* TRichEditEx::*const menuFields[6] = {&TRichEditEx::MenuUndo,   &TRichEditEx::MenuCut,
                                                           &TRichEditEx::MenuCopy,   &TRichEditEx::MenuPaste,
                                                           &TRichEditEx::MenuDelete, &TRichEditEx::MenuSelectAll};
    static TMenuItem* TRichEditEx::*const popupFields[6] = {&TRichEditEx::PopupUndo,   &TRichEditEx::PopupCut,
                                                            &TRichEditEx::PopupCopy,   &TRichEditEx::PopupPaste,
                                                            &TRichEditEx::PopupDelete, &TRichEditEx::PopupSelectAll};
    // If building the items throws, a message box is shown and creation goes on with whatever
    // items exist.
    try {
        if (EditMenu) addCommands(EditMenu, menuFields, "Menu", true);
        addCommands(PopupMenu->Items, popupFields, "Popup", false);
    } catch (const Exception&) {
        Application->MessageBox("フォームが自動生成されている可能性があります。", "", MB_OK | MB_ICONINFORMATION);
    }
}

void TRichEditEx::FormDestroy(TObject* Sender) {
    (void)Sender;
    try {
        // Moves the rich edit back from the host's control; any exception is swallowed so
        // destruction continues.
        if (RichEdit) RichEdit->Parent = this;
    } catch (...) {
    }
}

void TRichEditEx::RichEditChange(TObject* Sender) {
    (void)Sender;
    // Set by every change, including SetSelText and commands such as Paste; SetText clears it
    // after its own change and SetFontSize puts back the earlier value.
    Modified = true;
}

void TRichEditEx::RichEditEnter(TObject* Sender) {
    (void)Sender;
    Focused = true;
    DoEnter();
}

void TRichEditEx::RichEditExit(TObject* Sender) {
    (void)Sender;
    Focused = false;
    DoExit();
}

void TRichEditEx::RichEditKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Sender;
    (void)Key;
    (void)Shift;
}

void TRichEditEx::RichEditKeyPress(TObject* Sender, char& Key) {
    (void)Sender;
    (void)Key;
}

void TRichEditEx::RichEditSelectionChange(TObject* Sender) { (void)Sender; }

void TRichEditEx::PopupMenuPopup(TObject* Sender) {
    (void)Sender;
    // Only the selection commands follow the selection; Undo, Paste and SelectAll stay as they
    // are. A missing rich edit counts as nothing selected.
    bool selected = RichEdit && !RichEdit->SelText.IsEmpty();
    for (TMenuItem* item : {PopupCut, PopupCopy, PopupDelete})
        if (item) item->Enabled = selected;
}

void TRichEditEx::Undo() { RichEdit->Undo(); }

void TRichEditEx::Cut() { RichEdit->CutToClipboard(); }

void TRichEditEx::Copy() { RichEdit->CopyToClipboard(); }

void TRichEditEx::Paste() { RichEdit->PasteFromClipboard(); }

// An empty selection text removes the selected text; with no selection nothing changes.
void TRichEditEx::Delete() { RichEdit->SelText = ""; }

void TRichEditEx::SelectAll() { RichEdit->SelectAll(); }

void TRichEditEx::DoEnter() {}

void TRichEditEx::DoExit() {}

void TRichEditEx::UpdateEditMenu(TObject* Sender) {
    (void)Sender;
    EnableSelectionMenu(RichEdit && !RichEdit->SelText.IsEmpty());
}

void TRichEditEx::EnableSelectionMenu(bool flag) {
    if (!EditMenu) return;
    for (TMenuItem* item : {MenuCut, MenuCopy, MenuDelete})
        if (item) item->Enabled = flag;
}

void TRichEditEx::SetText(const AnsiString& text) {
    RichEdit->Text = text;
    // Reset after the assignment, since any OnChange it raises sets Modified.
    Modified = false;
}

AnsiString TRichEditEx::GetText() { return RichEdit->Text; }

void TRichEditEx::SetSelText(const AnsiString& text) { RichEdit->SelText = text; }

void TRichEditEx::SetFontSize(int size) {
    // Keeps the flag across the change, so an OnChange raised by the font change is not taken as
    // an edit.
    bool was = Modified;
    RichEdit->Font->Size = size;
    Modified = was;
}
