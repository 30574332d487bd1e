/*
 * Passes list changes and Enter or a double click to the owner's optional callbacks; with no
 * callback set, nothing happens.
 */
#include "LVParamEditor.h"

TLVParamEditor::TLVParamEditor(TListView* AListView, const AnsiString& AItemName)
    : TListViewer(AListView, AItemName) {
    // Header clicks therefore do not call SetSortMode.
    SortEnabled = false;
}

void TLVParamEditor::ListViewChange(TObject* Sender, TListItem* Item, TItemChange Change) {
    (void)Sender;
    (void)Item;
    (void)Change;
    if (OnSelect) OnSelect(ListView->Selected != nullptr);
}

void TLVParamEditor::EnterItem(TListItem* Item) {
    (void)Item;
    if (OnOpen) OnOpen();
}
