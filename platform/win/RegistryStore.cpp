/*
 * Keeps registry hives as in-memory trees of Keys, stores one text file per root handle in a store
 * folder, and changes them under a lock. Each Key holds ordered subkeys and values with lazily
 * rebuilt lookup indexes on case-folded names. A Hive turns its tree into text ("[path]" section
 * lines followed by typed value lines) and parses that text back. Update takes an exclusive flock
 * on the folder's .lock file, loads the hive, applies the caller's change, and then replaces the
 * file atomically or removes it when the root is empty.
 */
#include "RegistryStore.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "FileDescriptors.h"
#include "FileHandle.h"
#include "FileSystem.h"
#include "SpecialFolders.h"

namespace winreg {

namespace {

// A byte in these ranges starts a two-byte character; the byte after it is never folded or treated
// as a separator.
bool isLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Only ASCII a to z change; bytes 0x80 and above are returned unchanged.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Name order of the registry: byte order with ASCII letters upper-cased.
bool nameLess(const std::string& a, const std::string& b) {
    // Bytes are compared after upper-casing; a prefix sorts first. For example, "abc" sorts before
    // "ABD" because 'C' is less than 'D', and "AB" sorts before "abc".
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char ca = static_cast<unsigned char>(upper(a[i]));
        unsigned char cb = static_cast<unsigned char>(upper(b[i]));
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}

// Keeps every record on one line: control bytes (a newline as %0A), DEL and '%' itself become %XX.
// When quoteToo is set, '"' also becomes %22, so a quoted name holds no raw quote. For example,
// "50%" becomes "50%25".
std::string escape(const std::string& s, bool quoteToo) {
    static const char hex[] = "0123456789ABCDEF";
    std::string r;
    r.reserve(s.size());
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || c == '%' || (quoteToo && c == '"')) {
            r += '%';
            r += hex[c >> 4];
            r += hex[c & 15];
        } else {
            r += ch;
        }
    }
    return r;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Accepts upper- and lowercase hex digits. A '%' without two hex digits after it, such as a
// trailing "%4", fails the whole text.
bool unescape(const std::string& s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        if (i + 2 >= s.size()) return false;
        int h = hexDigit(s[i + 1]), l = hexDigit(s[i + 2]);
        if (h < 0 || l < 0) return false;
        out += static_cast<char>(h * 16 + l);
        i += 2;
    }
    return true;
}

// The first line of every store file must equal this exactly, or Parse rejects the file.
const char kHeader[] = "CORVANE-REGISTRY 1";

// Writes the key's section line, then its values in stored order, then each subkey recursively in
// nameLess order. The root has an empty path, so a file always starts with a "[]" section.
void serializeKey(const Key& k, const std::string& path, std::string& out) {
    out += '[';
    out += escape(path, false);
    out += "]\n";
    static const char hex[] = "0123456789ABCDEF";
    for (const auto& v : k.values) {
        // The unnamed default value is written as "@=" so that it never needs quotes.
        if (v.first.empty()) {
            out += "@=";
        } else {
            out += '"';
            out += escape(v.first, true);
            out += "\"=";
        }
        const Value& val = v.second;
        switch (val.type) {
        case REG_SZ:
            out += "S:";
            out += escape(val.data, false);
            break;
        case REG_EXPAND_SZ:
            out += "E:";
            out += escape(val.data, false);
            break;
        // The first four data bytes are read little-endian, with missing ones taken as 0. For
        // example, bytes 01 02 gives n = 513, written as "D:513".
        case REG_DWORD: {
            std::uint32_t n = 0;
            for (size_t i = 0; i < 4 && i < val.data.size(); ++i)
                n |= static_cast<std::uint32_t>(static_cast<unsigned char>(val.data[i])) << (8 * i);
            out += "D:";
            out += std::to_string(n);
            break;
        }
        // Only REG_BINARY gets "B:"; every other type is written as "N:" with hex bytes and reads
        // back as REG_NONE.
        default:
            out += val.type == REG_BINARY ? "B:" : "N:";
            for (char ch : val.data) {
                unsigned char c = static_cast<unsigned char>(ch);
                out += hex[c >> 4];
                out += hex[c & 15];
            }
            break;
        }
        out += '\n';
    }
    for (const std::string& sub : k.SubNames()) {
        const Key* s = k.FindSub(sub);
        serializeKey(*s, path.empty() ? s->name : path + "\\" + s->name, out);
    }
}

// Parses one line of the form @=T:data or "escaped name"=T:data. Any malformed part returns false,
// and Parse then skips the line. A quoted name that unescapes to empty is refused, since the
// default value only uses "@=".
bool parseValueLine(const std::string& line, std::string& name, Value& value) {
    size_t p;
    if (line.compare(0, 2, "@=") == 0) {
        name.clear();
        p = 2;
    } else {
        if (line.empty() || line[0] != '"') return false;
        size_t close = line.find('"', 1);
        if (close == std::string::npos || close + 1 >= line.size() || line[close + 1] != '=') return false;
        if (!unescape(line.substr(1, close - 1), name) || name.empty()) return false;
        p = close + 2;
    }
    // Requires at least a type letter and ':'; data may be empty, which is allowed for S, E, B and
    // N but not for D.
    if (p + 2 > line.size() || line[p + 1] != ':') return false;
    char t = line[p];
    std::string data = line.substr(p + 2);
    switch (t) {
    case 'S':
    case 'E':
        value.type = t == 'S' ? REG_SZ : REG_EXPAND_SZ;
        return unescape(data, value.data);
    case 'D': {
        // At most ten digits keeps n within unsigned long long. Values above 0xFFFFFFFF, such as
        // "4294967296", are refused.
        if (data.empty() || data.size() > 10) return false;
        unsigned long long n = 0;
        for (char c : data) {
            if (c < '0' || c > '9') return false;
            n = n * 10 + static_cast<unsigned>(c - '0');
        }
        if (n > 0xFFFFFFFFull) return false;
        value.type = REG_DWORD;
        value.data.clear();
        for (int i = 0; i < 4; ++i) value.data += static_cast<char>((n >> (8 * i)) & 0xFF);
        return true;
    }
    case 'B':
    case 'N': {
        // Hex pairs must be complete, so "B:ABC" fails while "B:" gives empty data.
        if (data.size() % 2) return false;
        value.type = t == 'B' ? REG_BINARY : REG_NONE;
        value.data.clear();
        for (size_t i = 0; i < data.size(); i += 2) {
            int h = hexDigit(data[i]), l = hexDigit(data[i + 1]);
            if (h < 0 || l < 0) return false;
            value.data += static_cast<char>(h * 16 + l);
        }
        return true;
    }
    default: return false;
    }
}

std::string rootFileName(HKEY root) {
    const char* n = RootName(root);
    return n ? std::string(n) + ".txt" : std::string();
}

// Makes every prefix ending at a '/', then the whole path. The leading '/' gives an empty prefix,
// which is skipped, and an existing folder counts as success. The result is whether the path is
// now a folder.
bool makeFolders(const std::string& path) {
    if (path.empty()) return false;
    std::string cur;
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        cur = path.substr(0, j);
        if (!cur.empty() && ::mkdir(cur.c_str(), 0700) != 0 && errno != EEXIST) return false;
        i = j + 1;
    }
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// missing is set only for ENOENT, so that Load can tell an absent file (an empty hive) from a read
// error.
bool readFile(const std::string& path, std::string& out, bool& missing) {
    missing = false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        missing = errno == ENOENT;
        return false;
    }
    out.clear();
    bool ok = winfs::ReadToEnd(fd, out);
    ::close(fd);
    return ok;
}

// Writes the file through a private file beside it (named as the file
// layer names them, so that one left by a killed process is known for
// stale): written, synced, renamed over the old one; then the folder is
// synced.
bool replaceFile(const std::string& folder, const std::string& file, const std::string& data) {
    std::string tmpl;
    int fd = -1;
    // Each attempt takes a new name from PrivateSuffix; only EEXIST tries again, and any other
    // open error gives up at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmpl = file + winfs::PrivateSuffix();
        fd = ::open(tmpl.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    // fchmod sets 0600 exactly, whatever the umask took off at open.
    bool ok = ::fchmod(fd, 0600) == 0 && winfs::WriteAll(fd, data) && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    // rename replaces the old file in one step, so a reader sees either the old text or the new
    // one.
    if (ok) ok = ::rename(tmpl.c_str(), file.c_str()) == 0;
    if (!ok) {
        ::unlink(tmpl.c_str());
        return false;
    }
    // Syncing the folder makes the rename itself durable; a failure here is not reported.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace

// ---- Key ----

Key::Key(const Key& other) : name(other.name), values(other.values) {
    // A deep copy: each subkey is cloned, and the lookup indexes are not copied but rebuilt on
    // first use.
    subkeys.reserve(other.subkeys.size());
    for (const auto& s : other.subkeys) subkeys.push_back(std::make_unique<Key>(*s));
}

Key& Key::operator=(const Key& other) {
    if (this == &other) return *this;
    // Copy first, then move in, so a failing copy leaves *this unchanged.
    Key copy(other);
    *this = std::move(copy);
    return *this;
}

// A size mismatch is the only sign that the index is stale. Deletions clear it to force this
// rebuild; for example, after DeleteSub the index is empty while subkeys is not.
const std::unordered_map<std::string, size_t>& Key::subIndex() const {
    if (subIndex_.size() != subkeys.size()) {
        subIndex_.clear();
        subIndex_.reserve(subkeys.size());
        // The first of equal names wins, as a search from the front would
        // find it (equal names are never made here; they would only leave
        // the index short, and so rebuilt on each use).
        for (size_t i = 0; i < subkeys.size(); ++i) subIndex_.emplace(FoldName(subkeys[i]->name), i);
    }
    return subIndex_;
}

const std::unordered_map<std::string, size_t>& Key::valueIndex() const {
    if (valueIndex_.size() != values.size()) {
        valueIndex_.clear();
        valueIndex_.reserve(values.size());
        for (size_t i = 0; i < values.size(); ++i) valueIndex_.emplace(FoldName(values[i].first), i);
    }
    return valueIndex_;
}

// Lookup ignores ASCII case, as FoldName defines it.
Key* Key::FindSub(const std::string& subName) const {
    const auto& index = subIndex();
    auto it = index.find(FoldName(subName));
    return it == index.end() ? nullptr : subkeys[it->second].get();
}

Key* Key::AddSub(const std::string& subName) {
    // An existing subkey of the same folded name is returned, and its stored spelling is kept.
    if (Key* k = FindSub(subName)) return k;
    // The new entry is added only to an index that was complete; a stale index stays short and is
    // rebuilt on its next use.
    const bool indexed = subIndex_.size() == subkeys.size();
    subkeys.push_back(std::make_unique<Key>());
    subkeys.back()->name = subName;
    if (indexed) subIndex_.emplace(FoldName(subName), subkeys.size() - 1);
    return subkeys.back().get();
}

bool Key::DeleteSub(const std::string& subName) {
    const auto& index = subIndex();
    auto it = index.find(FoldName(subName));
    if (it == index.end()) return false;
    // Erasing shifts every later position, so the whole index is dropped rather than adjusted.
    subkeys.erase(subkeys.begin() + static_cast<std::ptrdiff_t>(it->second));
    subIndex_.clear();
    return true;
}

const Value* Key::FindValue(const std::string& valueName) const {
    const auto& index = valueIndex();
    auto it = index.find(FoldName(valueName));
    return it == index.end() ? nullptr : &values[it->second].second;
}

// A name already present keeps its place and its first spelling; only the value is replaced.
void Key::SetValue(const std::string& valueName, const Value& value) {
    const auto& index = valueIndex();
    std::string folded = FoldName(valueName);
    auto it = index.find(folded);
    if (it != index.end()) {
        values[it->second].second = value;
        return;
    }
    const bool indexed = valueIndex_.size() == values.size();
    values.emplace_back(valueName, value);
    if (indexed) valueIndex_.emplace(std::move(folded), values.size() - 1);
}

bool Key::DeleteValue(const std::string& valueName) {
    const auto& index = valueIndex();
    auto it = index.find(FoldName(valueName));
    if (it == index.end()) return false;
    // As in DeleteSub, later positions shift, so the index is cleared.
    values.erase(values.begin() + static_cast<std::ptrdiff_t>(it->second));
    valueIndex_.clear();
    return true;
}

namespace {

// Removes, in one pass, the items of list whose folded name is one of
// names; how many went.
template <class List, class NameOf>
size_t removeNamed(List& list, const std::vector<std::string>& names, NameOf nameOf) {
    // Folding both sides makes "Foo" and "FOO" in names remove the same item; remove_if keeps the
    // order of what stays.
    std::unordered_set<std::string> doomed;
    doomed.reserve(names.size());
    for (const std::string& n : names) doomed.insert(FoldName(n));
    const size_t before = list.size();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const auto& item) { return doomed.count(FoldName(nameOf(item))) != 0; }),
               list.end());
    return before - list.size();
}

}  // namespace

// The index is cleared only when something was removed.
size_t Key::DeleteSubs(const std::vector<std::string>& subNames) {
    const size_t gone = removeNamed(subkeys, subNames, [](const std::unique_ptr<Key>& k) { return k->name; });
    if (gone) subIndex_.clear();
    return gone;
}

// Returns the number of values removed, so the caller can tell whether any named value existed.
size_t Key::DeleteValues(const std::vector<std::string>& valueNames) {
    const size_t gone =
        removeNamed(values, valueNames, [](const std::pair<std::string, Value>& v) { return v.first; });
    if (gone) valueIndex_.clear();
    return gone;
}

// stable_sort keeps the stored order among names that compare equal under nameLess.
std::vector<std::string> Key::SubNames() const {
    std::vector<std::string> names;
    for (const auto& s : subkeys) names.push_back(s->name);
    std::stable_sort(names.begin(), names.end(), nameLess);
    return names;
}

// ---- Hive ----

Key* Hive::Find(const std::vector<std::string>& path) const {
    // An empty path returns the root; any missing step returns null.
    const Key* k = &root;
    for (const std::string& n : path) {
        k = k->FindSub(n);
        if (!k) return nullptr;
    }
    return const_cast<Key*>(k);
}

// Makes each missing key along the path and reuses the existing ones, so an empty path returns the
// root.
Key* Hive::Create(const std::vector<std::string>& path) {
    Key* k = &root;
    for (const std::string& n : path) k = k->AddSub(n);
    return k;
}

// An empty path is refused, so the root itself can never be deleted.
bool Hive::Delete(const std::vector<std::string>& path) {
    if (path.empty()) return false;
    std::vector<std::string> parentPath(path.begin(), path.end() - 1);
    Key* parent = Find(parentPath);
    return parent && parent->DeleteSub(path.back());
}

std::string Hive::Serialize() const {
    std::string out = kHeader;
    out += '\n';
    serializeKey(root, std::string(), out);
    return out;
}

// The hive is reset first, and empty text is a valid empty hive. The only failure is a first line
// other than kHeader; a trailing '\r' is dropped from each line before it is checked.
bool Hive::Parse(const std::string& text, Hive& hive) {
    hive.root = Key();
    if (text.empty()) return true;
    size_t p = 0;
    bool first = true;
    Key* current = &hive.root;
    while (p < text.size()) {
        size_t e = text.find('\n', p);
        if (e == std::string::npos) e = text.size();
        std::string line = text.substr(p, e - p);
        p = e + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (first) {
            if (line != kHeader) return false;
            first = false;
            continue;
        }
        // Each section line selects its key through Create, so "[]" is the root and a repeated
        // section adds to the same key.
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            std::string path;
            if (!unescape(line.substr(1, line.size() - 2), path)) {
                // Value lines under a section whose path cannot be unescaped are skipped until the
                // next valid section.
                current = nullptr;
                continue;
            }
            current = hive.Create(SplitPath(path));
            continue;
        }
        std::string name;
        Value value;
        // Malformed value lines are dropped silently, and a repeated name replaces the earlier
        // value.
        if (current && parseValueLine(line, name, value)) current->SetValue(name, value);
    }
    return !first;
}

// ---- Names and paths ----

std::string FoldName(const std::string& name) {
    // Upper-cases ASCII letters but never the second byte of a two-byte character. A lead byte at
    // the very end is passed to upper, which leaves it as it is.
    std::string folded = name;
    for (size_t i = 0; i < folded.size(); ++i) {
        if (isLead(static_cast<unsigned char>(folded[i])) && i + 1 < folded.size()) {
            ++i;
            continue;
        }
        folded[i] = upper(folded[i]);
    }
    return folded;
}

// Applies the same rule as FoldName without building strings: two-byte characters must match
// exactly and other bytes match ignoring ASCII case.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (isLead(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
            ++i;
            continue;
        }
        if (upper(a[i]) != upper(b[i])) return false;
    }
    return true;
}

// Splits at backslashes that are not second bytes and drops empty parts. For example, "A", two
// backslashes, "B" and a trailing backslash give {"A", "B"}.
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::string cur;
    for (size_t i = 0; i < path.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        if (isLead(c) && i + 1 < path.size()) {
            cur += path[i];
            cur += path[i + 1];
            ++i;
        } else if (c == '\\') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += path[i];
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

// ---- Files ----

const char* RootName(HKEY root) {
    // Only these seven handles have a name; any other gives null, and StoreFile then gives "".
    switch (reinterpret_cast<std::uintptr_t>(root)) {
    case 0x80000000u: return "HKEY_CLASSES_ROOT";
    case 0x80000001u: return "HKEY_CURRENT_USER";
    case 0x80000002u: return "HKEY_LOCAL_MACHINE";
    case 0x80000003u: return "HKEY_USERS";
    case 0x80000004u: return "HKEY_PERFORMANCE_DATA";
    case 0x80000005u: return "HKEY_CURRENT_CONFIG";
    case 0x80000006u: return "HKEY_DYN_DATA";
    default: return nullptr;
    }
}

std::string StoreFolder() {
    // A non-empty CORVANE_REGISTRY_DIR is used as it stands, without any check.
    const char* dir = std::getenv("CORVANE_REGISTRY_DIR");
    if (dir && *dir) return dir;
    // Without a home there is no store (never a shared folder such as
    // /tmp, where another user could have put one first).
    const std::string config = winfs::XdgBaseFolder("XDG_CONFIG_HOME", ".config");
    return config.empty() ? std::string() : config + "/corvane/registry";
}

std::string StoreFile(HKEY root) {
    std::string name = rootFileName(root);
    const std::string folder = StoreFolder();
    // "" when the root has no name or there is no store folder; Load and Update then return false.
    return name.empty() || folder.empty() ? std::string() : folder + "/" + name;
}

// Leftover temporary files of a killed writer are removed before reading. A missing file loads as
// an empty hive and returns true, any other read error returns false, and otherwise the result is
// Parse's.
bool Load(HKEY root, Hive& hive) {
    std::string file = StoreFile(root);
    if (file.empty()) return false;
    // What a killed writer left beside the file goes first.
    winfs::RemoveStaleTemporaries(winfs::SystemPath(file));
    std::string text;
    bool missing = false;
    if (!readFile(file, text, missing)) {
        if (!missing) return false;
        hive.root = Key();
        return true;
    }
    return Hive::Parse(text, hive);
}

// The change runs on a freshly loaded hive while the lock is held. Returning false from it writes
// nothing and makes Update return false.
bool Update(HKEY root, const std::function<bool(Hive&)>& change) {
    std::string file = StoreFile(root);
    if (file.empty()) return false;
    std::string folder = StoreFolder();
    std::string lockPath = folder + "/.lock";
    int lock = -1;
    // A writer that empties the store removes the lock file under the
    // lock: the file locked must still be the one of that name.
    for (int attempt = 0; attempt < 100 && lock < 0; ++attempt) {
        // The folder is made again on every attempt, because a writer that emptied the store may
        // have removed it.
        if (!makeFolders(folder)) return false;
        lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lock < 0) {
            // ENOENT means the folder went between its making and the open, so the loop tries
            // again.
            if (errno == ENOENT) continue;
            return false;
        }
        // Waits for the lock without a time limit and retries only on EINTR.
        while (::flock(lock, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(lock);
                return false;
            }
        }
        struct stat held, named;
        // A different inode means the file locked was unlinked meanwhile, so the lock it gives
        // counts for nothing and the loop tries again.
        if (::fstat(lock, &held) != 0 || ::stat(lockPath.c_str(), &named) != 0 || held.st_ino != named.st_ino ||
            held.st_dev != named.st_dev) {
            ::close(lock);
            lock = -1;
        }
    }
    // After 100 failed attempts Update gives up without running the change.
    if (lock < 0) return false;
    Hive hive;
    bool ok = Load(root, hive) && change(hive);
    // A root with no subkeys and no values has no file: the file is removed instead of written.
    if (ok && hive.root.subkeys.empty() && hive.root.values.empty()) {
        // An empty root has no file, and a store with no file left has no
        // lock file nor folder either.
        ok = ::unlink(file.c_str()) == 0 || errno == ENOENT;
        std::vector<std::string> names;
        // A failed listing keeps the lock file and the folder.
        bool onlyLock = ok && winfs::ListFolder(winfs::SystemPath(folder), names);
        for (const std::string& n : names)
            if (n != "." && n != ".." && n != ".lock") onlyLock = false;
        // The lock file is unlinked while it is still held. Waiters then see the inode check fail
        // and retry, and rmdir then takes the folder if nothing else is in it.
        if (onlyLock && ::unlink(lockPath.c_str()) == 0) ::rmdir(folder.c_str());
    } else if (ok) {
        // Otherwise the whole hive is written through replaceFile while the lock is still held.
        ok = replaceFile(folder, file, hive.Serialize());
    }
    ::flock(lock, LOCK_UN);
    ::close(lock);
    return ok;
}

}  // namespace winreg
