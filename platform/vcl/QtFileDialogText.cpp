#include "QtFileDialogText.h"

#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>
#include <QIdentityProxyModel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <algorithm>

QStringList FileDialogFilters(const QString& filter) {
    const QStringList parts = filter.split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        const QString raw = "(" + parts[i + 1] + ")";
        // Qt reads the patterns, separated by blanks, from the entry's
        // last parentheses.
        const QString patterns = "(" + QString(parts[i + 1]).replace(';', ' ').simplified() + ")";
        if (description.endsWith(raw)) description.chop(raw.size());
        else if (description.endsWith(patterns)) description.chop(patterns.size());
        else description += " ";
        filters << description + patterns;
    }
    return filters;
}

namespace {

QString sizeText(qint64 bytes) {
    if (bytes < 1024) return QString::number(bytes) + QString::fromUtf16(u" バイト");
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes) / 1024.0;
    int unit = 0;
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    return QString::number(value, 'f', value < 10.0 ? 1 : 0) + " " + units[unit];
}

class JapaneseFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            switch (section) {
            case 0: return QString::fromUtf16(u"名前");
            case 1: return QString::fromUtf16(u"サイズ");
            case 2: return QString::fromUtf16(u"種類");
            case 3: return QString::fromUtf16(u"更新日時");
            default: break;
            }
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files || role != Qt::DisplayRole || index.column() == 0) return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const bool folder = files->isDir(source);
        switch (index.column()) {
        case 1: return folder ? QString() : sizeText(files->size(source));
        case 2: {
            if (folder) return QString::fromUtf16(u"フォルダー");
            const QString suffix = files->fileInfo(source).suffix();
            return suffix.isEmpty() ? QString::fromUtf16(u"ファイル") : suffix.toUpper() + QString::fromUtf16(u" ファイル");
        }
        case 3: return files->lastModified(source).toString("yyyy/MM/dd HH:mm");
        default: return QIdentityProxyModel::data(index, role);
        }
    }
};

// Widens the dialog, as its folder is listed, until the name column holds
// the longest name listed whole (as far as the screen allows); the other
// columns keep their widths beside it. It only ever grows.
void fitNameColumn(QFileDialog* dialog, QTreeView* tree) {
    if (!dialog->isVisible() || !tree->isVisible()) return;
    const int needed = static_cast<const QAbstractItemView*>(tree)->sizeHintForColumn(0);
    const int shown = tree->header()->sectionSize(0);
    if (needed <= shown) return;
    int width = dialog->width() + needed - shown;
    if (QScreen* screen = dialog->screen()) {
        const int room = screen->availableGeometry().width() - (dialog->frameGeometry().width() - dialog->width());
        width = std::min(width, std::max(room, dialog->width()));
    }
    if (width > dialog->width()) dialog->resize(width, dialog->height());
}

// Fits the name column when the dialog shows and after each batch of
// names the list lays out.
class NameColumnFit : public QObject {
public:
    NameColumnFit(QFileDialog* dialog, QTreeView* tree) : QObject(dialog), dialog_(dialog), tree_(tree) {}
    void Later() {
        QTimer::singleShot(0, this, [this] {
            if (dialog_ && tree_) fitNameColumn(dialog_, tree_);
        });
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == dialog_ && event->type() == QEvent::Show) Later();
        return false;
    }

private:
    QPointer<QFileDialog> dialog_;
    QPointer<QTreeView> tree_;
};

}  // namespace

void UseJapaneseFileColumns(QFileDialog* dialog) {
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setProxyModel(new JapaneseFileColumns(dialog));
    // Size, type and date as wide as their headers and texts, none cut;
    // the name takes the rest of the width.
    if (auto* tree = dialog->findChild<QTreeView*>("treeView")) {
        QHeaderView* header = tree->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int c = 1; c <= 3; ++c) header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
        // The names come as the folder is read: each batch may widen the
        // dialog, once the list has laid them out.
        auto* fit = new NameColumnFit(dialog, tree);
        QAbstractItemModel* files = dialog->proxyModel();
        QObject::connect(files, &QAbstractItemModel::rowsInserted, fit, &NameColumnFit::Later);
        QObject::connect(files, &QAbstractItemModel::layoutChanged, fit, &NameColumnFit::Later);
        QObject::connect(files, &QAbstractItemModel::modelReset, fit, &NameColumnFit::Later);
        dialog->installEventFilter(fit);
    }
}
