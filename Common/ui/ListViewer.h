// TListViewer: the plain list for simple data. It opens items (doing
// nothing of its own), refuses renaming and deletion, and fills itself
// from delimited text lines.
#pragma once
#include "ListViewEx.h"

class TListViewer : public TListViewEx {
public:
    TListViewer(TListView* AListView, const AnsiString& AItemName);
    AnsiString ClassName() const override { return "TListViewer"; }

    bool IsAllowEnter(TListItem* Item) override;
    void EnterItem(TListItem* Item) override;
    bool IsAllowRename(TListItem* Item) override;
    // Never asked: renaming is refused before.
    bool IsAllowItemCaption(const AnsiString& Text) override;
    void RenameItem(TListItem* Item, const AnsiString& Text) override;
    void RenameSubItem(TListItem* Item, int SubItemIndex, const AnsiString& Text) override;
    bool IsAllowDelete(TListItem* Item) override;
    void UpdateItemIcons() override;
    void AddIcons(TImageList* Images) override;

    // Clears the list; each line split at the delimiter gives an item: the
    // first piece its caption, the others its sub-items.
    void SetRecords(TStrings* Lines, const AnsiString& Delimiter);
};
