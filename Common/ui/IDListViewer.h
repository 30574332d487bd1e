// TIDListViewer: the read-only identifier list (account list, send list,
// search results): no renaming.
#pragma once
#include "IDListView.h"

class TIDListViewer : public TIDListView {
public:
    TIDListViewer(TListView* AListView, const AnsiString& AItemName);
    AnsiString ClassName() const override { return "TIDListViewer"; }

    void RenameID(const AnsiString& ID, const AnsiString& NewCaption) override;
    void RenameSubItemID(const AnsiString& ID, int SubItemIndex, const AnsiString& Text) override;
};
