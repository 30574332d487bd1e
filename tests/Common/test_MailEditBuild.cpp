// Building mail text with TMailEdit: header, date, boundary, encoded words,
// the text part, attachment parts and the multipart body.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <regex>
#include <string>

#include "FileSystem.h"
#include "IconvTest.h"
#include "MailComposition.h"
#include "MailEdit.h"
#include "MailTestSupport.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace {

// The head every text part begins with. The expected parts below are this head followed by the
// converted body.
const std::string TEXT_PART_HEAD =
    "Content-Type: text/plain; charset=\"iso-2022-jp\"; format=flowed\r\n"
    "Content-Transfer-Encoding: 7bit\r\n"
    "\r\n";

// A TDateTime from a date and a time of day, with zero milliseconds.
TDateTime At(int y, int m, int d, int hh, int nn, int ss) { return EncodeDate(y, m, d) + EncodeTime(hh, nn, ss, 0); }

// The bytes inside "=?iso-2022-jp?B?...?=".
std::string WordBytes(const std::string& word) {
    // Checks the "=?iso-2022-jp?B?" prefix and the "?=" suffix, then decodes the base64 between
    // them by hand. This way the test does not rely on TMailEdit's own decoder.
    const std::string head = "=?iso-2022-jp?B?";
    EXPECT_EQ(word.substr(0, head.size()), head) << word;
    EXPECT_EQ(word.substr(word.size() - 2), "?=") << word;
    std::string b64 = word.substr(head.size(), word.size() - head.size() - 2);
    // Decoded without the string codec's conversion.
    std::string out;
    int bits = 0;
    unsigned value = 0;
    for (char c : b64) {
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        // strchr also finds the alphabet's terminating NUL, so c == '\0' must be refused
        // explicitly. Characters not in the alphabet, such as the '=' padding, are skipped.
        const char* p = std::strchr(alphabet, c);
        if (!p || c == '\0') continue;
        // Each character adds 6 bits, and the mask keeps the value to 24 bits. As soon as 8 bits
        // are waiting, the top 8 are emitted. For "Gy": G=6 and y=50 give 434 with 12 bits; 434 >>
        // 4 = 27, which is the byte 0x1B.
        value = ((value << 6) | static_cast<unsigned>(p - alphabet)) & 0xFFFFFFu;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((value >> bits) & 0xFF);
        }
    }
    return out;
}

// Gives each test a temporary folder. Write puts a file there and returns its path, failing the
// test if the write fails.
class MailEditFiles : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& data) {
        std::string path = dir_.file(name);
        EXPECT_TRUE(winfs::WriteWholeFile(path, data));
        return path;
    }
    TempDir dir_;
};

}  // namespace

// ------------------------------------------------------------------ date

TEST(MailEditDate, RFC822DateInJapanTime) {
    // Fixes the local zone for this scope so the offset is +0900.
    ZoneGuard zone("Asia/Tokyo");
    TMailEdit me;
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"2026/12/05 07:22:02", "Sat, 05 Dec 2026 07:22:02 +0900"},
        {"2024/01/07 00:00:00", "Sun, 07 Jan 2024 00:00:00 +0900"},
        {"2000/02/29 23:59:59", "Tue, 29 Feb 2000 23:59:59 +0900"},
        {"1999/12/31 12:00:00", "Fri, 31 Dec 1999 12:00:00 +0900"},
        {"2025/06/02 09:05:00", "Mon, 02 Jun 2025 09:05:00 +0900"},
        {"2025/09/03 18:30:45", "Wed, 03 Sep 2025 18:30:45 +0900"},
        {"2025/10/16 01:02:03", "Thu, 16 Oct 2025 01:02:03 +0900"},
    };
    // Each output is the weekday, a two-digit day, the English month abbreviation, the year, the
    // time and the numeric offset.
    for (const Case& c : cases) EXPECT_EQ(me.GetRFC822Date(c.in), c.out) << c.in;
}

// The offset is taken for the given date, not for the present. New York gives -0500 in January and
// -0400 in July. Half-hour zones come out as +0530 and -0330.
TEST(MailEditDate, ZoneIsTheLocalOffsetAtThatTime) {
    TMailEdit me;
    struct Case {
        const char* zone;
        const char* in;
        const char* out;
    } cases[] = {
        {"UTC", "2026/12/05 07:22:02", "Sat, 05 Dec 2026 07:22:02 +0000"},
        {"America/New_York", "2026/01/15 10:00:00", "Thu, 15 Jan 2026 10:00:00 -0500"},
        {"America/New_York", "2026/07/15 10:00:00", "Wed, 15 Jul 2026 10:00:00 -0400"},
        {"Asia/Kolkata", "2026/03/01 08:00:00", "Sun, 01 Mar 2026 08:00:00 +0530"},
        {"America/St_Johns", "2026/01/02 08:00:00", "Fri, 02 Jan 2026 08:00:00 -0330"},
        {"Europe/Berlin", "2026/08/01 12:00:00", "Sat, 01 Aug 2026 12:00:00 +0200"},
    };
    for (const Case& c : cases) {
        ZoneGuard zone(c.zone);
        EXPECT_EQ(me.GetRFC822Date(c.in), c.out) << c.zone;
    }
}

// The clock is fixed, so the fallback to the current time is predictable. A wrong month or day, a
// two-digit year, hour 25, dashes and a trailing blank all give that fixed time.
TEST(MailEditDate, TextThatIsNoDateGivesTheCurrentTime) {
    ZoneGuard zone("Asia/Tokyo");
    ClockGuard clock(At(2026, 12, 5, 7, 22, 2));
    TMailEdit me;
    for (const char* bad : {"", "2026/13/01 00:00:00", "2026/02/30 10:00:00", "26/12/05 07:22:02",
                            "2026/12/05 25:00:00", "2026-12-05 07:22:02", "2026/12/05 07:22:02 "}) {
        EXPECT_EQ(me.GetRFC822Date(bad), "Sat, 05 Dec 2026 07:22:02 +0900") << bad;
    }
}

// ---------------------------------------------------------------- header

TEST(MailEditHeader, SinglePartHeaderLines) {
    ZoneGuard zone("Asia/Tokyo");
    TMailEdit me;
    TStringList body, header;
    body.Text = "本文";
    // The header field values are passed in as given: the Japanese names and subject are written
    // unencoded here.
    me.CreateHeader("2026/12/05 07:22:02", "差出人<from@example.com>", "グループ", "件名", "Corvane 1.0", false, &body,
                    &header);
    EXPECT_EQ(header.Text,
              "Date: Sat, 05 Dec 2026 07:22:02 +0900\r\n"
              "From: 差出人<from@example.com>\r\n"
              "To: グループ\r\n"
              "Subject: 件名\r\n"
              "X-Mailer: Corvane 1.0\r\n"
              "MIME-Version: 1.0\r\n"
              "Content-Type: text/plain; charset=\"iso-2022-jp\"\r\n");
}

TEST(MailEditHeader, MultipartHeaderCarriesABoundary) {
    TMailEdit me;
    TStringList body, header;
    body.Text = "text";
    // The "old line" added beforehand is gone afterwards: seven lines means CreateHeader replaces
    // the list rather than appending to it.
    header.Add("old line");
    me.CreateHeader("2026/12/05 07:22:02", "a", "b", "c", "d", true, &body, &header);
    ASSERT_EQ(header.Count, 7);
    const std::string line = header.Strings[6].Get().std();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m,
                                 std::regex("Content-Type: multipart/mixed; boundary=\"(==============_PART_"
                                            "[A-Za-z0-9]{14})\"")))
        << line;
    // A 20-character fixed prefix (14 '=' and "_PART_") plus 14 drawn characters gives 34.
    EXPECT_EQ(m[1].str().size(), 34u);
    EXPECT_EQ(me.GetBoundary(header.Text), m[1].str().c_str());
}

TEST(MailEditHeader, BoundariesOfOneSecondAreEqualAndAvoidTheText) {
    // Two builders within the same fixed clock second draw the same boundary.
    ClockGuard clock(At(2026, 12, 5, 7, 22, 2));
    AnsiString first = TMailEdit().MakeBoundary("");
    AnsiString second = TMailEdit().MakeBoundary("");
    EXPECT_EQ(first, second);

    // The first draw of this second occurs in the text: the next one is taken.
    const AnsiString drawn = first.SubString(21, 14);
    const AnsiString text = "body " + drawn + " more";
    // The text contains the first draw, so a different boundary is expected. Its drawn part must
    // not occur in the text, and the prefix stays the same.
    AnsiString avoided = TMailEdit().MakeBoundary(text);
    EXPECT_NE(avoided, first);
    EXPECT_EQ(text.Pos(avoided.SubString(21, 14)), 0);
    EXPECT_EQ(avoided.SubString(1, 20), "==============_PART_");
}

TEST(MailEditHeader, Delimiters) {
    TMailEdit me;
    // A delimiter starts with CRLF and "--". The closing one also ends the boundary with "--".
    EXPECT_EQ(me.MakeDelimiter("B", false), "\r\n--B\r\n");
    EXPECT_EQ(me.MakeDelimiter("B", true), "\r\n--B--\r\n");
    EXPECT_EQ(me.GetCharset("anything"), "iso-2022-jp");
}

// --------------------------------------------------------- encoded words

TEST(MailEditWords, PlainAsciiStaysAsItIs) {
    TMailEdit me;
    // "a=?b?=c" looks like the start of an encoded word but is still left as it is, since it is
    // all ASCII.
    for (const char* s : {"", "Hello World", "report-2026.pdf", "a=?b?=c"}) {
        EXPECT_EQ(me.EncodeHeaderWord(s), s);
        EXPECT_EQ(me.EncodeDisplayName(s), s);
    }
}

TEST(MailEditWords, JapaneseBecomesOneISO2022JPWord) {
    TMailEdit me;
    EXPECT_EQ(me.EncodeHeaderWord("漢"), "=?iso-2022-jp?B?GyRCNEEbKEI=?=");
    // The same bytes as other mail programs write for this name.
    EXPECT_EQ(me.EncodeDisplayName("山田 太郎"), "=?iso-2022-jp?B?GyRCOzNFRBsoQiAbJEJCQE86GyhC?=");
    // Text that ends in ASCII still gets ESC ( B appended.
    EXPECT_EQ(Hex(WordBytes(me.EncodeHeaderWord("A漢B").std())),
              Hex("A" + KANJI_IN + "4A" + KANJI_OUT + "B" + KANJI_OUT));
    // A long text is one long word: nothing is split or folded.
    std::string longText;
    // 40 copies of a two-character subject. The single word must hold no blank, CR or LF, and
    // decoding it must give the text back.
    for (int i = 0; i < 40; ++i) longText += "件名";
    std::string word = me.EncodeHeaderWord(longText.c_str()).std();
    EXPECT_EQ(word.find_first_of(" \r\n"), std::string::npos);
    EXPECT_EQ(me.DecodeHeaderWord(word.c_str()), longText.c_str());
}

TEST(MailEditWords, LineBreaksAndControlBytesNeverReachTheHeader) {
    TMailEdit me;
    EXPECT_EQ(me.EncodeHeaderWord("Hello\r\nBcc: victim@example.com"), "HelloBcc: victim@example.com");
    EXPECT_EQ(me.EncodeDisplayName("Evil\n<x@example.com>"), "Evil<x@example.com>");
    // The length 8 keeps the embedded NUL in the string. Tab, DEL, NUL and ESC are all dropped,
    // leaving "abcd".
    EXPECT_EQ(me.EncodeHeaderWord(std::string("a\tb\x7F" "c\0d\x1B", 8)), "abcd");
    EXPECT_EQ(me.EncodeHeaderWord("\r\n"), "");

    // The CRLF is removed before encoding: neither the word nor its decoded bytes contain CR or
    // LF, and the decoded text runs straight on into "Bcc: ...".
    std::string word = me.EncodeHeaderWord("件名\r\nBcc: victim@example.com").std();
    EXPECT_EQ(word.find_first_of("\r\n"), std::string::npos);
    std::string bytes = WordBytes(word);
    EXPECT_EQ(bytes.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(me.DecodeHeaderWord(word.c_str()), "件名Bcc: victim@example.com");
}

TEST(MailEditWords, HalfWidthKanaAreEncodedAsFullWidth) {
    TMailEdit me;
    struct Case {
        const char* in;
        const char* shown;
    } cases[] = {
        {"ｱｲｳ", "アイウ"},
        {"ｶﾞｯｺｳ", "ガッコウ"},
        {"ﾊﾟｰﾃｨｰ 案内", "パーティー 案内"},
        {"ｳﾞｧ", "ヴァ"},
    };
    for (const Case& c : cases) {
        // Both encoders are checked. Every decoded byte must be 7-bit, and decoding must give the
        // full-width forms, including voiced pairs such as ｶﾞ as ガ.
        for (const AnsiString& word : {me.EncodeHeaderWord(c.in), me.EncodeDisplayName(c.in)}) {
            std::string bytes = WordBytes(word.std());
            for (unsigned char b : bytes) ASSERT_LT(b, 0x80) << c.in;
            EXPECT_EQ(me.DecodeHeaderWord(word), c.shown);
        }
    }
}

// ------------------------------------------------------------- text part

TEST(MailEditTextPart, BodyInJISAlwaysEndsInASCII) {
    TMailEdit me;
    // Ends in a kanji: ESC ( B is appended.
    EXPECT_EQ(Hex(me.CreateTextPart("本文").std()), Hex(TEXT_PART_HEAD + KANJI_IN + "K\\J8" + KANJI_OUT));
    // Ends in ASCII: nothing added.
    EXPECT_EQ(Hex(me.CreateTextPart("本文\r\n").std()),
              Hex(TEXT_PART_HEAD + KANJI_IN + "K\\J8" + KANJI_OUT + "\r\n"));
    EXPECT_EQ(me.CreateTextPart("plain\r\n"), (TEXT_PART_HEAD + "plain\r\n").c_str());
    EXPECT_EQ(me.CreateTextPart(""), TEXT_PART_HEAD.c_str());
}

// ISO-2022-JP has no half-width kana: in the text part and in a single-part
// body they go as their full-width forms, and bytes that are no character
// at all as "?", so the body stays pure 7-bit ISO-2022-JP (iconv's form of
// the full-width text).
TEST(MailEditTextPart, HalfWidthKanaInTheBodyGoAsFullWidth) {
    TMailEdit me;
    struct Case {
        const char* body;
        const char* sent;  // the Shift_JIS text that goes out
    } cases[] = {
        {"ｱ", "ア"},
        {"ｶﾞｯｺｳ\r\n", "ガッコウ\r\n"},
        {"ﾊﾟｰﾃｨｰ 案内ﾍﾟｰｼﾞ", "パーティー 案内ページ"},
        {"本文｡｢ｶｷ｣､･\r\nｳﾞｧ end", "本文。「カキ」、・\r\nヴァ end"},
        {"a\x80" "b\xFD\xFF", "a?b??"},
        {"ﾟﾞｱﾟ", "゜゛ア゜"},
        // A lead byte without its trail at the end, and clean text as it is.
        {"漢字\x8A", "漢字?"},
        {"漢字 text\r\n", "漢字 text\r\n"},
    };
    // A single-part mail whose body "old" SetTextBody replaces. Its header lines must come back
    // unchanged.
    const AnsiString single = "Subject: x\r\nContent-Type: text/plain; charset=\"iso-2022-jp\"\r\n\r\nold";
    for (const Case& c : cases) {
        // The expected bytes are iconv's ISO-2022-JP form of the full-width Shift_JIS text, so the
        // test does not hand-write any JIS sequences.
        const std::string jis = IconvOrThrow("ISO-2022-JP", "CP932", c.sent);
        const std::string part = me.CreateTextPart(c.body).std();
        EXPECT_EQ(Hex(part), Hex(TEXT_PART_HEAD + jis)) << c.sent;
        const std::string mail = me.SetTextBody(single, c.body).std();
        EXPECT_EQ(Hex(mail), Hex("Subject: x\r\nContent-Type: text/plain; charset=\"iso-2022-jp\"\r\n\r\n" + jis))
            << c.sent;
        // Neither the text part nor the single-part mail may hold a byte of 0x80 or more.
        for (unsigned char b : part + mail) ASSERT_LT(b, 0x80) << c.sent;
    }
    // ｶﾞ as ESC $ B %, ESC ( B.
    EXPECT_EQ(Hex(me.CreateTextPart("ｶﾞ").std()), Hex(TEXT_PART_HEAD + KANJI_IN + "%," + KANJI_OUT));
    // Bodies about the size where a body stops being converted aside and is
    // measured first: the same text part either way.
    for (size_t size : {size_t(65000), size_t(65536), size_t(66000)}) {
        std::string body, sent;
        while (body.size() + 20 <= size) {
            body += "ﾃｽﾄ本文 text\r\n";
            sent += "テスト本文 text\r\n";
        }
        body += "漢字";
        sent += "漢字";
        EXPECT_EQ(me.CreateTextPart(body).std(), TEXT_PART_HEAD + IconvOrThrow("ISO-2022-JP", "CP932", sent)) << size;
        // Drops the last two bytes (字) and ends the body in CRLF, so that EncodeTextBody is
        // checked on text that ends in ASCII.
        body.resize(body.size() - 2);
        sent.resize(sent.size() - 2);
        body += "\r\n";
        sent += "\r\n";
        EXPECT_EQ(me.EncodeTextBody(body).std(), IconvOrThrow("ISO-2022-JP", "CP932", sent)) << size;
    }
}

// ------------------------------------------------------- attachment part

TEST_F(MailEditFiles, TransferEncodingByContent) {
    // 7bit is expected for pure ASCII with no line over 998 bytes, for LF-only lines and for an
    // empty file. A tab, Shift_JIS text, a NUL or a 999-byte line (even an unterminated last one)
    // give base64. A lone CR splits the 998-byte runs, so cr998.txt stays 7bit.
    TMailEdit me;
    struct Case {
        const char* name;
        std::string data;
        int encoding;
    } cases[] = {
        {"ascii.txt", "line one\r\nline two\r\n", TMailEdit::ENC_7BIT},
        {"lf.txt", "a\nb\n", TMailEdit::ENC_7BIT},
        {"empty.txt", "", TMailEdit::ENC_7BIT},
        {"tab.txt", "a\tb\r\n", TMailEdit::ENC_BASE64},
        {"sjis.txt", "日本語\r\n", TMailEdit::ENC_BASE64},
        {"nul.bin", std::string("ab\0cd", 5), TMailEdit::ENC_BASE64},
        {"line998.txt", std::string(998, 'x') + "\r\nshort\r\n", TMailEdit::ENC_7BIT},
        {"line999.txt", "short\r\n" + std::string(999, 'x') + "\r\n", TMailEdit::ENC_BASE64},
        {"last999.txt", "short\n" + std::string(999, 'x'), TMailEdit::ENC_BASE64},
        {"cr998.txt", std::string(998, 'x') + "\r" + std::string(998, 'y'), TMailEdit::ENC_7BIT},
    };
    for (const Case& c : cases) EXPECT_EQ(me.GetTransferEncoding(Write(c.name, c.data).c_str()), c.encoding) << c.name;
    // A file that cannot be read is given 7bit rather than an error.
    EXPECT_EQ(me.GetTransferEncoding(dir_.file("missing.txt").c_str()), TMailEdit::ENC_7BIT);
}

TEST_F(MailEditFiles, SevenBitAttachmentKeepsItsPlainName) {
    TMailEdit me;
    // LF-only lines in a 7bit part come out with CRLF, and the last line, written without a break,
    // gets one.
    std::string path = Write("notes.txt", "line one\nline two");
    EXPECT_EQ(me.CreateAttachmentPart(path.c_str()),
              "Content-Type: application/octet-stream;\r\n"
              "\tname=\"notes.txt\"\r\n"
              "Content-Disposition: attachment;\r\n"
              "\tfilename=\"notes.txt\"\r\n"
              "Content-Transfer-Encoding: 7bit\r\n"
              "\r\n"
              "line one\r\n"
              "line two\r\n");
}

TEST_F(MailEditFiles, Base64AttachmentWithJapaneseName) {
    TMailEdit me;
    std::string data;
    // The values i*7 pass 0x80 and wrap as char, so the data holds non-ASCII bytes and must go as
    // base64.
    for (int i = 0; i < 100; ++i) data += static_cast<char>(i * 7);
    std::string path = Write("資料.bin", data);
    // A non-ASCII file name appears as the same encoded word in both name= and filename=.
    const std::string word = me.EncodeHeaderWord("資料.bin").std();
    EXPECT_EQ(me.CreateAttachmentPart(path.c_str()),
              ("Content-Type: application/octet-stream;\r\n"
               "\tname=\"" + word + "\"\r\n"
               "Content-Disposition: attachment;\r\n"
               "\tfilename=\"" + word + "\"\r\n"
               "Content-Transfer-Encoding: base64\r\n"
               "\r\n" + me.EncodeFileBase64(path.c_str()).std())
                  .c_str());
}

TEST_F(MailEditFiles, LongLineGoesAsBase64) {
    TMailEdit me;
    std::string data = std::string(2000, 'a') + "\r\n";
    std::string part = me.CreateAttachmentPart(Write("long.csv", data).c_str()).std();
    EXPECT_NE(part.find("Content-Transfer-Encoding: base64\r\n\r\n"), std::string::npos);
    // Every base64 line after the empty line must end in CRLF (the ASSERT) and hold at most 76
    // characters.
    size_t start = part.find("\r\n\r\n") + 4;
    std::string text = part.substr(start);
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        size_t end = text.find("\r\n", lineStart);
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end - lineStart, 76u);
        lineStart = end + 2;
    }
}

TEST_F(MailEditFiles, UnreadableAttachmentThrows) {
    TMailEdit me;
    // A missing file makes CreateAttachmentPart throw EFOpenError, whereas GetTransferEncoding
    // falls back to 7bit for the same file.
    EXPECT_THROW(me.CreateAttachmentPart(dir_.file("missing.txt").c_str()), EFOpenError);
}

// -------------------------------------------------------- multipart body

TEST_F(MailEditFiles, MultipartBodyLayout) {
    TMailEdit me;
    TStringList body, header, output, attachments;
    body.Text = "本文です。\r\n二行目";
    attachments.Add(Write("a.txt", "first\r\n").c_str());
    attachments.Add(Write("b.bin", std::string("\0\1\2", 3)).c_str());
    me.CreateHeader("2026/12/05 07:22:02", "f", "t", "s", "m", true, &body, &header);
    me.CreateMultipartBody(&header, &body, &output, &attachments);

    const AnsiString b = me.GetBoundary(header.Text);
    // The expected body is, for the text and for each attachment in list order, an opening
    // delimiter followed by that part, and then the closing delimiter.
    const AnsiString expected = me.MakeDelimiter(b, false) + me.CreateTextPart(body.Text) + me.MakeDelimiter(b, false) +
                                me.CreateAttachmentPart(attachments.Strings[0]) + me.MakeDelimiter(b, false) +
                                me.CreateAttachmentPart(attachments.Strings[1]) + me.MakeDelimiter(b, true);
    EXPECT_EQ(output.Text, expected);
    // The first line is empty because the first delimiter itself begins with CRLF.
    EXPECT_EQ(output.Strings[0].Get(), "");  // the body begins with an empty line
    EXPECT_EQ(Dialogs().Count(), 0u);

    // Header, an empty line and the body, which the test expects to read as three parts: the text
    // part and the two attachments.
    const AnsiString mail = header.Text + "\r\n" + output.Text;
    EXPECT_EQ(me.GetPartCount(mail), 3);
    EXPECT_EQ(me.FindDelimiter(mail, b, 4), 0);
}

// Called with an empty attachment list, CreateMultipartBody shows the internal-error dialog and
// still writes the text part and a closing delimiter.
TEST(MailEditMultipart, NoAttachmentsIsAnInternalError) {
    TMailEdit me;
    TStringList body, header, output, attachments;
    body.Text = "x";
    me.CreateHeader("2026/12/05 07:22:02", "f", "t", "s", "m", true, &body, &header);
    me.CreateMultipartBody(&header, &body, &output, &attachments);
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text,
              "内部エラー:TMailEdit::CreateMultipartBody Attachmentsが指定されていないのに呼び出された");
    EXPECT_EQ(Dialogs().Last().caption, "");
    EXPECT_EQ(Dialogs().Last().flags, MB_ICONINFORMATION);
    const AnsiString b = me.GetBoundary(header.Text);
    // TStringList's Text adds a CRLF after "x", so the text part is built from "x\r\n".
    EXPECT_EQ(output.Text, me.MakeDelimiter(b, false) + me.CreateTextPart("x\r\n") + me.MakeDelimiter(b, true));
}

// ------------------------------------------------------------ personal mail

// The personal mail of one recipient as the benchmarks compose it
// (bench/MailComposition.h, the send path's MIME work) from a stored
// multipart mail with a 6,000-byte attachment: encoded From and Subject
// (half-width kana in it), the date, the stored Content-Type and X-Mailer,
// and the recipient's text (name put in, kana widened) as the new text
// part. Header lines, an empty line and the body are pinned byte for byte
// (tests/fixtures/mail_personal_attachment.eml).
TEST(MailEditCompose, PersonalMailWithAnAttachmentByteForByte) {
    ZoneGuard zone("Asia/Tokyo");
    // The zone and clock are fixed, so the Date line and the boundary drawn in that second come
    // out the same on every run, which lets the result be compared with the stored file.
    ClockGuard clock(At(2026, 12, 5, 7, 22, 2));
    bench::Composition composition(1600, 6000);
    char sender[256], recipient[256];
    TStringList header, body;
    // Fills the addresses and the header and body of recipient 7. The test checks both addresses
    // before comparing the mail.
    composition.Fill(7, sender, recipient, &header, &body);
    EXPECT_STREQ(sender, "sender@example.com");
    EXPECT_STREQ(recipient, "rcpt7@example.com");
    const std::string sent = (header.Text + "\r\n" + body.Text).std();

    const std::string pinned = std::string(CORVANE_FIXTURES) + "/mail_personal_attachment.eml";
    std::string expected;
    ASSERT_TRUE(winfs::ReadWholeFile(pinned, expected)) << pinned;
    // The size is compared first. A content mismatch then reports the offset of the first
    // differing byte.
    EXPECT_EQ(sent.size(), expected.size());
    EXPECT_TRUE(sent == expected) << "differs from byte " << std::distance(
        expected.begin(), std::mismatch(expected.begin(), expected.end(), sent.begin(), sent.end()).first);
    // The whole composed mail must be 7-bit.
    for (unsigned char c : sent) ASSERT_LT(c, 0x80);
}
