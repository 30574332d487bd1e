/*
 * Records what a send did in two places: lines of the mail's log through TMailLog, and positions
 * and marks in its journal through TSendProgress. Log lines the store refused wait in unstored_,
 * in their order, and Flush writes them from the front. Journal positions that failed wait per
 * GlobalID in unrecorded_, and Retry writes them only after every waiting log line is in. A
 * finished send whose lines still wait is held in finishedHeld_ until that Retry. Replay uses the
 * journal's sent marks to rebuild success lines missing from the last run.
 */
#include "SendRecord.h"

#include <algorithm>
#include <unordered_set>

#include "MailLog.h"
#include "SendProgress.h"
#include "SysUtils.h"

namespace {

// The lines of a log after its last "Date:" line (the last run's).
std::vector<std::string> LastRunLines(const std::string& Log) {
    // Lines are split on CR LF, and each "Date:" line clears what was gathered, so the result
    // starts at the last "Date:" line. For example, "Date:a\r\nX\r\nDate:b\r\nY" gives "Date:b"
    // and "Y". With no "Date:" line every line is returned, and a closing CR LF adds no empty
    // line.
    std::vector<std::string> lines;
    for (size_t start = 0; start < Log.size();) {
        size_t end = Log.find("\r\n", start);
        if (end == std::string::npos) end = Log.size();
        if (Log.compare(start, 5, "Date:") == 0) lines.clear();
        lines.push_back(Log.substr(start, end - start));
        // When no CR LF is left, end is the size, so start passes the size and the loop ends.
        start = end + 2;
    }
    return lines;
}

// The recipient number of a "Success:(n)" line, 0 for another line.
int SuccessNumber(const std::string& Line) {
    if (Line.compare(0, 9, "Success:(") != 0) return 0;
    const size_t close = Line.find(')', 9);
    // A close at 9 means no digits. A close past 19 allows at most ten digits, so n cannot
    // overflow long long before the range check below. For example, "Success:(12)x" gives 12, and
    // "Success:(0)" gives 0, the same as any other line.
    if (close == std::string::npos || close == 9 || close > 19) return 0;
    long long n = 0;
    for (size_t i = 9; i < close; ++i) {
        if (Line[i] < '0' || Line[i] > '9') return 0;
        n = n * 10 + (Line[i] - '0');
    }
    return n > 0x7fffffff ? 0 : static_cast<int>(n);
}

}  // namespace

const char* const TSendRecord::LogFailure =
    "送信ログを書き込めないため、送信を停止しました。ディスクの空き容量を確かめてから再開してください";

// Built on each call because it names the journal's current folder.
AnsiString TSendRecord::JournalFailure() {
    return "送信位置を記録できないため、送信を停止しました。ディスクの空き容量を確かめてから再開してください（" +
           TSendProgress::Folder() + "）";
}

TSendRecord::TSendRecord(TMailLog& Log, TSendProgress& Progress) : log_(Log), progress_(Progress) {}

// ---------------------------------------------------------------- log

void TSendRecord::Store(const AnsiString& Line) {
    // A line the filter rejects is dropped and never queued. The group is taken now, so a later
    // change of log_.Group does not move a queued line.
    if (!log_.FilterLine(Line)) return;
    // Behind the lines not yet written, in their order.
    unstored_.emplace_back(log_.Group, Line);
    // Flushing the whole queue, rather than writing this line directly, keeps a new line from
    // overtaking an earlier one the store refused.
    Flush();
}

bool TSendRecord::Flush() {
    while (!unstored_.empty()) {
        const std::pair<AnsiString, AnsiString>& line = unstored_.front();
        // On failure the front line stays queued, so the next Flush tries it first. Each failed
        // Flush reports again through OnFailed.
        if (log_.StoreUnder(line.first, line.second) == TMailLog::Result::Failed) {
            if (OnFailed) OnFailed(LogFailure);
            return false;
        }
        unstored_.pop_front();
    }
    return true;
}

bool TSendRecord::HasUnstored(const AnsiString& GlobalID) const {
    // An empty GlobalID asks about any mail.
    if (GlobalID.IsEmpty()) return !unstored_.empty();
    for (const auto& line : unstored_)
        if (line.first == GlobalID) return true;
    return false;
}

void TSendRecord::SuccessLine(const AnsiString& Line) {
    // A success line kept earlier is stored first, so the lines keep their order.
    StoreKept();
    keptLine_ = Line;
    kept_ = true;
    // The order of an accepted mail: its mark, its line, then why the task
    // pauses (the pause stores the kept line before its own).
    if (markFault_.IsEmpty()) return;
    // The reason is copied and cleared before the callback, so it is reported only once.
    const AnsiString reason = markFault_;
    markFault_ = "";
    if (OnFailed) OnFailed(reason);
}

void TSendRecord::StoreKept() {
    if (!kept_) return;
    // The flag is cleared before Store, so a call back into StoreKept during Store finds nothing
    // kept.
    kept_ = false;
    Store(keptLine_);
}

// ---------------------------------------------------------------- journal

bool TSendRecord::ReserveMark() {
    if (progress_.Reserve()) return true;
    if (OnFailed) OnFailed(JournalFailure());
    return false;
}

bool TSendRecord::InFlight(int Number) {
    if (progress_.InFlight(Number)) return true;
    if (OnFailed) OnFailed(JournalFailure());
    return false;
}

void TSendRecord::Outcome(const AnsiString& GlobalID, int Position, bool Sent) {
    if (progress_.Advance(Position, Sent)) return;
    // The failed mark is kept for Retry only while the mail's snapshot exists.
    if (TSendProgress::HasSnapshot(GlobalID)) unrecorded_[GlobalID.std()].emplace_back(Position, Sent);
    // An accepted mail's fault waits in markFault_ for SuccessLine, so the pause comes after its
    // success line. A later failure overwrites a reason that has not been reported yet.
    if (Sent) markFault_ = JournalFailure();
    else if (OnFailed) OnFailed(JournalFailure());
}

bool TSendRecord::SetPosition(const AnsiString& GlobalID, int Position) {
    if (progress_.SetPosition(GlobalID, Position)) return true;
    // A retried position goes in as not sent.
    if (TSendProgress::HasSnapshot(GlobalID)) unrecorded_[GlobalID.std()].emplace_back(Position, false);
    // Only a failure for the running task pauses it.
    if (progress_.Current() == GlobalID && OnFailed) OnFailed(JournalFailure());
    return false;
}

void TSendRecord::CloseRun() {
    // A mark fault not yet reported is dropped with the run.
    markFault_ = "";
    const AnsiString closing = progress_.Current();
    // The journal keeps its marks while the mail's lines are still unwritten, so compacting waits
    // until the log has them.
    const bool compact = !HasUnstored(closing);
    // Positions kept for the mail are dropped only when the close succeeded and compacted.
    if (progress_.Close(compact) && compact) unrecorded_.erase(closing.std());
}

void TSendRecord::Finish(const AnsiString& GlobalID) {
    if (HasUnstored(GlobalID)) {
        finishedHeld_.push_back(GlobalID);
        return;
    }
    Drop(GlobalID);
}

void TSendRecord::Drop(const AnsiString& GlobalID) {
    progress_.Finish(GlobalID);
    unrecorded_.erase(GlobalID.std());
}

void TSendRecord::Begun(const AnsiString& GlobalID) { unrecorded_.erase(GlobalID.std()); }

// ---------------------------------------------------------------- the next chance

void TSendRecord::Retry(const AnsiString& Running) {
    StoreKept();
    // When log lines still fail, no journal position is retried, which keeps the order of log
    // first, journal second.
    if (!Flush()) return;
    for (auto it = unrecorded_.begin(); it != unrecorded_.end();) {
        const AnsiString gid(it->first);
        // The running task's journal takes its own positions.
        if (!Running.IsEmpty() && gid == Running) {
            ++it;
            continue;
        }
        std::vector<std::pair<int, bool>>& marks = it->second;
        // Marks are written from the front and stop at the first failure, so the rest keep their
        // order for the next chance.
        while (!marks.empty() && progress_.SetPosition(gid, marks.front().first, marks.front().second))
            marks.erase(marks.begin());
        // A send no longer kept has no journal to write.
        if (!TSendProgress::HasSnapshot(gid)) marks.clear();
        // An entry goes once all its marks are written or dropped. erase returns the next
        // iterator.
        it = marks.empty() ? unrecorded_.erase(it) : std::next(it);
    }
    // Held sends are dropped only here, after Flush has left no line unwritten.
    for (const AnsiString& gid : finishedHeld_) Drop(gid);
    finishedHeld_.clear();
}

int TSendRecord::Replay(const AnsiString& GlobalID,
                        const std::function<AnsiString(const AnsiString& Entry, bool IsGroup)>& AddressOf) {
    // The lines of the last run: those stored and those still to be.
    AnsiString text;
    if (!log_.ReadLog(GlobalID, text)) return 0;
    std::string all = text.std();
    for (const auto& line : unstored_)
        if (line.first == GlobalID) all += line.second.std() + "\r\n";
    std::unordered_set<int> have;
    int highest = 0;
    for (const std::string& line : LastRunLines(all)) {
        const int n = SuccessNumber(line);
        if (n == 0) continue;
        have.insert(n);
        highest = std::max(highest, n);
    }
    const std::vector<int> marks = TSendProgress::SentMarks(GlobalID);
    if (marks.empty()) return highest;
    TStringList snapshot;
    bool isGroup = false;
    int record = -1, position = 0;
    if (!progress_.Load(GlobalID, &snapshot, isGroup, record, position)) return highest;
    for (int n : marks) {
        if (n < 1 || n > snapshot.Count || have.count(n)) continue;
        have.insert(n);
        highest = std::max(highest, n);
        unstored_.emplace_back(GlobalID, "Success:(" + IntToStr(n) + ")" + AddressOf(snapshot.Strings[n - 1], isGroup));
    }
    // Lines the store refuses stay queued under the mail's GlobalID.
    Flush();
    return highest;
}
