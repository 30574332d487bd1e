/*
 * Implements the viewer's page commands on top of THelpWebBrowser. The topic shown comes from the
 * browser's history at HistoryIndex; saving and the properties read the page file TopicPage, while
 * printing and finding act on the page as displayed. One high-resolution QPrinter lives as long as
 * the browser, so PageSetup's settings carry over to Print.
 */
#include "ViewerBrowser.h"

#include <QPageSetupDialog>
#include <QPrinter>
#include <QTextBrowser>
#include <QTextDocument>

#include "DialogHost.h"
#include "Dialogs.h"
#include "FileSystem.h"
#include "Forms.h"
#include "InputStrQueryForm.h"
#include "QtText.h"
#include "SysUtils.h"

TViewerBrowser::TViewerBrowser(TComponent* AOwner, TWinControl* APanelParent, TWinControl* ATreeParent,
                               TImageList* ATreeImages, const AnsiString& AProjectFile,
                               const AnsiString& ATopicPage, THistoryChangeEvent AOnHistoryChange,
                               TExecScriptEvent AOnExecScript, TTitleChangeEvent AOnTitleChange)
    : THelpWebBrowser(AOwner, APanelParent, ATreeParent, ATreeImages, AProjectFile, ATopicPage,
                      std::move(AOnHistoryChange), std::move(AOnExecScript), std::move(AOnTitleChange)),
      printer_(new QPrinter(QPrinter::HighResolution)) {}

TViewerBrowser::~TViewerBrowser() = default;

AnsiString TViewerBrowser::shownTopic() const {
    // Guards a missing history, an index before the first topic and an index past the end.
    if (!History || HistoryIndex < 0 || HistoryIndex >= History->Count) return "";
    return History->Strings[HistoryIndex];
}

void TViewerBrowser::SaveAs() {
    std::string page;
    // Nothing to save when no page is loaded or the page file cannot be read.
    if (AnsiString(CppWebBrowser->LocationURL).IsEmpty() || !winfs::ReadWholeFile(TopicPage.std(), page)) {
        Application->MessageBox("保存するページがありません。", "", MB_ICONINFORMATION);
        return;
    }
    TSaveDialog dialog(nullptr);
    dialog.Title = "名前をつけて保存";
    dialog.Filter = "HTML ファイル (*.htm)|*.htm;*.html|すべてのファイル (*.*)|*";
    dialog.DefaultExt = "htm";
    AnsiString name = shownTopic();
    // The topic ID becomes the suggested file name; before the first topic a fixed default name is
    // used.
    dialog.FileName = name.IsEmpty() ? AnsiString("Lantern.htm") : name;
    dialog.Options = TOpenOptions() << ofOverwritePrompt;
    if (!dialog.Execute()) return;
    // Writes the bytes read before the dialog, not the page as rendered.
    if (!winfs::ReplaceFileContents(dialog.FileName.std(), page))
        Application->MessageBox((AnsiString("ページを保存できませんでした。\n") + dialog.FileName).c_str(), "",
                                MB_ICONINFORMATION);
}

void TViewerBrowser::PageSetup() {
    QPageSetupDialog dialog(printer_.get(), CppWebBrowser->Widget()->window());
    dialog.exec();
}

void TViewerBrowser::Print() {
    PrintDialogChoice choice;
    if (!CurrentDialogHost().PrintDialog(printer_.get(), choice)) return;
    // A file name from the dialog switches the printer to PDF output into that file.
    if (!choice.FileName.IsEmpty()) {
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(QString::fromStdString(winfs::NativePath(choice.FileName.std())));
    }
    printer_->setCopyCount(choice.Copies);
    printer_->setCollateCopies(choice.Collate);
    CppWebBrowser->View()->document()->print(printer_.get());
    // Clearing the file name turns printing to a file off, so a later Print goes to the printer
    // unless a file is chosen again.
    printer_->setOutputFileName(QString());
}

void TViewerBrowser::ShowProperties() {
    const AnsiString topic = shownTopic();
    std::string page;
    winfs::ReadWholeFile(TopicPage.std(), page);
    AnsiString text = AnsiString("トピック: ") + GetTopicCaption(topic) + "\n" + "アドレス: " + topic + "\n" +
                      "種類: HTML ドキュメント\n" + "サイズ: " + IntToStr(static_cast<int>(page.size())) + " バイト";
    Application->MessageBox(text.c_str(), "プロパティ", MB_ICONINFORMATION);
}

void TViewerBrowser::FindInPage() {
    if (CppWebBrowser->CanFocus()) CppWebBrowser->SetFocus();
    TInputStrQuery* query = new TInputStrQuery(this);
    // The last searched text is offered again as the default.
    AnsiString word = FindWord;
    const bool ok = query->Execute("ページ内検索", "検索する文字列", word, true, false);
    delete query;
    if (!ok) return;
    // Kept only when the query is confirmed; a cancelled query leaves the old text.
    FindWord = word;
    if (CppWebBrowser->CanFocus()) CppWebBrowser->SetFocus();
    if (!CppWebBrowser->FindText(word))
        Application->MessageBox((AnsiString("\"") + word + "\" は見つかりませんでした。").c_str(), "",
                                MB_ICONINFORMATION);
}
