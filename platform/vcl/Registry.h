// TRegistry: the class library's registry object over the registry store
// (RegistryStore.h). Key paths use "\"; a path beginning with "\" starts
// at the root key, any other path at the open key. The file is read when
// a key is opened, so a value written by one TRegistry is seen by the
// next one that opens the key; writes go to the file at once.
#pragma once
#include <memory>
#include <vector>

#include "Classes.h"
#include "RegistryStore.h"

CORVANE_EXCEPTION(ERegistryException, Exception);

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegDataInfo {
    TRegDataType RegData = rdUnknown;
    int DataSize = 0;
};

class TRegistry : public TObject {
public:
    TRegistry();
    explicit TRegistry(unsigned AAccess);
    ~TRegistry() override;
    AnsiString ClassName() const override { return "TRegistry"; }

    // Opens a key; with CanCreate the missing keys are created.
    bool OpenKey(const AnsiString& Key, bool CanCreate);
    // Opens an existing key for reading; writes then fail.
    bool OpenKeyReadOnly(const AnsiString& Key);
    void CloseKey();
    // Creates a key (it need not be missing); ERegistryException on failure.
    bool CreateKey(const AnsiString& Key);
    // Deletes a key with everything below it; false when it is missing.
    bool DeleteKey(const AnsiString& Key);
    bool KeyExists(const AnsiString& Key);
    bool ValueExists(const AnsiString& Name) const;
    bool DeleteValue(const AnsiString& Name);
    bool HasSubKeys() const;
    // The subkeys of the open key in name order / its values in the order
    // they were written; the list is cleared first.
    void GetKeyNames(TStrings* Strings) const;
    void GetValueNames(TStrings* Strings) const;
    bool GetDataInfo(const AnsiString& ValueName, TRegDataInfo& Value) const;
    TRegDataType GetDataType(const AnsiString& ValueName) const;
    // The size of a value in bytes (a string's with its NUL); -1 when missing.
    int GetDataSize(const AnsiString& ValueName) const;

    // "" for a missing value; ERegistryException for a value of another type.
    AnsiString ReadString(const AnsiString& Name) const;
    // ERegistryException for a missing value or one of another type.
    int ReadInteger(const AnsiString& Name) const;
    bool ReadBool(const AnsiString& Name) const { return ReadInteger(Name) != 0; }
    // The number of bytes copied; 0 for a missing value; ERegistryException
    // for a value of another type or larger than the buffer.
    int ReadBinaryData(const AnsiString& Name, void* Buffer, int BufSize) const;
    // ERegistryException when no key is open for writing or the store
    // cannot be written.
    void WriteString(const AnsiString& Name, const AnsiString& Value);
    void WriteExpandString(const AnsiString& Name, const AnsiString& Value);
    void WriteInteger(const AnsiString& Name, int Value);
    void WriteBool(const AnsiString& Name, bool Value) { WriteInteger(Name, Value ? 1 : 0); }
    void WriteBinaryData(const AnsiString& Name, const void* Buffer, int BufSize);

    HKEY GetRootKey() const { return root_; }
    // Closes the open key.
    void SetRootKey(const HKEY& v);
    // Non-null while a key is open.
    HKEY GetCurrentKey() const;
    AnsiString GetCurrentPath() const { return currentPath_; }
    unsigned GetAccess() const { return access_; }
    void SetAccess(const unsigned& v) { access_ = v; }
    bool GetLazyWrite() const { return lazyWrite_; }
    void SetLazyWrite(const bool& v) { lazyWrite_ = v; }

    Property<TRegistry, HKEY, &TRegistry::GetRootKey, &TRegistry::SetRootKey> RootKey{this};
    ReadOnlyProperty<TRegistry, HKEY, &TRegistry::GetCurrentKey> CurrentKey{this};
    ReadOnlyProperty<TRegistry, AnsiString, &TRegistry::GetCurrentPath> CurrentPath{this};
    Property<TRegistry, unsigned, &TRegistry::GetAccess, &TRegistry::SetAccess> Access{this};
    Property<TRegistry, bool, &TRegistry::GetLazyWrite, &TRegistry::SetLazyWrite> LazyWrite{this};

private:
    std::vector<std::string> resolve(const AnsiString& key, bool& relative) const;
    const winreg::Key* current() const;
    void writeValue(const AnsiString& name, const winreg::Value& value);
    HKEY root_ = HKEY_CURRENT_USER;
    unsigned access_ = KEY_ALL_ACCESS;
    bool lazyWrite_ = true;
    bool open_ = false;
    bool readOnly_ = false;
    std::vector<std::string> path_;
    AnsiString currentPath_;
    winreg::Hive snapshot_;
};
