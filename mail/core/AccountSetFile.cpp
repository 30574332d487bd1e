/*
 * Keeps the accounts as sections of a set file and converts each one to and from AccountParams.
 * WriteAccountParams stores POPPass encoded and the numbers as text. ReadAccountParams and
 * GetValue both pass every value through Complete, which decodes POPPass, fills in empty ports and
 * interval, and scales small intervals to milliseconds. SaveToFile and ExportAccount both end in
 * WriteSecretFile, so accounts and export files get owner-only bits. ImportAccount checks a file
 * with ReadAccountFile, adds it with AddAccount, and removes the new section again if saving
 * fails.
 */
#include "AccountSetFile.h"

#include <cmath>
#include <cstring>
#include <ctime>

#include "FileHandle.h"
#include "FileSystem.h"
#include "Forms.h"
#include "InfoBox.h"
#include "Secret.h"
#include "SysDateTime.h"
#include "SysUtils.h"

namespace {

// The keys of an account in the order a new section is written.
const char* const kKeys[] = {"Name",     "FromAddress", "FromName", "SMTP",     "Authorization",
                             "UserID",   "Password",    "PopBeforeSmtp", "POP", "POPUserID",
                             "POPPass",  "SMTPPort",    "POPPort",  "Interval", "ReplyTo"};

// Whether the passwords may go without TLS; written after the keys above,
// and only for an account that allows it (or did).
const char* const kPlainTextLogin = "PlainTextLogin";

// True only for 1..maxLength ASCII digits, so an empty text, a sign or a space fails; the cap
// keeps StrToInt within int (9 digits stay below 2^31, and 5 cover 65535).
bool IsDigits(const AnsiString& s, int maxLength) {
    if (s.IsEmpty() || s.Length() > maxLength) return false;
    for (char c : s.std())
        if (c < '0' || c > '9') return false;
    return true;
}

// A value as the account has it (steps of the read): POPPass restored, the
// numbers defaulted when empty, the interval in milliseconds.
AnsiString Complete(const AnsiString& key, AnsiString value) {
    if (key == "POPPass") {
        TSecret secret;
        value = secret.Decode(value);
    }
    // An empty port falls back to 25 or 110 and an empty interval to 0; every other empty value
    // stays empty.
    if (value.IsEmpty()) {
        if (key == "SMTPPort") value = "25";
        else if (key == "POPPort") value = "110";
        else if (key == "Interval") value = "0";
    }
    if (key == "Interval") {
        // A value that is no number reads as no pause.
        int n = IsDigits(value, 9) ? StrToInt(value) : 0;
        // Stored values 1..99 are read as seconds and scaled, so "5" becomes "5000", while "0" and
        // "100" stay as they are.
        if (n >= 1 && n <= 99) n *= 1000;
        value = IntToStr(n);
    }
    return value;
}

int NumberOf(const AnsiString& key, const AnsiString& value) {
    // Text that is not 1..9 digits gives the key's fallback: 25 for SMTPPort, 110 for POPPort, and
    // 0 for Interval and any other key.
    int fallback = key == "SMTPPort" ? 25 : key == "POPPort" ? 110 : 0;
    return IsDigits(value, 9) ? StrToInt(value) : fallback;
}

// Writes a file that holds passwords: owner-only from its first byte,
// aside and renamed in. An existing file is made owner-only first, so the
// new version (which takes the old one's bits) is too.
bool WriteSecretFile(const AnsiString& path, const AnsiString& text) {
    winfs::FileStatus st;
    if (winfs::StatusOf(path.std(), st)) {
        // A path that exists but is not a regular file (a folder, say) is refused rather than
        // replaced.
        if (!st.isRegular) return false;
        // A regular file whose bits are not exactly 0600 (setuid and sticky bits included) is
        // narrowed first, and failing to narrow it stops the write.
        if ((st.mode & 07777) != 0600 && !winfs::SetPermissions(path.std(), 0600)) return false;
    }
    winfs::ReplacementFile file;
    if (!file.Create(path.std())) return false;
    // Still empty: owner-only before the first byte goes in.
    if (!winfs::SetPermissions(file.TempPath(), 0600)) return false;
    if (!file.Write(text.std())) return false;
    // The rename over path happens only here, so every earlier failure returns false and leaves
    // path with its old content.
    return file.Commit();
}

AnsiString SectionText(TSetSection* section) {
    TStringList pairs;
    // The section's name=value lines without its "[id]" header, which is the export format.
    section->List->GetLines(&pairs);
    return pairs.Text;
}

}  // namespace

TAccountSetFile::TAccountSetFile() = default;

TAccountSetFile::~TAccountSetFile() = default;

// Rebuilds the time field by field, adds offset to the seconds and lets timegm carry the overflow,
// so 23:59:59 plus 1 rolls into the next day at 00:00:00; milliseconds are dropped.
AnsiString TAccountSetFile::IDAt(double t, int offset) {
    TDateTime when(t);
    unsigned short y, mo, d, h, mi, s, ms;
    when.DecodeDate(&y, &mo, &d);
    when.DecodeTime(&h, &mi, &s, &ms);
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s + offset;
    // Calendar arithmetic only (no time zone): UTC keeps every second.
    std::time_t flat = ::timegm(&tm);
    std::tm out{};
    ::gmtime_r(&flat, &out);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &out);
    return AnsiString(buf);
}

AnsiString TAccountSetFile::CreateNewID() { return Now().FormatString("yyyymmddhhnnss"); }

AnsiString TAccountSetFile::AddAccount(const AccountParams& params) {
    AnsiString id = CreateNewID();
    if (ExistsSection(id)) {
        // An account of this second exists already: take the next free second.
        double t = Now().Val;
        // Every offset counts from the same t, so the loop walks forward one second at a time:
        // with the ids of s and s+1 both taken, it returns s+2.
        for (int offset = 1; ExistsSection(id); ++offset) id = IDAt(t, offset);
    }
    AddSection(id);
    WriteAccountParams(id, params);
    return id;
}

void TAccountSetFile::WriteAccountParams(const AnsiString& id, const AccountParams& params) {
    TSetSection* section = GetSection(id);
    if (!section) section = AddSection(id);
    TNameValueList* list = section->List;
    TSecret secret;
    list->SetValue("Name", params.Name);
    list->SetValue("FromAddress", params.FromAddress);
    list->SetValue("FromName", params.FromName);
    list->SetValue("SMTP", params.SMTP);
    list->SetValue("Authorization", params.Authorization);
    list->SetValue("UserID", params.UserID);
    list->SetValue("Password", params.Password);
    list->SetValue("PopBeforeSmtp", params.PopBeforeSmtp);
    list->SetValue("POP", params.POP);
    list->SetValue("POPUserID", params.POPUserID);
    // POPPass goes in encoded, and Complete decodes it on every read, so the two steps must stay
    // paired.
    list->SetValue("POPPass", secret.Encode(params.POPPass));
    list->SetValue("SMTPPort", IntToStr(params.SMTPPort));
    list->SetValue("POPPort", IntToStr(params.POPPort));
    list->SetValue("Interval", IntToStr(params.Interval));
    list->SetValue("ReplyTo", params.ReplyTo);
    const bool plain = params.PlainTextLogin == "yes";
    // The PlainTextLogin line is written when the value is "yes", or is updated to "no" when the
    // section already has one; a section that never had it stays without it.
    if (plain || !list->GetValue(kPlainTextLogin).IsEmpty()) list->SetValue(kPlainTextLogin, plain ? "yes" : "no");
}

AccountParams TAccountSetFile::ReadAccountParams(TNameValueList* list) {
    // A null list reads every key as empty, so a missing account gets ports 25 and 110, interval 0
    // and PlainTextLogin "no".
    auto value = [list](const char* key) { return Complete(key, list ? list->GetValue(key) : AnsiString()); };
    AccountParams p;
    p.Name = value("Name");
    p.FromAddress = value("FromAddress");
    p.FromName = value("FromName");
    p.ReplyTo = value("ReplyTo");
    p.SMTP = value("SMTP");
    p.Authorization = value("Authorization");
    p.UserID = value("UserID");
    p.Password = value("Password");
    p.PopBeforeSmtp = value("PopBeforeSmtp");
    p.POP = value("POP");
    p.POPUserID = value("POPUserID");
    p.POPPass = value("POPPass");
    // Anything but exactly "yes", an absent line included, reads as "no".
    p.PlainTextLogin = value(kPlainTextLogin) == "yes" ? "yes" : "no";
    // Complete has already filled in empty values, so NumberOf's fallback only comes into play for
    // text that is not digits.
    p.SMTPPort = NumberOf("SMTPPort", value("SMTPPort"));
    p.POPPort = NumberOf("POPPort", value("POPPort"));
    p.Interval = NumberOf("Interval", value("Interval"));
    return p;
}

AccountParams TAccountSetFile::GetAccount(const AnsiString& id) {
    TSetSection* section = GetSection(id);
    return ReadAccountParams(section ? section->List : nullptr);
}

AnsiString TAccountSetFile::GetValue(const AnsiString& id, const AnsiString& key) {
    TSetSection* section = GetSection(id);
    // The list is touched only when the section exists; an unknown id gives Complete's default for
    // the key.
    return Complete(key, section ? section->List->GetValue(key) : AnsiString());
}

bool TAccountSetFile::DeleteAccount(const AnsiString& id) { return DeleteSection(id); }

// Rebuilds the whole text in GetSectionNames order, each "[id]" header followed by its lines, and
// replaces the file in one step.
void TAccountSetFile::SaveToFile(const AnsiString& path) {
    TStringList lines;
    TStringList names;
    GetSectionNames(&names);
    for (int i = 0; i < names.Count; ++i) {
        lines.Add("[" + names.Strings[i] + "]");
        TStringList pairs;
        GetSection(names.Strings[i])->List->GetLines(&pairs);
        lines.AddStrings(&pairs);
    }
    if (!WriteSecretFile(path, lines.Text)) throw EFCreateError("Cannot create file \"" + path + "\"");
}

bool TAccountSetFile::ExportAccount(const AnsiString& id, const AnsiString& fileName) {
    TSetSection* section = GetSection(id);
    if (!section) {
        InfoBox("内部エラー：エクスポートできません");
        return false;
    }
    if (!WriteSecretFile(fileName, SectionText(section))) {
        InfoBox(AnsiString("アカウントファイルを保存できません。\r\n") + fileName);
        return false;
    }
    return true;
}

bool TAccountSetFile::ReadAccountFile(const AnsiString& fileName, AccountParams& params) {
    TStringList lines;
    try {
        lines.LoadFromFile(fileName);
    } catch (const Exception&) {
        InfoBox(AnsiString("アカウントファイルを読み込めません。\r\n") + fileName);
        return false;
    }
    TNameValueList list;
    list.SetLines(&lines);
    TStringList pairs;
    // The list's lines are read back into pairs so that the lines of each key can be counted by
    // name.
    list.GetLines(&pairs);
    auto refuse = [&fileName](const AnsiString& key, const char* what) {
        InfoBox(AnsiString("アカウントファイルの内容が正しくないため、インポートできません。\r\n") + fileName +
               "\r\n" + key + what);
        return false;
    };
    // Each key of kKeys must appear exactly once; the message names the key and the problem, never
    // its value.
    for (const char* key : kKeys) {
        int count = 0;
        for (int i = 0; i < pairs.Count; ++i)
            if (pairs.Names[i] == key) ++count;
        if (count == 0) return refuse(key, " の行がありません（ファイルが途中で切れている可能性があります）");
        if (count > 1) return refuse(key, " の行が複数あります");
    }
    // The key that came later: absent in older files, at most once here.
    int plainLines = 0;
    for (int i = 0; i < pairs.Count; ++i)
        if (pairs.Names[i] == kPlainTextLogin) ++plainLines;
    if (plainLines > 1) return refuse(kPlainTextLogin, " の行が複数あります");
    // A PlainTextLogin line, when present, must hold exactly "yes" or "no".
    if (plainLines == 1 && list.GetValue(kPlainTextLogin) != "yes" && list.GetValue(kPlainTextLogin) != "no")
        return refuse(kPlainTextLogin, " の値は yes か no でなければなりません");
    // Only these four must be filled in; ReplyTo, the user IDs, the passwords and POP may be
    // empty.
    for (const char* key : {"Name", "FromAddress", "FromName", "SMTP"})
        if (list.GetValue(key).IsEmpty()) return refuse(key, " が空です");
    for (const char* key : {"Authorization", "PopBeforeSmtp"}) {
        AnsiString v = list.GetValue(key);
        if (v != "yes" && v != "no") return refuse(key, " の値は yes か no でなければなりません");
    }
    for (const char* key : {"SMTPPort", "POPPort"}) {
        AnsiString v = list.GetValue(key);
        // The 5-digit check comes first so StrToInt stays in range; the range check then rejects 0
        // and anything above 65535.
        if (!IsDigits(v, 5) || StrToInt(v) < 1 || StrToInt(v) > 65535)
            return refuse(key, " の値は 1 から 65535 までの数でなければなりません");
    }
    // Any 1..9 digits pass here, and Complete later reads 1..99 as seconds.
    if (!IsDigits(list.GetValue("Interval"), 9)) return refuse("Interval", " の値は数でなければなりません");
    AnsiString scrambled = list.GetValue("POPPass");
    TSecret secret;
    // A POP password passes only if decoding and encoding it again gives back the same text.
    if (!scrambled.IsEmpty() && secret.Encode(secret.Decode(scrambled)) != scrambled)
        return refuse("POPPass", " の値が正しくありません");
    params = ReadAccountParams(&list);
    return true;
}

AnsiString TAccountSetFile::ImportAccount(const AnsiString& fileName, const AnsiString& accountsPath) {
    AccountParams params;
    if (!ReadAccountFile(fileName, params)) return AnsiString();
    AnsiString id = AddAccount(params);
    try {
        SaveToFile(accountsPath);
    } catch (const Exception&) {
        // Removing the new section keeps the accounts held in step with the file, which was not
        // replaced.
        DeleteAccount(id);
        InfoBox(AnsiString("アカウントファイルを保存できません。\r\n") + accountsPath);
        return AnsiString();
    }
    return id;
}

AnsiString TAccountSetFile::FormatInterval(double seconds) {
    // Only an exact 0 shows as "0"; any other value shows one decimal, so 0.04 becomes "0.0".
    if (seconds == 0) return "0";
    return Format("%1.1f", seconds);
}

int TAccountSetFile::IntervalFromText(const AnsiString& seconds) {
    // Goes through the shown form, so what is stored matches what the editor displays: "2.04"
    // becomes "2.0" and then 2000.
    double shown = StrToFloat(FormatInterval(StrToFloat(seconds)));
    // lround rather than a cast, since a product that lands just below a whole number would lose a
    // millisecond to truncation.
    return static_cast<int>(std::lround(shown * 1000));
}
