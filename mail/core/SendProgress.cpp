#include "SendProgress.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "FileHandle.h"
#include "FileSystem.h"
#include "MainPaths.h"

namespace {

const char kHeader1[] = "CORVANE SNAPSHOT 1";
const char kHeader[] = "CORVANE SNAPSHOT 2";
const size_t kLineSize = 13;  // "P" (or "S", "F") + 10 digits + CR LF
// A line kept for the next outcome: no position.
const char kReservedLine[] = "R----------\r\n";

std::string Line(char kind, int position) {
    char line[32];
    std::snprintf(line, sizeof(line), "%c%010d\r\n", kind, position < 0 ? 0 : position);
    return line;
}

std::string PositionLine(int position, bool sent) { return Line(sent ? 'S' : 'P', position); }

// A value kept on one line of the snapshot.
std::string OneLine(const std::string& text) {
    std::string line = text;
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    return line;
}

}  // namespace

TSendProgress::~TSendProgress() { Close(); }

bool TSendProgress::ValueOf(const std::string& line, const char* name, std::string& value) {
    const size_t n = std::strlen(name);
    if (line.size() <= n || line.compare(0, n, name) != 0 || line[n] != '=') return false;
    value = line.substr(n + 1);
    return true;
}

bool TSendProgress::ToInt(const std::string& text, int& value) {
    if (text.empty() || text.size() > 10) return false;
    long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > 0x7fffffff) return false;
    value = static_cast<int>(v);
    return true;
}

bool TSendProgress::SplitLines(const std::string& bytes, std::vector<std::string>& lines) {
    lines.clear();
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t crlf = bytes.find("\r\n", start);
        if (crlf == std::string::npos) return false;
        lines.push_back(bytes.substr(start, crlf - start));
        start = crlf + 2;
    }
    return true;
}

bool TSendProgress::EnsureFolder() {
    const AnsiString folder = Folder();
    winfs::FileStatus st;
    if (winfs::StatusOf(folder.std(), st)) return st.isFolder;
    return winfs::MakeFolder(folder.std(), 0700) || errno == EEXIST;
}

AnsiString TSendProgress::Folder() {
    return (MainPaths ? MainPaths->DataPath : AnsiString()) + "SendTasks/";
}

bool TSendProgress::IsUsableID(const AnsiString& GlobalID) {
    if (GlobalID.IsEmpty() || GlobalID.Length() > 64) return false;
    for (char c : GlobalID.std())
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-'))
            return false;
    return true;
}

AnsiString TSendProgress::SnapshotPath(const AnsiString& GlobalID) { return Folder() + GlobalID + ".snp"; }
AnsiString TSendProgress::JournalPath(const AnsiString& GlobalID) { return Folder() + GlobalID + ".pos"; }
AnsiString TSendProgress::FlightPath(const AnsiString& GlobalID) { return Folder() + GlobalID + ".fly"; }

bool TSendProgress::AnswerKnown(const AnsiString& GlobalID) {
    winfs::FileStatus st;
    return !winfs::StatusOf(FlightPath(GlobalID).std(), st) && errno == ENOENT;
}

bool TSendProgress::ReadPosition(const AnsiString& GlobalID, int& Position, bool& Sent) {
    std::string bytes;
    if (!winfs::ReadWholeFile(JournalPath(GlobalID).std(), bytes)) return false;
    // The last whole line; a line cut short at the end is skipped, and
    // so is a mail in flight, unless the server's 250 to it is what took
    // the flag away.
    size_t end = bytes.size();
    while (end >= kLineSize) {
        const size_t start = end - kLineSize;
        const char kind = bytes[start];
        if ((kind == 'P' || kind == 'S' || kind == 'F') && bytes[end - 2] == '\r' &&
            bytes[end - 1] == '\n') {
            int value = 0;
            if (ToInt(bytes.substr(start + 1, 10), value)) {
                if (kind != 'F' || AnswerKnown(GlobalID)) {
                    Position = value;
                    Sent = kind != 'P';
                    return true;
                }
            }
        }
        // Not a line boundary: look for the last CR LF before it.
        const size_t lf = bytes.rfind('\n', end - 2);
        if (lf == std::string::npos) break;
        end = lf + 1;
    }
    return false;
}

bool TSendProgress::WriteJournal(const AnsiString& GlobalID, int Position, bool Sent) {
    return winfs::ReplaceFileContents(JournalPath(GlobalID).std(), PositionLine(Position, Sent));
}

bool TSendProgress::Load(const AnsiString& GlobalID, TStrings* Recipients, bool& IsGroup, int& Record,
                         int& Position, Target* Of, bool* LastSent) {
    if (!IsUsableID(GlobalID)) return false;
    std::string bytes;
    if (!winfs::ReadWholeFile(SnapshotPath(GlobalID).std(), bytes)) return false;
    std::vector<std::string> lines;
    if (!SplitLines(bytes, lines)) return false;  // every line ends with CR LF
    std::string id, record, kind, count, to, subGroup;
    if (lines.empty() || (lines[0] != kHeader && lines[0] != kHeader1)) return false;
    // The first layout has no To and SubGroup lines.
    const bool second = lines[0] == kHeader;
    const size_t head = second ? 7 : 5;
    if (lines.size() < head + 1 || !ValueOf(lines[1], "GlobalID", id) || id != GlobalID.std() ||
        !ValueOf(lines[2], "Record", record) || !ValueOf(lines[3], "Kind", kind) ||
        (second && (!ValueOf(lines[4], "To", to) || !ValueOf(lines[5], "SubGroup", subGroup) ||
                    (subGroup != "0" && subGroup != "1"))) ||
        !ValueOf(lines[head - 1], "Count", count))
        return false;
    int n = 0, rec = 0;
    if (!ToInt(record, rec) || !ToInt(count, n) || (kind != "group" && kind != "address")) return false;
    if (lines.size() != static_cast<size_t>(n) + head + 1 || lines.back() != "END") return false;
    int position = 0;
    bool sent = false;
    if (!ReadPosition(GlobalID, position, sent)) {
        position = 0;
        sent = false;
    }
    if (Recipients) {
        Recipients->BeginUpdate();
        Recipients->Clear();
        for (int i = 0; i < n; ++i) Recipients->Add(AnsiString(lines[head + static_cast<size_t>(i)]));
        Recipients->EndUpdate();
    }
    if (Of) {
        Of->Known = second;
        Of->To = AnsiString(to);
        Of->SubGroup = subGroup == "1";
    }
    if (LastSent) *LastSent = sent && position > 0 && position <= n;
    IsGroup = kind == "group";
    Record = rec;
    Position = std::min(position, n);
    return true;
}

bool TSendProgress::Begin(const AnsiString& GlobalID, int Record, bool IsGroup, TStrings* Recipients, int Position,
                          AnsiString& Error, const Target& Of) {
    Close();
    Error = "";
    if (!IsUsableID(GlobalID)) {
        Error = "送信の進み具合を記録できません（GlobalID が正しくありません: " + GlobalID + "）";
        return false;
    }
    if (!EnsureFolder()) {
        Error = "送信の進み具合を記録するフォルダ " + Folder() + " を作成できません（" +
                AnsiString(std::strerror(errno)) + "）";
        return false;
    }
    if (Recipients) {
        std::string text = std::string(kHeader) + "\r\nGlobalID=" + GlobalID.std() +
                           "\r\nRecord=" + std::to_string(Record) + "\r\nKind=" + (IsGroup ? "group" : "address") +
                           "\r\nTo=" + OneLine(Of.To.std()) + "\r\nSubGroup=" + (Of.SubGroup ? "1" : "0") +
                           "\r\nCount=" + std::to_string(Recipients->Count) + "\r\n";
        for (int i = 0; i < Recipients->Count; ++i) {
            text += Recipients->Strings[i].std();
            text += "\r\n";
        }
        text += "END\r\n";
        if (!winfs::ReplaceFileContents(SnapshotPath(GlobalID).std(), text)) {
            Error = "送信先の一覧を " + SnapshotPath(GlobalID) + " に記録できません（" +
                    AnsiString(std::strerror(errno)) + "）";
            return false;
        }
    }
    if (!WriteJournal(GlobalID, Position)) {
        Error = "送信の進み具合を " + JournalPath(GlobalID) + " に記録できません（" +
                AnsiString(std::strerror(errno)) + "）";
        return false;
    }
    // The flag of the mails in flight, after the journal holds none.
    {
        winfs::File flag;
        if (!flag.Open(FlightPath(GlobalID).std(), winfs::File::ReadWriteCreate, 0600)) {
            Error = "送信の進み具合を " + FlightPath(GlobalID) + " に記録できません（" +
                    AnsiString(std::strerror(errno)) + "）";
            return false;
        }
    }
    // Written at offsets (a file opened for appending would put every
    // write at its end, the reserved line's too).
    if (!journal_.Open(JournalPath(GlobalID).std(), winfs::File::ReadWrite) || journal_.Size() < 0) {
        Error = "送信の進み具合を " + JournalPath(GlobalID) + " に記録できません（" +
                AnsiString(std::strerror(errno)) + "）";
        journal_.Close();
        return false;
    }
    current_ = GlobalID;
    position_ = Position;
    sent_ = false;
    written_ = Position;
    end_ = journal_.Size();
    reserved_ = false;
    flying_ = false;
    return true;
}

bool TSendProgress::WriteLine(const std::string& Line) {
    if (journal_.WriteAt(Line.data(), Line.size(), end_)) return true;
    // A line cut short is taken back (where it took new space); the
    // reserved line stays reserved.
    if (!reserved_) journal_.Truncate(end_);
    return false;
}

bool TSendProgress::Reserve() {
    if (!journal_.IsOpen()) return false;
    if (reserved_) return true;
    reserved_ = WriteLine(kReservedLine);
    return reserved_;
}

bool TSendProgress::InFlight(int Number) {
    if (!journal_.IsOpen()) return false;
    // Over the reserved line (its place stays reserved whatever becomes of
    // this write), else appended.
    if (!WriteLine(Line('F', Number))) return false;
    reserved_ = true;
    flying_ = true;
    return true;
}

bool TSendProgress::Advance(int Position, bool Sent) {
    if (!journal_.IsOpen()) return false;
    position_ = Position;
    sent_ = Sent;
    const bool flying = flying_;
    flying_ = false;
    // The mark, and the line kept for the next outcome after it, in one
    // write. A reservation the disk has no room for is taken back and
    // tried again by the next Reserve, which then reports it; the mark
    // stands once its line is whole.
    const std::string mark = PositionLine(Position, Sent);
    const std::string lines = mark + kReservedLine;
    size_t done = 0;
    bool both = journal_.WriteAt(lines.data(), lines.size(), end_, &done);
    // Where writing over the reserved line needs new room too (a file
    // system that copies on write), the mark alone may still get in.
    if (!both && done < kLineSize && reserved_ && journal_.WriteAt(mark.data(), mark.size(), end_)) done = kLineSize;
    if (!both && done < kLineSize) {
        if (!reserved_) journal_.Truncate(end_);
        // The mail in flight was accepted and its mark has no room: the
        // flag of the mails in flight goes instead (a removal takes no
        // room), so its line, which stays, now records the mail as sent.
        if (flying && Sent && winfs::RemoveFile(FlightPath(current_).std())) {
            reserved_ = false;
            end_ += static_cast<long long>(kLineSize);
            written_ = Position;
        }
        return false;
    }
    end_ += static_cast<long long>(kLineSize);
    if (!both) journal_.Truncate(end_);
    reserved_ = both;
    written_ = Position;
    return true;
}

bool TSendProgress::Close(bool Compact) {
    if (!journal_.IsOpen()) return true;
    // A reserved line no outcome took goes (it frees what it held).
    if (reserved_) journal_.Truncate(end_);
    reserved_ = false;
    flying_ = false;
    journal_.Close();
    // One line instead of one per recipient; the journal stays as it was
    // when this fails.
    const bool written = !Compact || WriteJournal(current_, position_, sent_);
    current_ = "";
    return written;
}

bool TSendProgress::SetPosition(const AnsiString& GlobalID, int Position, bool Sent) {
    if (!IsUsableID(GlobalID)) return false;
    if (journal_.IsOpen() && GlobalID == current_)
        return (!Sent && Position == written_ && Position == position_) || Advance(Position, Sent);
    if (!HasSnapshot(GlobalID)) return false;
    // Appended: the marks before it stay (a line the log lacks is restored
    // from them).
    winfs::File journal;
    if (!journal.Open(JournalPath(GlobalID).std(), winfs::File::AppendCreate, 0600)) return false;
    return journal.Write(PositionLine(Position, Sent));
}

std::vector<int> TSendProgress::SentMarks(const AnsiString& GlobalID) {
    std::vector<int> marks;
    std::string bytes;
    if (!IsUsableID(GlobalID) || !winfs::ReadWholeFile(JournalPath(GlobalID).std(), bytes)) return marks;
    // Each whole line ends at a CR LF; a line cut short before it (a write
    // that failed half-way) is no mark, and the line after it still is.
    for (size_t lf = bytes.find("\r\n"); lf != std::string::npos; lf = bytes.find("\r\n", lf + 2)) {
        if (lf + 2 < kLineSize) continue;
        const size_t start = lf + 2 - kLineSize;
        int value = 0;
        if (bytes[start] == 'S' && ToInt(bytes.substr(start + 1, 10), value)) marks.push_back(value);
    }
    // A mail in flight whose flag its 250 took away (ReadPosition).
    int position = 0;
    bool sent = false;
    if (ReadPosition(GlobalID, position, sent) && sent && (marks.empty() || marks.back() != position))
        marks.push_back(position);
    return marks;
}

void TSendProgress::Finish(const AnsiString& GlobalID) {
    if (!IsUsableID(GlobalID)) return;
    if (GlobalID == current_ && journal_.IsOpen()) {
        journal_.Close();
        current_ = "";
    }
    // The snapshot first: a journal without a snapshot is no task.
    winfs::RemoveFile(SnapshotPath(GlobalID).std());
    winfs::RemoveFile(JournalPath(GlobalID).std());
    winfs::RemoveFile(FlightPath(GlobalID).std());
}

bool TSendProgress::HasSnapshot(const AnsiString& GlobalID) {
    winfs::FileStatus st;
    return IsUsableID(GlobalID) && winfs::StatusOf(SnapshotPath(GlobalID).std(), st);
}

std::vector<TSendProgress::Entry> TSendProgress::List() {
    std::vector<Entry> entries;
    std::vector<std::string> names;
    if (!winfs::ListFolder(Folder().std(), names)) return entries;
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".snp") != 0) continue;
        Entry e;
        e.GlobalID = AnsiString(name.substr(0, name.size() - 4));
        bool isGroup = false;
        if (Load(e.GlobalID, nullptr, isGroup, e.Record, e.Position)) entries.push_back(e);
    }
    return entries;
}
