#pragma once
// Look of the main window's file lists: no icons, file icons, or image thumbnails of three
// sizes, served over the file system model.
#include <QHash>
#include <QIcon>
#include <QIdentityProxyModel>
#include <QModelIndexList>

class QListView;

// The selected rows of a list, once each and top to bottom, as column-0 indexes.
QModelIndexList ausgewaehlteZeilen(const QListView* list);

class BrivelDateilisteModell : public QIdentityProxyModel {
    Q_OBJECT
public:
    // 0 only file name, 1 icons, 2 small, 3 medium, 4 large thumbnails.
    explicit BrivelDateilisteModell(QObject* parent = nullptr);
    void setLook(int look);
    int look() const { return look_; }
    int thumbnailSize() const;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    int look_ = 1;
    mutable QHash<QString, QIcon> thumbs_;
};
