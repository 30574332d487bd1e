#include <gtest/gtest.h>

#include <functional>

#include "FileHandle.h"
#include "FileIO.h"
#include "StorageTestSupport.h"
#include "UnitQDB.h"
#include "UnitTextDB.h"

using namespace storage_test;

namespace {

// One 77-byte index record: ID, then "ID,50", "StartPos,10", "Size,10".
std::string IndexRecord(int id, const std::string& name, const std::string& start, const std::string& size) {
    std::string r = Bytes("00000000");
    r[0] = static_cast<char>(id);
    r += name + std::string(51 - name.size(), '\0');
    r += start + std::string(11 - start.size(), '\0');
    r += size + std::string(11 - size.size(), '\0');
    return r;
}

class TextDBTest : public ErrorLogFixture {
protected:
    std::string Base() { return dir_.file("Mails"); }
    std::string Data() { return ReadFile(Base() + ".tdb"); }
    std::string Index() { return ReadFile(Base() + ".qdb"); }
};

}  // namespace

TEST_F(TextDBTest, FirstTextGivesTheEntryAndTheIndexRecord) {
    TTextDB db{AnsiString(Base())};
    EXPECT_EQ(Data(), "");
    EXPECT_EQ(Index(), "");
    EXPECT_TRUE(db.SetText("7", "abc"));
    EXPECT_EQ(Data(), Bytes("3C 54 44 42 49 44 3A 37 3E 61 62 63 00"));  // "<TDBID:7>abc" NUL
    EXPECT_EQ(Index(), Bytes("00000000") + "7" + std::string(50, '\0') + "0" + std::string(10, '\0') + "13" +
                           std::string(9, '\0'));
    long long start = -1, size = -1;
    EXPECT_TRUE(db.GetTextInfo("7", start, size));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(size, 13);
    EXPECT_EQ(db.GetText("7").std(), "abc");
    EXPECT_EQ(db.MakeRecordText("x", "y").std(), "<TDBID:x>y");
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(TextDBTest, StoringAgainAppendsAndRepointsTheIndex) {
    TTextDB db{AnsiString(Base())};
    db.SetText("7", "abc");
    db.SetText("8", "ほげ");
    EXPECT_TRUE(db.SetText("7", "xyz>w"));
    EXPECT_EQ(Data(), std::string("<TDBID:7>abc") + '\0' + "<TDBID:8>ほげ" + '\0' + "<TDBID:7>xyz>w" + '\0');
    // The record of "7" was deleted and added again: after "8", with the
    // lowest free record ID.
    EXPECT_EQ(Index(), IndexRecord(1, "8", "13", "14") + IndexRecord(0, "7", "27", "15"));
    EXPECT_EQ(db.GetText("7").std(), "xyz>w");  // only the first ">" ends the marker
    EXPECT_EQ(db.GetText("8").std(), "ほげ");
    EXPECT_EQ(FolderNames(dir_.path()), (std::vector<std::string>{"Mails.qdb", "Mails.tdb"}));
}

TEST_F(TextDBTest, MissingIdsAndDeletion) {
    TTextDB db{AnsiString(Base())};
    db.SetText("a", "1");
    EXPECT_EQ(db.GetText("b").std(), "");
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text.std(), "TTextDB::GetTextInfo レコードが見つかりません。");
    EXPECT_EQ(Dialogs().Last().flags, MB_ICONINFORMATION);
    EXPECT_EQ(db.GetText("A").std(), "1");  // IDs are looked up ignoring case
    EXPECT_FALSE(db.DeleteText("b"));
    EXPECT_TRUE(db.DeleteText("a"));
    EXPECT_EQ(Index(), "");
    EXPECT_EQ(Data(), std::string("<TDBID:a>1") + '\0');  // dead space until optimised
}

TEST_F(TextDBTest, OptimizeKeepsOneEntryPerRecordInIndexOrder) {
    TTextDB db{AnsiString(Base())};
    db.SetText("1", "one");
    db.SetText("2", "two");
    db.SetText("1", "uno");
    db.SetText("3", "three");
    db.DeleteText("2");
    std::vector<int> max, positions;
    EXPECT_TRUE(db.Optimize([&](int v) { max.push_back(v); }, [&](int v) { positions.push_back(v); }, 2, 1));
    EXPECT_EQ(max, (std::vector<int>{200}));
    EXPECT_EQ(positions, (std::vector<int>{150, 200}));
    EXPECT_EQ(Data(), std::string("<TDBID:1>uno") + '\0' + "<TDBID:3>three" + '\0');
    EXPECT_EQ(Index(), IndexRecord(0, "1", "0", "13") + IndexRecord(2, "3", "13", "15"));
    EXPECT_EQ(db.GetText("1").std(), "uno");
    EXPECT_EQ(db.GetText("3").std(), "three");
    EXPECT_EQ(Dialogs().Count(), 0u);
    EXPECT_EQ(FolderNames(dir_.path()), (std::vector<std::string>{"Mails.qdb", "Mails.tdb"}));
    // A second object on the store reads the new files.
    TTextDB other{AnsiString(Base())};
    EXPECT_EQ(other.GetText("3").std(), "three");
}

TEST_F(TextDBTest, AnEntryWithoutItsMarkerIsRefused) {
    TTextDB db{AnsiString(Base())};
    db.SetText("7", "abc");
    std::string data = Data();
    data[0] = 'x';
    WriteFile(Base() + ".tdb", data);
    EXPECT_EQ(db.GetText("7").std(), "");
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text.std(), "TTextDB::GetText データの読み込みに失敗\nID:7Text:xTDBID:7>abc");
}

TEST_F(TextDBTest, IndexValuesOutsideTheDataFileAreRefusedBeforeReading) {
    struct Case {
        const char* start;
        const char* size;
        std::string box;
    };
    const Case cases[] = {
        {"0", "2000000000", "TTextDB::GetText データの読み込みに失敗\nID:7Text:"},
        {"14", "1", "TTextDB::GetText データの読み込みに失敗\nID:7Text:"},
        {"0", "0", "TTextDB::GetText データの読み込みに失敗\nID:7Text:"},
        {"-5", "13", "TTextDB::GetText  feseekに失敗"},
        {"x5", "13", "TTextDB::GetText  feseekに失敗"},  // not a number
        // A 64-bit offset is an offset, here beyond the end of the file.
        {"9999999999", "13", "TTextDB::GetText データの読み込みに失敗\nID:7Text:"},
    };
    for (const Case& c : cases) {
        TTextDB db{AnsiString(Base())};
        db.SetText("7", "abc");
        TStringList decl;
        Fill(&decl, {"ID,50", "StartPos,10", "Size,10"});
        TQuickDB index(AnsiString(Base() + ".qdb"), &decl);
        index.SetFieldData(0, "StartPos", c.start);
        index.SetFieldData(0, "Size", c.size);
        Dialogs().Clear();
        EXPECT_EQ(db.GetText("7").std(), "");
        ASSERT_EQ(Dialogs().Count(), 1u) << c.start << " " << c.size;
        EXPECT_EQ(Dialogs().Last().text.std(), c.box) << c.start << " " << c.size;
        winfs::RemoveFile(Base() + ".qdb");
        winfs::RemoveFile(Base() + ".tdb");
    }
}

TEST_F(TextDBTest, OptimizeCarriesAnUnreadableEntryOverAsItIs) {
    TTextDB db{AnsiString(Base())};
    db.SetText("1", "one");
    db.SetText("2", "two");
    db.SetText("1", "uno");
    std::string data = Data();
    data[13] = '#';  // the entry of "2" loses its marker
    WriteFile(Base() + ".tdb", data);
    Dialogs().Clear();
    EXPECT_TRUE(db.Optimize(nullptr, nullptr, 1, 0));
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text.std(), "TTextDB::GetText データの読み込みに失敗\nID:2Text:#TDBID:2>two");
    EXPECT_EQ(Data(), std::string("#TDBID:2>two") + '\0' + "<TDBID:1>uno" + '\0');
    EXPECT_EQ(Index(), IndexRecord(1, "2", "0", "13") + IndexRecord(0, "1", "13", "13"));
}

TEST_F(TextDBTest, OptimizeOfATruncatedDataFileKeepsWhatIsThere) {
    TTextDB db{AnsiString(Base())};
    db.SetText("1", "one");
    db.SetText("2", "two and more");
    std::string data = Data();
    WriteFile(Base() + ".tdb", data.substr(0, data.size() - 5));  // the end of "2" is lost
    EXPECT_EQ(db.GetText("2").std(), "");
    EXPECT_TRUE(db.Optimize(nullptr, nullptr, 1, 0));
    EXPECT_EQ(db.GetText("1").std(), "one");
    EXPECT_EQ(Data(), std::string("<TDBID:1>one") + '\0' + "<TDBID:2>two and ");
    EXPECT_EQ(Index(), IndexRecord(0, "1", "0", "13") + IndexRecord(1, "2", "13", "17"));
}

TEST_F(TextDBTest, AnIdLongerThanTheIndexFieldIsRefusedAndNothingIsWritten) {
    TTextDB db{AnsiString(Base())};
    db.SetText("1", "one");
    const std::string data = Data(), index = Index();
    const std::string fits(50, 'a');
    const std::string tooLong = std::string(49, 'a') + "あ";  // 51 bytes
    Dialogs().Clear();
    EXPECT_FALSE(db.SetText(AnsiString(tooLong), "text"));
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text.std(), "TTextDB::SetText IDが長すぎます。\nID:" + tooLong);
    EXPECT_EQ(Dialogs().Last().flags, MB_ICONINFORMATION);
    EXPECT_EQ(Data(), data);
    EXPECT_EQ(Index(), index);
    // The longest ID the field holds is stored and found again.
    Dialogs().Clear();
    EXPECT_TRUE(db.SetText(AnsiString(fits), "text"));
    EXPECT_EQ(db.GetText(AnsiString(fits)).std(), "text");
    EXPECT_EQ(db.GetText("1").std(), "one");
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(TextDBTest, AnIndexRecordWithANegativeNumberCountsAsMissing) {
    for (const char* number : {"FFFFFFFF", "FBFFFFFF", "00000080"}) {  // -1, -5, INT_MIN
        SCOPED_TRACE(number);
        {
            TTextDB db{AnsiString(Base())};
            db.SetText("7", "abc");
        }
        std::string index = Index();
        index.replace(0, 4, Bytes(number));
        WriteFile(Base() + ".qdb", index);
        TTextDB db{AnsiString(Base())};
        EXPECT_FALSE(db.DeleteText("7"));
        Dialogs().Clear();
        EXPECT_EQ(db.GetText("7").std(), "");
        ASSERT_EQ(Dialogs().Count(), 1u);
        EXPECT_EQ(Dialogs().Last().text.std(), "TTextDB::GetTextInfo レコードが見つかりません。");
        // Stored anew, it reads back; deleted, it is gone again.
        EXPECT_TRUE(db.SetText("7", "xyz"));
        Dialogs().Clear();
        EXPECT_EQ(db.GetText("7").std(), "xyz");
        EXPECT_TRUE(db.SetText("7", "again"));
        EXPECT_EQ(db.GetText("7").std(), "again");
        EXPECT_EQ(Dialogs().Count(), 0u);
        EXPECT_TRUE(db.DeleteText("7"));
        EXPECT_FALSE(db.DeleteText("7"));
        // The damaged record stays as it was.
        EXPECT_EQ(Index().substr(0, 4), Bytes(number));
        winfs::RemoveFile(Base() + ".qdb");
        winfs::RemoveFile(Base() + ".tdb");
    }
}

// The private worker with the new-record flag clear, and the store's
// read-only mark, as a store whose index could not be mended has it.
struct TextDBTestAccess {
    static bool Repoint(TTextDB& db, const AnsiString& ID, const AnsiString& Text) {
        return db.SetText(db.DataPath, ID, false, Text);
    }
    static void MarkDamaged(TTextDB& db) { db.damaged_ = true; }
};

namespace {

// Three texts "A", "B", "C"; with repeated numbers the index gives "C"
// the record number of "B" (damage from outside the program).
void WriteThreeTexts(const std::string& base, bool repeated) {
    const std::string data = std::string("<TDBID:A>alpha") + '\0' + "<TDBID:B>beta" + '\0' + "<TDBID:C>gamma" + '\0';
    WriteFile(base + ".tdb", data);
    WriteFile(base + ".qdb", IndexRecord(0, "A", "0", "15") + IndexRecord(1, "B", "15", "14") +
                                 IndexRecord(repeated ? 1 : 2, "C", "29", "15"));
}

std::vector<int> RecordNumbers(const std::string& index) {
    std::vector<int> numbers;
    for (size_t at = 0; at + 77 <= index.size(); at += 77) numbers.push_back(static_cast<unsigned char>(index[at]));
    return numbers;
}

}  // namespace

TEST_F(TextDBTest, EveryWriteActsOnTheRecordItFoundWhetherOrNotTheIndexRepeatsANumber) {
    struct Case {
        const char* what;
        std::function<bool(TTextDB&)> write;
        const char* a;
        const char* b;
        const char* c;  // nullptr: "C" is gone
    };
    const Case cases[] = {
        {"SetText", [](TTextDB& db) { return db.SetText("C", "new"); }, "alpha", "beta", "new"},
        {"SetText, record repointed",
         [](TTextDB& db) { return TextDBTestAccess::Repoint(db, "C", "new"); }, "alpha", "beta", "new"},
        {"DeleteText", [](TTextDB& db) { return db.DeleteText("C"); }, "alpha", "beta", nullptr},
        {"SetText of the first holder", [](TTextDB& db) { return db.SetText("B", "new"); }, "alpha", "new", "gamma"},
    };
    for (bool repeated : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (repeated ? ", repeated numbers" : ", distinct numbers"));
            WriteThreeTexts(Base(), repeated);
            Dialogs().Clear();
            TTextDB db{AnsiString(Base())};
            if (repeated) {
                // Said once, and the numbers are unique from then on.
                ASSERT_EQ(Dialogs().Count(), 1u);
                EXPECT_EQ(Dialogs().Last().text.std(),
                          "TTextDB 索引ファイルに重複したレコード番号がありました(1件)。番号を付け直しました。\n" +
                              Base() + ".qdb");
                EXPECT_EQ(RecordNumbers(Index()), (std::vector<int>{0, 1, 2}));
            }
            Dialogs().Clear();
            EXPECT_TRUE(c.write(db));
            EXPECT_EQ(db.GetText("A").std(), c.a);
            EXPECT_EQ(db.GetText("B").std(), c.b);
            if (c.c) {
                EXPECT_EQ(db.GetText("C").std(), c.c);
                EXPECT_EQ(Dialogs().Count(), 0u);
            } else {
                EXPECT_EQ(db.GetText("C").std(), "");
                EXPECT_FALSE(db.DeleteText("C"));
            }
            // A second store on the files reads the same and says nothing.
            Dialogs().Clear();
            TTextDB again{AnsiString(Base())};
            EXPECT_EQ(again.GetText("A").std(), c.a);
            EXPECT_EQ(again.GetText("B").std(), c.b);
            EXPECT_EQ(Dialogs().Count(), 0u);
            winfs::RemoveFile(Base() + ".qdb");
            winfs::RemoveFile(Base() + ".tdb");
        }
    }
}

TEST_F(TextDBTest, ARecordHiddenBehindAnotherOfTheSameIdNeverComesBackAfterAWrite) {
    // Two records under the ID "C" (the second one no lookup finds).
    WriteFile(Base() + ".tdb", std::string("<TDBID:C>old") + '\0' + "<TDBID:C>older" + '\0');
    WriteFile(Base() + ".qdb", IndexRecord(0, "C", "0", "13") + IndexRecord(1, "c", "13", "15"));
    {
        TTextDB db{AnsiString(Base())};
        EXPECT_EQ(db.GetText("C").std(), "old");
        EXPECT_TRUE(db.SetText("C", "new"));
        EXPECT_EQ(db.GetText("C").std(), "new");
    }
    WriteFile(Base() + ".qdb", IndexRecord(0, "C", "0", "13") + IndexRecord(1, "c", "13", "15"));
    TTextDB db{AnsiString(Base())};
    EXPECT_TRUE(db.DeleteText("C"));
    Dialogs().Clear();
    EXPECT_EQ(db.GetText("C").std(), "");
    EXPECT_EQ(Dialogs().Count(), 1u);
}

TEST_F(TextDBTest, AStoreWhoseIndexCannotBeMendedIsReadButNeverWritten) {
    WriteThreeTexts(Base(), true);
    TTextDB db{AnsiString(Base())};
    TextDBTestAccess::MarkDamaged(db);
    const std::string index = Index(), data = Data();
    Dialogs().Clear();
    EXPECT_FALSE(db.SetText("C", "new"));
    EXPECT_FALSE(db.DeleteText("C"));
    ASSERT_EQ(Dialogs().Count(), 2u);
    EXPECT_EQ(Dialogs().Last().text.std(),
              "TTextDB::DeleteText 索引ファイルが壊れているため書き込めません。\n" + Base() + ".qdb");
    EXPECT_EQ(Index(), index);
    EXPECT_EQ(Data(), data);
    EXPECT_EQ(db.GetText("C").std(), "gamma");
}

// A data file past 2 GiB (sparse: its hole costs no disk). The offsets of
// its entries are 64-bit all the way: stored, read back, and optimised
// without losing the text.
TEST_F(TextDBTest, ATextStoredPast2GiBReadsBackAndSurvivesOptimisation) {
    const long long kPast = 0x80000000LL + 123;  // beyond INT_MAX
    {
        TTextDB db{AnsiString(Base())};
        ASSERT_TRUE(db.SetText("early", "前の本文"));
    }
    {
        winfs::File data;
        ASSERT_TRUE(data.Open(Base() + ".tdb", winfs::File::ReadWrite));
        ASSERT_TRUE(data.Truncate(kPast));  // dead space up to there
    }
    winfs::FileStatus st;
    ASSERT_TRUE(winfs::StatusOf(Base() + ".tdb", st));
    ASSERT_EQ(st.size, kPast);
    TTextDB db{AnsiString(Base())};
    const std::string text = "二ギガの先の本文 " + std::string(5000, 'x');
    ASSERT_TRUE(db.SetText("late", AnsiString(text)));
    long long start = -1, size = -1;
    ASSERT_TRUE(db.GetTextInfo("late", start, size));
    EXPECT_EQ(start, kPast);
    EXPECT_EQ(size, static_cast<long long>(std::string("<TDBID:late>").size() + text.size() + 1));
    EXPECT_EQ(db.GetText("late").std(), text);
    TFileIO io;
    EXPECT_EQ(io.GetFileSize(AnsiString(Base() + ".tdb")), kPast + size);
    // The optimiser keeps it (before, it wrote it empty and said so not).
    ASSERT_TRUE(db.Optimize(nullptr, nullptr, 1, 0));
    EXPECT_EQ(db.GetText("early").std(), "前の本文");
    EXPECT_EQ(db.GetText("late").std(), text);
    EXPECT_EQ(Data(), std::string("<TDBID:early>前の本文") + '\0' + "<TDBID:late>" + text + '\0');
    EXPECT_EQ(Dialogs().Count(), 0u);
}

// The index's fields hold ten digits: a data file beyond them takes no
// more texts (an offset cut short would point at another text), and the
// store stays as it was.
TEST_F(TextDBTest, ADataFileBeyondTheIndexFieldsRefusesAnotherText) {
    {
        TTextDB db{AnsiString(Base())};
        ASSERT_TRUE(db.SetText("a", "one"));
        winfs::File data;
        ASSERT_TRUE(data.Open(Base() + ".tdb", winfs::File::ReadWrite));
        ASSERT_TRUE(data.Truncate(10000000000LL));
    }
    const std::string index = Index();
    TTextDB db{AnsiString(Base())};
    Dialogs().Clear();
    EXPECT_FALSE(db.SetText("b", "two"));
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text.std(), "テキストファイルが一杯です。最適化を実行してください。\n" + Base() + ".tdb");
    EXPECT_EQ(Index(), index);
    winfs::FileStatus st;
    ASSERT_TRUE(winfs::StatusOf(Base() + ".tdb", st));
    EXPECT_EQ(st.size, 10000000000LL);
    EXPECT_EQ(db.GetText("a").std(), "one");
}

// A store filled to the index's field width: the last place the fields
// hold still takes a text; the next one is refused with a box saying the
// store is full and to optimise it; and the optimisation (here the space
// is all dead) makes room again.
TEST_F(TextDBTest, AStoreAtItsFieldWidthSaysItIsFullAndOptimisingFreesIt) {
    const long long kWidth = 9999999999LL;  // ten digits
    {
        TTextDB db{AnsiString(Base())};
        ASSERT_TRUE(db.SetText("a", "one"));
        winfs::File data;
        ASSERT_TRUE(data.Open(Base() + ".tdb", winfs::File::ReadWrite));
        ASSERT_TRUE(data.Truncate(kWidth));  // dead space up to the last place
    }
    TTextDB db{AnsiString(Base())};
    ASSERT_TRUE(db.SetText("b", "two"));
    long long start = -1, size = -1;
    ASSERT_TRUE(db.GetTextInfo("b", start, size));
    EXPECT_EQ(start, kWidth);
    EXPECT_EQ(db.GetText("b").std(), "two");
    ASSERT_EQ(Dialogs().Count(), 0u);

    const std::string index = Index();
    EXPECT_FALSE(db.SetText("c", "three"));
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text.std(), "テキストファイルが一杯です。最適化を実行してください。\n" + Base() + ".tdb");
    EXPECT_EQ(Index(), index);
    winfs::FileStatus st;
    ASSERT_TRUE(winfs::StatusOf(Base() + ".tdb", st));
    EXPECT_EQ(st.size, kWidth + size);

    Dialogs().Clear();
    ASSERT_TRUE(db.Optimize(nullptr, nullptr, 1, 0));
    ASSERT_TRUE(db.SetText("c", "three"));
    EXPECT_EQ(db.GetText("a").std(), "one");
    EXPECT_EQ(db.GetText("b").std(), "two");
    EXPECT_EQ(db.GetText("c").std(), "three");
    EXPECT_EQ(Data(), std::string("<TDBID:a>one") + '\0' + "<TDBID:b>two" + '\0' + "<TDBID:c>three" + '\0');
    EXPECT_EQ(Dialogs().Count(), 0u);
}

// What a power cut between the data write and the index write could leave
// (before the data was flushed first): the index record of "b" over an
// entry that never reached the disk, and "c" stored since in its place.
// "b" never reads c's text, and the optimiser keeps "c" whole.
TEST_F(TextDBTest, AnIndexRecordWhoseEntryWasLostNeverReadsTheTextStoredInItsPlace) {
    {
        TTextDB db{AnsiString(Base())};
        ASSERT_TRUE(db.SetText("a", "alpha"));
        ASSERT_TRUE(db.SetText("b", "beta beta"));
    }
    const std::string data = Data();
    WriteFile(Base() + ".tdb", data.substr(0, data.find("<TDBID:b>")));  // b's entry lost
    TTextDB db{AnsiString(Base())};
    ASSERT_TRUE(db.SetText("c", "gamma: another mail"));
    Dialogs().Clear();
    EXPECT_EQ(db.GetText("b").std(), "");
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text.std(), "TTextDB::GetText データの読み込みに失敗\nID:bText:<TDBID:c>");
    EXPECT_EQ(db.GetText("c").std(), "gamma: another mail");
    EXPECT_EQ(db.GetText("B").std(), "");  // looked up ignoring case, checked all the same
    Dialogs().Clear();
    ASSERT_TRUE(db.Optimize(nullptr, nullptr, 1, 0));
    EXPECT_EQ(db.GetText("a").std(), "alpha");
    EXPECT_EQ(db.GetText("c").std(), "gamma: another mail");
    EXPECT_EQ(db.GetText("b").std(), "");
    // An ID that begins another's ("c" of "cc") is no match either.
    ASSERT_TRUE(db.SetText("cc", "x"));
    TStringList decl;
    Fill(&decl, {"ID,50", "StartPos,10", "Size,10"});
    TQuickDB index(AnsiString(Base() + ".qdb"), &decl);
    long long start = -1, size = -1;
    ASSERT_TRUE(db.GetTextInfo("cc", start, size));
    const int c = index.GetRecordID("ID", "c");
    index.SetFieldData(c, "StartPos", IntToStr(start));
    index.SetFieldData(c, "Size", IntToStr(size));
    Dialogs().Clear();
    EXPECT_EQ(db.GetText("c").std(), "");
    EXPECT_EQ(Dialogs().Count(), 1u);
}
