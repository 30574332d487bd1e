// TLVParamEditor: the list controller of the parameter editor. It tells
// its owner whether a row is selected after every change of the list,
// and asks it to open the selected row on Enter or a double click.
// A click on a column header does not sort.
#pragma once
#include <functional>

#include "ListViewer.h"

class TLVParamEditor : public TListViewer {
public:
    TLVParamEditor(TListView* AListView, const AnsiString& AItemName);
    AnsiString ClassName() const override { return "TLVParamEditor"; }

    // The selection callback: true when a row is selected.
    std::function<void(bool Selected)> OnSelect;
    // The open callback.
    std::function<void()> OnOpen;

    void ListViewChange(TObject* Sender, TListItem* Item, TItemChange Change) override;
    void EnterItem(TListItem* Item) override;
};
