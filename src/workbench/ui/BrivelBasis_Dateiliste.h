#pragma once
// The main window's file lists over the file system model: files only, and their look (no
// icons, file icons by name, or image thumbnails of three sizes).
#include <QHash>
#include <QIcon>
#include <QModelIndexList>
#include <QSortFilterProxyModel>

class QListView;

// The selected rows of a list, once each and top to bottom, as column-0 indexes.
QModelIndexList ausgewaehlteZeilen(const QListView* list);

// Over a QFileSystemModel: the model keeps every folder it was rooted in visible in that
// folder's parent, whatever its filter says; here a folder passes only on the way to the
// model's root, so the list under the root holds files alone. Rows keep the model's order;
// sort() sorts the model.
class BrivelDateilisteModell : public QSortFilterProxyModel {
    Q_OBJECT
public:
    // 0 only file name, 1 icons, 2 small, 3 medium, 4 large thumbnails.
    explicit BrivelDateilisteModell(QObject* parent = nullptr);
    void setSourceModel(QAbstractItemModel* source) override;
    void setLook(int look);
    int look() const { return look_; }
    int thumbnailSize() const;
    QVariant data(const QModelIndex& index, int role) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QMetaObject::Connection wurzelWechsel_;
    int look_ = 1;
    mutable QHash<QString, QIcon> icons_;  // by file name (icons) or path (thumbnails)
};
