// The scheduler side of the mail store: the 200 ms tick that queues the
// mails of the send post whose send time has come, the hand-over of mails
// to the send engine on the user's command, and the move of a sent mail
// to the sent folder when the engine reports its task done.
#include "DocManagerForm.h"

#include "ExtCtrls.h"
#include "InfoBox.h"
#include "MailTaskList.h"
#include "MainWindowLink.h"
#include "SendMailForm.h"
#include "SysDateTime.h"
#include "SysUtils.h"
#include "TimeEdit.h"
#include "UnitDM.h"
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
    if (!SendMail) return;
    TStringList records;
    GetMailIDList(SendPostID, &records);
    bool queued = false;
    for (int i = 0; i < records.Count; ++i) {
        const int record = StrToIntDef(records.Strings[i], -1);
        AnsiString globalID;
        if (!IsReadyToSend(SendPostID, record)) continue;
        if (!IsSendTimeDue(SendPostID, record, globalID)) continue;
        if (SendMail->TaskList->Contains(record)) continue;
        // A mail the engine could not take because its table was full
        // waits, untold again, until there is room.
        const bool full = SendMail->TaskList->Count() >= TMailTaskList::MaxTasks;
        if (full && notTaken_.count(globalID.std())) continue;
        if (QueueMail(record, true)) {
            // The schedule's own send: it goes on where an earlier run of
            // it stopped (while the mail has the recipients it had then).
            SendMail->TaskList->SetResume(record, true);
            queued = true;
            notTaken_.erase(globalID.std());
        } else if (full) {
            notTaken_.insert(globalID.std());
        }
    }
    if (queued) StartSendEngine();
}

bool TDocManager::IsReadyToSend(const AnsiString& Folder, int Record) {
    const AnsiString index = GetMailField(Folder, Record, "ImageIndex");
    return !index.IsEmpty() && StrToIntDef(index, -1) == 1;
}

bool TDocManager::IsSendTimeDue(const AnsiString& Folder, int Record, AnsiString& GlobalID) {
    const AnsiString sendTime = GetMailField(Folder, Record, "SendTime");
    if (sendTime.IsEmpty()) return false;
    TDateTime when;
    try {
        when = StrToDateTime(sendTime);
    } catch (const Exception&) {
        // Not a date and time: this mail is left alone, the others go on.
        // Told once for this mail and this text.
        const AnsiString id = GetMailField(Folder, Record, "GlobalID");
        if (badSendTimes_.insert((id + "," + sendTime).std()).second) {
            InfoBox("送信予定日時 \"" + sendTime + "\" を日時として読み取れないため、このメールは予約送信されません。\n件名：" +
                    GetMailField(Folder, Record, "DispSubject") + "\nメールを開いて送信日時を設定し直してください。");
        }
        return false;
    }
    const TDateTime now = Now();
    bool due;
    if (DM && DM->SendPastTimeMail) {
        due = when <= now;
    } else {
        due = TimeFormatter->DateTimeToString(when) == TimeFormatter->DateTimeToString(now);
    }
    if (due) GlobalID = GetMailField(Folder, Record, "GlobalID");
    return due;
}

bool TDocManager::QueueMail(int Record, bool AutoDial) {
    if (AutoDial && !Connect()) {
        InfoBox("自動接続に失敗しました。");
        SetMailField(SendPostID, Record, "ImageIndex", "2");
        MainWindowLink()->RefreshMail();
        return false;
    }
    // The engine tells the user itself when its table is full.
    return SendMail && SendMail->AddTask(Record);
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
    if (SendMail) SendMail->StartSending();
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
