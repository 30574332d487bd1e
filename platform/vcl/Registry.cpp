/*
 * Implements TRegistry over the winreg store. Opening a key keeps its resolved path and a snapshot
 * of the hive, and reads of values and names go to that snapshot. Each create, delete or write
 * runs winreg::Update on the root's store and, while a key is open, copies the updated hive into
 * the snapshot, so later reads see the change. Paths resolve against the open key unless they
 * start with a backslash. Names and strings are cut at their first NUL, and DWORDs are kept as
 * four little-endian bytes.
 */
#include "Registry.h"

#include <cstring>

namespace {

// Stops at the first NUL, as a C string would: "ab\0c" becomes "ab".
std::string cString(const AnsiString& s) {
    const std::string& b = s.std();
    size_t nul = b.find('\0');
    return nul == std::string::npos ? b : b.substr(0, nul);
}

[[noreturn]] void failedToSet(const AnsiString& name) {
    throw ERegistryException("Failed to set data for '" + name + "'");
}

[[noreturn]] void invalidType(const AnsiString& name) {
    throw ERegistryException("Invalid data type for '" + name + "'");
}

// REG_NONE and any type not listed report rdUnknown.
TRegDataType dataTypeOf(DWORD type) {
    switch (type) {
    case REG_SZ: return rdString;
    case REG_EXPAND_SZ: return rdExpandString;
    case REG_DWORD: return rdInteger;
    case REG_BINARY: return rdBinary;
    default: return rdUnknown;
    }
}

}  // namespace

TRegistry::TRegistry() = default;

TRegistry::TRegistry(unsigned AAccess) : access_(AAccess) {}

TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::CloseKey() {
    // The snapshot is kept, but current() ignores it once open_ is false.
    open_ = false;
    readOnly_ = false;
    path_.clear();
    currentPath_ = AnsiString();
}

void TRegistry::SetRootKey(const HKEY& v) {
    // Setting the same root keeps the open key; another root closes it, because the open path
    // belongs to the old root.
    if (v == root_) return;
    root_ = v;
    CloseKey();
}

HKEY TRegistry::GetCurrentKey() const {
    // A handle of its own is not needed here; any non-null value marks an open key.
    return open_ ? root_ : nullptr;
}

std::vector<std::string> TRegistry::resolve(const AnsiString& key, bool& relative) const {
    std::string s = key.std();
    // An empty key counts as relative: with "Software\App" open, "" resolves to that key, "Sub" to
    // Software, App, Sub and "\Other" to Other alone.
    relative = s.empty() || s[0] != '\\';
    std::vector<std::string> path = relative && open_ ? path_ : std::vector<std::string>();
    for (std::string& n : winreg::SplitPath(s)) path.push_back(std::move(n));
    return path;
}

bool TRegistry::OpenKey(const AnsiString& Key, bool CanCreate) {
    bool relative;
    std::vector<std::string> path = resolve(Key, relative);
    // Writable when the access mask allows setting values or creating subkeys; otherwise the key
    // opens read-only.
    bool writable = (access_ & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) != 0;
    winreg::Hive hive;
    // An empty key is never created; it only opens what already exists.
    if (CanCreate && writable && !Key.IsEmpty()) {
        bool ok = winreg::Update(root_, [&](winreg::Hive& h) {
            h.Create(path);
            // The updated hive becomes the snapshot, so the new key can be read without loading
            // the file again.
            hive = h;
            return true;
        });
        if (!ok) return false;
    } else {
        if (!winreg::Load(root_, hive) || !hive.Find(path)) return false;
    }
    std::string s = Key.std();
    // The leading backslash is dropped; a relative key is appended to the open path, so "Software"
    // and then "App" gives "Software\App".
    if (!relative) s.erase(0, 1);
    currentPath_ = open_ && relative ? currentPath_ + "\\" + AnsiString(s) : AnsiString(s);
    snapshot_ = std::move(hive);
    path_ = std::move(path);
    open_ = true;
    readOnly_ = !writable;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const AnsiString& Key) {
    // An existing key, opened as OpenKey opens it without creating, but
    // never for writing.
    if (!OpenKey(Key, false)) return false;
    readOnly_ = true;
    return true;
}

bool TRegistry::CreateKey(const AnsiString& Key) {
    bool relative;
    std::vector<std::string> path = resolve(Key, relative);
    bool ok = winreg::Update(root_, [&](winreg::Hive& h) {
        h.Create(path);
        // Only the open key's snapshot is refreshed; the open key itself stays the same.
        if (open_) snapshot_ = h;
        return true;
    });
    if (!ok) throw ERegistryException("Failed to create key " + Key);
    return true;
}

bool TRegistry::DeleteKey(const AnsiString& Key) {
    bool relative;
    std::vector<std::string> path = resolve(Key, relative);
    return winreg::Update(root_, [&](winreg::Hive& h) {
        // A missing key makes the callback answer false and leaves the snapshot as it was.
        if (!h.Delete(path)) return false;
        if (open_) snapshot_ = h;
        return true;
    });
}

bool TRegistry::KeyExists(const AnsiString& Key) {
    bool relative;
    std::vector<std::string> path = resolve(Key, relative);
    winreg::Hive hive;
    // Loads the file afresh rather than using the snapshot, so keys made by other TRegistry
    // objects are seen.
    return winreg::Load(root_, hive) && hive.Find(path) != nullptr;
}

// The snapshot taken at the last open or write, not the file.
const winreg::Key* TRegistry::current() const { return open_ ? snapshot_.Find(path_) : nullptr; }

bool TRegistry::ValueExists(const AnsiString& Name) const {
    const winreg::Key* k = current();
    return k && k->FindValue(cString(Name));
}

bool TRegistry::DeleteValue(const AnsiString& Name) {
    // A closed or read-only key gives false instead of throwing, unlike the write methods.
    if (!open_ || readOnly_) return false;
    std::string name = cString(Name);
    return winreg::Update(root_, [&](winreg::Hive& h) {
        winreg::Key* k = h.Find(path_);
        if (!k || !k->DeleteValue(name)) return false;
        snapshot_ = h;
        return true;
    });
}

bool TRegistry::HasSubKeys() const {
    const winreg::Key* k = current();
    return k && !k->subkeys.empty();
}

void TRegistry::GetKeyNames(TStrings* Strings) const {
    if (!Strings) return;
    Strings->BeginUpdate();
    Strings->Clear();
    if (const winreg::Key* k = current())
        for (const std::string& n : k->SubNames()) Strings->Add(AnsiString(n));
    Strings->EndUpdate();
}

void TRegistry::GetValueNames(TStrings* Strings) const {
    if (!Strings) return;
    Strings->BeginUpdate();
    Strings->Clear();
    if (const winreg::Key* k = current())
        for (const auto& v : k->values) Strings->Add(AnsiString(v.first));
    Strings->EndUpdate();
}

bool TRegistry::GetDataInfo(const AnsiString& ValueName, TRegDataInfo& Value) const {
    Value = TRegDataInfo();
    const winreg::Key* k = current();
    const winreg::Value* v = k ? k->FindValue(cString(ValueName)) : nullptr;
    if (!v) return false;
    Value.RegData = dataTypeOf(v->type);
    // A string counts its NUL: "abc" reports 4; a DWORD reports 4 and binary data its byte count.
    Value.DataSize = static_cast<int>(v->data.size()) + (v->type == REG_SZ || v->type == REG_EXPAND_SZ ? 1 : 0);
    return true;
}

TRegDataType TRegistry::GetDataType(const AnsiString& ValueName) const {
    TRegDataInfo info;
    return GetDataInfo(ValueName, info) ? info.RegData : rdUnknown;
}

int TRegistry::GetDataSize(const AnsiString& ValueName) const {
    TRegDataInfo info;
    return GetDataInfo(ValueName, info) ? info.DataSize : -1;
}

AnsiString TRegistry::ReadString(const AnsiString& Name) const {
    const winreg::Key* k = current();
    const winreg::Value* v = k ? k->FindValue(cString(Name)) : nullptr;
    if (!v) return AnsiString();
    if (v->type != REG_SZ && v->type != REG_EXPAND_SZ) invalidType(Name);
    return AnsiString(v->data);
}

int TRegistry::ReadInteger(const AnsiString& Name) const {
    const winreg::Key* k = current();
    const winreg::Value* v = k ? k->FindValue(cString(Name)) : nullptr;
    if (!v) throw ERegistryException("Failed to get data for '" + Name + "'");
    if (v->type != REG_DWORD || v->data.size() != 4) invalidType(Name);
    std::uint32_t n = 0;
    // Little-endian: the bytes 01 02 00 00 give 0x0201, which is 513.
    for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(v->data[i])) << (8 * i);
    return static_cast<int>(n);
}

int TRegistry::ReadBinaryData(const AnsiString& Name, void* Buffer, int BufSize) const {
    const winreg::Key* k = current();
    const winreg::Value* v = k ? k->FindValue(cString(Name)) : nullptr;
    if (!v) return 0;
    int size = static_cast<int>(v->data.size());
    // REG_NONE data reads as binary too; a value exactly BufSize long fits, and one byte more
    // throws.
    if ((v->type != REG_BINARY && v->type != REG_NONE) || size > BufSize) invalidType(Name);
    // A zero-length value copies nothing, so Buffer may then be null.
    if (size > 0) std::memcpy(Buffer, v->data.data(), static_cast<size_t>(size));
    return size;
}

void TRegistry::writeValue(const AnsiString& name, const winreg::Value& value) {
    // A closed or read-only key throws here, and so does a store that cannot be written.
    if (!open_ || readOnly_) failedToSet(name);
    std::string n = cString(name);
    bool ok = winreg::Update(root_, [&](winreg::Hive& h) {
        winreg::Key* k = h.Find(path_);
        // The key may have been deleted from the store since it was opened; the write then fails.
        if (!k) return false;
        k->SetValue(n, value);
        snapshot_ = h;
        return true;
    });
    if (!ok) failedToSet(name);
}

void TRegistry::WriteString(const AnsiString& Name, const AnsiString& Value) {
    writeValue(Name, winreg::Value{REG_SZ, cString(Value)});
}

void TRegistry::WriteExpandString(const AnsiString& Name, const AnsiString& Value) {
    writeValue(Name, winreg::Value{REG_EXPAND_SZ, cString(Value)});
}

void TRegistry::WriteInteger(const AnsiString& Name, int Value) {
    std::uint32_t n = static_cast<std::uint32_t>(Value);
    std::string data;
    // Stored little-endian so that ReadInteger can reverse it: -1 becomes FF FF FF FF.
    for (int i = 0; i < 4; ++i) data += static_cast<char>((n >> (8 * i)) & 0xFF);
    writeValue(Name, winreg::Value{REG_DWORD, data});
}

void TRegistry::WriteBinaryData(const AnsiString& Name, const void* Buffer, int BufSize) {
    std::string data;
    // A null buffer or a size of zero or less writes an empty binary value.
    if (Buffer && BufSize > 0) data.assign(static_cast<const char*>(Buffer), static_cast<size_t>(BufSize));
    writeValue(Name, winreg::Value{REG_BINARY, data});
}
