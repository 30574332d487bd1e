// TMailListEditor: the list editor for mail addresses (the recipients
// dialog, the dead-address list). Items must pass the mail-address check;
// several addresses may be typed at once in a memo.
#pragma once
#include "ListEditorForm.h"

class TMailEdit;

class TMailListEditor : public TListEditor {
public:
    TMailListEditor(TComponent* AOwner, TWinControl* AHost, const AnsiString& AItemName, TStrings* AList,
                    bool AMultiAdd);
    ~TMailListEditor() override;
    AnsiString ClassName() const override { return "TMailListEditor"; }

    // The memo editor; on OK every line that fails the address check is
    // dropped silently, and the answer is true.
    bool InputItems(TStrings* List) override;
    // The address check; with messages they name the item
    // "メールアドレス".
    bool CheckItem(const AnsiString& Text, bool ShowMessages) override;

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);

    TMailEdit* MailEdit = nullptr;
};
