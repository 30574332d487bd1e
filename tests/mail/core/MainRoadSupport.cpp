/*
 * Test helpers that prepare the mail program's data folder and drive it: they copy default
 * definition files, add an account pointing at local servers, write members, a dead-address list
 * and stored mail, and read or pad the tallyrec log "kx.log". Every path comes from MainPaths, so
 * it must be set before any helper runs. ProgramObjects builds the data module, document manager
 * and send-mail objects and deletes them in reverse order. PumpUntil runs queued thread calls and
 * Qt events while a test waits for a condition.
 */
#include "MainRoadSupport.h"

#include <QCoreApplication>
#include <unistd.h>
#include <chrono>

#include "AccountSetFile.h"
#include "DocManagerForm.h"
#include "Forms.h"
#include "FileDescriptors.h"
#include "FileSystem.h"
#include "MainPaths.h"
#include "MemberFields.h"
#include "SendMailForm.h"
#include "SysUtils.h"
#include "Tallyrec.h"
#include "Thread.h"
#include "UnitDM.h"
#include "UnitMM.h"
#include "UnitQDB.h"

namespace road {

// The build names the source tree (__FILE__ may be relative to the build
// folder, where a compiler cache rewrites paths).
std::string SourceDir() { return CORVANE_SOURCE_DIR; }

// Each folder is created only when Stat fails, and the first folder that can't be made stops with
// false; the two default files are then copied from the source tree into DataPath.
bool PrepareFolders() {
    for (const AnsiString& folder : {MainPaths->SystemPath, MainPaths->TempPath, MainPaths->SoundPath}) {
        struct stat st;
        if (!winfs::Stat(folder.std(), st) && !winfs::MakeFolder(folder.std(), 0755)) return false;
    }
    for (const char* name : {"Tags.def", "Envi.def"}) {
        std::string bytes;
        if (!winfs::ReadWholeFile(SourceDir() + "/data/default/" + name, bytes)) return false;
        if (!winfs::WriteWholeFile((MainPaths->DataPath + name).std(), bytes)) return false;
    }
    return true;
}

AnsiString AddAccount(const Account& a) {
    const AnsiString path = MainPaths->DataPath + "AccountList.dat";
    TAccountSetFile accounts;
    struct stat st;
    // Loading an existing list means the new account is appended; with no file the set starts
    // empty.
    if (winfs::Stat(path.std(), st)) accounts.LoadFromFile(path);
    AccountParams p;
    p.Name = "road";
    p.FromAddress = AnsiString(a.fromAddress);
    p.FromName = AnsiString(a.fromName);
    p.SMTP = "127.0.0.1";
    p.SMTPPort = a.smtpPort;
    p.Authorization = a.auth ? "yes" : "no";
    p.UserID = AnsiString(a.user);
    p.Password = AnsiString(a.password);
    p.PopBeforeSmtp = a.popBeforeSmtp ? "yes" : "no";
    p.POP = "127.0.0.1";
    p.POPPort = a.popPort;
    p.POPUserID = AnsiString(a.popUser);
    p.POPPass = AnsiString(a.popPassword);
    p.Interval = a.intervalMs;
    p.PlainTextLogin = a.plainTextLogin ? "yes" : "no";
    // An empty id is returned when saving throws, so callers can treat an empty result as failure.
    AnsiString id = accounts.AddAccount(p);
    try {
        accounts.SaveToFile(path);
    } catch (...) {
        return AnsiString();
    }
    return id;
}

std::vector<Member> NumberedMembers(int count) {
    static const char* const families[] = {"佐藤", "鈴木", "高橋", "田中", "伊藤", "渡辺", "山本"};
    std::vector<Member> members;
    members.reserve(static_cast<size_t>(count));
    for (int i = 1; i <= count; ++i) {
        char mail[32];
        std::snprintf(mail, sizeof mail, "m%04d@example.jp", i);
        members.push_back({families[i % 7], std::string("会員") + std::to_string(i), mail});
    }
    return members;
}

bool AddMembers(const AnsiString& group, const std::vector<Member>& members) {
    TMemberManager manager;
    TQuickDB table(manager.GetGroupFileName(group), manager.FieldDefs);
    TStringList values;
    for (const Member& m : members) {
        values.Clear();
        // All TMemberFields::Count slots are filled with empty strings first, so the indexed
        // writes below stay in range. A failed AddRecord returns at once, and records added before
        // it stay in the table.
        for (int i = 0; i < TMemberFields::Count; ++i) values.Add("");
        values.Strings[TMemberFields::Sei] = AnsiString(m.sei);
        values.Strings[TMemberFields::Mei] = AnsiString(m.mei);
        values.Strings[TMemberFields::Mail1] = AnsiString(m.mail);
        if (table.AddRecord(&values) < 0) return false;
    }
    return true;
}

bool WriteDeadList(const std::vector<std::string>& lines) {
    std::string text;
    // Each line ends in CRLF; an empty list writes an empty file.
    for (const std::string& line : lines) text += line + "\r\n";
    return winfs::WriteWholeFile((MainPaths->DataPath + "DMList.lst").std(), text);
}

int StoreMail(TDocManager* store, const AnsiString& account, const AnsiString& group, bool subGroup,
              const AnsiString& subject, const AnsiString& body, TStrings* attachments) {
    TStringList none;
    // The date and sender are fixed, and a null attachment list is replaced by an empty one.
    return store->AddMail(store->SendPostID, "2026/12/14 10:00:00", account, "山田商店", group, subGroup, "会員",
                          "", subject, body, attachments ? attachments : &none, 1);
}

bool LoadLogLibrary(const std::string& folder, std::string& message) { return LoadTallyrec(folder, message); }

bool PadLogPage(long long room) {
    struct stat st {};
    if (!winfs::Stat((MainPaths->DataPath + "kx.log").std(), st)) return false;
    const long long page = ::sysconf(_SC_PAGESIZE);
    // A record is "A", the group, the line and "$", joined by tabs, and a
    // line feed: 9 bytes around a line under the group "PAD".
    const long long overhead = 9;
    // Example: with a 4096-byte page, a 5000-byte log and room 100, left is 4096 - 904 = 3192 and
    // length is 3192 - 100 - 9 = 3083. The record then takes 3092 bytes, leaving the log 100 bytes
    // short of a page boundary. A negative length wraps to the next page.
    long long left = page - static_cast<long long>(st.st_size) % page;
    long long length = left - room - overhead;
    if (length < 0) length += page;
    int32_t h = tallyrec_Create(MainPaths->DataPath.c_str(), "kx.log");
    if (h == 0) return false;
    const bool added = tallyrec_AddLog(h, "PAD", std::string(static_cast<size_t>(length), 'x').c_str()) != 0;
    tallyrec_Delete(h);
    return added;
}

std::vector<std::string> ReadLog(const AnsiString& globalID) {
    std::vector<std::string> lines;
    int32_t h = tallyrec_Create(MainPaths->DataPath.c_str(), "kx.log");
    if (h == 0) return lines;
    // The buffer has three zero bytes beyond the reported size, and the copy stops at the first
    // zero. Lines split on CRLF, and a last piece without CRLF is still kept.
    std::string buf(tallyrec_GetLogSize(h, globalID.c_str()) + 3, '\0');
    if (tallyrec_GetLog(h, globalID.c_str(), &buf[0])) {
        std::string text(buf.c_str());
        size_t start = 0;
        for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
            lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        if (start < text.size()) lines.push_back(text.substr(start));
    }
    tallyrec_Delete(h);
    return lines;
}

ProgramObjects::ProgramObjects() {
    // DM has no owner, while the other two are owned by Application.
    DM = new TDM(nullptr);
    DocManager = new TDocManager(Application);
    SendMail = new TSendMail(Application);
}

ProgramObjects::~ProgramObjects() {
    delete SendMail;
    SendMail = nullptr;
    delete DocManager;
    DocManager = nullptr;
    delete DM;
    DM = nullptr;
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        // At the deadline the condition is checked once more, so it still counts if it became true
        // during the final pass.
        if (std::chrono::steady_clock::now() >= deadline) return done();
        CheckSynchronize(5);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

}  // namespace road
