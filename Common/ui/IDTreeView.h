// TIDTreeView: the controller of a persistent tree whose nodes carry
// string identifiers (mail folders, groups, help contents).
//
// The tree file (TreeFileName): one line per node in tree order, CR LF,
// six fields "level,caption,image,selected image,expanded,identifier",
// e.g. "0,A,1,2,1,S_ROOT" and "1,B,1,2,0,N_20080115093012". The data file
// (DataFileName): one section "[identifier]" of name="value" lines per
// node. An empty file name means no file. Identifiers containing "S_"
// mark system nodes, which keep their caption and place and cannot be
// deleted. New identifiers are "N_" + the local time "yyyymmddhhnnss";
// when that one is taken (a node or a data section has it), the time goes
// on a second at a time until a free one comes, so that nodes created in
// the same second never share what is kept under their identifier.
//
// Every change of shape (new node, caption, deletion, move) writes the
// tree file again; new and deleted nodes get and lose their data section.
#pragma once
#include <memory>
#include <vector>

#include "ItemData.h"
#include "TreeViewEx.h"

class TIDTreeView : public TTreeViewEx {
public:
    // Loads both files; the owner calls DispTree next.
    TIDTreeView(TTreeView* ATreeView, const AnsiString& AKindName, const AnsiString& AContentKindName,
                const AnsiString& ATreeFileName, const AnsiString& ADataFileName, bool ASort);
    ~TIDTreeView() override;
    AnsiString ClassName() const override { return "TIDTreeView"; }

    // Builds the tree view from the tree file (read again), each record
    // giving one node at its level with its caption as written; images,
    // identifiers and (with ApplyExpanded) expanded states follow. A record
    // without six fields stops the display there with a message.
    void DispTree(bool ApplyExpanded);
    // Asks for a caption and adds a child of the selected node; its
    // identifier, or "" when cancelled.
    AnsiString NewNode();
    // Gives a node just added a new identifier, writes the tree file and
    // adds the node's empty section to the data file.
    AnsiString RegisterNewNode(TTreeNode* Node);
    // Selects the node with the identifier ("": the first node).
    void SelectID(const AnsiString& ID);
    AnsiString GetSelectedID();
    TTreeNode* GetSelectedNode();
    AnsiString GetNodeID(TTreeNode* Node);
    AnsiString GetNodeText(const AnsiString& ID);
    TTreeNode* GetIDNode(const AnsiString& ID);
    bool IDExists(const AnsiString& ID);
    // The identifiers of the node and its descendants / of every node, in
    // tree order (the list is cleared first).
    void GetSubTreeIDs(TTreeNode* Node, TStrings* List);
    void GetAllIDs(TStrings* List);
    bool IsSystemNode(TTreeNode* Node);
    // One value of a node's section in the data file.
    AnsiString GetIDValue(const AnsiString& ID, const AnsiString& Name);
    void SetIDValue(const AnsiString& ID, const AnsiString& Name, const AnsiString& Value);
    // TreeList from the tree view; Node (when given) with Caption instead
    // of the caption shown.
    void UpdateTreeList(TTreeNode* Node, const AnsiString& Caption);
    void LoadTreeStruct();
    void SaveTreeStruct();
    void LoadTreeParams();
    void SaveTreeParams();
    // Sorts by caption; the system nodes then stand first under the first
    // node, in their former order.
    void SortTree();
    static AnsiString BoolToStr(bool Value);

    // ---- Hooks added ----
    virtual void DeletedNodes(TStrings* IDs);
    virtual void TreeViewDragOverEx(const AnsiString& SourceName, const AnsiString& ID, bool& Accept);
    virtual void MoveSource(const AnsiString& SourceName, const AnsiString& SelectedID, const AnsiString& TargetID);
    virtual void ChangeID(const AnsiString& ID);

    // ---- Hooks of TTreeViewEx ----
    void TreeViewChange(TObject* Sender, TTreeNode* Node) override;
    bool IsAllowNodeText(const AnsiString& Text) override;
    bool IsAllowEdit(TTreeNode* Node) override;
    bool IsEditableNode(TTreeNode* Node) override;
    bool RenamingNode(TTreeNode* Node, AnsiString& NewText) override;
    void RenamedNode(TTreeNode* Node, const AnsiString& NewText) override;
    bool IsDeleteOK(TTreeNode* Node) override;
    bool DeletingNode(TTreeNode* Node) override;
    void DeletedNode() override;
    bool IsDragOverAccept(TControl* Source, TTreeNode* Node) override;
    void TreeViewDragDropEx(TControl* Source, TTreeNode* Target) override;
    bool IsAllowMove(TTreeNode* Node, TTreeNode* Target) override;
    void MoveNodeEx(TTreeNode* Node, TTreeNode* Target) override;

    bool Sort;
    AnsiString TreeFileName;
    AnsiString DataFileName;
    TStringList* TreeList;
    TStringList* DataList;

private:
    // The identifier in a node's data, "" without one (no message).
    static AnsiString idOf(TTreeNode* Node);
    TTreeNode* findID(const AnsiString& ID);
    AnsiString createID();
    void setID(TTreeNode* Node, const AnsiString& ID);
    std::vector<std::unique_ptr<ItemData>> itemData_;
};
