/*
 * Passes an ID chosen in the result list to the OnChosen callback given at construction.
 */
#include "IDLVSearchResult.h"

TIDLVSearchResult::TIDLVSearchResult(TListView* AListView, TResultChosenEvent AOnChosen,
                                     const AnsiString& AItemName)
    : TIDListViewer(AListView, AItemName), OnChosen(std::move(AOnChosen)) {}

// With no callback, the choice is dropped.
void TIDLVSearchResult::EnterID(const AnsiString& ID) {
    if (OnChosen) OnChosen(ID);
}
