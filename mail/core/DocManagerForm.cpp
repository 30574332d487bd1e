#include "DocManagerForm.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "AccountSetFile.h"
#include "InfoBox.h"
#include "Charcode.h"
#include "ExtCtrls.h"
#include "FileHandle.h"
#include "FileSystem.h"
#include "Forms.h"
#include "GroupDirectory.h"
#include "MailEdit.h"
#include "MainWindowLink.h"
#include "MainPaths.h"
#include "SysUtils.h"
#include "TagEditorForm.h"
#include "TagSetting.h"
#include "TimeEdit.h"
#include "UnitDM.h"
#include "UnitID.h"
#include "UnitIDFile.h"
#include "UnitIDMail.h"
#include "UnitQDB.h"
#include "UnitPrintout.h"
#include "UnitTextDB.h"
#include "UnitTextDBAdjustF.h"
#include "VersionInfo.h"

TDocManager* DocManager = nullptr;

namespace {

AnsiString DataPath() { return MainPaths ? MainPaths->DataPath : AnsiString(); }

// A folder's index table, opened for one operation.
std::unique_ptr<TQuickDB> OpenTable(TDocManager* store, const AnsiString& folder) {
    return std::make_unique<TQuickDB>(store->GetFolderFileName(folder), store->FieldList);
}

}  // namespace

TDocManager::TDocManager(TComponent* AOwner) : TComponent(AOwner) {
    MimeEditor = new TMailEdit;
    CodeConverter = new TCharcode;
    TimerCheck = new TTimer(this);
    TimerCheck->Interval = 200;
    TimerCheck->OnTimer = [this](TObject* Sender) { TimerCheckTimer(Sender); };
    FormCreate(this);
}

TDocManager::~TDocManager() {
    FormDestroy(this);
    // Attachments of opened mails were written here.
    if (MainPaths) RemoveAttachmentFolders(MainPaths->TempPath);
    delete MimeEditor;
    delete CodeConverter;
}

void TDocManager::RemoveAttachmentFolders(const AnsiString& TempFolder) {
    if (TempFolder.IsEmpty()) return;
    const std::string folder = ExcludeTrailingPathDelimiter(TempFolder).std();
    winfs::FileStatus st;
    if (!winfs::LinkStatusOf(folder, st) || !st.isFolder || st.isLink) return;
    std::vector<std::string> names;
    if (!winfs::ListFolder(folder, names)) return;
    for (const std::string& n : names) {
        if (n.size() != 8 || !std::all_of(n.begin(), n.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
            continue;
        const std::string path = folder + "/" + n;
        if (winfs::LinkStatusOf(path, st) && st.isFolder && !st.isLink) winfs::RemoveTree(path);
    }
    winfs::RemoveFolder(folder);
}

void TDocManager::FormCreate(TObject*) {
    MailsBasePath = DataPath() + "Mails";
    MailTexts = new TTextDB(MailsBasePath);
    TimeFormatter = new TTimeEdit;
    RecipientHelper = new TIDMail;
    DispFromWidth = 30;
    DispToWidth = 30;
    FieldList = new TStringList;
    FieldList->Add("GlobalID,20");
    FieldList->Add("TimeStamp,20");
    FieldList->Add("FromAccountID,20");
    FieldList->Add("DispFrom," + IntToStr(DispFromWidth));
    FieldList->Add("ToGroupID,20");
    FieldList->Add("SubGroup,2");
    FieldList->Add("DispTo," + IntToStr(DispToWidth));
    FieldList->Add("SendTime,20");
    FieldList->Add("Subject," + IntToStr(SubjectWidth));
    FieldList->Add("DispSubject," + IntToStr(SubjectWidth));
    FieldList->Add("ImageIndex,2");
    TagEditor = new TTagEditor(this, nullptr, "タグ・エディター", "タグ", "パラメータ", "対応するタグ表記", nullptr,
                               false, true, 1);
    RootFolderID = "S_KX";
    SendPostID = "S_SENDPOST";
    IncompleteID = "S_IMCOMPLETE";
    SentID = "S_SENDED";
    TrashID = "S_TRASH";
    ScheduleReady = 0;
    FinishJournal();
}

void TDocManager::FormDestroy(TObject*) {
    TimerCheck->Enabled = false;
    delete MailTexts;
    MailTexts = nullptr;
    delete TimeFormatter;
    TimeFormatter = nullptr;
    delete RecipientHelper;
    RecipientHelper = nullptr;
    delete TagEditor;
    TagEditor = nullptr;
    delete FieldList;
    FieldList = nullptr;
}


// ---- Opening the mail editor ----

void TDocManager::NewMail(const AnsiString&, const AnsiString& Recipients, const AnsiString& SendTime,
                          const AnsiString& Subject, const AnsiString& Body) {
    AnsiString account;
    if (MailEditorLink()->HasAccounts()) {
        account = DM ? DM->DefaultAccountID : AnsiString();
    } else {
        InfoBox("まだ送信元のメール・アカウントが１つも登録されていないため、\nまず、アカウントの新規追加を行います。");
        account = MailEditorLink()->NewAccount();
        if (account.IsEmpty()) return;
    }
    MailEditorLink()->NewMail(account, Recipients, SendTime, Subject, Body);
}

void TDocManager::EditMail(const AnsiString& Folder, int Record, TEditCloseEvent OnClose) {
    TStringList row;
    {
        auto table = OpenTable(this, Folder);
        if (!table->IsExistID(Record)) return;
        table->GetRecord(Record, &row);
    }
    if (row.Count != FieldList->Count) return;
    const AnsiString id = row.Strings[0];
    const AnsiString recipients = GetMailField(Folder, Record, "ToGroupID");
    const AnsiString body = TagEditor->TagIDsToNames(GetMailBody(id));
    const AnsiString subject = TagEditor->TagIDsToNames(row.Strings[8]);
    TStringList attachments, failed;
    GetAttachments(id, &attachments, &failed);
    MailEditorLink()->EditMail(Folder, Record, id, row.Strings[1], row.Strings[2], recipients,
                               StrToIntDef(row.Strings[5], 0) != 0, row.Strings[7], subject, body, false,
                               &attachments, std::move(OnClose));
    if (failed.Count > 0) {
        // The mail is open; what it lacks is said (the stored mail keeps
        // it until the mail is stored again).
        AnsiString names;
        for (int i = 0; i < failed.Count; ++i) names += AnsiString("\n") + AnsiString(failed.Strings[i]);
        Application->MessageBox((AnsiString("次の添付ファイルをファイルに書き出せないため、添付ファイルから外してメールを開きました。") +
                                 names + "\n\nこのまま保存すると、この添付ファイルはメールから外れます。")
                                    .c_str(),
                                "", MB_OK | MB_ICONWARNING);
    }
}

// ---- Storing ----

int TDocManager::AddMail(const AnsiString& Folder, const AnsiString& TimeStamp, const AnsiString& AccountID,
                         const AnsiString& DispFrom, const AnsiString& Recipients, bool SubGroup,
                         const AnsiString& DispTo, const AnsiString& SendTime, const AnsiString& Subject,
                         const AnsiString& Body, TStrings* Attachments, int ImageIndex) {
    AnsiString id = ComposeMail("", TimeStamp, AccountID, Recipients, SubGroup, Subject, Body, Attachments);
    if (id.IsEmpty()) return -1;
    int record = AppendRecord(Folder, id, TimeStamp, AccountID, DispFrom, Recipients, SubGroup, DispTo, SendTime,
                              TagNamesToIDs(Subject), Subject, ImageIndex);
    // A text without a row could never be reached again.
    if (record == -1) DeleteMailText(id);
    return record;
}

void TDocManager::UpdateMail(const AnsiString& Folder, int Record, const AnsiString& TimeStamp,
                             const AnsiString& AccountID, const AnsiString& DispFrom, const AnsiString& Recipients,
                             bool SubGroup, const AnsiString& DispTo, const AnsiString& SendTime,
                             const AnsiString& Subject, int ImageIndex) {
    AnsiString subject = TagNamesToIDs(Subject), dispSubject = Subject;
    CutSubjects(subject, dispSubject);
    Touched(Folder);
    auto table = OpenTable(this, Folder);
    table->SetFieldData(Record, "TimeStamp", TimeStamp);
    table->SetFieldData(Record, "FromAccountID", AccountID);
    table->SetFieldData(Record, "DispFrom", DispFrom);
    table->SetFieldData(Record, "ToGroupID", GroupIDOnly(Recipients));
    table->SetFieldData(Record, "SubGroup", SubGroup ? "1" : "0");
    table->SetFieldData(Record, "DispTo", DispTo);
    table->SetFieldData(Record, "SendTime", SendTime);
    table->SetFieldData(Record, "Subject", subject);
    table->SetFieldData(Record, "DispSubject", dispSubject);
    table->SetFieldData(Record, "ImageIndex", IntToStr(ImageIndex));
}

bool TDocManager::UpdateMailText(const AnsiString& GlobalID, const AnsiString& TimeStamp,
                                 const AnsiString& AccountID, const AnsiString& Recipients, bool SubGroup,
                                 const AnsiString& Subject, const AnsiString& Body, TStrings* Attachments) {
    // The text store replaces the entry of an identifier in one step, so the
    // old text is never deleted ahead of the new one.
    if (GlobalID.IsEmpty()) return false;
    return !ComposeMail(GlobalID, TimeStamp, AccountID, Recipients, SubGroup, Subject, Body, Attachments)
                .IsEmpty();
}

AnsiString TDocManager::ComposeMail(const AnsiString& GlobalID, const AnsiString& TimeStamp,
                                    const AnsiString& AccountID, const AnsiString& Recipients, bool SubGroup,
                                    const AnsiString& Subject, const AnsiString& Body, TStrings* Attachments) {
    // Every attachment must be there to be read before anything is stored.
    const bool multipart = Attachments && Attachments->Count > 0;
    if (multipart) {
        for (int i = 0; i < Attachments->Count; ++i) {
            const AnsiString path = Attachments->Strings[i];
            winfs::File file;
            if (!FileExists(path) || !file.Open(path.std(), winfs::File::ReadOnly)) {
                InfoBox("添付ファイルを読み込めないため、メールを保存できません。\n : " + path);
                return AnsiString();
            }
        }
    }

    // The recipients as the "To" header shows them: a group by its name,
    // an address list by its addresses (the only place they are kept).
    AnsiString to;
    if (RecipientHelper->IsGroupID(Recipients)) {
        to = GroupDirectory()->GetGroupName(Recipients);
        if (SubGroup) to = "'" + to + "' およびそのサブグループ";
    } else {
        to = Recipients;
    }

    TStringList body, header, parts;
    body.Text = TagNamesToIDs(Body);
    AnsiString text;
    try {
        // The sender.
        TAccountSetFile accounts;
        const AnsiString accountsPath = DataPath() + "AccountList.dat";
        winfs::FileStatus st;
        if (winfs::StatusOf(accountsPath.std(), st)) accounts.LoadFromFile(accountsPath);
        const AnsiString from = accounts.GetValue(AccountID, "FromName") + "<" +
                                accounts.GetValue(AccountID, "FromAddress") + ">";
        MimeEditor->CreateHeader(TimeStamp, from, to, Subject, GetVersionText(), multipart, &body, &header);
        if (multipart) MimeEditor->CreateMultipartBody(&header, &body, &parts, Attachments);
        else parts.Text = CodeConverter->SJISToJIS(body.Text);
        text = header.Text + "\r\n" + parts.Text;
    } catch (const Exception& e) {
        InfoBox("メールを作成できないため、保存できません。\n : " + e.Message);
        return AnsiString();
    }

    AnsiString id = GlobalID;
    if (id.IsEmpty()) {
        id = CreateGlobalID();
        if (id.IsEmpty()) return AnsiString();
    }
    if (!MailTexts->SetText(id, text)) return AnsiString();
    return id;
}

AnsiString TDocManager::CreateGlobalID() {
    const AnsiString counter = DataPath() + "GlobalID.id";
    winfs::FileStatus st;
    if (!winfs::StatusOf(counter.std(), st)) {
        // A data folder that has never numbered a mail: the count starts at
        // 0; the text store below still rules out a taken identifier.
        if (!winfs::ReplaceFileContents(counter.std(), "0\r\n")) {
            InfoBox("メールの通し番号ファイルを作成できないため、メールを保存できません。\n : " + counter);
            return AnsiString();
        }
    }
    TIDManage ids;
    const AnsiString stamp = ids.CreateTimeID("");
    int number = -1;
    try {
        TIDFile file(9999);
        number = file.CreateNewNumID(counter);
    } catch (const Exception&) {
        // The counter could not move on: the same number would come again.
        number = -1;
    }
    if (number < 0) {
        InfoBox("メールの通し番号ファイルを読み書きできないため、メールを保存できません。\n : " + counter);
        return AnsiString();
    }
    const AnsiString id = stamp + Format("%04d", number);
    if (TextExists(id)) {
        InfoBox("メールの通し番号が既存のメールと重なるため、メールを保存できません。"
               "通し番号ファイルを確認してください。\n : " +
               counter);
        return AnsiString();
    }
    return id;
}

bool TDocManager::TextExists(const AnsiString& GlobalID) {
    TStringList fields;
    fields.Add("ID,50");
    fields.Add("StartPos,10");
    fields.Add("Size,10");
    TQuickDB index(MailsBasePath + ".qdb", &fields);
    return index.GetRecordID("ID", GlobalID) != -1;
}

// ---- Moving and deleting ----

bool TDocManager::MoveMails(TStrings* Records, const AnsiString& FromFolder, const AnsiString& ToFolder) {
    if (FromFolder == ToFolder) return true;
    std::vector<int> records;
    for (int i = 0; i < Records->Count; ++i) records.push_back(StrToIntDef(Records->Strings[i], -1));
    std::vector<int> moved = MoveRecords(records, FromFolder, ToFolder);
    for (int m : moved)
        if (m == -1) return false;
    return true;
}

int TDocManager::MoveMail(int Record, const AnsiString& FromFolder, const AnsiString& ToFolder) {
    if (FromFolder == ToFolder) return Record;
    return MoveRecords({Record}, FromFolder, ToFolder)[0];
}

std::vector<int> TDocManager::MoveRecords(const std::vector<int>& Records, const AnsiString& FromFolder,
                                          const AnsiString& ToFolder) {
    ScheduleReady = 0;
    std::vector<int> moved(Records.size(), -1);
    // The mails as they are now (a missing row moves nothing).
    std::vector<Change> changes;
    std::vector<size_t> at;
    {
        auto source = OpenTable(this, FromFolder);
        for (size_t i = 0; i < Records.size(); ++i) {
            if (!source->IsExistID(Records[i])) continue;
            changes.push_back({'M', source->GetFieldData(Records[i], "GlobalID"), FromFolder, Records[i], ToFolder});
            at.push_back(i);
        }
    }
    // The target's table exists before the journal names it (the replay
    // of the journal moves into no folder whose table is missing).
    if (!changes.empty()) OpenTable(this, ToFolder);
    if (changes.empty() || !BeginChanges(changes)) {
        ScheduleReady = 1;
        return moved;
    }
    std::vector<Change> settled;
    for (size_t i = 0; i < changes.size(); ++i) {
        bool appended = false, sourceLeft = false;
        int record = MoveRow(changes[i], appended, sourceLeft);
        if (record >= 0 && sourceLeft) {
            // The row is in both folders: the copy in the target goes again
            // (one that was there before stays). When even that fails the
            // journal keeps the move, and the next start finishes it.
            if (appended && !DeleteRecord(ToFolder, record)) continue;
            record = -1;
        }
        moved[at[i]] = record;
        settled.push_back(changes[i]);
    }
    EndChanges(settled);
    ScheduleReady = 1;
    return moved;
}

int TDocManager::MoveRow(const Change& C, bool& Appended, bool& SourceLeft) {
    Appended = false;
    SourceLeft = false;
    auto source = OpenTable(this, C.From);
    const bool inSource = source->IsExistID(C.Record) && source->GetFieldData(C.Record, "GlobalID") == C.GlobalID;
    // A target that holds the mail already (a move done in part, or moved
    // twice) gets no second row.
    int record = C.GlobalID.IsEmpty() ? -1 : OpenTable(this, C.To)->GetRecordID("GlobalID", C.GlobalID);
    if (record == -1) {
        if (!inSource) return -1;
        TStringList row;
        source->GetRecord(C.Record, &row);
        if (row.Count == FieldList->Count)
            record = AppendRecord(C.To, row.Strings[0], row.Strings[1], row.Strings[2], row.Strings[3],
                                  row.Strings[4], row.Strings[5] == "1", row.Strings[6], row.Strings[7],
                                  row.Strings[8], row.Strings[9], StrToIntDef(row.Strings[10], 0));
        if (record == -1) {
            SourceLeft = true;
            return -1;
        }
        Appended = true;
    }
    Touched(C.From);
    if (inSource && !source->DeleteRecord(C.Record)) SourceLeft = true;
    return record;
}

bool TDocManager::DeleteMails(const AnsiString& Folder, TStrings* Records) {
    std::vector<Change> changes;
    {
        auto table = OpenTable(this, Folder);
        for (int i = 0; i < Records->Count; ++i) {
            const int record = StrToIntDef(Records->Strings[i], -1);
            if (!table->IsExistID(record)) continue;
            changes.push_back({'D', table->GetFieldData(record, "GlobalID"), Folder, record, AnsiString()});
        }
    }
    if (changes.empty()) return true;
    if (!BeginChanges(changes)) return false;
    bool all = true;
    for (const Change& c : changes)
        if (!DeleteRow(c)) all = false;
    DeleteUnusedTexts(changes);
    EndChanges(changes);
    return all;
}

void TDocManager::DeleteMail(const AnsiString& Folder, int Record) {
    TStringList records;
    records.Add(IntToStr(Record));
    DeleteMails(Folder, &records);
}

bool TDocManager::MailSent(const AnsiString& GlobalID, const AnsiString& SentText, TStrings* SentRow) {
    if (GlobalID.IsEmpty()) return true;
    const int record = OpenTable(this, SendPostID)->GetRecordID("GlobalID", GlobalID);
    // Trashed or deleted while it was being sent: it stays where it is.
    if (record == -1) return true;
    if (!SentText.IsEmpty() && !KeepSentText(record, GlobalID, SentText, SentRow)) return false;
    const bool moved = MoveMail(record, SendPostID, SentID) != -1;
    MainWindowLink()->RefreshMail();
    return moved;
}

bool TDocManager::KeepSentText(int Record, const AnsiString& GlobalID, const AnsiString& SentText,
                               TStrings* SentRow) {
    TStringList row;
    ReadRecord(SendPostID, Record, &row);
    if (row.Count != FieldList->Count) return false;
    const AnsiString now = GetMailText(GlobalID);
    // The send itself writes nothing into the row (its state, position and
    // counts are the engine's own, and the row moves only after this): a
    // field that differs from the row the send read was saved over, as
    // much as a text that differs.
    const bool sentRow = SentRow && SentRow->Count == FieldList->Count;
    bool rowSaved = false;
    for (int i = 1; sentRow && i < FieldList->Count && !rowSaved; ++i)
        rowSaved = row.Strings[i] != SentRow->Strings[i];
    if (now == SentText && !rowSaved) return true;
    AnsiString copyID;
    int copy = -1;
    if (!now.IsEmpty()) {
        // Saved over while it was being sent: the saved mail is kept as a
        // mail of its own in the send post, its send time cleared so that
        // the schedule never sends it unasked.
        copyID = CreateGlobalID();
        if (copyID.IsEmpty() || !MailTexts->SetText(copyID, now)) return false;
        copy = AppendRecord(SendPostID, copyID, row.Strings[1], row.Strings[2], row.Strings[3], row.Strings[4],
                            row.Strings[5] == "1", row.Strings[6], AnsiString(), row.Strings[8], row.Strings[9],
                            StrToIntDef(row.Strings[10], 0));
        if (copy == -1) {
            DeleteMailText(copyID);
            return false;
        }
    }
    // The sent mail is what the members got: its text and its row as the
    // send read them.
    if (now != SentText && !MailTexts->SetText(GlobalID, SentText)) {
        if (copy != -1 && DeleteRecord(SendPostID, copy)) DeleteMailText(copyID);
        return false;
    }
    if (sentRow) {
        Touched(SendPostID);
        auto table = OpenTable(this, SendPostID);
        auto fieldName = [this](int i) {
            return FieldList->Strings[i].SubString(1, FieldList->Strings[i].Pos(",") - 1);
        };
        for (int i = 1; i < FieldList->Count; ++i) {
            if (row.Strings[i] == SentRow->Strings[i] ||
                table->SetFieldDataAt(-1, Record, fieldName(i), SentRow->Strings[i]))
                continue;
            // The row as the send read it could not be restored: the mail
            // stays in the send post as it was saved (as far as the file
            // takes it back), and no copy of it is kept.
            for (int j = 1; j < i; ++j)
                if (row.Strings[j] != SentRow->Strings[j]) table->SetFieldDataAt(-1, Record, fieldName(j), row.Strings[j]);
            if (now != SentText) MailTexts->SetText(GlobalID, now);
            if (copy != -1 && DeleteRecord(SendPostID, copy)) DeleteMailText(copyID);
            return false;
        }
    }
    return true;
}

bool TDocManager::DeleteRow(const Change& C) {
    auto table = OpenTable(this, C.From);
    if (!table->IsExistID(C.Record) || table->GetFieldData(C.Record, "GlobalID") != C.GlobalID) return true;
    Touched(C.From);
    return table->DeleteRecord(C.Record);
}

void TDocManager::DeleteUnusedTexts(const std::vector<Change>& Changes) {
    if (Changes.empty()) return;
    const std::set<std::string> used = UsedGlobalIDs();
    for (const Change& c : Changes)
        if (c.Kind == 'D' && !c.GlobalID.IsEmpty() && !used.count(c.GlobalID.std()) && TextExists(c.GlobalID))
            DeleteMailText(c.GlobalID);
}

std::set<std::string> TDocManager::UsedGlobalIDs() {
    std::set<std::string> used;
    const AnsiString folder = DataPath();
    std::vector<std::string> names;
    if (!winfs::ListFolder(folder.IsEmpty() ? std::string(".") : folder.std(), names)) return used;
    for (const std::string& name : names) {
        if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".fdl") != 0) continue;
        const AnsiString path = folder + AnsiString(name);
        winfs::FileStatus st;
        if (!winfs::StatusOf(path.std(), st) || !st.isRegular) continue;
        TQuickDB table(path, FieldList);
        TStringList ids;
        table.GetFieldList("GlobalID", &ids);
        for (int i = 0; i < ids.Count; ++i) used.insert(ids.Strings[i].std());
    }
    return used;
}

bool TDocManager::IsGlobalIDUsed(const AnsiString& GlobalID) { return UsedGlobalIDs().count(GlobalID.std()) > 0; }

// ---- The journal of moves and deletions ----

AnsiString TDocManager::GetJournalFileName() { return DataPath() + "MailStore.jnl"; }

bool TDocManager::BeginChanges(const std::vector<Change>& Changes) {
    pending_.insert(pending_.end(), Changes.begin(), Changes.end());
    if (WriteJournal()) return true;
    pending_.resize(pending_.size() - Changes.size());
    InfoBox("メールの移動・削除を記録できないため、実行できません。\n : " + GetJournalFileName());
    return false;
}

void TDocManager::EndChanges(const std::vector<Change>& Changes) {
    for (const Change& c : Changes) {
        for (auto it = pending_.begin(); it != pending_.end(); ++it) {
            if (it->Kind == c.Kind && it->GlobalID == c.GlobalID && it->From == c.From && it->Record == c.Record &&
                it->To == c.To) {
                pending_.erase(it);
                break;
            }
        }
    }
    // A journal that cannot be struck is finished once more at the next
    // start, which finds each change done and leaves it.
    WriteJournal();
}

bool TDocManager::WriteJournal() {
    const std::string path = GetJournalFileName().std();
    if (pending_.empty()) return winfs::RemoveFile(path) || errno == ENOENT;
    std::string text;
    for (const Change& c : pending_)
        text += std::string(1, c.Kind) + "\t" + c.GlobalID.std() + "\t" + c.From.std() + "\t" +
                std::to_string(c.Record) + "\t" + c.To.std() + "\r\n";
    return winfs::ReplaceFileContents(path, text);
}

bool TDocManager::IsJournalFolder(const AnsiString& Folder) {
    // A folder's own table in the data folder, there already: a name that
    // leads elsewhere, or one whose table is missing (a name cut short, a
    // folder deleted since), is no folder a change can act on.
    const std::string& name = Folder.std();
    if (name.empty() || name.find('/') != std::string::npos) return false;
    for (unsigned char c : name)
        if (c < 0x20) return false;
    winfs::FileStatus st;
    return winfs::StatusOf(GetFolderFileName(Folder).std(), st) && st.isRegular;
}

void TDocManager::FinishJournal() {
    const std::string path = GetJournalFileName().std();
    winfs::RemoveStaleTemporaries(path);
    std::string text;
    if (!winfs::ReadWholeFile(path, text)) return;
    // The journal is damaged only from outside (it is written aside and
    // renamed in), so only what is certainly a change is done: whole lines
    // (ending in CR LF; a line cut short may name a folder cut short),
    // between two different folders that exist.
    std::vector<Change> changes;
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
        std::vector<std::string> f;
        const std::string line = text.substr(at, end - at);
        size_t from = 0;
        for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
            f.push_back(line.substr(from, tab - from));
        f.push_back(line.substr(from));
        if (f.size() != 5 || f[0].size() != 1 || (f[0][0] != 'M' && f[0][0] != 'D')) continue;
        const Change c{f[0][0], AnsiString(f[1]), AnsiString(f[2]), StrToIntDef(AnsiString(f[3]), -1),
                       AnsiString(f[4])};
        if (!IsJournalFolder(c.From)) continue;
        if (c.Kind == 'M' && (c.To == c.From || !IsJournalFolder(c.To))) continue;
        changes.push_back(c);
    }
    std::vector<Change> unfinished;
    std::vector<Change> deletions;
    for (const Change& c : changes) {
        if (c.Kind == 'M') {
            // A row still in the source (its copy not written into the
            // target, or not deleted from the source) is a move not whole.
            bool appended = false, sourceLeft = false;
            MoveRow(c, appended, sourceLeft);
            if (sourceLeft) unfinished.push_back(c);
        } else {
            if (!DeleteRow(c)) unfinished.push_back(c);
            deletions.push_back(c);
        }
    }
    DeleteUnusedTexts(deletions);
    if (unfinished.empty()) {
        winfs::RemoveFile(path);
        return;
    }
    // What is not whole stays in the journal, also through the changes
    // of this run (each rewrites it from the pending ones), and the next
    // start tries again. Where it cannot be rewritten the journal stays as
    // it was: the changes done are found done then.
    pending_ = unfinished;
    WriteJournal();
}

// ---- Index rows ----

int TDocManager::AppendRecord(const AnsiString& Folder, const AnsiString& GlobalID, const AnsiString& TimeStamp,
                              const AnsiString& AccountID, const AnsiString& DispFrom,
                              const AnsiString& Recipients, bool SubGroup, const AnsiString& DispTo,
                              const AnsiString& SendTime, const AnsiString& Subject,
                              const AnsiString& DispSubject, int ImageIndex) {
    AnsiString subject = Subject, dispSubject = DispSubject;
    CutSubjects(subject, dispSubject);
    TStringList values;
    values.Add(GlobalID);
    values.Add(TimeStamp);
    values.Add(AccountID);
    values.Add(DispFrom);
    values.Add(GroupIDOnly(Recipients));
    values.Add(SubGroup ? "1" : "0");
    values.Add(DispTo);
    values.Add(SendTime);
    values.Add(subject);
    values.Add(dispSubject);
    values.Add(IntToStr(ImageIndex));
    Touched(Folder);
    return OpenTable(this, Folder)->AddRecord(&values);
}

bool TDocManager::DeleteRecord(const AnsiString& Folder, int Record) {
    Touched(Folder);
    return OpenTable(this, Folder)->DeleteRecord(Record);
}

void TDocManager::SetMailField(const AnsiString& Folder, int Record, const AnsiString& Field,
                               const AnsiString& Value) {
    Touched(Folder);
    OpenTable(this, Folder)->SetFieldData(Record, Field, Value);
}

void TDocManager::ReadRecord(const AnsiString& Folder, int Record, TStrings* List) {
    OpenTable(this, Folder)->GetRecord(Record, List);
}

void TDocManager::GetMailIDList(const AnsiString& Folder, TStrings* List) {
    OpenTable(this, Folder)->GetIDList(List);
}

int TDocManager::GetMailCount(const AnsiString& Folder) { return OpenTable(this, Folder)->GetRecordCount(); }

AnsiString TDocManager::GetMailField(const AnsiString& Folder, int Record, const AnsiString& Field) {
    auto table = OpenTable(this, Folder);
    if (!table->IsExistID(Record)) return AnsiString();
    AnsiString value = table->GetFieldData(Record, Field);
    if (Field == "ToGroupID" && value.IsEmpty()) {
        const AnsiString id = table->GetFieldData(Record, "GlobalID");
        if (!id.IsEmpty()) value = GetMailHeaderField(id, "To");
    }
    return value;
}

AnsiString TDocManager::GetFolderFileName(const AnsiString& Folder) { return DataPath() + Folder + ".fdl"; }

AnsiString TDocManager::GroupIDOnly(const AnsiString& Recipients) {
    return RecipientHelper->IsGroupID(Recipients) ? Recipients : AnsiString();
}

// ---- Stored texts ----

AnsiString TDocManager::GetMailText(const AnsiString& GlobalID) { return MailTexts->GetText(GlobalID); }

AnsiString TDocManager::GetMailHeader(const AnsiString& GlobalID) {
    return MimeEditor->GetHeader(GetMailText(GlobalID));
}

AnsiString TDocManager::GetMailHeaderField(const AnsiString& GlobalID, const AnsiString& Name) {
    return MimeEditor->GetHeaderField(GetMailText(GlobalID), Name);
}

AnsiString TDocManager::GetMailBody(const AnsiString& GlobalID) {
    return CodeConverter->ToSJIS(MimeEditor->GetTextBody(GetMailText(GlobalID)));
}

void TDocManager::DeleteMailText(const AnsiString& GlobalID) { MailTexts->DeleteText(GlobalID); }

AnsiString TDocManager::GetMailBodyForEdit(const AnsiString& Folder, int Record) {
    const AnsiString id = GetMailField(Folder, Record, "GlobalID");
    if (id.IsEmpty()) return AnsiString();
    return TagEditor->TagIDsToNames(GetMailBody(id));
}

void TDocManager::GetAttachments(const AnsiString& GlobalID, TStrings* List, TStrings* Failed) {
    List->Clear();
    if (Failed) Failed->Clear();
    const AnsiString text = GetMailText(GlobalID);
    if (!MimeEditor->IsMultipart(text)) return;
    const AnsiString folder = MainPaths ? MainPaths->TempPath : AnsiString();
    const int count = MimeEditor->GetPartCount(text);
    for (int i = 1; i < count; ++i) {
        try {
            AnsiString path = MimeEditor->SaveAttachments(text, folder, i);
            if (!path.IsEmpty()) List->Add(path);
        } catch (const EStreamError&) {
            if (Failed) Failed->Add(MimeEditor->GetAttachmentName(text, i));
        }
    }
}

// ---- Tags and small questions ----

AnsiString TDocManager::TagNamesToIDs(const AnsiString& Text) { return TagEditor->TagNamesToIDs(Text); }

AnsiString TDocManager::ExpandTags(const AnsiString& Text, const AnsiString& GroupID, int MemberID) {
    return TagEditor->ExpandTags(Text, GroupID, MemberID);
}

void TDocManager::ShowTagEditor() { TagEditor->Show(); }

void TDocManager::TagNamesSaved() {
    // Another tag editor (the mail editor's picker) stored changed names:
    // the conversions of the store and its own editor, open or not, go on
    // with them.
    TagEditor->TagNames->Load();
    if (TagEditor->Visible) TagEditor->FormShow(TagEditor);
}

bool TDocManager::IsComplete(const AnsiString& A, const AnsiString& B, const AnsiString& C, const AnsiString& D) {
    return !A.IsEmpty() && !B.IsEmpty() && !C.IsEmpty() && !D.IsEmpty();
}

AnsiString TDocManager::GetVersionText() {
    TVersionInfo info;
    const AnsiString exe = Application->ExeName;
    return info.GetValue(exe, "ProductName") + " Version " + info.GetValue(exe, "FileVersion");
}

void TDocManager::AdjustTextDB() {
    TStringList paths;
    paths.Add(MailsBasePath);
    TAdjustTextDBForm form(Owner, &paths);
    form.ShowModal();
}

void TDocManager::PrintMail(const AnsiString& Folder, TStrings* Records) {
    for (int i = 0; i < Records->Count; ++i) {
        const AnsiString id = GetMailField(Folder, StrToIntDef(Records->Strings[i], -1), "GlobalID");
        if (id.IsEmpty()) continue;
        // The header as stored; the body read in Shift_JIS (its text is
        // kept in ISO-2022-JP, whose escapes would print as they are).
        const AnsiString text = GetMailText(id);
        const int end = MimeEditor->GetHeaderEnd(text);
        const AnsiString printed =
            end == 0 ? text : text.SubString(1, end + 3) + CodeConverter->ToSJIS(MimeEditor->GetBody(text));
        TPrintout printout(this);
        printout.PrintLines("Corvane メールの印刷", printed, 100, 300);
    }
}

// ---- Subjects ----

void TDocManager::CutSubjects(AnsiString& Subject, AnsiString& DispSubject) {
    if (Subject.Length() <= SubjectWidth && DispSubject.Length() <= SubjectWidth) return;
    TStringList tags, names;
    TagEditor->GetTagIDList(&tags);
    TagEditor->GetTagNameList(&names);
    tags.AddStrings(&names);
    Subject = CutSubject(Subject, SubjectWidth, &tags);
    DispSubject = CutSubject(DispSubject, SubjectWidth, &tags);
}

AnsiString TDocManager::CutSubject(const AnsiString& Text, int Limit, TStrings* Tags) {
    const std::string s = Text.std();
    if (static_cast<int>(s.size()) <= Limit) return Text;
    // Character starts, walked from the front (a trail byte can look like
    // anything, so only this walk tells them).
    std::vector<size_t> starts;
    for (size_t i = 0; i < s.size();) {
        starts.push_back(i);
        i += (IsDBCSLeadByte(static_cast<BYTE>(s[i])) && i + 1 < s.size()) ? 2 : 1;
    }
    size_t cut = 0;
    for (size_t p : starts) {
        if (p > static_cast<size_t>(Limit)) break;
        cut = p;
    }
    if (static_cast<size_t>(Limit) >= s.size()) cut = s.size();
    // Move the cut before every tag that it splits; a tag found at a
    // character start counts, one that begins inside a character does not.
    bool moved = true;
    while (moved) {
        moved = false;
        for (size_t p : starts) {
            if (p >= cut) break;
            for (int t = 0; Tags && t < Tags->Count; ++t) {
                const std::string tag = Tags->Strings[t].std();
                if (tag.empty() || p + tag.size() <= cut) continue;
                if (s.compare(p, tag.size(), tag) == 0) {
                    cut = p;
                    moved = true;
                    break;
                }
            }
            if (moved) break;
        }
    }
    return AnsiString(s.substr(0, cut));
}
