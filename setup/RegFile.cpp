#include "RegFile.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "RegistryStore.h"
#include "SysUtils.h"

namespace {

// A text up to its first NUL byte, as the registry stores names and strings.
std::string cString(const std::string& s) {
    const size_t nul = s.find('\0');
    return nul == std::string::npos ? s : s.substr(0, nul);
}

// The key path below the root names at least one key.
bool namesAKey(const AnsiString& path) { return !winreg::SplitPath(path.std()).empty(); }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

TRegFile::TRegFile()
    : Lines(new TStringList), Sections(new TStringList), DefaultMarker("@"), Registry(new TRegistryEx) {}

TRegFile::~TRegFile() {
    delete Registry;
    delete Sections;
    delete Lines;
}

bool TRegFile::LoadFromFile(const AnsiString& path) {
    if (!::FileExists(path)) return false;
    TStringList loaded;
    try {
        loaded.LoadFromFile(path);
    } catch (const Exception&) {
        return false;
    }
    Lines->Assign(&loaded);
    GetSectionNames(Lines, Sections);
    return true;
}

bool TRegFile::ReadNumber(const AnsiString& text, int& value) {
    std::string s = Trim(text).std();
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    int base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= s.size()) return false;
    unsigned long long n = 0;
    for (; i < s.size(); ++i) {
        int d = base == 16 ? hexDigit(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
        if (d < 0) return false;
        n = n * base + d;
        if (n > 0xFFFFFFFFull) return false;
    }
    if (base == 10) {
        // A signed 32-bit number.
        if (n > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return false;
        value = negative ? static_cast<int>(-static_cast<long long>(n)) : static_cast<int>(n);
    } else {
        // Hexadecimal covers the whole 32 bits.
        unsigned u = static_cast<unsigned>(n);
        value = static_cast<int>(negative ? 0u - u : u);
    }
    return true;
}

bool TRegFile::ReadBytes(const AnsiString& text, std::string& bytes) {
    std::string out;
    std::string s = Trim(text).std();
    if (!s.empty()) {
        size_t start = 0;
        for (;;) {
            size_t comma = s.find(',', start);
            std::string item = Trim(AnsiString(s.substr(start, comma == std::string::npos ? std::string::npos
                                                                                        : comma - start)))
                                   .std();
            if (item.empty() || item.size() > 2) return false;
            int v = 0;
            for (char c : item) {
                int d = hexDigit(c);
                if (d < 0) return false;
                v = v * 16 + d;
            }
            out += static_cast<char>(v);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    bytes = out;
    return true;
}

bool TRegFile::ParseName(const AnsiString& line, AnsiString& name) const {
    if (line.IsEmpty() || line.SubString(1, 2) == "//") return false;
    int eq = line.Pos("=");
    if (eq == 0) return false;
    AnsiString n = Trim(line.SubString(1, eq - 1));
    if (n == DefaultMarker) {
        n = "";
    } else if (n.Length() >= 2 && n[1] == '"' && n[n.Length()] == '"') {
        n = n.SubString(2, n.Length() - 2);
    }
    name = n;
    return true;
}

int TRegFile::ParseLine(const AnsiString& line, AnsiString& name, AnsiString& value) const {
    AnsiString n;
    if (!ParseName(line, n)) return ValueNone;
    int eq = line.Pos("=");
    AnsiString v = Trim(line.SubString(eq + 1, line.Length() - eq));
    int type = ValueNone;
    if (v.Length() > 0 && v[1] == '"') {
        v = v.SubString(2, v.Length() - 1);
        if (v.Length() > 0 && v[v.Length()] == '"') v = v.SubString(1, v.Length() - 1);
        v = StringReplace(v, "\\\\", "\\", rfReplaceAll);
        type = ValueString;
    } else if (v.SubString(1, 5) == "dword") {
        v = StringReplace(v, "dword:", "", rfReplaceAll);
        type = ValueNumber;
    } else if (v.SubString(1, 3) == "hex") {
        v = StringReplace(v, "hex:", "", rfReplaceAll);
        type = ValueBinary;
    } else {
        return ValueNone;
    }
    name = n;
    value = v;
    return type;
}

std::unordered_map<std::string, int> TRegFile::HeaderLines() const {
    // The first line of each header text (letter case ignored, as the
    // section lookup finds it), in one pass over the script.
    std::unordered_map<std::string, int> headerAt;
    for (int i = 0; i < Lines->Count; ++i) {
        const AnsiString& line = Lines->Strings[i];
        if (line.Length() >= 2 && line[1] == '[' && line[line.Length()] == ']')
            headerAt.emplace(line.AnsiLowerCase().std(), i);
    }
    return headerAt;
}

int TRegFile::SectionStart(const std::unordered_map<std::string, int>& headerAt, const AnsiString& section) const {
    auto at = headerAt.find(("[" + section + "]").AnsiLowerCase().std());
    return at == headerAt.end() ? Lines->Count : at->second + 1;
}

bool TRegFile::WriteAll() {
    bool ok = true;
    const std::unordered_map<std::string, int> headerAt = HeaderLines();
    // Every section's values, gathered per root key in script order, then
    // written with one update of each root's store (the keys created on
    // the way): the store is read, changed and written once per script
    // rather than once per value.
    struct KeyValues {
        std::vector<std::string> path;
        std::vector<std::pair<std::string, winreg::Value>> values;
    };
    std::vector<std::pair<HKEY, std::vector<KeyValues>>> roots;
    for (int s = 0; s < Sections->Count; ++s) {
        const AnsiString section = Sections->Strings[s];
        HKEY root;
        AnsiString path;
        // A section without a root name would write into whatever root the
        // previous one chose.
        if (!RegKey.Split(section, root, path)) {
            ok = false;
            continue;
        }
        auto r = std::find_if(roots.begin(), roots.end(), [&](const auto& e) { return e.first == root; });
        if (r == roots.end()) r = roots.insert(roots.end(), {root, {}});
        KeyValues key;
        key.path = winreg::SplitPath(path.std());
        for (int i = SectionStart(headerAt, section); i < Lines->Count; ++i) {
            const AnsiString& line = Lines->Strings[i];
            if (line.Length() > 0 && line[1] == '[') break;  // the next section begins
            if (line.IsEmpty() || line.SubString(1, 2) == "//") continue;
            AnsiString name, text;
            winreg::Value value;
            switch (ParseLine(line, name, text)) {
            case ValueString:
                value = winreg::Value{REG_SZ, cString(text.std())};
                break;
            case ValueNumber: {
                int number = 0;
                if (!ReadNumber(text, number)) {
                    ok = false;
                    continue;
                }
                const std::uint32_t n = static_cast<std::uint32_t>(number);
                std::string data;
                for (int b = 0; b < 4; ++b) data += static_cast<char>((n >> (8 * b)) & 0xFF);
                value = winreg::Value{REG_DWORD, data};
                break;
            }
            case ValueBinary: {
                std::string bytes;
                if (!ReadBytes(text, bytes)) {
                    ok = false;
                    continue;
                }
                value = winreg::Value{REG_BINARY, bytes};
                break;
            }
            default:
                ok = false;
                continue;
            }
            key.values.emplace_back(cString(name.std()), std::move(value));
        }
        r->second.push_back(std::move(key));
    }
    for (const auto& r : roots) {
        const bool written = winreg::Update(r.first, [&](winreg::Hive& hive) {
            for (const KeyValues& key : r.second) {
                winreg::Key* k = hive.Create(key.path);
                for (const auto& v : key.values) k->SetValue(v.first, v.second);
            }
            return true;
        });
        if (!written) ok = false;
    }
    return ok;
}

bool TRegFile::DeleteAll() {
    // Descending order: a key's subkeys come before the key.
    TStringList sorted;
    sorted.Assign(Sections);
    sorted.Sort();
    Sections->Clear();
    for (int i = sorted.Count - 1; i >= 0; --i) Sections->Add(sorted.Strings[i]);

    // What each section deletes, gathered per root key, then deleted with
    // one update of each root's store: the store is read, changed and
    // written once per script rather than once per key or value.
    struct Deletion {
        std::vector<std::string> path;
        bool wholeKey;                    // a section without value lines
        std::vector<std::string> values;  // otherwise the values it names
    };
    std::vector<std::pair<HKEY, std::vector<Deletion>>> roots;
    bool ok = true;
    const std::unordered_map<std::string, int> headerAt = HeaderLines();
    for (int s = 0; s < Sections->Count; ++s) {
        const AnsiString section = Sections->Strings[s];
        HKEY root;
        AnsiString path;
        // Never a root key itself, nor a section that names no root.
        if (!RegKey.Split(section, root, path) || !namesAKey(path)) {
            ok = false;
            continue;
        }
        Deletion d{winreg::SplitPath(path.std()), true, {}};
        for (int i = SectionStart(headerAt, section); i < Lines->Count; ++i) {
            const AnsiString& line = Lines->Strings[i];
            if (line.Length() > 0 && line[1] == '[') break;  // the next section begins
            if (line.IsEmpty() || line.SubString(1, 2) == "//") continue;
            d.wholeKey = false;
            AnsiString name;
            if (ParseName(line, name)) d.values.push_back(cString(name.std()));
        }
        auto r = std::find_if(roots.begin(), roots.end(), [&](const auto& e) { return e.first == root; });
        if (r == roots.end()) r = roots.insert(roots.end(), {root, {}});
        r->second.push_back(std::move(d));
    }
    for (const auto& r : roots) {
        // A key or value that is gone already is no failure, and deleting
        // never creates a key. The keys are all found before any goes; the
        // values go first (a key that goes takes its values with it), then
        // the keys, grouped by the key they are in, the deepest first (a
        // key that goes takes its subkeys with it).
        bool changed = false;
        const bool written = winreg::Update(r.first, [&](winreg::Hive& hive) {
            std::vector<std::pair<winreg::Key*, const std::vector<std::string>*>> values;
            std::unordered_map<winreg::Key*, std::pair<size_t, std::vector<std::string>>> keysIn;
            for (const Deletion& d : r.second) {
                if (!d.wholeKey) {
                    if (winreg::Key* k = hive.Find(d.path)) values.emplace_back(k, &d.values);
                    continue;
                }
                winreg::Key* parent = hive.Find(std::vector<std::string>(d.path.begin(), d.path.end() - 1));
                if (!parent || !parent->FindSub(d.path.back())) continue;
                auto& in = keysIn[parent];
                in.first = d.path.size();
                in.second.push_back(d.path.back());
            }
            for (const auto& v : values)
                if (v.first->DeleteValues(*v.second) > 0) changed = true;
            std::vector<std::pair<size_t, winreg::Key*>> parents;
            for (const auto& in : keysIn) parents.emplace_back(in.second.first, in.first);
            std::sort(parents.begin(), parents.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
            for (const auto& p : parents)
                if (p.second->DeleteSubs(keysIn[p.second].second) > 0) changed = true;
            // Nothing to delete: the store is left as it is.
            return changed;
        });
        if (changed && !written) ok = false;
    }
    return ok;
}
