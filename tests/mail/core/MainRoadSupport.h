// The mail program's main road outside the program: a data folder with
// accounts, members, a dead-address list and a stored mail, the log
// library loaded, the event loop pumped while the send engine works. Used
// by the end-to-end tests, by send_driver (the program the kill test runs
// and kills) and by the engine benchmark; none of it needs GoogleTest.
//
// Everything works on the folders of MainPaths, which the caller sets.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "Classes.h"

class TDocManager;

namespace road {

// The source tree (from this file's own path).
std::string SourceDir();

// Makes the program's System, Temp and Sound folders and copies the
// default "Tags.def" and "Envi.def" into the data folder. False when a
// folder or file cannot be made.
bool PrepareFolders();

// One sending account. SMTP and POP on the loopback address.
struct Account {
    int smtpPort = 25;
    bool auth = true;
    std::string user = "test";
    std::string password = "secret";
    bool popBeforeSmtp = false;
    int popPort = 110;
    std::string popUser = "test";
    std::string popPassword = "secret";
    int intervalMs = 0;
    bool plainTextLogin = false;  // passwords may go without TLS
    std::string fromAddress = "info@example.jp";
    std::string fromName = "山田商店";  // Shift_JIS at run time
};
// Adds the account to the data folder's "AccountList.dat" (kept accounts
// stay); its identifier, "" when the file cannot be written.
AnsiString AddAccount(const Account& account);

// One member: family and given name (Shift_JIS) and the first address.
struct Member {
    std::string sei;
    std::string mei;
    std::string mail;
};
// count members "m0001@example.jp", "m0002@example.jp"... with names of
// their own ("佐藤" / "会員1"...).
std::vector<Member> NumberedMembers(int count);
// Appends the members to the group's table in one write; false when the
// table cannot be written.
bool AddMembers(const AnsiString& group, const std::vector<Member>& members);

// Writes "DMList.lst" with these lines (CR LF each).
bool WriteDeadList(const std::vector<std::string>& lines);

// Stores a complete mail to the group (tags written with their names) in
// the send post through the store; its record identifier, -1 on failure.
int StoreMail(TDocManager* store, const AnsiString& account, const AnsiString& group, bool subGroup,
              const AnsiString& subject, const AnsiString& body, TStrings* attachments);

// Loads "Tallyrec.dll" from the build's folder of it; false with the
// reason in message.
bool LoadLogLibrary(const std::string& folder, std::string& message);
// The whole send log of a mail (GlobalID) from the data folder's store,
// one line per entry (the CR LF line ends dropped).
std::vector<std::string> ReadLog(const AnsiString& globalID);
// Adds a line under a group of its own to the data folder's log store so
// that the store file's last page (of the system's page size) has room
// bytes left; false when the store could not be written.
bool PadLogPage(long long room);

// The program's objects on the data folder MainPaths names, as the program
// makes them: its options (DM), its mail store (DocManager) and its send
// window (SendMail); deleted in the reverse order.
class ProgramObjects {
public:
    ProgramObjects();
    ~ProgramObjects();
    ProgramObjects(const ProgramObjects&) = delete;
    ProgramObjects& operator=(const ProgramObjects&) = delete;
};

// Runs the threads' handed-over work and the Qt events until done() is
// true or timeoutMs has passed; done()'s last answer.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs);

}  // namespace road
