/*
 * Keeps each row's target in Mapping, indexed by row number and not tied to the list items. The
 * selection methods turn the selected item into its row index and go through GetMapping and
 * SetMapping.
 */
#include "LVFieldList.h"

TLVFieldList::TLVFieldList(TListView* AListView, std::function<void(int Current)> AOnChoose,
                           const AnsiString& AItemName)
    : TListViewer(AListView, AItemName), OnChoose(std::move(AOnChoose)) {}

void TLVFieldList::ResetMapping() { Mapping.clear(); }

void TLVFieldList::SetSelectedMapping(int Target) {
    TListItem* item = ListView ? static_cast<TListItem*>(ListView->Selected) : nullptr;
    if (item) SetMapping(item->Index, Target);
}

int TLVFieldList::GetSelectedMapping() {
    TListItem* item = ListView ? static_cast<TListItem*>(ListView->Selected) : nullptr;
    return item ? GetMapping(item->Index) : -1;
}

int TLVFieldList::GetMapping(int Row) const {
    if (Row < 0 || Row >= static_cast<int>(Mapping.size())) return -1;
    return Mapping[Row];
}

void TLVFieldList::SetMapping(int Row, int Target) {
    if (Row < 0) return;
    if (Row >= static_cast<int>(Mapping.size())) {
        // Unassigning a row beyond the end changes nothing and does not grow the vector.
        if (Target < 0) return;
        // For example, SetMapping(5, 2) with three entries resizes to six: rows 3 and 4 become -1
        // and row 5 becomes 2.
        Mapping.resize(Row + 1, -1);
    }
    // Any negative target is stored as -1.
    Mapping[Row] = Target < 0 ? -1 : Target;
}

bool TLVFieldList::HasAssignment(int RowCount) const {
    for (int row = 0; row < RowCount && row < static_cast<int>(Mapping.size()); ++row)
        if (Mapping[row] >= 0) return true;
    return false;
}

void TLVFieldList::EnterItem(TListItem* Item) {
    (void)Item;
    // OnChoose receives -1 when no row is selected.
    if (OnChoose) OnChoose(GetSelectedMapping());
}
