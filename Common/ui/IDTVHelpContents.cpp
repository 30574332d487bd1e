/*
 * Contents tree for help: the base loads the tree file, the tree always shows root and lines, and
 * each selected node's identifier is expanded, then forwarded to OnChange.
 */
#include "IDTVHelpContents.h"

TIDTVHelpContents::TIDTVHelpContents(TTreeView* ATreeView, const AnsiString& AItemName,
                                     const AnsiString& ATreeFileName, const AnsiString& ADataFileName, bool ASort,
                                     TContentsChangeEvent AOnChange)
    : TIDTreeViewer(ATreeView, AItemName, AnsiString(), ATreeFileName, ADataFileName, ASort),
      OnChange(std::move(AOnChange)) {
    TreeView->ShowRoot = true;
    TreeView->ShowLines = true;
}

void TIDTVHelpContents::ChangeID(const AnsiString& ID) {
    // IDExists is checked first because GetIDNode shows a message for an unknown identifier; the
    // identifier is passed on either way.
    if (IDExists(ID)) GetIDNode(ID)->Expand(false);
    if (OnChange) OnChange(ID);
}

void TIDTVHelpContents::TreeViewChange(TObject* Sender, TTreeNode* Node) {
    if (!Node) return;
    TIDTreeViewer::TreeViewChange(Sender, Node);
}
