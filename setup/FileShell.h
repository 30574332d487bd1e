// File types in HKEY_CLASSES_ROOT: the extension key pointing at a type
// key with its description, icon and open command.
#pragma once
#include "Registry.h"

class TFileShell : public TRegistry {
public:
    TFileShell();
    AnsiString ClassName() const override { return "TFileShell"; }

    // Writes the extension key (default value: the type key name) and the
    // type key with its description, "DefaultIcon" and
    // "shell\open\command". A command without "%1" is the program: it is
    // stored quoted, followed by a blank and "%1" in quotes. An empty
    // extension shows an internal-error box; false. A write that fails
    // does not stop the others; the result is then false.
    bool RegisterFileType(const AnsiString& extension, const AnsiString& typeName,
                          const AnsiString& description, const AnsiString& command,
                          const AnsiString& iconFile, int iconIndex);
    // The type key name the extension points at ("" when none); nothing is
    // created. An empty extension shows the box; "".
    AnsiString GetFileTypeName(const AnsiString& extension);
    // Deletes the type key and then the extension key, but only while the
    // extension still points at typeName (the type this product
    // registered); false when it points elsewhere or nowhere, or a
    // deletion failed. An empty extension shows the box; true.
    bool UnregisterFileType(const AnsiString& extension, const AnsiString& typeName);
    // "." prefixed when the first character is not ".".
    AnsiString NormalizeExtension(const AnsiString& extension) const;
};
