// Files dropped from the desktop: Qt drag and drop events carrying file
// URLs, delivered to the target's handler as a list of Shift_JIS paths.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <string>
#include <vector>

#include "Exceptions.h"
#include "FileDrop.h"
#include "FileSystem.h"
#include "FormsUI.h"
#include "TestSupport.h"
#include "UiSupport.h"

namespace {

// Builds a file URL from a Shift_JIS path through NativePath, as the desktop would name the same
// file.
QUrl Local(const std::string& cp932Path) {
    return QUrl::fromLocalFile(QString::fromStdString(winfs::NativePath(cp932Path)));
}

struct Drag {
    bool entered = false;
    bool dropped = false;
};

// A drag over the widget, then the drop: what the widget accepted.
Drag DragAndDrop(QWidget* w, const QList<QUrl>& urls) {
    // data must outlive both events, which only refer to it.
    QMimeData data;
    data.setUrls(urls);
    Drag result;
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
    // The drop is still sent after a refused enter, so a drop is checked on its own as well.
    result.entered = enter.isAccepted();
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(w, &drop);
    result.dropped = drop.isAccepted();
    if (result.dropped) {
        // An accepted drop must report a copy, whatever actions were offered.
        EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    }
    return result;
}

}  // namespace

TEST(FileDrop, LocalFilesInTheOrderListedAsShiftJISPaths) {
    const std::string jpSjis = "/tmp/" + Bytes("93 FA 96 7B 8C EA") + ".eml";  // 日本語.eml
    QMimeData data;
    data.setUrls({Local("/tmp/b.eml"), QUrl("https://example.org/a.eml"), Local(jpSjis), Local("/tmp/a b.txt")});
    TStringList files;
    files.Add("stale");
    // Only file URLs are kept, in the order given. The web URL is skipped, and the old "stale"
    // line is cleared first.
    EXPECT_TRUE(TFileDrop::LocalFiles(&data, &files));
    EXPECT_EQ(LinesOf(&files), (std::vector<std::string>{"/tmp/b.eml", jpSjis, "/tmp/a b.txt"}));
    // Nothing local: false and an empty list.
    QMimeData web;
    web.setUrls({QUrl("https://example.org/a.eml")});
    // With no local file the result is false and the list ends empty. Plain text and null mime
    // data are refused too.
    EXPECT_FALSE(TFileDrop::LocalFiles(&web, &files));
    EXPECT_EQ(files.Count, 0);
    QMimeData text;
    text.setText("/tmp/b.eml");
    EXPECT_FALSE(TFileDrop::LocalFiles(&text, &files));
    EXPECT_FALSE(TFileDrop::LocalFiles(nullptr, &files));
}

TEST(FileDrop, AFormTakesDropsOfLocalFilesOnly) {
    TForm form(nullptr);
    TFileDrop* drop = new TFileDrop(&form);
    EXPECT_EQ(drop->Owner, &form);
    // Creating the TFileDrop turns on drops for its owner form's widget.
    EXPECT_TRUE(form.Widget()->acceptDrops());
    std::vector<std::vector<std::string>> heard;
    drop->OnDropFiles = [&](TStrings* files) { heard.push_back(LinesOf(files)); };

    Drag d = DragAndDrop(form.Widget(), {Local("/tmp/x.eml"), Local("/tmp/y.txt")});
    EXPECT_TRUE(d.entered);
    EXPECT_TRUE(d.dropped);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], (std::vector<std::string>{"/tmp/x.eml", "/tmp/y.txt"}));

    d = DragAndDrop(form.Widget(), {QUrl("https://example.org/x.eml")});
    // A drag with no local file is refused both at enter and at drop, and the handler is not
    // called.
    EXPECT_FALSE(d.entered);
    EXPECT_FALSE(d.dropped);
    EXPECT_EQ(heard.size(), 1u);
}

TEST(FileDrop, AHandlerErrorIsReportedNotThrownThroughTheEventLoop) {
    TForm form(nullptr);
    TFileDrop* drop = new TFileDrop(&form);
    drop->OnDropFiles = [](TStrings*) { throw Exception("broken handler"); };
    DragAndDrop(form.Widget(), {Local("/tmp/x.eml")});
    ASSERT_EQ(Dialogs().Count(), 1u);
    // The handler's exception is shown as a message box instead of leaving the Qt event handler.
    EXPECT_EQ(Dialogs().Last().text, "broken handler");
}

TEST(FileDrop, EitherMayGoFirst) {
    {
        TForm form(nullptr);
        TFileDrop* drop = new TFileDrop(&form);
        int heard = 0;
        drop->OnDropFiles = [&](TStrings*) { ++heard; };
        delete drop;  // the form no longer hears drops
        DragAndDrop(form.Widget(), {Local("/tmp/x.eml")});
        EXPECT_EQ(heard, 0);
    }
    {
        auto* form = new TForm(nullptr);
        TFileDrop* drop = new TFileDrop(form);
        drop->OnDropFiles = [](TStrings*) {};
        delete form;  // takes the drop with it
    }
}
