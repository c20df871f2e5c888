/*
 * Lays out child items left to right at their size hints and wraps to a new row when the next item
 * would cross the available width. Qt calls setGeometry to place the items and heightForWidth to
 * measure. Both run anordnen, which first groups the visible items into rows and then, only when
 * asked to place them, centres each item vertically within its row. The height it returns also
 * drives heightForWidth. Empty items are skipped everywhere, both in measuring and in placing.
 */
#include "workbench/ui/BrivelBasis_LayoutFluss.h"

#include <QWidget>

#include <algorithm>

namespace {

// What an item takes: its size hint, at least its minimum.
QSize groesse(const QLayoutItem* item) { return item->sizeHint().expandedTo(item->minimumSize()); }

}  // namespace

FlussLayout::FlussLayout(QWidget* parent, int abstandH, int abstandV)
    : QLayout(parent), abstandH_(abstandH), abstandV_(abstandV) {}

// takeAt returns nullptr once the list is empty, which ends the loop; the layout owns and deletes
// every item it was given.
FlussLayout::~FlussLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlussLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlussLayout::takeAt(int index) {
    // An out-of-range index yields nullptr rather than touching the list, as QLayout's item
    // removal loop expects.
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize FlussLayout::minimumSize() const {
    QSize s;
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty()) s = s.expandedTo(groesse(item));
    const QMargins m = contentsMargins();
    return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlussLayout::sizeHint() const {
    // One row holding every item.
    int w = 0, h = 0, n = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize s = groesse(item);
        // n++ > 0 adds the horizontal gap before every visible item except the first.
        w += s.width() + (n++ > 0 ? abstandH_ : 0);
        h = std::max(h, s.height());
    }
    const QMargins m = contentsMargins();
    return {w + m.left() + m.right(), h + m.top() + m.bottom()};
}

void FlussLayout::setGeometry(const QRect& rect) {
    // The base call records the rect first; anordnen then places the items inside it.
    QLayout::setGeometry(rect);
    anordnen(rect, true);
}

int FlussLayout::anordnen(const QRect& rect, bool setzen) const {
    const QRect r = rect.marginsRemoved(contentsMargins());
    const QMargins m = contentsMargins();
    // Rows first, so that each row's items can be centred on its height.
    struct Zeile {
        int anfang, ende, hoehe;
    };
    QList<Zeile> zeilen;
    int x = 0, anfang = 0, hoehe = 0;
    bool leer = true;
    for (int i = 0; i < items_.size(); ++i) {
        const QLayoutItem* item = items_[i];
        if (item->isEmpty()) continue;
        const QSize s = groesse(item);
        // The !leer test lets a row's first item in even when it alone is wider than the area, so
        // an oversized item gets a row of its own. Example: width 100, gap 1, items 60 and 50: 60
        // + 1 + 50 = 111 > 100, so the 50 starts row two.
        if (!leer && x + abstandH_ + s.width() > r.width()) {
            zeilen.append({anfang, i, hoehe});
            anfang = i;
            x = 0;
            hoehe = 0;
            leer = true;
        }
        x += (leer ? 0 : abstandH_) + s.width();
        hoehe = std::max(hoehe, s.height());
        leer = false;
    }
    // The last row ends at items_.size(); any trailing empty items in it are skipped again when
    // placing.
    if (!leer) zeilen.append({anfang, static_cast<int>(items_.size()), hoehe});

    int y = r.y();
    for (const Zeile& z : zeilen) {
        if (setzen) {
            int xi = r.x();
            for (int i = z.anfang; i < z.ende; ++i) {
                QLayoutItem* item = items_[i];
                if (item->isEmpty()) continue;
                const QSize s = groesse(item);
                // Centring: in a row 30 high, a 20-high item is placed at y + 5.
                item->setGeometry(QRect(QPoint(xi, y + (z.hoehe - s.height()) / 2), s));
                xi += s.width() + abstandH_;
            }
        }
        y += z.hoehe + abstandV_;
    }
    // The loop adds one vertical gap too many after the last row. Example: rows 20 and 30 high,
    // gap 1: y advances 52, and 51 is used.
    const int benutzt = zeilen.isEmpty() ? 0 : y - abstandV_ - r.y();
    return benutzt + m.top() + m.bottom();
}
