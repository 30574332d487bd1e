#include "QtFileDialogText.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>
#include <QIdentityProxyModel>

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
    }
}
