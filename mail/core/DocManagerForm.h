// TDocManager: the mail store of the mail program. Every mail lies in one
// of the mail folders; each folder has an index table of fixed-width
// records (DataPath + folder identifier + ".fdl"), one row per mail, and
// the full text of every mail (a MIME message) lies in the text store
// "Mails" of the data folder, shared by all folders and keyed by the
// mail's GlobalID. The store composes the text when a mail is saved,
// answers questions about mails, moves and deletes them.
//
// Changes keep a mail whole at every step: a new text is composed before
// anything is replaced, and a step that fails leaves the mail as it was.
// Moves and final deletions are first written down in the journal
// "MailStore.jnl" of the data folder (each mail by its GlobalID, folders
// and record), then done, then struck from it: a program killed half-way
// finds them there at its next start and finishes them, so that a mail is
// always in exactly one folder and keeps its text while any row uses it.
//
// Scheduled sending and the hand-over of mails to the send engine belong
// to the same object but live in their own unit (DocManagerSchedule.cpp).
//
// Main thread only. Created once at start-up, reached through DocManager.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "Classes.h"
#include "Component.h"
#include "MailEditorLink.h"
#include "MailTaskList.h"
#include "WinDefs.h"

class TTextDB;
class TIDMail;
class TMailEdit;
class TCharcode;
class TTimeEdit;
class TTagEditor;
class TTimer;

class TDocManager : public TComponent {
public:
    explicit TDocManager(TComponent* AOwner);
    ~TDocManager() override;
    AnsiString ClassName() const override { return "TDocManager"; }

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);

    // Removes the folders the attachments of opened mails were saved in
    // (eight capital letters each, as the mail editor names them) from the
    // temporary folder, then the folder when that leaves it empty. Nothing
    // else there is touched, no link is followed or removed, and a
    // temporary folder that is a link is left alone.
    static void RemoveAttachmentFolders(const AnsiString& TempFolder);

    // ---- Opening the mail editor ----
    // A new mail editor on the values given. The account is the default
    // one; with no account at all, a first one is made (after a message),
    // and nothing opens when that is cancelled. The caller's account
    // identifier is not used.
    void NewMail(const AnsiString& AccountID, const AnsiString& Recipients, const AnsiString& SendTime,
                 const AnsiString& Subject, const AnsiString& Body);
    // An editor on the stored mail of the row, its tags by their names;
    // OnClose is told when it closes. Nothing for a row that is missing.
    void EditMail(const AnsiString& Folder, int Record, TEditCloseEvent OnClose);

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
    // MoveMail for each record, in list order, under one entry of the
    // journal; nothing when the folders are equal. False when any of them
    // could not be moved.
    bool MoveMails(TStrings* Records, const AnsiString& FromFolder, const AnsiString& ToFolder);
    // Appends the row to the target table, then deletes it from the source.
    // A target that already holds a row of the same GlobalID gets no
    // second one: the source row only goes. The record identifier in the
    // target (Record itself for equal folders); -1 when the row is missing
    // or a step fails, the mail then staying in the source folder only.
    int MoveMail(int Record, const AnsiString& FromFolder, const AnsiString& ToFolder);
    // DeleteMail for each record, under one entry of the journal.
    bool DeleteMails(const AnsiString& Folder, TStrings* Records);
    // Deletes the row, then the mail's text unless another row of any
    // folder still uses it (kept as well when the row stays).
    void DeleteMail(const AnsiString& Folder, int Record);
    // Finishes the moves and deletions that the journal holds (a program
    // killed half-way through them); run when the store is created. One
    // that cannot be finished now (a write that fails) stays in the
    // journal for the next start, whatever this run changes meanwhile.
    void FinishJournal();
    // The journal's path: DataPath + "MailStore.jnl".
    AnsiString GetJournalFileName();
    // Whether a row of any folder (every "*.fdl" table of the data
    // folder) holds the GlobalID.
    bool IsGlobalIDUsed(const AnsiString& GlobalID);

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
    // An attachment that cannot be written (a name too long for the disk,
    // a full disk) is left out, and its name added to Failed (when given).
    void GetAttachments(const AnsiString& GlobalID, TStrings* List, TStrings* Failed = nullptr);

    // ---- Tags and small questions ----
    AnsiString TagNamesToIDs(const AnsiString& Text);
    AnsiString ExpandTags(const AnsiString& Text, const AnsiString& GroupID, int MemberID);
    void ShowTagEditor();
    // Names changed in another tag editor (the mail editor's picker) and
    // stored: they are the store's names from then on.
    void TagNamesSaved();
    bool IsComplete(const AnsiString& A, const AnsiString& B, const AnsiString& C, const AnsiString& D);
    AnsiString GetVersionText();
    // The text-store optimiser window, run modally on the store "Mails".
    void AdjustTextDB();
    // Prints the whole stored text of each mail, its body in Shift_JIS, one
    // print job per mail.
    void PrintMail(const AnsiString& Folder, TStrings* Records);

    // ---- Scheduled sending and the hand-over to the send engine ----
    // The 200 ms tick: CheckSchedule once start-up is over, never inside
    // a tick that is still running.
    void TimerCheckTimer(TObject* Sender);
    // Queues every complete mail of the send post whose send time is due
    // and that is not in the engine's table yet; starts the engine once
    // when any was queued.
    void CheckSchedule();
    // The row is a complete mail (ImageIndex 1).
    bool IsReadyToSend(const AnsiString& Folder, int Record);
    // The row's send time is set and due (see SendPastTimeMail); GlobalID
    // then receives the row's GlobalID. A send time that cannot be read
    // as a date and time is never due; it is reported once per mail.
    bool IsSendTimeDue(const AnsiString& Folder, int Record, AnsiString& GlobalID);
    // Hands one mail of the send post to the engine. With AutoDial an
    // offline computer is dialled first when AutoConnect is set; when that
    // fails the mail is marked "2" (after one message) and not queued.
    // True when the engine took the mail. Kept: what the engine does with
    // a mail whose earlier send stopped part-way (TSendEngine::AddTask).
    bool QueueMail(int Record, bool AutoDial, TKeptPosition Kept = TKeptPosition::Ask);
    // SendMails with every mail of the send post, in file order.
    void SendAll();
    // QueueMail (without dialling) for each record; starts the engine when
    // any was queued.
    void SendMails(TStrings* Records);
    // The record part of each list key "folder,record".
    void ExtractRecordIDs(TStrings* Keys, TStrings* Records);
    // Shows the send window and lets the engine start its waiting tasks.
    virtual void StartSendEngine();
    // The engine has done the task of the record: with Move, the mail goes
    // from the send post to the sent folder and the main window's mail
    // list is refreshed.
    void MailSent(int Record, bool Move);
    // The engine has sent the mail GlobalID to every member: its row moves
    // from the send post to the sent folder, whatever its record is now;
    // a mail trashed or deleted meanwhile stays where it is (true). With
    // SentText (and SentRow, its row as the send read it), the sent folder
    // keeps what the members got: a mail saved over during the send (its
    // text, or any field of its row) is kept as a new mail of the send
    // post with its send time cleared, and the sent mail gets back the
    // text and row it was sent with. False when the mail is still in the
    // send post (a step failed; what was saved over is kept).
    bool MailSent(const AnsiString& GlobalID, const AnsiString& SentText, TStrings* SentRow);

    // A subject as it fits a 256-byte field: cut at the last character
    // boundary within Limit bytes, and before a tag (one of Tags) that the
    // cut would split.
    static AnsiString CutSubject(const AnsiString& Text, int Limit, TStrings* Tags);

    TTimer* TimerCheck = nullptr;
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
    // One move or deletion of the journal: a mail (its GlobalID and record
    // in From) to go to To ('M'), or to be deleted ('D').
    struct Change {
        char Kind;
        AnsiString GlobalID;
        AnsiString From;
        int Record;
        AnsiString To;
    };
    // Adds the changes to the journal on disk; false (journal as it was,
    // after a message) when it cannot be written.
    bool BeginChanges(const std::vector<Change>& Changes);
    // Strikes them from the journal (the file goes when it is empty).
    void EndChanges(const std::vector<Change>& Changes);
    bool WriteJournal();
    // Whether a folder named by the journal is one of the data folder whose
    // table exists (see FinishJournal).
    bool IsJournalFolder(const AnsiString& Folder);
    // MoveMail of each record under one entry of the journal; the record
    // in the target of each (-1 where it was not moved).
    std::vector<int> MoveRecords(const std::vector<int>& Records, const AnsiString& FromFolder,
                                 const AnsiString& ToFolder);
    // Does a move or the rest of it: each step looks first whether it was
    // done, so that a move done in part is finished. The record in the
    // target, -1 when it holds none (the source then untouched). Appended:
    // the row was appended now; SourceLeft: the row is still in the source.
    int MoveRow(const Change& C, bool& Appended, bool& SourceLeft);
    // MailSent's part for a mail saved over during its send (its text or
    // its row no longer the ones sent): false when what was sent cannot
    // be put back (the mail then as it was).
    bool KeepSentText(int Record, const AnsiString& GlobalID, const AnsiString& SentText, TStrings* SentRow);
    // Deletes the row when it is still there; true when it is gone.
    bool DeleteRow(const Change& C);
    // The texts of the GlobalIDs that no row uses any longer go.
    void DeleteUnusedTexts(const std::vector<Change>& Changes);
    // Every GlobalID that a row of a folder holds.
    std::set<std::string> UsedGlobalIDs();
    std::vector<Change> pending_;
    // Both subject forms cut to their fields.
    void CutSubjects(AnsiString& Subject, AnsiString& DispSubject);
    bool TextExists(const AnsiString& GlobalID);
    // The engine's side of the dial-up: connected, or dialled now.
    bool Connect();
    // The send times already reported as unreadable (GlobalID + "," +
    // send time), so that each is told once.
    std::set<std::string> badSendTimes_;
    // The due mails the engine's full table turned away (their GlobalIDs).
    std::set<std::string> notTaken_;

    // What the scheduler knows of the send post, so that a tick reads
    // nothing while no mail can be due. The rows are read again when the
    // table changes (a write of this store, or its file's identity, size
    // or time stamps moved); the send post is looked through again when
    // the next send time comes near, the engine's table or the option
    // SendPastTimeMail changed, the clock went back, or a look did not
    // finish.
    struct ScheduledRow {
        int Record;
        bool Ready;        // ImageIndex 1
        bool Parsed;       // SendTime read as a date and time
        double When;       // that date and time
        AnsiString SendTime;
        AnsiString GlobalID;
    };
    struct TableStamp {
        bool Exists = false;
        unsigned long long Device = 0, Inode = 0;
        long long Size = 0, ModifiedNs = 0, ChangedNs = 0;
        bool operator==(const TableStamp& o) const {
            return Exists == o.Exists && Device == o.Device && Inode == o.Inode && Size == o.Size &&
                   ModifiedNs == o.ModifiedNs && ChangedNs == o.ChangedNs;
        }
    };
    // A write of this store to the folder's table: the scheduler reads the
    // send post again.
    void Touched(const AnsiString& Folder);
    // Reads the send post's rows into schedule_ when it changed; true when
    // it did.
    bool RefreshSchedule();
    // Whether the tick at now must look through the send post.
    bool ScheduleLookNeeded(double Now, bool PastToo);
    // Tells once per mail and text that a send time cannot be read.
    void ReportBadSendTime(const AnsiString& Folder, int Record, const AnsiString& GlobalID,
                           const AnsiString& SendTime);
    // The send-time rule on a read date and time.
    bool DueAt(double When, double Now, bool PastToo);
    std::vector<ScheduledRow> schedule_;
    bool scheduleRead_ = false;
    TableStamp scheduleStamp_;
    AnsiString schedulePath_;
    std::string scheduleNative_;
    bool lookNeeded_ = true;
    double lastLook_ = 0;
    double nextLook_ = 0;
    bool lastPastToo_ = false;
    const void* lookedTaskList_ = nullptr;
    unsigned lookedTaskVersion_ = 0;
};

// The program's one mail store.
extern TDocManager* DocManager;
