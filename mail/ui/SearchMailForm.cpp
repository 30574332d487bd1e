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

TEdit* newEdit(TComponent* owner, TWinControl* parent, const AnsiString& name, int left, int top, int width) {
    auto* edit = new TEdit(owner);
    edit->Name = name;
    edit->Text = "";
    edit->SetBounds(left, top, width, 21);
    edit->Anchors = TAnchors() << akLeft << akTop << akRight;
    edit->Parent = parent;
    return edit;
}

}  // namespace

TSearchMail::TSearchMail(TComponent* AOwner, const AnsiString& AFolderID) : TForm(AOwner), FolderID(AFolderID) {
    Name = "SearchMail";
    Caption = "メールの検索";
    // Over the window that opened it, not in the corner of the screen.
    Position = poOwnerFormCenter;
    KeyPreview = true;
    ClientWidth = 600;
    ClientHeight = 440;

    PanelTop = NewPanel(this, this, "PanelTop");
    PanelTop->Height = 168;
    PanelTop->Align = alTop;

    Label1 = NewLabel(this, PanelTop, "Label1", "検索対象", 8, 12);
    EDFolder = newEdit(this, PanelTop, "EDFolder", 72, 8, 200);
    EDFolder->Anchors = TAnchors() << akLeft << akTop;
    EDFolder->ReadOnly = true;
    ButtonRefFolder = NewButton(this, PanelTop, "ButtonRefFolder", "参照(&R)", 280, 6, 75);
    ButtonRefFolder->OnClick = [this](TObject* s) { ButtonRefFolderClick(s); };
    CBSub = new TCheckBox(this);
    CBSub->Name = "CBSub";
    CBSub->Caption = "下位階層も検索対象に含める(&U)";
    CBSub->SetBounds(364, 10, 230, 17);
    CBSub->Checked = true;
    CBSub->Parent = PanelTop;

    struct Row {
        TLabel** label;
        TEdit** edit;
        const char* labelName;
        const char* caption;
        const char* editName;
    };
    const Row rows[] = {{&LabelFrom, &EDFrom, "LabelFrom", "送信者(&F)", "EDFrom"},
                        {&LabelTo, &EDTo, "LabelTo", "宛先(&T)", "EDTo"},
                        {&LabelSubject, &EDSubject, "LabelSubject", "件名(&A)", "EDSubject"},
                        {&LabelBody, &EDBody, "LabelBody", "本文(&B)", "EDBody"}};
    int top = 40;
    for (const Row& r : rows) {
        *r.label = NewLabel(this, PanelTop, r.labelName, r.caption, 8, top + 3);
        *r.edit = newEdit(this, PanelTop, r.editName, 92, top, 400);
        (*r.label)->FocusControl = *r.edit;
        (*r.edit)->OnChange = [this](TObject* s) { EditChange(s); };
        (*r.edit)->OnKeyPress = [this](TObject* s, char& k) { EditKeyPress(s, k); };
        top += 30;
    }
    ButtonSearchStart = NewButton(this, PanelTop, "ButtonSearchStart", "検索開始(&S)", 504, 40, 88);
    ButtonSearchStart->Anchors = TAnchors() << akRight << akTop;
    ButtonSearchStart->OnClick = [this](TObject* s) { ButtonSearchStartClick(s); };
    ButtonSearchEnd = NewButton(this, PanelTop, "ButtonSearchEnd", "検索終了(&E)", 504, 72, 88);
    ButtonSearchEnd->Anchors = TAnchors() << akRight << akTop;
    ButtonSearchEnd->OnClick = [this](TObject* s) { ButtonSearchEndClick(s); };
    ButtonClose = NewButton(this, PanelTop, "ButtonClose", "閉じる(&C)", 504, 130, 88);
    ButtonClose->Anchors = TAnchors() << akRight << akTop;
    ButtonClose->OnClick = [this](TObject* s) { ButtonCloseClick(s); };

    pmResult = new TPopupMenu(this);
    pmResult->Name = "pmResult";
    pmResult->OnPopup = [this](TObject* s) { pmResultPopup(s); };
    pmOpen = NewMenuItem(this, pmResult->Items, "pmOpen", "開く(&O)", [this](TObject* s) { pmOpenClick(s); });
    pmDelete = NewMenuItem(this, pmResult->Items, "pmDelete", "削除(&D)", [this](TObject* s) { pmDeleteClick(s); });

    StatusBar = new TStatusBar(this);
    StatusBar->Name = "StatusBar";
    StatusBar->SimplePanel = true;
    StatusBar->Align = alBottom;
    StatusBar->Parent = this;

    LVResult = new TListView(this);
    LVResult->Name = "LVResult";
    LVResult->Align = alClient;
    LVResult->ViewStyle = vsReport;
    LVResult->MultiSelect = true;
    LVResult->ReadOnly = true;
    LVResult->RowSelect = true;
    if (DM) LVResult->SmallImages = DM->ILDocList;
    LVResult->PopupMenu = pmResult;
    LVResult->Parent = this;

    TVFolders = new TTreeView(this);
    TVFolders->Name = "TVFolders";
    TVFolders->Visible = false;
    TVFolders->Parent = this;

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
    DoCreate();
}

TSearchMail::~TSearchMail() { BeforeDestruction(); }

void TSearchMail::FormCreate(TObject* Sender) {
    (void)Sender;
    ResultList = new TLVMDocSearch(LVResult, "メール");
    ResultList->SetColumns(kColumns);
    ResultList->LoadColumnsWidth("KXDocSearch");
    ResultList->LoadSortMode("KXDocSearch", 4);
    ResultList->SetColumnSortImage(3);
    const AnsiString data = MainPaths ? MainPaths->DataPath : AnsiString();
    Folders = new TTVMFolder(TVFolders, "フォルダ", "メール", data + "FTree.tv", data + "FParams.dat", true);
    // The tree only answers questions here: selecting in it shows nothing.
    Folders->OnShowFolder = [](const AnsiString&, int) {};
    if (FolderID.IsEmpty() || !Folders->IDExists(FolderID)) {
        TStringList all;
        Folders->GetAllIDs(&all);
        if (FolderID.IsEmpty() && all.Count > 0) FolderID = all.Strings[0];
    }
    EDFolder->Text = Folders->GetNodeText(FolderID);
    MailEdit = new TMailEdit;
    ButtonSearchEnd->Enabled = false;
}

void TSearchMail::FormDestroy(TObject* Sender) {
    (void)Sender;
    if (ResultList) {
        ResultList->SaveColumnsWidth("KXDocSearch");
        ResultList->SaveSortMode("KXDocSearch");
    }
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
    EditChange(nullptr);
}

void TSearchMail::FormClose(TObject* Sender, TCloseAction& Action) {
    (void)Sender;
    Action = caFree;
}

void TSearchMail::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Sender;
    (void)Shift;
    CloseOnEscape(this, Key);
}

void TSearchMail::EditChange(TObject* Sender) {
    (void)Sender;
    ButtonSearchStart->Enabled = !EDFrom->Text.IsEmpty() || !EDTo->Text.IsEmpty() ||
                                 !EDSubject->Text.IsEmpty() || !EDBody->Text.IsEmpty();
}

void TSearchMail::EditKeyPress(TObject* Sender, char& Key) {
    if (Key != '\r') return;
    Key = 0;
    if (ButtonSearchStart->Enabled) ButtonSearchStartClick(Sender);
}

void TSearchMail::ButtonSearchStartClick(TObject* Sender) {
    (void)Sender;
    if (FolderID.IsEmpty()) return;
    ButtonSearchStart->Enabled = false;
    ButtonSearchEnd->Enabled = true;
    StopRequested = false;
    TDoSearchMail(false, ResultList, MailEdit, FolderID, CBSub->Checked, EDFrom->Text, EDTo->Text,
                  EDSubject->Text, EDBody->Text, LVResult, ButtonSearchStart, ButtonSearchEnd, StatusBar, Folders,
                  &StopRequested);
}

void TSearchMail::ButtonSearchEndClick(TObject* Sender) {
    (void)Sender;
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
    const bool selected = ResultList->GetSelectedIndex() >= 0;
    pmOpen->Enabled = selected;
    pmDelete->Enabled = selected;
}

void TSearchMail::pmOpenClick(TObject* Sender) {
    (void)Sender;
    if (ResultList->GetSelectedIndex() >= 0) ResultList->EnterSelectedItem();
}

void TSearchMail::pmDeleteClick(TObject* Sender) {
    (void)Sender;
    if (ResultList->GetSelectedIndex() >= 0) ResultList->DeleteSelectedItems(false);
}

void TSearchMail::UpdateMailItem(const AnsiString& Folder, int RecordID, int Mode, const AnsiString& FolderText) {
    if (!ResultList) return;
    ResultList->OpenFolder(Folder);
    ResultList->SetMail(Folder, RecordID, FolderText, Mode);
    ResultList->CloseFolder();
}
