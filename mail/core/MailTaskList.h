// The send engine's table of send tasks: exactly 100 entries, one per mail
// handed to the engine, used entries together at the front in the order
// they were added (the first free entry ends the list).
//
// Record identifiers of the send post are reused after deletes, so each
// entry also keeps the mail's GlobalID: when a task starts, StartTask
// checks that the record still holds that mail and drops the task
// otherwise. The table lives in memory; the engine keeps the mails that
// wait on disk (TSendQueue).
#pragma once
#include <functional>

#include "Classes.h"

// How a mail whose earlier send stopped part-way is queued: the user is
// asked whether it goes on there (the send post, the editor), or it goes
// on there (the start-up offer answered, the schedule's own send).
enum class TKeptPosition { Ask, Resume };

struct TMailTask {
    int ID;     // record identifier in the send post; -1 marks a free entry
    int State;  // 0 waiting, 1 sending, 2 done, 3 paused, 4 stopped; -1 cleared
    int Data;   // the index of the next recipient to send; 0 cleared
    AnsiString GlobalID;  // the mail's global identifier when it was queued
    // The task goes on where a send of the same mail stopped (its kept
    // recipients and position) instead of beginning anew with the mail's
    // current recipients: set for a resume, never for a new send.
    bool Resume;
    // The mail's subject (tag names shown) when it was queued.
    AnsiString Subject;
};

class TMailTaskList : public TObject {
public:
    static const int MaxTasks = 100;

    TMailTaskList();
    ~TMailTaskList() override;
    AnsiString ClassName() const override { return "TMailTaskList"; }

    void Clear();
    // Puts {id, waiting, data, globalID, subject} into the first free
    // entry. False, with the table unchanged, when all 100 entries are used
    // (the caller tells the user). An ID already present gets a second
    // entry.
    bool Add(int id, int data, const AnsiString& globalID, const AnsiString& subject = AnsiString());
    // The index of the last entry with that ID, -1 when none.
    int IndexOf(int id);
    bool Contains(int id);
    void SetState(int id, int state);
    void SetData(int id, int data);
    int GetData(int id);
    // The GlobalID kept with the task ("" when none).
    AnsiString GetGlobalID(int id);
    // Whether the task is a resume (TMailTask::Resume); Add makes a new
    // send.
    void SetResume(int id, bool resume);
    bool IsResume(int id);
    // Frees the entry and closes the gap, keeping the order.
    void Remove(int id);
    // The same for the entry at index (0 .. Count()-1).
    void RemoveAt(int index);
    // The ID of the first waiting entry, -1 when none.
    int GetNextWaiting();
    // Every entry done (true for an empty table).
    bool AllDone();
    // Every entry not done becomes stopped.
    void StopAll();
    int Count();

    // Checks, as the task starts, that record id of the send post still
    // holds the mail that was queued (currentGlobalID: the GlobalID the
    // record has now, "" when it is gone). On a mismatch the task is
    // removed, a line goes to OnLog (under the queued mail's GlobalID) and
    // the result is false.
    bool StartTask(int id, const AnsiString& currentGlobalID);
    // Where StartTask's line goes: the send log of the mail globalID.
    std::function<void(const AnsiString& globalID, const AnsiString& line)> OnLog;

    // An entry by position (0 .. MaxTasks-1), for looking at the table.
    const TMailTask& Entry(int index) const { return tasks_[index]; }
    // A number that moves on whenever an entry is added, removed or
    // cleared, so that a caller can tell that the set of queued mails may
    // have changed without reading the table.
    unsigned Version() const { return version_; }

private:
    TMailTask tasks_[MaxTasks];
    unsigned version_ = 0;
};
