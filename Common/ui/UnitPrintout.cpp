#include "UnitPrintout.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "DialogHost.h"
#include "FileSystem.h"
#include "Forms.h"
#include "FormsUI.h"
#include "QtText.h"

namespace {

// The lines of a text: CR LF, CR and LF each end a line; a text ending with
// a line break has no empty last line.
std::vector<AnsiString> splitLines(const AnsiString& text) {
    std::vector<AnsiString> lines;
    const std::string& s = text.std();
    std::string line;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(AnsiString(line));
            line.clear();
            if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(AnsiString(line));
    return lines;
}

int pageCount(int lines, int perPage) { return lines / perPage + (lines % perPage ? 1 : 0); }

}  // namespace

TPrintout::TPrintout(TComponent* AOwner) : TComponent(AOwner), printer_(new QPrinter(QPrinter::HighResolution)) {}

TPrintout::~TPrintout() = default;

int TPrintout::LinesPerPage(int pageHeight, int lineHeight, int top) {
    if (lineHeight <= 0) return 1;
    int usable = pageHeight - 2 * std::max(top, 0);
    return std::max(1, usable / lineHeight);
}

std::vector<int> TPrintout::PageOrder(int first, int last, int copies, bool collate) {
    std::vector<int> pages;
    copies = std::max(copies, 1);
    if (collate) {
        for (int c = 0; c < copies; ++c)
            for (int p = first; p <= last; ++p) pages.push_back(p);
    } else {
        for (int p = first; p <= last; ++p)
            for (int c = 0; c < copies; ++c) pages.push_back(p);
    }
    return pages;
}

void TPrintout::PrintLines(const AnsiString& Title, const AnsiString& Text, int Left, int Top) {
    std::vector<AnsiString> lines = splitLines(Text);
    QPrinter* printer = printer_.get();

    int lineHeight = QFontMetrics(QGuiApplication::font(), printer).height();
    int perPage = LinesPerPage(printer->height(), lineHeight, Top);
    int pages = std::max(1, pageCount(static_cast<int>(lines.size()), perPage));

    PrintDialogChoice choice;
    choice.MinPage = 1;
    choice.MaxPage = pages;
    choice.FromPage = 1;
    choice.ToPage = pages;
    // The keys go back where they were once the dialog is gone, printed or cancelled.
    // The window: the active one, else the form that asks for the print.
    QPointer<QWidget> window = QApplication::activeWindow();
    if (!window)
        for (TComponent* c = GetOwner(); c && !window; c = c->GetOwner())
            if (auto* form = dynamic_cast<TForm*>(c)) window = form->Widget()->window();
    QPointer<QWidget> focus = QApplication::focusWidget();
    if (window && (!focus || focus->window() != window)) focus = window->focusWidget();
    const bool chosen = CurrentDialogHost().PrintDialog(printer, choice);
    if (window && window->isVisible()) {
        window->activateWindow();
        if (focus && focus->window() == window) focus->setFocus(Qt::OtherFocusReason);
    }
    if (!chosen) return;

    if (!choice.FileName.IsEmpty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(winfs::NativePath(choice.FileName.std())));
    }
    // The copies are printed here, page by page, in the order chosen.
    printer->setCopyCount(1);
    printer->setCollateCopies(false);
    printer->setDocName(ToQString(Title));

    QPainter painter;
    if (!painter.begin(printer)) {
        Application->MessageBox("印刷を開始できませんでした。", "", MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The page as the chosen printer has it (the dialog may have changed
    // the printer or the paper).
    QFontMetrics metrics = painter.fontMetrics();
    lineHeight = metrics.height();
    perPage = LinesPerPage(printer->height(), lineHeight, Top);
    pages = std::max(1, pageCount(static_cast<int>(lines.size()), perPage));

    int first = 1, last = pages;
    if (choice.PageNums) {
        first = std::clamp(choice.FromPage, 1, pages);
        last = std::clamp(choice.ToPage, first, pages);
    }
    bool firstPage = true;
    for (int page : PageOrder(first, last, choice.Copies, choice.Collate)) {
        if (!firstPage) printer->newPage();
        firstPage = false;
        int begin = (page - 1) * perPage;
        int end = std::min(page * perPage, static_cast<int>(lines.size()));
        for (int i = begin; i < end; ++i) {
            int y = Top + (i - begin) * lineHeight;
            painter.drawText(QPointF(Left, y + metrics.ascent()), ToQString(lines[i]));
        }
    }
    painter.end();
}
