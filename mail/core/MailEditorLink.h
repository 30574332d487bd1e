// What the mail store asks of the windows that open a mail and make an
// account: a new mail editor on given values, an editor on a stored mail,
// and the account questions a new mail needs (is there any account yet,
// and the account editor for a first one). The mail editor and the
// account manager install themselves here when they are created; until
// then (and in programs or tests without them) the plain answers below
// hold: no editor opens, accounts are those of the data folder's
// "AccountList.dat", and a new account is never made.
#pragma once
#include <functional>

#include "Classes.h"

// Told when an editor closes, with the item identifier the editor was
// opened for ("folder,record"); may be empty.
typedef std::function<void(const AnsiString& ItemID)> TEditCloseEvent;

class TMailEditorLink {
public:
    virtual ~TMailEditorLink() = default;

    // A new mail editor, unsaved, on these values (any of them empty).
    virtual void NewMail(const AnsiString& FromAccountID, const AnsiString& ToGroupID, const AnsiString& SendTime,
                         const AnsiString& Subject, const AnsiString& Body);
    // An editor on a stored mail: its folder and record, the values of its
    // row and text (tags by their names), whether it may only be looked
    // at, its attachments (copied by the editor: the list stays the
    // caller's) and what to tell when it closes.
    virtual void EditMail(const AnsiString& FolderID, int RecordID, const AnsiString& GlobalID,
                          const AnsiString& TimeStamp, const AnsiString& FromAccountID, const AnsiString& ToGroupID,
                          bool SubGroup, const AnsiString& SendTime, const AnsiString& Subject,
                          const AnsiString& Body, bool ViewOnly, TStrings* Attachments, TEditCloseEvent OnClose);
    // Brings the open editor of a stored mail (its folder and record as
    // the mail lists know them) to the front; false when no editor is
    // open on it. The plain answer: false.
    virtual bool ShowOpenEditor(const AnsiString& FolderID, int RecordID);
    // Whether at least one sending account exists. The plain answer: the
    // data folder's "AccountList.dat" holds a section; false when it is
    // missing; true when it is there but cannot be read (it is no empty
    // account list: storing the mail reports it).
    virtual bool HasAccounts();
    // The account editor for a new account; its identifier, "" when
    // cancelled. The plain answer: "".
    virtual AnsiString NewAccount();
};

// The link in force (never nullptr).
TMailEditorLink* MailEditorLink();
// Installs a link (not owned); nullptr restores the plain answers.
void SetMailEditorLink(TMailEditorLink* link);
