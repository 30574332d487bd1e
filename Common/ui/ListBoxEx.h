// TListBoxEx: operations on the selection of a multi-select list box
// (each takes the list box it works on).
#pragma once
#include "Classes.h"

class TListBox;

class TListBoxEx : public TObject {
public:
    AnsiString ClassName() const override { return "TListBoxEx"; }

    int GetSelCount(TListBox* ListBox);
    // At least one item is selected.
    bool IsSelected(TListBox* ListBox);
    // -1 when nothing is selected.
    int FirstSelectedIndex(TListBox* ListBox);
    int LastSelectedIndex(TListBox* ListBox);
    // Appends the selected items' texts in list order (List is not cleared).
    void GetSelectedStrings(TListBox* ListBox, TStrings* List);
    // Moves every selected item one place up (down), keeping it selected;
    // the lines of Companion (when given) move with their items. Nothing
    // happens when nothing is selected or the selection touches the top
    // (bottom). An item that cannot be moved is left and the rest move.
    void MoveUp(TListBox* ListBox, TStrings* Companion);
    void MoveDown(TListBox* ListBox, TStrings* Companion);
    // Selects (true) or unselects (false) every item.
    void SelectAll(TListBox* ListBox, bool Flag);
};
