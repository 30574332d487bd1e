// TIDTVHelpContents: the contents tree of a help project, a display-only
// identifier tree fed with the project's "[Contents]" lines (see
// IDTreeView.h for the tree file). It reports the topic ID of the node
// that the user selects.
#pragma once
#include <functional>

#include "IDTreeViewer.h"

typedef std::function<void(const AnsiString& TopicID)> TContentsChangeEvent;

class TIDTVHelpContents : public TIDTreeViewer {
public:
    // The tree shows its root and its lines; OnChange hears of each
    // selection.
    TIDTVHelpContents(TTreeView* ATreeView, const AnsiString& AItemName, const AnsiString& ATreeFileName,
                      const AnsiString& ADataFileName, bool ASort, TContentsChangeEvent AOnChange);
    AnsiString ClassName() const override { return "TIDTVHelpContents"; }

    // Expands the node of the ID one level (when there is one), then
    // passes the ID on.
    void ChangeID(const AnsiString& ID) override;
    // A selection that went to no node (a press or drag in the blank part
    // of the tree) has no topic: the page shown stays, and nothing is said.
    void TreeViewChange(TObject* Sender, TTreeNode* Node) override;

    TContentsChangeEvent OnChange;
};
