#include "foundation/ui/Bildschirm.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

void aufBildschirm(QWidget* w) {
    QScreen* scr = QGuiApplication::screenAt(w->geometry().center());
    if (!scr) scr = QGuiApplication::primaryScreen();
    if (!scr) return;
    const QRect avail = scr->availableGeometry();
    const int bw = std::min(w->width(), avail.width()), bh = std::min(w->height(), avail.height());
    if (bw != w->width() || bh != w->height()) w->resize(bw, bh);
    w->move(std::clamp(w->x(), avail.left(), avail.right() - bw + 1),
            std::clamp(w->y(), avail.top(), avail.bottom() - bh + 1));
}
