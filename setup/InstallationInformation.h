// The installed product in HKEY_LOCAL_MACHINE "\SOFTWARE\" + company +
// "\Install\" + product + "\": default value the installed program's
// path, "Version" its version.
#pragma once
#include "Registry.h"

class InstallationInformation {
public:
    // Opens, creating it, the product's key. On failure (an empty product
    // name included) the key stays closed and the error box "Can't open
    // ProductKey." is shown.
    InstallationInformation(const AnsiString& product, const AnsiString& company);
    ~InstallationInformation();
    InstallationInformation(const InstallationInformation&) = delete;
    InstallationInformation& operator=(const InstallationInformation&) = delete;

    // Writes both values while the key is open; otherwise nothing. False
    // when nothing was written.
    bool Write(const AnsiString& version, const AnsiString& programPath);
    bool IsOpen() const { return open_; }

    // What the install wrote, gone again: the product's key, then the
    // company's "Install" key and the company's key when that leaves them
    // empty (no values, no subkeys), then "\SOFTWARE" likewise. False
    // when the product's key was not there to delete (nothing is done for
    // an empty product name).
    static bool Delete(const AnsiString& product, const AnsiString& company);

private:
    bool open_ = false;
    TRegistry registry_;
};
