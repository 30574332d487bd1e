/*
 * Implements the group tree controller: it builds the group images, creates and edits groups
 * through the group editor, and removes the member tables of deleted groups. Deletion runs in two
 * calls. DeletedNodes records the identifiers, then DeletedNode lets the base step run, reads the
 * tree file back, and removes only the tables whose groups that file no longer lists. The drag,
 * move and selection hooks do nothing here and are left to the derived trees.
 */
#include "IDTVGroup.h"

#include <QApplication>
#include <QStyle>

#include "FileSystem.h"
#include "Forms.h"
#include "ImgList.h"
#include "InfoBox.h"
#include "UnitEG.h"
#include "UnitIDMail.h"
#include "UnitMM.h"
#include "UnitTE.h"

TIDTVGroup::TIDTVGroup(TTreeView* ATreeView, const AnsiString& AKindName, const AnsiString& AContentKindName,
                       const AnsiString& ATreeFileName, const AnsiString& ADataFileName, bool ASort)
    : TIDTreeView(ATreeView, AKindName, AContentKindName, ATreeFileName, ADataFileName, ASort),
      GroupTreeView(ATreeView) {
    TreeView->ChangeDelay = 300;
    DispTree(true);
}

TImageList* TIDTVGroup::NewGroupImages(TComponent* Owner) {
    TImageList* images = new TImageList(Owner);
    QStyle* style = QApplication::style();
    // The order of the Add calls gives the image indexes that NewGroup assigns: 1 for a group and
    // 2 for a selected group.
    images->Add(style->standardIcon(QStyle::SP_ComputerIcon).pixmap(16, 16));
    images->Add(style->standardIcon(QStyle::SP_DirClosedIcon).pixmap(16, 16));
    images->Add(style->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16, 16));
    return images;
}

AnsiString TIDTVGroup::NewGroup() {
    // Opened empty and not in edit mode, unlike GroupProperties, which passes true with the node's
    // caption and stored account. The dialog is deleted on every path, including a throw.
    TEditGroup* dialog = new TEditGroup(Application, false, "", "");
    AnsiString id;
    try {
        dialog->ShowModal();
        if (dialog->IsOK) {
            // With nothing selected the group goes under the root: no
            // group ever stands beside it.
            TTreeNode* parent = TreeView->Selected ? TreeView->Selected : TreeView->Items->GetFirstNode();
            TTreeNode* node = TreeView->Items->AddChild(parent, dialog->GroupName);
            node->ImageIndex = 1;
            node->SelectedIndex = 2;
            // The node gets its identifier before it is selected, so that
            // the selection change finds one.
            id = RegisterNewNode(node);
            TreeView->Selected = node;
            // Stored under the identifier RegisterNewNode just returned, so the account belongs to
            // the new group. When the dialog is cancelled, id stays empty and that empty value is
            // returned.
            SetIDValue(id, "AccountID", dialog->AccountID);
        }
    } catch (...) {
        delete dialog;
        throw;
    }
    delete dialog;
    return id;
}

void TIDTVGroup::GroupProperties(TTreeNode* Node) {
    if (!Node) return;
    if (IsSystemNode(Node)) {
        InfoBox("これはプロパティを持ちません。");
        return;
    }
    const AnsiString id = GetNodeID(Node);
    TEditGroup* dialog = new TEditGroup(Application, true, Node->Text, GetIDValue(id, "AccountID"));
    try {
        dialog->ShowModal();
        if (dialog->IsOK) {
            // The caption, the tree list and the saved tree structure are all updated before the
            // account is stored under the unchanged identifier.
            Node->Text = dialog->GroupName;
            UpdateTreeList(Node, dialog->GroupName);
            SaveTreeStruct();
            TreeView->Selected = Node;
            SetIDValue(id, "AccountID", dialog->AccountID);
        }
    } catch (...) {
        delete dialog;
        throw;
    }
    delete dialog;
}

// Count includes the root node itself, so a tree holding only the root gives 1 and therefore
// false.
bool TIDTVGroup::HasGroups() { return TreeView->Items->Count > 1; }

bool TIDTVGroup::IsGroupID(const AnsiString& Recipients) { return TIDMail().IsGroupID(Recipients); }

// An address list is rejected here without the data file ever being read.
AnsiString TIDTVGroup::GetGroupValue(const AnsiString& Recipients, const AnsiString& Name) {
    if (!IsGroupID(Recipients)) return AnsiString();
    return GetIDValue(Recipients, Name);
}

// Assign replaces any list recorded earlier, so only the latest deletion's identifiers are
// pending.
void TIDTVGroup::DeletedNodes(TStrings* IDs) { pendingTables_.Assign(IDs); }

void TIDTVGroup::DeletedNode() {
    // The base step runs first, so the file read below reflects the tree as written without the
    // deleted groups.
    TIDTreeView::DeletedNode();
    if (pendingTables_.Count == 0) return;
    // What the tree file holds now: a group still in it keeps its table.
    TStringList written;
    TStringList fields;
    TTextEdit te;
    bool readable = true;
    try {
        written.LoadFromFile(TreeFileName);
    } catch (const std::exception&) {
        readable = false;
    }
    TStringList kept;
    if (readable) {
        for (int i = 0; i < written.Count; ++i) {
            te.SplitComma(written.Strings[i], &fields);
            // Only rows with exactly six fields count, and the sixth field is taken as the group's
            // identifier. For example, a six-field row ending in "G12" keeps the table of G12.
            if (fields.Count == 6) kept.Add(fields.Strings[5]);
        }
    }
    TMemberManager members;
    for (int i = 0; i < pendingTables_.Count; ++i) {
        const AnsiString id = pendingTables_.Strings[i];
        // Only a group's own table: an identifier that would name a file
        // elsewhere (or none) is left alone.
        if (!readable || id.IsEmpty() || id.Pos("/") > 0 || kept.IndexOf(id) >= 0) continue;
        winfs::RemoveFile(members.GetGroupFileName(id).std());
    }
    // Cleared so that a later deletion never retries these identifiers.
    pendingTables_.Clear();
}

// Accept is left as the caller set it.
void TIDTVGroup::TreeViewDragOverEx(const AnsiString& SourceName, const AnsiString& ID, bool& Accept) {
    (void)SourceName;
    (void)ID;
    (void)Accept;
}

void TIDTVGroup::MoveSource(const AnsiString& SourceName, const AnsiString& SelectedID, const AnsiString& TargetID) {
    (void)SourceName;
    (void)SelectedID;
    (void)TargetID;
}

// Selecting a node shows nothing at this level.
void TIDTVGroup::ChangeID(const AnsiString& ID) { (void)ID; }

// F2 goes straight to the base class's rename of the selected node.
void TIDTVGroup::EditSelectedNode() { RenameSelectedNode(); }
