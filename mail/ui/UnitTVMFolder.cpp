#include "UnitTVMFolder.h"

#include <QApplication>
#include <QStyle>

#include "DocManagerForm.h"
#include "FileSystem.h"
#include "ImgList.h"
#include "SysUtils.h"
#include "UnitLVMDocMain.h"

TTVMFolder::TTVMFolder(TTreeView* ATreeView, const AnsiString& AKindName, const AnsiString& AContentKindName,
                       const AnsiString& ATreeFileName, const AnsiString& ADataFileName, bool ASort)
    : TIDTreeView(ATreeView, AKindName, AContentKindName, ATreeFileName, ADataFileName, ASort),
      FolderTreeView(ATreeView),
      KindText(AKindName),
      ContentKindText(AContentKindName) {
    TreeView->ChangeDelay = 300;
    DispTree(true);
}

TImageList* TTVMFolder::NewFolderImages(TComponent* Owner) {
    TImageList* images = new TImageList(Owner);
    QStyle* style = QApplication::style();
    // The indexes FTree.tv names: root, folder closed and open, send post,
    // incomplete mails, sent mails, trash.
    const QStyle::StandardPixmap icons[] = {QStyle::SP_ComputerIcon,   QStyle::SP_DirClosedIcon,
                                            QStyle::SP_DirOpenIcon,    QStyle::SP_ArrowForward,
                                            QStyle::SP_FileIcon,       QStyle::SP_DialogApplyButton,
                                            QStyle::SP_TrashIcon};
    for (QStyle::StandardPixmap icon : icons) images->Add(style->standardIcon(icon).pixmap(16, 16));
    return images;
}

void TTVMFolder::showFolder(const AnsiString& FolderID) {
    if (OnShowFolder) OnShowFolder(FolderID, -1);
    else if (MailList) MailList->ShowFolder(FolderID, -1);
}

void TTVMFolder::TreeViewChange(TObject* Sender, TTreeNode* Node) {
    (void)Sender;
    // No folder selected: the list stays as it is.
    if (!Node) return;
    const AnsiString id = GetNodeID(Node);
    if (!id.IsEmpty()) showFolder(id);
}

void TTVMFolder::TreeViewDragOverEx(const AnsiString& SourceName, const AnsiString& ID, bool& Accept) {
    if (SourceName == "LVDocuments") Accept = ID != "S_KX" && ID != "S_SENDED";
}

void TTVMFolder::MoveSource(const AnsiString& SourceName, const AnsiString& SelectedID, const AnsiString& TargetID) {
    if (SourceName != "LVDocuments" || !MailList) return;
    TStringList keys;
    MailList->GetSelectedIDs(&keys);
    // The rows carry their folder: the records are moved from the folder
    // the list holds them from, whatever the tree shows meanwhile.
    TStringList records;
    AnsiString source;
    for (int i = 0; i < keys.Count; ++i) {
        AnsiString folder;
        int record = -1;
        if (!TLVMDocuments::SplitItemID(keys.Strings[i], folder, record)) continue;
        if (source.IsEmpty()) source = folder;
        if (folder == source) records.Add(IntToStr(record));
    }
    if (records.Count == 0) return;
    if (DocManager->MoveMails(&records, source, TargetID)) showFolder(SelectedID);
}

void TTVMFolder::DeletedNodes(TStrings* IDs) {
    for (int i = 0; i < IDs->Count; ++i) {
        const AnsiString id = IDs->Strings[i];
        // A folder's own table only: an identifier that would name a file
        // elsewhere is left alone.
        if (id.IsEmpty() || id.Pos("/") > 0) continue;
        winfs::RemoveFile(DocManager->GetFolderFileName(id).std());
    }
    // The root is selected before the deleted nodes go, so that the tree
    // does not move on to a neighbour of theirs.
    const AnsiString root = DocManager->RootFolderID.IsEmpty() ? AnsiString("S_KX") : DocManager->RootFolderID;
    SelectID(root);
    showFolder(root);
}

void TTVMFolder::EditSelectedNode() { RenameSelectedNode(); }
