// TMailLog: the send log store as its writers see it. Lines go through the
// log manager library (Tallyrec) under the current mail's GlobalID; a line
// that repeats the previous disconnect line is dropped. The send engine
// keeps one for the whole run; the log window is one too (it reads a
// mail's whole log back).
#pragma once
#include <cstdint>

#include "Classes.h"

class TMailLog {
public:
    TMailLog() = default;
    TMailLog(const TMailLog&) = delete;
    TMailLog& operator=(const TMailLog&) = delete;
    virtual ~TMailLog() { CloseStore(); }

    // Opens a handle on the store "kx.log" in the data folder (none
    // without the library: every line is then dropped and every log
    // unreadable).
    void OpenStore();
    void CloseStore();
    // The GlobalID under which StoreLine writes (the engine sets it when a
    // task begins).
    void SetGroup(const AnsiString& GlobalID);
    // What became of a line given to Store: stored, dropped by FilterLine,
    // not taken by the store (a full disk, a store that cannot be
    // written), or let through with no store open (no library).
    enum class Result { Stored, Dropped, Failed, NoStore };
    // Writes the line to the store under the group unless FilterLine drops
    // it.
    Result Store(const AnsiString& Line);
    // Writes the line under the mail GlobalID as it is (no filter, the
    // group unchanged): a line that was filtered when it was made.
    Result StoreUnder(const AnsiString& GlobalID, const AnsiString& Line);
    // Store; false when the line was dropped or the store failed.
    bool StoreLine(const AnsiString& Line) {
        const Result r = Store(Line);
        return r == Result::Stored || r == Result::NoStore;
    }
    // Keeps the log store open and locked for this handle (on) or gives it
    // back (off): the engine holds it for a task, so that a line costs one
    // write. Lines are stored as before either way.
    void HoldLog(bool On);
    // False for a disconnect line equal to the previous line (dropped);
    // otherwise the line becomes the previous line and the answer is true.
    bool FilterLine(const AnsiString& Line);
    // The whole log of the mail (each line ended by CR LF); false when it
    // could not be read.
    bool ReadLog(const AnsiString& GlobalID, AnsiString& Text);
    // Whether the line repeats the previous disconnect line.
    static bool RepeatsDisconnect(const AnsiString& Line, const AnsiString& Previous);

    // The last line the filter let through.
    AnsiString PrevLine;
    // The GlobalID lines are written under.
    AnsiString Group;
    // The log manager library's handle (0: none).
    int32_t LogHandle = 0;
};
