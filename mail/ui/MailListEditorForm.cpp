/*
 * Adapts the generic list editor to mail addresses. The constructor hooks the create and destroy
 * handlers before DoCreate runs them. FormCreate makes the TMailEdit that CheckItem depends on,
 * and FormDestroy frees it. InputItems runs a memo dialog over the list and then prunes the
 * failing lines, walking backwards so that a deletion never shifts a line still to be checked.
 */
#include "MailListEditorForm.h"

#include "MailEdit.h"
#include "MemoEditorForm.h"

TMailListEditor::TMailListEditor(TComponent* AOwner, TWinControl* AHost, const AnsiString& AItemName,
                                 TStrings* AList, bool AMultiAdd)
    : TListEditor(AOwner, AHost, AItemName, AList, AMultiAdd, false) {
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    DoCreate();
}

TMailListEditor::~TMailListEditor() { BeforeDestruction(); }

void TMailListEditor::FormCreate(TObject* Sender) {
    (void)Sender;
    Caption = "メールアドレス・リストの編集";
    MailEdit = new TMailEdit();
}

void TMailListEditor::FormDestroy(TObject* Sender) {
    (void)Sender;
    delete MailEdit;
    MailEdit = nullptr;
}

bool TMailListEditor::InputItems(TStrings* List) {
    TMemoEditor* dlg = new TMemoEditor(this);
    bool ok = false;
    try {
        ok = dlg->Execute(List);
    } catch (...) {
        delete dlg;
        throw;
    }
    delete dlg;
    if (!ok) return false;
    for (int i = List->Count - 1; i >= 0; --i)
        if (!CheckItem(List->Strings[i], false)) List->Delete(i);
    return true;
}

bool TMailListEditor::CheckItem(const AnsiString& Text, bool ShowMessages) {
    // Before FormCreate or after FormDestroy there is no checker, so every item is refused.
    if (!MailEdit) return false;
    return MailEdit->CheckMailAddress(Text, ShowMessages ? "メールアドレス" : "");
}
