// The web browser control of the help pages: Shift_JIS pages from local
// files, navigation announced and cancellable, links resolved against the
// page, nothing remote loaded, pictures only from their folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <string>
#include <vector>

#include "FileSystem.h"
#include "FormsUI.h"
#include "ShellApi.h"
#include "TestSupport.h"
#include "UiSupport.h"
#include "WebBrowser.h"

namespace {

// The fixture holds a browser filling a 400×300 form. It records each URL announced before and
// after navigation, answers each before-navigation with the current cancel flag, and replaces the
// shell opener so that outside targets are only recorded. page.htm carries Japanese text, a
// relative link, a sub-folder link with an anchor, a web link and an image. next.htm is the target
// of the relative link.
class WebBrowserTest : public ::testing::Test {
protected:
    WebBrowserTest() : form(new TForm(nullptr)) {
        form->ClientWidth = 400;
        form->ClientHeight = 300;
        browser = new TCppWebBrowser(form);
        browser->Parent = form;
        browser->Align = alClient;
        browser->OnBeforeNavigate2 = [this](TObject*, const AnsiString& URL, bool& Cancel) {
            before.push_back(URL.std());
            Cancel = cancel;
        };
        browser->OnNavigateComplete2 = [this](TObject*, const AnsiString& URL) { complete.push_back(URL.std()); };
        SetShellOpener([this](const AnsiString&, const AnsiString& file, const AnsiString&, const AnsiString&) {
            opened.push_back(file.std());
            return true;
        });
        form->Show();
        WriteFile(dir.file("page.htm"),
                  "<html><head><title>ページ</title></head><body><p>日本語のページ</p>"
                  "<p><a href=\"next.htm\">次へ</a> <a href=\"sub/other.htm#part\">sub</a> "
                  "<a href=\"http://example.com/\">web</a></p><img src=\"pic.txt\"></body></html>");
        WriteFile(dir.file("next.htm"), "<html><body>次のページ</body></html>");
    }
    // The default shell opener goes back before the form is deleted, so no later test calls a
    // lambda bound to this finished fixture.
    ~WebBrowserTest() override {
        SetShellOpener(ShellOpener());
        delete form;
    }
    // The URL the tests expect for a file in the temporary folder.
    std::string url(const std::string& name) { return "file://" + dir.file(name); }

    TempDir dir;
    TForm* form;
    TCppWebBrowser* browser;
    bool cancel = false;
    std::vector<std::string> before, complete, opened;
};

}  // namespace

// One Navigate announces the page once before and once after. The source comes back byte for byte,
// and links are resolved against the page's folder: the anchor is kept and the web link is left as
// written.
TEST_F(WebBrowserTest, ShowsAShiftJISPageAndAnnouncesIt) {
    browser->Navigate(AnsiString(url("page.htm")));
    EXPECT_EQ(before, std::vector<std::string>{url("page.htm")});
    EXPECT_EQ(complete, std::vector<std::string>{url("page.htm")});
    EXPECT_EQ(browser->GetLocationURL().std(), url("page.htm"));
    EXPECT_NE(browser->DocumentText().std().find("日本語のページ"), std::string::npos);
    EXPECT_EQ(browser->DocumentSource().std(), ReadFile(dir.file("page.htm")));
    TStringList links;
    browser->GetLinks(&links);
    EXPECT_EQ(LinesOf(&links),
              (std::vector<std::string>{url("next.htm"), url("sub/other.htm#part"), "http://example.com/"}));
    // Saves a picture of the form showing the page.
    SaveFormShot(form, "WebBrowser");
}

// A cancelled link is still announced, but the location stays on page.htm. The count of 2
// completions is the first page plus next.htm.
TEST_F(WebBrowserTest, LinksAreResolvedAndCanBeCancelled) {
    browser->Navigate(AnsiString(url("page.htm")));
    cancel = true;
    browser->FollowLink("next.htm");
    EXPECT_EQ(before.back(), url("next.htm"));
    EXPECT_EQ(browser->GetLocationURL().std(), url("page.htm"));
    cancel = false;
    browser->FollowLink("next.htm");
    EXPECT_EQ(browser->GetLocationURL().std(), url("next.htm"));
    EXPECT_NE(browser->DocumentText().std().find("次のページ"), std::string::npos);
    EXPECT_EQ(complete.size(), 2u);
}

// http, https and mailto go to the shell opener. ftp, javascript and script go nowhere. None of
// them changes the page, its text or the count of completions.
TEST_F(WebBrowserTest, WebAndMailGoOutsideOtherSchemesNowhere) {
    browser->Navigate(AnsiString(url("page.htm")));
    const std::string text = browser->DocumentText().std();
    for (const char* target : {"http://example.com/", "https://example.com/a.htm", "mailto:a@example.com",
                               "ftp://example.com/x", "javascript:alert(1)", "script:Run()"})
        browser->Navigate(target);
    EXPECT_EQ(opened, (std::vector<std::string>{"http://example.com/", "https://example.com/a.htm",
                                                "mailto:a@example.com"}));
    EXPECT_EQ(browser->GetLocationURL().std(), url("page.htm"));
    EXPECT_EQ(browser->DocumentText().std(), text);
    EXPECT_EQ(complete.size(), 1u);
    // A missing file shows nothing new and completes nothing.
    browser->Navigate(AnsiString(url("missing.htm")));
    // The missing file leaves the location on the page shown before.
    EXPECT_EQ(browser->GetLocationURL().std(), url("page.htm"));
    EXPECT_EQ(complete.size(), 1u);
}

// Without ResourceFolder, pictures resolve beside the page. With it set, only names inside that
// folder load. Parent paths, a symlink leading out, absolute file URLs and web URLs all give an
// invalid result, and so does any request that is not an image, even for a file inside the folder.
TEST_F(WebBrowserTest, PicturesOnlyFromTheirFolder) {
    WriteFile(dir.file("pic.txt"), "picture bytes");
    ASSERT_TRUE(winfs::MakeFolder(dir.file("pages")));
    WriteFile(dir.file("pages/inner.txt"), "inner");
    // A link inside the folder to a file outside it.
    ASSERT_EQ(symlink(winfs::NativePath(dir.file("pic.txt")).c_str(), winfs::NativePath(dir.file("pages/link.txt")).c_str()),
              0);
    browser->Navigate(AnsiString(url("page.htm")));
    QTextBrowser* view = browser->View();
    // Asks the view directly, as the page's layout would when it loads an image.
    auto load = [&](const QString& name) { return view->loadResource(QTextDocument::ImageResource, QUrl(name)); };
    EXPECT_EQ(load("pic.txt").toByteArray(), QByteArray("picture bytes"));
    // Given a folder, relative names resolve there, and nothing outside it loads.
    browser->ResourceFolder = AnsiString(dir.file("pages"));
    EXPECT_EQ(load("inner.txt").toByteArray(), QByteArray("inner"));
    EXPECT_FALSE(load("pic.txt").isValid());
    EXPECT_FALSE(load("../pic.txt").isValid());
    EXPECT_FALSE(load("link.txt").isValid());
    EXPECT_FALSE(load(QString::fromStdString("file://" + dir.file("pic.txt"))).isValid());
    EXPECT_FALSE(load("http://example.com/a.png").isValid());
    EXPECT_FALSE(view->loadResource(QTextDocument::HtmlResource, QUrl("inner.txt")).isValid());
    EXPECT_TRUE(opened.empty());
}

// FindText moves on from the current selection and wraps. The second "abc" lies after the first,
// and a third search returns to the first. A text that is absent fails, and so does an empty text.
TEST_F(WebBrowserTest, FindTextWrapsRound) {
    WriteFile(dir.file("find.htm"), "<html><body><p>abc xyz abc</p></body></html>");
    browser->Navigate(AnsiString(url("find.htm")));
    EXPECT_TRUE(browser->FindText("abc"));
    const int first = browser->View()->textCursor().selectionStart();
    EXPECT_TRUE(browser->FindText("abc"));
    EXPECT_GT(browser->View()->textCursor().selectionStart(), first);
    EXPECT_TRUE(browser->FindText("abc"));
    EXPECT_EQ(browser->View()->textCursor().selectionStart(), first);
    EXPECT_EQ(browser->SelectedText().std(), "abc");
    EXPECT_FALSE(browser->FindText("none"));
    EXPECT_FALSE(browser->FindText(""));
}
