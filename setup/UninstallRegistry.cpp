#include "UninstallRegistry.h"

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
    return ok;
}

bool TUninstallRegistry::EntryExists(const AnsiString& keyName) {
    if (!namesAKey(keyName)) return false;
    return KeyExists(AnsiString(UninstallKey) + keyName);
}
