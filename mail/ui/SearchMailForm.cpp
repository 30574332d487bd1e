/*
 * Builds the mail search window on the shared search layout, with a hidden folder tree that lists
 * a folder's subfolders and names. The constructor lays out the controls and then calls DoCreate.
 * FormCreate makes the hit list, the folder manager and the mail editor, and picks a folder. Each
 * start click runs a TDoSearchMail to the end within the click and passes it the address of
 * StopRequested. The window frees itself on close, and FormDestroy saves the columns and frees
 * what FormCreate made.
 */
#include "SearchMailForm.h"

#include "DocManagerForm.h"
#include "Forms.h"
#include "ImgList.h"
#include "MailEdit.h"
#include "MainPaths.h"
#include "SearchMail.h"
#include "SelectFolderForm.h"
#include "UnitDM.h"
#include "UnitLVMDocSearch.h"
#include "UnitTVMFolder.h"
#include "VirtualKeys.h"

namespace {

// The main window's mail columns, then the hit's folder.
const char* const kColumns =
    "送信アカウント,100|送信先グループ,100|送信予定日時,70|件名,150|作成日時,70|フォルダ,70";

}  // namespace

TSearchMail::TSearchMail(TComponent* AOwner, const AnsiString& AFolderID) : TForm(AOwner), FolderID(AFolderID) {
    Name = "SearchMail";
    Caption = "メールの検索";
    // Over the window that opened it, not in the corner of the screen.
    Position = poOwnerFormCenter;
    KeyPreview = true;
    ClientWidth = 600;
    ClientHeight = 440;

    // The four search texts sit at tops 40, 70, 100 and 130 inside the 168-high panel, and their
    // boxes run from 92 to 492.
    TSearchShape shape;
    shape.panelHeight = 168;
    shape.target = {{&EDFolder, "EDFolder"}, &ButtonRefFolder, "ButtonRefFolder"};
    shape.texts = {{&LabelFrom, "LabelFrom", "送信者(&F)", {&EDFrom, "EDFrom"}},
                   {&LabelTo, "LabelTo", "宛先(&T)", {&EDTo, "EDTo"}},
                   {&LabelSubject, "LabelSubject", "件名(&A)", {&EDSubject, "EDSubject"}},
                   {&LabelBody, "LabelBody", "本文(&B)", {&EDBody, "EDBody"}}};
    shape.textLeft = 92;
    shape.buttonTops = {40, 72, 130};
    if (DM) shape.images = DM->ILDocList;
    BuildSearchParts(this, shape, SearchEventsOf(this, &TSearchMail::ButtonRefFolderClick));
    // Enter in a search text starts the search.
    for (TEdit* edit : {EDFrom, EDTo, EDSubject, EDBody})
        edit->OnKeyPress = [this](TObject* s, char& k) { EditKeyPress(s, k); };

    // TVFolders must exist before FormCreate, because the TTVMFolder made there is built on it.
    TVFolders = new TTreeView(this);
    TVFolders->Name = "TVFolders";
    TVFolders->Visible = false;
    TVFolders->Parent = this;

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
    // The handlers are assigned before DoCreate, so FormCreate runs last in the constructor, after
    // every control exists.
    DoCreate();
}

TSearchMail::~TSearchMail() { BeforeDestruction(); }

void TSearchMail::FormCreate(TObject* Sender) {
    (void)Sender;
    ResultList = new TLVMDocSearch(LVResult, "メール");
    // When nothing is saved under the key, the list starts with sort mode 4 and shows the sort
    // mark on column 3.
    LoadHitColumns(ResultList, kColumns, "KXDocSearch", 4, 3);
    // Without MainPaths the tree and parameter file names have no directory in front of them.
    const AnsiString data = MainPaths ? MainPaths->DataPath : AnsiString();
    Folders = new TTVMFolder(TVFolders, "フォルダ", "メール", data + "FTree.tv", data + "FParams.dat", true);
    // The tree only answers questions here: selecting in it shows nothing.
    Folders->OnShowFolder = [](const AnsiString&, int) {};
    // An empty FolderID takes the tree's first folder. When the tree has none it stays empty, and
    // a start click then does nothing.
    if (FolderID.IsEmpty() || !Folders->IDExists(FolderID)) {
        TStringList all;
        Folders->GetAllIDs(&all);
        if (FolderID.IsEmpty() && all.Count > 0) FolderID = all.Strings[0];
    }
    EDFolder->Text = Folders->GetNodeText(FolderID);
    MailEdit = new TMailEdit;
    // Searching has not begun, so End stays disabled until a start click enables it.
    ButtonSearchEnd->Enabled = false;
}

void TSearchMail::FormDestroy(TObject* Sender) {
    (void)Sender;
    // Columns are saved before the list is freed. The pointers are set to null so that
    // UpdateMailItem returns early after this.
    SaveHitColumns(ResultList, "KXDocSearch");
    // Editors still open from the list tell no one when they close.
    delete ResultList;
    ResultList = nullptr;
    delete Folders;
    Folders = nullptr;
    delete MailEdit;
    MailEdit = nullptr;
}

void TSearchMail::FormShow(TObject* Sender) {
    (void)Sender;
    EDFrom->Text = "";
    EDTo->Text = "";
    EDSubject->Text = "";
    EDBody->Text = "";
    // All texts are empty at this point, so this disables Start each time the window is shown.
    EditChange(nullptr);
}

void TSearchMail::FormClose(TObject* Sender, TCloseAction& Action) {
    (void)Sender;
    // caFree makes the window free itself after closing, so its opener must keep no pointer to it.
    Action = caFree;
}

void TSearchMail::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Sender;
    (void)Shift;
    CloseOnEscape(this, Key);
}

void TSearchMail::EditChange(TObject* Sender) {
    (void)Sender;
    // Start is enabled while any of the four texts is filled; for example, only the subject filled
    // is enough.
    ButtonSearchStart->Enabled = !EDFrom->Text.IsEmpty() || !EDTo->Text.IsEmpty() ||
                                 !EDSubject->Text.IsEmpty() || !EDBody->Text.IsEmpty();
}

void TSearchMail::EditKeyPress(TObject* Sender, char& Key) {
    if (Key != '\r') return;
    // Setting Key to 0 keeps the Enter press away from the edit box.
    Key = 0;
    if (ButtonSearchStart->Enabled) ButtonSearchStartClick(Sender);
}

void TSearchMail::ButtonSearchStartClick(TObject* Sender) {
    (void)Sender;
    // No folder is known, so there is nothing to search.
    if (FolderID.IsEmpty()) return;
    ButtonSearchStart->Enabled = false;
    ButtonSearchEnd->Enabled = true;
    // The flag is cleared first; otherwise a stop from an earlier search would end this one after
    // its first folder.
    StopRequested = false;
    // The temporary is destroyed at the end of this statement, after its Execute has turned Start
    // back on and End off.
    TDoSearchMail(false, ResultList, MailEdit, FolderID, CBSub->Checked, EDFrom->Text, EDTo->Text,
                  EDSubject->Text, EDBody->Text, LVResult, ButtonSearchStart, ButtonSearchEnd, StatusBar, Folders,
                  &StopRequested);
}

void TSearchMail::ButtonSearchEndClick(TObject* Sender) {
    (void)Sender;
    // Only the flag is read by the running search, and only between folders.
    StopRequested = true;
    ButtonSearchStart->Enabled = true;
    ButtonSearchEnd->Enabled = false;
}

void TSearchMail::ButtonCloseClick(TObject* Sender) {
    (void)Sender;
    Close();
}

void TSearchMail::ButtonRefFolderClick(TObject* Sender) {
    (void)Sender;
    TSelectMailFolder* dlg = new TSelectMailFolder(this, FolderID, "検索するフォルダを選択してください。");
    dlg->ShowModal();
    // The target and the tree change only on OK. DispTree reloads the tree so that folders made in
    // the chooser can be found by the search.
    if (dlg->IsOK) {
        FolderID = dlg->FolderID;
        EDFolder->Text = dlg->FolderName;
        // The tree of this window follows folders made in the chooser.
        Folders->DispTree(false);
    }
    delete dlg;
}

void TSearchMail::pmResultPopup(TObject* Sender) {
    (void)Sender;
    EnableHitCommands(ResultList);
}

void TSearchMail::pmOpenClick(TObject* Sender) {
    (void)Sender;
    OpenSelectedHit(ResultList);
}

void TSearchMail::pmDeleteClick(TObject* Sender) {
    (void)Sender;
    DeleteSelectedHits(ResultList);
}

void TSearchMail::UpdateMailItem(const AnsiString& Folder, int RecordID, int Mode, const AnsiString& FolderText) {
    // This call can come before FormCreate or after FormDestroy, while ResultList is null.
    if (!ResultList) return;
    // Each update opens the folder, sets the mail and closes it again, the same steps Execute
    // takes for each folder.
    ResultList->OpenFolder(Folder);
    ResultList->SetMail(Folder, RecordID, FolderText, Mode);
    ResultList->CloseFolder();
}
