/*
 * Operations that walk a list box's items by index and read or set each item's Selected flag.
 * MoveUp and MoveDown move each selected item by one place through moveItem, which exchanges the
 * items and moves the selection with them.
 */
#include "ListBoxEx.h"

#include "StdCtrls.h"

int TListBoxEx::GetSelCount(TListBox* ListBox) {
    int n = 0;
    for (int i = 0; i < ListBox->Items->Count; ++i)
        if (ListBox->Selected[i]) ++n;
    return n;
}

bool TListBoxEx::IsSelected(TListBox* ListBox) { return FirstSelectedIndex(ListBox) >= 0; }

int TListBoxEx::FirstSelectedIndex(TListBox* ListBox) {
    for (int i = 0; i < ListBox->Items->Count; ++i)
        if (ListBox->Selected[i]) return i;
    return -1;
}

int TListBoxEx::LastSelectedIndex(TListBox* ListBox) {
    for (int i = ListBox->Items->Count - 1; i >= 0; --i)
        if (ListBox->Selected[i]) return i;
    return -1;
}

void TListBoxEx::GetSelectedStrings(TListBox* ListBox, TStrings* List) {
    for (int i = 0; i < ListBox->Items->Count; ++i)
        if (ListBox->Selected[i]) List->Add(ListBox->Items->Strings[i]);
}

namespace {

// Exchanges the selected item at i with the one at j and selects j; the
// companion's lines first, so that a companion too short to follow leaves
// both lists as they were.
void moveItem(TListBox* box, TStrings* companion, int i, int j) {
    // Selection is set on both indexes explicitly, so it follows the moved item whatever Exchange
    // does with it.
    try {
        if (companion) companion->Exchange(i, j);
        box->Items->Exchange(i, j);
        box->Selected[i] = false;
        box->Selected[j] = true;
    } catch (const Exception&) {
    }
}

}  // namespace

void TListBoxEx::MoveUp(TListBox* ListBox, TStrings* Companion) {
    int first = FirstSelectedIndex(ListBox);
    // first == 0 means the selection touches the top, and -1 means nothing is selected; both leave
    // the list as it is.
    if (first <= 0) return;
    // Top-down order: the item moved into slot i is unselected, so the scan goes on at i + 1.
    // Scanning bottom-up instead would find a moved item again at i - 1 and move it a second time.
    for (int i = 0; i < ListBox->Items->Count; ++i)
        if (ListBox->Selected[i]) moveItem(ListBox, Companion, i, i - 1);
}

void TListBoxEx::MoveDown(TListBox* ListBox, TStrings* Companion) {
    int last = LastSelectedIndex(ListBox);
    int count = ListBox->Items->Count;
    // A selection that touches the bottom, or no selection at all, leaves the list as it is.
    if (last < 0 || last == count - 1) return;
    // Bottom-up order, for the same reason as the top-down order in MoveUp.
    for (int i = count - 1; i >= 0; --i)
        if (ListBox->Selected[i]) moveItem(ListBox, Companion, i, i + 1);
}

void TListBoxEx::SelectAll(TListBox* ListBox, bool Flag) {
    for (int i = 0; i < ListBox->Items->Count; ++i) ListBox->Selected[i] = Flag;
}
