#include "UninstallRegistry.h"

#include <string>
#include <vector>

#include "Classes.h"

namespace {

// A key name that names a key below the Uninstall key ("" or "\" would be
// the Uninstall key itself).
bool namesAKey(const AnsiString& keyName) { return !winreg::SplitPath(keyName.std()).empty(); }

}  // namespace

const char* const TUninstallRegistry::UninstallKey = "\\software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

TUninstallRegistry::TUninstallRegistry() { RootKey = HKEY_LOCAL_MACHINE; }

bool TUninstallRegistry::WriteEntry(const AnsiString& keyName, const AnsiString& displayName,
                                    const AnsiString& program, const AnsiString& arguments) {
    if (!namesAKey(keyName)) return false;
    bool ok = false;
    try {
        if (OpenKey(AnsiString(UninstallKey) + keyName, true)) {
            WriteString("DisplayName", displayName);
            WriteString("UninstallString", "\"" + program + "\" " + arguments);
            ok = true;
        }
    } catch (const ERegistryException&) {
        ok = false;
    }
    CloseKey();
    return ok;
}

bool TUninstallRegistry::DeleteEntry(const AnsiString& keyName) {
    if (!namesAKey(keyName)) return false;
    bool ok = DeleteKey(AnsiString(UninstallKey) + keyName);
    CloseKey();
    // The keys above it that the entry was written with go once nothing
    // is left in them (the Uninstall key up to "software").
    std::vector<std::string> names = winreg::SplitPath(UninstallKey);
    while (!names.empty()) {
        AnsiString key;
        for (const std::string& n : names) key = key + "\\" + AnsiString(n);
        if (!OpenKeyReadOnly(key)) break;
        TStringList values;
        GetValueNames(&values);
        const bool empty = values.Count == 0 && !HasSubKeys();
        CloseKey();
        if (!empty || !DeleteKey(key)) break;
        CloseKey();
        names.pop_back();
    }
    return ok;
}

bool TUninstallRegistry::EntryExists(const AnsiString& keyName) {
    if (!namesAKey(keyName)) return false;
    return KeyExists(AnsiString(UninstallKey) + keyName);
}
