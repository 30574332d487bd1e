/*
 * Runs a Qt folder picker through QtDialogHost and closes it with a timer-driven helper, checking
 * the title shown, the folder it opens on and the path handed back for a Japanese-named folder,
 * then that cancelling returns false and leaves the output untouched.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include "FileSystem.h"
#include "QtDialogHost.h"
#include "QtText.h"
#include "TestSupport.h"

namespace {

// Closes the folder picker once it is up, accepting or cancelling it, and
// notes its title and folder.
void CloseFolderPicker(bool accept, QString& title, QString& folder) {
    // A zero-delay single shot runs on a later event-loop pass, so it must be armed before each
    // SelectFolder call.
    QTimer::singleShot(0, [accept, &title, &folder] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(w)) {
                // Hidden dialogs are skipped, so only the picker that is up is closed.
                if (!dialog->isVisible()) continue;
                title = dialog->windowTitle();
                folder = dialog->directory().absolutePath();
                // Through QDialog, where accept() is public; it is virtual.
                QDialog* asDialog = dialog;
                if (accept) asDialog->accept();
                else asDialog->reject();
            }
        }
    });
}

}  // namespace

TEST(FolderPicker, QtHostGivesTheChosenFolderAsShiftJisPath) {
    int argc = 1;
    char arg0[] = "test";
    char* argv[] = {arg0, nullptr};
    QApplication app(argc, argv);
    TempDir dir;
    std::string folder = dir.file("データ");
    ASSERT_TRUE(winfs::MakeFolder(folder));
    QtDialogHost host;

    QString title, shown;
    CloseFolderPicker(true, title, shown);
    AnsiString chosen;
    ASSERT_TRUE(host.SelectFolder("フォルダの選択", folder.c_str(), chosen));
    EXPECT_EQ(title, QString::fromStdU16String(u"フォルダの選択"));
    // The dialog opens on the native path, while the chosen folder is compared with the folder
    // string itself.
    EXPECT_EQ(shown.toStdString(), winfs::NativePath(folder));
    EXPECT_EQ(chosen, folder.c_str());

    CloseFolderPicker(false, title, shown);
    AnsiString untouched = "unchanged";
    EXPECT_FALSE(host.SelectFolder("t", folder.c_str(), untouched));
    EXPECT_EQ(untouched, "unchanged");
}
