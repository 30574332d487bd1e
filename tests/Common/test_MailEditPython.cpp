// An independent check of the mail text: mails that TMailEdit builds are
// read by Python's email package (policy=default), and mails that Python
// writes are taken apart by TMailEdit. Both sides must see the same values.
// The Python side is tests/support/mail_check.py, run by Debian's python3.
// Beside it, Node's WHATWG ISO-2022-JP decoder (tests/support/
// iso2022jp_decode.js), as browsers and the common mail readers read mail,
// reads every IBM extended character back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Charcode.h"
#include "FileSystem.h"
#include "IconvTest.h"
#include "MailEdit.h"
#include "MailTestSupport.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace {

const char PYTHON[] = "/usr/bin/python3";

const char SUBJECT[] = "日本語の件名です【テスト送信】";
const char LONG_SUBJECT[] = "日本語の件名です。これは長い件名で、一行に収まらないので折り返される長さがあります。";
const char FROM_NAME[] = "山田 太郎";
const char FROM_ADDR[] = "taro@example.com";
const char BODY[] = "こんにちは。\r\n本文の二行目です。ｶﾀｶﾅとﾊﾟﾋﾟﾌﾟｶﾞ｡\r\n\r\n漢字で終わる行";
// The body as a reader shows it: ISO-2022-JP carries the kana full width.
const char BODY_SHOWN[] = "こんにちは。\r\n本文の二行目です。カタカナとパピプガ。\r\n\r\n漢字で終わる行";
const char TEXT_FILE_NAME[] = "説明書.txt";
const char TEXT_FILE[] = "日本語のテキストファイル\r\n二行目、ｶﾀｶﾅもあります\r\n";
const char BINARY_FILE_NAME[] = "画像データ.bin";

std::string BinaryData() {
    std::string s;
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    for (int i = 0; i < 700; ++i) s += static_cast<char>((i * 37 + 11) & 0xFF);
    return s;
}

std::string ToHex(const std::string& s) {
    static const char digits[] = "0123456789abcdef";
    std::string r;
    for (unsigned char c : s) {
        r += digits[c >> 4];
        r += digits[c & 15];
    }
    return r;
}

std::string FromHex(const std::string& hex) { return Bytes(hex.c_str()); }

std::string Lf(std::string s) {
    std::string r;
    for (size_t i = 0; i < s.size(); ++i)
        if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) r += s[i];
    return r;
}

// Runs the checker with input on stdin; its standard output, or a failure.
std::string RunChecker(const TempDir& dir, const char* command, const std::string& input) {
    const std::string in = dir.file("checker.in"), out = dir.file("checker.out");
    EXPECT_TRUE(winfs::WriteWholeFile(in, input));
    const std::string script = std::string(CORVANE_SOURCE_DIR) + "/tests/support/mail_check.py";
    const std::string line = std::string(PYTHON) + " '" + script + "' " + command + " < '" + in + "' > '" + out + "'";
    const int rc = std::system(line.c_str());
    EXPECT_EQ(rc, 0) << line;
    return ReadFile(out);
}

// "key=hex" lines into key -> values (in order).
std::map<std::string, std::vector<std::string>> ParseValues(const std::string& text) {
    std::map<std::string, std::vector<std::string>> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        size_t eq = line.find('=');
        if (eq != std::string::npos) values[line.substr(0, eq)].push_back(FromHex(line.substr(eq + 1)));
    }
    return values;
}

class MailEditPython : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(std::system((std::string(PYTHON) + " -c 'import email' 2>/dev/null").c_str()), 0)
            << PYTHON << " with its email package is needed (scripts/setup-debian.sh installs it)";
    }
    std::string Write(const std::string& name, const std::string& data) {
        std::string path = dir_.file(name);
        EXPECT_TRUE(winfs::WriteWholeFile(path, data));
        return path;
    }
    // A mail as the mail store builds it: header lines, an empty line, the
    // multipart body with the text part and three attachments.
    AnsiString BuildStoredMail(TMailEdit& me) {
        TStringList body, header, parts, attachments;
        body.Text = BODY;
        attachments.Add(Write(TEXT_FILE_NAME, TEXT_FILE).c_str());
        attachments.Add(Write(BINARY_FILE_NAME, BinaryData()).c_str());
        attachments.Add(Write("readme.txt", "plain ascii\r\nsecond line\r\n").c_str());
        me.CreateHeader("2026/12/05 07:22:02", me.EncodeDisplayName(FROM_NAME) + " <" + FROM_ADDR + ">",
                        "<member@example.com>", me.EncodeHeaderWord(SUBJECT), "Corvane 1.0", true, &body, &header);
        me.CreateMultipartBody(&header, &body, &parts, &attachments);
        return header.Text + "\r\n" + parts.Text;
    }
    void ExpectPythonReads(const AnsiString& mail, const std::string& body) {
        auto v = ParseValues(RunChecker(dir_, "parse", mail.std()));
        ASSERT_EQ(v["subject"].size(), 1u);
        EXPECT_EQ(v["subject"][0], SUBJECT);
        EXPECT_EQ(v["from_name"][0], FROM_NAME);
        EXPECT_EQ(v["from_addr"][0], FROM_ADDR);
        EXPECT_EQ(v["to"][0], "member@example.com");
        EXPECT_EQ(v["date"][0], "Sat, 05 Dec 2026 07:22:02 +0900");
        EXPECT_EQ(v["body_charset"][0], "iso-2022-jp");
        EXPECT_EQ(v["body"][0], Lf(body));
        // The text part is labelled 7bit: not one byte of it may be 8-bit.
        EXPECT_EQ(v["body_7bit"][0], "yes");
        ASSERT_EQ(v["attachment_name"].size(), 3u);
        EXPECT_EQ(v["attachment_name"][0], TEXT_FILE_NAME);
        EXPECT_EQ(Hex(v["attachment_data"][0]), Hex(TEXT_FILE));
        EXPECT_EQ(v["attachment_name"][1], BINARY_FILE_NAME);
        EXPECT_EQ(v["attachment_data"][1], BinaryData());
        EXPECT_EQ(v["attachment_name"][2], "readme.txt");
        // Python hands the lines of 7bit text over with its own line ends.
        EXPECT_EQ(v["attachment_data"][2], "plain ascii\nsecond line\n");
        EXPECT_EQ(v["defects"][0], "");
    }

    TempDir dir_;
};

}  // namespace

TEST_F(MailEditPython, PythonReadsAStoredMail) {
    ZoneGuard zone("Asia/Tokyo");
    TMailEdit me;
    const AnsiString mail = BuildStoredMail(me);
    ExpectPythonReads(mail, std::string(BODY_SHOWN) + "\r\n");
}

TEST_F(MailEditPython, PythonReadsAMailWithItsBodyReplaced) {
    ZoneGuard zone("Asia/Tokyo");
    TMailEdit me;
    const AnsiString stored = BuildStoredMail(me);
    // The send engine puts each recipient's own body into the stored mail.
    const char personal[] = "鈴木様\r\n\r\nｲﾂﾓお世話になっております。ｺﾞｷｹﾞﾝﾖｳ\r\n末尾も漢字";
    const char shown[] = "鈴木様\r\n\r\nイツモお世話になっております。ゴキゲンヨウ\r\n末尾も漢字";
    ExpectPythonReads(me.SetTextBody(stored, personal), shown);
}

TEST_F(MailEditPython, TMailEditReadsAMailWrittenByPython) {
    std::string to;
    for (int i = 0; i < 6; ++i) to += std::string(i ? ", " : "") + "member0" + std::to_string(i) + "@example.com";
    const std::string body = "本文です。\n二行目の本文です。\n";
    std::string input;
    auto put = [&input](const char* key, const std::string& value) { input += std::string(key) + "=" + ToHex(value) + "\n"; };
    put("from_name", FROM_NAME);
    put("from_addr", FROM_ADDR);
    put("to", to);
    put("subject", LONG_SUBJECT);
    put("body", body);
    put("text_data", "ascii\nsecond line\n");
    put("text_name", "notes.txt");
    put("binary_data", BinaryData());
    put("binary_name", BINARY_FILE_NAME);
    const AnsiString mail = RunChecker(dir_, "build", input);
    // Python folds the long header lines: the test needs them folded.
    ASSERT_NE(mail.Pos("?=\r\n =?iso-2022-jp?"), 0) << mail.std();
    ASSERT_NE(mail.Pos(",\r\n member03"), 0) << mail.std();

    TMailEdit me;
    const AnsiString header = me.GetHeader(mail);
    EXPECT_EQ(me.DecodeHeaderWord(me.GetHeaderField(header, "Subject")), LONG_SUBJECT);
    const AnsiString from = me.DecodeHeaderWord(me.GetHeaderField(header, "From"));
    EXPECT_EQ(from.std(), std::string(FROM_NAME) + " <" + FROM_ADDR + ">");
    EXPECT_EQ(me.GetMailAddress(from).std(), FROM_ADDR);
    EXPECT_EQ(me.GetHeaderField(header, "To"), to.c_str());
    EXPECT_EQ(me.GetHeaderField(header, "Date"), "Sat, 05 Dec 2026 07:22:02 +0900");

    EXPECT_TRUE(me.IsMultipart(mail));
    ASSERT_EQ(me.GetPartCount(mail), 3);
    EXPECT_EQ(Lf(me.ToSJIS(me.GetTextBody(mail)).std()), body);

    const AnsiString folder = dir_.file("attachments").c_str();
    EXPECT_EQ(me.SaveAttachments(mail, folder, 0), "");
    const AnsiString text = me.SaveAttachments(mail, folder, 1);
    EXPECT_EQ(ExtractFileName(text), "notes.txt");
    EXPECT_EQ(Lf(ReadFile(text.std())), "ascii\nsecond line\n");
    const AnsiString binary = me.SaveAttachments(mail, folder, 2);
    EXPECT_EQ(ExtractFileName(binary), BINARY_FILE_NAME);
    EXPECT_EQ(ReadFile(binary.std()), BinaryData());
}

// Every IBM extended character of code page 932 (0xFA40-0xFC4B, the kanji
// of family names such as 髙 and 﨑 among them) leaves as ISO-2022-JP that
// the WHATWG decoder reads back as the same character; the user-defined
// area, which has no such form, leaves as the substitute character.
TEST(MailEditNode, IBMExtendedCharactersReadBackThroughTheWHATWGDecoder) {
    const char NODE[] = "/usr/bin/node";
    ASSERT_EQ(std::system((std::string(NODE) + " -e 0 2>/dev/null").c_str()), 0)
        << NODE << " is needed (scripts/setup-debian.sh installs nodejs)";
    TCharcode code;
    std::vector<std::string> sjis;
    for (int lead = 0xFA; lead <= 0xFC; ++lead)
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F || (lead << 8 | trail) > 0xFC4B) continue;
            sjis.push_back(std::string(1, static_cast<char>(lead)) + static_cast<char>(trail));
        }
    ASSERT_EQ(sjis.size(), 388u);
    sjis.push_back("\xF0\x40");  // user-defined
    std::string input;
    for (const std::string& c : sjis) {
        // Between ASCII letters, the text closed as the mail builder closes it.
        const AnsiString jis = code.SJISToJIS("a" + c + "b");
        input += ToHex(jis.std()) + "\n";
    }
    TempDir dir;
    const std::string in = dir.file("node.in"), out = dir.file("node.out");
    ASSERT_TRUE(winfs::WriteWholeFile(in, input));
    const std::string script = std::string(CORVANE_SOURCE_DIR) + "/tests/support/iso2022jp_decode.js";
    const std::string line = std::string(NODE) + " '" + script + "' < '" + in + "' > '" + out + "'";
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
    std::istringstream decoded(ReadFile(out));
    std::string hex;
    size_t i = 0;
    for (; i < sjis.size() && std::getline(decoded, hex); ++i) {
        const std::string expected =
            "a" + IconvOrThrow("UTF-8", "CP932", i + 1 < sjis.size() ? sjis[i] : std::string("〓")) + "b";
        EXPECT_EQ(FromHex(hex), expected) << "0x" << ToHex(sjis[i]);
    }
    EXPECT_EQ(i, sjis.size());
}
