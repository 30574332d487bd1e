// The system's Uninstall entry of a product: HKEY_LOCAL_MACHINE
// "\software\Microsoft\Windows\CurrentVersion\Uninstall\" + key name.
#pragma once
#include "Registry.h"

class TUninstallRegistry : public TRegistry {
public:
    TUninstallRegistry();
    AnsiString ClassName() const override { return "TUninstallRegistry"; }

    // "DisplayName" = display name; "UninstallString" = the program in
    // double quotes, a blank and the arguments. An empty key name (or one
    // of nothing but "\") is refused: nothing is written; false. False too
    // when the store cannot be written.
    bool WriteEntry(const AnsiString& keyName, const AnsiString& displayName,
                    const AnsiString& program, const AnsiString& arguments);
    // Deletes the product's key with its subkeys. An empty key name is
    // refused (nothing deleted); false. False too when the key is missing.
    // The keys above it (the Uninstall key up to "software") then go as
    // far as they are empty.
    bool DeleteEntry(const AnsiString& keyName);
    // The product's key is there (the store lists the product as
    // installed). False for an empty key name.
    bool EntryExists(const AnsiString& keyName);

    // The Uninstall key's path, with its trailing "\".
    static const char* const UninstallKey;
};
