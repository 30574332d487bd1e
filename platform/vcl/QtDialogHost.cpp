#include "QtDialogHost.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QThread>
#include <QTranslator>
#include <QWindow>

#include <utility>

#include "FileSystem.h"
#include "Forms.h"
#include "FormsUI.h"
#include "QtSynchronize.h"
#include "QtFileDialogText.h"
#include "QtText.h"
#include "SpecialFolders.h"
#include "SysUtils.h"

namespace {

struct ButtonSpec {
    QMessageBox::StandardButton button;
    int id;
};

std::vector<ButtonSpec> buttonsFor(UINT type) {
    switch (type) {
    case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL: return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default: return {{QMessageBox::Ok, IDOK}};
    }
}

// A message box as the class library shows one: Esc and the window's
// close box give the box's escape answer, and where it has none (はい/
// いいえ) they do nothing. (Left to itself Qt makes いいえ the escape
// button.)
class LayerMessageBox : public QMessageBox {
public:
    explicit LayerMessageBox(bool closable) : closable_(closable) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (!closable_ && event->matches(QKeySequence::Cancel)) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        if (!closable_) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }

private:
    bool closable_;
};

}  // namespace

int QtDialogHost::MessageBox(const AnsiString& text, const AnsiString& caption, UINT flags) {
    const int escape = EscapeAnswer(flags);
    LayerMessageBox box(escape != 0);
    // A box that cannot be closed has no close box on its window.
    if (escape == 0) {
        box.setWindowFlag(Qt::CustomizeWindowHint, true);
        box.setWindowFlag(Qt::WindowCloseButtonHint, false);
    }
    box.setWindowTitle(ToQString(caption));
    box.setText(ToQString(text));
    switch (flags & MB_ICONMASK) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    if (flags & (MB_TOPMOST | MB_SYSTEMMODAL)) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // The box belongs to the window it was opened from: the window manager
    // keeps it in front of that window and gives the keys back to it when
    // the box closes. (A transient parent, not a parent widget: the box
    // keeps the application's font and palette.)
    if (QWidget* opener = OpenerWindow()) {
        box.winId();
        opener->winId();
        if (box.windowHandle() && opener->windowHandle()) box.windowHandle()->setTransientParent(opener->windowHandle());
    }
    std::vector<ButtonSpec> buttons = buttonsFor(flags & MB_TYPEMASK);
    QMessageBox::StandardButtons set;
    for (const ButtonSpec& b : buttons) set |= b.button;
    box.setStandardButtons(set);
    size_t def = (flags & MB_DEFMASK) >> 8;
    if (def < buttons.size()) box.setDefaultButton(buttons[def].button);
    for (const ButtonSpec& b : buttons)
        if (b.id == escape) box.setEscapeButton(b.button);
    int result = box.exec();
    for (const ButtonSpec& b : buttons)
        if (result == b.button) return b.id;
    // Ended without a button (the program ends while it is up): its
    // escape answer, else its default button.
    return escape != 0 ? escape : DefaultAnswer(flags);
}

namespace {

// The folder a file dialog opens in (on-disk path): the one given when it
// exists, else the user's documents folder, else the home folder. (Left
// to itself Qt opens the program's current folder, and given a folder
// that is not there, its nearest parent with the rest as the file name.)
QString dialogStartFolder(const AnsiString& given) {
    for (const std::string& folder : {given.std(), winfs::SpecialFolder(CSIDL_PERSONAL),
                                      winfs::SystemPath(winfs::HomeFolder())})
        if (!folder.empty() && DirectoryExists(AnsiString(folder)))
            return QString::fromStdString(winfs::NativePath(folder));
    return QString();
}

}  // namespace

bool QtDialogHost::SelectFolder(const AnsiString& title, const AnsiString& startFolder, AnsiString& folder) {
    // Paths are Shift_JIS inside the system; the dialog works on the names on disk.
    QFileDialog dialog(QApplication::activeWindow(), ToQString(title), dialogStartFolder(startFolder));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    UseJapaneseFileColumns(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    const QString chosen = dialog.selectedFiles().first();
    if (chosen.isEmpty()) return false;
    folder = AnsiString(winfs::SystemPath(chosen.toStdString()));
    return true;
}

namespace {

// Runs a file dialog; "wavファイル(*.wav)|*.wav|..." -> "wavファイル(*.wav);;..."
bool runFileDialog(bool save, bool overwritePrompt, const AnsiString& title, const AnsiString& filter,
                   const AnsiString& defaultExt, const AnsiString& initialDir, AnsiString& fileName) {
    const QStringList filters = FileDialogFilters(ToQString(filter));
    QFileDialog dialog(QApplication::activeWindow(), ToQString(title), dialogStartFolder(initialDir));
    UseJapaneseFileColumns(&dialog);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (save && !overwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (!defaultExt.IsEmpty()) dialog.setDefaultSuffix(ToQString(defaultExt));
    if (!fileName.IsEmpty()) dialog.selectFile(QString::fromStdString(winfs::NativePath(fileName.std())));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    fileName = AnsiString(winfs::SystemPath(dialog.selectedFiles().first().toStdString()));
    return true;
}

}  // namespace

bool QtDialogHost::OpenFile(const AnsiString& title, const AnsiString& filter, const AnsiString& defaultExt,
                            const AnsiString& initialDir, AnsiString& fileName) {
    return runFileDialog(false, false, title, filter, defaultExt, initialDir, fileName);
}

bool QtDialogHost::SaveFile(const AnsiString& title, const AnsiString& filter, const AnsiString& defaultExt,
                            const AnsiString& initialDir, bool overwritePrompt, AnsiString& fileName) {
    return runFileDialog(true, overwritePrompt, title, filter, defaultExt, initialDir, fileName);
}

namespace {

// The texts of Qt's print dialog that its Japanese translation lacks (the
// double-sided options and the page list), put in Japanese by their
// English text.
void completeJapanesePrintTexts(QWidget* dialog) {
    static const std::pair<const char16_t*, const char16_t*> missing[] = {
        {u"Double Sided Printing", u"両面印刷"},
        {u"Off", u"片面"},
        {u"Long side binding", u"長辺綴じ"},
        {u"Short side binding", u"短辺綴じ"},
        {u"Pages", u"ページ指定"},
        {u"Specify pages or ranges separated by commas. Ranges are specified by two numbers separated by a hyphen. "
         u"E.g: 3,5-7,9 prints pages 3, 5, 6, 7 and 9.",
         u"印刷するページまたは範囲をカンマで区切って指定します。範囲は2つのページ番号をハイフンでつないで指定します。"
         u"例: 3,5-7,9 と指定すると 3、5、6、7、9 ページを印刷します。"},
    };
    auto japanese = [](const QString& text) {
        for (const auto& m : missing)
            if (text == QString::fromUtf16(m.first)) return QString::fromUtf16(m.second);
        return text;
    };
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        if (!w->toolTip().isEmpty()) w->setToolTip(japanese(w->toolTip()));
        if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(japanese(b->text()));
        if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(japanese(g->title()));
        if (auto* l = qobject_cast<QLabel*>(w)) l->setText(japanese(l->text()));
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->setPlaceholderText(japanese(e->placeholderText()));
    }
}

}  // namespace

bool QtDialogHost::PrintDialog(QPrinter* printer, PrintDialogChoice& choice) {
    QPrintDialog dialog(printer, QApplication::activeWindow());
    completeJapanesePrintTexts(&dialog);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setMinMax(choice.MinPage, choice.MaxPage);
    dialog.setFromTo(choice.FromPage, choice.ToPage);
    if (dialog.exec() != QDialog::Accepted) return false;
    choice.Copies = printer->copyCount();
    choice.Collate = printer->collateCopies();
    choice.PageNums = printer->printRange() == QPrinter::PageRange;
    if (choice.PageNums) {
        choice.FromPage = printer->fromPage();
        choice.ToPage = printer->toPage();
    }
    choice.FileName = AnsiString();
    return true;
}

bool InstallQtTranslations() {
    static QTranslator* loaded = nullptr;
    if (loaded) return true;
    auto* translator = new QTranslator(qApp);
    // The programs speak Japanese whatever the locale of the session.
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), "qtbase", "_",
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    loaded = translator;
    return true;
}

void InstallQtPlatform() {
    InstallQtTranslations();
    static QtDialogHost host;
    SetDialogHost(&host);
    Application->MessagePump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); };
    Application->LoopLevelHook = [] { return QThread::currentThread()->loopLevel(); };
    // Methods that worker threads hand over (TThread::Synchronize) run
    // from the Qt event loop.
    InstallQtSynchronize();
}
