#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Exceptions.h"
#include "HelpViewerSupport.h"
#include "SearchTopics.h"
#include "TestSupport.h"

namespace {

TEST(SearchTopics, GetBodyTakesFromBodyToEndOfBody) {
    struct Case {
        const char* text;
        const char* body;
    } cases[] = {
        {"<html><BODY bgcolor=x><p>a</p></Body></html>", "<BODY bgcolor=x><p>a</p><"},
        {"<html><p>no body</p></html>", ""},
        {"<body>no end", ""},
        {"</body><body>out of order", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(TSearchTopics::GetBody(c.text), c.body) << c.text;
}

TEST(SearchTopics, RemoveTagsKeepsTheTextBetweenTags) {
    struct Case {
        const char* text;
        const char* bare;
    } cases[] = {
        {"<body><p class=\"mail\">one <b>two</b></p>three</body>", "one twothree"},
        // Attribute values and text outside the body are not text.
        {"<head><title>mail</title></head><body><img alt=\"mail\"></body>", ""},
        // Script between tags is.
        {"<body><script>var mail;</script></body>", "var mail;"},
        {"<body>\x82\xa0<br>\x82\xa2</body>", "\x82\xa0\x82\xa2"},
    };
    for (const Case& c : cases) EXPECT_EQ(TSearchTopics::RemoveTags(c.text), c.bare) << c.text;
}

TEST(SearchTopics, FindFromMatchesOnlyAtCharacterStarts) {
    // "ア" in Shift_JIS is 83 41: its trail byte is the letter "A".
    const std::string text = Bytes("83 41 20 41");
    EXPECT_EQ(TSearchTopics::FindFrom(AnsiString(text), "A", 1), 4);
    EXPECT_EQ(TSearchTopics::FindFrom(AnsiString(Bytes("83 41")), "A", 1), 0);
    EXPECT_EQ(TSearchTopics::FindFrom("abcabc", "bc", 1), 2);
    EXPECT_EQ(TSearchTopics::FindFrom("abcabc", "bc", 3), 5);
    EXPECT_EQ(TSearchTopics::FindFrom("abc", "", 1), 0);
    EXPECT_EQ(TSearchTopics::FindFrom("ab", "abc", 1), 0);
}

TEST(SearchTopics, FindWordSnippetTakesTenBytesEitherSide) {
    struct Case {
        std::string text;
        std::string word;
        bool ignoreCase;
        bool found;
        std::string snippet;
    } cases[] = {
        {"0123456789ABCDEFGHIJwordKLMNOPQRSTUVWXYZ", "word", false, true, "ABCDEFGHIJwordKLMNOPQRST"},
        // Within the first ten bytes: from the first byte.
        {"abword0123456789xyz", "word", false, true, "abword0123456789"},
        // Near the end: to the last byte.
        {"0123456789xyzword12", "word", false, true, "3456789xyzword12"},
        {"word", "word", false, true, "word"},
        {"no hit here", "word", false, false, ""},
        {"anything", "", false, false, ""},
        // Case: without the option a capital does not match.
        {"Mail and mail", "MAIL", false, false, ""},
        {"xx Mail yy", "MAIL", true, true, "xx mail yy"},
        // Double-byte characters cut by the ten bytes are left out whole:
        // 11 bytes before the hit "x" start on a trail byte.
        {Bytes("20 82 A0 82 A0 82 A0 82 A0 82 A0") + "x" + Bytes("82 A0 82 A0 82 A0 82 A0 82 A0 20"), "x", false,
         true, Bytes("82 A0 82 A0 82 A0 82 A0 82 A0") + "x" + Bytes("82 A0 82 A0 82 A0 82 A0 82 A0")},
        {Bytes("41 82 A0 82 A0 82 A0 82 A0 82 A0") + "x" + Bytes("20 82 A0 82 A0 82 A0 82 A0 82 A0"), "x", false,
         true, Bytes("82 A0 82 A0 82 A0 82 A0 82 A0") + "x" + Bytes("20 82 A0 82 A0 82 A0 82 A0")},
        // A letter never matches the trail byte of a double-byte character.
        {Bytes("83 41 83 41") + "A", "A", false, true, Bytes("83 41 83 41") + "A"},
        {Bytes("83 41 83 41"), "A", false, false, ""},
        {Bytes("83 41 83 41"), "a", true, false, ""},
    };
    for (const Case& c : cases) {
        AnsiString snippet = "stale";
        EXPECT_EQ(TSearchTopics::FindWord(AnsiString(c.text), AnsiString(c.word), c.ignoreCase, snippet), c.found)
            << Hex(c.text);
        EXPECT_EQ(Hex(snippet.std()), Hex(c.snippet)) << Hex(c.text);
    }
}

struct Scan {
    std::vector<std::string> status;
    std::vector<std::pair<std::string, std::string>> hits;
    int done = 0;
};

// Runs a job on the project to its end (its work comes to this thread).
void RunJob(const std::string& project, const char* word, bool ignoreCase, Scan& scan) {
    new TSearchTopics(
        false, [&scan] { ++scan.done; }, [&scan](const AnsiString& t) { scan.status.push_back(t.std()); },
        [&scan](const AnsiString& id, const AnsiString& s) { scan.hits.emplace_back(id.std(), s.std()); },
        ignoreCase, word, AnsiString(project));
    for (int i = 0; i < 500 && scan.done == 0; ++i) CheckSynchronize(20);
}

TEST(SearchTopics, ScanReportsEachContentsTopicAndTheCount) {
    TempDir dir;
    const std::string project = WriteViewerProject(dir);
    Scan scan;
    RunJob(project, "mail", true, scan);
    ASSERT_EQ(scan.done, 1);
    // The contents topics in order; the one without a document is no hit
    // (with its message); note.htm is not in the contents.
    EXPECT_EQ(scan.status, (std::vector<std::string>{
                               "トピックを検索しています:", "トピックを検索しています:intro.htm",
                               "トピックを検索しています:Send.htm", "トピックを検索しています:nodoc.htm",
                               "検索が終了しました:2件見つかりました。"}));
    ASSERT_EQ(scan.hits.size(), 2u);
    // The line break of the source is gone: "sent" and "to" meet.
    EXPECT_EQ(scan.hits[0], std::make_pair(std::string("intro.htm"), std::string("\";はじめにmail is sentto")));
    EXPECT_EQ(scan.hits[1].first, "Send.htm");
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_NE(Dialogs().Last().text.Pos("nodoc.htm"), 0);
}

TEST(SearchTopics, ScanCasesAndEmptyWord) {
    TempDir dir;
    const std::string project = WriteViewerProject(dir);
    struct Case {
        const char* word;
        bool ignoreCase;
        const char* closing;
    } cases[] = {
        {"Mail", false, "検索が終了しました:1件見つかりました。"},  // intro.htm's "Mail is sent"
        {"Mail", true, "検索が終了しました:2件見つかりました。"},
        {"", false, "検索が終了しました:0件見つかりました。"},
        {"inscript", false, "検索が終了しました:1件見つかりました。"},
        {"white", false, "検索が終了しました:0件見つかりました。"},  // an attribute value
        {"送信ログ", false, "検索が終了しました:1件見つかりました。"},
    };
    for (const Case& c : cases) {
        Scan scan;
        RunJob(project, c.word, c.ignoreCase, scan);
        ASSERT_EQ(scan.done, 1) << c.word;
        EXPECT_EQ(scan.status.back(), c.closing) << c.word;
    }
}

TEST(SearchTopics, AJobTerminatedBeforeItRanReportsNothing) {
    TempDir dir;
    const std::string project = WriteViewerProject(dir);
    Scan scan;
    TSearchTopics* job = new TSearchTopics(
        false, [&scan] { ++scan.done; }, [&scan](const AnsiString& t) { scan.status.push_back(t.std()); },
        [&scan](const AnsiString& id, const AnsiString& s) { scan.hits.emplace_back(id.std(), s.std()); }, false,
        "mail", AnsiString(project));
    job->Terminate();
    for (int i = 0; i < 25; ++i) CheckSynchronize(20);
    EXPECT_EQ(scan.done, 0);
    EXPECT_TRUE(scan.status.empty());
}

TEST(SearchTopics, AProjectThatCannotBeReadGivesNoJob) {
    TempDir dir;
    EXPECT_THROW(new TSearchTopics(
                     true, [] {}, [](const AnsiString&) {}, [](const AnsiString&, const AnsiString&) {}, false,
                     "mail", AnsiString(dir.file("missing.lnd"))),
                 EFOpenError);
}

}  // namespace
