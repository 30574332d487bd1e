// The durable progress of send tasks, in the data folder's "SendTasks"
// folder, two files per task named by the mail's GlobalID:
//
//   <GlobalID>.snp  the recipient snapshot taken when the task first began,
//                   written aside and renamed in once:
//                     "CORVANE SNAPSHOT 1" / "GlobalID=..." / "Record=n" /
//                     "Kind=group" or "Kind=address" / "Count=n" /
//                     the n recipient keys or addresses / "END"
//                   (Shift_JIS lines, each ended by CR LF).
//   <GlobalID>.pos  the journal of positions: one fixed line
//                   "P" + 10 decimal digits + CR LF per recipient outcome,
//                   appended; the last whole line is the index of the next
//                   recipient. Compacted to one line when the task stops.
//
// Appending one short line costs the same whatever the group's size. A
// line cut short by a crash is ignored (the line before it holds).
// A finished task's files are removed.
#pragma once
#include <string>
#include <vector>

#include "Classes.h"

class TSendProgress {
public:
    struct Entry {
        AnsiString GlobalID;
        int Record = -1;
        int Position = 0;
    };

    TSendProgress() = default;
    ~TSendProgress();
    TSendProgress(const TSendProgress&) = delete;
    TSendProgress& operator=(const TSendProgress&) = delete;

    // The folder (data folder + "SendTasks/").
    static AnsiString Folder();
    // Whether a GlobalID may name the files (letters, digits, "_" and "-").
    static bool IsUsableID(const AnsiString& GlobalID);

    // Reads a task's snapshot and position; false when the task has none
    // (or its snapshot is unreadable or incomplete).
    bool Load(const AnsiString& GlobalID, TStrings* Recipients, bool& IsGroup, int& Record, int& Position);
    // A task begins: with Recipients, writes its snapshot (a task that has
    // one keeps it; pass nullptr then) and opens its journal at Position.
    // False with the reason in Error.
    bool Begin(const AnsiString& GlobalID, int Record, bool IsGroup, TStrings* Recipients, int Position,
               AnsiString& Error);
    // One recipient's outcome: the next recipient is Position. False when
    // the line could not be appended.
    bool Advance(int Position);
    // The running task stops (pause, failure, end of the run): the journal
    // is compacted to its last position and closed.
    void Close();
    // Sets a task's position (a task not running, or the running one).
    bool SetPosition(const AnsiString& GlobalID, int Position);
    // The task is done: its files go.
    void Finish(const AnsiString& GlobalID);
    // Every task with a snapshot, in GlobalID order.
    std::vector<Entry> List();

    const AnsiString& Current() const { return current_; }

private:
    static AnsiString SnapshotPath(const AnsiString& GlobalID);
    static AnsiString JournalPath(const AnsiString& GlobalID);
    static bool ReadPosition(const AnsiString& GlobalID, int& Position);
    static bool WriteJournal(const AnsiString& GlobalID, int Position);

    AnsiString current_;
    int fd_ = -1;
    int position_ = 0;
};
