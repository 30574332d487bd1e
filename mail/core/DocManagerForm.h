// TDocManager: the mail store of the mail program. Every mail lies in one
// of the mail folders; each folder has an index table of fixed-width
// records (DataPath + folder identifier + ".fdl"), one row per mail, and
// the full text of every mail (a MIME message) lies in the text store
// "Mails" of the data folder, shared by all folders and keyed by the
// mail's GlobalID. The store composes the text when a mail is saved,
// answers questions about mails, moves and deletes them.
//
// Changes keep a mail whole at every step: a new text is composed before
// anything is replaced, a moved row is appended to its target before it
// leaves its source, and a step that fails leaves the mail as it was.
//
// Scheduled sending and the hand-over of mails to the send engine belong
// to the same object but live in their own unit (not here).
//
// Main thread only. Created once at start-up, reached through DocManager.
#pragma once
#include "Classes.h"
#include "Component.h"
#include "WinDefs.h"

class TTextDB;
class TIDMail;
class TMailEdit;
class TCharcode;
class TTimeEdit;
class TTagEditor;

class TDocManager : public TComponent {
public:
    explicit TDocManager(TComponent* AOwner);
    ~TDocManager() override;
    AnsiString ClassName() const override { return "TDocManager"; }

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);

    // ---- Storing ----
    // Stores a new mail in the folder: its text under a new GlobalID, then
    // its row. The new record identifier; -1 (nothing stored, after a
    // message) when the text cannot be composed or stored, or no unique
    // GlobalID can be made.
    int AddMail(const AnsiString& Folder, const AnsiString& TimeStamp, const AnsiString& AccountID,
                const AnsiString& DispFrom, const AnsiString& Recipients, bool SubGroup, const AnsiString& DispTo,
                const AnsiString& SendTime, const AnsiString& Subject, const AnsiString& Body,
                TStrings* Attachments, int ImageIndex);
    // Rewrites the row's fields (all but GlobalID) in place.
    void UpdateMail(const AnsiString& Folder, int Record, const AnsiString& TimeStamp, const AnsiString& AccountID,
                    const AnsiString& DispFrom, const AnsiString& Recipients, bool SubGroup, const AnsiString& DispTo,
                    const AnsiString& SendTime, const AnsiString& Subject, int ImageIndex);
    // Replaces the stored text of GlobalID by a newly composed one. The new
    // text is composed first and put in with one replacement of the entry:
    // false (after a message) when it cannot be, the old text then staying.
    bool UpdateMailText(const AnsiString& GlobalID, const AnsiString& TimeStamp, const AnsiString& AccountID,
                        const AnsiString& Recipients, bool SubGroup, const AnsiString& Subject,
                        const AnsiString& Body, TStrings* Attachments);
    // Builds the mail's text and stores it under GlobalID (a new one when
    // empty). The identifier; "" (nothing stored) on failure.
    AnsiString ComposeMail(const AnsiString& GlobalID, const AnsiString& TimeStamp, const AnsiString& AccountID,
                           const AnsiString& Recipients, bool SubGroup, const AnsiString& Subject,
                           const AnsiString& Body, TStrings* Attachments);
    // "yyyymmddhhmmss" + the next number of "GlobalID.id" as "%04d". "" after
    // a message when the counter cannot be read or advanced, or the
    // identifier is already in the text store: a mail is never stored
    // under another mail's identifier. A counter file that is missing
    // altogether is created, counting from 0.
    AnsiString CreateGlobalID();

    // ---- Moving and deleting ----
    // MoveMail for each record, in list order; nothing when the folders are
    // equal. False when any of them could not be moved.
    bool MoveMails(TStrings* Records, const AnsiString& FromFolder, const AnsiString& ToFolder);
    // Appends the row to the target table, then deletes it from the source.
    // The record identifier in the target (Record itself for equal
    // folders); -1 when the row is missing or either step fails, the mail
    // then staying in the source folder only.
    int MoveMail(int Record, const AnsiString& FromFolder, const AnsiString& ToFolder);
    bool DeleteMails(const AnsiString& Folder, TStrings* Records);
    // Deletes the row, then the mail's text (kept when the row stays).
    void DeleteMail(const AnsiString& Folder, int Record);

    // ---- Index rows ----
    int AppendRecord(const AnsiString& Folder, const AnsiString& GlobalID, const AnsiString& TimeStamp,
                     const AnsiString& AccountID, const AnsiString& DispFrom, const AnsiString& Recipients,
                     bool SubGroup, const AnsiString& DispTo, const AnsiString& SendTime, const AnsiString& Subject,
                     const AnsiString& DispSubject, int ImageIndex);
    bool DeleteRecord(const AnsiString& Folder, int Record);
    void SetMailField(const AnsiString& Folder, int Record, const AnsiString& Field, const AnsiString& Value);
    void ReadRecord(const AnsiString& Folder, int Record, TStrings* List);
    void GetMailIDList(const AnsiString& Folder, TStrings* List);
    int GetMailCount(const AnsiString& Folder);
    // The field's value, "" when the record does not exist. An empty
    // ToGroupID (an address list) reads as the "To" header of the text.
    AnsiString GetMailField(const AnsiString& Folder, int Record, const AnsiString& Field);
    AnsiString GetFolderFileName(const AnsiString& Folder);
    // The recipients when they are a group identifier, else "".
    AnsiString GroupIDOnly(const AnsiString& Recipients);

    // ---- Stored texts ----
    AnsiString GetMailText(const AnsiString& GlobalID);
    AnsiString GetMailHeader(const AnsiString& GlobalID);
    AnsiString GetMailHeaderField(const AnsiString& GlobalID, const AnsiString& Name);
    // The text body in Shift_JIS.
    AnsiString GetMailBody(const AnsiString& GlobalID);
    void DeleteMailText(const AnsiString& GlobalID);
    AnsiString GetMailBodyForEdit(const AnsiString& Folder, int Record);
    // The attachments of a multipart mail written into TempPath; their paths.
    void GetAttachments(const AnsiString& GlobalID, TStrings* List);

    // ---- Tags and small questions ----
    AnsiString TagNamesToIDs(const AnsiString& Text);
    AnsiString ExpandTags(const AnsiString& Text, const AnsiString& GroupID, int MemberID);
    void ShowTagEditor();
    bool IsComplete(const AnsiString& A, const AnsiString& B, const AnsiString& C, const AnsiString& D);
    AnsiString GetVersionText();
    // The text-store optimiser window, run modally on the store "Mails".
    void AdjustTextDB();
    // Prints the whole stored text of each mail, its body in Shift_JIS, one
    // print job per mail.
    void PrintMail(const AnsiString& Folder, TStrings* Records);

    // A subject as it fits a 256-byte field: cut at the last character
    // boundary within Limit bytes, and before a tag (one of Tags) that the
    // cut would split.
    static AnsiString CutSubject(const AnsiString& Text, int Limit, TStrings* Tags);

    AnsiString MailsBasePath;
    BYTE TickBusy = 0;
    TTimeEdit* TimeFormatter = nullptr;
    TTextDB* MailTexts = nullptr;
    TIDMail* RecipientHelper = nullptr;
    TMailEdit* MimeEditor = nullptr;
    TCharcode* CodeConverter = nullptr;
    BYTE ScheduleReady = 0;
    int DispFromWidth = 30;
    int DispToWidth = 30;
    AnsiString RootFolderID;
    AnsiString SendPostID;
    AnsiString IncompleteID;
    AnsiString SentID;
    AnsiString TrashID;
    TStringList* FieldList = nullptr;
    TTagEditor* TagEditor = nullptr;

    static const int SubjectWidth = 256;

private:
    // Both subject forms cut to their fields.
    void CutSubjects(AnsiString& Subject, AnsiString& DispSubject);
    bool TextExists(const AnsiString& GlobalID);
};

// The program's one mail store.
extern TDocManager* DocManager;
