/*
 * Delete and Select all act on the rich-edit text while it has the focus, and otherwise call the
 * mail callbacks. DoExit is overridden to do nothing.
 */
#include "BodyViewerForm.h"

TBodyViewer::TBodyViewer(TComponent* Owner, TWinControl* ParentPanel, TMenuItem* EditMenu, bool ReadOnly)
    : TRichEditEx(Owner, ParentPanel, EditMenu, ReadOnly) {}

void TBodyViewer::Delete() {
    if (Focused) {
        // A read-only text stays as it is.
        if (RichEdit && !RichEdit->ReadOnly) TRichEditEx::Delete();
        return;
    }
    if (OnDeleteMails) OnDeleteMails();
}

void TBodyViewer::SelectAll() {
    if (Focused) {
        TRichEditEx::SelectAll();
        return;
    }
    if (OnSelectAllMails) OnSelectAllMails();
}

void TBodyViewer::DoExit() {}
