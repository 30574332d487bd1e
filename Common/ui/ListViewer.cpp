/*
 * Gives a list view a controller with fixed answers: items may be entered (which does nothing),
 * renaming and deletion are refused, icon work is skipped, and SetRecords rebuilds every row from
 * delimited text lines.
 */
#include "ListViewer.h"

#include "StrEdit.h"

TListViewer::TListViewer(TListView* AListView, const AnsiString& AItemName) : TListViewEx(AListView, AItemName) {}

bool TListViewer::IsAllowEnter(TListItem* Item) {
    (void)Item;
    return true;
}

void TListViewer::EnterItem(TListItem* Item) { (void)Item; }

bool TListViewer::IsAllowRename(TListItem* Item) {
    (void)Item;
    return false;
}

bool TListViewer::IsAllowItemCaption(const AnsiString& Text) {
    (void)Text;
    return false;
}

void TListViewer::RenameItem(TListItem* Item, const AnsiString& Text) {
    (void)Item;
    (void)Text;
}

void TListViewer::RenameSubItem(TListItem* Item, int SubItemIndex, const AnsiString& Text) {
    (void)Item;
    (void)SubItemIndex;
    (void)Text;
}

bool TListViewer::IsAllowDelete(TListItem* Item) {
    (void)Item;
    return false;
}

void TListViewer::UpdateItemIcons() {}

void TListViewer::AddIcons(TImageList* Images) { (void)Images; }

void TListViewer::SetRecords(TStrings* Lines, const AnsiString& Delimiter) {
    TStrEdit edit;
    TStringList pieces;
    TListItems* items = ListView->Items;
    // BeginUpdate and EndUpdate bracket the clear and the adds so the list view repaints once, not
    // once per row.
    items->BeginUpdate();
    items->Clear();
    for (int i = 0; i < Lines->Count; ++i) {
        edit.Split(Lines->Strings[i], Delimiter, false, &pieces);
        TListItem* item = items->Add();
        item->Caption = pieces.Strings[0];
        // Pieces after the first become sub-items in order, so "a|b|c" split at "|" gives caption
        // "a" and sub-items "b" and "c".
        for (int j = 1; j < pieces.Count; ++j) item->SubItems->Add(pieces.Strings[j]);
    }
    items->EndUpdate();
}
