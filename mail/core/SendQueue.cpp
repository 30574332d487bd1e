/*
 * Keeps the send queue as one small record file per mail in the send-tasks folder, named by
 * GlobalID plus ".que". Add writes a five-line record (header, GlobalID, Record, Order, END, each
 * ended by CR LF) in one replacement, stamped with an order from NextOrder. Read accepts only that
 * exact layout, with a GlobalID matching the file name, and Contains answers through it. List
 * scans the folder and sorts by order.
 */
#include "SendQueue.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "FileHandle.h"
#include "FileSystem.h"
#include "SendProgress.h"

namespace {

const char kHeader[] = "CORVANE QUEUED 1";
const char kSuffix[] = ".que";

AnsiString PathOf(const AnsiString& GlobalID) { return TSendProgress::Folder() + GlobalID + kSuffix; }

// The queue order: a number of up to 18 digits.
bool ToOrder(const std::string& text, long long& value) {
    // Eighteen digits stay below 10^18, so the value fits a long long without overflowing.
    if (text.empty() || text.size() > 18) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// Later than any order given before, in this run or (the clock going on)
// an earlier one.
long long NextOrder() {
    static long long last = 0;
    const long long now = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    // Microseconds since the epoch, but at least one past the last order of this run, so Adds
    // within one clock tick still get increasing orders. Example: last 500 and now 500 give 501.
    last = std::max(last + 1, now);
    return last;
}

bool Read(const AnsiString& GlobalID, TSendQueue::Entry& Entry) {
    std::string bytes;
    if (!winfs::ReadWholeFile(PathOf(GlobalID).std(), bytes)) return false;
    std::vector<std::string> lines;
    if (!TSendProgress::SplitLines(bytes, lines)) return false;
    std::string id, record, order;
    int rec = 0;
    long long ord = 0;
    // Exactly five lines: a file cut short, with extra lines, or written for another GlobalID
    // gives no entry.
    if (lines.size() != 5 || lines[0] != kHeader || !TSendProgress::ValueOf(lines[1], "GlobalID", id) ||
        id != GlobalID.std() || !TSendProgress::ValueOf(lines[2], "Record", record) ||
        !TSendProgress::ValueOf(lines[3], "Order", order) || lines[4] != "END" || !TSendProgress::ToInt(record, rec) ||
        !ToOrder(order, ord))
        return false;
    Entry.GlobalID = GlobalID;
    Entry.Record = rec;
    Entry.Order = ord;
    return true;
}

}  // namespace

bool TSendQueue::Add(const AnsiString& GlobalID, int Record) {
    if (!TSendProgress::IsUsableID(GlobalID) || Record < 0) return false;
    if (!TSendProgress::EnsureFolder()) return false;
    const std::string text = std::string(kHeader) + "\r\nGlobalID=" + GlobalID.std() +
                             "\r\nRecord=" + std::to_string(Record) + "\r\nOrder=" + std::to_string(NextOrder()) +
                             "\r\nEND\r\n";
    return winfs::ReplaceFileContents(PathOf(GlobalID).std(), text);
}

void TSendQueue::Remove(const AnsiString& GlobalID) {
    if (!TSendProgress::IsUsableID(GlobalID)) return;
    winfs::RemoveFile(PathOf(GlobalID).std());
}

bool TSendQueue::Contains(const AnsiString& GlobalID) {
    Entry e;
    return TSendProgress::IsUsableID(GlobalID) && Read(GlobalID, e);
}

std::vector<TSendQueue::Entry> TSendQueue::List() {
    std::vector<Entry> entries;
    std::vector<std::string> names;
    if (!winfs::ListFolder(TSendProgress::Folder().std(), names)) return entries;
    // The suffix's length without its terminating null: 4.
    const size_t n = sizeof(kSuffix) - 1;
    for (const std::string& name : names) {
        if (name.size() <= n || name.compare(name.size() - n, n, kSuffix) != 0) continue;
        const AnsiString id(name.substr(0, name.size() - n));
        Entry e;
        if (TSendProgress::IsUsableID(id) && Read(id, e)) entries.push_back(e);
    }
    // Equal orders fall back to GlobalID, so the listing order is fixed.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.Order != b.Order ? a.Order < b.Order : a.GlobalID.std() < b.GlobalID.std();
    });
    return entries;
}
