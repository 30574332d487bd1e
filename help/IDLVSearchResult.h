// TIDLVSearchResult: the result list of the full-text search. A row is a
// topic (its ID as the item's identifier); entering a row (Enter or a
// double click) hands its ID to OnChosen.
#pragma once
#include <functional>

#include "IDListViewer.h"

typedef std::function<void(const AnsiString& TopicID)> TResultChosenEvent;

class TIDLVSearchResult : public TIDListViewer {
public:
    TIDLVSearchResult(TListView* AListView, TResultChosenEvent AOnChosen, const AnsiString& AItemName);
    AnsiString ClassName() const override { return "TIDLVSearchResult"; }

    void EnterID(const AnsiString& ID) override;

    TResultChosenEvent OnChosen;
};
