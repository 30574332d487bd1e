// The MIME parser, the bounce analysis and the code converters on the
// mails, bounces and texts of tests/fixtures, shaped as they come from
// real mailers and mail servers.
#include <gtest/gtest.h>

#include <string>

#include "Charcode.h"
#include "DeadMail.h"
#include "EUCJIS.h"
#include "MailEdit.h"
#include "Resources.h"
#include "TestSupport.h"

namespace {

std::string Fixture(const char* name) {
    const std::string bytes = ReadNative(std::string(CORVANE_FIXTURES) + "/" + name);
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

std::string ToStd(const Str& s) { return std::string(s.GetData(), static_cast<size_t>(s.Length())); }

// The converters from ISO-2022-JP drop a CR among the last two bytes of
// the text: a text ending in CR LF comes back ending in LF alone.
std::string LastLineEndAsFromJIS(std::string s) {
    if (s.size() >= 2 && s.compare(s.size() - 2, 2, "\r\n") == 0) s.erase(s.size() - 2, 1);
    return s;
}

// The bounce analysis with the formats the program carries.
std::string AnalyzeBounce(const char* name) {
    std::string_view data;
    EXPECT_TRUE(winres::FindResourceData("TEXT", "DEADMAIL", data));
    TStringList formats;
    formats.Text = AnsiString(data);
    TDeadMail dead(&formats);
    TStringList result;
    dead.AnalyzeMailFile((std::string(CORVANE_FIXTURES) + "/" + name).c_str(), &result);
    return result.Text.Get().std();
}

}  // namespace

// ---- One Japanese text in Shift_JIS, ISO-2022-JP and EUC-JP ----

TEST(TextTriple, EachCodeIsDetectedAndConvertsToTheShiftJISText) {
    const std::string sjis = Fixture("japanese_sjis.txt");
    const std::string jis = Fixture("japanese_jis.txt");
    const std::string euc = Fixture("japanese_euc.txt");
    const std::string fromJIS = LastLineEndAsFromJIS(sjis);
    TCharcode code;
    EXPECT_EQ(code.DetectCode(sjis), TCharcode::CODE_SJIS);
    EXPECT_EQ(code.DetectCode(jis), TCharcode::CODE_JIS);
    EXPECT_EQ(code.DetectCode(euc), TCharcode::CODE_EUC);
    EXPECT_EQ(Hex(code.ToSJIS(jis).std()), Hex(fromJIS));
    EXPECT_EQ(Hex(code.ToSJIS(euc).std()), Hex(sjis));
    EXPECT_EQ(Hex(code.ToSJIS(sjis).std()), Hex(sjis));
    EXPECT_EQ(Hex(code.JISToSJIS(jis).std()), Hex(fromJIS));
    EXPECT_EQ(Hex(code.EUCToSJIS(euc).std()), Hex(sjis));
    // The way out: Shift_JIS to the ISO-2022-JP a mail carries.
    EXPECT_EQ(Hex(code.SJISToJIS(sjis).std()), Hex(jis));
    EXPECT_FALSE(code.IsSingleByteText(sjis));
}

TEST(TextTriple, TheStrConverterAgrees) {
    const std::string sjis = Fixture("japanese_sjis.txt");
    const std::string jis = Fixture("japanese_jis.txt");
    const std::string euc = Fixture("japanese_euc.txt");
    const std::string fromJIS = LastLineEndAsFromJIS(sjis);
    EXPECT_EQ(Hex(ToStd(_ToSJIS(Str(jis.c_str())))), Hex(fromJIS));
    EXPECT_EQ(Hex(ToStd(_ToSJIS(Str(euc.c_str())))), Hex(sjis));
    EXPECT_EQ(Hex(ToStd(_ToSJIS(Str(sjis.c_str())))), Hex(sjis));
    EXPECT_EQ(Hex(ToStd(_JISToSJIS(Str(jis.c_str())))), Hex(fromJIS));
    EXPECT_EQ(Hex(ToStd(_EUCToSJIS(Str(euc.c_str())))), Hex(sjis));
    // The buffer form: the count alone, then the text in a buffer just big
    // enough, then a buffer one byte short.
    const int n = _EUCToSJISBuffer(nullptr, euc.c_str(), 0);
    ASSERT_EQ(n, static_cast<int>(sjis.size()));
    std::string buffer(static_cast<size_t>(n) + 1, '\xFF');
    EXPECT_EQ(_EUCToSJISBuffer(buffer.data(), euc.c_str(), n + 1), n);
    EXPECT_EQ(Hex(buffer.substr(0, static_cast<size_t>(n))), Hex(sjis));
    EXPECT_EQ(buffer[static_cast<size_t>(n)], '\0');
    EXPECT_EQ(_EUCToSJISBuffer(buffer.data(), euc.c_str(), n), -1);
}

// ---- Mails ----

TEST(MailFixtures, MultipartFromAJapaneseMailer) {
    const AnsiString mail = Fixture("mail_multipart_iso2022jp.eml");
    TMailEdit edit;
    const AnsiString header = edit.GetHeader(mail);
    EXPECT_TRUE(edit.IsMultipart(mail));
    EXPECT_EQ(edit.GetBoundary(mail).std(), "------------080904010203040506070809");
    EXPECT_EQ(edit.GetPartCount(mail), 3);
    EXPECT_EQ(edit.DecodeHeaderWord(edit.GetHeaderField(header, "Subject")).std(), "会議資料の送付（第２会議室）");
    EXPECT_EQ(edit.DecodeHeaderWord(edit.GetHeaderField(header, "From")).std(), "山田太郎 <yamada@example.co.jp>");
    EXPECT_EQ(edit.GetMailAddress(edit.GetHeaderField(header, "To")).std(), "suzuki@example.jp");
    EXPECT_EQ(edit.GetHeaderField(header, "Date").std(), "Tue, 15 Jan 2008 09:30:12 +0900");
    // The Received field's continuation lines are joined by one blank.
    EXPECT_EQ(edit.GetHeaderField(header, "Received").std(),
              "from mail.example.co.jp (mail.example.co.jp [192.0.2.10]) by mx.example.jp (Postfix) with ESMTP id "
              "4F1A2B3C4D for <suzuki@example.jp>; Tue, 15 Jan 2008 09:30:14 +0900 (JST)");
    EXPECT_EQ(edit.ToSJIS(edit.GetTextBody(mail)).std(),
              "鈴木様\r\n\r\nお世話になっております。山田です。\r\n来週の会議資料を添付いたします。\r\n"
              "ご確認のほど、よろしくお願いいたします。\r\n\r\n山田太郎\n");
    const AnsiString boundary = edit.GetBoundary(mail);
    EXPECT_EQ(edit.GetHeaderField(edit.GetPart(mail, boundary, 1), "Content-Transfer-Encoding"), "base64");
    EXPECT_EQ(edit.GetPart(mail, boundary, 3), "");

    TempDir dir;
    // The base64 attachment, under its name in an encoded word.
    const AnsiString binary = edit.SaveAttachments(mail, AnsiString(dir.path() + "/"), 1);
    EXPECT_EQ(binary.SubString(binary.Length() - 8, 9).std(), "/資料.bin");
    EXPECT_EQ(Hex(ReadFile(binary.std())), Hex(Fixture("mail_multipart_attachment.bin")));
    // The quoted-printable one is kept as it came (only its code converted).
    const AnsiString memo = edit.SaveAttachments(mail, AnsiString(dir.path() + "/"), 2);
    EXPECT_EQ(memo.SubString(memo.Length() - 8, 9).std(), "/memo.txt");
    EXPECT_EQ(ReadFile(memo.std()),
              "Agenda for the meeting on 2008-01-21:=0D\r\n"
              "1. Budget review =E2=80=93 draft=20\r\n"
              "2. Schedule of the next quarter, with a line that is long enough to be wr=\r\n"
              "apped by the encoder\r\n");
    // The text part names no file.
    EXPECT_EQ(edit.SaveAttachments(mail, AnsiString(dir.path() + "/"), 0), "");
}

TEST(MailFixtures, SinglePartQuotedPrintable) {
    const AnsiString mail = Fixture("mail_quoted_printable.eml");
    TMailEdit edit;
    const AnsiString header = edit.GetHeader(mail);
    EXPECT_FALSE(edit.IsMultipart(mail));
    EXPECT_EQ(edit.GetPartCount(mail), 0);
    // A continuation line starting with a tab.
    const AnsiString type = edit.GetHeaderField(header, "Content-Type");
    EXPECT_EQ(type, "text/plain; charset=\"iso-8859-1\"");
    EXPECT_EQ(edit.GetParam(type, "charset"), "iso-8859-1");
    EXPECT_EQ(edit.GetParam(type, ""), "text/plain");
    EXPECT_EQ(edit.GetHeaderField(header, "Content-Transfer-Encoding"), "quoted-printable");
    EXPECT_EQ(edit.GetMailAddress(edit.GetHeaderField(header, "From")), "john@example.com");
    EXPECT_EQ(edit.DecodeHeaderWord(edit.GetHeaderField(header, "Subject")).std(), "Re: your order");
    // The body is the mail's body, byte for byte (no decoding).
    const AnsiString body = edit.GetTextBody(mail);
    EXPECT_EQ(body, edit.GetBody(mail));
    EXPECT_EQ(body.SubString(1, 26), "Dear Mr. Tanaka,=0D\r\n=0D\r\n");
    EXPECT_EQ(edit.ToSJIS(body), body);  // plain ASCII stays as it is
}

TEST(MailFixtures, SubjectInSeveralFoldedEncodedWords) {
    const AnsiString mail = Fixture("mail_subject_words.eml");
    TMailEdit edit;
    const AnsiString header = edit.GetHeader(mail);
    EXPECT_EQ(edit.DecodeHeaderWord(edit.GetHeaderField(header, "Subject")).std(), "【重要】システムメンテナンスのお知らせ");
    const AnsiString from = edit.DecodeHeaderWord(edit.GetHeaderField(header, "From"));
    EXPECT_EQ(from, "株式会社サンプル　サポート <support@example.co.jp>");
    EXPECT_EQ(edit.GetMailAddress(from), "support@example.co.jp");
    EXPECT_EQ(edit.ToSJIS(edit.GetTextBody(mail)).std(), "1月20日（日）午前2時から午前5時まで、サービスを停止いたします。\n");
}

// ---- Bounces ----

TEST(BounceFixtures, FailedRecipientsOfEachShape) {
    struct Case {
        const char* file;
        const char* addresses;
    } cases[] = {
        // qmail: each "<address>:" line and the remote host's words about it.
        {"bounce_qmail.eml", "taro@example.org\r\nhanako@example.org\r\n"},
        // sendmail's report: the permanent fatal errors, not the transcript.
        {"bounce_sendmail.eml", "goro@example.ad.jp\r\nrokuro@example.ad.jp\r\n"},
        // A Japanese ISP's bounce with its explanation in ISO-2022-JP.
        {"bounce_jp_isp.eml", "saburo@example.ne.jp\r\nshiro@example.ne.jp\r\n"},
        // A delivery status notification matches no format: the first
        // address in the text.
        {"bounce_dsn.eml", "nobody@example.net\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(AnalyzeBounce(c.file), c.addresses) << c.file;
}
