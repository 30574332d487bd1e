// The scheduler side of the mail store: the 200 ms tick that queues the
// mails of the send post whose send time has come, the hand-over of mails
// to the send engine on the user's command, and the move of a sent mail
// to the sent folder when the engine reports its task done.
#include "DocManagerForm.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ExtCtrls.h"
#include "FileHandle.h"
#include "FileSystem.h"
#include "InfoBox.h"
#include "MailTaskList.h"
#include "MainWindowLink.h"
#include "SendEngine.h"
#include "SysDateTime.h"
#include "SysUtils.h"
#include "TimeEdit.h"
#include "UnitDM.h"
#include "UnitQDB.h"
#include "WinInet.h"

namespace {

// Sets a flag for a scope and clears it however the scope is left, so
// that a tick ended by an exception does not keep every later tick out.
class BusyScope {
public:
    explicit BusyScope(BYTE& flag) : flag_(flag) { flag_ = 1; }
    ~BusyScope() { flag_ = 0; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    BYTE& flag_;
};

// Dials the default connection without asking anyone.
constexpr DWORD AutodialForceUnattended = 2;
bool AutoDial() { return InternetAutodial(AutodialForceUnattended, nullptr) != FALSE; }

}  // namespace

void TDocManager::TimerCheckTimer(TObject*) {
    if (TickBusy != 0) return;
    BusyScope busy(TickBusy);
    if (ScheduleReady != 0) CheckSchedule();
}

void TDocManager::CheckSchedule() {
    TSendEngine* const engine = ProgramSendEngine();
    if (!engine) return;
    const double now = Now();
    const bool pastToo = DM && DM->SendPastTimeMail;
    if (!ScheduleLookNeeded(now, pastToo)) return;
    // A look that ends early (an error, a message box that failed) is
    // made again at the next tick.
    lookNeeded_ = true;
    // The rows that may be due now (or whose send time must be told
    // unreadable), in file order. Copied: a message box below runs the
    // event loop, and the send post may change meanwhile.
    const double second = 1.0 / 86400.0;
    std::vector<ScheduledRow> candidates;
    double next = 1e300;
    for (const ScheduledRow& row : schedule_) {
        if (!row.Ready) continue;
        if (!row.Parsed) {
            if (!row.SendTime.IsEmpty() && !badSendTimes_.count((row.GlobalID + "," + row.SendTime).std()))
                candidates.push_back(row);
            continue;
        }
        // Outside [When - 1 s, When + 2 s] the text of the send time and
        // of now differ for certain; with SendPastTimeMail a mail stays
        // due once its time has come.
        if (now < row.When - second) {
            next = std::min(next, row.When - second);
            continue;
        }
        if (pastToo ? row.When > now : now <= row.When + 2 * second) next = now;  // near: every tick
        if (!pastToo && now > row.When + 2 * second) continue;
        candidates.push_back(row);
    }
    bool queued = false;
    bool retry = false;
    for (const ScheduledRow& row : candidates) {
        const int record = row.Record;
        if (!row.Parsed) {
            ReportBadSendTime(SendPostID, record, row.GlobalID, row.SendTime);
            continue;
        }
        if (!DueAt(row.When, now, pastToo)) continue;
        const AnsiString& globalID = row.GlobalID;
        if (engine->TaskList->Contains(record)) continue;
        // A mail the engine could not take because its table was full
        // waits, untold again, until there is room.
        const bool full = engine->TaskList->Count() >= TMailTaskList::MaxTasks;
        if (full && notTaken_.count(globalID.std())) continue;
        // The schedule's own send: it goes on where an earlier run of it
        // stopped (while the mail has the recipients it had then).
        if (QueueMail(record, true, TKeptPosition::Resume)) {
            queued = true;
            notTaken_.erase(globalID.std());
        } else if (full) {
            notTaken_.insert(globalID.std());
        } else {
            retry = true;
        }
    }
    if (queued) StartSendEngine();
    lastLook_ = now;
    nextLook_ = next;
    lastPastToo_ = pastToo;
    // A message box above ran the event loop: the engine is looked up again.
    TSendEngine* const after = ProgramSendEngine();
    lookedTaskList_ = after ? after->TaskList : nullptr;
    lookedTaskVersion_ = after ? after->TaskList->Version() : 0;
    lookNeeded_ = retry;
}

void TDocManager::Touched(const AnsiString& Folder) {
    if (Folder == SendPostID) scheduleRead_ = false;
}

bool TDocManager::RefreshSchedule() {
    const AnsiString path = GetFolderFileName(SendPostID);
    if (path != schedulePath_) {
        schedulePath_ = path;
        scheduleNative_ = winfs::NativePath(path.std());
        scheduleRead_ = false;
    }
    TableStamp stamp;
    winfs::FileStatus st;
    if (winfs::NativeStatusOf(scheduleNative_, st)) {
        stamp.Exists = true;
        stamp.Device = st.device;
        stamp.Inode = st.inode;
        stamp.Size = st.size;
        stamp.ModifiedNs = st.modifiedNs;
        stamp.ChangedNs = st.changedNs;
    }
    if (scheduleRead_ && stamp == scheduleStamp_) return false;
    // Marked first: a write while the rows are read is seen at the next
    // tick.
    scheduleRead_ = true;
    scheduleStamp_ = stamp;
    schedule_.clear();
    TQuickDB table(path, FieldList);
    std::string bytes;
    if (!table.ReadAllRecords(bytes)) {
        scheduleRead_ = false;
        return true;
    }
    const size_t size = static_cast<size_t>(table.GetRecordSize());
    // A record identifier that a damaged table holds twice reads as its
    // first row, as every lookup by identifier finds it.
    std::map<int, size_t> first;
    for (size_t at = 0; at + size <= bytes.size(); at += size) {
        const std::string record = bytes.substr(at, size);
        const unsigned char* b = reinterpret_cast<const unsigned char*>(record.data());
        const int id = static_cast<int>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                        (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
        auto known = first.find(id);
        if (known != first.end()) {
            ScheduledRow row = schedule_[known->second];
            schedule_.push_back(row);
            continue;
        }
        first[id] = schedule_.size();
        ScheduledRow row;
        row.Record = id;
        const AnsiString index = table.TakeField(record, "ImageIndex");
        row.Ready = !index.IsEmpty() && StrToIntDef(index, -1) == 1;
        row.SendTime = table.TakeField(record, "SendTime");
        row.GlobalID = table.TakeField(record, "GlobalID");
        row.Parsed = false;
        row.When = 0;
        if (row.Ready && !row.SendTime.IsEmpty()) {
            try {
                row.When = StrToDateTime(row.SendTime);
                row.Parsed = true;
            } catch (const Exception&) {
            }
        }
        schedule_.push_back(row);
    }
    return true;
}

bool TDocManager::ScheduleLookNeeded(double Now, bool PastToo) {
    bool needed = RefreshSchedule() || lookNeeded_;
    if (PastToo != lastPastToo_) needed = true;
    const TMailTaskList* tasks = ProgramSendEngine()->TaskList;
    if (tasks != lookedTaskList_ || tasks->Version() != lookedTaskVersion_) needed = true;
    // The clock went back: send times already passed may come again.
    if (Now < lastLook_ || Now >= nextLook_) needed = true;
    return needed;
}

bool TDocManager::DueAt(double When, double Now, bool PastToo) {
    if (PastToo) return When <= Now;
    return TimeFormatter->DateTimeToString(TDateTime(When)) == TimeFormatter->DateTimeToString(TDateTime(Now));
}

bool TDocManager::IsReadyToSend(const AnsiString& Folder, int Record) {
    const AnsiString index = GetMailField(Folder, Record, "ImageIndex");
    return !index.IsEmpty() && StrToIntDef(index, -1) == 1;
}

void TDocManager::ReportBadSendTime(const AnsiString& Folder, int Record, const AnsiString& GlobalID,
                                    const AnsiString& SendTime) {
    // Told once for this mail and this text.
    if (!badSendTimes_.insert((GlobalID + "," + SendTime).std()).second) return;
    InfoBox("送信予定日時 \"" + SendTime + "\" を日時として読み取れないため、このメールは予約送信されません。\n件名：" +
            GetMailField(Folder, Record, "DispSubject") + "\nメールを開いて送信日時を設定し直してください。");
}

bool TDocManager::IsSendTimeDue(const AnsiString& Folder, int Record, AnsiString& GlobalID) {
    const AnsiString sendTime = GetMailField(Folder, Record, "SendTime");
    if (sendTime.IsEmpty()) return false;
    TDateTime when;
    try {
        when = StrToDateTime(sendTime);
    } catch (const Exception&) {
        // Not a date and time: this mail is left alone, the others go on.
        ReportBadSendTime(Folder, Record, GetMailField(Folder, Record, "GlobalID"), sendTime);
        return false;
    }
    const bool due = DueAt(when, Now(), DM && DM->SendPastTimeMail);
    if (due) GlobalID = GetMailField(Folder, Record, "GlobalID");
    return due;
}

bool TDocManager::QueueMail(int Record, bool AutoDial, TKeptPosition Kept) {
    if (AutoDial && !Connect()) {
        InfoBox("自動接続に失敗しました。");
        SetMailField(SendPostID, Record, "ImageIndex", "2");
        MainWindowLink()->RefreshMail();
        return false;
    }
    // The engine tells the user itself when its table is full.
    TSendEngine* const engine = ProgramSendEngine();
    return engine && engine->AddTask(Record, Kept);
}

void TDocManager::SendAll() {
    TStringList records;
    GetMailIDList(SendPostID, &records);
    SendMails(&records);
}

void TDocManager::SendMails(TStrings* Records) {
    bool queued = false;
    for (int i = 0; i < Records->Count; ++i)
        if (QueueMail(StrToIntDef(Records->Strings[i], -1), false)) queued = true;
    if (queued) StartSendEngine();
}

void TDocManager::ExtractRecordIDs(TStrings* Keys, TStrings* Records) {
    Records->Clear();
    for (int i = 0; i < Keys->Count; ++i) {
        const AnsiString key = Keys->Strings[i];
        const int comma = key.Pos(",");
        if (comma == 0) continue;
        AnsiString record = key.SubString(comma + 1, key.Length() - comma);
        const int next = record.Pos(",");
        if (next != 0) record = record.SubString(1, next - 1);
        Records->Add(record);
    }
}

void TDocManager::StartSendEngine() {
    if (TSendEngine* engine = ProgramSendEngine()) engine->StartSending();
}

void TDocManager::MailSent(int Record, bool Move) {
    if (!Move) return;
    MoveMail(Record, SendPostID, SentID);
    MainWindowLink()->RefreshMail();
}

bool TDocManager::Connect() {
    DWORD flags = 0;
    if (InternetGetConnectedState(&flags, 0)) return true;
    // Offline without AutoConnect: the mail is queued all the same (the
    // engine looks at the line again before it sends).
    if (!DM || !DM->AutoConnect) return true;
    return AutoDial();
}
