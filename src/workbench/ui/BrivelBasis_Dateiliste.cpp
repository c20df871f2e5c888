/*
 * Provides the proxy model for the file lists and a helper that returns the selected rows. The
 * proxy hides folders except those on the path to the source model's root. It re-filters whenever
 * that root changes, keeping the source model's order and passing sorting on to it. In place of
 * the model's own decorations it supplies no icon, a name-based icon, or a thumbnail read from the
 * file. These are cached in icons_ until setLook changes the look.
 */
#include "workbench/ui/BrivelBasis_Dateiliste.h"

#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QListView>
#include <QImageReader>
#include <QPixmap>

#include <algorithm>

#include "workbench/ui/DateiIcons.h"

BrivelDateilisteModell::BrivelDateilisteModell(QObject* parent) : QSortFilterProxyModel(parent) {
    setDynamicSortFilter(true);
}

void BrivelDateilisteModell::setSourceModel(QAbstractItemModel* source) {
    // The previous model's connection is dropped first, so a model that has been replaced can no
    // longer trigger a re-filter.
    disconnect(wurzelWechsel_);
    QSortFilterProxyModel::setSourceModel(source);
    // Emitted inside setRootPath, before it returns the new root.
    if (auto* fs = qobject_cast<QFileSystemModel*>(source))
        wurzelWechsel_ = connect(fs, &QFileSystemModel::rootPathChanged, this,
                                 [this] { invalidateFilter(); });
}

// Files always pass, and so does every row when the source is not a QFileSystemModel. A folder
// passes if it is the root or an ancestor of it. For example, with root /a/b the folder /a passes
// because "/a/" starts the root, while /a/bc fails. Adding the slash is what keeps such name
// prefixes out.
bool BrivelDateilisteModell::filterAcceptsRow(int sourceRow,
                                              const QModelIndex& sourceParent) const {
    auto* fs = qobject_cast<QFileSystemModel*>(sourceModel());
    if (!fs) return true;
    const QModelIndex i = fs->index(sourceRow, 0, sourceParent);
    if (!fs->isDir(i)) return true;
    const QString pfad = fs->filePath(i);
    const QString wurzel = fs->rootPath();
    if (wurzel == pfad) return true;
    return wurzel.startsWith(pfad.endsWith(QLatin1Char('/')) ? pfad : pfad + QLatin1Char('/'));
}

// The source is sorted instead of the proxy, so rows keep the source model's order.
void BrivelDateilisteModell::sort(int column, Qt::SortOrder order) {
    if (sourceModel()) sourceModel()->sort(column, order);
}

void BrivelDateilisteModell::setLook(int look) {
    if (look == look_) return;
    look_ = look;
    // The cache is cleared because names and paths were cached for a different look and size.
    // Emitting dataChanged redraws the decorations, and layoutChanged lets the views recompute
    // item sizes.
    icons_.clear();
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
    if (role == Qt::DecorationRole && index.column() == 0) {
        if (look_ == 0) return {};
        // In icon mode the cache is keyed by display name, so files with equal names share one
        // entry.
        if (look_ == 1) {
            const QString name = index.data(Qt::DisplayRole).toString();
            auto it = icons_.find(name);
            if (it == icons_.end()) it = icons_.insert(name, dateiIconNachName(name));
            return *it;
        }
        if (look_ >= 2) {
            auto* fs = qobject_cast<QFileSystemModel*>(sourceModel());
            if (!fs) return {};
            const QString path = fs->filePath(mapToSource(index));
            auto it = icons_.find(path);
            if (it != icons_.end()) return *it;
            QImageReader reader(path);
            const QSize full = reader.size();
            const int s = thumbnailSize();
            // The image is decoded directly at thumbnail size. For example, 4000x3000 in look 3 is
            // read as 96x72. A file that cannot be read caches an empty icon, so it is not read
            // again.
            if (full.isValid()) reader.setScaledSize(full.scaled(s, s, Qt::KeepAspectRatio));
            QIcon icon;
            const QImage img = reader.read();
            if (!img.isNull()) icon = QIcon(QPixmap::fromImage(img));
            icons_.insert(path, icon);
            return icon;
        }
    }
    return QSortFilterProxyModel::data(index, role);
}

// selectedIndexes() can report several columns of one row. The list is reduced to column 0 of rows
// directly under the root, sorted by row so that unique() can remove the duplicates.
QModelIndexList ausgewaehlteZeilen(const QListView* list) {
    QModelIndexList rows;
    for (const QModelIndex& i : list->selectionModel()->selectedIndexes())
        if (i.parent() == list->rootIndex()) rows.append(i.siblingAtColumn(0));
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}
