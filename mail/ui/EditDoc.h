// TEditDocument: the mail editor, a modeless window on one mail. Several
// may be open at once; each frees itself when it closes.
//
// The mail store opens it through the mail editor link (EditDocumentLink,
// installed by the main window): NewMail for a new mail, EditMail for a
// stored one. A stored mail that already has an editor gets no second
// one: that editor comes to the front (and tells the new caller when it
// closes as well).
//
// The editor holds the mail's index fields, checks them on Post and Send,
// and hands the mail to the store (Post: into the send post; Send: into
// the send post and on to the send engine). It closes only once the mail
// is stored; when storing fails it says so and stays open with its text.
#pragma once
#include <functional>
#include <vector>

#include "Buttons.h"
#include "ComCtrls.h"
#include "DateTimePicker.h"
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "ImgList.h"
#include "ListViews.h"
#include "MailEditorLink.h"
#include "Menus.h"
#include "StdCtrls.h"

class TBodyEditor;
class TFileDrop;
class TIDLVAttachments;

class TEditDocument : public TForm {
public:
    // What storing does after the mail is written.
    enum TStoreMode { smSave = 0, smPost = 1, smSend = 2 };

    explicit TEditDocument(TComponent* Owner);
    ~TEditDocument() override;
    AnsiString ClassName() const override { return "TEditDocument"; }

    // A new mail on these values; shows the window.
    void NewMail(const AnsiString& AFromAccountID, const AnsiString& AToGroupID, const AnsiString& ASendTime,
                 const AnsiString& ASubject, const AnsiString& ABody);
    // A stored mail; shows the window. The attachments are copied.
    void EditMail(const AnsiString& AFolderID, int ARecordID, const AnsiString& AGlobalID,
                  const AnsiString& ATimeStamp, const AnsiString& AFromAccountID, const AnsiString& AToGroupID,
                  bool ASubGroup, const AnsiString& ASendTime, const AnsiString& ASubject, const AnsiString& ABody,
                  bool ViewOnly, TStrings* AAttachments, TEditCloseEvent OnClose);
    // Files dropped on the window become attachments.
    void WMDropFiles(TStrings* Files);

    // The open editor of a stored mail (by its GlobalID), or nullptr.
    static TEditDocument* FindEditor(const AnsiString& GlobalID);
    // Every editor open now.
    static const std::vector<TEditDocument*>& OpenEditors();
    // Shows the window above the others (restored when minimised); one
    // more caller is told when it closes.
    void BringEditorToFront(TEditCloseEvent OnClose);

    // ---- Steps of the commands ----
    // Fills the controls from the fields.
    void FillControls();
    // Reads the controls into the fields; with Check (Post and Send) the
    // account, the recipients and the subject are checked on the way.
    bool CollectControls(bool Check, TStoreMode Mode);
    // The checks of Post and Send, in order; false after the message of
    // the first that fails.
    bool CheckToSend(TStoreMode Mode);
    // Stores the mail; true when it is stored (and, for Post and Send,
    // in the send post). On failure the reason has been shown and the
    // editor's fields still describe the mail as far as it got stored.
    bool StoreMail(TStoreMode Mode);
    // Whether anything was changed since the window was shown (the
    // fields, the body, the attachments).
    bool IsChanged();

    // ---- Handlers ----
    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void TBSendClick(TObject* Sender);
    void TBPostClick(TObject* Sender);
    void TBAttachmentClick(TObject* Sender);
    void TBCutClick(TObject* Sender);
    void TBCopyClick(TObject* Sender);
    void TBPasteClick(TObject* Sender);
    void TBDeleteClick(TObject* Sender);
    void TBTagPreviewClick(TObject* Sender);
    void TBLogClick(TObject* Sender);
    void ButtonChangeToClick(TObject* Sender);
    void EDSubjectChange(TObject* Sender);
    void EDToGroupChange(TObject* Sender);
    void DateTimePickerChange(TObject* Sender);
    void CBSendTimeClick(TObject* Sender);
    void CBAccouuntChange(TObject* Sender);
    void ButtonRefAttachmentsClick(TObject* Sender);
    void mAttachmentClick(TObject* Sender);
    void mPrintClick(TObject* Sender);
    void mCloseClick(TObject* Sender);
    void InsertTempClick(TObject* Sender);
    void MTemplateClick(TObject* Sender);
    void mInsertTagClick(TObject* Sender);
    void Contents1Click(TObject* Sender);
    void pmAttachmentsPopup(TObject* Sender);
    void pmOpenClick(TObject* Sender);
    void pmDeleteClick(TObject* Sender);

    // ---- Components ----
    TPanel* ToolBar1;
    TSpeedButton* TBSend;
    TSpeedButton* TBPost;
    TSpeedButton* TBAttachment;
    TSpeedButton* TBCut;
    TSpeedButton* TBCopy;
    TSpeedButton* TBPaste;
    TSpeedButton* TBDelete;
    TSpeedButton* TBTagPreview;
    TSpeedButton* TBLog;
    TPanel* PanelInfo;
    TLabel* LabelFrom;
    TComboBox* CBAccouunt;
    TLabel* LabelToGroup;
    TEdit* EDToGroup;
    TButton* ButtonChangeTo;
    TLabel* LabelSubject;
    TEdit* EDSubject;
    TLabel* LabelSendTime;
    TCheckBox* CBSendTime;
    TDateTimePicker* DatePicker;
    TDateTimePicker* TimePicker;
    TPanel* PanelBody;
    TPanel* PanelAttachments;
    TLabel* LabelAttachments;
    TListView* lvAttachment;
    TButton* ButtonRefAttachments;
    TMainMenu* MainMenu1;
    TMenuItem* File1;
    TMenuItem* mAttachment;
    TMenuItem* mPrint;
    TMenuItem* mClose;
    TMenuItem* Edit1;
    TMenuItem* Send1;
    TMenuItem* mSend;
    TMenuItem* mPost;
    TMenuItem* N2;
    TMenuItem* InsertTemp;
    TMenuItem* MTemplate;
    TMenuItem* T1;
    TMenuItem* mInsertTag;
    TMenuItem* N4;
    TMenuItem* mLog;
    TMenuItem* mLogView;
    TMenuItem* Help1;
    TMenuItem* Contents1;
    TPopupMenu* pmAttachments;
    TMenuItem* pmOpen;
    TMenuItem* pmDelete;
    TStatusBar* StatusBar1;
    TImageList* ILToolBar;
    TImageList* ILToolBarD;

    // ---- Fields ----
    bool Changed = false;
    TBodyEditor* BodyEditor = nullptr;
    TIDLVAttachments* Attachments = nullptr;
    TStringList* AccountIDs = nullptr;
    AnsiString FolderID;
    int RecordID = 0;
    AnsiString GlobalID;
    bool Closing = false;
    int Stored = 0;
    AnsiString TimeStamp;
    AnsiString FromAccountID;
    AnsiString ToGroupID;
    bool SubGroup = false;
    AnsiString SendTime;
    AnsiString Subject;
    AnsiString Body;
    // Told, with the item identifier the editor was opened for, when the
    // window closes.
    std::vector<TEditCloseEvent> CloseNotifications;
    // "folder,record" of the stored mail as it was opened ("" for a new one).
    AnsiString OpenedItemID;

private:
    void createBodyEditor(bool ReadOnly);
    void addAttachmentFile();
    void updatePickers();
    void setCommandsEnabled(TSpeedButton* button, TMenuItem* item, bool enabled);
    // Post and Send: the checks, storing and closing.
    void postOrSend(TStoreMode Mode, TSpeedButton* button, TMenuItem* item);
    // The stored mail's row still holds this editor's mail.
    bool rowIsOurs();
    void unregister();
    TFileDrop* fileDrop_ = nullptr;
    // The attachments as the window showed them.
    TStringList* shownAttachments_ = nullptr;
};

// The mail store's way to the editor and the account manager; the main
// window installs it with SetMailEditorLink.
TMailEditorLink* EditDocumentLink();
