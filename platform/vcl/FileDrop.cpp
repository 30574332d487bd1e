/*
 * Makes a target control accept drops of local files. A DropFilter on the target's widget accepts
 * a drag only while its data holds at least one local file, and on the drop passes the collected
 * paths to DropFiles, which fires OnDropFiles. The filter is a child of the widget, and each side
 * can outlive the other: filter_ is cleared by whichever of the two goes first.
 */
#include "FileDrop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "Controls.h"
#include "FileSystem.h"
#include "WidgetSupport.h"

namespace {

// Watches the target's widget for the drag and drop events.
class DropFilter : public QObject {
public:
    // slot is the owner's filter_ field, so the filter's destructor can null it when the widget
    // deletes the filter first.
    DropFilter(QWidget* widget, TFileDrop* owner, QObject** slot) : QObject(widget), owner_(owner), slot_(slot) {}
    // Deleted with the widget when the target goes first: the owner lets go.
    ~DropFilter() override {
        if (slot_) *slot_ = nullptr;
    }
    void Release() {
        owner_ = nullptr;
        slot_ = nullptr;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        (void)watched;
        // After Release, every event passes through to the widget unfiltered.
        if (!owner_) return false;
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            TStringList files;
            // The list is built only to decide acceptance and is dropped; Drop builds it again
            // from its own event data.
            if (!TFileDrop::LocalFiles(drag->mimeData(), &files)) {
                drag->ignore();
                return true;
            }
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            TStringList files;
            if (!TFileDrop::LocalFiles(drop->mimeData(), &files)) {
                drop->ignore();
                return true;
            }
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            vclqt::ReportExceptions([&] { owner_->DropFiles(&files); });
            return true;
        }
        default:
            return false;
        }
    }

private:
    TFileDrop* owner_;
    QObject** slot_;
};

}  // namespace

TFileDrop::TFileDrop(TWinControl* Target) : TComponent(Target) {
    QWidget* widget = Target->Widget();
    widget->setAcceptDrops(true);
    // Parented to the widget, the filter dies with it; &filter_ lets that death reset filter_ so
    // the destructor below skips it.
    filter_ = new DropFilter(widget, this, &filter_);
    widget->installEventFilter(filter_);
}

TFileDrop::~TFileDrop() {
    // When the target's widget went first, its filter went with it.
    if (auto* filter = static_cast<DropFilter*>(filter_)) {
        // Release clears slot_ first, so the filter's destructor does not write into this object's
        // filter_ while this object is being destroyed.
        filter->Release();
        delete filter;
    }
}

void TFileDrop::DropFiles(TStrings* Files) {
    if (Files->Count > 0 && OnDropFiles) OnDropFiles(Files);
}

bool TFileDrop::LocalFiles(const QMimeData* Data, TStrings* Files) {
    Files->Clear();
    if (!Data || !Data->hasUrls()) return false;
    for (const QUrl& url : Data->urls()) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        if (path.isEmpty()) continue;
        // Qt's local path comes as UTF-8 via toStdString and is converted by SystemPath before it
        // becomes an AnsiString.
        Files->Add(AnsiString(winfs::SystemPath(path.toStdString())));
    }
    return Files->Count > 0;
}
