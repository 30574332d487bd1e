#include "InstallationInformation.h"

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
