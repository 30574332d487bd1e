/*
 * Implements the mail editor window. Each TEditDocument builds its menus, tool bar and fields in
 * code and fills them from a new or a stored mail. On post, send or save it collects the fields,
 * checks them and hands the mail to the document manager. Every live editor sits in one shared
 * list, entered by the constructor and left on close or destruction, so the link at the end can
 * bring an open editor forward instead of opening a second one on the same mail. A caller opens a
 * window through NewMail or EditMail, which set the fields and then Show it; FormShow fills the
 * controls and takes the baseline that IsChanged compares against.
 */
#include "EditDoc.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "AccountManagerForm.h"
#include "AccountSetFile.h"
#include "BodyEditorForm.h"
#include "DocManagerForm.h"
#include "FileDialogsModule.h"
#include "FileDrop.h"
#include "FileHandle.h"
#include "Forms.h"
#include "GroupDirectory.h"
#include "GroupManagerForm.h"
#include "IDLVAttachments.h"
#include "MailEdit.h"
#include "MailLogViewerForm.h"
#include "MailTemplateForm.h"
#include "MainPaths.h"
#include "MainWindowLink.h"
#include "SelTemplateForm.h"
#include "SendMailForm.h"
#include "SysUtils.h"
#include "TagEditorForm.h"
#include "TagPreviewForm.h"
#include "Tallyrec.h"
#include "TimeEdit.h"
#include "UnitDM.h"
#include "UnitIDMail.h"
#include "UnitLVMDocs.h"
#include "UnitMM.h"
#include "UnitSetTo.h"
#include "VirtualKeys.h"

namespace {

// One list for the whole program, made on first use; it holds pointers only and owns no editor.
std::vector<TEditDocument*>& openEditors() {
    static std::vector<TEditDocument*> editors;
    return editors;
}

// Returns the MessageBox result, such as IDYES or IDCANCEL, which callers compare against.
int ask(const AnsiString& text, const AnsiString& caption, int flags) {
    return Application->MessageBox(text.c_str(), caption.c_str(), flags);
}

void inform(const AnsiString& text) { ask(text, "", MB_OK | MB_ICONINFORMATION); }

// The editor's own word when the store did not take the mail.
void reportNotStored() {
    ask("メールを保存できませんでした。\n入力した内容は、このウィンドウに残っています。", "",
        MB_OK | MB_ICONEXCLAMATION);
}

// Whether a send of the mail runs now (its task begun and not yet ended).
// It sends the text it read when it began, whatever is saved meanwhile.
bool sendRunsFor(const AnsiString& globalID) {
    // Scans the engine's pending tasks for one that is sending and carries the same global ID;
    // with no engine or an empty ID nothing can match, so the result is false.
    TSendEngine* const engine = ProgramSendEngine();
    if (!engine || globalID.IsEmpty()) return false;
    for (const TSendEngine::PendingTask& task : engine->PendingTasks())
        if (task.Sending && task.GlobalID == globalID) return true;
    return false;
}

// The current time in the TTimeEdit text form, the same form CollectControls gives SendTime, so
// the two texts can be compared.
AnsiString nowText() {
    TTimeEdit t;
    return t.DateTimeToString(Now());
}

// "yyyy/mm/dd hh:nn:ss"; false for any other text.
bool parseTimeText(const AnsiString& text, TDateTime& value) {
    int y, mo, d, h, mi, s;
    char tail;
    // The trailing %c is filled only when text follows the seconds: then sscanf returns 7 and the
    // text is refused, and a missing field gives fewer than 6.
    if (std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6) return false;
    TDateTime date, time;
    // Out-of-range fields, such as month 13 or minute 60, make the Try functions fail instead of
    // raising.
    if (!TryEncodeDate(y, mo, d, date) || !TryEncodeTime(h, mi, s, 0, time)) return false;
    value = date + time;
    return true;
}

// A text as a field of Width bytes holds it: cut before a character that
// would not fit whole.
AnsiString cutToField(const AnsiString& text, int width) {
    if (text.Length() <= width) return text;
    int keep = width;
    // A lead byte at the last kept position starts a double-byte character whose second byte lies
    // past Width: with Width 5 and such a character in bytes 5 and 6, 4 bytes are kept.
    if (keep > 0 && text.IsLeadByte(keep)) --keep;
    return text.SubString(1, keep);
}

TSpeedButton* newToolButton(TEditDocument* form, TWinControl* parent, const AnsiString& name,
                            const AnsiString& caption, const AnsiString& hint, int left, int width,
                            TNotifyEvent onClick) {
    // Each tool button made here sits at top 2 with height 26 inside the 30-pixel tool bar; only
    // left and width vary.
    TSpeedButton* button = NewToolButton(form, parent, name, caption, hint, left, 2, width, 26);
    button->OnClick = std::move(onClick);
    return button;
}

TPanel* newPanel(TComponent* owner, TWinControl* parent, const AnsiString& name, TAlign align) {
    TPanel* panel = NewPanel(owner, parent, name);
    panel->Align = align;
    return panel;
}

}  // namespace

// ---- Creation ----

TEditDocument::TEditDocument(TComponent* Owner) : TForm(Owner) {
    // No name: several editors are open at once under one owner.
    Position = poDefaultPosOnly;
    // Lets FormKeyDown see Escape before the focused control does.
    KeyPreview = true;
    ClientWidth = 620;
    ClientHeight = 500;

    MainMenu1 = new TMainMenu(this);
    MainMenu1->Name = "MainMenu1";
    File1 = NewMenuItem(this, MainMenu1->Items, "File1", "ファイル(&F)");
    mAttachment = NewMenuItem(this, File1, "mAttachment", "添付ファイル(&A)", [this](TObject* s) { mAttachmentClick(s); });
    NewMenuItem(this, File1, "N5", "-");
    mPrint = NewMenuItem(this, File1, "mPrint", "印刷(&P)...", [this](TObject* s) { mPrintClick(s); });
    NewMenuItem(this, File1, "N1", "-");
    mClose = NewMenuItem(this, File1, "mClose", "閉じる(&C)", [this](TObject* s) { mCloseClick(s); });
    Edit1 = NewMenuItem(this, MainMenu1->Items, "Edit1", "編集(&E)");
    Send1 = NewMenuItem(this, MainMenu1->Items, "Send1", "送信(&S)");
    mSend = NewMenuItem(this, Send1, "mSend", "今すぐ送信(&S)", [this](TObject* s) { TBSendClick(s); });
    // Alt+S and Alt+P reach the same handlers as the tool buttons, which is why those handlers
    // check both the button and the menu item.
    mSend->ShortCut = ::ShortCut('S', TShiftState() << ssAlt);
    mPost = NewMenuItem(this, Send1, "mPost", "ポストに投函(&P)", [this](TObject* s) { TBPostClick(s); });
    mPost->ShortCut = ::ShortCut('P', TShiftState() << ssAlt);
    N2 = NewMenuItem(this, MainMenu1->Items, "N2", "テンプレート(&M)");
    InsertTemp = NewMenuItem(this, N2, "InsertTemp", "挿入(&I)", [this](TObject* s) { InsertTempClick(s); });
    NewMenuItem(this, N2, "N3", "-");
    MTemplate = NewMenuItem(this, N2, "MTemplate", "管理(&M)", [this](TObject* s) { MTemplateClick(s); });
    T1 = NewMenuItem(this, MainMenu1->Items, "T1", "タグ(&G)");
    mInsertTag = NewMenuItem(this, T1, "mInsertTag", "挿入(&I)", [this](TObject* s) { mInsertTagClick(s); });
    NewMenuItem(this, T1, "N6", "-");
    N4 = NewMenuItem(this, T1, "N4", "プレビュー(&P)", [this](TObject* s) { TBTagPreviewClick(s); });
    mLog = NewMenuItem(this, MainMenu1->Items, "mLog", "ログ(&L)");
    mLogView = NewMenuItem(this, mLog, "mLogView", "表示(&V)", [this](TObject* s) { TBLogClick(s); });
    Help1 = NewMenuItem(this, MainMenu1->Items, "Help1", "ヘルプ(&H)");
    Contents1 = NewMenuItem(this, Help1, "Contents1", "目次(&C)", [this](TObject* s) { Contents1Click(s); });
    Contents1->ShortCut = ::ShortCut(VK_F1, TShiftState());
    Menu = MainMenu1;

    pmAttachments = new TPopupMenu(this);
    pmAttachments->Name = "pmAttachments";
    pmAttachments->OnPopup = [this](TObject* s) { pmAttachmentsPopup(s); };
    pmOpen = NewMenuItem(this, pmAttachments->Items, "pmOpen", "開く(&O)", [this](TObject* s) { pmOpenClick(s); });
    pmDelete = NewMenuItem(this, pmAttachments->Items, "pmDelete", "削除(&D)", [this](TObject* s) { pmDeleteClick(s); });

    ILToolBar = new TImageList(this);
    ILToolBar->Name = "ILToolBar";
    ILToolBarD = new TImageList(this);
    ILToolBarD->Name = "ILToolBarD";

    ToolBar1 = newPanel(this, this, "ToolBar1", alTop);
    ToolBar1->Height = 30;
    TBSend = newToolButton(this, ToolBar1, "TBSend", "送信",
                           "このメールを送信します。送信予定日時を設定すると、このボタンは無効になります。", 2, 56,
                           [this](TObject* s) { TBSendClick(s); });
    TBPost = newToolButton(this, ToolBar1, "TBPost", "投函", "このメールを送信ポストに投函します。", 60, 56,
                           [this](TObject* s) { TBPostClick(s); });
    TBAttachment = newToolButton(this, ToolBar1, "TBAttachment", "添付", "添付ファイル", 124, 56,
                                 [this](TObject* s) { TBAttachmentClick(s); });
    TBCut = newToolButton(this, ToolBar1, "TBCut", "切り取り", "切り取り", 188, 64, [this](TObject* s) { TBCutClick(s); });
    TBCopy = newToolButton(this, ToolBar1, "TBCopy", "コピー", "コピー", 254, 56, [this](TObject* s) { TBCopyClick(s); });
    TBPaste = newToolButton(this, ToolBar1, "TBPaste", "貼り付け", "貼り付け", 312, 64,
                            [this](TObject* s) { TBPasteClick(s); });
    TBDelete = newToolButton(this, ToolBar1, "TBDelete", "削除", "削除", 378, 48, [this](TObject* s) { TBDeleteClick(s); });
    TBTagPreview = newToolButton(this, ToolBar1, "TBTagPreview", "プレビュー", "タグのプレビュー", 434, 72,
                                 [this](TObject* s) { TBTagPreviewClick(s); });
    TBLog = newToolButton(this, ToolBar1, "TBLog", "ログ", "送信ログを表示します。", 508, 48,
                          [this](TObject* s) { TBLogClick(s); });

    PanelInfo = newPanel(this, this, "PanelInfo", alTop);
    PanelInfo->Height = 124;
    PanelInfo->Top = ToolBar1->Top + ToolBar1->Height;  // under the tool bar
    LabelFrom = NewLabel(this, PanelInfo, "LabelFrom", "送信元：", 8, 10);
    CBAccouunt = new TComboBox(this);
    CBAccouunt->Name = "CBAccouunt";
    // A drop-down list, so only listed accounts can be picked; CollectControls reads its ItemIndex
    // as a row of AccountIDs.
    CBAccouunt->Style = csDropDownList;
    CBAccouunt->SetBounds(108, 6, 300, 24);
    CBAccouunt->OnChange = [this](TObject* s) { CBAccouuntChange(s); };
    CBAccouunt->Parent = PanelInfo;
    LabelToGroup = NewLabel(this, PanelInfo, "LabelToGroup", "送信先：", 8, 39);
    EDToGroup = new TEdit(this);
    EDToGroup->Name = "EDToGroup";
    // Set through the recipients dialog only.
    EDToGroup->ReadOnly = true;
    EDToGroup->TabStop = false;
    EDToGroup->Color = clBtnFace;
    EDToGroup->SetBounds(108, 35, 412, 24);
    EDToGroup->Anchors = TAnchors() << akLeft << akTop << akRight;
    EDToGroup->OnChange = [this](TObject* s) { EDToGroupChange(s); };
    EDToGroup->Parent = PanelInfo;
    ButtonChangeTo = NewButton(this, PanelInfo, "ButtonChangeTo", "設定(&T)", 526, 34, 86);
    ButtonChangeTo->Anchors = TAnchors() << akTop << akRight;
    ButtonChangeTo->OnClick = [this](TObject* s) { ButtonChangeToClick(s); };
    LabelSubject = NewLabel(this, PanelInfo, "LabelSubject", "件名：", 8, 68);
    EDSubject = new TEdit(this);
    EDSubject->Name = "EDSubject";
    EDSubject->SetBounds(108, 64, 504, 24);
    EDSubject->Anchors = TAnchors() << akLeft << akTop << akRight;
    EDSubject->OnChange = [this](TObject* s) { EDSubjectChange(s); };
    EDSubject->Parent = PanelInfo;
    LabelSendTime = NewLabel(this, PanelInfo, "LabelSendTime", "送信予定日時：", 8, 97);
    CBSendTime = new TCheckBox(this);
    CBSendTime->Name = "CBSendTime";
    CBSendTime->Caption = "指定する(&D)";
    CBSendTime->SetBounds(108, 94, 104, 22);
    CBSendTime->OnClick = [this](TObject* s) { CBSendTimeClick(s); };
    CBSendTime->Parent = PanelInfo;
    DatePicker = new TDateTimePicker(this);
    DatePicker->Name = "DatePicker";
    DatePicker->Kind = dtkDate;
    DatePicker->SetBounds(216, 93, 130, 24);
    DatePicker->OnChange = [this](TObject* s) { DateTimePickerChange(s); };
    DatePicker->Parent = PanelInfo;
    TimePicker = new TDateTimePicker(this);
    TimePicker->Name = "TimePicker";
    TimePicker->Kind = dtkTime;
    TimePicker->SetBounds(352, 93, 110, 24);
    TimePicker->OnChange = [this](TObject* s) { DateTimePickerChange(s); };
    TimePicker->Parent = PanelInfo;

    PanelAttachments = newPanel(this, this, "PanelAttachments", alBottom);
    PanelAttachments->Height = 34;
    // Hidden until the attachment list reports at least one file.
    PanelAttachments->Visible = false;
    LabelAttachments = NewLabel(this, PanelAttachments, "LabelAttachments", "添付ファイル：", 8, 8);
    lvAttachment = new TListView(this);
    lvAttachment->Name = "lvAttachment";
    lvAttachment->ViewStyle = vsSmallIcon;
    lvAttachment->MultiSelect = true;
    lvAttachment->ReadOnly = true;
    lvAttachment->PopupMenu = pmAttachments;
    lvAttachment->SetBounds(108, 2, 412, 30);
    lvAttachment->Anchors = TAnchors() << akLeft << akTop << akRight << akBottom;
    lvAttachment->Parent = PanelAttachments;
    ButtonRefAttachments = NewButton(this, PanelAttachments, "ButtonRefAttachments", "追加(&A)", 526, 4, 86);
    ButtonRefAttachments->Anchors = TAnchors() << akTop << akRight;
    ButtonRefAttachments->OnClick = [this](TObject* s) { ButtonRefAttachmentsClick(s); };

    StatusBar1 = new TStatusBar(this);
    StatusBar1->Name = "StatusBar1";
    StatusBar1->SimplePanel = true;
    StatusBar1->Align = alBottom;
    StatusBar1->Parent = this;  // below the attachments

    PanelBody = newPanel(this, this, "PanelBody", alClient);

    // The handlers are set before DoCreate, which fires OnCreate and so FormCreate; the attachment
    // list and the account IDs exist only after that.
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
    // Registered at once, so FindEditor and OpenEditors see the window until it closes or is
    // destroyed.
    openEditors().push_back(this);
    DoCreate();
}

TEditDocument::~TEditDocument() {
    // Harmless when FormClose has already unregistered: erasing an absent pointer removes nothing.
    unregister();
    BeforeDestruction();
}

void TEditDocument::unregister() {
    auto& editors = openEditors();
    editors.erase(std::remove(editors.begin(), editors.end(), this), editors.end());
}

const std::vector<TEditDocument*>& TEditDocument::OpenEditors() { return openEditors(); }

TEditDocument* TEditDocument::FindEditor(const AnsiString& AGlobalID) {
    // An empty ID belongs to a mail not yet stored, so it never matches.
    if (AGlobalID.IsEmpty()) return nullptr;
    // Only stored editors match, since only they hold a global ID from the store.
    for (TEditDocument* e : openEditors())
        if (e->Stored && e->GlobalID == AGlobalID) return e;
    return nullptr;
}

void TEditDocument::FormCreate(TObject* Sender) {
    (void)Sender;
    fileDrop_ = new TFileDrop(this);
    // Dropped files go to the attachment list the same way as picked ones.
    fileDrop_->OnDropFiles = [this](TStrings* files) { WMDropFiles(files); };
    AccountIDs = new TStringList;
    shownAttachments_ = new TStringList;
    Attachments = new TIDLVAttachments(lvAttachment, "添付ファイル", [this](int count) {
        if (count != 0) {
            // One 34-pixel row per two files, plus one: 1 file gives 34, 3 give 68, 4 give 102. A
            // count of 0 leaves the panel as it was.
            PanelAttachments->Height = (count / 2 + 1) * 34;
            PanelAttachments->Top = StatusBar1->Top - PanelAttachments->Height;  // above the status bar
            PanelAttachments->Visible = true;
        }
    });
}

// Frees the helpers made with new in FormCreate and createBodyEditor; each pointer is cleared so a
// later delete or check sees null.
void TEditDocument::FormDestroy(TObject* Sender) {
    (void)Sender;
    delete AccountIDs;
    AccountIDs = nullptr;
    delete shownAttachments_;
    shownAttachments_ = nullptr;
    delete Attachments;
    Attachments = nullptr;
    delete BodyEditor;
    BodyEditor = nullptr;
}

void TEditDocument::createBodyEditor(bool ReadOnly) {
    // Replaces any earlier body editor, so a second NewMail or EditMail on the same window does
    // not keep two; the new one is given the Edit menu and the subject field.
    delete BodyEditor;
    BodyEditor = new TBodyEditor(this, PanelBody, Edit1, ReadOnly, EDSubject);
}

void TEditDocument::NewMail(const AnsiString& AFromAccountID, const AnsiString& AToGroupID,
                            const AnsiString& ASendTime, const AnsiString& ASubject, const AnsiString& ABody) {
    Caption = "メールの新規作成";
    FolderID = "";
    GlobalID = "";
    TimeStamp = "";
    RecordID = 0;
    SubGroup = false;
    // Stored 0 makes StoreMail add a new row instead of updating one, and keeps FindEditor and
    // ShowOpenEditor from matching this window.
    Stored = 0;
    OpenedItemID = "";
    // A new mail has no caller to notify on close.
    CloseNotifications.clear();
    FromAccountID = AFromAccountID;
    ToGroupID = AToGroupID;
    SendTime = ASendTime;
    Subject = ASubject;
    Body = ABody;
    // Printing and the send log need a stored mail, so both are off.
    mPrint->Enabled = false;
    createBodyEditor(false);
    TBLog->Visible = false;
    mLog->Visible = false;
    Show();
}

void TEditDocument::EditMail(const AnsiString& AFolderID, int ARecordID, const AnsiString& AGlobalID,
                             const AnsiString& ATimeStamp, const AnsiString& AFromAccountID,
                             const AnsiString& AToGroupID, bool ASubGroup, const AnsiString& ASendTime,
                             const AnsiString& ASubject, const AnsiString& ABody, bool ViewOnly,
                             TStrings* AAttachments, TEditCloseEvent OnClose) {
    Caption = "メールの編集";
    FolderID = AFolderID;
    RecordID = ARecordID;
    GlobalID = AGlobalID;
    TimeStamp = ATimeStamp;
    FromAccountID = AFromAccountID;
    ToGroupID = AToGroupID;
    SubGroup = ASubGroup;
    SendTime = ASendTime;
    Subject = ASubject;
    Body = ABody;
    Stored = 1;
    // The item ID as opened; ShowOpenEditor also matches on it.
    OpenedItemID = TLVMDocuments::MakeItemID(AFolderID, ARecordID);
    CloseNotifications.clear();
    // The caller's callback runs once, from FormClose.
    if (OnClose) CloseNotifications.push_back(std::move(OnClose));
    // Printing is offered only in the read-only view, which also makes the body editor read-only.
    mPrint->Enabled = ViewOnly;
    createBodyEditor(ViewOnly);
    if (AAttachments) Attachments->SetAttachments(AAttachments);
    bool hasLog = false;
    // The log button shows only when the log store is loaded and has an entry for this global ID;
    // the handle is freed right after the check.
    if (TallyrecLoaded() && MainPaths) {
        const int32_t handle = tallyrec_Create(MainPaths->DataPath.c_str(), "kx.log");
        hasLog = tallyrec_LogExists(handle, GlobalID.c_str()) != 0;
        tallyrec_Delete(handle);
    }
    TBLog->Visible = hasLog;
    mLog->Visible = hasLog;
    Show();
}

void TEditDocument::BringEditorToFront(TEditCloseEvent OnClose) {
    if (OnClose) CloseNotifications.push_back(std::move(OnClose));
    // Restores a minimized window; SetFocus is only tried on a visible form, since focusing a
    // hidden one fails.
    if (WindowState == wsMinimized) WindowState = wsNormal;
    Show();
    if (Visible) SetFocus();
}

void TEditDocument::WMDropFiles(TStrings* Files) {
    for (int i = 0; i < Files->Count; ++i) Attachments->AddFiles(Files->Strings[i]);
}

// ---- Showing ----

void TEditDocument::FormShow(TObject* Sender) {
    (void)Sender;
    // A fresh show is not closing; postOrSend sets this only around a store that closes the
    // window.
    Closing = false;
    FillControls();
    // Reset after filling, because setting the fields fires the change handlers that set Changed.
    Changed = false;
    // Baseline for IsChanged's attachment check.
    Attachments->GetFiles(shownAttachments_);
    if (BodyEditor) {
        // The body text just set counts as unmodified.
        BodyEditor->ClearModified();
        BodyEditor->SetFontSize(DM ? DM->FontSize : 10);
    }
}

void TEditDocument::FillControls() {
    if (AccountManager) {
        AccountManager->GetAccountNames(CBAccouunt, AccountIDs, FromAccountID);
    } else {
        // Without the account manager: the data folder's account list.
        AccountIDs->Clear();
        CBAccouunt->Items->Clear();
        TAccountSetFile accounts;
        // An empty path, a missing file or a load that throws all leave the list empty, so the
        // combo is empty and no account is selected.
        const AnsiString path = MainPaths ? MainPaths->DataPath + "AccountList.dat" : AnsiString();
        winfs::FileStatus st;
        try {
            if (!path.IsEmpty() && winfs::StatusOf(path.std(), st)) accounts.LoadFromFile(path);
        } catch (const Exception&) {
        }
        // The section names are the account IDs; the combo shows each one's Name in the same
        // order, so one index means the same account in both.
        accounts.GetSectionNames(AccountIDs);
        for (int i = 0; i < AccountIDs->Count; ++i)
            CBAccouunt->Items->Add(accounts.GetValue(AccountIDs->Strings[i], "Name"));
        if (AccountIDs->Count > 0) {
            const int index = AccountIDs->IndexOf(FromAccountID);
            // An account that is no longer listed falls back to the first one.
            CBAccouunt->ItemIndex = index < 0 ? 0 : index;
        }
    }

    TIDMail idMail;
    // Four cases: no recipient; a plain address text, shown as it is; a group ID, shown by its
    // group name while the group exists; and a group that has gone, which is reported and cleared
    // so recipients must be set again.
    if (ToGroupID.IsEmpty()) {
        EDToGroup->Text = "";
    } else if (!idMail.IsGroupID(ToGroupID)) {
        EDToGroup->Text = ToGroupID;
    } else if (GroupDirectory()->GroupExists(ToGroupID)) {
        EDToGroup->Text = GroupDirectory()->GetGroupName(ToGroupID);
    } else {
        inform("以前送信先に設定されていたグループが存在しません。");
        ToGroupID = "";
        EDToGroup->Text = "";
    }

    TDateTime when;
    // A send time that parses switches the pickers on at that time; an empty or unreadable one
    // leaves them off at the current time.
    if (!SendTime.IsEmpty() && parseTimeText(SendTime, when)) {
        CBSendTime->Checked = true;
    } else {
        CBSendTime->Checked = false;
        when = Now();
    }
    DatePicker->DateTime = when;
    TimePicker->DateTime = when;
    updatePickers();
    EDSubject->Text = Subject;
    if (BodyEditor) BodyEditor->SetText(Body);
}

void TEditDocument::updatePickers() {
    // Send now and a set send time exclude each other: with a time set, only Post stays on.
    const bool on = CBSendTime->Checked;
    DatePicker->Enabled = on;
    TimePicker->Enabled = on;
    TBSend->Enabled = !on;
    mSend->Enabled = !on;
}

// ---- Collecting, checking, storing ----

bool TEditDocument::CollectControls(bool Check, TStoreMode Mode) {
    // The combo's index picks the ID from AccountIDs; no selection or an index out of range gives
    // an empty ID.
    const int index = CBAccouunt->ItemIndex;
    FromAccountID = index >= 0 && index < AccountIDs->Count ? AccountIDs->Strings[index] : AnsiString();
    // With Check false, as when saving on close, no question or refusal applies and an incomplete
    // mail is collected as it is.
    if (Check && FromAccountID.IsEmpty()) {
        inform("送信元のアカウントを設定してください。");
        return false;
    }
    if (Check && ToGroupID.IsEmpty()) {
        inform("送信先を設定してください。");
        return false;
    }
    // The date from one picker and the time from the other, joined into one send time text;
    // unchecked means no set time.
    if (CBSendTime->Checked) {
        TTimeEdit t;
        SendTime = t.DateTimeToString(DatePicker->GetDate() + TimePicker->GetTime());
    } else {
        SendTime = "";
    }
    if (Check && AnsiString(EDSubject->Text).IsEmpty()) {
        const AnsiString question =
            Mode == smSend ? "このメールには、件名が設定されていません。\nこのまま送信しても宜しいですか？"
                           : "このメールには、件名が設定されていません。\nこのままポストに投函しても宜しいですか？";
        // A no stops the post or send; the fields already read stay collected.
        if (ask(question, "", MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
    }
    Subject = EDSubject->Text;
    Body = BodyEditor ? BodyEditor->GetText() : AnsiString();
    // A new mail is stamped on each collect until it is stored; a stored one keeps its stamp.
    if (!Stored) TimeStamp = nowText();
    return true;
}

bool TEditDocument::CheckToSend(TStoreMode Mode) {
    if (!CollectControls(true, Mode)) return false;
    TIDMail idMail;
    // For a group, the target groups (with their subgroups when SubGroup is set) must have at
    // least one member between them.
    if (idMail.IsGroupID(ToGroupID)) {
        TStringList groups;
        GroupDirectory()->GetTargetGroupIDs(ToGroupID, SubGroup, &groups);
        TMemberManager members;
        int count = 0;
        for (int i = 0; i < groups.Count; ++i) count += members.GetMemberCount(groups.Strings[i]);
        if (count == 0) {
            inform("送信しようとしているグループには、メンバーが含まれていません。\n"
                   "グループマネージャを使用して、グループにメンバーを追加してください。");
            return false;
        }
    } else {
        // Every address must pass the check the address list editor makes.
        TStringList addresses;
        // The recipient text is split into addresses; the first empty or failing one stops the
        // check.
        idMail.GetAddressList(ToGroupID, &addresses);
        TMailEdit check;
        for (int i = 0; i < addresses.Count; ++i) {
            const AnsiString address = addresses.Strings[i];
            if (address.IsEmpty()) {
                inform("送信先のメールアドレスに空の項目があります。\n送信先を設定し直してください。");
                return false;
            }
            if (!check.CheckMailAddress(address, "メールアドレス")) return false;
        }
    }
    // Compares the texts from DateTimeToString, not TDateTime values; a time equal to the current
    // one is refused too.
    if (CBSendTime->Checked && !(SendTime > nowText())) {
        inform("設定されている時刻が現在の日付時刻よりも前に設定されています。");
        return false;
    }
    return true;
}

bool TEditDocument::rowIsOurs() {
    // The row at FolderID and RecordID must still carry this mail's global ID; after a move or
    // delete it holds another mail or none.
    return !GlobalID.IsEmpty() && DocManager->GetMailField(FolderID, RecordID, "GlobalID") == GlobalID;
}

bool TEditDocument::StoreMail(TStoreMode Mode) {
    if (!DocManager) {
        reportNotStored();
        return false;
    }
    TStringList files;
    Attachments->GetFiles(&files);
    // Completeness sets the row's image index to 1 or 0 and, for a new mail, can decide its
    // folder.
    const bool complete = DocManager->IsComplete(FromAccountID, ToGroupID, Subject, Body);
    const int image = complete ? 1 : 0;
    // The list columns have limited widths; the account name is cut at whole characters.
    const AnsiString dispFrom = cutToField(CBAccouunt->Text, DocManager->DispFromWidth);
    const AnsiString dispTo = CutRecipientsText(EDToGroup->Text, DocManager->DispToWidth);
    // Taken before storing, because a new mail becomes stored below and the save refresh depends
    // on which it was.
    const bool wasStored = Stored != 0;

    if (!Stored) {
        AnsiString folder = DocManager->SendPostID;
        if (!complete) {
            // Only a send asks about an incomplete new mail, and a no turns it into a save. A save
            // puts it in the incomplete folder; a post leaves it bound for the send post.
            if (Mode == smSend &&
                ask("このメールには未入力の項目が含まれています。宜しいですか？", "", MB_YESNO | MB_ICONQUESTION) != IDYES)
                Mode = smSave;
            if (Mode == smSave) {
                ask("このメールは未完成メールボックスに入れられます。", "確認", MB_OK | MB_ICONINFORMATION);
                folder = DocManager->IncompleteID;
            }
        }
        const int record = DocManager->AddMail(folder, TimeStamp, FromAccountID, dispFrom, ToGroupID, SubGroup,
                                               dispTo, SendTime, Subject, Body, &files, image);
        if (record < 0) {
            reportNotStored();
            return false;
        }
        // From here on the editor is on the stored mail: trying again
        // never stores it twice.
        FolderID = folder;
        RecordID = record;
        // The store assigns the global ID; reading it back lets FindEditor and rowIsOurs work from
        // now on.
        GlobalID = DocManager->GetMailField(folder, record, "GlobalID");
        Stored = 1;
    } else {
        if (!rowIsOurs()) {
            ask("このメールは移動または削除されているため、保存できません。\n入力した内容は、このウィンドウに残っています。",
                "", MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        // The text first: when it cannot be stored, the row still matches
        // the text it had.
        if (!DocManager->UpdateMailText(GlobalID, TimeStamp, FromAccountID, ToGroupID, SubGroup, Subject, Body,
                                        &files)) {
            reportNotStored();
            return false;
        }
        // Its result is not used here; the three fields read back below show whether the row took
        // the new values.
        DocManager->UpdateMail(FolderID, RecordID, TimeStamp, FromAccountID, dispFrom, ToGroupID, SubGroup, dispTo,
                               SendTime, Subject, image);
        if (DocManager->GetMailField(FolderID, RecordID, "FromAccountID") != FromAccountID ||
            DocManager->GetMailField(FolderID, RecordID, "SendTime") != SendTime ||
            DocManager->GetMailField(FolderID, RecordID, "ImageIndex") != IntToStr(image)) {
            reportNotStored();
            return false;
        }
    }

    if (Mode == smSave) {
        // A stored mail stays where it is: only its row is rewritten, and
        // the list keeps its selection. A new one is a new row.
        if (wasStored) MainWindowLink()->RefreshMailRow(FolderID, RecordID);
        else MainWindowLink()->RefreshMail();
        return true;
    }
    // Post and send both need the mail in the send post; a mail from elsewhere, such as the
    // incomplete folder, is moved and takes the record number the move returns.
    if (FolderID != DocManager->SendPostID) {
        const int moved = DocManager->MoveMail(RecordID, FolderID, DocManager->SendPostID);
        if (moved < 0) {
            MainWindowLink()->RefreshMail();
            reportNotStored();
            return false;
        }
        RecordID = moved;
        FolderID = DocManager->SendPostID;
    }
    MainWindowLink()->RefreshMail();
    // Posted or sent: when an earlier send of the mail stopped part-way,
    // the user says whether its next send goes on there (asked once: the
    // send queued now goes as answered).
    if (SendMail) SendMail->PostedAgain(RecordID);
    // Only a send queues the mail, and the engine is started only when the queue took it.
    if (Mode == smSend && DocManager->QueueMail(RecordID, false, TKeptPosition::Resume)) DocManager->StartSendEngine();
    return true;
}

bool TEditDocument::IsChanged() {
    // Changed covers the header fields; the body editor keeps its own modified flag.
    if (Changed || (BodyEditor && BodyEditor->IsModified())) return true;
    // Files attached or removed since the window was shown.
    TStringList files;
    Attachments->GetFiles(&files);
    // Compares the file lists as whole texts, so a change of order counts as a change too.
    return files.Text != shownAttachments_->Text;
}

// ---- Commands ----

void TEditDocument::setCommandsEnabled(TSpeedButton* button, TMenuItem* item, bool enabled) {
    button->Enabled = enabled;
    item->Enabled = enabled;
}

void TEditDocument::postOrSend(TStoreMode Mode, TSpeedButton* button, TMenuItem* item) {
    // Both commands for this mode stay off while it runs, so a second click or shortcut cannot
    // start another store; each path that keeps the window open turns them back on.
    setCommandsEnabled(button, item, false);
    if (CheckToSend(Mode)) {
        // The mail's send runs now with the text it began with: that send is
        // the one asked for, and changes cannot join it. Unchanged, the
        // window closes as after any send. Changed, the user is told:
        // はい keeps the changes in the send post (as Post does), unsent;
        // いいえ keeps them here.
        if (Mode == smSend && Stored && sendRunsFor(GlobalID)) {
            if (!IsChanged()) {
                Closing = true;
                Close();
                return;
            }
            if (ask("このメールは現在送信中です。\n"
                    "変更した内容は今回の送信には反映されず、未送信のメールとして送信ポストに残ります。\n"
                    "宜しいですか？",
                    "", MB_YESNO | MB_ICONQUESTION) != IDYES) {
                setCommandsEnabled(button, item, true);
                return;
            }
            Mode = smPost;
        }
        // Set before storing so that the Close below passes FormCloseQuery without asking to save;
        // reset when the store fails and the window stays.
        Closing = true;
        if (StoreMail(Mode)) {
            Close();
            return;
        }
        Closing = false;
    }
    setCommandsEnabled(button, item, true);
}

void TEditDocument::TBPostClick(TObject* Sender) {
    (void)Sender;
    // Reached from both the button and the menu; either one being off means a post is under way or
    // not allowed.
    if (!TBPost->Enabled || !mPost->Enabled) return;
    postOrSend(smPost, TBPost, mPost);
}

void TEditDocument::TBSendClick(TObject* Sender) {
    (void)Sender;
    // Send stays off while a send time is set.
    if (!TBSend->Enabled || !mSend->Enabled) return;
    postOrSend(smSend, TBSend, mSend);
}

void TEditDocument::CBSendTimeClick(TObject* Sender) {
    (void)Sender;
    updatePickers();
    Changed = true;
}

void TEditDocument::EDSubjectChange(TObject* Sender) {
    (void)Sender;
    Changed = true;
}

void TEditDocument::EDToGroupChange(TObject* Sender) {
    (void)Sender;
    Changed = true;
}

void TEditDocument::DateTimePickerChange(TObject* Sender) {
    (void)Sender;
    Changed = true;
}

void TEditDocument::CBAccouuntChange(TObject* Sender) {
    (void)Sender;
    Changed = true;
}

void TEditDocument::ButtonChangeToClick(TObject* Sender) {
    (void)Sender;
    // The dialog starts from the current recipients; when it is not confirmed nothing changes.
    std::unique_ptr<TSetTo> dlg(new TSetTo(this, ToGroupID, SubGroup));
    dlg->ShowModal();
    if (!dlg->IsOK) return;
    // Changed is set only when the recipients really differ; the display text is always taken.
    if (dlg->ToText != ToGroupID || dlg->IncludeSubGroup != SubGroup) Changed = true;
    ToGroupID = dlg->ToText;
    SubGroup = dlg->IncludeSubGroup;
    EDToGroup->Text = dlg->DispText;
    if (!GroupManager) return;
    // A group with an account of its own selects that account, when it is in the list and not
    // already chosen.
    const AnsiString account = GroupManager->GetGroupAccount(ToGroupID, "AccountID");
    const int index = account.IsEmpty() ? -1 : AccountIDs->IndexOf(account);
    if (index >= 0 && index != CBAccouunt->ItemIndex) {
        CBAccouunt->ItemIndex = index;
        Changed = true;
    }
}

void TEditDocument::TBTagPreviewClick(TObject* Sender) {
    (void)Sender;
    // The body is read even when no preview follows.
    Body = BodyEditor ? BodyEditor->GetText() : AnsiString();
    if (!DocManager || !DocManager->TagEditor) return;
    // A tag is used when one of the tag names the user has set is found in
    // the body, whatever marks those names are written with.
    const AnsiString body = DocManager->TagNamesToIDs(Body);
    TStringList ids;
    DocManager->TagEditor->GetTagIDList(&ids);
    bool tagged = false;
    for (int i = 0; i < ids.Count && !tagged; ++i) tagged = body.Pos(ids.Strings[i]) != 0;
    if (!tagged) {
        inform("本文にタグが使われていないため、プレビューの必要がありません。");
        return;
    }
    // Text with @ is taken as plain addresses, for which there is nothing to preview.
    if (ToGroupID.IsEmpty() || ToGroupID.Pos("@") != 0) {
        inform("送信先にグループが指定されていないため、プレビューの必要がありません。");
        return;
    }
    // The preview gets the body with its tag names turned into IDs.
    std::unique_ptr<TTagPreview> preview(new TTagPreview(this, ToGroupID, body));
    preview->ShowModal();
}

void TEditDocument::mInsertTagClick(TObject* Sender) {
    (void)Sender;
    if (!DocManager || !BodyEditor) return;
    // The field the user was writing in takes the tag: the subject when it
    // had the focus, else the body.
    const bool intoSubject = FocusedControl() == EDSubject;
    // The editor's own picker with OK and Cancel, beside the store's
    // close-only editor.
    std::unique_ptr<TTagEditor> picker(new TTagEditor(this, nullptr, "タグ・エディター", "タグ", "パラメータ",
                                                      "対応するタグ表記", nullptr, false, true, 0));
    const AnsiString tag = picker->SelectTag();
    // The store is told when the picker saved tag names.
    if (picker->NamesSaved) DocManager->TagNamesSaved();
    picker.reset();
    // A cancelled pick or an empty tag inserts nothing.
    if (tag.IsEmpty()) return;
    // The tag replaces the selection in the chosen field.
    if (intoSubject) EDSubject->SelText = tag;
    else BodyEditor->SetSelText(tag);
}

void TEditDocument::InsertTempClick(TObject* Sender) {
    (void)Sender;
    if (!MainPaths || !BodyEditor) return;
    // Templates come from the index and body files in the data folder; a cancelled or empty pick
    // changes nothing.
    std::unique_ptr<TSelTemplate> picker(
        new TSelTemplate(this, MainPaths->DataPath + "TIndex.dat", MainPaths->DataPath + "TBody.dat"));
    AnsiString text;
    if (picker->Execute(text) && !text.IsEmpty()) BodyEditor->SetSelText(text);
}

void TEditDocument::MTemplateClick(TObject* Sender) {
    (void)Sender;
    if (!MainPaths) return;
    std::unique_ptr<TMailTemplate> manager(
        new TMailTemplate(this, MainPaths->DataPath + "TIndex.dat", MainPaths->DataPath + "TBody.dat"));
    manager->ShowModal();
}

void TEditDocument::addAttachmentFile() {
    std::unique_ptr<TFileDialogs> own;
    // own keeps any dialogs object made for this call, and frees it on return.
    TFileDialogs* dialogs = FileDialogsOrOwn(own);
    const AnsiString path = dialogs->OpenFile("添付ファイルにするファイルを選択して[開く]ボタンを押してください",
                                              "すべてのファイル(*.*)|*.*", "", "");
    if (!path.IsEmpty()) Attachments->AddFiles(path);
}

void TEditDocument::TBAttachmentClick(TObject* Sender) {
    (void)Sender;
    addAttachmentFile();
}

void TEditDocument::mAttachmentClick(TObject* Sender) {
    (void)Sender;
    addAttachmentFile();
}

void TEditDocument::ButtonRefAttachmentsClick(TObject* Sender) {
    (void)Sender;
    addAttachmentFile();
}

void TEditDocument::pmAttachmentsPopup(TObject* Sender) {
    (void)Sender;
    // Open and Delete need a selected attachment.
    const bool selected = lvAttachment->Selected != nullptr;
    pmOpen->Enabled = selected;
    pmDelete->Enabled = selected;
}

void TEditDocument::pmOpenClick(TObject* Sender) {
    (void)Sender;
    Attachments->EnterSelectedItem();
}

void TEditDocument::pmDeleteClick(TObject* Sender) {
    (void)Sender;
    Attachments->DeleteSelectedItems(false);
}

void TEditDocument::TBCutClick(TObject* Sender) {
    (void)Sender;
    if (BodyEditor) BodyEditor->Cut();
}

void TEditDocument::TBCopyClick(TObject* Sender) {
    (void)Sender;
    if (BodyEditor) BodyEditor->Copy();
}

void TEditDocument::TBPasteClick(TObject* Sender) {
    (void)Sender;
    if (BodyEditor) BodyEditor->Paste();
}

void TEditDocument::TBDeleteClick(TObject* Sender) {
    (void)Sender;
    if (BodyEditor) BodyEditor->Delete();
}

void TEditDocument::TBLogClick(TObject* Sender) {
    (void)Sender;
    std::unique_ptr<TMailLogViewer> viewer(new TMailLogViewer(this));
    // Shows the log entries for this mail's global ID.
    viewer->ShowLog(GlobalID);
}

void TEditDocument::mPrintClick(TObject* Sender) {
    (void)Sender;
    // Prints the stored row only; a new mail has no record to print.
    if (!DocManager || !Stored) return;
    TStringList records;
    records.Add(IntToStr(RecordID));
    DocManager->PrintMail(FolderID, &records);
}

void TEditDocument::Contents1Click(TObject* Sender) {
    (void)Sender;
    MainWindowLink()->ShowHelp("sc_createmail.htm");
}

void TEditDocument::mCloseClick(TObject* Sender) {
    (void)Sender;
    Close();
}

void TEditDocument::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Sender;
    (void)Shift;
    // Only Escape closes the window; other keys go on to the controls.
    if (Key != VK_ESCAPE) return;
    // An open list or calendar takes Escape itself.
    if (CBAccouunt->DroppedDown || DatePicker->DroppedDown) return;
    // Cleared so the focused control does not act on the Escape as well.
    Key = 0;
    Close();
}

// ---- Closing ----

void TEditDocument::FormCloseQuery(TObject* Sender, bool& CanClose) {
    (void)Sender;
    // Closing is allowed by default; only a cancel or a failed save keeps the window open.
    CanClose = true;
    // A post or send that is closing the window, or no change since it was shown, closes without
    // asking.
    if (Closing || !IsChanged()) return;
    // Yes stores the mail, no closes and drops the changes, and cancel keeps the window.
    const int answer = ask("文章内容が変更されています。\n保存しますか？", "確認", MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) {
        CanClose = false;
    } else if (answer == IDYES) {
        // Closes only once the mail is stored.
        CanClose = CollectControls(false, smSave) && StoreMail(smSave);
    }
}

void TEditDocument::FormClose(TObject* Sender, TCloseAction& Action) {
    (void)Sender;
    // Left first, so a notification that opens the same mail does not find this closing window.
    unregister();
    std::vector<TEditCloseEvent> notifications;
    // Moved out before running, so each callback runs once and the window holds none afterwards.
    notifications.swap(CloseNotifications);
    for (TEditCloseEvent& notify : notifications)
        if (notify) notify(OpenedItemID);
    // The form frees itself after closing, which runs the destructor.
    Action = caFree;
}

// ---- The link ----

namespace {

// The program's mail editor link opens editors and answers account questions, using the account
// manager when one exists and the base class otherwise.
class EditDocumentLinkImpl : public TMailEditorLink {
public:
    void NewMail(const AnsiString& FromAccountID, const AnsiString& ToGroupID, const AnsiString& SendTime,
                 const AnsiString& Subject, const AnsiString& Body) override {
        // Each new mail gets its own window, owned by the application.
        auto* editor = new TEditDocument(Application);
        editor->NewMail(FromAccountID, ToGroupID, SendTime, Subject, Body);
    }
    void EditMail(const AnsiString& FolderID, int RecordID, const AnsiString& GlobalID, const AnsiString& TimeStamp,
                  const AnsiString& FromAccountID, const AnsiString& ToGroupID, bool SubGroup,
                  const AnsiString& SendTime, const AnsiString& Subject, const AnsiString& Body, bool ViewOnly,
                  TStrings* Attachments, TEditCloseEvent OnClose) override {
        // A mail already open under this global ID is brought forward instead of a second window,
        // and the caller's callback joins its close notifications.
        if (TEditDocument* open = TEditDocument::FindEditor(GlobalID)) {
            open->BringEditorToFront(std::move(OnClose));
            return;
        }
        auto* editor = new TEditDocument(Application);
        editor->EditMail(FolderID, RecordID, GlobalID, TimeStamp, FromAccountID, ToGroupID, SubGroup, SendTime,
                         Subject, Body, ViewOnly, Attachments, std::move(OnClose));
    }
    bool ShowOpenEditor(const AnsiString& FolderID, int RecordID) override {
        const AnsiString id = TLVMDocuments::MakeItemID(FolderID, RecordID);
        for (TEditDocument* editor : TEditDocument::OpenEditors()) {
            if (!editor->Stored) continue;
            // Matches either the item ID the window was opened with or the place where the
            // window's mail is now.
            if (editor->OpenedItemID == id || (editor->FolderID == FolderID && editor->RecordID == RecordID)) {
                editor->BringEditorToFront(nullptr);
                return true;
            }
        }
        return false;
    }
    bool HasAccounts() override {
        return AccountManager ? AccountManager->HasAccounts() : TMailEditorLink::HasAccounts();
    }
    AnsiString NewAccount() override {
        return AccountManager ? AccountManager->NewAccount() : TMailEditorLink::NewAccount();
    }
};

}  // namespace

TMailEditorLink* EditDocumentLink() {
    // One link for the whole program, made on the first call.
    static EditDocumentLinkImpl link;
    return &link;
}
