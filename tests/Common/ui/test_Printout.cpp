// Printing through the print dialog into PDF files, read back with
// pdftotext: every line on the paper in order, the pages and their order.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QTabWidget>
#include <QPrinter>
#include <sstream>

#include "Cp932.h"
#include "FileDialogsModule.h"
#include "FileSystem.h"
#include "QtDialogHost.h"
#include "SpecialFolders.h"
#include "TestSupport.h"
#include "SysUtils.h"
#include "UiSupport.h"
#include "UnitPrintout.h"

namespace {

// The text of each page of a PDF file (UTF-8), as pdftotext reads it.
std::vector<std::vector<std::string>> PdfPages(const std::string& pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", QString::fromStdString(winfs::NativePath(pdf)), "-"});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    std::string out = p.readAllStandardOutput().toStdString();
    std::vector<std::vector<std::string>> pages;
    std::stringstream pagesIn(out);
    std::string page;
    while (std::getline(pagesIn, page, '\f')) {
        std::vector<std::string> lines;
        std::stringstream linesIn(page);
        std::string line;
        while (std::getline(linesIn, line)) {
            size_t b = line.find_first_not_of(' ');
            if (b == std::string::npos) continue;
            size_t e = line.find_last_not_of(' ');
            lines.push_back(line.substr(b, e - b + 1));
        }
        pages.push_back(lines);
    }
    // pdftotext ends the last page with a form feed too.
    if (!pages.empty() && pages.back().empty()) pages.pop_back();
    return pages;
}

// "0001 メール本文の行 ..." : numbered lines, some Japanese.
std::vector<std::string> NumberedLines(int count) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) {
        char number[16];
        snprintf(number, sizeof number, "%04d", i);
        lines.push_back(std::string(number) + (i % 3 == 0 ? " メール本文の行です" : " line of the mail text"));
    }
    return lines;
}

std::string Join(const std::vector<std::string>& lines, const char* lineEnd) {
    std::string text;
    for (const std::string& line : lines) text += line + lineEnd;
    return text;
}

std::string Utf8(const std::string& cp932Text) { return cp932::toUtf8(cp932Text); }

// pdftotext may read a CJK glyph back as its compatibility twin (a Kangxi
// radical for 文): compare texts in compatibility form.
std::string Nfkc(const std::string& utf8) {
    return QString::fromStdString(utf8).normalized(QString::NormalizationForm_KC).toStdString();
}

// Prints the text into pdf with copies and collation; the pages read back.
std::vector<std::vector<std::string>> Print(const std::string& text, const std::string& pdf, int copies = 1,
                                            bool collate = false, int from = 0, int to = 0) {
    PrintDialogChoice answer;
    answer.Copies = copies;
    answer.Collate = collate;
    answer.FileName = pdf;
    if (from) {
        answer.PageNums = true;
        answer.FromPage = from;
        answer.ToPage = to;
    }
    Dialogs().AnswerPrint(answer);
    TPrintout printout(nullptr);
    printout.PrintLines("印刷テスト", text, 300, 300);
    return PdfPages(pdf);
}

// The number at the start of the first line of each page.
std::vector<int> FirstNumbers(const std::vector<std::vector<std::string>>& pages) {
    std::vector<int> numbers;
    for (const auto& page : pages) numbers.push_back(page.empty() ? 0 : std::atoi(page[0].c_str()));
    return numbers;
}

// Lines per page of the printer (read from a one-page print).
int LinesOnFirstPage(const TempDir& dir) {
    auto pages = Print(Join(NumberedLines(400), "\r\n"), dir.file("probe.pdf"));
    return pages.empty() ? 0 : static_cast<int>(pages[0].size());
}

}  // namespace

TEST(Printout, EveryLineReachesThePaperInOrder) {
    TempDir dir;
    std::vector<std::string> lines = NumberedLines(170);
    for (const char* lineEnd : {"\r\n", "\n", "\r"}) {
        auto pages = Print(Join(lines, lineEnd), dir.file("all.pdf"));
        ASSERT_GE(pages.size(), 2u) << "a text of several pages";
        std::vector<std::string> printed;
        for (const auto& page : pages) printed.insert(printed.end(), page.begin(), page.end());
        ASSERT_EQ(printed.size(), lines.size());
        for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(Nfkc(printed[i]), Nfkc(Utf8(lines[i]))) << i;
        // Every page but the last is full.
        for (size_t p = 0; p + 1 < pages.size(); ++p) EXPECT_EQ(pages[p].size(), pages[0].size());
    }
    ASSERT_EQ(Dialogs().PrintDialogs().size(), 3u);
    EXPECT_EQ(Dialogs().PrintDialogs()[0].offered.MinPage, 1);
    EXPECT_EQ(Dialogs().PrintDialogs()[0].offered.FromPage, 1);
    EXPECT_GE(Dialogs().PrintDialogs()[0].offered.MaxPage, 2);
    EXPECT_EQ(Dialogs().PrintDialogs()[0].offered.ToPage, Dialogs().PrintDialogs()[0].offered.MaxPage);
}

TEST(Printout, ExactMultipleOfAPageGivesNoEmptyPage) {
    TempDir dir;
    int perPage = LinesOnFirstPage(dir);
    ASSERT_GT(perPage, 5);
    auto pages = Print(Join(NumberedLines(3 * perPage), "\r\n"), dir.file("exact.pdf"));
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(FirstNumbers(pages), (std::vector<int>{1, perPage + 1, 2 * perPage + 1}));
    EXPECT_EQ(Dialogs().PrintDialogs().back().offered.MaxPage, 3);
    // One line more starts a fourth page.
    EXPECT_EQ(Print(Join(NumberedLines(3 * perPage + 1), "\r\n"), dir.file("more.pdf")).size(), 4u);
}

TEST(Printout, CopiesCollatedAndNotCollated) {
    TempDir dir;
    int perPage = LinesOnFirstPage(dir);
    ASSERT_GT(perPage, 5);
    std::string text = Join(NumberedLines(2 * perPage + perPage / 2), "\r\n");
    int p1 = 1, p2 = perPage + 1, p3 = 2 * perPage + 1;
    struct Case {
        int copies;
        bool collate;
        std::vector<int> order;
    } cases[] = {
        {2, true, {p1, p2, p3, p1, p2, p3}},
        {2, false, {p1, p1, p2, p2, p3, p3}},
        {1, true, {p1, p2, p3}},
        {3, false, {p1, p1, p1, p2, p2, p2, p3, p3, p3}},
    };
    for (const Case& c : cases) {
        auto pages = Print(text, dir.file("copies.pdf"), c.copies, c.collate);
        EXPECT_EQ(FirstNumbers(pages), c.order) << c.copies << " copies, collate " << c.collate;
        // Every copy of a page holds the whole page.
        for (const auto& page : pages) EXPECT_EQ(page.size(), page[0] == pages[0][0] ? pages[0].size() : page.size());
        EXPECT_EQ(pages.back().size(), static_cast<size_t>(perPage / 2));
    }
}

TEST(Printout, PageRangeAndCancel) {
    TempDir dir;
    int perPage = LinesOnFirstPage(dir);
    std::string text = Join(NumberedLines(3 * perPage), "\r\n");
    auto pages = Print(text, dir.file("range.pdf"), 2, true, 2, 3);
    EXPECT_EQ(FirstNumbers(pages), (std::vector<int>{perPage + 1, 2 * perPage + 1, perPage + 1, 2 * perPage + 1}));

    Dialogs().CancelPrint();
    TPrintout printout(nullptr);
    printout.PrintLines("印刷テスト", text, 300, 300);
    EXPECT_FALSE(FileExists(AnsiString(dir.file("cancelled.pdf"))));
    EXPECT_FALSE(Dialogs().PrintDialogs().back().chosen);
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST(Printout, LayoutArithmetic) {
    // Top margin above and below; never less than one line.
    EXPECT_EQ(TPrintout::LinesPerPage(1000, 100, 0), 10);
    EXPECT_EQ(TPrintout::LinesPerPage(1000, 100, 50), 9);
    EXPECT_EQ(TPrintout::LinesPerPage(1000, 100, 51), 8);
    EXPECT_EQ(TPrintout::LinesPerPage(100, 100, 50), 1);
    EXPECT_EQ(TPrintout::PageOrder(2, 3, 2, true), (std::vector<int>{2, 3, 2, 3}));
    EXPECT_EQ(TPrintout::PageOrder(2, 3, 2, false), (std::vector<int>{2, 2, 3, 3}));
    EXPECT_EQ(TPrintout::PageOrder(1, 2, 0, false), (std::vector<int>{1, 2}));
}

// Each open dialog starts in its own folder with no file chosen: a file
// picked for one window (the member list to import) is never offered to
// the next (the mail's attachment), where Enter would take it.
TEST(FileDialogs, OpenStartsInItsFolderWithNoFileChosen) {
    TempDir dir;
    winfs::SetSpecialFolder(CSIDL_PERSONAL, dir.file("Documents"));
    TFileDialogs dialogs(nullptr);
    EXPECT_EQ(dialogs.DocumentsFolder().std(), dir.file("Documents") + "/");

    Dialogs().AnswerFile(AnsiString(dir.file("a.csv")));
    EXPECT_EQ(dialogs.OpenFile("開くファイルを選択して[開く]を押してください", "CSVファイル(*.csv)|*.csv", "csv", "").std(),
              dir.file("a.csv"));
    Dialogs().CancelFile();
    EXPECT_EQ(dialogs.OpenFile("開く", "CSVファイル(*.csv)|*.csv", "csv", AnsiString(dir.path())).std(), "");
    Dialogs().CancelFile();
    EXPECT_EQ(dialogs.OpenFile("添付", "すべてのファイル(*.*)|*.*", "", "").std(), "");

    auto& shown = Dialogs().FilePickers();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].title.std(), std::string("開くファイルを選択して[開く]を押してください"));
    EXPECT_EQ(shown[0].filter.std(), std::string("CSVファイル(*.csv)|*.csv"));
    EXPECT_EQ(shown[0].defaultExt.std(), "csv");
    EXPECT_EQ(shown[0].initialDir.std(), dir.file("Documents") + "/");
    EXPECT_FALSE(shown[0].save);
    EXPECT_EQ(shown[1].initialDir.std(), dir.path());
    EXPECT_EQ(shown[1].startName.std(), "");
    EXPECT_EQ(shown[2].initialDir.std(), dir.file("Documents") + "/");
    EXPECT_EQ(shown[2].startName.std(), "");
    winfs::ResetFolders();
}

TEST(FileDialogs, SaveStartsWithAnEmptyNameAndAsksBeforeOverwriting) {
    TempDir dir;
    winfs::SetSpecialFolder(CSIDL_PERSONAL, dir.file("Documents"));
    TFileDialogs dialogs(nullptr);
    Dialogs().AnswerFile(AnsiString(dir.file("out.csv")));
    EXPECT_EQ(dialogs.SaveFile("保存", "CSVファイル(*.csv)|*.csv", "csv", "").std(), dir.file("out.csv"));
    Dialogs().CancelFile();
    EXPECT_EQ(dialogs.SaveFile("保存", "CSVファイル(*.csv)|*.csv", "csv", "").std(), "");
    auto& shown = Dialogs().FilePickers();
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& picker : shown) {
        EXPECT_TRUE(picker.save);
        EXPECT_TRUE(picker.overwritePrompt);
        EXPECT_EQ(picker.startName.std(), "");
        EXPECT_EQ(picker.initialDir.std(), dir.file("Documents") + "/");
    }
    winfs::ResetFolders();
}

namespace {

// The texts of a dialog that are English words of Qt's: every label,
// button, group, tab, list item, placeholder and tip, shown or not (the
// options part shows after "オプション").
QStringList EnglishTexts(QWidget* d) {
    QStringList texts;
    for (QLabel* l : d->findChildren<QLabel*>()) texts << l->text() << l->toolTip();
    for (QAbstractButton* b : d->findChildren<QAbstractButton*>()) texts << b->text() << b->toolTip();
    for (QGroupBox* g : d->findChildren<QGroupBox*>()) texts << g->title();
    for (QTabWidget* t : d->findChildren<QTabWidget*>())
        for (int i = 0; i < t->count(); ++i) texts << t->tabText(i);
    for (QComboBox* c : d->findChildren<QComboBox*>())
        if (c->objectName() != "printers" && c->objectName() != "pageSizeCombo" && c->objectName() != "paperSource")
            for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
    for (QLineEdit* e : d->findChildren<QLineEdit*>()) texts << e->placeholderText() << e->toolTip();
    texts << d->windowTitle();
    // A word of three letters or more with a small one ("PDF" is a name,
    // "mm" a unit).
    static const QRegularExpression word("\\b(?=[A-Za-z]*[a-z])[A-Za-z]{3,}\\b");
    QStringList english;
    for (const QString& t : texts)
        if (word.match(t).hasMatch()) english << t;
    return english;
}

}  // namespace

// The print dialog speaks Japanese: no text of it, its options included,
// is an English word of Qt's.
TEST(PrintDialogText, EveryTextOfTheDialogIsJapanese) {
    QtDialogHost host;
    InstallQtTranslations();
    SetDialogHost(&host);
    QStringList english;
    UserScript user(15000);
    user.Then("the print dialog", [] { return qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()) != nullptr; },
              [&] {
                  auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
                  english = EnglishTexts(d);
                  d->reject();
              });
    user.Start();
    QPrinter printer;
    PrintDialogChoice choice;
    choice.MinPage = 1;
    choice.MaxPage = 3;
    choice.FromPage = 1;
    choice.ToPage = 3;
    CurrentDialogHost().PrintDialog(&printer, choice);
    SetDialogHost(&Dialogs());
    ASSERT_TRUE(user.Done()) << user.Failed();
    EXPECT_EQ(english.join(" | ").toStdString(), "");

    QPageSetupDialog setup(&printer);
    EXPECT_EQ(EnglishTexts(&setup).join(" | ").toStdString(), "");
}
