/*
 * Turns a mail-script file into a new, unsaved mail. CheckExtension checks the path's extension.
 * Open reads the whole file and rejects it, with a message from Fail, when it cannot be read, is
 * blank, holds a NUL byte or has neither section header. It then takes Subject and To from the
 * Head section and the raw lines of the Body section, and hands them to the document manager's
 * NewMail with the default account.
 */
#include "KXScript.h"

#include <string>

#include "DocManagerForm.h"
#include "FileSystem.h"
#include "InfoBox.h"
#include "SysUtils.h"
#include "UnitDM.h"

TKXScript::TKXScript() : Extension("kxs") {}

bool TKXScript::CheckExtension(const AnsiString& Path) {
    AnsiString ext = ExtractFileExt(Path);
    // ExtractFileExt returns the extension with its dot (".kxs"), so the dot is removed before the
    // case-insensitive comparison with Extension, which is "kxs".
    if (ext.Length() > 0 && ext[1] == '.') ext = ext.SubString(2, ext.Length() - 1);
    if (SameText(ext, Extension)) return true;
    InfoBox("KX 実行エラー\nファイル名：" + Path + "\nこの拡張子のファイルには対応していません。");
    return false;
}

void TKXScript::Fail(const AnsiString& Path, const AnsiString& Reason) {
    InfoBox("KX 実行エラー\nファイル名：" + Path + "\n" + Reason);
}

bool TKXScript::Open(const AnsiString& Path) {
    if (!FileExists(Path)) return false;
    std::string content;
    if (!winfs::ReadWholeFile(Path.std(), content)) {
        Fail(Path, "ファイルを読み込めません。");
        return false;
    }
    // A NUL byte marks the file as binary. Its text is then never loaded, so lines stays empty and
    // the section check below rejects the file.
    const bool binary = content.find('\0') != std::string::npos;
    if (!binary && Trim(AnsiString(content)).IsEmpty()) {
        Fail(Path, "ファイルが空です。");
        return false;
    }
    TStringList lines;
    if (!binary) lines.Text = AnsiString(content);
    if (lines.IndexOf("[Head]") < 0 && lines.IndexOf("[Body]") < 0) {
        Fail(Path, "メール・スクリプトのファイルではありません（[Head] も [Body] もありません）。");
        return false;
    }

    AnsiString subject, to;
    TStringList head;
    GetSection(&lines, "Head", &head);
    if (head.Count > 0) {
        subject = GetValue(&head, "Subject");
        to = GetValue(&head, "To");
    }
    TStringList bodyLines;
    GetSectionRaw(&lines, "Body", &bodyLines);
    AnsiString body;
    // The raw lines are joined again with CR LF, so a non-empty body always ends in a line break.
    // An empty Body section gives "".
    for (int i = 0; i < bodyLines.Count; ++i) body += bodyLines.Strings[i] + "\r\n";

    // Without a document manager, Open returns false with no message.
    if (!DocManager) return false;
    DocManager->NewMail(DM ? DM->DefaultAccountID : AnsiString(), to, "", subject, body);
    return true;
}
