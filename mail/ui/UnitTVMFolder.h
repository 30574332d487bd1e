// TTVMFolder: the mail folder tree (FTree.tv, FParams.dat). The folders of
// the mail store ("S_KX" root, send post, incomplete, sent, trash) are
// system nodes. Selecting a folder shows it in the main window; mails
// dragged from the main mail list ("LVDocuments") drop on any folder but
// the root and the sent folder; a deleted folder loses its index table.
#pragma once
#include <functional>

#include "IDTreeView.h"

class TLVMDocMain;
class TImageList;
class TComponent;

class TTVMFolder : public TIDTreeView {
public:
    // The base constructor, a change delay of 300 ms, then the tree shown.
    TTVMFolder(TTreeView* ATreeView, const AnsiString& AKindName, const AnsiString& AContentKindName,
               const AnsiString& ATreeFileName, const AnsiString& ADataFileName, bool ASort);
    AnsiString ClassName() const override { return "TTVMFolder"; }

    // The folder images of the main window, in the order of FTree.tv's
    // image indexes.
    static TImageList* NewFolderImages(TComponent* Owner);

    void TreeViewChange(TObject* Sender, TTreeNode* Node) override;
    void TreeViewDragOverEx(const AnsiString& SourceName, const AnsiString& ID, bool& Accept) override;
    void MoveSource(const AnsiString& SourceName, const AnsiString& SelectedID, const AnsiString& TargetID) override;
    void DeletedNodes(TStrings* IDs) override;
    void EditSelectedNode() override;

    TTreeView* FolderTreeView;
    AnsiString KindText;
    AnsiString ContentKindText;
    // The main window's mail list (nullptr without one).
    TLVMDocMain* MailList = nullptr;
    // The main window shows a folder (record -1: no particular mail).
    // Without it, the mail list itself shows the folder.
    std::function<void(const AnsiString& FolderID, int RecordID)> OnShowFolder;

private:
    void showFolder(const AnsiString& FolderID);
};
