// The durable progress of send tasks, in the data folder's "SendTasks"
// folder, two files per task named by the mail's GlobalID:
//
//   <GlobalID>.snp  the recipient snapshot taken when a send of the mail
//                   began, written aside and renamed in once:
//                     "CORVANE SNAPSHOT 2" / "GlobalID=..." / "Record=n" /
//                     "Kind=group" or "Kind=address" / "To=..." (the
//                     recipients the snapshot was taken of: the group
//                     identifier or the address list) / "SubGroup=0" or
//                     "1" / "Count=n" / the n recipient keys or addresses
//                     / "END"
//                   (Shift_JIS lines, each ended by CR LF). A snapshot of
//                   the first layout ("CORVANE SNAPSHOT 1", without the To
//                   and SubGroup lines) is still read; whom it was taken
//                   of is then unknown.
//   <GlobalID>.pos  the journal of positions: one fixed line
//                   "P" + 10 decimal digits + CR LF per recipient outcome
//                   ("S" instead of "P" when the outcome was a mail the
//                   server accepted), appended; the last whole line is the
//                   index of the next recipient. While a task runs, the
//                   line of its next outcome may stand reserved at the end
//                   ("R" + 10 "-" + CR LF, no position), written over in
//                   place: before a mail goes, by the line of the mail in
//                   flight ("F" + the recipient's number, from 1, the
//                   digits its mark will hold), and by the outcome when it
//                   comes. Compacted to one line when the task stops
//                   (unless its caller keeps the marks), and begun anew
//                   when a send of the mail begins; a position set while
//                   no send runs is appended, so the marks stay.
//   <GlobalID>.fly  the flag of the mails in flight: an empty file, made
//                   when a send of the mail begins. Removed when the
//                   server accepted the mail in flight and its mark could
//                   not be written (a full disk: on a file system that
//                   copies on write, even writing over the reserved line
//                   needs new space); a removal is what a full disk
//                   still allows.
//
// Appending one short line costs the same whatever the group's size. A
// line cut short by a crash, and a reserved line, are ignored (the line
// before them holds). So is the line of a mail in flight while the flag
// is there: a mail whose answer never came is sent again. Without the
// flag that line counts as the mark of the mail: the server accepted it,
// and it is not sent again. The reservation is what lets a mail's mark be
// written in place on a full disk; where that still fails, the flag's
// removal records the mail as sent. The lines are not flushed to the
// disk: they outlast the program's end, a kill or a crash of it, not a
// power loss or a crash of the system.
// A finished task's files are removed.
#pragma once
#include <string>
#include <vector>

#include "Classes.h"
#include "FileHandle.h"

// Whom a snapshot was taken of.
struct TSendTarget {
    bool Known = false;  // false for a snapshot of the first layout
    AnsiString To;       // the group identifier or the address list
    bool SubGroup = false;
};

class TSendProgress {
public:
    using Target = TSendTarget;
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
    // Makes the folder where it is missing; false when it cannot be had.
    static bool EnsureFolder();
    // The lines of a record file of the folder, each ended by CR LF; false
    // when a line is not (the file was cut short).
    static bool SplitLines(const std::string& bytes, std::vector<std::string>& lines);
    // The text after "name=" of a line; false when the line is not that.
    static bool ValueOf(const std::string& line, const char* name, std::string& value);
    // A count or number of up to ten digits that fits an int.
    static bool ToInt(const std::string& text, int& value);

    // Reads a task's snapshot and position; false when the task has none
    // (or its snapshot is unreadable or incomplete). Of: whom the snapshot
    // was taken of; LastSent: the journal's last line is a mail the server
    // accepted (the recipient before Position).
    bool Load(const AnsiString& GlobalID, TStrings* Recipients, bool& IsGroup, int& Record, int& Position,
              Target* Of = nullptr, bool* LastSent = nullptr);
    // A task begins: with Recipients, writes its snapshot of the
    // recipients Of (a task that goes on in its snapshot keeps it; pass
    // nullptr then) and opens its journal at Position. False with the
    // reason in Error.
    bool Begin(const AnsiString& GlobalID, int Record, bool IsGroup, TStrings* Recipients, int Position,
               AnsiString& Error, const Target& Of = Target());
    // Room for the running task's next line, taken now (a reserved line at
    // the journal's end, unless one is there): the next Advance then
    // writes in place and needs no new space. False when the journal has
    // no room for it (the journal stays as it was).
    bool Reserve();
    // The mail to the recipient Number (from 1; the next Advance's
    // position) goes now: its line stands in flight over the reserved one
    // (appended when none is reserved). False when it could not be
    // written: the mail must not go.
    bool InFlight(int Number);
    // One recipient's outcome: the next recipient is Position; Sent when
    // the outcome was a mail the server accepted. Written over the
    // reserved line (the mail in flight's), else appended. False when the
    // line could not be written: the journal stays as it was, but that a
    // mail in flight that the server accepted takes the flag away (its
    // line then records it as sent).
    bool Advance(int Position, bool Sent = false);
    // The running task stops (pause, failure, end of the run): the journal
    // is closed, and with Compact compacted to its last position. False
    // when the compacted journal could not be written (it stays as it was).
    bool Close(bool Compact = true);
    // Sets a task's position (a task not running, or the running one),
    // appended to its journal; Sent as for Advance. The running task's
    // journal already at that position takes no line (its reserved line
    // stays for the outcome of the mail under way).
    bool SetPosition(const AnsiString& GlobalID, int Position, bool Sent = false);
    // The positions of the journal's lines marked "S", in the journal's
    // order (each the number, from 1, of a recipient whose mail the server
    // accepted); whole lines only.
    static std::vector<int> SentMarks(const AnsiString& GlobalID);
    // The task is done: its files go.
    void Finish(const AnsiString& GlobalID);
    // Whether the mail has a snapshot (a send of it is kept).
    static bool HasSnapshot(const AnsiString& GlobalID);
    // Every task with a snapshot, in GlobalID order.
    std::vector<Entry> List();

    const AnsiString& Current() const { return current_; }

private:
    static AnsiString SnapshotPath(const AnsiString& GlobalID);
    static AnsiString JournalPath(const AnsiString& GlobalID);
    static AnsiString FlightPath(const AnsiString& GlobalID);
    // Whether the flag of the mails in flight is gone: the line of a mail
    // in flight then records a mail the server accepted.
    static bool AnswerKnown(const AnsiString& GlobalID);
    static bool ReadPosition(const AnsiString& GlobalID, int& Position, bool& Sent);
    static bool WriteJournal(const AnsiString& GlobalID, int Position, bool Sent = false);

    AnsiString current_;
    // Writes the next line at end_ (over the reserved line, if any).
    bool WriteLine(const std::string& Line);

    // The journal open for writing while a task runs.
    winfs::File journal_;
    int position_ = 0;
    bool sent_ = false;
    // The position its last whole line holds on disk (-1: none yet).
    int written_ = -1;
    // Where its next line goes, and whether a reserved line stands there.
    long long end_ = 0;
    bool reserved_ = false;
    // The line there is that of a mail in flight.
    bool flying_ = false;
};
