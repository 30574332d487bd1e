// The root key at the head of a registry key path: HKEY_LOCAL_MACHINE and
// "\SOFTWARE\Maker" for "HKEY_LOCAL_MACHINE\SOFTWARE\Maker".
#pragma once
#include "Classes.h"
#include "RegistryStore.h"

class TRegKey : public TStringList {
public:
    static constexpr int RootCount = 6;

    // The six root names in search order.
    TRegKey();
    AnsiString ClassName() const override { return "TRegKey"; }

    // When the key path begins with a root name (followed by "\" or
    // nothing), root is that root key and path the rest, beginning with
    // "\" (or "" for the root itself); true. Otherwise both outputs are
    // left untouched; false.
    bool Split(const AnsiString& keyPath, HKEY& root, AnsiString& path) const;
    // The root's name, "" for a root not among the six.
    AnsiString RootName(HKEY root) const;

    HKEY RootKeys[RootCount];
};
