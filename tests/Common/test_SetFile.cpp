/*
 * Tests for TNameValueList and TSetFile. TNameValueList reads "name=value" lines and keeps
 * repeated names, but lookups and updates use only the first one. TSetFile loads bracketed
 * sections into TSetSection objects, each with its own List. It joins repeated sections, appends
 * to the sections it already holds, and saves a form that loads back the same. The fixture writes
 * input to in.dat in a temporary folder and reads saves back from out.dat. A failed save must
 * throw EFCreateError and leave the old file and its mode as they were.
 */
#include <gtest/gtest.h>

#include <string>

#include "FileDescriptors.h"
#include "FileSystem.h"
#include "NameValueList.h"
#include "SetFile.h"
#include "StorageTestSupport.h"
#include "TestSupport.h"

namespace {

// Every line, the last included, ends in CRLF; the TStrings Text results in these tests match this
// form.
std::string Lines(std::initializer_list<const char*> lines) {
    std::string r;
    for (const char* l : lines) r += std::string(l) + "\r\n";
    return r;
}

void SetText(TStrings& list, std::initializer_list<const char*> lines) { list.Text = Lines(lines); }

class SetFileTest : public ::testing::Test {
protected:
    // Always overwrites the same in.dat, so each call replaces the input of the last one.
    AnsiString Write(const std::string& data) {
        EXPECT_TRUE(winfs::WriteWholeFile(dir.file("in.dat"), data));
        return dir.file("in.dat").c_str();
    }
    // Always writes out.dat; later steps load this file again to check the round trip.
    std::string SaveAndRead(TSetFile& file) {
        file.SaveToFile(dir.file("out.dat").c_str());
        std::string data;
        EXPECT_TRUE(winfs::ReadWholeFile(dir.file("out.dat"), data));
        return data;
    }
    TempDir dir;
};

}  // namespace

TEST(NameValueList, KeepsRepeatedNamesAndTheFirstOneCounts) {
    TNameValueList list;
    TStringList lines;
    // The blank line and "no pair" have no separator and are dropped, as the written result shows.
    // Blanks around names and values are trimmed, and the outer quotes of a value are removed.
    SetText(lines, {"k=1", "", "no pair", "k=2", " other = \"a b\" "});
    list.SetLines(&lines);
    EXPECT_EQ(list.GetValue("k"), "1");
    EXPECT_EQ(list.GetValue("other"), "a b");
    EXPECT_EQ(list.GetValue("K"), "");
    // Only the first "k" is changed and "k=2" stays. An unknown name is added at the end, and a
    // value may hold "=".
    list.SetValue("k", "3");
    list.SetValue("new", "x=y");
    list.GetLines(&lines);
    EXPECT_EQ(lines.Text, Lines({"k=3", "k=2", "other=a b", "new=x=y"}));
    // SetLines replaces everything.
    SetText(lines, {"only=1"});
    list.SetLines(&lines);
    list.GetLines(&lines);
    EXPECT_EQ(lines.Text, Lines({"only=1"}));
    // Dialogs() records message boxes, so this proves no box was shown.
    EXPECT_TRUE(Dialogs().Shown().empty());
}

TEST(NameValueList, AnEmptyNameShowsABox) {
    TNameValueList list;
    // Both calls together record exactly one box, and the empty name stores no value.
    list.SetValue("", "v");
    EXPECT_EQ(list.GetValue(""), "");
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text, "TNameValueList::GetValue ノード名が指定されていません");
    EXPECT_EQ(Dialogs().Last().caption, "");
    EXPECT_EQ(Dialogs().Last().flags, MB_ICONINFORMATION);
}

TEST(NameValueList, SplitsAtTheFirstSeparatorAndTrimsControlCharacters) {
    TNameValueList list;
    TStringList lines;
    // A full-width "＝" is no separator.
    SetText(lines, {"名前＝値", "\tkey\t=\t\"\"quoted\"\"\t", "a==b"});
    list.SetLines(&lines);
    EXPECT_EQ(list.GetValue("key"), "\"quoted\"");
    list.GetLines(&lines);
    // The value in quotes keeps its quotes when read again.
    EXPECT_EQ(lines.Text, Lines({"key=\"\"quoted\"\"", "a==b"}));
}

TEST_F(SetFileTest, ParsesSectionsAndWritesThemBackPlain) {
    TSetFile file;
    // "lost=1" comes before any header and is dropped on load, as is "y", which has no separator.
    file.LoadFromFile(Write(Lines({"lost=1", "[A]", " x = \"1 2\" ", "", "y", "[B]", "z=3"})));
    EXPECT_EQ(file.GetSectionCount(), 2);
    ASSERT_NE(file.GetSection("A"), nullptr);
    EXPECT_EQ(file.GetSection("A")->Name, "A");
    EXPECT_EQ(file.GetSection("A")->List->GetValue("x"), "1 2");
    EXPECT_EQ(file.GetSection("B")->List->GetValue("z"), "3");
    // Section names are matched with case.
    EXPECT_EQ(file.GetSection("a"), nullptr);
    EXPECT_EQ(SaveAndRead(file), Lines({"[A]", "x=1 2", "[B]", "z=3"}));
}

TEST_F(SetFileTest, OnlyBracketedLinesWithTheFirstCloseAtTheEndAreHeaders) {
    TSetFile file;
    // "[a]b]" and " [T]" are not headers, so "w=2" stays in S. "[]" makes a section with an empty
    // name.
    file.LoadFromFile(Write(Lines({"[S]", "[a]b]", "v=1", " [T]", "w=2", "[]", "e=3", "[ア]", "k=v"})));
    TStringList names;
    file.GetSectionNames(&names);
    EXPECT_EQ(names.Text, Lines({"S", "", "ア"}));
    EXPECT_EQ(file.GetSection("S")->List->GetValue("v"), "1");
    EXPECT_EQ(file.GetSection("S")->List->GetValue("w"), "2");
    EXPECT_EQ(file.GetSection("")->List->GetValue("e"), "3");
}

TEST_F(SetFileTest, ARepeatedSectionKeepsBothBodies) {
    TSetFile file;
    // The second [A] body is joined to the first A in its place, so "k=1" is the value found and
    // "k=9" is kept after it.
    file.LoadFromFile(Write(Lines({"[A]", "k=1", "[B]", "m=2", "[A]", "k=9", "n=3"})));
    EXPECT_EQ(file.GetSectionCount(), 2);
    EXPECT_EQ(file.GetSection("A")->List->GetValue("k"), "1");
    EXPECT_EQ(file.GetSection("A")->List->GetValue("n"), "3");
    EXPECT_EQ(SaveAndRead(file), Lines({"[A]", "k=1", "k=9", "n=3", "[B]", "m=2"}));
}

TEST_F(SetFileTest, LoadingAppendsToTheSectionsHeld) {
    TSetFile file;
    file.AddSection("Own")->List->SetValue("a", "1");
    file.LoadFromFile(Write(Lines({"[Read]", "b=2"})));
    EXPECT_EQ(SaveAndRead(file), Lines({"[Own]", "a=1", "[Read]", "b=2"}));
}

TEST_F(SetFileTest, SectionsAreAddedFoundAndDeleted) {
    TSetFile file;
    TSetSection* a = file.AddSection("A");
    ASSERT_NE(a, nullptr);
    a->List->SetValue("k", "v");
    // Adding an existing name returns nullptr and leaves the held section unchanged.
    EXPECT_EQ(file.AddSection("A"), nullptr);
    EXPECT_EQ(file.GetSection("A")->List->GetValue("k"), "v");
    file.AddSection("B");
    file.AddSection("C");
    EXPECT_TRUE(file.ExistsSection("B"));
    EXPECT_FALSE(file.ExistsSection("b"));
    EXPECT_TRUE(file.DeleteSection("B"));
    EXPECT_FALSE(file.DeleteSection("B"));
    EXPECT_TRUE(file.DeleteSection("C"));  // the last one
    file.AddSection("D");
    EXPECT_TRUE(file.DeleteSection("A"));  // the first one
    EXPECT_EQ(file.GetSectionCount(), 1);
    TStringList names;
    names.Add("stale");
    // GetSectionNames clears the list before filling it.
    file.GetSectionNames(&names);
    EXPECT_EQ(names.Text, Lines({"D"}));
    // A section with no pairs is saved as its header alone.
    EXPECT_EQ(SaveAndRead(file), Lines({"[D]"}));
}

TEST_F(SetFileTest, FileErrorsThrow) {
    TSetFile file;
    EXPECT_THROW(file.LoadFromFile(dir.file("missing.dat").c_str()), EFOpenError);
    EXPECT_THROW(file.SaveToFile(dir.file("no/such/folder.dat").c_str()), EFCreateError);
}

TEST_F(SetFileTest, AFailedSaveRaisesAndLeavesTheOldFileWhole) {
    const std::string old = Lines({"[Account]", "Password=secret"});
    const std::string path = dir.file("AccountList.dat");
    EXPECT_TRUE(winfs::WriteWholeFile(path, old));
    // Mode 0600 is set so the test can check later that a successful save keeps it.
    ASSERT_EQ(::chmod(winfs::NativePath(path).c_str(), 0600), 0);
    TSetFile file;
    file.LoadFromFile(path.c_str());
    // Forty sections with 40-character values come to well over 1024 bytes, so the save cannot
    // finish under the limit.
    for (int i = 0; i < 40; ++i)
        file.AddSection("Section" + AnsiString(i))->List->SetValue("k", AnsiString(std::string(40, 'v')));
    {
        // The limit holds only inside these braces.
        storage_test::FileSizeLimit fullDisk(1024);
        EXPECT_THROW(file.SaveToFile(path.c_str()), EFCreateError);
    }
    std::string data;
    EXPECT_TRUE(winfs::ReadWholeFile(path, data));
    EXPECT_EQ(data, old);
    // The failed save must leave no other file behind in the folder.
    EXPECT_EQ(storage_test::FolderNames(dir.path()), (std::vector<std::string>{"AccountList.dat"}));
    file.SaveToFile(path.c_str());
    struct stat st {};
    ASSERT_TRUE(winfs::Stat(path, st));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    TSetFile reread;
    reread.LoadFromFile(path.c_str());
    // 41 counts the loaded Account section plus the forty added ones.
    EXPECT_EQ(reread.GetSectionCount(), 41);
    EXPECT_EQ(reread.GetSection("Account")->List->GetValue("Password"), "secret");
}

// What a file holds reads back the same after saving: values that would
// lose their blanks, control characters or quotes, and pairs that would
// read as a section header ("[k=v]" and its kind), are written in quotes;
// every other line is written plain, as before.
TEST_F(SetFileTest, SavingAndLoadingAgainKeepsEverySectionAndValue) {
    // For each case, name and value are what the lookup must return, and written is the line
    // expected in the saved file.
    struct Case {
        const char* line;  // a body line of section S, before "after=1"
        const char* name;
        const char* value;
        const char* written;
    } cases[] = {
        {"[k=v] ", "[k", "v]", "[k=\"v]\""},
        {"[k=v]\t", "[k", "v]", "[k=\"v]\""},
        {"[k=v]\x01", "[k", "v]", "[k=\"v]\""},
        {"[=]\x1F", "[", "]", "[=\"]\""},
        {"[k=\"v]\"", "[k", "v]", "[k=\"v]\""},
        {"[k=v]x", "[k", "v]x", "[k=v]x"},
        {"[k]=v", "[k]", "v", "[k]=v"},
        {"p=\" a \"", "p", " a ", "p=\" a \""},
        {"p=\"\ta\x01\"", "p", "\ta\x01", "p=\"\ta\x01\""},
        {"p=\"\"q\"\"", "p", "\"q\"", "p=\"\"q\"\""},
        {"p=\"\"\"", "p", "\"", "p=\"\"\""},
        {"p=\"\"", "p", "", "p="},
        {"p= a b ", "p", "a b", "p=a b"},
        {"p=\"a", "p", "\"a", "p=\"a"},
        {"=v", "", "v", "=v"},
        {"漢字=かな", "漢字", "かな", "漢字=かな"},
    };
    for (const Case& c : cases) {
        // The case line sits between the header and "after=1", with a second section after it, so
        // a line misread as a header or swallowing its neighbours shows up.
        const AnsiString in = Write("[S]\r\n" + std::string(c.line) + "\r\nafter=1\r\n[T]\r\nt=2\r\n");
        const std::string expected = "[S]\r\n" + std::string(c.written) + "\r\nafter=1\r\n[T]\r\nt=2\r\n";
        // As loaded from the file, then as loaded again from its saved form.
        for (const AnsiString& path : {in, AnsiString(dir.file("out.dat").c_str())}) {
            TSetFile file;
            file.LoadFromFile(path);
            TStringList names;
            file.GetSectionNames(&names);
            EXPECT_EQ(names.Text, Lines({"S", "T"})) << c.line;
            TSetSection* section = file.GetSection("S");
            ASSERT_NE(section, nullptr) << c.line;
            TStringList pairs;
            section->List->GetLines(&pairs);
            // Two pairs means the case line became exactly one pair, neither dropped nor read as a
            // header.
            EXPECT_EQ(pairs.Count, 2) << c.line;
            EXPECT_EQ(section->List->GetValue("after"), "1") << c.line;
            // For "=v" the name is empty, and looking it up would show a box, which the check
            // after the loop forbids.
            if (*c.name) {
                EXPECT_EQ(section->List->GetValue(c.name), c.value) << c.line;
            }
            EXPECT_EQ(SaveAndRead(file), expected) << c.line;
        }
    }
    EXPECT_TRUE(Dialogs().Shown().empty());
}

// Names that end in a lone Shift_JIS lead byte (damage, or a name cut
// short elsewhere): the byte would take the "=" or "]" after it as its
// second byte. Each such name comes back from the saved file.
TEST_F(SetFileTest, NamesEndingInALoneLeadByteReadBack) {
    struct Case {
        const char* name;
        const char* pairLine;  // as written
    } cases[] = {
        {"名\x82", "名\x82 =v"},
        {"\x82", "\x82 =v"},
        {"ab\xE0", "ab\xE0 =v"},
        {"\x82\x82\x82", "\x82\x82\x82 =v"},  // one pair, one lone byte
        {"\x82\x82", "\x82\x82=v"},           // a whole character: no blank
        {"名", "名=v"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pairLine);
        TSetFile file;
        // The case name is used both as the section name and as the pair name, so headers and pair
        // lines are both tested.
        TSetSection* section = file.AddSection(c.name);
        ASSERT_NE(section, nullptr);
        section->List->SetValue(c.name, "v");
        section->List->SetValue("after", "1");
        file.AddSection("T")->List->SetValue("t", "2");
        // In the expected text, a blank comes between a name ending in a lone lead byte and its
        // "=". The header keeps the name as it is.
        EXPECT_EQ(SaveAndRead(file),
                  "[" + std::string(c.name) + "]\r\n" + c.pairLine + "\r\nafter=1\r\n[T]\r\nt=2\r\n");
        TSetFile again;
        again.LoadFromFile(AnsiString(dir.file("out.dat").c_str()));
        TStringList names;
        again.GetSectionNames(&names);
        EXPECT_EQ(names.Text, Lines({c.name, "T"}));
        TSetSection* read = again.GetSection(c.name);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->List->GetValue(c.name), "v");
        EXPECT_EQ(read->List->GetValue("after"), "1");
        EXPECT_EQ(again.GetSection("T")->List->GetValue("t"), "2");
    }
    // A name whose last character has "]" as its second byte (the dash is
    // 81 5D) reads as before.
    TSetFile file;
    file.LoadFromFile(Write(Lines({"[S]", "k=1", "[a‐]", "m=2"})));
    EXPECT_EQ(file.GetSection("a‐")->List->GetValue("m"), "2");
    EXPECT_TRUE(Dialogs().Shown().empty());
}
