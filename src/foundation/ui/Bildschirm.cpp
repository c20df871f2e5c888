#include "foundation/ui/Bildschirm.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QRect aufFlaeche(const QRect& rahmen, const QRect& flaeche) {
    const int b = std::min(rahmen.width(), flaeche.width());
    const int h = std::min(rahmen.height(), flaeche.height());
    return {std::clamp(rahmen.x(), flaeche.left(), flaeche.right() - b + 1),
            std::clamp(rahmen.y(), flaeche.top(), flaeche.bottom() - h + 1), b, h};
}

namespace {

QMargins raender(const QWidget* w) {
    const QRect innen = w->geometry(), aussen = w->frameGeometry();
    return {innen.left() - aussen.left(), innen.top() - aussen.top(),
            aussen.right() - innen.right(), aussen.bottom() - innen.bottom()};
}

bool hatRahmen(const QMargins& m) { return m.top() > 0 || m.left() > 0; }

}  // namespace

QMargins rahmenRaender(const QWidget* w) {
    if (w->testAttribute(Qt::WA_WState_Created) && w->isVisible()) {
        const QMargins m = raender(w);
        if (hatRahmen(m)) return m;
    }
    for (const QWidget* t : QApplication::topLevelWidgets()) {
        if (t == w || !t->isVisible() || !t->isWindow()) continue;
        const QMargins m = raender(t);
        // Implausible frames (an embedded or still undecorated window) do not count.
        if (hatRahmen(m) && m.top() < 80 && m.left() < 20) return m;
    }
    return {10, 40, 10, 10};
}

void aufBildschirm(QWidget* w) {
    const QMargins m = rahmenRaender(w);
    const QRect rahmen(w->pos(), w->size().grownBy(m));
    QScreen* scr = QGuiApplication::screenAt(rahmen.center());
    if (!scr) scr = QGuiApplication::primaryScreen();
    if (!scr) return;
    const QRect neu = aufFlaeche(rahmen, scr->availableGeometry());
    const QSize innen = neu.size().shrunkBy(m);
    if (innen != w->size()) w->resize(innen);
    if (neu.topLeft() != w->pos()) w->move(neu.topLeft());
}
