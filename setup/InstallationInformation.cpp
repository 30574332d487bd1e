#include "InstallationInformation.h"

#include "Classes.h"
#include "sysio.h"

InstallationInformation::InstallationInformation(const AnsiString& product, const AnsiString& company) {
    registry_.RootKey = HKEY_LOCAL_MACHINE;
    // Without a product name the key would be the maker's "Install" key.
    if (!winreg::SplitPath(product.std()).empty())
        open_ = registry_.OpenKey("\\SOFTWARE\\" + company + "\\Install\\" + product + "\\", true);
    if (!open_) _Error("Can't open ProductKey.");
}

InstallationInformation::~InstallationInformation() { registry_.CloseKey(); }

bool InstallationInformation::Write(const AnsiString& version, const AnsiString& programPath) {
    if (!open_) return false;
    try {
        registry_.WriteString("", programPath);
        registry_.WriteString("Version", version);
    } catch (const ERegistryException&) {
        return false;
    }
    return true;
}

namespace {

// The key, when it holds neither values nor subkeys, is deleted.
bool DeleteIfEmpty(const AnsiString& key) {
    TRegistry registry;
    registry.RootKey = HKEY_LOCAL_MACHINE;
    if (!registry.OpenKeyReadOnly(key)) return false;
    TStringList values;
    registry.GetValueNames(&values);
    const bool empty = values.Count == 0 && !registry.HasSubKeys();
    registry.CloseKey();
    return empty && registry.DeleteKey(key);
}

}  // namespace

bool InstallationInformation::Delete(const AnsiString& product, const AnsiString& company) {
    if (winreg::SplitPath(product.std()).empty()) return false;
    const AnsiString companyKey = "\\SOFTWARE\\" + company;
    const AnsiString installKey = companyKey + "\\Install";
    TRegistry registry;
    registry.RootKey = HKEY_LOCAL_MACHINE;
    const bool deleted = registry.DeleteKey(installKey + "\\" + product);
    registry.CloseKey();
    // The keys above it go as far as they are empty ("\SOFTWARE" too).
    if (DeleteIfEmpty(installKey) && !winreg::SplitPath(company.std()).empty() && DeleteIfEmpty(companyKey))
        DeleteIfEmpty("\\SOFTWARE");
    return deleted;
}
