#pragma once
// Icons and types of the file browser's entries, chosen by name alone: no file is opened to
// look inside (a device file or a stalled network mount would block the caller).
#include <QFileIconProvider>
#include <QIcon>
#include <QString>

// The icon provider of the browser's file-system models. The models call icon(QFileInfo) and
// type() in their file-information threads, where no icon should be made: type() names a
// file's type from its name, icon(QFileInfo) gives none, so the models fall back to
// icon(Folder) and icon(File) on the GUI thread, and the file lists draw their own icons
// from dateiIconNachName.
class NamenIconAnbieter : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};

// The one provider all the browser's models share; it lives until the process ends, so no
// model's background thread outlives it.
NamenIconAnbieter* namenIconAnbieter();

// The icon of a file named fileName: the icon theme's for its type by name, else the theme's
// generic one for that type, else the style's file icon. GUI thread only.
QIcon dateiIconNachName(const QString& fileName);
