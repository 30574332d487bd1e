// TSendRecord: the record of what a send did, in the mail's send log
// (TMailLog) and its journal (TSendProgress), for the send engine.
//
// The order of a mail the server accepted is fixed here: first its mark in
// the journal (written over the line that said it was in flight, reserved
// before the mail went, so it needs no new space on a full disk; where it
// still cannot be written, the journal's flag of mails in flight goes, and
// that line records the mail as sent), then its success line, then any
// line that says why the task pauses. A mark that could not be written
// pauses the task only after the success line (SuccessLine).
//
// What the store or the journal did not take is kept and written again at
// the next chance (Retry), in its order: the log's lines first, then the
// journal's positions. The journal keeps its marks of accepted mails until
// their lines are in the log; a later run writes the lines still missing
// from them (Replay). The lines of a run are those after its "Date:" line:
// a new send of a mail writes that line before its snapshot exists, so no
// line of an earlier send ever counts for it.
//
// Main thread only.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Classes.h"

class TMailLog;
class TSendProgress;

class TSendRecord {
public:
    TSendRecord(TMailLog& Log, TSendProgress& Progress);
    TSendRecord(const TSendRecord&) = delete;
    TSendRecord& operator=(const TSendRecord&) = delete;

    // Why a task pauses when its journal, or its log, could not be written.
    static AnsiString JournalFailure();
    static const char* const LogFailure;

    // A write failed: the running task pauses with Reason (the engine).
    std::function<void(const AnsiString& Reason)> OnFailed;

    // ---- the log
    // The line goes to the store under the log's group (unless the log's
    // filter drops it), behind the lines not yet written.
    void Store(const AnsiString& Line);
    // Writes the lines the store did not take, in order; false (OnFailed)
    // when some are left.
    bool Flush();
    // Whether lines of the mail (of any mail, with "") wait to be written.
    bool HasUnstored(const AnsiString& GlobalID = AnsiString()) const;
    // A mail's success line, kept for the store until the next line or
    // StoreKept; a mark of the mail that could not be written pauses the
    // task now, behind the line.
    void SuccessLine(const AnsiString& Line);
    void StoreKept();

    // ---- the journal
    // Before a mail is handed to the session: room for its mark. False
    // (OnFailed) when there is none: the mail must not go.
    bool ReserveMark();
    // The mail to the recipient Number (from 1) is handed to the session:
    // the journal says it is in flight. False (OnFailed) when it cannot:
    // the mail must not go.
    bool InFlight(int Number);
    // The outcome of the running task's recipient before Position (Sent:
    // a mail the server accepted). A mark not written is kept to write
    // again; the task pauses (after the success line for an accepted mail).
    void Outcome(const AnsiString& GlobalID, int Position, bool Sent);
    // Sets a mail's position; one not written is kept to write again, and
    // pauses the task when it is the running one's. False when not written.
    bool SetPosition(const AnsiString& GlobalID, int Position);
    // The running task stops: its journal is closed, compacted unless it
    // holds the marks of lines the log does not have yet.
    void CloseRun();
    // The mail's send is done: its files go once its lines are written.
    void Finish(const AnsiString& GlobalID);
    // The mail's kept send no longer counts: its files go now, and so do
    // its positions not written.
    void Drop(const AnsiString& GlobalID);
    // A send of the mail began its journal anew: its positions not written
    // no longer count.
    void Begun(const AnsiString& GlobalID);

    // ---- the next chance
    // The lines and positions not written are written (the running task's
    // journal, Running, takes its own), and the files of finished sends
    // that waited for their lines go.
    void Retry(const AnsiString& Running);
    // Writes the success line of every recipient the mail's journal marks
    // as accepted that the lines of its last run (those after its last
    // "Date:" line) lack, into that run; AddressOf gives a recipient's
    // address, as the envelope takes it, from its snapshot entry (a group
    // member's key, or an address). The highest recipient number of a
    // success line of that run (0: none).
    int Replay(const AnsiString& GlobalID, const std::function<AnsiString(const AnsiString& Entry, bool IsGroup)>& AddressOf);

private:
    TMailLog& log_;
    TSendProgress& progress_;
    // The success line not yet in the store.
    bool kept_ = false;
    AnsiString keptLine_;
    // A mark of an accepted mail that was not written: the task pauses
    // after its success line.
    AnsiString markFault_;
    // Lines the store did not take (the mail's GlobalID, the line).
    std::deque<std::pair<AnsiString, AnsiString>> unstored_;
    // Positions the journal did not take, per mail: (position, sent).
    std::unordered_map<std::string, std::vector<std::pair<int, bool>>> unrecorded_;
    // Finished sends whose files wait for their lines to be written.
    std::vector<AnsiString> finishedHeld_;
};
