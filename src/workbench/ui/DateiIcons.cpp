/*
 * Supplies file type texts and icons from the file name alone, never reading file contents.
 * NamenIconAnbieter gives views a null icon and a type text taken from the name's MIME match.
 * namenIconAnbieter hands out one instance, created on first call and never freed.
 * dateiIconNachName caches one icon per MIME type name.
 */
#include "workbench/ui/DateiIcons.h"

#include <QApplication>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QStyle>

namespace {

// The type a name gives, without opening the file; invalid when the name gives none.
QMimeType typNachName(const QString& fileName) {
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(fileName);
    return types.isEmpty() ? QMimeType() : types.front();
}

}  // namespace

QIcon NamenIconAnbieter::icon(const QFileInfo&) const {
    return {};
}

QString NamenIconAnbieter::type(const QFileInfo& info) const {
    if (!info.isFile()) return QFileIconProvider::type(info);  // folder, link, device: no read
    const QMimeType t = typNachName(info.fileName());
    if (!t.isValid()) return QStringLiteral("File");
    return t.comment().isEmpty() ? t.name() : t.comment();
}

NamenIconAnbieter* namenIconAnbieter() {
    static auto* const anbieter = new NamenIconAnbieter;
    return anbieter;
}

QIcon dateiIconNachName(const QString& fileName) {
    static QHash<QString, QIcon> nachTyp;
    const QMimeType t = typNachName(fileName);
    // Names with no type share the empty key, and so share one fallback icon. Icons are tried in
    // order: the theme's own icon, then the generic theme icon, then the style's file icon.
    const QString key = t.isValid() ? t.name() : QString();
    auto it = nachTyp.constFind(key);
    if (it != nachTyp.constEnd()) return *it;
    QIcon icon;
    if (t.isValid()) {
        icon = QIcon::fromTheme(t.iconName());
        if (icon.isNull()) icon = QIcon::fromTheme(t.genericIconName());
    }
    if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    nachTyp.insert(key, icon);
    return icon;
}
