/*
 * Builds a fixed-size dialog that holds a folder tree. The constructor lays out the labels, the
 * tree view and the buttons, and DoCreate then runs FormCreate. FormCreate wraps the tree view in
 * a TTVMFolder loaded from the data path's folder files and selects the initial folder. OK, from
 * the button or Return, stores the selected ID and its node text, sets IsOK to 1 and closes.
 * Cancel and Escape close and leave IsOK at 0, and FormDestroy frees the TTVMFolder.
 */
#include "SelectFolderForm.h"

#include "Forms.h"
#include "ImgList.h"
#include "MainPaths.h"
#include "UnitTVMFolder.h"
#include "VirtualKeys.h"

TSelectMailFolder::TSelectMailFolder(TComponent* AOwner, const AnsiString& AInitialFolderID, const AnsiString& AGuide)
    : TForm(AOwner), InitialFolderID(AInitialFolderID) {
    Name = "SelectMailFolder";
    Caption = "フォルダの選択";
    BorderStyle = bsDialog;
    Position = poScreenCenter;
    KeyPreview = true;
    ClientWidth = 392;
    ClientHeight = 300;

    FolderImages = TTVMFolder::NewFolderImages(this);
    FolderImages->Name = "FolderImages";

    LabelGuide = NewLabel(this, this, "LabelGuide", "フォルダを選択してください。", 8, 12);
    if (!AGuide.IsEmpty()) LabelGuide->Caption = AGuide;
    Label2 = NewLabel(this, this, "Label2", "フォルダツリー(&T)", 8, 40);
    TVFolders = new TTreeView(this);
    TVFolders->Name = "TVFolders";
    TVFolders->SetBounds(8, 58, 280, 230);
    // ReadOnly stops in-place editing of node captions, so the dialog cannot rename folders.
    TVFolders->ReadOnly = true;
    TVFolders->Images = FolderImages;
    TVFolders->Parent = this;
    // FocusControl lets the label's accelerator key move focus to the tree.
    Label2->FocusControl = TVFolders;
    // No handler: the chooser only picks among the folders there are.
    ButtonNew = NewButton(this, this, "ButtonNew", "新規作成(&N)", 304, 58, 75);
    ButtonOK = NewButton(this, this, "ButtonOK", "OK(&O)", 304, 230, 75);
    ButtonOK->Default = true;
    ButtonOK->OnClick = [this](TObject* s) { ButtonOKClick(s); };
    ButtonCancel = NewButton(this, this, "ButtonCancel", "キャンセル", 304, 262, 75);
    ButtonCancel->OnClick = [this](TObject* s) { ButtonCancelClick(s); };

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
    DoCreate();
}

TSelectMailFolder::~TSelectMailFolder() { BeforeDestruction(); }

void TSelectMailFolder::FormCreate(TObject* Sender) {
    (void)Sender;
    Caption = "フォルダの選択";
    // Without MainPaths the prefix is empty and the tree and parameter file names are passed bare.
    const AnsiString data = MainPaths ? MainPaths->DataPath : AnsiString();
    Tree = new TTVMFolder(TVFolders, "フォルダ", "メール", data + "FTree.tv", data + "FParams.dat", true);
    // The chooser shows the folders; selecting one opens nothing.
    Tree->OnShowFolder = [](const AnsiString&, int) {};
    // These results are reset once per form instance, in FormCreate, not on each show.
    IsOK = 0;
    FolderID = "";
    // SelectID runs only after the TTVMFolder exists, because the initial ID is resolved against
    // the loaded tree.
    Tree->SelectID(InitialFolderID);
}

void TSelectMailFolder::FormDestroy(TObject* Sender) {
    (void)Sender;
    delete Tree;
    Tree = nullptr;
}

void TSelectMailFolder::FormShow(TObject* Sender) { (void)Sender; }

void TSelectMailFolder::FormClose(TObject* Sender, TCloseAction& Action) {
    (void)Sender;
    (void)Action;
}

void TSelectMailFolder::ButtonOKClick(TObject* Sender) {
    (void)Sender;
    const AnsiString id = Tree->GetSelectedID();
    // With nothing selected the dialog stays open and IsOK, FolderID and FolderName keep their
    // previous values.
    if (id.IsEmpty()) return;
    FolderID = id;
    FolderName = Tree->GetNodeText(id);
    IsOK = 1;
    Close();
}

void TSelectMailFolder::ButtonCancelClick(TObject* Sender) {
    (void)Sender;
    Close();
}

void TSelectMailFolder::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Shift;
    if (Key == VK_RETURN) {
        Key = 0;
        // Return goes through the same empty-selection check as OK, so with no selection it only
        // consumes the key.
        ButtonOKClick(Sender);
    } else {
        CloseOnEscape(this, Key);
    }
}
