/*
 * Keeps send tasks in a fixed array whose used entries stay packed at the front. Because of this,
 * Count, IndexOf, AllDone and StopAll all stop at the first entry whose ID is -1. Add fills the
 * first free entry. Remove clears an entry and shifts the later entries down one place, so the
 * order is kept. version_ moves on with each Clear, Add and RemoveAt, so a caller can notice
 * changes. StartTask compares the GlobalID stored with the task against the record's current one
 * and drops the task when they differ, reporting this through OnLog.
 */
#include "MailTaskList.h"

#include "SysUtils.h"

namespace {

// An ID of -1 is the free marker that the scans test for. The other fields are reset so that a
// reused entry carries nothing over.
void ClearEntry(TMailTask& t) {
    t.ID = -1;
    t.State = -1;
    t.Data = 0;
    t.GlobalID = AnsiString();
    t.Resume = false;
    t.Subject = AnsiString();
}

}  // namespace

// All entries start free, and version_ moves from 0 to 1.
TMailTaskList::TMailTaskList() { Clear(); }

TMailTaskList::~TMailTaskList() = default;

void TMailTaskList::Clear() {
    ++version_;
    for (TMailTask& t : tasks_) ClearEntry(t);
}

bool TMailTaskList::Add(int id, int data, const AnsiString& globalID, const AnsiString& subject) {
    // The version moves on before the search, so a call on a full table changes it too.
    ++version_;
    for (TMailTask& t : tasks_) {
        // Since used entries are packed, the first free entry is always the one at index Count().
        if (t.ID != -1) continue;
        t.ID = id;
        t.State = 0;
        t.Data = data;
        t.GlobalID = globalID;
        t.Resume = false;
        t.Subject = subject;
        return true;
    }
    return false;
}

int TMailTaskList::IndexOf(int id) {
    int found = -1;
    // The loop keeps overwriting found, so with duplicate IDs the last one wins: IDs {7,3,7}
    // searched for 7 give 2.
    for (int i = 0; i < MaxTasks && tasks_[i].ID != -1; ++i)
        if (tasks_[i].ID == id) found = i;
    return found;
}

bool TMailTaskList::Contains(int id) { return IndexOf(id) != -1; }

void TMailTaskList::SetState(int id, int state) {
    int i = IndexOf(id);
    if (i != -1) tasks_[i].State = state;
}

void TMailTaskList::SetData(int id, int data) {
    int i = IndexOf(id);
    if (i != -1) tasks_[i].Data = data;
}

int TMailTaskList::GetData(int id) {
    int i = IndexOf(id);
    return i == -1 ? 0 : tasks_[i].Data;
}

AnsiString TMailTaskList::GetGlobalID(int id) {
    int i = IndexOf(id);
    return i == -1 ? AnsiString() : tasks_[i].GlobalID;
}

void TMailTaskList::SetResume(int id, bool resume) {
    int i = IndexOf(id);
    if (i != -1) tasks_[i].Resume = resume;
}

bool TMailTaskList::IsResume(int id) {
    int i = IndexOf(id);
    return i != -1 && tasks_[i].Resume;
}

void TMailTaskList::Remove(int id) { RemoveAt(IndexOf(id)); }

void TMailTaskList::RemoveAt(int i) {
    // An index of -1 (an unknown ID passed through Remove) or one past the used entries changes
    // nothing, not even the version.
    if (i < 0 || i >= Count()) return;
    ++version_;
    ClearEntry(tasks_[i]);
    // For each free entry, the next used one after it is moved down and its old place cleared. For
    // example, {5,8,9} with index 0 removed becomes {8,9,free}; the loop stops when no used entry
    // follows.
    for (int free = 0; free < MaxTasks; ++free) {
        if (tasks_[free].ID != -1) continue;
        int next = free + 1;
        while (next < MaxTasks && tasks_[next].ID == -1) ++next;
        if (next >= MaxTasks) break;
        tasks_[free] = tasks_[next];
        ClearEntry(tasks_[next]);
    }
}

int TMailTaskList::GetNextWaiting() {
    int n = Count();
    // Only the used entries are searched, so the first waiting task in queue order is returned.
    for (int i = 0; i < n; ++i)
        if (tasks_[i].State == 0) return tasks_[i].ID;
    return -1;
}

bool TMailTaskList::AllDone() {
    // An empty table has no entry that is not done, so the answer is true.
    for (int i = 0; i < MaxTasks && tasks_[i].ID != -1; ++i)
        if (tasks_[i].State != 2) return false;
    return true;
}

void TMailTaskList::StopAll() {
    for (int i = 0; i < MaxTasks && tasks_[i].ID != -1; ++i)
        if (tasks_[i].State != 2) tasks_[i].State = 4;
}

int TMailTaskList::Count() {
    int n = 0;
    while (n < MaxTasks && tasks_[n].ID != -1) ++n;
    return n;
}

bool TMailTaskList::StartTask(int id, const AnsiString& currentGlobalID) {
    int i = IndexOf(id);
    if (i == -1) return false;
    AnsiString queued = tasks_[i].GlobalID;
    // A matching non-empty GlobalID lets the task start. An empty stored GlobalID never matches,
    // so such a task is always removed.
    if (queued == currentGlobalID && !queued.IsEmpty()) return true;
    // The task is removed before OnLog runs, so the callback already sees the updated table.
    Remove(id);
    if (OnLog) {
        // In the user's language, as every line of the send log.
        const AnsiString now = currentGlobalID.IsEmpty()
                                   ? AnsiString("メールがありません")
                                   : "別のメール " + currentGlobalID + " があります";
        OnLog(queued, "error:送信タスクを取り消しました: 予約したメール " + queued + " は送信ポストにありません（レコード " +
                          IntToStr(id) + " には" + now + "）");
    }
    return false;
}
