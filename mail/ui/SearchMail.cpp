/*
 * Runs one mail search over a folder, or over its subtree when asked, and fills the hit list. The
 * constructor copies the search texts and runs Execute at once unless told to wait. Execute builds
 * the folder list, reads each folder's records, loads each mail's text by GlobalID and tests it
 * with IsMatch. Matching rows go into the list through LVM. StopRequested is checked between
 * folders, and the Start and Stop buttons are reset when the search ends.
 */
#include "SearchMail.h"

#include <cstring>
#include <string>

#include "Charcode.h"
#include "DocManagerForm.h"
#include "IDTreeView.h"
#include "MailEdit.h"
#include "SysUtils.h"
#include "UnitLVMDocSearch.h"
#include "UnitQDB.h"

TDoSearchMail::TDoSearchMail(bool CreateSuspended, TLVMDocSearch* ALVM, TMailEdit* AMail,
                             const AnsiString& AFolderID, bool ASubFolder, const AnsiString& ASender,
                             const AnsiString& ARecipient, const AnsiString& ASubject, const AnsiString& ABody,
                             TListView* AResult, TButton* AStart, TButton* AStop, TStatusBar* AStatus,
                             TIDTreeView* AFolders, const bool* AStopRequested)
    : FolderID(AFolderID),
      SubFolder(ASubFolder),
      Sender(ASender),
      Recipient(ARecipient),
      Subject(ASubject),
      Body(ABody),
      Mail(AMail),
      Charcode(new TCharcode),
      Result(AResult),
      Status(AStatus),
      Start(AStart),
      Stop(AStop),
      LVM(ALVM),
      Folders(AFolders),
      StopRequested(AStopRequested) {
    // Execute runs inside the constructor, so a temporary made with CreateSuspended false has
    // finished its whole search before the statement that makes it ends.
    if (!CreateSuspended) Execute();
}

// Charcode is made in the initializer list and owned here, and the deleted copy operations keep it
// from being freed twice.
TDoSearchMail::~TDoSearchMail() { delete Charcode; }

bool TDoSearchMail::Contains(const AnsiString& Text, const AnsiString& What) {
    // An empty search text never matches, so a field left blank in the window is skipped instead
    // of matching every mail.
    if (What.IsEmpty()) return false;
    return Text.std().find(What.std()) != std::string::npos;
}

// The tests are joined by or: the first field that holds its text decides, and the body is
// converted to Shift_JIS only when a body text was given.
bool TDoSearchMail::IsMatch(const AnsiString& MailText) {
    if (Contains(Mail->GetHeaderField(MailText, "From"), Sender)) return true;
    if (Contains(Mail->GetHeaderField(MailText, "To"), Recipient)) return true;
    if (Contains(Mail->GetHeaderField(MailText, "Subject"), Subject)) return true;
    if (!Body.IsEmpty() && Contains(Charcode->ToSJIS(Mail->GetTextBody(MailText)), Body)) return true;
    return false;
}

void TDoSearchMail::Execute() {
    Result->Items->Clear();
    TStringList folders;
    // Without a tree, or when FolderID is not in it, only FolderID itself is searched, even when
    // SubFolder is set.
    TTreeNode* node = Folders ? Folders->GetIDNode(FolderID) : nullptr;
    if (SubFolder && node) Folders->GetSubTreeIDs(node, &folders);
    else folders.Add(FolderID);

    for (int f = 0; f < folders.Count; ++f) {
        const AnsiString folder = folders.Strings[f];
        const AnsiString name = Folders ? Folders->GetNodeText(folder) : AnsiString();
        Status->SimpleText = name + "を検索中";
        LVM->OpenFolder(folder);
        // The table once: each record's identifier and GlobalID.
        std::string bytes;
        const int size = LVM->Folder->GetRecordSize();
        // Records must be longer than the 4-byte identifier read below. Only whole records are
        // read: with size 32 and 100 bytes, records start at 0, 32 and 64, and the last 4 bytes
        // are ignored.
        if (size > 4 && LVM->Folder->ReadAllRecords(bytes)) {
            for (size_t at = 0; at + static_cast<size_t>(size) <= bytes.size(); at += static_cast<size_t>(size)) {
                const std::string rec = bytes.substr(at, static_cast<size_t>(size));
                int32_t id = 0;
                std::memcpy(&id, rec.data(), 4);  // little-endian on every target
                if (id < 0) continue;             // a damaged record belongs to no mail
                const AnsiString globalID = LVM->Folder->TakeField(rec, "GlobalID");
                if (globalID.IsEmpty()) continue;
                const AnsiString text = DocManager->GetMailText(globalID);
                if (text.IsEmpty()) continue;
                if (IsMatch(text)) LVM->SetMail(folder, id, name, 0);
            }
        }
        LVM->CloseFolder();
        // The stop flag is read only after a folder is finished, so a stop takes effect between
        // folders.
        if (StopRequested && *StopRequested) break;
    }

    // The count is the number of list rows, and the list was cleared at the start of Execute.
    Status->SimpleText = IntToStr(Result->Items->Count) + "個のメールが見つかりました。";
    Start->Enabled = true;
    Stop->Enabled = false;
}
