/*
 * Paints a 256-bin histogram for any mix of grey, red, green and blue channels and marks one
 * selected bin with a dashed line. The setters store a value and call update(), so all drawing
 * happens in paintEvent. The style and the selection are clamped to their ranges, but the channel
 * mask is stored as given. A left click maps its x position to a bin through wertBei, moves the
 * marker and emits selectionChanged.
 */
#include "windows/HistogramBox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

HistogramBox::HistogramBox(QWidget* parent) : QWidget(parent) {
    setMinimumSize(260, 90);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void HistogramBox::setHistogramm(const Histogramm256& h) {
    hist_ = h;
    update();
}

void HistogramBox::clear() {
    hist_ = {};
    update();
}

void HistogramBox::setStil(int stil) {
    stil_ = std::clamp(stil, 0, 2);
    update();
}

void HistogramBox::setLogarithmisch(bool on) {
    log_ = on;
    update();
}

void HistogramBox::setKanaele(int kanaele) {
    kanaele_ = kanaele;
    update();
}

void HistogramBox::setAuswahl(int v) {
    auswahl_ = std::clamp(v, 0, 255);
    update();
}

// The area lies two pixels inside the widget on every side; painting and wertBei both use it, so
// click positions and bins line up.
QRect HistogramBox::zeichenflaeche() const { return rect().adjusted(2, 2, -2, -2); }

int HistogramBox::wertBei(int x) const {
    const QRect r = zeichenflaeche();
    if (r.width() <= 0) return 0;
    // Scales x across the 256 bins: for a 512-pixel area, a click 100 pixels in gives 100*256/512
    // = 50, and clicks in the margin clamp to 0 or 255.
    return std::clamp((x - r.left()) * 256 / r.width(), 0, 255);
}

void HistogramBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    setAuswahl(wertBei(event->position().toPoint().x()));
    Q_EMIT selectionChanged();
}

void HistogramBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QRect r = zeichenflaeche();
    p.setPen(QColor(160, 160, 160));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    struct K {
        int bit;
        QColor farbe;
        uint64_t HistogrammEintrag::*feld;
    } const kanaele[] = {{Grau, QColor(90, 90, 90), &HistogrammEintrag::grau},
                         {Rot, QColor(220, 0, 0), &HistogrammEintrag::rot},
                         {Gruen, QColor(0, 170, 0), &HistogrammEintrag::gruen},
                         {Blau, QColor(0, 0, 230), &HistogrammEintrag::blau}};
    // log1p keeps empty bins at height 0 and is defined for every count.
    auto hoehe = [this](uint64_t n) { return log_ ? std::log1p(double(n)) : double(n); };
    double top = 0;
    // One maximum is taken over every enabled channel, so all drawn channels share one vertical
    // scale.
    for (const K& k : kanaele)
        if (kanaele_ & k.bit)
            for (const auto& e : hist_) top = std::max(top, hoehe(e.*k.feld));
    const double bw = r.width() / 256.0;
    // An all-zero histogram or an empty channel mask leaves top at 0; skipping the curves avoids
    // dividing by it, and only the frame and the marker are drawn.
    if (top > 0) {
        p.setRenderHint(QPainter::Antialiasing, stil_ != Balken);
        for (const K& k : kanaele) {
            if (!(kanaele_ & k.bit)) continue;
            auto y = [&](int i) {
                return r.bottom() - hoehe(hist_[i].*k.feld) / top * (r.height() - 1);
            };
            QColor c = k.farbe;
            if (stil_ == Balken) {
                c.setAlpha(140);
                // Each bar is at least one pixel wide, even when the area is narrower than 256
                // pixels.
                for (int i = 0; i < 256; ++i)
                    p.fillRect(
                        QRectF(r.left() + i * bw, y(i), std::max(1.0, bw), r.bottom() - y(i)), c);
                continue;
            }
            QPainterPath path;
            // Line points sit at bin centres, (i + 0.5) * bw from the left edge, and the filled
            // area closes down to the bottom at the first and last centres.
            path.moveTo(r.left() + 0.5 * bw, y(0));
            for (int i = 1; i < 256; ++i) path.lineTo(r.left() + (i + 0.5) * bw, y(i));
            if (stil_ == Gefuellt) {
                QPainterPath area = path;
                area.lineTo(r.left() + 255.5 * bw, r.bottom());
                area.lineTo(r.left() + 0.5 * bw, r.bottom());
                area.closeSubpath();
                QColor f = c;
                f.setAlpha(70);
                p.fillPath(area, f);
            }
            p.setPen(QPen(c, 1));
            p.drawPath(path);
        }
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 1, Qt::DashLine));
    // The marker is drawn at the centre of the selected bin: with bw = 2 and auswahl_ = 128 it
    // lies 257 pixels right of r.left().
    const int sx = static_cast<int>(r.left() + (auswahl_ + 0.5) * bw);
    p.drawLine(sx, r.top(), sx, r.bottom());
}
