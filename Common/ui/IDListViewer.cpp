/*
 * Read-only identifier list: in-place caption editing is turned off and both rename hooks do
 * nothing, so no rename reaches the stored objects.
 */
#include "IDListViewer.h"

TIDListViewer::TIDListViewer(TListView* AListView, const AnsiString& AItemName) : TIDListView(AListView, AItemName) {
    ListView->ReadOnly = true;
}

void TIDListViewer::RenameID(const AnsiString& ID, const AnsiString& NewCaption) {
    (void)ID;
    (void)NewCaption;
}

void TIDListViewer::RenameSubItemID(const AnsiString& ID, int SubItemIndex, const AnsiString& Text) {
    (void)ID;
    (void)SubItemIndex;
    (void)Text;
}
