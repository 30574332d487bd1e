// Base64 in its three forms: TMailEdit's string codec, the stream
// functions and TMailEdit's file codec.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>

#include "Base64.h"
#include "FileSystem.h"
#include "MailEdit.h"
#include "TestSupport.h"

namespace {

// Gives n pseudo-random bytes from a fixed seed, so a failing length reproduces. The bytes span
// all 256 values, NUL included, which EncodeBase64 stops at, so callers compare with it only when
// there is no NUL.
std::string AllBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
}

// Runs Base64EncodeStream over string streams. A line length of -1 gives one unbroken line, as the
// tests below show.
std::string EncodeStream(const std::string& data, int lineLength, const char* lineEnd = "\n") {
    std::istringstream in(data);
    std::ostringstream out;
    Base64EncodeStream(in, out, lineLength, lineEnd);
    return out.str();
}

std::string DecodeStream(const std::string& text) {
    std::istringstream in(text);
    std::ostringstream out;
    Base64DecodeStream(in, out);
    return out.str();
}

// Runs in a fresh working folder, so that files left there can be seen.
class MailEditBase64File : public ::testing::Test {
protected:
    // Moves into work_ so any file the codec leaves behind lands where WorkingFolderEmpty looks.
    // Inputs live in files_, a separate folder, so they never count; TearDown returns to old_ so
    // later tests run where they began.
    void SetUp() override {
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(work_.path());
    }
    void TearDown() override { std::filesystem::current_path(old_); }
    bool WorkingFolderEmpty() const { return std::filesystem::is_empty(work_.path()); }

    TempDir work_;
    TempDir files_;
    std::filesystem::path old_;
};

}  // namespace

// Padding follows the remainder: 3 bytes give "YWJj", 2 give "YWI=", 1 gives "YQ==". Input ends at
// the first NUL, so "\0abc" encodes as empty and "ab\0cd" as "ab".
TEST(MailEditBase64, EncodeBase64) {
    TMailEdit me;
    struct Case {
        std::string in, out;
    } cases[] = {
        {"abc", "YWJj"},
        {"ab", "YWI="},
        {"a", "YQ=="},
        {"", ""},
        {std::string("\0abc", 4), ""},      // up to the first NUL
        {std::string("ab\0cd", 5), "YWI="},
        {Bytes("FF FE FD"), "//79"},         // bytes taken unsigned
        {"Man is distinguished", "TWFuIGlzIGRpc3Rpbmd1aXNoZWQ="},
    };
    for (const Case& c : cases) EXPECT_EQ(me.EncodeBase64(c.in).std(), c.out) << c.out;
}

// The one-line encoder gives what the stream encoder gives with no line
// length, for every byte value and every remainder.
TEST(MailEditBase64, EncodeBase64MatchesTheStreamEncoder) {
    TMailEdit me;
    std::string text;
    // i % 255 + 1 runs 1..255 and never yields NUL, so the whole text is encoded. Growing it one
    // byte at a time reaches every length to 768, with remainders 0, 1 and 2.
    for (int i = 0; i < 3 * 256; ++i) {
        text += static_cast<char>(i % 255 + 1);
        std::istringstream in(text);
        std::ostringstream out;
        Base64EncodeStream(in, out, -1);
        ASSERT_EQ(me.EncodeBase64(text).std(), out.str()) << i;
    }
}

TEST(MailEditBase64, EncodeBase64OfLongTextIsOneLine) {
    TMailEdit me;
    // 300 bytes are 100 groups, so 400 characters, with no line end anywhere.
    std::string text(300, 'x');
    std::string enc = me.EncodeBase64(text).std();
    EXPECT_EQ(enc.size(), 400u);
    EXPECT_EQ(enc.find_first_of("\r\n"), std::string::npos);
}

TEST(MailEditBase64, DecodeBase64) {
    TMailEdit me;
    struct Case {
        std::string in, out;
    } cases[] = {
        {"YWI=", "ab"},
        {"YWJj", "abc"},
        {"YQ==", "a"},
        {"YW\r\nJj", "abc"},        // characters outside the alphabet are skipped
        {" Y W J j ", "abc"},
        {"YWJjZA", "abc"},          // an incomplete last group is dropped
        {"YQ==YWJj", "a"},          // the first group with "=" is the last one
        {"", ""},
    };
    // "YWJjZA" decodes its first four characters to "abc"; the last two make no full group and
    // give nothing.
    for (const Case& c : cases) EXPECT_EQ(me.DecodeBase64(c.in).std(), c.out) << c.in;
}

TEST(MailEditBase64, DecodeBase64ConvertsJISToShiftJIS) {
    TMailEdit me;
    // ESC $ B, the JIS bytes of 漢字, ESC ( B
    std::string jis = Bytes("1B 24 42 34 41 3B 7A 1B 28 42");
    // Encoding the JIS bytes and decoding them again gives the Shift_JIS text, not the JIS bytes
    // that went in.
    EXPECT_EQ(me.DecodeBase64(me.EncodeBase64(jis)).std(), "漢字");
}

TEST(MailEditBase64, DecodeBase64StateBelongsToOneCall) {
    TMailEdit me;
    // "YWJ" is an incomplete group and yields nothing. If those three characters carried over, the
    // next call would not give "abc".
    EXPECT_EQ(me.DecodeBase64("YWJ").std(), "");  // leaves three characters pending
    EXPECT_EQ(me.DecodeBase64("YWJj").std(), "abc");
}

TEST(MailEditBase64, Base64ValueAndIndex) {
    TMailEdit me;
    // The two lookups mark '=' differently: Base64Value gives -1 and Base64Index gives 64.
    // Characters outside the alphabet give -2 and -1.
    EXPECT_EQ(me.Base64Value('A'), 0);
    EXPECT_EQ(me.Base64Value('a'), 26);
    EXPECT_EQ(me.Base64Value('0'), 52);
    EXPECT_EQ(me.Base64Value('+'), 62);
    EXPECT_EQ(me.Base64Value('/'), 63);
    EXPECT_EQ(me.Base64Value('='), -1);
    EXPECT_EQ(me.Base64Value('*'), -2);
    EXPECT_EQ(me.Base64Value('\n'), -2);
    EXPECT_EQ(me.Base64Value('\0'), -2);

    EXPECT_EQ(Base64Index('A'), 0);
    EXPECT_EQ(Base64Index('/'), 63);
    EXPECT_EQ(Base64Index('='), 64);
    EXPECT_EQ(Base64Index('*'), -1);
    EXPECT_EQ(Base64Index('\0'), -1);
}

TEST(Base64Stream, LineBreaks) {
    // 57 bytes make exactly one line of 76 characters.
    std::string out = EncodeStream(std::string(57, 'x'), 76);
    // 57 bytes are 19 groups of 4, so 76 characters plus one "\n".
    ASSERT_EQ(out.size(), 77u);
    EXPECT_EQ(out.find('\n'), 76u);
    EXPECT_EQ(out.find('='), std::string::npos);

    EXPECT_EQ(EncodeStream("abc", 76), "YWJj");
    EXPECT_EQ(EncodeStream("", 76), "");
    // A line end follows every line that reaches the length, the last included, and a line may
    // split a group. "abcde" gives 8 characters: 6, then CRLF, then "U=" with no end.
    EXPECT_EQ(EncodeStream("abcd", 4), "YWJj\nZA==\n");
    EXPECT_EQ(EncodeStream("abcde", 6, "\r\n"), "YWJjZG\r\nU=");

    std::string noBreaks = EncodeStream(std::string(200, 'y'), -1);
    EXPECT_EQ(noBreaks.find('\n'), std::string::npos);
    // 200 bytes round up to 67 groups, so 268 characters.
    EXPECT_EQ(noBreaks.size(), 268u);
}

TEST(Base64Stream, DecodeSkipsWhiteSpace) {
    // CR, LF and spaces are skipped, even between the two "=".
    EXPECT_EQ(DecodeStream("YW\r\nJj\n Z A = =\r\n"), "abcd");
    EXPECT_EQ(DecodeStream("YWJjZA"), "abc");  // partial group dropped
    EXPECT_EQ(DecodeStream(""), "");
}

TEST(Base64Stream, RoundTripOfEveryLength) {
    // Lengths 0..199 cover every remainder and every count of whole lines of 57 bytes. The decoder
    // gets CRLF-broken text and must give the bytes back.
    for (size_t n = 0; n < 200; ++n) {
        std::string data = AllBytes(n, static_cast<unsigned>(n));
        std::string enc = EncodeStream(data, 76, "\r\n");
        TMailEdit me;
        if (!data.empty() && data.find('\0') == std::string::npos) {
            EXPECT_EQ(EncodeStream(data, -1), me.EncodeBase64(data).std());
        }
        ASSERT_EQ(DecodeStream(enc), data) << n;
    }
}

TEST_F(MailEditBase64File, EncodeFileBase64GivesCRLFLinesOf76) {
    const std::string data = AllBytes(1000, 7);
    const std::string path = files_.file("data.bin");
    ASSERT_TRUE(winfs::WriteWholeFile(path, data));
    TMailEdit me;
    std::string text = me.EncodeFileBase64(path.c_str()).std();

    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    std::istringstream lines(text);
    std::string line;
    std::string joined;
    int count = 0;
    while (std::getline(lines, line)) {
        ASSERT_FALSE(line.empty());
        ASSERT_EQ(line.back(), '\r');
        line.pop_back();
        if (++count < 18) {
            EXPECT_EQ(line.size(), 76u);
        }
        joined += line;
    }
    // 1000 bytes make 334 groups, 1336 characters: 17 full lines of 76 (1292) and one of 44, each
    // ending in CRLF.
    EXPECT_EQ(count, 18);  // 1000 bytes: 1336 characters
    EXPECT_EQ(joined, EncodeStream(data, -1));
    // The codec leaves nothing in the working folder.
    EXPECT_TRUE(WorkingFolderEmpty());
}

TEST_F(MailEditBase64File, EncodeFileBase64OfWholeLinesAndEmptyFiles) {
    TMailEdit me;
    const std::string full = files_.file("full.bin");
    // 114 bytes are exactly two lines of 57 bytes. That gives 2 × (76 + CRLF) = 156 characters,
    // with no empty line added at the end.
    ASSERT_TRUE(winfs::WriteWholeFile(full, std::string(114, 'z')));  // two whole lines
    std::string text = me.EncodeFileBase64(full.c_str()).std();
    EXPECT_EQ(text.size(), 2u * 78u);
    EXPECT_EQ(text.find("\r\n\r\n"), std::string::npos);

    const std::string empty = files_.file("empty.bin");
    ASSERT_TRUE(winfs::WriteWholeFile(empty, ""));
    EXPECT_EQ(me.EncodeFileBase64(empty.c_str()).std(), "");
    // A missing file gives the same empty text as an empty one.
    EXPECT_EQ(me.EncodeFileBase64(files_.file("missing.bin").c_str()).std(), "");
    EXPECT_TRUE(WorkingFolderEmpty());
}

TEST_F(MailEditBase64File, TwoFilesOneAfterTheOther) {
    TMailEdit me;
    const std::string a = files_.file("a.bin"), b = files_.file("b.bin");
    ASSERT_TRUE(winfs::WriteWholeFile(a, "first file"));
    ASSERT_TRUE(winfs::WriteWholeFile(b, "second"));
    // Each call starts fresh: the second result holds nothing of the first file.
    EXPECT_EQ(me.EncodeFileBase64(a.c_str()).std(), "Zmlyc3QgZmlsZQ==\r\n");
    EXPECT_EQ(me.EncodeFileBase64(b.c_str()).std(), "c2Vjb25k\r\n");
}

TEST_F(MailEditBase64File, DecodeBase64ToFileWritesTheBytes) {
    TMailEdit me;
    const std::string data = AllBytes(5000, 11);
    const std::string target = files_.file("out.bin");
    ASSERT_TRUE(winfs::WriteWholeFile(target, std::string(9000, 'o')));  // truncated
    // Even empty input empties the old 9000-byte file; the result of this call is not checked.
    me.DecodeBase64ToFile("", target.c_str());
    EXPECT_EQ(ReadFile(target), "");

    EXPECT_TRUE(me.DecodeBase64ToFile(EncodeStream(data, 76, "\r\n"), target.c_str()));
    EXPECT_EQ(ReadFile(target), data);
    EXPECT_TRUE(WorkingFolderEmpty());
}

// A target that cannot be written is a failure, and an existing file is
// replaced whole or not at all.
TEST_F(MailEditBase64File, AFileThatCannotBeWrittenIsReported) {
    TMailEdit me;
    const std::string src = files_.file("src.bin");
    ASSERT_TRUE(winfs::WriteWholeFile(src, "data"));
    // The folder "missing" does not exist, so the target cannot be opened. All three calls must
    // return false and leave nothing in the working folder.
    const std::string nowhere = files_.file("missing/out.bin");
    EXPECT_FALSE(me.DecodeBase64ToFile("ZGF0YQ==", nowhere.c_str()));
    EXPECT_FALSE(me.EncodeBase64File(src.c_str(), nowhere.c_str()));
    EXPECT_FALSE(me.DecodeBase64File(src.c_str(), nowhere.c_str()));
    EXPECT_TRUE(WorkingFolderEmpty());
}

TEST_F(MailEditBase64File, FileToFileRoundTrip) {
    TMailEdit me;
    const std::string data = AllBytes(777, 3);
    const std::string src = files_.file("src.bin"), enc = files_.file("enc.txt"), dec = files_.file("dec.bin");
    ASSERT_TRUE(winfs::WriteWholeFile(src, data));
    me.EncodeBase64File(src.c_str(), enc.c_str());
    std::string text = ReadFile(enc);
    // 777 bytes give 1036 characters, broken after every 76 with CRLF, exactly as the stream
    // encoder with those settings.
    EXPECT_EQ(text, EncodeStream(data, 76, "\r\n"));
    EXPECT_EQ(text.substr(0, 78).substr(76), "\r\n");
    me.DecodeBase64File(enc.c_str(), dec.c_str());
    EXPECT_EQ(ReadFile(dec), data);
    EXPECT_TRUE(WorkingFolderEmpty());
}
