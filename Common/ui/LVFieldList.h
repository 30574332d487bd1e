// TLVFieldList: the column table of the CSV import. Each row is a column
// of the CSV file (its name, and the name of the target field assigned to
// it); Mapping holds each row's target-field index, -1 when unassigned.
// The mapping grows with the rows assigned, so a file of any number of
// columns can be assigned in full. Enter or a double click on a row asks
// OnChoose with the row's current target.
#pragma once
#include <functional>
#include <vector>

#include "ListViewer.h"

class TLVFieldList : public TListViewer {
public:
    TLVFieldList(TListView* AListView, std::function<void(int Current)> AOnChoose, const AnsiString& AItemName);
    AnsiString ClassName() const override { return "TLVFieldList"; }

    // Every row unassigned.
    void ResetMapping();
    // The selected row's target (nothing without a selected row).
    void SetSelectedMapping(int Target);
    // The selected row's target, -1 when no row is selected.
    int GetSelectedMapping();
    // A row's target, -1 when unassigned.
    int GetMapping(int Row) const;
    void SetMapping(int Row, int Target);
    // One of the first RowCount rows has a target (false for 0 rows).
    bool HasAssignment(int RowCount) const;

    void EnterItem(TListItem* Item) override;

    std::vector<int> Mapping;
    std::function<void(int Current)> OnChoose;
};
