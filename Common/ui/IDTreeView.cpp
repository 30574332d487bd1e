/*
 * Keeps a tree view and two text files in step. The tree file holds one comma record per node
 * (level, caption, image, selected image, expanded flag, ID); the data file holds one section of
 * named values per ID. DispTree builds the nodes from the tree file, and every change to the nodes
 * rewrites all records from the nodes in order and saves them. Each node's Data points to an
 * ItemData record in itemData_. IDs containing "S_" mark system nodes, which cannot be renamed,
 * deleted or moved and are put under the first node after sorting.
 */
#include "IDTreeView.h"

#include <unordered_set>

#include "InfoBox.h"
#include "InputStrQueryForm.h"
#include "SysDateTime.h"
#include "SysUtils.h"
#include "UnitTE.h"

TIDTreeView::TIDTreeView(TTreeView* ATreeView, const AnsiString& AKindName, const AnsiString& AContentKindName,
                         const AnsiString& ATreeFileName, const AnsiString& ADataFileName, bool ASort)
    : TTreeViewEx(ATreeView, AKindName, AContentKindName), Sort(ASort), TreeFileName(ATreeFileName),
      DataFileName(ADataFileName), TreeList(new TStringList), DataList(new TStringList) {
    TreeView->ShowRoot = false;
    TreeView->HideSelection = false;
    TreeView->DragMode = dmAutomatic;
    // Both files go into TreeList and DataList only; nodes appear only when DispTree is called.
    LoadTreeStruct();
    LoadTreeParams();
}

TIDTreeView::~TIDTreeView() {
    // The nodes outlive the records their Data points to: one pass over
    // the nodes, each looked up among the records.
    if (TreeView) {
        std::unordered_set<const void*> records;
        records.reserve(itemData_.size());
        for (const auto& d : itemData_) records.insert(d.get());
        TTreeNodes* items = TreeView->Items;
        const int count = items->Count;
        for (int i = 0; i < count; ++i) {
            TTreeNode* node = items->Item[i];
            // Only Data pointing to a record of itemData_ is cleared; the records themselves are
            // freed with itemData_ after this body.
            if (records.count(node->GetData())) node->SetData(nullptr);
        }
    }
    delete TreeList;
    delete DataList;
}

AnsiString TIDTreeView::BoolToStr(bool Value) { return Value ? "1" : "0"; }

// ---- Files ----

void TIDTreeView::LoadTreeStruct() {
    if (TreeFileName.IsEmpty()) return;
    try {
        TStringList lines;
        // Read into a local list first, so a failed read shows a message and leaves TreeList as it
        // was.
        lines.LoadFromFile(TreeFileName);
        TreeList->Assign(&lines);
    } catch (const std::exception&) {
        InfoBox("TIDTreeView::LoadTreeStruct\n" + TreeFileName + "の読み込みに失敗");
    }
}

void TIDTreeView::SaveTreeStruct() {
    if (TreeFileName.IsEmpty()) return;
    try {
        TreeList->SaveToFile(TreeFileName);
    } catch (const std::exception&) {
        InfoBox("TIDTreeView::SaveTreeStruct\n" + TreeFileName + "の保存に失敗");
    }
}

void TIDTreeView::LoadTreeParams() {
    if (DataFileName.IsEmpty()) return;
    try {
        TStringList lines;
        // As with the tree file: a failed read keeps the previous DataList.
        lines.LoadFromFile(DataFileName);
        DataList->Assign(&lines);
    } catch (const std::exception&) {
        InfoBox("TIDTreeView::LoadTreeParams\n" + DataFileName + "の読み込みに失敗");
    }
}

void TIDTreeView::SaveTreeParams() {
    if (DataFileName.IsEmpty()) return;
    try {
        DataList->SaveToFile(DataFileName);
    } catch (const std::exception&) {
        InfoBox("TIDTreeView::SaveTreeParams\n" + DataFileName + "の保存に失敗");
    }
}

// ---- Building and writing the tree ----

void TIDTreeView::DispTree(bool ApplyExpanded) {
    // Ready is false while the nodes are rebuilt and true again on both exits; the tree file is
    // reread on each call.
    Ready = false;
    LoadTreeStruct();
    TTreeNodes* items = TreeView->Items;
    items->BeginUpdate();
    items->Clear();
    // The old records are freed only after the nodes pointing to them are cleared.
    itemData_.clear();
    TTextEdit te;
    TStringList fields;
    // The nodes straight from the records: a record one level deeper than
    // the last node is its child; a record deeper still is a child of the
    // last node as well (the first record is always top-level).
    std::vector<TTreeNode*> nodes;
    std::vector<TTreeNode*> path;  // the last node of each level
    for (int i = 0; i < TreeList->Count; ++i) {
        te.SplitComma(TreeList->Strings[i], &fields);
        // A missing or non-numeric level counts as 0.
        int level = fields.Count > 0 ? StrToIntDef(fields.Strings[0], 0) : 0;
        if (level < 0) level = 0;
        // Example: levels 0, 1, 3, 1 give A, B under A, C under B (3 becomes 2, since path holds
        // two nodes), and D, which cuts path back to A and becomes A's second child.
        if (level > static_cast<int>(path.size())) level = static_cast<int>(path.size());
        TTreeNode* parent = level > 0 ? path[level - 1] : nullptr;
        // A record with fewer than two fields still makes a node, with an empty caption, so that
        // nodes[i] lines up with record i.
        TTreeNode* node = items->AddChild(parent, fields.Count > 1 ? AnsiString(fields.Strings[1]) : AnsiString());
        path.resize(level);
        path.push_back(node);
        nodes.push_back(node);
    }
    // Then what each record says of its node.
    bool complete = true;
    for (int i = 0; i < TreeList->Count; ++i) {
        te.SplitComma(TreeList->Strings[i], &fields);
        // A record without exactly six fields stops this pass: it and every later node keep no ID,
        // and the tree is not sorted.
        if (fields.Count != 6) {
            items->EndUpdate();
            InfoBox("TIDTreeView::DispTree　フィールドの個数が不正(" + IntToStr(fields.Count) + ")");
            complete = false;
            break;
        }
        TTreeNode* node = nodes[i];
        node->ImageIndex = StrToIntDef(fields.Strings[2], 0);
        node->SelectedIndex = StrToIntDef(fields.Strings[3], 0);
        // With ApplyExpanded false, the expansion state is left as the new nodes have it.
        if (ApplyExpanded) node->Expanded = StrToIntDef(fields.Strings[4], 0) != 0;
        setID(node, fields.Strings[5]);
    }
    if (complete) {
        items->EndUpdate();
        if (Sort) SortTree();
    }
    Ready = true;
}

void TIDTreeView::UpdateTreeList(TTreeNode* Node, const AnsiString& Caption) {
    TreeList->Clear();
    TTreeNodes* items = TreeView->Items;
    // Absolute index order visits parents before their children, the same order DispTree reads the
    // levels in, so a save and a reload give the same tree.
    for (int i = 0; i < items->Count; ++i) {
        TTreeNode* n = items->Item[i];
        // Node gets Caption instead of its text, so a rename can be written before the node's own
        // text changes; nullptr writes every node as it is.
        AnsiString caption = n == Node ? Caption : AnsiString(n->Text);
        TreeList->Add(IntToStr(n->Level) + "," + caption + "," + IntToStr(n->ImageIndex) + "," +
                      IntToStr(n->SelectedIndex) + "," + BoolToStr(n->Expanded) + "," + idOf(n));
    }
}

void TIDTreeView::SortTree() {
    TTreeNodes* items = TreeView->Items;
    TStringList systemIDs;
    // Starts at 1, so the first node is never collected as a system node to move.
    for (int i = 1; i < items->Count; ++i)
        if (IsSystemNode(items->Item[i])) systemIDs.Add(GetNodeID(items->Item[i]));
    // Recursive sort of all levels, which may scatter the system nodes.
    TreeView->AlphaSort(true);
    TTreeNode* first = items->GetFirstNode();
    // Each is moved to the first child place of the first node, in reverse order, so they end up
    // in their order before sorting: S1, S2 collected; S2 moved first, then S1 in front of it.
    for (int i = systemIDs.Count - 1; i >= 0; --i) {
        TTreeNode* node = findID(systemIDs.Strings[i]);
        if (node && first) node->MoveTo(first, naAddChildFirst);
    }
}

// ---- Identifiers ----

AnsiString TIDTreeView::idOf(TTreeNode* Node) {
    if (!Node || !Node->Data) return AnsiString();
    return static_cast<ItemData*>(Node->GetData())->ID;
}

void TIDTreeView::setID(TTreeNode* Node, const AnsiString& ID) {
    itemData_.push_back(std::make_unique<ItemData>(ItemData{ID}));
    Node->Data = itemData_.back().get();
}

TTreeNode* TIDTreeView::findID(const AnsiString& ID) {
    TTreeNodes* items = TreeView->Items;
    for (int i = 0; i < items->Count; ++i)
        if (idOf(items->Item[i]) == ID && items->Item[i]->Data) return items->Item[i];
    return nullptr;
}

AnsiString TIDTreeView::createID() {
    TDateTime t = Now();
    for (;;) {
        // The current second in the name; while a node or a data-file section "[id]" already has
        // it, the next second is tried.
        AnsiString id = "N_" + FormatDateTime("yyyymmddhhnnss", t);
        if (!findID(id) && DataList->IndexOf("[" + id + "]") < 0) return id;
        t = IncSecond(t);
    }
}

AnsiString TIDTreeView::RegisterNewNode(TTreeNode* Node) {
    // Reloaded so that the section check in createID sees what the data file now holds.
    LoadTreeParams();
    AnsiString id = createID();
    setID(Node, id);
    // All records are rewritten from the nodes, including the new one with its fresh ID, before
    // the tree file is saved.
    UpdateTreeList(nullptr, "");
    SaveTreeStruct();
    LoadTreeParams();
    TStringList empty;
    // An empty section under the new ID marks it as taken in the data file.
    TTextEdit().SetSection(DataList, id, &empty);
    SaveTreeParams();
    return id;
}

AnsiString TIDTreeView::NewNode() {
    AnsiString text;
    TTreeNode* node = CreateNewNode(text);
    if (!node) return AnsiString();
    AnsiString id = RegisterNewNode(node);
    if (Sort) SortTree();
    return id;
}

void TIDTreeView::SelectID(const AnsiString& ID) {
    TTreeNodes* items = TreeView->Items;
    if (ID.IsEmpty()) {
        // The empty ID selects the first top-level node, when there is one.
        if (items->Count > 0) TreeView->Selected = items->GetFirstNode();
        return;
    }
    if (TTreeNode* node = findID(ID)) TreeView->Selected = node;
}

AnsiString TIDTreeView::GetSelectedID() {
    TTreeNode* node = TreeView->Selected;
    return node ? GetNodeID(node) : AnsiString();
}

TTreeNode* TIDTreeView::GetSelectedNode() { return TreeView->Selected; }

AnsiString TIDTreeView::GetNodeID(TTreeNode* Node) {
    // A node without an ID record shows a message and gives "".
    if (!Node || !Node->Data) {
        InfoBox("TIDTreeView::GetNodeID NodeIDの取得に失敗");
        return AnsiString();
    }
    return idOf(Node);
}

AnsiString TIDTreeView::GetNodeText(const AnsiString& ID) {
    if (TTreeNode* node = findID(ID)) return node->Text;
    InfoBox("TIDTreeView::GetNodeText " + ID + "のテキスト取得に失敗(総ノード数" + IntToStr(TreeView->Items->Count) + ")");
    return AnsiString();
}

TTreeNode* TIDTreeView::GetIDNode(const AnsiString& ID) {
    if (TreeView->Items->Count == 0) {
        InfoBox("TIDTreeView::GetIDNode このTreeViewはアイテムを持っていません");
        return nullptr;
    }
    if (TTreeNode* node = findID(ID)) return node;
    InfoBox("TIDTreeView::GetIDNode 内部警告　NodeIDの取得に失敗");
    return nullptr;
}

bool TIDTreeView::IDExists(const AnsiString& ID) { return findID(ID) != nullptr; }

void TIDTreeView::GetSubTreeIDs(TTreeNode* Node, TStrings* List) {
    List->Clear();
    if (!Node) return;
    List->Add(idOf(Node));
    TTreeNodes* items = TreeView->Items;
    for (int i = Node->AbsoluteIndex + 1; i < items->Count; ++i) {
        TTreeNode* n = items->Item[i];
        if (!IsAncestorNode(Node, n)) break;
        List->Add(idOf(n));
    }
}

void TIDTreeView::GetAllIDs(TStrings* List) {
    List->Clear();
    TTreeNodes* items = TreeView->Items;
    for (int i = 0; i < items->Count; ++i) List->Add(idOf(items->Item[i]));
}

// "S_" anywhere in the ID counts, not only as its start.
bool TIDTreeView::IsSystemNode(TTreeNode* Node) { return GetNodeID(Node).Pos("S_") > 0; }

// ---- Values per node ----

AnsiString TIDTreeView::GetIDValue(const AnsiString& ID, const AnsiString& Name) {
    // Reloaded on each read, so the value is the one in the file now.
    LoadTreeParams();
    TTextEdit te;
    TStringList section;
    te.GetSection(DataList, ID, &section);
    return te.GetValue(&section, Name);
}

void TIDTreeView::SetIDValue(const AnsiString& ID, const AnsiString& Name, const AnsiString& Value) {
    LoadTreeParams();
    TTextEdit te;
    TStringList section;
    // The node's section is read, changed and written back, then the whole data file is saved at
    // once.
    te.GetSection(DataList, ID, &section);
    te.SetValue(&section, Name, Value);
    te.SetSection(DataList, ID, &section);
    SaveTreeParams();
}

// ---- Hooks ----

void TIDTreeView::DeletedNodes(TStrings* IDs) {
    (void)IDs;
    InfoBox("TIDTreeView::DeletedNodes 承継先のクラスで、この関数をオーバーライドしてください。");
}

void TIDTreeView::TreeViewDragOverEx(const AnsiString& SourceName, const AnsiString& ID, bool& Accept) {
    (void)SourceName;
    (void)ID;
    (void)Accept;
    InfoBox("TIDTreeView::TreeViewDragOverEx この関数をオーバーライドしてください。");
}

void TIDTreeView::MoveSource(const AnsiString& SourceName, const AnsiString& SelectedID, const AnsiString& TargetID) {
    (void)SourceName;
    (void)SelectedID;
    (void)TargetID;
    InfoBox("TIDTreeView::MoveSource この関数をオーバーライドしてください。");
}

void TIDTreeView::ChangeID(const AnsiString& ID) { (void)ID; }

void TIDTreeView::TreeViewChange(TObject* Sender, TTreeNode* Node) {
    (void)Sender;
    // No node selected: nothing to show.
    if (!Node) return;
    ChangeID(GetNodeID(Node));
}

bool TIDTreeView::IsAllowNodeText(const AnsiString& Text) {
    bool allowed = !Text.IsEmpty();
    // Every check runs and may show its own message; the empty text is refused without one.
    if (Text.Pos(",") > 0) {
        InfoBox("名前にコンマを含めることはできません");
        allowed = false;
    }
    if (TInputStrQuery::IsSpacesOnly(Text)) {
        InfoBox("スペースのみの文字のノードは作成できません。", "警告");
        allowed = false;
    }
    TTreeNodes* items = TreeView->Items;
    for (int i = 0; i < items->Count; ++i) {
        // A caption equal to any existing node's caption, at any level, is refused.
        if (items->Item[i]->Text == Text) {
            InfoBox("すでに同名の" + KindName + "が存在します。同名の" + KindName + "を作成することはできません。");
            allowed = false;
            break;
        }
    }
    return allowed;
}

bool TIDTreeView::IsAllowEdit(TTreeNode* Node) {
    if (IsSystemNode(Node)) {
        InfoBox("この" + KindName + "は、名称変更できません。");
        return false;
    }
    return true;
}

bool TIDTreeView::IsEditableNode(TTreeNode* Node) { return Node && Node->Data && !IsSystemNode(Node); }

bool TIDTreeView::RenamingNode(TTreeNode* Node, AnsiString& NewText) {
    (void)Node;
    // Commas become spaces, since a comma would split the caption's field in the tree file.
    NewText = StringReplace(NewText, ",", " ", rfReplaceAll);
    return true;
}

void TIDTreeView::RenamedNode(TTreeNode* Node, const AnsiString& NewText) {
    UpdateTreeList(Node, NewText);
    SaveTreeStruct();
}

bool TIDTreeView::IsDeleteOK(TTreeNode* Node) {
    if (IsSystemNode(Node)) {
        InfoBox("この" + KindName + "は削除できません。");
        return false;
    }
    return true;
}

bool TIDTreeView::DeletingNode(TTreeNode* Node) {
    TStringList ids;
    // The node's ID and those of all its descendants, whose sections are then removed from the
    // data file before DeletedNodes hears of them.
    GetSubTreeIDs(Node, &ids);
    LoadTreeParams();
    TTextEdit te;
    for (int i = 0; i < ids.Count; ++i) te.DeleteSection(DataList, ids.Strings[i]);
    SaveTreeParams();
    DeletedNodes(&ids);
    return true;
}

void TIDTreeView::DeletedNode() {
    // Called after the nodes are gone, so the rewritten records no longer include them.
    UpdateTreeList(nullptr, "");
    SaveTreeStruct();
}

bool TIDTreeView::IsDragOverAccept(TControl* Source, TTreeNode* Node) {
    TTreeNode* selected = TreeView->Selected;
    // A system node being dragged starts out refused; TreeViewDragOverEx may change the answer
    // either way.
    bool accept = !(selected && IsSystemNode(selected));
    TreeViewDragOverEx(Source ? AnsiString(Source->Name) : AnsiString(), GetNodeID(Node), accept);
    return accept;
}

void TIDTreeView::TreeViewDragDropEx(TControl* Source, TTreeNode* Target) {
    MoveSource(Source ? AnsiString(Source->Name) : AnsiString(), GetSelectedID(), GetNodeID(Target));
}

bool TIDTreeView::IsAllowMove(TTreeNode* Node, TTreeNode* Target) {
    (void)Target;
    if (IsSystemNode(Node)) {
        InfoBox("この" + KindName + "は移動できません");
        return false;
    }
    return true;
}

void TIDTreeView::MoveNodeEx(TTreeNode* Node, TTreeNode* Target) {
    (void)Node;
    (void)Target;
    // Sorted before the records are rewritten, so the saved order is the sorted one.
    if (Sort) SortTree();
    UpdateTreeList(nullptr, "");
    SaveTreeStruct();
}
