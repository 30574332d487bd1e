// The open and save dialogs as the user meets them: the program's dialog
// host runs Qt's file dialog in its real modal loop. The filter list names
// each pattern once, and the file list speaks Japanese (headers, sizes,
// types, dates) whatever the session's locale.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QPixmap>
#include <QDateTime>
#include <QCompleter>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFileInfo>
#include <QFont>
#include <QHeaderView>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QWindow>
#include <QtTest/QTest>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <memory>
#include <string>

#include "FileDialogsModule.h"
#include "FileSystem.h"
#include "Forms.h"
#include "FormsUI.h"
#include "SpecialFolders.h"
#include "QtDialogHost.h"
#include "QtFileDialogText.h"
#include "TestSupport.h"
#include "UiSupport.h"

namespace {

struct Seen {
    QString title;
    QStringList filters;
    QStringList headers;
    QString folderSize, folderType, fileSize, fileType, fileDate;
    // The columns narrower than their header or their widest text.
    QStringList cut;
    bool listed = false;
};

QFileDialog* OpenFileDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(w))
            if (d->isVisible()) return d;
    return nullptr;
}

// Once the dialog lists both entries, notes what it shows, then cancels.
void ReadAndCancel(Seen& seen, const QString& folderName, const QString& fileName, int rounds = 300) {
    QTimer::singleShot(20, [&seen, folderName, fileName, rounds] {
        QFileDialog* dialog = OpenFileDialog();
        QTreeView* view = dialog ? dialog->findChild<QTreeView*>("treeView") : nullptr;
        QAbstractItemModel* model = view ? view->model() : nullptr;
        QModelIndex folder, file;
        if (model) {
            const QModelIndex root = view->rootIndex();
            for (int r = 0; r < model->rowCount(root); ++r) {
                const QModelIndex i = model->index(r, 0, root);
                if (i.data().toString() == folderName) folder = i;
                if (i.data().toString() == fileName) file = i;
            }
        }
        if (!folder.isValid() || !file.isValid()) {
            if (rounds > 0) ReadAndCancel(seen, folderName, fileName, rounds - 1);
            else if (dialog) static_cast<QDialog*>(dialog)->reject();
            return;
        }
        seen.listed = true;
        seen.title = dialog->windowTitle();
        seen.filters = dialog->nameFilters();
        for (int c = 0; c < 4; ++c) seen.headers << model->headerData(c, Qt::Horizontal).toString();
        seen.folderSize = folder.siblingAtColumn(1).data().toString();
        seen.folderType = folder.siblingAtColumn(2).data().toString();
        seen.fileSize = file.siblingAtColumn(1).data().toString();
        seen.fileType = file.siblingAtColumn(2).data().toString();
        seen.fileDate = file.siblingAtColumn(3).data().toString();
        dialog->setViewMode(QFileDialog::Detail);
        QCoreApplication::processEvents();
        QHeaderView* header = view->header();
        for (int c = 1; c < 4; ++c) {
            int needed = header->sectionSizeHint(c);
            for (int r = 0; r < model->rowCount(view->rootIndex()); ++r)
                needed = std::max(needed, view->sizeHintForIndex(model->index(r, c, view->rootIndex())).width());
            if (header->sectionSize(c) < needed)
                seen.cut << QString("%1: %2 < %3").arg(seen.headers[c]).arg(header->sectionSize(c)).arg(needed);
        }
        // And all in view, none behind the list's edge.
        if (header->length() > view->viewport()->width())
            seen.cut << QString("the list: %1 > %2").arg(header->length()).arg(view->viewport()->width());
        // A picture of the dialog in its detail view, beside the forms' pictures.
        const QByteArray shots = qgetenv("CORVANE_FORM_SHOTS");
        if (!shots.isEmpty()) dialog->grab().save(QString::fromLocal8Bit(shots) + "/FileDialog.png");
        static_cast<QDialog*>(dialog)->reject();
    });
}

TEST(FileDialogs, TheOpenDialogNamesEachPatternOnceAndListsFilesInJapanese) {
    TempDir dir;
    // Qt's own settings (where its file dialog keeps its column widths) of
    // a fresh user, when this test is the first in its process to read them.
    ScopedEnv env;
    env.Set("XDG_CONFIG_HOME", winfs::NativePath(dir.file("config")));
    // A larger font than the platform's (as on a desktop of more dots per
    // inch): the columns still show their whole headers and texts.
    const QFont font = QApplication::font();
    QFont larger = font;
    larger.setPointSizeF(font.pointSizeF() * 1.5);
    QApplication::setFont(larger);
    ASSERT_TRUE(winfs::MakeFolder(dir.file("下書き"), 0755));
    WriteFile(dir.file("名簿.csv"), std::string(2560, 'a'));
    QtDialogHost host;
    InstallQtTranslations();
    SetDialogHost(&host);
    TFileDialogs dialogs(nullptr);
    Seen seen;
    ReadAndCancel(seen, QString::fromUtf16(u"下書き"), QString::fromUtf16(u"名簿.csv"));
    const AnsiString chosen = dialogs.OpenFile("ファイルを選んでください", "CSVファイル(*.csv)|*.csv|すべてのファイル(*.*)|*.*",
                                               "csv", AnsiString(dir.path() + "/"));
    SetDialogHost(&Dialogs());
    QApplication::setFont(font);
    EXPECT_TRUE(chosen.IsEmpty());
    ASSERT_TRUE(seen.listed);
    EXPECT_EQ(seen.title, QString::fromUtf16(u"ファイルを選んでください"));
    EXPECT_EQ(seen.filters, (QStringList{QString::fromUtf16(u"CSVファイル(*.csv)"), QString::fromUtf16(u"すべてのファイル(*.*)")}));
    EXPECT_EQ(seen.headers, (QStringList{QString::fromUtf16(u"名前"), QString::fromUtf16(u"サイズ"),
                                         QString::fromUtf16(u"種類"), QString::fromUtf16(u"更新日時")}));
    EXPECT_EQ(seen.folderSize, QString());
    EXPECT_EQ(seen.folderType, QString::fromUtf16(u"フォルダー"));
    EXPECT_EQ(seen.fileSize, QString::fromUtf16(u"2.5 KB"));
    EXPECT_EQ(seen.fileType, QString::fromUtf16(u"CSV ファイル"));
    const QDateTime modified = QFileInfo(QString::fromStdString(winfs::NativePath(dir.file("名簿.csv")))).lastModified();
    EXPECT_EQ(seen.fileDate, modified.toString("yyyy/MM/dd HH:mm"));
    // Size, type and date whole in their columns.
    EXPECT_TRUE(seen.cut.isEmpty()) << seen.cut.join(", ").toStdString();
}

// Once the dialog is open, notes the folder it shows, then cancels.
void NoteFolderAndCancel(QString& folder, int rounds = 300) {
    QTimer::singleShot(20, [&folder, rounds] {
        QFileDialog* dialog = OpenFileDialog();
        if (!dialog) {
            if (rounds > 0) NoteFolderAndCancel(folder, rounds - 1);
            return;
        }
        folder = QFileInfo(dialog->directory().absolutePath()).canonicalFilePath();
        static_cast<QDialog*>(dialog)->reject();
    });
}

// Asked without a folder (or for one that is not there), the dialogs start
// in the user's documents folder, or in the home folder where there is
// none, never in the program's current folder.
TEST(FileDialogs, WithoutAFolderTheDialogsStartInTheDocumentsFolderOrTheHome) {
    TempDir dir;
    const std::string home = dir.file("home");
    ASSERT_TRUE(winfs::MakeFolder(home, 0755));
    ScopedEnv env;
    env.Set("HOME", winfs::NativePath(home));
    env.Set("XDG_CONFIG_HOME", winfs::NativePath(dir.file("config")));  // no user-dirs.dirs
    env.Set("CORVANE_SHELL_DIR", nullptr);
    QtDialogHost host;
    InstallQtTranslations();
    SetDialogHost(&host);
    TFileDialogs dialogs(nullptr);
    auto canonical = [](const std::string& path) {
        return QFileInfo(QString::fromStdString(winfs::NativePath(path))).canonicalFilePath();
    };
    for (bool documents : {false, true}) {
        SCOPED_TRACE(documents ? "with ~/Documents" : "without ~/Documents");
        if (documents) {
            ASSERT_TRUE(winfs::MakeFolder(home + "/Documents", 0755));
        }
        const QString expected = canonical(documents ? home + "/Documents" : home);
        ASSERT_FALSE(expected.isEmpty());
        QString open, save, missing, folder;
        NoteFolderAndCancel(open);
        dialogs.OpenFile("開く", "すべてのファイル(*.*)|*.*", "", "");
        NoteFolderAndCancel(save);
        dialogs.SaveFile("保存", "すべてのファイル(*.*)|*.*", "", "");
        NoteFolderAndCancel(missing);
        dialogs.OpenFile("開く", "すべてのファイル(*.*)|*.*", "", AnsiString(dir.file("gone") + "/"));
        NoteFolderAndCancel(folder);
        AnsiString chosen;
        CurrentDialogHost().SelectFolder("フォルダ", "", chosen);
        EXPECT_EQ(open, expected);
        EXPECT_EQ(save, expected);
        EXPECT_EQ(missing, expected);
        EXPECT_EQ(folder, expected);
    }
    SetDialogHost(&Dialogs());
}

QString Canonical(const std::string& path) {
    return QFileInfo(QString::fromStdString(winfs::NativePath(path))).canonicalFilePath();
}

// The name field of the open file dialog.
QLineEdit* NameField() {
    QFileDialog* d = OpenFileDialog();
    return d ? d->findChild<QLineEdit*>("fileNameEdit") : nullptr;
}

// A member list picked in one window's open dialog is not offered by the
// next one (a mail's attachment), where Enter would have attached it: the
// next dialog starts in the documents folder with an empty name, and Enter
// takes nothing. Keys go through the dialog's window.
TEST(FileDialogs, TheNextOpenDialogOffersNoFilePickedBefore) {
    TempDir dir;
    ScopedEnv env;
    env.Set("XDG_CONFIG_HOME", winfs::NativePath(dir.file("config")));
    ASSERT_TRUE(winfs::MakeFolder(dir.file("Documents"), 0755));
    ASSERT_TRUE(winfs::MakeFolder(dir.file("lists"), 0755));
    winfs::SetSpecialFolder(CSIDL_PERSONAL, dir.file("Documents"));
    const std::string csv = dir.file("lists/members.csv");
    WriteFile(csv, std::string("a\r\n"));
    TForm opener(nullptr);
    opener.Show();
    QtDialogHost host;
    InstallQtTranslations();
    SetDialogHost(&host);
    TFileDialogs dialogs(nullptr);

    QString nameShown = "?", folderShown;
    bool openAfterEnter = false;
    UserScript user(15000);
    user.Then("the import's dialog picks the list", [] { return OpenFileDialog() != nullptr; },
              [&] {
                  OpenFileDialog()->selectFile(QString::fromStdString(winfs::NativePath(csv)));
                  static_cast<QDialog*>(OpenFileDialog())->accept();
              })
        .Then("the attachment's dialog", [] { return NameField() != nullptr; },
              [&] {
                  nameShown = NameField()->text();
                  folderShown = QFileInfo(OpenFileDialog()->directory().absolutePath()).canonicalFilePath();
                  UserKeyTo(OpenFileDialog()->windowHandle(), Qt::Key_Return);
              })
        .Then("Enter took nothing: Esc", [&] {
            openAfterEnter = OpenFileDialog() != nullptr;
            if (openAfterEnter) UserKeyTo(OpenFileDialog()->windowHandle(), Qt::Key_Escape);
        });
    user.Start();
    const AnsiString imported = dialogs.OpenFile("開く", "CSVファイル(*.csv)|*.csv|すべてのファイル(*.*)|*.*", "csv", "");
    const AnsiString attached = dialogs.OpenFile("添付", "すべてのファイル(*.*)|*.*", "", "");
    SetDialogHost(&Dialogs());
    winfs::ResetFolders();
    ASSERT_TRUE(user.Done()) << user.Failed();
    EXPECT_EQ(imported.std(), csv);
    EXPECT_EQ(nameShown, QString());
    EXPECT_EQ(folderShown, Canonical(dir.file("Documents")));
    EXPECT_TRUE(openAfterEnter);
    EXPECT_EQ(attached.std(), "");
}

// The line edits of Qt's own dialogs keep the Alt rule of the program's
// windows: Alt with a key that no mnemonic takes types nothing, other keys
// type. Keys go through the dialog's window.
TEST(FileDialogs, QtsOwnDialogsTypeNoAltKeys) {
    TempDir dir;
    ScopedEnv env;
    env.Set("XDG_CONFIG_HOME", winfs::NativePath(dir.file("config")));
    TForm opener(nullptr);
    opener.Show();
    QtDialogHost host;
    InstallQtTranslations();
    SetDialogHost(&host);
    QStringList typed;
    auto typeInto = [&typed](QDialog* dialog, QLineEdit* field) {
        if (!field) {
            typed << "no field";
            dialog->reject();
            return;
        }
        field->setFocus();
        field->clear();
        QWindow* window = dialog->windowHandle();
        for (const char* c = "memq2z."; *c; ++c) QTest::keyClick(window, *c, Qt::AltModifier);
        for (const char* c = "ab"; *c; ++c) QTest::keyClick(window, *c);
        typed << field->text();
        dialog->reject();
    };
    UserScript user(15000);
    user.Then("the file dialog's name", [] { return NameField() != nullptr; },
              [&] { typeInto(OpenFileDialog(), NameField()); })
        .Then("the print dialog's file name",
              [] { return qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()) != nullptr; },
              [&] {
                  auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
                  QLineEdit* field = nullptr;
                  for (QLineEdit* e : d->findChildren<QLineEdit*>())
                      if (e->isVisible() && e->isEnabled() && !e->isReadOnly() && !field) field = e;
                  typeInto(d, field);
              });
    user.Start();
    AnsiString chosen;
    CurrentDialogHost().OpenFile("開く", "すべてのファイル(*.*)|*.*", "", AnsiString(dir.path() + "/"), chosen);
    QPrinter printer;
    PrintDialogChoice choice;
    CurrentDialogHost().PrintDialog(&printer, choice);
    SetDialogHost(&Dialogs());
    ASSERT_TRUE(user.Done()) << user.Failed();
    EXPECT_EQ(typed, (QStringList{"ab", "ab"}));
}

// The same with the name's completion list showing: the list holds the
// keyboard then and hands the keys it does not use to the field, yet an
// Alt key types nothing there either (plain keys still do). Keys go
// through the dialog's window, which gives them to the list.
TEST(FileDialogs, QtsOwnDialogsTypeNoAltKeysWhileTheCompletionListShows) {
    TempDir dir;
    ScopedEnv env;
    env.Set("XDG_CONFIG_HOME", winfs::NativePath(dir.file("config")));
    const std::string folder = dir.file("files");
    winfs::MakeFolder(folder);
    for (const char* name : {"memo.txt", "mail.txt"}) WriteFile(folder + "/" + name, "x");
    winfs::MakeFolder(folder + "/Documents");
    const QString native = QString::fromStdString(winfs::NativePath(folder));
    TForm opener(nullptr);
    opener.Show();
    QtDialogHost host;
    InstallQtTranslations();
    SetDialogHost(&host);
    QStringList typed;
    QLineEdit* field = nullptr;
    QFileSystemModel* files = nullptr;
    auto window = [] { return QApplication::activeModalWidget()->windowHandle(); };
    auto listShows = [&field] {
        return field && field->completer() && field->completer()->popup() &&
               field->completer()->popup()->isVisible();
    };
    // With the list showing: Alt keys, a plain key, Alt again; then the
    // list is closed with Esc and the dialog left.
    auto typeIntoList = [&] {
        QWindow* w = window();
        for (const char* c = "qme2."; *c; ++c) QTest::keyClick(w, *c, Qt::AltModifier);
        typed << field->text();
        QTest::keyClick(w, 'e');
        QTest::keyClick(w, 'z', Qt::AltModifier);
        typed << field->text();
        QTest::keyClick(w, Qt::Key_Escape);
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
    };
    auto listed = [](QFileDialog* d, const QString& name) {
        QTreeView* view = d ? d->findChild<QTreeView*>("treeView") : nullptr;
        QAbstractItemModel* model = view ? view->model() : nullptr;
        if (!model) return false;
        for (int r = 0; r < model->rowCount(view->rootIndex()); ++r)
            if (model->index(r, 0, view->rootIndex()).data().toString() == name) return true;
        return false;
    };
    // The field holds the focus in its active window, as the user's does
    // (the list stays only while its field has the focus).
    auto focused = [&field] { return field && field->hasFocus(); };
    UserScript user(15000);
    user.Then("the file dialog listing the folder", [&] { return listed(OpenFileDialog(), "memo.txt"); },
              [&] {
                  field = NameField();
                  field->activateWindow();
                  field->setFocus();
              })
        .Then("the file name field with the focus", focused,
              [&] {
                  field->clear();
                  QTest::keyClick(window(), 'm');
              })
        .Then("the file name's completion list", [&] { return listShows() && focused(); }, typeIntoList)
        .Then("the print dialog",
              [] { return qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()) != nullptr; },
              [&] {
                  auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
                  field = nullptr;
                  for (QLineEdit* e : d->findChildren<QLineEdit*>())
                      if (e->isVisible() && e->isEnabled() && !e->isReadOnly() && e->completer() && !field) field = e;
                  files = field ? qobject_cast<QFileSystemModel*>(field->completer()->model()) : nullptr;
                  // The folder read before the name is typed.
                  if (files) files->fetchMore(files->index(native));
              })
        .Then("the print dialog's folder read",
              [&] { return files && files->rowCount(files->index(native)) >= 3; },
              [&] {
                  field->activateWindow();
                  field->setFocus();
              })
        .Then("the print file name with the focus", focused,
              [&] {
                  field->setText(native + "/Doc");
                  QTest::keyClick(window(), 'u');
              })
        .Then("the print file name's completion list", [&] { return listShows() && focused(); }, typeIntoList);
    user.Start();
    AnsiString chosen;
    CurrentDialogHost().OpenFile("開く", "すべてのファイル(*.*)|*.*", "", AnsiString(folder + "/"), chosen);
    QPrinter printer;
    PrintDialogChoice choice;
    CurrentDialogHost().PrintDialog(&printer, choice);
    SetDialogHost(&Dialogs());
    ASSERT_TRUE(user.Done()) << user.Failed();
    EXPECT_EQ(typed.join(" | ").toStdString(),
              (QStringList{"m", "me", native + "/Docu", native + "/Docue"}).join(" | ").toStdString());
}

// A long Japanese file name shows whole in the 名前 column as the dialog
// opens, the other columns beside it.
TEST(FileDialogs, ALongJapaneseNameShowsWholeInTheNameColumn) {
    TempDir dir;
    ScopedEnv env;
    env.Set("XDG_CONFIG_HOME", winfs::NativePath(dir.file("config")));
    const QString longName = QString::fromUtf16(u"２０２６年度　春の懇親会　参加者名簿（確定版）.csv");
    WriteFile(dir.file("２０２６年度　春の懇親会　参加者名簿（確定版）.csv"), std::string("a"));
    TForm opener(nullptr);
    opener.Show();
    QtDialogHost host;
    InstallQtTranslations();
    SetDialogHost(&host);
    int column = -1, needed = -1, header = -1, viewport = -1, dialogWidth = -1;
    UserScript user(15000);
    user.Then("the name is listed",
              [&] {
                  QFileDialog* d = OpenFileDialog();
                  QTreeView* view = d ? d->findChild<QTreeView*>("treeView") : nullptr;
                  if (!view) return false;
                  d->setViewMode(QFileDialog::Detail);
                  QAbstractItemModel* model = view->model();
                  for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
                      const QModelIndex i = model->index(r, 0, view->rootIndex());
                      if (i.data().toString() != longName) continue;
                      QCoreApplication::processEvents();
                      column = view->header()->sectionSize(0);
                      needed = view->sizeHintForIndex(i).width();
                      header = view->header()->length();
                      viewport = view->viewport()->width();
                      dialogWidth = d->width();
                      return true;
                  }
                  return false;
              },
              [] {
                  const QByteArray shots = qgetenv("CORVANE_FORM_SHOTS");
                  if (!shots.isEmpty()) OpenFileDialog()->grab().save(QString::fromLocal8Bit(shots) + "/FileDialogLongName.png");
                  OpenFileDialog()->reject();
              });
    user.Start();
    AnsiString chosen;
    CurrentDialogHost().OpenFile("開く", "すべてのファイル(*.*)|*.*", "", AnsiString(dir.path() + "/"), chosen);
    SetDialogHost(&Dialogs());
    ASSERT_TRUE(user.Done()) << user.Failed();
    EXPECT_GE(column, needed) << "dialog " << dialogWidth;
    EXPECT_LE(header, viewport);
}

// A filter whose description does not show its patterns gets them once.
TEST(FileDialogs, AFilterWithoutItsPatternsInTheDescriptionGetsThemAppended) {
    EXPECT_EQ(FileDialogFilters(QString::fromUtf16(u"ログ|*.log|テキスト(*.txt;*.text)|*.txt;*.text")),
              (QStringList{QString::fromUtf16(u"ログ (*.log)"), QString::fromUtf16(u"テキスト(*.txt *.text)")}));
}

}  // namespace
