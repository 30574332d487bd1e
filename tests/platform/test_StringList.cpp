/*
 * Tests TStringList: Text joins lines with CRLF and splits at CRLF, lone CR or lone LF. IndexOf,
 * Values and sorting fold letter case unless asked otherwise, and bad indexes throw
 * EStringListError. Writes through Strings, Values and SetLine fire OnChange. Lines are kept and
 * saved as bytes. Saving replaces the file whole, keeping its mode and any link, and leaves the
 * old file untouched when the save fails.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileDescriptors.h"
#include "TestSupport.h"
#include "FileSystem.h"
#include "vcl.h"

TEST(TStringList, TextPutsCrLfAfterEveryLine) {
    TStringList l;
    EXPECT_EQ(l.Text, "");
    l.Add("a");
    l.Add("");
    l.Add("b");
    // Every line, the last and empty ones included, ends in CRLF; an empty list gives "".
    EXPECT_EQ(l.Text, "a\r\n\r\nb\r\n");
}

TEST(TStringList, SettingTextSplitsAtCrLfLoneCrAndLoneLf) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\n\r\n", {"a", ""}},
        {"\r\n", {""}},
        {"a\n\r", {"a", ""}},  // LF ends "a"; the lone CR ends an empty line
    };
    for (const Case& c : cases) {
        TStringList l;
        // The old line must be gone after Text is set: setting replaces the lines and does not
        // append.
        l.Add("old");
        l.Text = c.text;
        EXPECT_EQ(LinesOf(&l), c.lines) << "text: " << c.text;
    }
}

TEST(TStringList, IndexOfIgnoresLetterCaseUnlessAsked) {
    TStringList l;
    l.Add("[Main]");
    l.Add("x");
    // Letter case is ignored unless CaseSensitive is set.
    EXPECT_EQ(l.IndexOf("[main]"), 0);
    EXPECT_EQ(l.IndexOf("y"), -1);
    l.CaseSensitive = true;
    EXPECT_EQ(l.IndexOf("[main]"), -1);
}

TEST(TStringList, IndexErrorsThrow) {
    TStringList l;
    l.Add("a");
    EXPECT_THROW(l.Delete(1), EStringListError);
    // Reading an index outside the list throws once the value is taken.
    EXPECT_THROW(AnsiString(l.Strings[-1]), EStringListError);
    EXPECT_THROW(l.Insert(2, "x"), EStringListError);
    // Inserting at Count, one past the last line, appends; at 2 it threw.
    l.Insert(1, "b");
    EXPECT_EQ(LinesOf(&l), (std::vector<std::string>{"a", "b"}));
}

TEST(TStringList, StringsReadAndWrite) {
    TStringList l;
    l.Add("one");
    int changes = 0;
    l.OnChange = [&](TObject*) { ++changes; };
    l.Strings[0] = "two";
    l.Strings[0] += "!";
    EXPECT_EQ(l.Strings[0], "two!");
    EXPECT_EQ(l.Strings[0].Length(), 4);
    // The assignment and the += each fire OnChange once; the reads fire none, so 2.
    EXPECT_EQ(changes, 2);
}

TEST(TStringList, SortedListKeepsOrderAndDuplicatesRule) {
    TStringList l;
    l.Sorted = true;
    l.Add("b");
    l.Add("C");
    l.Add("a");
    l.Add("B");  // dupIgnore: same as "b" ignoring case
    // Ordered ignoring case: "a", "b", "C".
    EXPECT_EQ(LinesOf(&l), (std::vector<std::string>{"a", "b", "C"}));
    EXPECT_EQ(l.IndexOf("c"), 2);
    l.Duplicates = dupError;
    // Under dupError a duplicate throws instead of being skipped.
    EXPECT_THROW(l.Add("A"), EStringListError);
    // Insert at a position throws on a sorted list, even for a line that is no duplicate.
    EXPECT_THROW(l.Insert(0, "z"), EStringListError);
}

TEST(TStringList, NamesAndValues) {
    TStringList l;
    l.Add("Host=mail.example.jp");
    l.Add("Port=25");
    // The name is found ignoring letter case.
    EXPECT_EQ(AnsiString(l.Values["port"]), "25");
    EXPECT_EQ(l.Names[0], "Host");
    // An existing name is changed in its own line; a new name is appended.
    l.Values["Port"] = "587";
    l.Values["User"] = "u";
    EXPECT_EQ(l.Text, "Host=mail.example.jp\r\nPort=587\r\nUser=u\r\n");
    l.Values["Host"] = "";
    // An empty value removes the line, which leaves 2.
    EXPECT_EQ(l.Count, 2);
}

TEST(TStringList, CommaTextQuotesWhereNeeded) {
    TStringList l;
    l.Add("a");
    l.Add("b c");
    l.Add("");
    l.Add("d\"e");
    // Lines with blanks or quotes are quoted, with an inner quote doubled; an empty line is
    // nothing between two commas.
    EXPECT_EQ(l.CommaText, "a,\"b c\",,\"d\"\"e\"");
    TStringList m;
    m.CommaText = l.CommaText;
    EXPECT_EQ(LinesOf(&m), LinesOf(&l));
    // One empty line is written quoted, so that it reads back as one.
    TStringList one;
    one.Add("");
    EXPECT_EQ(one.CommaText, "\"\"");
    m.CommaText = one.CommaText;
    EXPECT_EQ(LinesOf(&m), std::vector<std::string>{""});
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a,", {"a", ""}},  // a final comma adds an empty line...
        {"a, ", {"a"}},     // ...but not when blanks follow it
        {"a,,b", {"a", "", "b"}},
        {" a b ", {"a", "b"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        m.CommaText = c.text;
        EXPECT_EQ(LinesOf(&m), c.lines) << c.text;
    }
}

TEST(TStringList, FilesKeepBytesAndJapaneseNames) {
    TempDir dir;
    TStringList l;
    l.Add("表示");
    l.Add("x");
    AnsiString path = AnsiString(dir.path()) + "/設定.txt";
    l.SaveToFile(path);
    std::string raw;
    ASSERT_TRUE(winfs::ReadWholeFile(path.std(), raw));
    // The lines are saved as their bytes, each followed by CRLF, with no conversion.
    EXPECT_EQ(raw, Bytes("95 5C 8E A6 0D 0A 78 0D 0A"));
    // On disk the name is UTF-8.
    EXPECT_TRUE(FileExists(path));
    FILE* f = fopen((dir.path() + "/\xE8\xA8\xAD\xE5\xAE\x9A.txt").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    TStringList m;
    m.LoadFromFile(path);
    EXPECT_EQ(LinesOf(&m), LinesOf(&l));
    // A file that cannot be opened throws EFOpenError.
    EXPECT_THROW(m.LoadFromFile(AnsiString(dir.path()) + "/none.txt"), EFOpenError);
}

TEST(TStringList, CustomSortAndMove) {
    TStringList l;
    for (const char* s : {"10", "9", "100"}) l.Add(s);
    // Returns the difference of the numbers, so the lines sort as numbers: 9, 10, 100 instead of
    // the text order 10, 100, 9.
    l.CustomSort([](TStrings* list, int a, int b) {
        return AnsiString(list->Strings[a]).ToInt() - AnsiString(list->Strings[b]).ToInt();
    });
    EXPECT_EQ(LinesOf(&l), (std::vector<std::string>{"9", "10", "100"}));
    // "9" is taken out of index 0 and put back at index 2.
    l.Move(0, 2);
    EXPECT_EQ(LinesOf(&l), (std::vector<std::string>{"10", "100", "9"}));
}

namespace {

// The names in a folder other than "." and "..", sorted.
std::vector<std::string> NamesIn(const std::string& dir) {
    std::vector<std::string> names, r;
    // The listing may hold "." and ".."; they are dropped, and the rest is sorted so the order on
    // disk does not matter.
    winfs::ListFolder(dir, names);
    for (auto& n : names)
        if (n != "." && n != "..") r.push_back(n);
    std::sort(r.begin(), r.end());
    return r;
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_TRUE(winfs::Stat(path, st)) << path;
    // Keeps the permission, setuid, setgid and sticky bits and drops the file-type bits. A failed
    // stat is recorded and gives 0.
    return st.st_mode & 07777;
}

}  // namespace

TEST(TStringList, SavingReplacesTheFileWholeAndKeepsItsMode) {
    TempDir dir;
    TStringList l;
    l.Add("新しい");
    const std::string bytes = l.Text.std();
    // With umask 022 a new file made 0666 ends as 0666 & ~022 = 0644.
    const mode_t umaskWas = ::umask(022);
    // A new file: created as ever, rw-r--r--.
    l.SaveToFile(AnsiString(dir.file("new.txt")));
    EXPECT_EQ(ReadFile(dir.file("new.txt")), bytes);
    EXPECT_EQ(ModeOf(dir.file("new.txt")), 0644u);
    // An old file keeps its bits, even those the umask would take away.
    for (mode_t mode : {0600u, 0640u, 0666u, 0400u}) {
        WriteFile(dir.file("old.txt"), "old");
        ASSERT_EQ(::chmod(winfs::NativePath(dir.file("old.txt")).c_str(), mode), 0);
        l.SaveToFile(AnsiString(dir.file("old.txt")));
        EXPECT_EQ(ReadFile(dir.file("old.txt")), bytes);
        // Even 0400, which the owner cannot write, is replaced and keeps its mode.
        EXPECT_EQ(ModeOf(dir.file("old.txt")), mode) << std::oct << mode;
    }
    ::umask(umaskWas);
    // A link stays a link; the file it names gets the text.
    WriteFile(dir.file("target.txt"), "old");
    ASSERT_EQ(::symlink("target.txt", winfs::NativePath(dir.file("link.txt")).c_str()), 0);
    l.SaveToFile(AnsiString(dir.file("link.txt")));
    EXPECT_TRUE(winfs::IsSymLink(dir.file("link.txt")));
    EXPECT_EQ(ReadFile(dir.file("target.txt")), bytes);
    // No temporary file is left, and no new file sits where the link was.
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"link.txt", "new.txt", "old.txt", "target.txt"}));
    // A folder is no file to save to.
    EXPECT_THROW(l.SaveToFile(AnsiString(dir.path())), EFCreateError);
}

TEST(TStringList, AFailedSaveLeavesTheOldFileWhole) {
    TempDir dir;
    const std::string path = dir.file("Envi.set");
    const std::string old = "Host=\"old.example.jp\"\r\n";
    WriteFile(path, old);
    TStringList l;
    // 200 lines of about 48 bytes each come to some 9.6 KB, well past the 1 KB limit.
    for (int i = 0; i < 200; ++i) l.Add("Line" + AnsiString(i) + "=\"a value long enough to pass the limit\"");
    // A full disk: no file may grow past 1 KB while the save runs.
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
    // process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = saved;
    lim.rlim_cur = 1024;
    setrlimit(RLIMIT_FSIZE, &lim);
    EXPECT_THROW(l.SaveToFile(AnsiString(path)), EFCreateError);
    // Limit and handler are restored before the checks, so the test's own file reads and writes
    // are not cut short.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(ReadFile(path), old);
    // The failed save leaves no half-written file beside the old one.
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"Envi.set"}));  // no half-written file beside it
    // A missing folder.
    EXPECT_THROW(l.SaveToFile(AnsiString(dir.file("none/Envi.set"))), EFCreateError);
}

TEST(TStringList, SetLineActsAsAssigningTheBytesAndLineAtIsTheLineItself) {
    TStringList l;
    l.Add("a line longer than a short string's own room");
    l.Add("b");
    int changes = 0;
    l.OnChange = [&changes](TObject*) { ++changes; };
    // Shorter, longer, empty, with a NUL inside, and a part of the line
    // itself.
    const std::string withNul("x\0y", 3);
    const std::string longer(300, 'z');
    l.SetLine(1, "short", 5);
    EXPECT_EQ(l.Strings[1], "short");
    l.SetLine(1, longer.data(), longer.size());
    EXPECT_EQ(l.Strings[1].Get().std(), longer);
    l.SetLine(1, "", 0);
    EXPECT_EQ(l.Strings[1], "");
    l.SetLine(1, withNul.data(), withNul.size());
    EXPECT_EQ(l.Strings[1].Get().std(), withNul);
    l.SetLine(0, l.LineAt(0).data() + 2, 4);
    EXPECT_EQ(l.Strings[0], "line");
    // One change for each of the five SetLine calls.
    EXPECT_EQ(changes, 5);
    EXPECT_EQ(l.Count, 2);
    // The line as the list holds it: a change shows through the reference.
    const AnsiString& line = l.LineAt(1);
    l.Strings[1] = "c";
    EXPECT_EQ(line, "c");
    EXPECT_THROW(l.LineAt(2), EStringListError);
    EXPECT_THROW(l.SetLine(-1, "x", 1), EStringListError);
    // Only the assignment through Strings counts; the two throwing calls fire none.
    EXPECT_EQ(changes, 6);
}
