// The help project reader: sections, topics, documents, script rewriting
// and the page file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "FileSystem.h"
#include "HelpTestSupport.h"
#include "SysDateTime.h"
#include "UnitLNP.h"

namespace {

// Tests the help project reader TLNP against project files written into a temporary folder:
// section parsing, topic identifiers, document extraction between markers, script source rewriting
// and saving a topic page. Most tests build a project with WriteHelpProject or write a small one
// by hand, then compare whole results through TopicIDs and LinesOf. Every message box the reader
// shows is captured by Dialogs(), so a test can check both that a message appeared and that none
// did. Sleeping goes through SetSleepSource, so the save retries can be counted without waiting;
// each test that sets the hook resets it to nullptr before it ends.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Fills a fresh list through GetTopicIDs and returns it as strings in the order the reader gives,
// so a test can compare the whole sequence with a single EXPECT_EQ.
std::vector<std::string> TopicIDs(TLNP& project) {
    TStringList ids;
    project.GetTopicIDs(&ids);
    return LinesOf(&ids);
}

}  // namespace

TEST(HelpProject, EmptyPathMakesAnEmptyReader) {
    // An empty path loads nothing: no lines, no software name, no topics and no message box, while
    // the key name and script folder name still hold their fixed values.
    TLNP project("");
    EXPECT_EQ(project.Lines->Count, 0);
    EXPECT_EQ(project.SoftwareName.std(), "");
    EXPECT_TRUE(TopicIDs(project).empty());
    EXPECT_FALSE(project.IsTopicID("topmain.htm"));
    EXPECT_EQ(project.SoftwareNameKey.std(), "SoftwareName");
    EXPECT_EQ(project.ScriptFolderName.std(), "lib");
    EXPECT_TRUE(Dialogs().Shown().empty());
}

TEST(HelpProject, SectionsInAnyLetterCase) {
    TempDir dir;
    // The written project spells its section names in mixed letter case, and every section,
    // including the one that supplies SoftwareName, is expected to be found.
    TLNP project(WriteHelpProject(dir));
    EXPECT_EQ(project.SoftwareName.std(), std::string("Corvane メール"));
    EXPECT_EQ(LinesOf(project.Contents),
              (std::vector<std::string>{"0,はじめに,0,1,1,topmain.htm", "1,アカウント設定,2,3,0,sc_addaccount.htm",
                                        "1,Send mail,2,3,0,sc_send.htm", "0,Group Manager,0,1,0,topgroup.htm"}));
    EXPECT_EQ(LinesOf(project.DataFiles), (std::vector<std::string>{"popup_note.htm", "ヘルプ 目次.htm"}));
    // Topic identifiers are the last fields of the Contents lines, in file order; DataFiles
    // entries are not in this list, although IsTopicID accepts them.
    EXPECT_EQ(TopicIDs(project),
              (std::vector<std::string>{"topmain.htm", "sc_addaccount.htm", "sc_send.htm", "topgroup.htm"}));
    EXPECT_TRUE(Dialogs().Shown().empty());
}

TEST(HelpProject, ProjectWithoutInformationHasNoNameAndNoMessage) {
    TempDir dir;
    // Only Contents and LNPDocuments are present, so the missing information section must give an
    // empty name without any dialog.
    WriteFile(dir.file("p.lnd"), "[Contents]\r\n0,A,0,0,0,a.htm\r\n[LNPDocuments]\r\n<LNPID:a.htm>\r\nA\r\n");
    TLNP project(AnsiString(dir.file("p.lnd")));
    EXPECT_EQ(project.SoftwareName.std(), "");
    EXPECT_EQ(TopicIDs(project), std::vector<std::string>{"a.htm"});
    EXPECT_TRUE(Dialogs().Shown().empty());
}

TEST(HelpProject, MissingFileRaisesTheFileError) {
    TempDir dir;
    // A nonexistent file surfaces as EFOpenError from the constructor, not as a message box.
    EXPECT_THROW(TLNP(AnsiString(dir.file("none.lnd"))), EFOpenError);
}

TEST(HelpProject, LastFieldIsTheTopicWhateverTheCaption) {
    TLNP project("");
    struct Case {
        const char* line;
        const char* id;
    } cases[] = {
        {"0,Top,0,1,1,topmain.htm", "topmain.htm"},
        {"1,Caption with blanks,2,3,0,sc_a.htm", "sc_a.htm"},
        {"1,\"Quoted, comma\",2,3,0,sc_b.htm", "sc_b.htm"},
        {"1,アカウント 設定,2,3,0,sc_c.htm", "sc_c.htm"},
        {"single.htm", "single.htm"},
        {"", ""},
    };
    // GetLastField takes the text after the final comma, so a comma inside a quoted caption does
    // not move it: the quoted line still yields sc_b.htm. A line without a comma comes back whole,
    // and the empty line comes back empty.
    for (const Case& c : cases) EXPECT_EQ(project.GetLastField(c.line).std(), c.id) << c.line;
}

TEST(HelpProject, TopicIDByIndexAndBadIndexes) {
    TempDir dir;
    TLNP project(WriteHelpProject(dir));
    // Indexes follow Contents order: 0 is the first entry and 3 the last of the four.
    EXPECT_EQ(project.GetTopicID(0).std(), "topmain.htm");
    EXPECT_EQ(project.GetTopicID(3).std(), "topgroup.htm");
    EXPECT_TRUE(Dialogs().Shown().empty());
    // Index 4 is one past the end and -1 is below the start; each returns an empty identifier and
    // shows its own information message, so the two bad calls give two dialogs, each naming its
    // index.
    EXPECT_EQ(project.GetTopicID(4).std(), "");
    EXPECT_EQ(project.GetTopicID(-1).std(), "");
    ASSERT_EQ(Dialogs().Shown().size(), 2u);
    EXPECT_EQ(Dialogs().Shown()[0].text.std(),
              std::string("TLNP::GetTopicID 不正なインデックス(4)\nこのインデックスの目次のトピックは存在しないため、\n"
                          "内容を表示できません"));
    EXPECT_EQ(Dialogs().Shown()[0].caption.std(), "");
    EXPECT_EQ(Dialogs().Shown()[0].flags & MB_ICONINFORMATION, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_TRUE(StartsWith(Dialogs().Shown()[1].text.std(), "TLNP::GetTopicID 不正なインデックス(-1)\n"));
}

TEST(HelpProject, TopicIDsIgnoreLetterCase) {
    TempDir dir;
    TLNP project(WriteHelpProject(dir));
    // Contents topics and DataFiles entries both count, compared without regard to letter case.
    for (const char* id :
         {"topmain.htm", "TOPMAIN.HTM", "Sc_AddAccount.htm", "popup_note.htm", "Popup_Note.HTM", "ヘルプ 目次.htm"})
        EXPECT_TRUE(project.IsTopicID(id)) << id;
    // An empty string, a name without extension, an unlisted file and a keyword-style entry are
    // all rejected.
    for (const char* id : {"", "topmain", "index.htm", "Keywords", "アカウント=sc_addaccount.htm", "missing_page.htm"})
        EXPECT_FALSE(project.IsTopicID(id)) << id;
}

TEST(HelpProject, DocumentsRunToTheNextMarkerOrTheEnd) {
    TempDir dir;
    TLNP project(WriteHelpProject(dir));
    TStringList data;
    // The stale line shows that GetTopicData replaces the list's contents rather than appending to
    // them.
    data.Add("stale");
    project.GetTopicData("sc_addaccount.htm", &data);
    ASSERT_EQ(data.Count, 1);
    EXPECT_TRUE(StartsWith(data.Strings[0].std(), "<html><body><h1>アカウント設定</h1>"));
    // Markers match without regard to case, both ways.
    project.GetTopicData("sc_send.htm", &data);
    EXPECT_EQ(LinesOf(&data), std::vector<std::string>{"<html><body><h1>Send mail</h1><p>送信</p><p><a "
                                                       "href=\"ヘルプ 目次.htm\">目次</a></p></body></html>"});
    // popup_note.htm is listed only in DataFiles yet has its own one-line document.
    project.GetTopicData("popup_note.htm", &data);
    EXPECT_EQ(data.Count, 1);
    // The last document keeps its empty line and ends with the file.
    project.GetTopicData("TopGroup.htm", &data);
    EXPECT_EQ(LinesOf(&data),
              (std::vector<std::string>{"<html><body><h1>グループ</h1>", "", "<p>last line</p></body></html>"}));
    EXPECT_TRUE(Dialogs().Shown().empty());
}

TEST(HelpProject, OnlyAnExactMarkerHeadEndsADocument) {
    TempDir dir;
    // The second marker differs from the exact head only in letter case, and a.htm has two
    // documents.
    WriteFile(dir.file("p.lnd"),
              "[Contents]\r\n0,A,0,0,0,a.htm\r\n0,B,0,0,0,b.htm\r\n[LNPDocuments]\r\n"
              "<LNPID:a.htm>\r\nA1\r\n<lnpid:b.htm>\r\nB1\r\n<LNPID:a.htm>\r\nA2\r\n");
    TLNP project(AnsiString(dir.file("p.lnd")));
    TStringList data;
    project.GetTopicData("a.htm", &data);
    // The lower-case marker does not end a.htm's document, so it is kept as text and the document
    // runs on to the next exact marker; only the first a.htm document is returned, and A2 never
    // appears.
    EXPECT_EQ(LinesOf(&data), (std::vector<std::string>{"A1", "<lnpid:b.htm>", "B1"}));
    project.GetTopicData("b.htm", &data);
    // b.htm is still found through the lower-case marker, and its document stops at the exact
    // marker that follows.
    EXPECT_EQ(LinesOf(&data), std::vector<std::string>{"B1"});
}

TEST(HelpProject, MissingDocumentShowsItsMessage) {
    TempDir dir;
    TLNP project(WriteHelpProject(dir));
    TStringList data;
    data.Add("stale");
    project.GetTopicData("missing_page.htm", &data);
    // A missing document leaves the list empty, stale line included, and shows one message naming
    // the topic.
    EXPECT_EQ(data.Count, 0);
    ASSERT_EQ(Dialogs().Shown().size(), 1u);
    EXPECT_EQ(Dialogs().Shown()[0].text.std(),
              std::string("TLNP::GetTopicData\nドキュメントが見つかりません\nTopicID=missing_page.htm"));
    EXPECT_EQ(Dialogs().Shown()[0].caption.std(), "");
}

TEST(HelpProject, ScriptSourcesComeFromTheLibFolderBesideThePage) {
    TLNP project("");
    const AnsiString html =
        "<html><head><script src=\"js\\menu.js\"></script>\r\n<script>var a = '<b>';</script>\r\n"
        "<SCRIPT type=\"text/javascript\" SRC=\"../js/tools.js\"></SCRIPT></head></html>";
    const std::string out = project.ConvertScriptPath(html, "/help/pages/").std();
    EXPECT_EQ(out,
              "<html><head><script src=\"file:///help/pages/lib/menu.js\"></script>\r\n"
              "<script>var a = '<b>';</script>\r\n"
              "<SCRIPT type=\"text/javascript\" src=\"file:///help/pages/lib/tools.js\"></SCRIPT></head></html>");
    const AnsiString plain = "<html><body><p>no scripts; <a href=\"x.htm\">x</a></p></body></html>";
    // A page without any script tag comes back unchanged.
    EXPECT_EQ(project.ConvertScriptPath(plain, "/help/").std(), plain.std());
    // A page that begins with a script tag: every tag gets its own source.
    const AnsiString first = "<script src=\"a.js\"></script><script src=\"b.js\"></script>";
    EXPECT_EQ(project.ConvertScriptPath(first, "/h/").std(),
              "<script src=\"file:///h/lib/a.js\"></script><script src=\"file:///h/lib/b.js\"></script>");
    // Many tags: each rewritten once, the text between them kept.
    std::string many, expected;
    // 2000 tags test long input: each source must be rewritten exactly once and the paragraph text
    // between tags kept in place.
    for (int i = 0; i < 2000; ++i) {
        many += "<p>" + std::to_string(i) + "</p><script src=\"js/s" + std::to_string(i) + ".js\"></script>";
        expected += "<p>" + std::to_string(i) + "</p><script src=\"file:///h/lib/s" + std::to_string(i) + ".js\"></script>";
    }
    EXPECT_EQ(project.ConvertScriptPath(AnsiString(many), "/h/").std(), expected);
}

TEST(HelpProject, TopicPageIsWrittenWithRewrittenScripts) {
    TempDir dir;
    TLNP project(WriteHelpProject(dir));
    const std::string page = dir.file("Lantern0.htm");
    // The topic is asked for in different letter case, and the page is written to the given path.
    ASSERT_TRUE(project.MakeTopicPage("TOPMAIN.htm", page));
    const std::string text = ReadFile(page);
    // The page is written into dir, so its scripts resolve to the lib folder beside it.
    EXPECT_NE(text.find("<script src=\"file://" + dir.path() + "/lib/menu.js\"></script>\r\n"), std::string::npos);
    EXPECT_NE(text.find("src=\"file://" + dir.path() + "/lib/tools.js\""), std::string::npos);
    EXPECT_NE(text.find("<script>var x = 1;</script>\r\n"), std::string::npos);
    EXPECT_TRUE(StartsWith(text, "<html><head><title>はじめに</title>\r\n"));
    // The last 16 characters are the two closing tags plus CRLF, so the page ends with the
    // document's last line followed by a line break.
    EXPECT_EQ(text.substr(text.size() - 16), "</body></html>\r\n");
    // No marker text reaches the written page.
    EXPECT_EQ(text.find("LNPID"), std::string::npos);
    EXPECT_TRUE(Dialogs().Shown().empty());
}

TEST(HelpProject, FailedPageSaveIsTriedTenTimesThenReported) {
    TempDir dir;
    TLNP project(WriteHelpProject(dir));
    std::vector<unsigned> sleeps;
    // Records every requested delay instead of sleeping.
    SetSleepSource([&](unsigned ms) { sleeps.push_back(ms); });
    // The page's folder does not exist: every save fails.
    const std::string page = dir.file("gone/Lantern0.htm");
    const bool saved = project.MakeTopicPage("topmain.htm", page);
    SetSleepSource(nullptr);
    EXPECT_FALSE(saved);
    // Ten attempts with a 100 ms pause between consecutive ones give nine pauses; none follows the
    // last failure.
    EXPECT_EQ(sleeps, std::vector<unsigned>(9, 100u));
    // Only after the last attempt is one message shown, with the page path as its final line.
    ASSERT_EQ(Dialogs().Shown().size(), 1u);
    EXPECT_EQ(Dialogs().Shown()[0].text.std(),
              std::string("TLNP::MakeTopicPage\nトピックのページを保存できません\n") + page);
}

TEST(HelpProject, FailedPageSaveLeavesTheOldPage) {
    TempDir dir;
    TLNP project(WriteHelpProject(dir));
    // Pauses return at once, so the ten attempts take no time.
    SetSleepSource([](unsigned) {});
    // A folder standing where the page goes cannot be replaced.
    ASSERT_TRUE(winfs::MakeFolder(dir.file("Lantern0.htm")));
    WriteFile(dir.file("Lantern0.htm/keep.txt"), "kept");
    EXPECT_FALSE(project.MakeTopicPage("topmain.htm", dir.file("Lantern0.htm")));
    SetSleepSource(nullptr);
    // The folder and the file inside it survive the failed save.
    EXPECT_EQ(ReadFile(dir.file("Lantern0.htm/keep.txt")), "kept");
    EXPECT_EQ(Dialogs().Shown().size(), 1u);
}
