// TSelectMailFolder: the modal folder chooser. After ShowModal the caller
// reads IsOK, FolderID and FolderName.
//
//     TSelectMailFolder* dlg = new TSelectMailFolder(this, "S_SENDPOST", guide);
//     dlg->ShowModal();
//     if (dlg->IsOK) use(dlg->FolderID, dlg->FolderName);
//     delete dlg;
#pragma once
#include "ComCtrls.h"
#include "FormsUI.h"
#include "StdCtrls.h"
#include "TreeViews.h"
#include "WinDefs.h"

class TTVMFolder;
class TImageList;

class TSelectMailFolder : public TForm {
public:
    // An empty guide keeps "フォルダを選択してください。".
    TSelectMailFolder(TComponent* AOwner, const AnsiString& AInitialFolderID, const AnsiString& AGuide);
    ~TSelectMailFolder() override;
    AnsiString ClassName() const override { return "TSelectMailFolder"; }

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void ButtonOKClick(TObject* Sender);
    void ButtonCancelClick(TObject* Sender);

    TLabel* LabelGuide;
    TLabel* Label2;
    TTreeView* TVFolders;
    TButton* ButtonNew;
    TButton* ButtonOK;
    TButton* ButtonCancel;
    TImageList* FolderImages;

    AnsiString InitialFolderID;
    TTVMFolder* Tree = nullptr;
    BYTE IsOK = 0;
    AnsiString FolderID;
    AnsiString FolderName;
};
