// Bounce analysis: the DEADMAIL resource, the format table and the address
// collection of TDeadMail on returned mails.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DeadMail.h"
#include "FileSystem.h"
#include "Resources.h"
#include "TestSupport.h"

namespace {

// The formats as the program carries them.
void LoadResource(TStringList& lines) {
    // An ASSERT in a void helper returns only from the helper, so a missing resource leaves the
    // list empty and the caller goes on.
    std::string_view data;
    ASSERT_TRUE(winres::FindResourceData("TEXT", "DEADMAIL", data));
    lines.Text = AnsiString(data);
}

// The whole list as one text, each line ending in CRLF, as the expected results show.
std::string Lines(const TStrings& list) { return list.Text.Get().std(); }

class DeadMailFiles : public ::testing::Test {
protected:
    // Every fixture test starts from the formats as shipped. dead_ is built with a pointer to
    // resource_ and is declared after it, so it is destroyed first.
    void SetUp() override {
        LoadResource(resource_);
        dead_ = std::make_unique<TDeadMail>(&resource_);
    }
    // Writes a bounce with the subject and body lines and analyses it.
    std::string Analyze(const std::string& subject, const std::string& body) {
        // Writes a bounce with an empty Return-Path, a daemon sender and the given subject, then a
        // blank line and the body. The result is read back from the returned list.
        const std::string path = dir_.file("bounce.eml");
        EXPECT_TRUE(winfs::WriteWholeFile(path, "Return-Path: <>\r\nFrom: MAILER-DAEMON@example.com\r\nSubject: " + subject +
                                                    "\r\nTo: sender@example.com\r\n\r\n" + body));
        TStringList result;
        dead_->AnalyzeMailFile(path.c_str(), &result);
        return Lines(result);
    }

    TempDir dir_;
    TStringList resource_;
    std::unique_ptr<TDeadMail> dead_;
};

}  // namespace

TEST(DeadMailResource, TextAsShipped) {
    std::string_view data;
    ASSERT_TRUE(winres::FindResourceData("TEXT", "DEADMAIL", data));
    // The second lookup shows that type and name match in any letter case.
    EXPECT_TRUE(winres::FindResourceData("text", "deadmail", data));  // names ignore letter case
    EXPECT_FALSE(winres::FindResourceData("TEXT", "NOSUCH", data));
    ASSERT_TRUE(winres::FindResourceData("TEXT", "DEADMAIL", data));
    const std::string text(data);
    const std::string head =
        "//Dead Mail Formats\r\n"
        "\r\n"
        "//[ID]\r\n"
        "//subject=\"\"\r\n"
        "//from=\"\"\r\n"
        "//to=\"\"\r\n"
        "//mailexp=\"\"\r\n"
        "[0]\r\n"
        "subject=\"failure notice\"\r\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // The text must hold only printable ASCII, CR and LF.
    for (unsigned char c : text) ASSERT_TRUE(c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F));
}

TEST(DeadMailResource, FormatTable) {
    TStringList lines;
    LoadResource(lines);
    TDeadMail dead(&lines);
    // Each format has four fields: a subject, a from marker and a to marker that bound a part of
    // the body, and mailexp, the address pattern. The first format's from marker is empty.
    ASSERT_EQ(dead.GetFormatCount(), 7);
    struct Row {
        const char* subject;
        const char* from;
        const char* to;
        const char* mailexp;
    } rows[] = {
        {"failure notice", "", "--- Below this line is a copy of the message.", "<@>"},
        {"Nondeliverable mail", "------Transcript of session follows -------",
         "--- Below this line is a copy of the message.", "@"},
        {"Returned mail: see transcript for details", "   ----- The following addresses had permanent fatal errors -----",
         "   ----- Transcript of session follows -----", "<@>"},
        {"Returned mail: Unknown user", "----- Unsent reason follows -----", "----- Unsent message follows -----",
         "@... Unknown user"},
        {"Returned mail: User unknown", "   ----- The following addresses had permanent fatal errors -----",
         "   ----- Transcript of session follows -----", "<@>"},
        {"Returned mail: User unknown", "   ----- The following addresses had delivery problems -----",
         "   ----- Non-delivered information -----", "@"},
        {"Undeliverable message", "------- Failure Reasons  --------", "------- Returned Message --------", "@"},
    };
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(dead.GetFormat(i).subject, rows[i].subject) << i;
        EXPECT_EQ(dead.GetFormat(i).from, rows[i].from) << i;
        EXPECT_EQ(dead.GetFormat(i).to, rows[i].to) << i;
        EXPECT_EQ(dead.GetFormat(i).mailexp, rows[i].mailexp) << i;
    }
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST(DeadMailFormats, AtMostOneHundredAndMissingValues) {
    TStringList lines;
    // 105 sections, of which only indexes 0..99 are kept. A section without mailexp gives an empty
    // pattern.
    for (int i = 0; i < 105; ++i) {
        lines.Add("[" + AnsiString(i) + "]");
        lines.Add("subject=\"s" + AnsiString(i) + "\"");
    }
    TDeadMail dead(&lines);
    EXPECT_EQ(dead.GetFormatCount(), 100);
    EXPECT_EQ(dead.GetFormat(99).subject, "s99");
    EXPECT_EQ(dead.GetFormat(99).mailexp, "");
}

TEST(DeadMailPattern, ExtractByPattern) {
    TStringList none;
    TDeadMail dead(&none);
    struct Case {
        const char* line;
        const char* mailexp;
        const char* out;
    } cases[] = {
        {"<user@example.com>:", "<@>", "user@example.com"},
        {"  <a@b.c> and <d@e.f>", "<@>", "a@b.c"},
        {"user@example.com... Unknown user", "@... Unknown user", "user@example.com"},
        {"  user@example.com  ", "@", "  user@example.com  "},
        {"user@example.com", "<@>", ""},        // left part missing
        {"<user@example.com", "<@>", ""},       // right part missing
        {"> before <a@b.c", "<@>", ""},         // right part before the left one
        {"to: a@b.c", "to: @", "a@b.c"},        // empty right part: to the end of the line
        {"<>", "<@>", ""},
        {"a@b.c", "no at sign", ""},
    };
    // Per these cases, the text before and after "@" in mailexp marks the left and right ends. The
    // result lies between the first left part and the right part after it. An empty right part
    // runs to the end of the line, a pattern of just "@" returns the whole line, spaces and all,
    // and a pattern without "@" gives nothing.
    for (const Case& c : cases) EXPECT_EQ(dead.ExtractByPattern(c.line, c.mailexp), c.out) << c.line;
}

TEST_F(DeadMailFiles, FailureNotice) {
    EXPECT_EQ(Analyze("failure notice",
                      "Hi. This is the qmail-send program at example.com.\r\n"
                      "\r\n"
                      "<gone@example.org>:\r\n"
                      "Sorry, no mailbox here by that name.\r\n"
                      "<gone@example.org>:\r\n"
                      "<also@example.net>:\r\n"
                      "--- Below this line is a copy of the message.\r\n"
                      "\r\n"
                      "To: <late@example.com>\r\n"),
              "gone@example.org\r\nalso@example.net\r\n");
}

TEST_F(DeadMailFiles, UserUnknownCombinesBothFormats) {
    EXPECT_EQ(Analyze("Returned mail: User unknown",
                      "The original message was received at today\r\n"
                      "\r\n"
                      "   ----- The following addresses had permanent fatal errors -----\r\n"
                      "<one@example.com>\r\n"
                      "<two@example.com>\r\n"
                      "\r\n"
                      "   ----- Transcript of session follows -----\r\n"
                      "550 <one@example.com>... User unknown\r\n"),
              "one@example.com\r\ntwo@example.com\r\n");
    EXPECT_EQ(Analyze("Returned mail: User unknown",
                      "   ----- The following addresses had delivery problems -----\r\n"
                      "  three@example.com\r\n"
                      "   ----- Non-delivered information -----\r\n"
                      "four@example.com\r\n"),
              "  three@example.com\r\n");
}

TEST_F(DeadMailFiles, UnknownUserLines) {
    // The address after the to marker is not collected.
    EXPECT_EQ(Analyze("Returned mail: Unknown user",
                      "----- Unsent reason follows -----\r\n"
                      "who@example.com... Unknown user\r\n"
                      "----- Unsent message follows -----\r\n"
                      "other@example.com... Unknown user\r\n"),
              "who@example.com\r\n");
}

TEST_F(DeadMailFiles, BodyInJISIsReadAsShiftJIS) {
    // The body holds a JIS escape line before the address; the address is still found.
    EXPECT_EQ(Analyze("Undeliverable message",
                      "------- Failure Reasons  --------\r\n"
                      "\x1B$B08@h$,$\"$j$^$;$s\x1B(B\r\n"
                      "nobody@example.com\r\n"
                      "------- Returned Message --------\r\n"),
              "nobody@example.com\r\n");
}

TEST_F(DeadMailFiles, NoMatchingSubjectGivesTheFallback) {
    // With "Re: " in front, the subject matches no format. Only one address comes back, the first
    // in the body, taken from inside "<>". A line without brackets comes back whole, and
    // "user@localhost" gives nothing.
    EXPECT_EQ(Analyze("Re: failure notice",
                      "no address here\r\n"
                      "Contact: Postmaster <postmaster@example.com> for help\r\n"
                      "<gone@example.org>:\r\n"),
              "postmaster@example.com\r\n");
    EXPECT_EQ(Analyze("Delivery failed", "see user@example.com\r\n"), "see user@example.com\r\n");
    EXPECT_EQ(Analyze("Delivery failed", "nothing to see\r\nuser@localhost\r\n"), "");
}

TEST_F(DeadMailFiles, NoSubjectLeavesTheResultAlone) {
    const std::string path = dir_.file("nosubject.eml");
    // Without a Subject line, as with a missing file, the list keeps what it held and is not
    // cleared.
    ASSERT_TRUE(winfs::WriteWholeFile(path, "Return-Path: <>\r\nFrom: x@example.com\r\n\r\n<a@b.c>:\r\n"));
    TStringList result;
    result.Add("kept");
    dead_->AnalyzeMailFile(path.c_str(), &result);
    EXPECT_EQ(Lines(result), "kept\r\n");
    dead_->AnalyzeMailFile(dir_.file("missing.eml").c_str(), &result);
    EXPECT_EQ(Lines(result), "kept\r\n");
}
