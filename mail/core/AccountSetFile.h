// The sending accounts of the mail program: the data folder's
// "AccountList.dat", one section per account, named by the account's
// identifier (its creation time "yyyymmddhhnnss"). Also converts one account
// between its section and AccountParams, and reads and writes the one-account
// export file (extension "kxa": the section's lines without the header).
//
// The file holds the SMTP password as typed and the POP password scrambled;
// AccountList.dat and every export file are written owner-only (0600), and no
// value of an account is ever put into a message.
#pragma once
#include "SetFile.h"

struct AccountParams {
    AnsiString Name;
    AnsiString FromAddress;
    AnsiString FromName;
    AnsiString ReplyTo;
    AnsiString SMTP;
    AnsiString Authorization;  // "yes" or "no"
    AnsiString UserID;
    AnsiString Password;
    AnsiString PopBeforeSmtp;  // "yes" or "no"
    AnsiString POP;
    AnsiString POPUserID;
    AnsiString POPPass;  // in clear
    // "yes": the passwords may go over a connection without TLS (a server
    // that offers none); "no" otherwise. Stored under "PlainTextLogin",
    // after the other keys and only once it has been "yes", so the file of
    // an account that never allowed it keeps its lines as they were.
    AnsiString PlainTextLogin = "no";
    int SMTPPort = 25;
    int POPPort = 110;
    int Interval = 0;  // milliseconds
};

class TAccountSetFile : public TSetFile {
public:
    TAccountSetFile();
    ~TAccountSetFile() override;
    AnsiString ClassName() const override { return "TAccountSetFile"; }

    // The current local time as "yyyymmddhhnnss".
    AnsiString CreateNewID();
    // Adds a section for the account and returns its identifier: the
    // current time, or the next second that no account holds yet (no
    // account is ever overwritten).
    AnsiString AddAccount(const AccountParams& params);
    // Sets every key of that account's section (created when missing).
    void WriteAccountParams(const AnsiString& id, const AccountParams& params);
    // The account held by one section's list (any order of keys).
    AccountParams ReadAccountParams(TNameValueList* list);
    // The account of that identifier (the defaults for an absent one).
    AccountParams GetAccount(const AnsiString& id);
    // One value as the account has it: POPPass in clear, the ports and the
    // interval defaulted when empty, the interval in milliseconds.
    AnsiString GetValue(const AnsiString& id, const AnsiString& key);
    bool DeleteAccount(const AnsiString& id);

    // Writes the accounts owner-only (0600), aside and renamed in.
    // EFCreateError when the file cannot be written (it is then unchanged).
    void SaveToFile(const AnsiString& path);

    // Writes the lines of one account's section to an export file (0600).
    // False, after a message, when there is no such account or the file
    // cannot be written.
    bool ExportAccount(const AnsiString& id, const AnsiString& fileName);
    // Reads an export file and checks it field by field: every key once,
    // the names and addresses filled in, "yes"/"no", ports 1..65535, the
    // interval a number of milliseconds, a POP password as written. False,
    // after a message saying what is wrong (never a value), otherwise.
    bool ReadAccountFile(const AnsiString& fileName, AccountParams& params);
    // Reads an export file (as ReadAccountFile), adds it as a new account
    // and saves the accounts to accountsPath. The new identifier, or ""
    // when anything failed; the accounts (held and on disk) are then as
    // they were.
    AnsiString ImportAccount(const AnsiString& fileName, const AnsiString& accountsPath);

    // The interval as the account editor shows it: "0" for 0, otherwise
    // with one decimal ("1.5").
    static AnsiString FormatInterval(double seconds);
    // Milliseconds of an interval typed in seconds ("1.5" -> 1500), first
    // brought to one decimal as it is shown. EConvertError for text that is
    // no number.
    static int IntervalFromText(const AnsiString& seconds);

private:
    // The identifier of the time t + offset seconds.
    AnsiString IDAt(double t, int offset);
};
