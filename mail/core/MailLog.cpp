/*
 * Wraps one Tallyrec log handle. Every method first checks both the handle and that the library is
 * loaded, so each one does nothing when either is missing. Store passes the line through
 * FilterLine and then writes it under Group through StoreUnder. ReadLog sizes a buffer from the
 * library's reported size and copies the text out.
 */
#include "MailLog.h"

#include <cstring>
#include <memory>
#include <new>

#include "MainPaths.h"
#include "Tallyrec.h"

void TMailLog::OpenStore() {
    // Opening twice keeps the first handle. Without the library, LogHandle stays 0.
    if (LogHandle != 0 || !TallyrecLoaded()) return;
    // Without a paths holder, an empty folder string is passed to the library.
    const AnsiString dataPath = MainPaths ? MainPaths->DataPath : AnsiString();
    LogHandle = tallyrec_Create(dataPath.c_str(), "kx.log");
}

void TMailLog::CloseStore() {
    // The handle is reset to 0 even when the library is gone, so a later OpenStore creates a new
    // one.
    if (LogHandle != 0 && TallyrecLoaded()) tallyrec_Delete(LogHandle);
    LogHandle = 0;
}

void TMailLog::SetGroup(const AnsiString& GlobalID) { Group = GlobalID; }

TMailLog::Result TMailLog::Store(const AnsiString& Line) {
    if (!FilterLine(Line)) return Result::Dropped;
    return StoreUnder(Group, Line);
}

TMailLog::Result TMailLog::StoreUnder(const AnsiString& GlobalID, const AnsiString& Line) {
    if (LogHandle == 0 || !TallyrecLoaded()) return Result::NoStore;
    return tallyrec_AddLog(LogHandle, GlobalID.c_str(), Line.c_str()) != 0 ? Result::Stored : Result::Failed;
}

void TMailLog::HoldLog(bool On) {
    if (LogHandle != 0 && TallyrecLoaded()) tallyrec_Hold(LogHandle, On ? 1 : 0);
}

bool TMailLog::RepeatsDisconnect(const AnsiString& Line, const AnsiString& Previous) {
    // A line is dropped only when both conditions hold: it equals the previous line and it
    // contains the disconnect phrase. A repeated line of any other kind passes.
    return Line == Previous && Line.Pos("から切断されました") > 0;
}

bool TMailLog::FilterLine(const AnsiString& Line) {
    if (RepeatsDisconnect(Line, PrevLine)) return false;
    // PrevLine changes only for lines that pass. A third identical disconnect line is therefore
    // dropped too.
    PrevLine = Line;
    return true;
}

bool TMailLog::ReadLog(const AnsiString& GlobalID, AnsiString& Text) {
    if (LogHandle == 0 || !TallyrecLoaded()) return false;
    // The library writes the text and its NUL within size + 3 bytes.
    const size_t size = tallyrec_GetLogSize(LogHandle, GlobalID.c_str());
    // The buffer is zero-filled. nothrow makes a failed allocation return false instead of
    // throwing.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size + 3]());
    if (!buffer || !tallyrec_GetLog(LogHandle, GlobalID.c_str(), buffer.get())) return false;
    // The last byte is forced to NUL so strlen stays inside the buffer; for example, size 10 gives
    // 13 bytes with index 12 zeroed. Text ends at its first NUL.
    buffer[size + 2] = '\0';
    Text = AnsiString(buffer.get(), static_cast<int>(std::strlen(buffer.get())));
    return true;
}
