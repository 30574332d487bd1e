// TDoSearchMail: one mail search. It goes through the folder (and, when
// asked, every folder below it in tree order) and puts each mail whose
// text matches into the hit list, with the folder's name in the extra
// column. The search runs on the main thread as soon as the object is
// made (unless made suspended: then Execute runs it); the window makes it
// as a temporary and keeps no pointer to it.
//
// A mail matches when the sender text occurs in its "From" field, the
// recipient text in "To", the subject text in "Subject" or the body text
// in its text body (in Shift_JIS). Occurrence is a case-sensitive
// substring test; an empty search text never matches.
//
// Each folder's index table is read once: its record identifiers and
// GlobalIDs come from one read of the table, and only the rows of hits
// are read again for the list.
#pragma once
#include "Classes.h"
#include "ComCtrls.h"
#include "ListViews.h"
#include "StdCtrls.h"

class TLVMDocSearch;
class TMailEdit;
class TCharcode;
class TIDTreeView;

class TDoSearchMail {
public:
    // Folders: the mail folder tree, for the folders below the folder and
    // their names. StopRequested (may be nullptr) is read after each
    // folder.
    TDoSearchMail(bool CreateSuspended, TLVMDocSearch* ALVM, TMailEdit* AMail, const AnsiString& AFolderID,
                  bool ASubFolder, const AnsiString& ASender, const AnsiString& ARecipient,
                  const AnsiString& ASubject, const AnsiString& ABody, TListView* AResult, TButton* AStart,
                  TButton* AStop, TStatusBar* AStatus, TIDTreeView* AFolders, const bool* AStopRequested);
    ~TDoSearchMail();
    TDoSearchMail(const TDoSearchMail&) = delete;
    TDoSearchMail& operator=(const TDoSearchMail&) = delete;

    void Execute();
    // Whether the mail text matches the search texts.
    bool IsMatch(const AnsiString& MailText);
    // Case-sensitive occurrence; an empty text never occurs.
    static bool Contains(const AnsiString& Text, const AnsiString& What);

    AnsiString FolderID;
    bool SubFolder;
    AnsiString Sender;
    AnsiString Recipient;
    AnsiString Subject;
    AnsiString Body;
    TMailEdit* Mail;
    TCharcode* Charcode;
    TListView* Result;
    TStatusBar* Status;
    TButton* Start;
    TButton* Stop;
    TLVMDocSearch* LVM;
    TIDTreeView* Folders;
    const bool* StopRequested;
};
