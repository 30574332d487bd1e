/*
 * Maps between registry root names and root key handles: the constructor adds the six names in the
 * order of RootKeys, so a name and its handle share one index, which Split and RootName both
 * search.
 */
#include "RegKey.h"

TRegKey::TRegKey()
    : RootKeys{HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE,
               HKEY_USERS,        HKEY_CURRENT_CONFIG, HKEY_DYN_DATA} {
    Add("HKEY_CLASSES_ROOT");
    Add("HKEY_CURRENT_USER");
    Add("HKEY_LOCAL_MACHINE");
    Add("HKEY_USERS");
    Add("HKEY_CURRENT_CONFIG");
    Add("HKEY_DYN_DATA");
}

bool TRegKey::Split(const AnsiString& keyPath, HKEY& root, AnsiString& path) const {
    for (int i = 0; i < RootCount && i < Count; ++i) {
        const AnsiString name = Strings[i];
        const int n = name.Length();
        // Only a whole name at the head: "HKEY_USERS" is no root of
        // "HKEY_USERSX\..." nor of "HKEY_CURRENT_USER\HKEY_USERS".
        if (keyPath.SubString(1, n) != name) continue;
        if (keyPath.Length() > n && keyPath[n + 1] != '\\') continue;
        root = RootKeys[i];
        // For "HKEY_USERS\Software", n is 10 and path becomes "\Software"; for "HKEY_USERS" alone
        // it is empty.
        path = keyPath.SubString(n + 1, keyPath.Length() - n);
        return true;
    }
    return false;
}

AnsiString TRegKey::RootName(HKEY root) const {
    for (int i = 0; i < RootCount && i < Count; ++i) {
        if (RootKeys[i] == root) return Strings[i];
    }
    return AnsiString();
}
