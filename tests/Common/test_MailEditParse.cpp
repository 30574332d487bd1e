// Reading and editing mail text with TMailEdit: header and body, fields and
// parameters, parts, attachments saved to files, encoded words, addresses
// and the replacement of the text body.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "FileSystem.h"
#include "MailEdit.h"
#include "MailTestSupport.h"
#include "StrEdit.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace {

const char BOUNDARY[] = "==============_PART_abcdefghijklmn";

// A stored mail as the mail store writes it: a text part, a 7bit and a
// base64 attachment.
std::string StoredMail() {
    const std::string b = BOUNDARY;
    return "Date: Sat, 05 Dec 2026 07:22:02 +0900\r\n"
           "From: from@example.com\r\n"
           "Subject: =?iso-2022-jp?B?GyRCNEEbKEI=?=\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"" + b + "\"\r\n"
           "\r\n"
           "\r\n--" + b + "\r\n"
           "Content-Type: text/plain; charset=\"iso-2022-jp\"; format=flowed\r\n"
           "Content-Transfer-Encoding: 7bit\r\n"
           "\r\n" +
           KANJI_IN + "K\\J8" + KANJI_OUT + "\r\n"
           "\r\n--" + b + "\r\n"
           "Content-Type: application/octet-stream;\r\n"
           "\tname=\"notes.txt\"\r\n"
           "Content-Disposition: attachment;\r\n"
           "\tfilename=\"notes.txt\"\r\n"
           "Content-Transfer-Encoding: 7bit\r\n"
           "\r\n"
           "line one\r\n"
           "line two\r\n"
           "\r\n--" + b + "\r\n"
           "Content-Type: application/octet-stream;\r\n"
           "\tname=\"=?iso-2022-jp?B?GyRCO3FOQRsoQi5iaW4=?=\"\r\n"
           "Content-Disposition: attachment;\r\n"
           "\tfilename=\"=?iso-2022-jp?B?GyRCO3FOQRsoQi5iaW4=?=\"\r\n"
           "Content-Transfer-Encoding: base64\r\n"
           "\r\n"
           "AAECAwQF\r\n"
           "\r\n--" + b + "--\r\n";
}

// A mail with one attachment part whose name and encoding are given.
std::string MailWithAttachment(const std::string& filename, const std::string& encoding, const std::string& body) {
    const std::string b = BOUNDARY;
    return "From: a@example.com\r\n"
           "Content-Type: multipart/mixed; boundary=\"" + b + "\"\r\n"
           "\r\n"
           "\r\n--" + b + "\r\n"
           "Content-Type: text/plain\r\n"
           "\r\n"
           "text\r\n"
           "\r\n--" + b + "\r\n"
           "Content-Type: application/octet-stream\r\n"
           "Content-Disposition: attachment; filename=\"" + filename + "\"\r\n"
           "Content-Transfer-Encoding: " + encoding + "\r\n"
           "\r\n" + body +
           "\r\n--" + b + "--\r\n";
}

// Every regular file below root, as Shift_JIS paths relative to it.
std::vector<std::string> FilesBelow(const std::string& root) {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(winfs::NativePath(root)))
        if (e.is_regular_file())
            files.push_back(winfs::SystemPath(std::filesystem::relative(e.path(), winfs::NativePath(root)).string()));
    return files;
}

}  // namespace

// --------------------------------------------------------- header, body

TEST(MailEditRead, HeaderAndBody) {
    TMailEdit me;
    const AnsiString mail = "A: 1\r\nB: 2\r\n\r\nbody\r\n\r\nmore";
    EXPECT_EQ(me.GetHeaderEnd(mail), 11);
    EXPECT_EQ(me.GetHeader(mail), "A: 1\r\nB: 2");
    EXPECT_EQ(me.GetBody(mail), "body\r\n\r\nmore");

    // Without an empty line there is no header; the body starts at the fourth character.
    EXPECT_EQ(me.GetHeaderEnd("A: 1\r\nB: 2"), 0);
    EXPECT_EQ(me.GetHeader("A: 1\r\nB: 2"), "");
    EXPECT_EQ(me.GetBody("A: 1\r\nB: 2"), "1\r\nB: 2");

    // A mail handed over as a temporary is cut to its body in place: the same body.
    for (const char* text : {"A: 1\r\n\r\nbody", "A: 1\r\nB: 2", "\r\n\r\n", "A: 1\r\n\r\n", "abc", ""}) {
        const AnsiString kept = text;
        EXPECT_EQ(me.GetBody(AnsiString(text)), me.GetBody(kept)) << text;
    }
}

TEST(MailEditRead, HeaderFields) {
    TMailEdit me;
    const AnsiString mail =
        "Content-Type: first/line\r\n"
        "Subject:   padded value  \r\n"
        "X-Tab: one\r\n\ttwo\r\n\tthree\r\n"
        "X-Blank: one\r\n  two\r\n"
        "X-Last: end";
    EXPECT_EQ(me.GetHeaderField(mail, "Content-Type"), "first/line");  // the first line is found too
    EXPECT_EQ(me.GetHeaderField("X: 1\r\n" + mail, "Content-Type"), "first/line");
    EXPECT_EQ(me.GetHeaderField(mail, "Subject"), "padded value");
    EXPECT_EQ(me.GetHeaderField(mail, "subject"), "");  // names are case-sensitive
    EXPECT_EQ(me.GetHeaderField(mail, "X-Tab"), "one two three");
    EXPECT_EQ(me.GetHeaderField(mail, "X-Blank"), "one  two");
    EXPECT_EQ(me.GetHeaderField(mail, "X-Last"), "end");
    EXPECT_EQ(me.GetHeaderField(mail, "Missing"), "");
}

// A field is found alike wherever it lies in a long mail, its folds cut by
// any byte position included, and also when only the body holds it.
TEST(MailEditRead, HeaderFieldsOfLongMails) {
    TMailEdit me;
    for (size_t at : {size_t(4000), size_t(16300)}) {
        for (size_t shift = 0; shift < 120; ++shift) {
            const std::string filler(at + shift, 'x');
            const std::string mail = "A: " + filler + "\r\nX-F: one\r\n\ttwo\r\n three\r\nX-G: \r\n\r\n\tg\r\n\r\n" +
                                     std::string(70000, 'b') + "\r\nX-H: in the body\r\n";
            ASSERT_EQ(me.GetHeaderField(mail, "X-F"), "one two three") << at + shift;
            ASSERT_EQ(me.GetHeaderField(mail, "X-G"), "g") << at + shift;
            ASSERT_EQ(me.GetHeaderField(mail, "X-H"), "in the body") << at + shift;
            ASSERT_EQ(me.GetHeaderField(mail, "A"), filler) << at + shift;
        }
    }
    EXPECT_EQ(me.GetHeaderField(std::string(50000, 'y') + "\r\nEnd: last", "End"), "last");
    EXPECT_EQ(me.GetHeaderField(std::string(50000, 'y'), "End"), "");
}

TEST(MailEditRead, Params) {
    TMailEdit me;
    struct Case {
        const char* value;
        const char* name;
        const char* out;
    } cases[] = {
        {"text/plain", "boundary", "text/plain"},
        {"multipart/mixed; boundary=\"==b==\"", "", "multipart/mixed"},
        {"multipart/mixed; boundary=\"==b==\"", "boundary", "==b=="},
        {"text/plain; charset=\"iso-2022-jp\"; format=flowed", "format", "flowed"},
        {"text/plain; charset=\"iso-2022-jp\"; format=flowed", "charset", "iso-2022-jp"},
        {"attachment; filename=\"a b.txt\"", "filename", "a b.txt"},
        {"text/plain;charset=x", "charset", ""},  // no blank after ";": not split
        {"text/plain; charset=x", "name", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(me.GetParam(c.value, c.name), c.out) << c.value << " / " << c.name;
}

// Fields and parameters read alike whether or not Shift_JIS text stands
// elsewhere in the mail or the value (a header of plain ASCII is read
// without the class library's trail-byte rules, which cannot apply to it).
TEST(MailEditRead, FieldsAndParamsReadAlikeBesideShiftJISText) {
    TMailEdit me;
    const std::string header =
        "Content-Type: multipart/mixed;\r\n\tboundary=\"==b==\"\r\n"
        "X-Both: one\r\n\t two\r\n \tthree\r\n"
        "X-Empty:\r\n"
        "X-Colon: a: b:c \t\r\n"
        "X-Folded-End: last\r\n\r\n\tbody";
    struct Field {
        const char* name;
        const char* value;
    } fields[] = {
        {"Content-Type", "multipart/mixed; boundary=\"==b==\""},
        {"X-Both", "one  two \tthree"},
        {"X-Empty", ""},
        {"X-Colon", "a: b:c"},
        {"X-Folded-End", "last body"},
        {"X-None", ""},
    };
    for (const std::string& tail : {std::string(), std::string("\r\nX-Note: 漢字ｶﾅ\r\n")}) {
        for (const Field& f : fields)
            EXPECT_EQ(me.GetHeaderField(header + tail, f.name), f.value) << f.name << " / " << tail.size();
    }
    struct Param {
        const char* value;
        const char* name;
        const char* out;
    } params[] = {
        {"a; b=1", "", "a"},
        {"; b=1", "", ""},
        {"a; ; b=1", "b", "1"},
        {"a;  b = \" 2 \" ; c=3", "b", " 2 "},
        {"a; b=\"", "b", ""},
        {"a; b=\"x", "b", "\"x"},
        {"a; b=1=2", "b", "1=2"},
        {"a; b; b=4", "b", "4"},
        {"a; B=5", "b", ""},
        {"a;; b=6", "b", "6"},
        {"a; x b=7", "x b", "7"},
    };
    for (const std::string& tail : {std::string(), std::string("; z=漢字")}) {
        for (const Param& c : params)
            EXPECT_EQ(me.GetParam(c.value + tail, c.name), c.out) << c.value << " / " << c.name << tail;
    }
}

// Random headers of folds, blank lines and near-names: a field reads as
// the class library's replacements give it (CR LF tab, then CR LF blank,
// made one blank; the first line beginning with the name and ":"; its
// value trimmed), with or without Shift_JIS text before it.
TEST(MailEditRead, FieldsReadAsTheReplacementsGiveThem) {
    TMailEdit me;
    TStrEdit se;
    auto byReplacements = [&](const AnsiString& mail, const AnsiString& name) {
        const AnsiString text =
            "\r\n" + StringReplace(StringReplace(mail, "\r\n\t", " ", rfReplaceAll), "\r\n ", " ", rfReplaceAll);
        const int p = se.Pos(text, "\r\n" + name + ":", 1);
        if (p == 0) return AnsiString();
        const int end = se.Pos(text, "\r\n", p + 2);
        const AnsiString line = text.SubString(p + 2, end == 0 ? text.Length() : end - p - 2);
        return line.SubString(line.Pos(":") + 1, line.Length()).Trim();
    };
    const std::string pieces[] = {"\r\n", "\t", " ", "X-A:", "X-A: v", "X-AB: w", ":", "a", "\r", "\n",
                                  "\r\n\t", "\r\n\r\n", "\r\n ", "漢字"};
    unsigned seed = 99;
    for (int round = 0; round < 20000; ++round) {
        const std::string mail = JoinedPieces(pieces, seed, round % 16);
        for (const char* name : {"X-A", "X-AB", "a"})
            ASSERT_EQ(me.GetHeaderField(mail, name), byReplacements(mail, name)) << Hex(mail) << " " << name;
    }
}

// ----------------------------------------------------------------- parts

TEST(MailEditRead, PartsOfAStoredMail) {
    TMailEdit me;
    const AnsiString mail = StoredMail();
    EXPECT_TRUE(me.IsMultipart(mail));
    EXPECT_EQ(me.GetBoundary(mail), BOUNDARY);
    EXPECT_EQ(me.GetPartCount(mail), 3);
    EXPECT_EQ(me.GetPart(mail, BOUNDARY, 3), "");
    EXPECT_EQ(me.GetPart(mail, BOUNDARY, -1), "");
    EXPECT_EQ(me.GetPart(mail, BOUNDARY, 1),
              "Content-Type: application/octet-stream;\r\n"
              "\tname=\"notes.txt\"\r\n"
              "Content-Disposition: attachment;\r\n"
              "\tfilename=\"notes.txt\"\r\n"
              "Content-Transfer-Encoding: 7bit\r\n"
              "\r\n"
              "line one\r\n"
              "line two\r\n");
    EXPECT_EQ(me.GetTextBody(mail), (KANJI_IN + "K\\J8" + KANJI_OUT + "\r\n").c_str());
    EXPECT_EQ(me.ToSJIS(me.GetTextBody(mail)), "本文\n");

    EXPECT_GT(me.FindDelimiter(mail, BOUNDARY, 0), 0);
    EXPECT_LT(me.FindDelimiter(mail, BOUNDARY, 0), me.FindDelimiter(mail, BOUNDARY, 1));
    EXPECT_EQ(me.FindDelimiter(mail, BOUNDARY, 4), 0);
}

TEST(MailEditRead, SinglePartMail) {
    TMailEdit me;
    const AnsiString mail = "From: a\r\nContent-Type: text/plain; charset=\"iso-2022-jp\"\r\n\r\nbody text";
    EXPECT_FALSE(me.IsMultipart(mail));
    EXPECT_EQ(me.GetPartCount(mail), 0);
    EXPECT_EQ(me.GetTextBody(mail), "body text");
    // multipart/ only counts in the header.
    EXPECT_FALSE(me.IsMultipart("From: a\r\n\r\nX\r\nContent-Type: multipart/mixed; boundary=\"b\""));
}

// ----------------------------------------------------------- attachments

TEST(MailEditAttachments, SavesEachPartIntoAFolderOfItsOwn) {
    TempDir dir;
    TMailEdit me;
    const AnsiString mail = StoredMail();
    const AnsiString folder = dir.file("att").c_str();

    EXPECT_EQ(me.SaveAttachments(mail, folder, 0), "");  // the text part has no file name
    const AnsiString notes = me.SaveAttachments(mail, folder, 1);
    const AnsiString binary = me.SaveAttachments(mail, folder, 2);
    EXPECT_TRUE(std::regex_match(notes.std(), std::regex(dir.file("att") + "/[A-Z]{8}/notes\\.txt")))
        << notes.std();
    EXPECT_EQ(ExtractFileName(binary), "資料.bin");
    EXPECT_NE(ExtractFilePath(notes), ExtractFilePath(binary));
    EXPECT_EQ(ReadFile(notes.std()), "line one\r\nline two\r\n");
    EXPECT_EQ(Hex(ReadFile(binary.std())), "00 01 02 03 04 05");
}

TEST(MailEditAttachments, EncodingsOfTheList) {
    TempDir dir;
    TMailEdit me;
    const std::string jisText = KANJI_IN + "K\\J8" + KANJI_OUT;
    struct Case {
        const char* encoding;
        std::string body;
        bool written;
        std::string content;
    } cases[] = {
        {"7bit", "a\r\nb", true, "a\r\nb\r\n"},
        {"BASE64", "YWJj", true, "abc"},  // names compare without regard to case
        {"quoted-printable", jisText, true, "本文\r\n"},
        {"8bit", "raw", false, ""},
        {"x-uuencode", "raw", false, ""},
    };
    for (const Case& c : cases) {
        const AnsiString path = me.SaveAttachments(MailWithAttachment("f.dat", c.encoding, c.body), dir.path().c_str(), 1);
        ASSERT_EQ(ExtractFileName(path), "f.dat") << c.encoding;
        EXPECT_EQ(FileExists(path), c.written) << c.encoding;
        if (c.written) {
            EXPECT_EQ(ReadFile(path.std()), c.content) << c.encoding;
        }
    }
}

// A name that the file system holds (up to 255 bytes on disk) is saved
// whatever its length; one it cannot hold is a failure under every
// encoding, never a path without a file.
TEST(MailEditAttachments, LongNamesAreSavedAndAFailureIsReported) {
    const std::string jisText = KANJI_IN + "K\\J8" + KANJI_OUT;
    struct Encoding {
        const char* name;
        std::string body;
        std::string content;
    } encodings[] = {
        {"7bit", "a\r\nb", "a\r\nb\r\n"},
        {"quoted-printable", jisText, "本文\r\n"},
        {"base64", "YWJj", "abc"},
    };
    std::string kanji80, kanji90;
    for (int i = 0; i < 80; ++i) kanji80 += "漢";
    for (int i = 0; i < 90; ++i) kanji90 += "漢";
    const std::string fits[] = {kanji80 + ".txt", std::string(255, 'n'), kanji80 + "12345678901.txt"};
    for (const Encoding& e : encodings) {
        for (const std::string& name : fits) {
            TempDir dir;
            TMailEdit me;
            const AnsiString path = me.SaveAttachments(MailWithAttachment(name, e.name, e.body), dir.path().c_str(), 1);
            EXPECT_EQ(ExtractFileName(path), name.c_str()) << e.name << " " << name.size();
            ASSERT_TRUE(FileExists(path)) << e.name << " " << name.size();
            EXPECT_EQ(ReadFile(path.std()), e.content) << e.name;
            // The file alone in its folder: no private file left beside it.
            EXPECT_EQ(FilesBelow(dir.path()).size(), 1u) << e.name;
        }
        TempDir dir;
        TMailEdit me;
        // 270 bytes on disk: no file system here holds such a name.
        EXPECT_THROW(me.SaveAttachments(MailWithAttachment(kanji90 + ".txt", e.name, e.body), dir.path().c_str(), 1),
                     EFCreateError)
            << e.name;
        EXPECT_TRUE(FilesBelow(dir.path()).empty()) << e.name;
    }
}

TEST(MailEditAttachments, NamesFromTheMailStayInsideTheFolder) {
    TempDir dir;
    TMailEdit me;
    const std::string root = dir.file("store");
    struct Case {
        std::string name;
        std::string saved;  // "" when nothing is written
    } cases[] = {
        {"../../evil.txt", "evil.txt"},
        {"..\\..\\evil.txt", "evil.txt"},
        {"/etc/passwd", "passwd"},
        {"C:\\Windows\\win.ini", "win.ini"},
        {"sub/dir/", ""},
        {"..", ""},
        {"a/..", ""},
        {"tab\tname\x01.txt", "tabname.txt"},
        {"..hidden", "..hidden"},
        {"ソフト.txt", "ソフト.txt"},  // the trail byte 0x5C of ソ is no separator
        // An encoded name is checked after decoding ("../../evil.txt").
        {"=?iso-2022-jp?B?Li4vLi4vZXZpbC50eHQ=?=", "evil.txt"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(root);
        const AnsiString path = me.SaveAttachments(MailWithAttachment(c.name, "base64", "YWJj"), root.c_str(), 1);
        if (c.saved.empty()) {
            EXPECT_EQ(path, "") << c.name;
        } else {
            EXPECT_EQ(ExtractFileName(path), c.saved.c_str()) << c.name;
            EXPECT_EQ(ExtractFileDir(ExtractFileDir(path)), root.c_str()) << c.name;
        }
        // Whatever the name, nothing lies outside the folder, nor deeper than one level.
        for (const std::string& f : std::filesystem::exists(root) ? FilesBelow(root) : std::vector<std::string>()) {
            EXPECT_EQ(f.size() > 9 ? f.substr(9) : "", c.saved) << c.name;
        }
    }
    EXPECT_EQ(FilesBelow(dir.path()).size(), 1u);  // the last case's file only
}

TEST(MailEditAttachments, UniquePath) {
    TempDir dir;
    TMailEdit me;
    const std::string folder = dir.file("new");
    const AnsiString a = me.MakeUniquePath(folder.c_str(), "x.txt");
    const AnsiString b = me.MakeUniquePath((folder + "/").c_str(), "x.txt");
    EXPECT_TRUE(std::regex_match(a.std(), std::regex(folder + "/[A-Z]{8}/x\\.txt"))) << a.std();
    EXPECT_TRUE(DirectoryExists(ExtractFileDir(a)));
    EXPECT_TRUE(DirectoryExists(ExtractFileDir(b)));
    EXPECT_FALSE(FileExists(a));
}

TEST(MailEditAttachments, DeleteFolderRemovesTheTree) {
    TempDir dir;
    TMailEdit me;
    const AnsiString path = me.SaveAttachments(StoredMail(), dir.file("att").c_str(), 1);
    ASSERT_TRUE(FileExists(path));
    me.DeleteFolder(dir.file("att").c_str());
    EXPECT_FALSE(DirectoryExists(dir.file("att").c_str()));
}

// --------------------------------------------------------- encoded words

TEST(MailEditDecode, HeaderWords) {
    TMailEdit me;
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"=?iso-2022-jp?B?GyRCNEEbKEI=?=", "漢"},
        {"=?ISO-2022-JP?b?GyRCNEEbKEI=?=", "漢"},
        {"Re: =?iso-2022-jp?B?GyRCNEEbKEI=?= (2)", "Re: 漢 (2)"},
        {"=?iso-2022-jp?B?GyRCOzNFRBsoQiAbJEJCQE86GyhC?= <taro@example.com>", "山田 太郎 <taro@example.com>"},
        // Blanks between two words belong to neither; blanks elsewhere stay.
        {"=?iso-2022-jp?B?GyRCNEEbKEI=?= =?iso-2022-jp?B?GyRCNEEbKEI=?=", "漢漢"},
        {"=?iso-2022-jp?B?GyRCNEEbKEI=?=\t =?iso-2022-jp?B?GyRCNEEbKEI=?= x", "漢漢 x"},
        {"a =?iso-2022-jp?B?GyRCNEEbKEI=?= b", "a 漢 b"},
        // Other charsets and the Q form stay as they are.
        {"=?utf-8?B?5ryi?=", "=?utf-8?B?5ryi?="},
        {"=?iso-2022-jp?Q?abc?=", "=?iso-2022-jp?Q?abc?="},
        // A word without its end keeps the rest of the text.
        {"Re: =?iso-2022-jp?B?GyRCNEEbKEI= tail", "Re: =?iso-2022-jp?B?GyRCNEEbKEI= tail"},
        {"=?iso-2022-jp?B?GyRCNEEbKEI=?= and =?iso-2022-jp?B?abc", "漢 and =?iso-2022-jp?B?abc"},
        {"plain text", "plain text"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(me.DecodeHeaderWord(c.in.c_str()), c.out.c_str()) << c.in;
}

TEST(MailEditDecode, ConvertsOnce) {
    TMailEdit me;
    // Texts whose Shift_JIS bytes a second conversion would take for EUC-JP
    // (癸 would come back as 瓠).
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"癸", "癸"}, {"癸巳の年", "癸巳の年"}, {"瓠", "瓠"}, {"歳時記", "歳時記"}, {"ｱｲｳ漢字", "アイウ漢字"},
    };
    for (const Case& c : cases) EXPECT_EQ(me.DecodeHeaderWord(me.EncodeHeaderWord(c.in)), c.out) << c.in;
    EXPECT_EQ(me.DecodeHeaderWord("=?iso-2022-jp?B?" + me.EncodeBase64(me.SJISToJIS("癸") + me.GetKanjiOut()) + "?="),
              "癸");
}

TEST(MailEditDecode, MailAddresses) {
    TMailEdit me;
    EXPECT_EQ(me.GetMailAddress("山田 太郎 <taro@example.com>"), "taro@example.com");
    EXPECT_EQ(me.GetMailAddress("  taro@example.com \r\n"), "taro@example.com");
    EXPECT_EQ(me.GetMailAddress("<a@b.c>"), "a@b.c");
    EXPECT_EQ(me.GetMailAddress("odd> <a@b.c"), "odd> <a@b.c");
    EXPECT_EQ(me.GetMailAddress("<>"), "");
}

// ------------------------------------------------------------ text body

TEST(MailEditSetBody, MultipartKeepsTheAttachments) {
    TMailEdit me;
    const AnsiString mail = StoredMail();
    const AnsiString edited = me.SetTextBody(mail, "新しい本文");
    EXPECT_EQ(me.GetHeader(edited), me.GetHeader(mail));
    EXPECT_EQ(me.GetPartCount(edited), 3);
    EXPECT_EQ(me.GetPart(edited, BOUNDARY, 0), me.CreateTextPart("新しい本文"));
    EXPECT_EQ(me.GetPart(edited, BOUNDARY, 1), me.GetPart(mail, BOUNDARY, 1));
    EXPECT_EQ(me.GetPart(edited, BOUNDARY, 2), me.GetPart(mail, BOUNDARY, 2));
    // The text part ends in ASCII mode.
    std::string body = me.GetTextBody(edited).std();
    EXPECT_EQ(body.substr(body.size() - 3), KANJI_OUT);
    EXPECT_EQ(me.ToSJIS(body.c_str()), "新しい本文");
    // Rebuilding with the old text part gives the mail back.
    EXPECT_EQ(me.RebuildMultipart(mail, BOUNDARY, me.GetPart(mail, BOUNDARY, 0), 0), mail);
}

TEST(MailEditSetBody, SinglePartBodyEndsInASCII) {
    TMailEdit me;
    const AnsiString mail = "From: a\r\nContent-Type: text/plain\r\n\r\nold body";
    EXPECT_EQ(Hex(me.SetTextBody(mail, "本文").std()),
              Hex("From: a\r\nContent-Type: text/plain\r\n\r\n" + KANJI_IN + "K\\J8" + KANJI_OUT));
    EXPECT_EQ(me.SetTextBody(mail, "new\r\n"), "From: a\r\nContent-Type: text/plain\r\n\r\nnew\r\n");
}

TEST(MailEditSetBody, EveryPartOfALongMailStaysInPlace) {
    TMailEdit me;
    const std::string b = BOUNDARY;
    const std::string header = "From: a@example.com\r\nContent-Type: multipart/mixed; boundary=\"" + b + "\"";
    std::string mail = header + "\r\n\r\n\r\n--" + b + "\r\nContent-Type: text/plain\r\n\r\nold text\r\n";
    std::string expected =
        header + "\r\n\r\n\r\n--" + b + "\r\n" + me.CreateTextPart("新しい本文").std();
    for (int i = 1; i <= 500; ++i) {
        const std::string part = "Content-Type: application/octet-stream\r\n\r\npart " + std::to_string(i) + "\r\n";
        mail += "\r\n--" + b + "\r\n" + part;
        expected += "\r\n--" + b + "\r\n" + part;
    }
    mail += "\r\n--" + b + "--\r\n";
    expected += "\r\n--" + b + "--\r\n";
    EXPECT_EQ(me.GetPartCount(mail), 501);
    EXPECT_EQ(me.GetPart(mail, BOUNDARY, 500),
              "Content-Type: application/octet-stream\r\n\r\npart 500\r\n");
    EXPECT_EQ(me.GetPart(mail, BOUNDARY, 501), "");
    EXPECT_EQ(me.FindDelimiter(mail, BOUNDARY, 501), static_cast<int>(mail.size()) - 4 - static_cast<int>(b.size()) - 4 + 1);
    EXPECT_EQ(me.SetTextBody(mail, "新しい本文").std(), expected);
}

// A delimiter whose CR follows a lead byte is the trail byte of that
// character, so it separates nothing: the part before it runs on.
TEST(MailEditRead, DelimiterRightAfterALeadByteIsNoDelimiter) {
    TMailEdit me;
    const std::string b = BOUNDARY;
    const std::string header = "Content-Type: multipart/mixed; boundary=\"" + b + "\"";
    const std::string runOn = "x\x81\r\n--" + b + "\r\ny";
    const std::string mail = header + "\r\n\r\n\r\n--" + b + "\r\nt\r\n--" + b + "\r\n" + runOn + "\r\n--" + b + "--\r\n";
    EXPECT_EQ(me.GetPartCount(mail), 2);
    EXPECT_EQ(me.GetPart(mail, BOUNDARY, 1), runOn);
    EXPECT_EQ(me.FindDelimiter(mail, BOUNDARY, 2), static_cast<int>(mail.size()) - 4 - static_cast<int>(b.size()) - 4 + 1);
    EXPECT_EQ(me.SetTextBody(mail, "new").std(),
              header + "\r\n\r\n\r\n--" + b + "\r\n" + me.CreateTextPart("new").std() + "\r\n--" + b + "\r\n" + runOn +
                  "\r\n--" + b + "--\r\n");
}
