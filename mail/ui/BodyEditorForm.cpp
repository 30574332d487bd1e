/*
 * Routes the mail editor's edit commands to either the subject edit or the rich-edit body
 * according to FocusMode. The subject's OnEnter and OnExit and the body's DoEnter and DoExit keep
 * FocusMode current. A free notification on the subject edit clears EDSubject if that edit is
 * destroyed first, so commands aimed at it then do nothing. Each command tries a focused, existing
 * subject first, then the body; FocusNone does nothing.
 */
#include "BodyEditorForm.h"

TBodyEditor::TBodyEditor(TComponent* Owner, TWinControl* ParentPanel, TMenuItem* EditMenu, bool ReadOnly,
                         TEdit* SubjectEdit)
    : TRichEditEx(Owner, ParentPanel, EditMenu, ReadOnly), EDSubject(SubjectEdit) {
    FocusMode = FocusNone;
    if (EDSubject) {
        // Pairs with Notification below. Without it, EDSubject could dangle after the subject edit
        // is freed.
        EDSubject->FreeNotification(this);
        EDSubject->OnEnter = [this](TObject*) { FocusMode = FocusSubject; };
        EDSubject->OnExit = [this](TObject*) { FocusMode = FocusNone; };
    }
}

TBodyEditor::~TBodyEditor() {
    if (EDSubject) {
        // The handlers capture this, so they are cleared before this object goes away.
        EDSubject->OnEnter = nullptr;
        EDSubject->OnExit = nullptr;
        EDSubject->RemoveFreeNotification(this);
    }
}

void TBodyEditor::Notification(TComponent* AComponent, TOperation Operation) {
    TRichEditEx::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == EDSubject) {
        EDSubject = nullptr;
        // A command aimed at a destroyed subject must not fall through to anything.
        if (FocusMode == FocusSubject) FocusMode = FocusNone;
    }
}

void TBodyEditor::Undo() {
    if (FocusMode == FocusSubject && EDSubject) EDSubject->Undo();
    else if (FocusMode == FocusBody) TRichEditEx::Undo();
}

void TBodyEditor::Cut() {
    if (FocusMode == FocusSubject && EDSubject) EDSubject->CutToClipboard();
    else if (FocusMode == FocusBody) TRichEditEx::Cut();
}

void TBodyEditor::Copy() {
    if (FocusMode == FocusSubject && EDSubject) EDSubject->CopyToClipboard();
    else if (FocusMode == FocusBody) TRichEditEx::Copy();
}

void TBodyEditor::Paste() {
    if (FocusMode == FocusSubject && EDSubject) EDSubject->PasteFromClipboard();
    else if (FocusMode == FocusBody) TRichEditEx::Paste();
}

void TBodyEditor::Delete() {
    if (FocusMode == FocusSubject && EDSubject) {
        // Setting SelText to "" removes the subject's selected text without touching the
        // clipboard.
        if (!EDSubject->ReadOnly) EDSubject->SelText = "";
    } else if (FocusMode == FocusBody) {
        // A read-only body (a mail that may only be looked at) stays.
        if (RichEdit && !RichEdit->ReadOnly) TRichEditEx::Delete();
    }
}

void TBodyEditor::SelectAll() {
    if (FocusMode == FocusSubject && EDSubject) EDSubject->SelectAll();
    else if (FocusMode == FocusBody) TRichEditEx::SelectAll();
}

void TBodyEditor::DoEnter() { FocusMode = FocusBody; }

void TBodyEditor::DoExit() { FocusMode = FocusNone; }

void TBodyEditor::UpdateEditMenu(TObject* Sender) {
    (void)Sender;
    bool selected = false;
    if (FocusMode == FocusSubject && EDSubject) selected = !AnsiString(EDSubject->SelText).IsEmpty();
    else if (FocusMode == FocusBody && RichEdit) selected = !AnsiString(RichEdit->SelText).IsEmpty();
    // The selection check feeds the cut, copy and delete menu states.
    EnableSelectionMenu(selected);
}
