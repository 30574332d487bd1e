/*
 * Compares two CSV readers on the same texts. TCSVEdit finds record n on request through GetRecord
 * and its position helpers; TCSVEditEx is a thread that hands each record to a callback and then
 * calls an end callback once. ReadAllEx collects what TCSVEditEx hands over, while GetRecords asks
 * TCSVEdit for records 0 to 19 until one fails. The case table shows where the two agree and where
 * they differ: doubled quotes, text after a closing quote, lines with more or fewer fields, and
 * unclosed quotes. The thread tests cover the thread callbacks run on, message pumping between
 * records and stopping with Terminate.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "CSVEdit.h"
#include "CSVEditEx.h"
#include "Forms.h"
#include "TestSupport.h"

namespace {

typedef std::vector<std::vector<std::string>> Records;

// Every record TCSVEditEx hands over, read on this thread.
Records ReadAllEx(const std::string& text, const std::string& lineBreak = "\r\n", int* ends = nullptr) {
    Records records;
    TCSVEditEx reader(
        true, AnsiString(text), AnsiString(lineBreak),
        [&](int index, TStrings* fields) {
            EXPECT_EQ(index, static_cast<int>(records.size()));
            records.push_back(LinesOf(fields));
        },
        [&] {
            if (ends) ++*ends;
        });
    reader.ReadAll();
    return records;
}

// The records TCSVEdit::GetRecord finds, from 0 until the first it cannot.
Records GetRecords(const std::string& text, const std::string& lineBreak = "\r\n") {
    Records records;
    TCSVEdit edit;
    for (int n = 0; n < 20; ++n) {
        TStringList fields;
        if (!edit.GetRecord(AnsiString(text), AnsiString(lineBreak), n, &fields)) break;
        records.push_back(LinesOf(&fields));
    }
    return records;
}

// One text, with the records each reader is expected to give.
struct ScanCase {
    const char* what;
    std::string text;
    Records edit;  // TCSVEdit::GetRecord 0, 1, ...
    Records ex;    // TCSVEditEx
};

}  // namespace

TEST(CSVScanners, CasesAlikeAndCasesWhereTheTwoDiffer) {
    const std::vector<ScanCase> cases = {
        {"two fields", "a,b\r\n", {{"a", "b"}}, {{"a", "b"}}},
        {"a separator ends the line", "a,\r\n", {{"a", ""}}, {{"a", ""}}},
        {"an empty line", "a\r\n\r\nb\r\n", {{"a"}, {""}, {"b"}}, {{"a"}, {""}, {"b"}}},
        {"a comma between quotes", "\"a,b\",c\r\n", {{"a,b", "c"}}, {{"a,b", "c"}}},
        {"a line break between quotes", "\"a\r\nb\",c\r\nd,e\r\n", {{"a\r\nb", "c"}, {"d", "e"}},
         {{"a\r\nb", "c"}, {"d", "e"}}},
        {"an empty quoted last field", "a,\"\"\r\n", {{"a", ""}}, {{"a", ""}}},
        {"Shift_JIS text", "\x83\x5c\x83\x74\x83\x67,\"\x95\x5c,\x8e\xa6\"\r\n",
         {{"\x83\x5c\x83\x74\x83\x67", "\x95\x5c,\x8e\xa6"}}, {{"\x83\x5c\x83\x74\x83\x67", "\x95\x5c,\x8e\xa6"}}},
        // Where they differ.
        {"a doubled quote", "\"a\"\"b\",c\r\n", {{"a\"", "c"}}, {{"a\"b", "c"}}},
        {"a field of one doubled quote", "\"\"\"\",x\r\n", {{"\"\"", "x"}}, {{"\"", "x"}}},
        {"a doubled quote before a comma", "\"a\"\",b\",c\r\n", {{"a\"", "b\"", "c"}}, {{"a\",b", "c"}}},
        {"text after the closing quote", "\"a\"b\",c\r\n", {{"a", "c"}}, {{"a\"b", "c"}}},
        {"a short line", "a,b,c\r\nd,e\r\nf,g,h\r\n", {{"a", "b", "c"}, {"d", "e", "f"}},
         {{"a", "b", "c"}, {"d", "e"}, {"f", "g", "h"}}},
        {"a long line", "a,b\r\nc,d,e\r\nf,g\r\n", {{"a", "b"}, {"c", "d"}, {"f", "g"}},
         {{"a", "b"}, {"c", "d", "e"}, {"f", "g"}}},
        {"a quote never closed", "\"abc\r\nd\r\n", {}, {{"abc\r\nd\r\n"}}},
        // Texts that do not end with the line break: the text ends the
        // last field.
        {"no line break at the end", "a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}, {{"a", "b"}, {"c", "d"}}},
        {"a comma at the very end", "a,", {{"a", ""}}, {{"a", ""}}},
        {"a quoted field at the very end", "x\r\n\"y\"\"\"", {{"x"}, {"y\"\""}}, {{"x"}, {"y\""}}},
    };
    // Where they differ: TCSVEdit ends a quoted field at the second quote of a pair ("\"a\"\"b\""
    // gives "a\"") and skips up to the comma, while TCSVEditEx turns the pair into one quote
    // ("a\"b"). TCSVEdit takes its field count from the first line, so a short line borrows "f"
    // from the next one and a long line loses "e". With a quote never closed, TCSVEdit gives no
    // record, while TCSVEditEx takes the rest of the text as one field.
    for (const ScanCase& c : cases) {
        EXPECT_EQ(GetRecords(c.text), c.edit) << c.what;
        EXPECT_EQ(ReadAllEx(c.text), c.ex) << c.what;
    }
}

TEST(CSVScanners, AOneByteLineBreak) {
    // With "\n" as the line break, a CR is ordinary text and stays in the field as "a\r".
    EXPECT_EQ(ReadAllEx("a,\nb,c\n", "\n"), (Records{{"a", ""}, {"b", "c"}}));
    EXPECT_EQ(GetRecords("a,\nb,c\n", "\n"), (Records{{"a", ""}, {"b", "c"}}));
    // CR LF is two line breaks of "\n"'s kind only where LF stands.
    EXPECT_EQ(ReadAllEx("a\r\nb\n", "\n"), (Records{{"a\r"}, {"b"}}));
}

// Positions start at 1: in "ab,\"c\"\"d\"x,e\r\nf" the comma is at 3, the quotes at 4, 6, 7 and 9,
// the comma before "e" at 11, CR at 13, LF at 14 and "f" at 15, the last position. FindFieldEnd(4)
// stops at 7, and FieldText(4, 7) drops the quotes at both ends, giving "c\"". FindFieldEnd(15)
// gives 16, one past the end. FindNextFieldStart(13) steps over CR LF to 15 and sets lineEnd. 0
// means no field or no next start. CountFields counts the first line: 3 here, 1 for a bare line
// break, 0 for empty text.
TEST(CSVEdit, PositionsOfFieldsAndLineBreaks) {
    TCSVEdit e;
    const AnsiString text("ab,\"c\"\"d\"x,e\r\nf");
    const AnsiString crlf("\r\n");
    EXPECT_TRUE(e.IsLineBreakAt(text, crlf, 13));
    EXPECT_FALSE(e.IsLineBreakAt(text, crlf, 14));  // LF alone
    EXPECT_FALSE(e.IsLineBreakAt(text, crlf, 0));
    EXPECT_FALSE(e.IsLineBreakAt(text, crlf, 17));
    EXPECT_FALSE(e.IsLineBreakAt(AnsiString("a\r"), crlf, 2));  // CR at the end

    bool quoted = true;
    EXPECT_EQ(e.FindFieldEnd(text, crlf, 1, quoted), 3);
    EXPECT_FALSE(quoted);
    EXPECT_EQ(e.FindFieldEnd(text, crlf, 4, quoted), 7);  // the second quote of the pair
    EXPECT_TRUE(quoted);
    EXPECT_EQ(e.FieldText(text, 4, 7, true), "c\"");
    EXPECT_EQ(e.FindFieldEnd(text, crlf, 12, quoted), 13);
    EXPECT_EQ(e.FindFieldEnd(text, crlf, 15, quoted), 16);  // the text ends the last field
    EXPECT_EQ(e.FindFieldEnd(text, crlf, 17, quoted), 0);  // beyond the text
    EXPECT_EQ(e.FindFieldEnd(AnsiString("\"ab"), crlf, 1, quoted), 0);  // never closed

    bool lineEnd = true;
    EXPECT_EQ(e.FindNextFieldStart(text, crlf, 3, lineEnd), 4);
    EXPECT_FALSE(lineEnd);
    EXPECT_EQ(e.FindNextFieldStart(text, crlf, 7, lineEnd), 12);  // "d"x skipped up to the comma
    EXPECT_EQ(e.FindNextFieldStart(text, crlf, 13, lineEnd), 15);
    EXPECT_TRUE(lineEnd);
    EXPECT_EQ(e.FindNextFieldStart(text, crlf, 15, lineEnd), 0);
    EXPECT_EQ(e.FindNextFieldStart(text, crlf, 40, lineEnd), 0);

    EXPECT_EQ(e.CountFields(text, crlf), 3);
    EXPECT_EQ(e.CountFields(AnsiString("\r\n"), crlf), 1);
    EXPECT_EQ(e.CountFields(AnsiString(""), crlf), 0);
}

// Record 1 has a quote that is never closed and record 5 does not exist; both calls return false
// and leave the caller's list holding "kept".
TEST(CSVEdit, ARecordItCannotCompleteLeavesTheOutputAsItWas) {
    TCSVEdit e;
    TStringList fields;
    Fill(&fields, {"kept"});
    EXPECT_FALSE(e.GetRecord(AnsiString("a,b\r\nc,\"d\r\n"), AnsiString("\r\n"), 1, &fields));
    EXPECT_EQ(LinesOf(&fields), (std::vector<std::string>{"kept"}));
    EXPECT_FALSE(e.GetRecord(AnsiString("a,b\r\n"), AnsiString("\r\n"), 5, &fields));
    EXPECT_EQ(LinesOf(&fields), (std::vector<std::string>{"kept"}));
}

// Built with false, the reader starts at once. Both record callbacks report that they run on the
// main thread, and the end callback runs once, after both records.
TEST(CSVEditEx, RunsOnTheMainThreadThroughItsThreadAndEndsOnce) {
    std::vector<bool> onMain;
    int ends = 0;
    int recordsAtEnd = -1;
    TCSVEditEx* reader = new TCSVEditEx(
        false, AnsiString("a,b\r\nc,d\r\n"), AnsiString("\r\n"),
        [&](int, TStrings*) { onMain.push_back(IsMainThread()); },
        [&] {
            ++ends;
            recordsAtEnd = static_cast<int>(onMain.size());
        });
    reader->WaitFor();
    delete reader;
    EXPECT_EQ(onMain, (std::vector<bool>{true, true}));
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(recordsAtEnd, 2);
}

// Each record callback sleeps past PumpInterval, so the interval has always elapsed when a record
// ends: 3 records give 3 pumps. The pump is restored before the assertion.
TEST(CSVEditEx, TheMessageQueueRunsWhileALongScanGoesOn) {
    int pumps = 0;
    auto saved = Application->MessagePump;
    Application->MessagePump = [&] { ++pumps; };
    TCSVEditEx reader(
        true, AnsiString("1,a\r\n2,b\r\n3,c\r\n"), AnsiString("\r\n"),
        [](int, TStrings*) { std::this_thread::sleep_for(TCSVEditEx::PumpInterval + std::chrono::milliseconds(2)); },
        nullptr);
    reader.ReadAll();
    Application->MessagePump = saved;
    EXPECT_EQ(pumps, 3);  // once after each record, never after each field
}

TEST(CSVEditEx, TerminateStopsTheScanAfterTheFieldInHand) {
    int ends = 0;
    std::vector<int> seen;
    // reader is set before any callback can run, because the reader does not start until Resume is
    // called.
    TCSVEditEx* reader = nullptr;
    reader = new TCSVEditEx(
        true, AnsiString("1\r\n2\r\n3\r\n4\r\n"), AnsiString("\r\n"),
        [&](int index, TStrings*) {
            seen.push_back(index);
            // Terminate from inside the callback for record 1 keeps records 2 and 3 from being
            // handed over, yet the end callback still runs once.
            if (index == 1) reader->Terminate();
        },
        [&] { ++ends; });
    reader->Resume();
    reader->WaitFor();
    delete reader;
    EXPECT_EQ(seen, (std::vector<int>{0, 1}));
    EXPECT_EQ(ends, 1);
}
