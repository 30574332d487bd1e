#include "FileShell.h"

#include "Forms.h"
#include "SysUtils.h"

namespace {

const char* const kNoExtension = "内部エラー:拡張子が設定されていません";

void noExtensionBox() { Application->MessageBox(kNoExtension, "", MB_ICONINFORMATION); }

}  // namespace

TFileShell::TFileShell() { RootKey = HKEY_CLASSES_ROOT; }

AnsiString TFileShell::NormalizeExtension(const AnsiString& extension) const {
    if (extension.Length() > 0 && extension[1] == '.') return extension;
    return "." + extension;
}

bool TFileShell::RegisterFileType(const AnsiString& extension, const AnsiString& typeName,
                                  const AnsiString& description, const AnsiString& command,
                                  const AnsiString& iconFile, int iconIndex) {
    if (extension.IsEmpty()) {
        noExtensionBox();
        return false;
    }
    // Without a type name the type's keys would land in the root itself.
    if (winreg::SplitPath(typeName.std()).empty()) return false;
    const AnsiString ext = NormalizeExtension(extension);
    const AnsiString typeKey = "\\" + typeName;

    // Each write on its own: one that fails does not keep the next from
    // being made, but the result tells of it.
    bool ok = true;
    auto setDefault = [this, &ok](const AnsiString& key, const AnsiString& value) {
        try {
            if (OpenKey(key, true)) WriteString("", value);
            else ok = false;
        } catch (const ERegistryException&) {
            ok = false;
        }
        CloseKey();
    };

    setDefault("\\" + ext, typeName);
    setDefault(typeKey, description);

    // The program path in quotes, so that a path with blanks stays one
    // word; a command holding "%1" is a whole command line as written.
    AnsiString line = command;
    if (line.Pos("%1") == 0) {
        if (line.IsEmpty() || line[1] != '"') line = "\"" + line + "\"";
        line += " \"%1\"";
    }

    AnsiString icon = iconFile;
    if (iconFile.LowerCase().Pos(".ico") == 0) icon = iconFile + "," + IntToStr(iconIndex);
    setDefault(typeKey + "\\DefaultIcon", icon);
    setDefault(typeKey + "\\shell\\open\\command", line);
    return ok;
}

AnsiString TFileShell::GetFileTypeName(const AnsiString& extension) {
    if (extension.IsEmpty()) {
        noExtensionBox();
        return AnsiString();
    }
    AnsiString type;
    // Reading never creates the extension's key.
    if (OpenKeyReadOnly("\\" + NormalizeExtension(extension))) {
        try {
            type = ReadString("");
        } catch (const ERegistryException&) {
        }
    }
    CloseKey();
    return type;
}

bool TFileShell::UnregisterFileType(const AnsiString& extension, const AnsiString& typeName) {
    if (extension.IsEmpty()) {
        noExtensionBox();
        return true;
    }
    AnsiString type = GetFileTypeName(extension);
    if (type.IsEmpty()) return false;
    // Another program has taken the extension over since: its type stays.
    if (!SameText(type, typeName)) return false;
    if (!DeleteKey("\\" + type)) return false;
    return DeleteKey("\\" + NormalizeExtension(extension));
}
