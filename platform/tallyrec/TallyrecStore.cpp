#include "TallyrecStore.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <pthread.h>
#include <set>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

#include "Cp932.h"

namespace tallyrec {
namespace {

std::string escape(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 8);
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

std::string unescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\\' && i + 1 < s.size()) {
            char n = s[++i];
            switch (n) {
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            default: out += n;
            }
        } else {
            out += c;
        }
    }
    return out;
}

std::string record(std::initializer_list<std::string_view> fields) {
    std::string out;
    for (std::string_view f : fields) {
        out += f;
        out += '\t';
    }
    out += "$\n";
    return out;
}

uint64_t fnv1a(std::string_view s) {
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

std::string hex64(uint64_t v) {
    static const char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, v >>= 4) out[static_cast<size_t>(i)] = digits[v & 15];
    return out;
}

// The identity of a taken-in file: its name, size and content hash (the
// fields of its C record, escaped as stored).
typedef std::tuple<std::string, std::string, std::string> Taken;

// Walks the whole records of the store file open at fd, reading it in
// pieces so that a large store never sits in memory whole.
// onLine(escapedGroup, escapedLine) gets every line that counts, in store
// order; onTaken(identity) every complete taking-in of a file. False when
// the file cannot be read.
template <class OnLine, class OnTaken>
bool scan(int fd, OnLine onLine, OnTaken onTaken) {
    bool inFile = false;
    std::string fileName;
    std::vector<std::pair<std::string, std::string>> pending;
    std::vector<std::string_view> f;
    auto record = [&](std::string_view line) {
        if (line.size() < 4 || line.substr(line.size() - 2) != "\t$") return;
        line.remove_suffix(2);
        f.clear();
        size_t start = 0;
        for (;;) {
            size_t tab = line.find('\t', start);
            f.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
            if (tab == std::string_view::npos) break;
            start = tab + 1;
        }
        if (f[0] == "A" && f.size() == 3) {
            inFile = false;
            pending.clear();
            onLine(f[1], f[2]);
        } else if (f[0] == "B" && f.size() == 2) {
            inFile = true;
            fileName.assign(f[1]);
            pending.clear();
        } else if (f[0] == "G" && f.size() == 3) {
            if (inFile) pending.emplace_back(std::string(f[1]), std::string(f[2]));
        } else if (f[0] == "C" && f.size() == 5) {
            if (inFile && f[2] == fileName) {
                for (const auto& p : pending) onLine(p.first, p.second);
                onTaken(Taken(std::string(f[2]), std::string(f[3]), std::string(f[4])));
            }
            inFile = false;
            pending.clear();
        }
        // Anything else is not a whole record of this store: skipped.
    };

    std::string buf;
    off_t at = 0;
    size_t done = 0;  // bytes of buf already walked
    for (;;) {
        buf.erase(0, done);
        done = 0;
        const size_t have = buf.size();
        buf.resize(have + (1 << 20));
        ssize_t n = ::pread(fd, &buf[have], buf.size() - have, at);
        if (n < 0) {
            buf.resize(have);
            if (errno == EINTR) continue;
            return false;
        }
        buf.resize(have + static_cast<size_t>(n));
        if (n == 0) return true;  // what is left is a torn last line
        at += n;
        for (;;) {
            size_t nl = buf.find('\n', done);
            if (nl == std::string::npos) break;
            record(std::string_view(buf.data() + done, nl - done));
            done = nl + 1;
        }
    }
}

// Holds an exclusive lock on the store file for one change.
class Lock {
public:
    explicit Lock(int fd) : fd_(fd) {
        while ((ok_ = ::flock(fd_, LOCK_EX) == 0) == false && errno == EINTR) {
        }
    }
    ~Lock() {
        if (ok_) ::flock(fd_, LOCK_UN);
    }
    bool ok() const { return ok_; }

private:
    int fd_;
    bool ok_ = false;
};

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool readFd(int fd, std::string& out) {
    char buf[65536];
    off_t at = 0;
    for (;;) {
        ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        out.append(buf, static_cast<size_t>(n));
        at += n;
    }
}

bool readPath(const std::string& nativePath, std::string& out) {
    int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    bool ok = readFd(fd, out);
    ::close(fd);
    return ok;
}

// The lines of a .tlog file: split at line feeds, a carriage return before
// one dropped; a last line without a line break counts too.
std::vector<std::string_view> tlogLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        std::string_view l = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? text.size() : end + 1;
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        lines.push_back(l);
    }
    return lines;
}

// The stores of this process whose handle holds the lock, by path: a
// second handle on the same file must not wait for a lock its own process
// holds (flock locks belong to each open file).
std::mutex gHoldersLock;
// A child made by fork is another process: it takes the lock for itself
// (its copies of the holding handles share the parent's lock).
std::map<std::string, Store*>& holders() {
    static std::map<std::string, Store*>& h = *[] {
        auto* m = new std::map<std::string, Store*>;
        ::pthread_atfork(nullptr, nullptr, [] { holders().clear(); });
        return m;
    }();
    return h;
}

}  // namespace

Store::Store(const std::string& folder, const std::string& fileName) : folder_(folder) {
    if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
    path_ = cp932::toUtf8(folder_ + fileName);
}

Store::~Store() {
    Hold(false);
    if (fd_ >= 0) ::close(fd_);
}

bool Store::Hold(bool on) {
    if (on == held_) return true;
    if (!on) {
        {
            std::lock_guard<std::mutex> g(gHoldersLock);
            auto it = holders().find(path_);
            if (it != holders().end() && it->second == this) holders().erase(it);
        }
        held_ = false;
        if (fd_ >= 0) ::flock(fd_, LOCK_UN);
        return true;
    }
    if (!openFile()) return false;
    {
        std::lock_guard<std::mutex> g(gHoldersLock);
        // Another handle of this process holds it already: this one writes
        // as a guest of it.
        if (holders().count(path_)) return false;
    }
    int rc;
    while ((rc = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (rc != 0) return false;
    std::lock_guard<std::mutex> g(gHoldersLock);
    holders()[path_] = this;
    held_ = true;
    // Whatever happened before the lock was taken is looked at once.
    knownEnd_ = -1;
    othersWrote_ = false;
    return true;
}

template <class F>
bool Store::withLock(F f) {
    if (held_) return f();
    {
        std::lock_guard<std::mutex> g(gHoldersLock);
        auto it = holders().find(path_);
        if (it != holders().end()) {
            // Held by another handle of this process: it keeps others out;
            // it is told that the store's end moved.
            const bool ok = f();
            it->second->othersWrote_ = true;
            knownEnd_ = -1;
            return ok;
        }
    }
    Lock lock(fd_);
    if (!lock.ok()) return false;
    return f();
}

bool Store::openFile() {
    if (fd_ >= 0) return true;
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    return fd_ >= 0;
}

bool Store::lockedAppend(const std::string& records) {
    // Held by this handle with nobody else writing since its last whole
    // record: the store ends in that record's line break.
    if (held_ && knownEnd_ >= 0 && !othersWrote_.exchange(false)) {
        const off_t at = knownEnd_;
        knownEnd_ = -1;
        if (!writeAll(fd_, records)) return false;
        knownEnd_ = at + static_cast<off_t>(records.size());
        return true;
    }
    othersWrote_ = false;
    // A record torn by a crash is closed with a mark that no whole record
    // ends in, so it never counts, not even when only its line break was
    // lost (a taking-in would count twice).
    struct stat st;
    if (::fstat(fd_, &st) != 0) return false;
    std::string out;
    // A store that ends where this handle's last record ended ends in that
    // record's line break: nobody has written since.
    if (st.st_size > 0 && st.st_size != knownEnd_) {
        char last = 0;
        ssize_t n;
        while ((n = ::pread(fd_, &last, 1, st.st_size - 1)) < 0 && errno == EINTR) {
        }
        if (n != 1) return false;
        if (last != '\n') out += "~\n";
    }
    out += records;
    knownEnd_ = -1;
    if (!writeAll(fd_, out)) return false;
    knownEnd_ = st.st_size + static_cast<off_t>(out.size());
    return true;
}

bool Store::scanFile(const std::function<void(std::string_view, std::string_view)>& onLine) {
    if (fd_ >= 0) return scan(fd_, onLine, [](const Taken&) {});
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    bool ok = scan(fd, onLine, [](const Taken&) {});
    ::close(fd);
    return ok;
}

bool Store::AddLog(const std::string& group, const std::string& line) {
    if (!openFile()) return false;
    const std::string r = record({"A", escape(group), escape(line)});
    return withLock([&] { return lockedAppend(r); });
}

bool Store::ReadGroup(const std::string& group, std::vector<std::string>& lines) {
    lines.clear();
    const std::string key = escape(group);
    return scanFile([&](std::string_view g, std::string_view l) {
        if (g == key) lines.push_back(unescape(l));
    });
}

bool Store::LogExists(const std::string& group) {
    std::vector<std::string> lines;
    return ReadGroup(group, lines) && !lines.empty();
}

bool Store::IsTlogName(const std::string& name) {
    static const char ext[] = ".tlog";
    if (name.size() != 18 + 5) return false;
    for (size_t i = 0; i < 18; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return name.compare(18, 5, ext) == 0;
}

std::string Store::JoinLines(const std::vector<std::string>& lines) {
    size_t size = 0;
    for (const std::string& l : lines) size += l.size() + 2;
    std::string out;
    out.reserve(size);
    for (const std::string& l : lines) {
        out += l;
        out += "\r\n";
    }
    return out;
}

int Store::GroupLog() {
    // The candidates: regular files with GlobalID names, in name order.
    std::vector<std::string> names;
    const std::string nativeFolder = cp932::toUtf8(folder_.empty() ? std::string("./") : folder_);
    if (DIR* dir = ::opendir(nativeFolder.c_str())) {
        while (dirent* e = ::readdir(dir)) {
            std::string name = e->d_name;
            if (!IsTlogName(name)) continue;
            struct stat st;
            if (::lstat((nativeFolder + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
        }
        ::closedir(dir);
    }
    if (names.empty()) return 0;
    std::sort(names.begin(), names.end());

    if (!openFile()) return -1;
    int result = -1;
    if (!withLock([&] {
            result = groupLogLocked(names, nativeFolder);
            return true;
        }))
        return -1;
    return result;
}

int Store::groupLogLocked(const std::vector<std::string>& names, const std::string& nativeFolder) {
    std::set<Taken> taken;
    if (!scan(fd_, [](std::string_view, std::string_view) {}, [&](const Taken& t) { taken.insert(t); })) return -1;

    int added = 0;
    std::vector<std::string> done;
    for (const std::string& name : names) {
        std::string text;
        if (!readPath(nativeFolder + name, text)) continue;  // left for a later call
        Taken id(escape(name), std::to_string(text.size()), hex64(fnv1a(text)));
        if (taken.count(id) == 0) {
            const std::string group = name.substr(0, 18);
            std::string block = record({"B", std::get<0>(id)});
            for (std::string_view l : tlogLines(text)) block += record({"G", group, escape(l)});
            block += record({"C", group, std::get<0>(id), std::get<1>(id), std::get<2>(id)});
            // One write: the file is in the store whole or not at all.
            if (!lockedAppend(block)) return added > 0 ? added : -1;
            taken.insert(id);
            ++added;
        }
        done.push_back(name);
    }
    // Removed only once their taking-in is on disk; a file that comes back
    // after a crash is recognised by its C record and removed then.
    if (::fdatasync(fd_) != 0) return added;
    for (const std::string& name : done) ::unlink((nativeFolder + name).c_str());
    return added;
}

}  // namespace tallyrec
