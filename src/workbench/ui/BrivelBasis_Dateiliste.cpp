#include "workbench/ui/BrivelBasis_Dateiliste.h"

#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QListView>
#include <QImageReader>
#include <QPixmap>

#include <algorithm>

BrivelDateilisteModell::BrivelDateilisteModell(QObject* parent) : QIdentityProxyModel(parent) {}

void BrivelDateilisteModell::setLook(int look) {
    if (look == look_) return;
    look_ = look;
    thumbs_.clear();
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
    Q_EMIT layoutChanged();
}

int BrivelDateilisteModell::thumbnailSize() const {
    switch (look_) {
        case 2:
            return 48;
        case 3:
            return 96;
        case 4:
            return 160;
        default:
            return 16;
    }
}

QVariant BrivelDateilisteModell::data(const QModelIndex& index, int role) const {
    if (role == Qt::DecorationRole) {
        if (look_ == 0) return {};
        if (look_ >= 2) {
            auto* fs = qobject_cast<QFileSystemModel*>(sourceModel());
            if (!fs) return {};
            const QString path = fs->filePath(mapToSource(index));
            auto it = thumbs_.find(path);
            if (it != thumbs_.end()) return *it;
            QImageReader reader(path);
            const QSize full = reader.size();
            const int s = thumbnailSize();
            if (full.isValid()) reader.setScaledSize(full.scaled(s, s, Qt::KeepAspectRatio));
            QIcon icon;
            const QImage img = reader.read();
            if (!img.isNull()) icon = QIcon(QPixmap::fromImage(img));
            thumbs_.insert(path, icon);
            return icon;
        }
    }
    return QIdentityProxyModel::data(index, role);
}

QModelIndexList ausgewaehlteZeilen(const QListView* list) {
    QModelIndexList rows;
    for (const QModelIndex& i : list->selectionModel()->selectedIndexes())
        if (i.parent() == list->rootIndex()) rows.append(i.siblingAtColumn(0));
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}
