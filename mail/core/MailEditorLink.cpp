/*
 * Holds the fallback editor link and the pointer to an installed one; MailEditorLink returns the
 * installed link when set and the fallback otherwise. In the fallback, NewMail and EditMail ignore
 * their arguments, ShowOpenEditor answers false and NewAccount answers "". Only HasAccounts does
 * real work: it reads the account list file in the data folder.
 */
#include "MailEditorLink.h"

#include "AccountSetFile.h"
#include "FileHandle.h"
#include "MainPaths.h"
#include "SysUtils.h"

namespace {

// The fallback object lives for the whole program, so MailEditorLink can always return a valid
// pointer. The installed link is only pointed to, never deleted here.
TMailEditorLink plainLink;
TMailEditorLink* installed = nullptr;

}  // namespace

void TMailEditorLink::NewMail(const AnsiString& FromAccountID, const AnsiString& ToGroupID,
                              const AnsiString& SendTime, const AnsiString& Subject, const AnsiString& Body) {
    (void)FromAccountID;
    (void)ToGroupID;
    (void)SendTime;
    (void)Subject;
    (void)Body;
}

void TMailEditorLink::EditMail(const AnsiString& FolderID, int RecordID, const AnsiString& GlobalID,
                               const AnsiString& TimeStamp, const AnsiString& FromAccountID,
                               const AnsiString& ToGroupID, bool SubGroup, const AnsiString& SendTime,
                               const AnsiString& Subject, const AnsiString& Body, bool ViewOnly,
                               TStrings* Attachments, TEditCloseEvent OnClose) {
    (void)FolderID;
    (void)RecordID;
    (void)GlobalID;
    (void)TimeStamp;
    (void)FromAccountID;
    (void)ToGroupID;
    (void)SubGroup;
    (void)SendTime;
    (void)Subject;
    (void)Body;
    (void)ViewOnly;
    (void)Attachments;
    (void)OnClose;
}

bool TMailEditorLink::ShowOpenEditor(const AnsiString& FolderID, int RecordID) {
    (void)FolderID;
    (void)RecordID;
    return false;
}

bool TMailEditorLink::HasAccounts() {
    // No paths holder yet means no data folder, so the answer is that there are no accounts.
    if (!MainPaths) return false;
    const AnsiString path = MainPaths->DataPath + "AccountList.dat";
    winfs::FileStatus st;
    // A file whose status cannot be read counts as missing and answers false before any load is
    // tried.
    if (!winfs::StatusOf(path.std(), st)) return false;
    TAccountSetFile accounts;
    try {
        accounts.LoadFromFile(path);
    } catch (const Exception&) {
        return true;
    }
    return accounts.GetSectionCount() > 0;
}

AnsiString TMailEditorLink::NewAccount() { return AnsiString(); }

TMailEditorLink* MailEditorLink() { return installed ? installed : &plainLink; }

void SetMailEditorLink(TMailEditorLink* link) { installed = link; }
