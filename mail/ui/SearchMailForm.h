// TSearchMail: the mail search window "メールの検索". The user fills in
// any of sender, recipient, subject and body, chooses the folder (with or
// without the folders below it) and starts the search; the hits show in
// a mail list with the extra column "フォルダ", where they open in the
// mail editor and are deleted (moved to the trash) as in the main window.
// An editor opened from the hit list may outlive the window: its close
// then reaches nothing of it.
//
//     TSearchMail* w = new TSearchMail(Application, folderID);
//     w->Show();        // frees itself when closed
#pragma once
#include "SearchFormParts.h"
#include "TreeViews.h"
#include "WinDefs.h"

class TLVMDocSearch;
class TMailEdit;
class TTVMFolder;

// The search target is a folder: EDFolder and ButtonRefFolder.
class TSearchMail : public TForm, public TSearchParts {
public:
    TSearchMail(TComponent* AOwner, const AnsiString& AFolderID);
    ~TSearchMail() override;
    AnsiString ClassName() const override { return "TSearchMail"; }

    // After a mail changed while the window is open: mode 0 adds its row,
    // mode 1 rewrites the row when the list has it.
    void UpdateMailItem(const AnsiString& Folder, int RecordID, int Mode, const AnsiString& FolderText);

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void EditChange(TObject* Sender);
    void EditKeyPress(TObject* Sender, char& Key);
    void ButtonSearchStartClick(TObject* Sender);
    void ButtonSearchEndClick(TObject* Sender);
    void ButtonCloseClick(TObject* Sender);
    void ButtonRefFolderClick(TObject* Sender);
    void pmResultPopup(TObject* Sender);
    void pmOpenClick(TObject* Sender);
    void pmDeleteClick(TObject* Sender);

    TEdit* EDFolder;
    TButton* ButtonRefFolder;
    TLabel* LabelFrom;
    TEdit* EDFrom;
    TLabel* LabelTo;
    TEdit* EDTo;
    TLabel* LabelSubject;
    TEdit* EDSubject;
    TLabel* LabelBody;
    TEdit* EDBody;
    // The folder tree (not shown): the folders below a folder and their
    // names.
    TTreeView* TVFolders;

    AnsiString FolderID;
    TLVMDocSearch* ResultList = nullptr;
    TMailEdit* MailEdit = nullptr;
    TTVMFolder* Folders = nullptr;
    bool StopRequested = false;
};
