// The registry on this platform: a file-backed tree of keys and values,
// one file per root key, in the store folder:
//   $CORVANE_REGISTRY_DIR if set (tests use a temporary folder), else
//   $XDG_CONFIG_HOME/corvane/registry, else ~/.config/corvane/registry,
// named after the root ("HKEY_CURRENT_USER.txt"...). HKEY_CLASSES_ROOT is
// a root of its own here.
//
// File format, Shift_JIS text with LF line ends:
//   CORVANE-REGISTRY 1           first line
//   [Software\Maker\Program]     a key: its path below the root, "\"
//                                between names; "[]" is the root itself
//   @=S:text                     the key's default value, a string
//   "Name"=S:text                a string value (REG_SZ)
//   "Name"=E:%SystemRoot%        an expandable string (REG_EXPAND_SZ)
//   "Name"=D:4294967295          a 32-bit number (REG_DWORD), unsigned decimal
//   "Name"=B:0AFF10              binary data (REG_BINARY), hexadecimal pairs
// Every key has its section (empty keys too); subkeys follow their key in
// name order, values keep the order they were first written in. In paths,
// names and strings the bytes 00-1F, 7F and "%" are written as "%XX"
// (upper-case hexadecimal), and in names '"' too. Lines that do not parse
// are skipped; a file without the first line is not read and never
// overwritten.
//
// Key and value names compare as the system's registry compares them:
// ASCII letters without letter case (double-byte characters as they are);
// names keep the case they were created with.
//
// A change is made under a lock (flock on ".lock" in the folder): the file
// is read, changed and written to a temporary file in the same folder,
// which is synced and renamed over the old one, so a crash never leaves a
// torn file and two programs never lose each other's changes.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "WinDefs.h"

typedef struct HKEY__* HKEY;
#define HKEY_CLASSES_ROOT ((HKEY)(std::uintptr_t)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(std::uintptr_t)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(std::uintptr_t)0x80000002u)
#define HKEY_USERS ((HKEY)(std::uintptr_t)0x80000003u)
#define HKEY_PERFORMANCE_DATA ((HKEY)(std::uintptr_t)0x80000004u)
#define HKEY_CURRENT_CONFIG ((HKEY)(std::uintptr_t)0x80000005u)
#define HKEY_DYN_DATA ((HKEY)(std::uintptr_t)0x80000006u)

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

constexpr DWORD KEY_QUERY_VALUE = 0x0001;
constexpr DWORD KEY_SET_VALUE = 0x0002;
constexpr DWORD KEY_CREATE_SUB_KEY = 0x0004;
constexpr DWORD KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr DWORD KEY_NOTIFY = 0x0010;
constexpr DWORD KEY_READ = 0x20019;
constexpr DWORD KEY_WRITE = 0x20006;
constexpr DWORD KEY_ALL_ACCESS = 0xF003F;

namespace winreg {

struct Value {
    DWORD type = REG_NONE;
    // String bytes (no terminating NUL); 4 little-endian bytes for a
    // number; the bytes themselves for binary data.
    std::string data;
};

// A key's subkeys and values are found by name in constant time (an index
// of their names with ASCII letters upper-cased, built when first needed
// and kept up to date by the changes below), so reading or writing a key
// of many values costs in proportion to their number. The lists are read
// directly; they are changed only through the member functions.
class Key {
public:
    std::string name;
    std::vector<std::unique_ptr<Key>> subkeys;
    std::vector<std::pair<std::string, Value>> values;

    Key() = default;
    Key(const Key& other);
    Key& operator=(const Key& other);
    Key(Key&&) = default;
    Key& operator=(Key&&) = default;

    Key* FindSub(const std::string& subName) const;
    Key* AddSub(const std::string& subName);
    bool DeleteSub(const std::string& subName);
    const Value* FindValue(const std::string& valueName) const;
    void SetValue(const std::string& valueName, const Value& value);
    bool DeleteValue(const std::string& valueName);
    // Delete the subkeys (with theirs) or the values of these names, in one
    // pass whatever their number; names not there are passed over. How
    // many went.
    size_t DeleteSubs(const std::vector<std::string>& subNames);
    size_t DeleteValues(const std::vector<std::string>& valueNames);
    // Subkey names in name order (letter case ignored).
    std::vector<std::string> SubNames() const;

private:
    // Folded name -> position in subkeys / values; valid while its size
    // matches the list's.
    mutable std::unordered_map<std::string, size_t> subIndex_;
    mutable std::unordered_map<std::string, size_t> valueIndex_;
    const std::unordered_map<std::string, size_t>& subIndex() const;
    const std::unordered_map<std::string, size_t>& valueIndex() const;
};

class Hive {
public:
    Key root;
    // The key at a path of names below the root (the root for none).
    Key* Find(const std::vector<std::string>& path) const;
    // Finds the key, creating the missing keys on the way.
    Key* Create(const std::vector<std::string>& path);
    // Deletes a key with its subkeys; false when it is missing or is the root.
    bool Delete(const std::vector<std::string>& path);

    std::string Serialize() const;
    // False when the text lacks the first line (an empty text is an empty hive).
    static bool Parse(const std::string& text, Hive& hive);
};

// Registry names compare equal (ASCII letters without case).
bool SameName(const std::string& a, const std::string& b);
// The name with its ASCII letters upper-cased (the second byte of a
// double-byte character as it is): two names are the same name exactly
// when their folded forms are equal.
std::string FoldName(const std::string& name);
// Splits a key path at "\" (a second byte of a double-byte character is no
// separator); empty names (doubled, leading, trailing "\") are dropped.
std::vector<std::string> SplitPath(const std::string& path);

// The store folder (an on-disk path), and the file of a root ("" for a
// root that has none).
std::string StoreFolder();
std::string StoreFile(HKEY root);
// "HKEY_CURRENT_USER"...; nullptr for an unknown root.
const char* RootName(HKEY root);

// Reads a root's hive; a missing file is an empty hive. False when the
// file exists but cannot be read or is not a store file. Private files of
// writers that died beside the root's file are removed first.
bool Load(HKEY root, Hive& hive);
// Reads the hive under the lock and calls change; when change returns
// true the hive is written back. False when the root is unknown, the file
// cannot be read or written, or change returned false.
bool Update(HKEY root, const std::function<bool(Hive&)>& change);

}  // namespace winreg
