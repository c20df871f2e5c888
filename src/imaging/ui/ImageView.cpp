/*
 * Shows a BildAnsicht model's bitmap in a scroll area. Zoom, scroll position, client size and the
 * screen-to-bitmap mapping all live in the model, and the widget pushes its viewport size there
 * before reading them. Drawing uses a QImage cache, converted by bitmapToQImage and rebuilt when
 * the model's Version changes, plus a smoothed reduced copy for zooms below 100%; updateImageRect
 * patches both in place for a changed rectangle. Scroll bars are resynced after zoom and scroll
 * changes, with syncingBars_ blocking the feedback from setting them. Mouse and key events pan,
 * zoom, drive the selection in selection mode and move the brush circle, and are passed on as
 * signals.
 */
#include "imaging/ui/ImageView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/view/BildAnsicht.h"

namespace {

// Allocates the QImage and calls row once per line with the bitmap's raw bytes and the image's
// line; if allocation fails, the null QImage is returned without conversion.
template <class Fn>
QImage convertRows(const TIEBitmap& b, QImage::Format format, Fn&& row) {
    QImage img(b.Width(), b.Height(), format);
    if (img.isNull()) return img;
    for (int y = 0; y < b.Height(); ++y) row(b.ScanLine(y), img.scanLine(y));
    return img;
}

}  // namespace

QImage bitmapToQImage(const TIEBitmap& b) {
    if (b.IsEmpty()) return {};
    const int w = b.Width();
    switch (b.PixelFormat()) {
        // Colour goes to 32-bit: Qt scales 24-bit images for display several times slower.
        case ie24RGB:
            // ie24RGB bytes run blue, green, red, so byte 2 becomes red.
            return convertRows(b, QImage::Format_RGB32, [w](const uint8_t* s, uint8_t* d) {
                QRgb* o = reinterpret_cast<QRgb*>(d);
                for (int i = 0; i < w; ++i, s += 3) o[i] = qRgb(s[2], s[1], s[0]);
            });
        case ie48RGB:
            // Each 16-bit sample keeps only its high byte: 0xABCD shows as 0xAB.
            return convertRows(b, QImage::Format_RGB32, [w](const uint8_t* s, uint8_t* d) {
                const uint16_t* p = reinterpret_cast<const uint16_t*>(s);
                QRgb* o = reinterpret_cast<QRgb*>(d);
                for (int i = 0; i < w; ++i, p += 3) o[i] = qRgb(p[0] >> 8, p[1] >> 8, p[2] >> 8);
            });
        case ie8g:
        // Palette indices are shown as grey levels; the palette itself is not applied.
        case ie8p:
            return convertRows(b, QImage::Format_Grayscale8,
                               [w](const uint8_t* s, uint8_t* d) { std::memcpy(d, s, size_t(w)); });
        case ie16g:
            return convertRows(b, QImage::Format_Grayscale8, [w](const uint8_t* s, uint8_t* d) {
                const uint16_t* p = reinterpret_cast<const uint16_t*>(s);
                for (int i = 0; i < w; ++i) d[i] = static_cast<uint8_t>(p[i] >> 8);
            });
        case ie32f:
            return convertRows(b, QImage::Format_Grayscale8, [w](const uint8_t* s, uint8_t* d) {
                const float* p = reinterpret_cast<const float*>(s);
                for (int i = 0; i < w; ++i) {
                    // Samples are taken as 0..1: values out of range are clamped, and NaN or
                    // infinity shows black. Example: 0.5 gives 0.5 * 255 + 0.5 = 128.
                    const float v = std::isfinite(p[i]) ? std::clamp(p[i], 0.0f, 1.0f) : 0.0f;
                    d[i] = static_cast<uint8_t>(v * 255.0f + 0.5f);
                }
            });
        case ie1g: {
            // Rows are copied as packed bits, (w + 7) / 8 bytes each; Format_Mono reads the most
            // significant bit first, and the colour table maps 0 to black and 1 to white.
            QImage img = convertRows(b, QImage::Format_Mono, [w](const uint8_t* s, uint8_t* d) {
                std::memcpy(d, s, (size_t(w) + 7) / 8);
            });
            img.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
            return img;
        }
        case ie32RGB:
            return convertRows(b, QImage::Format_RGB32, [w](const uint8_t* s, uint8_t* d) {
                std::memcpy(d, s, 4 * size_t(w));
            });
        default: {
            // CMYK, Lab: show the first byte of each pixel as grey.
            const int bpp = std::max(1, BitsPerPixel(b.PixelFormat()) / 8);
            return convertRows(b, QImage::Format_Grayscale8,
                               [w, bpp](const uint8_t* s, uint8_t* d) {
                                   for (int i = 0; i < w; ++i) d[i] = s[i * bpp];
                               });
        }
    }
}

ImageView::ImageView(BildAnsicht* model, QWidget* parent)
    : QAbstractScrollArea(parent), model_(model) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tracking delivers move events with no button held, which the brush circle and mouseMoved
    // depend on.
    viewport()->setMouseTracking(true);
    // paintEvent fills the whole viewport itself.
    viewport()->setAutoFillBackground(false);
    setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(80, 60);
}

double ImageView::zoom() const { return model_->Zoom(); }
int ImageView::viewX() const { return model_->ViewX(); }
int ImageView::viewY() const { return model_->ViewY(); }

// The model holds the zoom; the scroll bars are resynced to its new ranges before the repaint and
// viewChange.
void ImageView::setZoom(double zoom) {
    model_->SetZoom(zoom);
    updateScrollBars();
    viewport()->update();
    Q_EMIT viewChange();
}

void ImageView::setViewXY(int x, int y) {
    model_->SetViewXY(x, y);
    updateScrollBars();
    viewport()->update();
    Q_EMIT viewChange();
}

void ImageView::fit() {
    model_->SetClientSize(viewport()->width(), viewport()->height());
    model_->Fit();
    updateScrollBars();
    // The scroll bars may have taken room: fit again to the final client area.
    model_->SetClientSize(viewport()->width(), viewport()->height());
    model_->Fit();
    updateScrollBars();
    viewport()->update();
    Q_EMIT viewChange();
}

// Resyncs the model's client size and the scroll bars without emitting viewChange.
void ImageView::refresh() {
    model_->SetClientSize(viewport()->width(), viewport()->height());
    updateScrollBars();
    viewport()->update();
}

const QImage& ImageView::displayImage() {
    updateCache();
    return cache_;
}

void ImageView::updateCache() {
    // The cache is rebuilt only when the model's Version differs from the one it was made from.
    if (cacheVersion_ == model_->Version()) return;
    cache_ = bitmapToQImage(model_->IEBitmap());
    cacheVersion_ = model_->Version();
    // Clearing the reduced copy forces a rescale from the new cache on the next reduced paint.
    scaled_ = QImage();
    scaledVersion_ = 0;
}

void ImageView::updateScrollBars() {
    // setValue below calls scrollContentsBy; the flag stops that call from writing the values back
    // into the model while they are being set from it.
    syncingBars_ = true;
    horizontalScrollBar()->setRange(0, model_->MaxViewX());
    horizontalScrollBar()->setPageStep(std::max(1, viewport()->width()));
    horizontalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setValue(model_->ViewX());
    verticalScrollBar()->setRange(0, model_->MaxViewY());
    verticalScrollBar()->setPageStep(std::max(1, viewport()->height()));
    verticalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setValue(model_->ViewY());
    syncingBars_ = false;
}

void ImageView::scrollContentsBy(int, int) {
    // dx and dy are ignored; the view is taken from the bars' absolute values.
    if (syncingBars_) return;
    model_->SetViewXY(horizontalScrollBar()->value(), verticalScrollBar()->value());
    viewport()->update();
    Q_EMIT viewChange();
}

void ImageView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const QRect client = viewport()->rect();
    p.fillRect(client, palette().color(QPalette::Mid));
    if (model_->HasImage()) {
        updateCache();
        // The client size goes to the model before the extent, offset and mapping are read, so
        // that all of them belong to the current viewport.
        model_->SetClientSize(client.width(), client.height());
        const int ex = model_->ExtentX(), ey = model_->ExtentY();
        // target is the whole image in viewport coordinates, the model's offset less the scroll
        // position; visible is the part of it on screen.
        const QRect target(model_->OffsetX() - model_->ViewX(), model_->OffsetY() - model_->ViewY(),
                           ex, ey);
        const QRect visible = target.intersected(client);
        if (!visible.isEmpty() && !cache_.isNull()) {
            // At exactly 100% the enlarged branch is taken and draws 1:1 with f = 1.
            if (model_->Zoom() < 100.0) {
                // Reduced view: scale once per zoom with smoothing, then draw 1:1.
                if (scaledVersion_ != cacheVersion_ || scaledSize_ != QSize(ex, ey)) {
                    scaled_ = cache_.scaled(std::max(1, ex), std::max(1, ey), Qt::IgnoreAspectRatio,
                                            Qt::SmoothTransformation);
                    scaledVersion_ = cacheVersion_;
                    scaledSize_ = QSize(ex, ey);
                }
                p.drawImage(visible.topLeft(), scaled_, visible.translated(-target.topLeft()));
            } else {
                // Enlarged: draw only the source pixels that are visible, without smoothing.
                const double f = model_->Zoom() / 100.0;
                // Finds the source pixels covering visible. Example: at 400% (f = 4), with visible
                // starting 10 screen pixels into target, sx0 = floor(2.5) = 2 and drawing starts
                // at target.left + 8, so the partly visible pixel is drawn whole and clipped by
                // the viewport.
                const int sx0 = static_cast<int>(std::floor((visible.left() - target.left()) / f));
                const int sy0 = static_cast<int>(std::floor((visible.top() - target.top()) / f));
                // sx1 and sy1 round up to include partly visible pixels, but never go past the
                // image edge.
                const int sx1 = std::min(
                    cache_.width(),
                    static_cast<int>(std::ceil((visible.right() + 1 - target.left()) / f)));
                const int sy1 = std::min(
                    cache_.height(),
                    static_cast<int>(std::ceil((visible.bottom() + 1 - target.top()) / f)));
                const QRectF src(sx0, sy0, sx1 - sx0, sy1 - sy0);
                const QRectF dst(target.left() + sx0 * f, target.top() + sy0 * f, (sx1 - sx0) * f,
                                 (sy1 - sy0) * f);
                // Without smoothing, each source pixel is drawn as a sharp f-by-f block.
                p.setRenderHint(QPainter::SmoothPixmapTransform, false);
                p.drawImage(dst, cache_, src);
            }
        }
        const auto& sel = model_->Auswahl();
        if (!sel.IsEmpty()) {
            QPen pen(Qt::white, 1, Qt::DashLine);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            // The selection is half-open: x2 and y2 lie one past its last pixel, so its screen
            // width is (x2 - x1) times the zoom factor.
            p.drawRect(QRectF(model_->XBmp2Scr(sel.x1), model_->YBmp2Scr(sel.y1),
                              (sel.x2 - sel.x1) * model_->Zoom() / 100.0,
                              (sel.y2 - sel.y1) * model_->Zoom() / 100.0));
        }
    }
    drawBrushCircle(p);
    if (rulers_) paintRulers(p);
}

void ImageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    model_->SetClientSize(viewport()->width(), viewport()->height());
    updateScrollBars();
}

void ImageView::wheelEvent(QWheelEvent* event) {
    if (!model_->HasImage()) return;
    // One wheel notch is 120; smaller deltas, as from fine-grained devices, round to zero steps
    // and are ignored.
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0) return;
    // Each step scales by 1.25: two notches up zoom by 1.5625, one notch down by 0.8.
    const double factor = std::pow(1.25, steps);
    const QPoint pos = event->position().toPoint();
    model_->SetClientSize(viewport()->width(), viewport()->height());
    model_->ZoomAt(model_->Zoom() * factor, pos.x(), pos.y());
    updateScrollBars();
    viewport()->update();
    event->accept();
    Q_EMIT viewChange();
}

void ImageView::mousePressEvent(QMouseEvent* event) {
    // viewClicked is emitted for every left press, before selection mode can take it.
    if (event->button() == Qt::LeftButton) Q_EMIT viewClicked();
    // A press taken by the selection emits no mousePressed and starts no pan.
    if (selPress(event)) return;
    if (event->button() == Qt::MiddleButton || (panLeft_ && event->button() == Qt::LeftButton)) {
        panning_ = true;
        panStart_ = event->position().toPoint();
        // The view at the press is kept, so each move sets the view from the total pointer travel
        // instead of adding increments.
        panViewX_ = model_->ViewX();
        panViewY_ = model_->ViewY();
        viewport()->setCursor(Qt::ClosedHandCursor);
    }
    const QPoint pos = event->position().toPoint();
    Q_EMIT mousePressed(pos.x(), pos.y(), event->button());
    QAbstractScrollArea::mousePressEvent(event);
}

void ImageView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    // A selection drag takes the whole move: no pan, no brush repaint and no pointer_ update
    // happen.
    if (selMove(event)) {
        Q_EMIT mouseMoved(pos.x(), pos.y());
        return;
    }
    if (panning_) {
        const QPoint d = pos - panStart_;
        // Example: view 100 at the press and the pointer now 30 pixels to the right gives view 70,
        // so the image follows the hand.
        const int nx = panViewX_ - d.x(), ny = panViewY_ - d.y();
        if (nx != model_->ViewX() || ny != model_->ViewY()) setViewXY(nx, ny);
    }
    if (brushSide_ > 0) {
        // Both the old and the new circle areas are repainted, which erases the old ring.
        viewport()->update(brushCircleRect(pointer_));
        viewport()->update(brushCircleRect(pos));
    }
    pointer_ = pos;
    if (event->buttons() & Qt::LeftButton) Q_EMIT mouseDragged(pos.x(), pos.y());
    Q_EMIT mouseMoved(pos.x(), pos.y());
}

void ImageView::mouseReleaseEvent(QMouseEvent* event) {
    // Any selection drag ends with the release, whichever button is released.
    selDrag_ = 0;
    if (panning_) {
        panning_ = false;
        viewport()->unsetCursor();
    }
    const QPoint pos = event->position().toPoint();
    Q_EMIT mouseReleased(pos.x(), pos.y());
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void ImageView::mouseDoubleClickEvent(QMouseEvent* event) {
    Q_EMIT viewDoubleClicked();
    QAbstractScrollArea::mouseDoubleClickEvent(event);
}

void ImageView::enterEvent(QEnterEvent* event) {
    Q_EMIT mouseEntered();
    QAbstractScrollArea::enterEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Brush retouch support

void ImageView::leaveEvent(QEvent* event) {
    if (brushSide_ > 0) viewport()->update(brushCircleRect(pointer_));
    // A negative x marks the pointer as outside the view, which drawBrushCircle checks.
    pointer_ = QPoint(-1, -1);
    Q_EMIT mouseLeft();
    QAbstractScrollArea::leaveEvent(event);
}

void ImageView::setBrushCircle(int side) {
    if (side == brushSide_) return;
    // A negative side is stored as 0, which turns the circle off.
    brushSide_ = std::max(0, side);
    viewport()->setCursor(brushSide_ > 0 ? Qt::CrossCursor : Qt::ArrowCursor);
    viewport()->update();
}

QRect ImageView::brushCircleRect(const QPoint& at) const {
    // The screen radius is half the side times zoom / 100, plus 2 pixels for the 3-pixel ring.
    // Example: side 20 at 150% gives ceil(15) + 2 = 17, a 35-by-35 square.
    const int r = static_cast<int>(std::ceil(brushSide_ * model_->Zoom() / 200.0)) + 2;
    return QRect(at.x() - r, at.y() - r, 2 * r + 1, 2 * r + 1);
}

void ImageView::drawBrushCircle(QPainter& p) const {
    if (brushSide_ <= 0 || pointer_.x() < 0) return;
    const double r = brushSide_ * model_->Zoom() / 200.0;
    p.setBrush(Qt::NoBrush);
    // This hint stays set on the painter for the rulers drawn afterwards.
    p.setRenderHint(QPainter::Antialiasing, true);
    // Dark and light rings: visible on any image.
    p.setPen(QPen(QColor(0, 0, 0, 160), 3));
    p.drawEllipse(QPointF(pointer_), r, r);
    p.setPen(QPen(QColor(255, 255, 255, 220), 1));
    p.drawEllipse(QPointF(pointer_), r, r);
}

void ImageView::updateImageRect(const QRect& bitmapRect) {
    const TIEBitmap& b = model_->IEBitmap();
    const QRect r = bitmapRect.intersected(QRect(0, 0, b.Width(), b.Height()));
    if (r.isEmpty()) return;
    // A stale or missing cache is rebuilt on the next paint anyway, so a full repaint is enough.
    if (cacheVersion_ != model_->Version() || cache_.isNull()) {
        viewport()->update();
        return;
    }
    // Patch the drawn copy with the changed pixels (converted like the whole image).
    TIEBitmap part(r.width(), r.height(), b.PixelFormat());
    const int bpp = BitsPerPixel(b.PixelFormat());
    // Pixels smaller than a byte cannot be cut out by byte offsets, so the cache version is reset
    // to 0 and the next paint reconverts the whole image.
    if (bpp % 8 != 0) {
        cacheVersion_ = 0;
        viewport()->update();
        return;
    }
    // Each row of the rectangle starts at the left column times the bytes per pixel.
    const size_t rowBytes = static_cast<size_t>(r.width()) * static_cast<size_t>(bpp / 8);
    for (int y = 0; y < r.height(); ++y)
        std::memcpy(part.ScanLine(y), b.ScanLine(r.top() + y) + size_t(r.left()) * (bpp / 8),
                    rowBytes);
    // Converting through the same bitmapToQImage as the whole image makes the patch match the
    // cache's format and sample mapping.
    const QImage patch = bitmapToQImage(part);
    {
        QPainter pc(&cache_);
        // Source mode replaces the cached pixels instead of blending the patch over them.
        pc.setCompositionMode(QPainter::CompositionMode_Source);
        pc.drawImage(r.topLeft(), patch);
    }
    const double f = model_->Zoom() / 100.0;
    // Example at 50% (f = 0.5) with r = (10, 10, 4, 4): sr = (4, 4, 5, 5), with one pixel before
    // and spare pixels after for rounding and the smoothing's spread; its source in the cache is
    // (8, 8, 10, 10).
    if (!scaled_.isNull() && scaledVersion_ == cacheVersion_) {
        // The reduced copy: redraw the covering area from the patched cache.
        const QRect sr(static_cast<int>(std::floor(r.left() * f)) - 1,
                       static_cast<int>(std::floor(r.top() * f)) - 1,
                       static_cast<int>(std::ceil(r.width() * f)) + 3,
                       static_cast<int>(std::ceil(r.height() * f)) + 3);
        const QRect srClip = sr.intersected(scaled_.rect());
        if (!srClip.isEmpty()) {
            const QRectF src(srClip.left() / f, srClip.top() / f, srClip.width() / f,
                             srClip.height() / f);
            QPainter ps(&scaled_);
            ps.setCompositionMode(QPainter::CompositionMode_Source);
            ps.setRenderHint(QPainter::SmoothPixmapTransform, true);
            ps.drawImage(QRectF(srClip), cache_, src);
        }
    }
    // The screen rectangle of r, widened by one pixel on each side for rounding.
    const int x0 = static_cast<int>(std::floor(model_->XBmp2Scr(r.left()))) - 1;
    const int y0 = static_cast<int>(std::floor(model_->YBmp2Scr(r.top()))) - 1;
    const int x1 = static_cast<int>(std::ceil(model_->XBmp2Scr(r.right() + 1))) + 1;
    const int y1 = static_cast<int>(std::ceil(model_->YBmp2Scr(r.bottom() + 1))) + 1;
    viewport()->update(QRect(QPoint(x0, y0), QPoint(x1, y1)));
}

// ---------------------------------------------------------------------------------------------
// Viewer additions: cross cursor, rulers, selection mode, ready drawings.

void ImageView::setCrossCursor(bool on) {
    // Unsetting returns the viewport to its inherited cursor.
    if (on)
        viewport()->setCursor(Qt::CrossCursor);
    else
        viewport()->unsetCursor();
}

void ImageView::setRulers(bool on) {
    rulers_ = on;
    viewport()->update();
}

void ImageView::setSelectionMode(bool on) {
    selMode_ = on;
    selDrag_ = 0;
    // Left drags then go to the selection; turning the mode off does not switch left-button
    // panning back on.
    if (on) panLeft_ = false;
}

void ImageView::setDisplayImage(const QImage& image) {
    // Only an image of the bitmap's exact size is accepted; any other is ignored.
    if (image.isNull() || image.width() != model_->IEBitmap().Width() ||
        image.height() != model_->IEBitmap().Height())
        return;
    cache_ = image;
    // Stamped with the current version, the image is kept by updateCache until the model changes.
    cacheVersion_ = model_->Version();
    scaled_ = QImage();
    scaledVersion_ = 0;
}

bool ImageView::selPress(QMouseEvent* event) {
    // Returns true for every left press on an image in selection mode, so the press is taken here.
    if (!selMode_ || event->button() != Qt::LeftButton || !model_->HasImage()) return false;
    const QPoint pos = event->position().toPoint();
    model_->SetClientSize(viewport()->width(), viewport()->height());
    const int bx = model_->XScr2Bmp(pos.x()), by = model_->YScr2Bmp(pos.y());
    selStartX_ = bx;
    selStartY_ = by;
    const auto& s = model_->Auswahl();
    selX1_ = s.x1;
    selY1_ = s.y1;
    selX2_ = s.x2;
    selY2_ = s.y2;
    // selDrag_ codes: 1 is a new selection, 2 moves the whole selection, and otherwise bits 4, 8,
    // 16 and 32 mark the left, right, top and bottom edge; near a corner two bits are set.
    selDrag_ = 1;
    if (!s.IsEmpty()) {
        const double l = model_->XBmp2Scr(s.x1), r = model_->XBmp2Scr(s.x2);
        const double t = model_->YBmp2Scr(s.y1), b = model_->YBmp2Scr(s.y2);
        // g is the grab margin in screen pixels around each edge.
        const double px = pos.x(), py = pos.y(), g = 5.0;
        const bool inX = px > l - g && px<r + g, inY = py> t - g && py < b + g;
        int edges = 0;
        if (inY && std::abs(px - l) <= g) edges |= 4;
        if (inY && std::abs(px - r) <= g) edges |= 8;
        if (inX && std::abs(py - t) <= g) edges |= 16;
        if (inX && std::abs(py - b) <= g) edges |= 32;
        if (edges)
            selDrag_ = edges;
        else if (px > l && px < r && py > t && py < b)
            selDrag_ = 2;
    }
    // A new selection starts as the single pressed pixel.
    if (selDrag_ == 1) {
        model_->Select(bx, by, bx + 1, by + 1);
        viewport()->update();
        Q_EMIT selectionChanging();
    }
    return true;
}

bool ImageView::selMove(QMouseEvent* event) {
    // Positions are computed from the values saved at the press, so the selection does not drift
    // during the drag.
    if (!selMode_ || selDrag_ == 0 || !(event->buttons() & Qt::LeftButton)) return false;
    const QPoint pos = event->position().toPoint();
    const int bx = model_->XScr2Bmp(pos.x()), by = model_->YScr2Bmp(pos.y());
    const int w = model_->IEBitmap().Width(), h = model_->IEBitmap().Height();
    int x1 = selX1_, y1 = selY1_, x2 = selX2_, y2 = selY2_;
    if (selDrag_ == 1) {
        // Example: start 5 and pointer 2 give x1 = 2 and x2 = 6, with both end pixels included.
        x1 = std::min(selStartX_, bx);
        y1 = std::min(selStartY_, by);
        x2 = std::max(selStartX_, bx) + 1;
        y2 = std::max(selStartY_, by) + 1;
    } else if (selDrag_ == 2) {
        // Moved as a whole, kept inside the image.
        const int dx = std::clamp(bx - selStartX_, -selX1_, w - selX2_);
        // dx and dy keep the selection within 0..w and 0..h, so at the border the move stops.
        const int dy = std::clamp(by - selStartY_, -selY1_, h - selY2_);
        x1 += dx;
        x2 += dx;
        y1 += dy;
        y2 += dy;
    } else {
        // A dragged edge cannot pass the opposite one: the selection stays at least one pixel wide
        // and high.
        if (selDrag_ & 4) x1 = std::min(bx, x2 - 1);
        if (selDrag_ & 8) x2 = std::max(bx + 1, x1 + 1);
        if (selDrag_ & 16) y1 = std::min(by, y2 - 1);
        if (selDrag_ & 32) y2 = std::max(by + 1, y1 + 1);
    }
    model_->Select(x1, y1, x2, y2);
    viewport()->update();
    Q_EMIT selectionChanging();
    return true;
}

void ImageView::keyPressEvent(QKeyEvent* event) {
    const auto& s = model_->Auswahl();
    // In selection mode, arrow keys move a selection by one pixel, clamped at the image border;
    // every other key goes to the base class.
    if (selMode_ && !s.IsEmpty()) {
        int dx = 0, dy = 0;
        switch (event->key()) {
            case Qt::Key_Left:
                dx = -1;
                break;
            case Qt::Key_Right:
                dx = 1;
                break;
            case Qt::Key_Up:
                dy = -1;
                break;
            case Qt::Key_Down:
                dy = 1;
                break;
            default:
                break;
        }
        if (dx || dy) {
            const int w = model_->IEBitmap().Width(), h = model_->IEBitmap().Height();
            // The clamp turns the step into 0 when the selection already touches that border.
            dx = std::clamp(dx, -s.x1, w - s.x2);
            dy = std::clamp(dy, -s.y1, h - s.y2);
            model_->Select(s.x1 + dx, s.y1 + dy, s.x2 + dx, s.y2 + dy);
            viewport()->update();
            Q_EMIT selectionChanging();
            event->accept();
            return;
        }
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void ImageView::paintRulers(QPainter& p) {
    if (!model_->HasImage()) return;
    // band is the ruler thickness in pixels, along the top and the left edge.
    const int band = 16;
    const QRect client = viewport()->rect();
    p.setPen(palette().color(QPalette::WindowText));
    p.fillRect(QRect(0, 0, client.width(), band), palette().color(QPalette::Window));
    p.fillRect(QRect(0, 0, band, client.height()), palette().color(QPalette::Window));
    QFont f = p.font();
    f.setPixelSize(9);
    p.setFont(f);
    // A step of 1, 2 or 5 times a power of ten, at least 50 screen pixels apart.
    const double perPixel = model_->Zoom() / 100.0;
    // Example: at 100% the loop tries 1, 2, 5, 10 and 20 and stops at 50; at 400% it stops at 20,
    // which is 80 screen pixels.
    double step = 1;
    for (double base = 1; step * perPixel < 50; base *= 10)
        for (double m : {1.0, 2.0, 5.0}) {
            step = m * base;
            if (step * perPixel >= 50) break;
        }
    // The visible bitmap columns right of the left ruler, clipped to the image.
    const int x0 = std::max(0, model_->XScr2Bmp(band));
    const int x1 = std::min(model_->IEBitmap().Width(), model_->XScr2Bmp(client.width()));
    // Labels start at the multiple of step at or below x0.
    for (double v = std::floor(x0 / step) * step; v <= x1; v += step) {
        const int sx = static_cast<int>(model_->XBmp2Scr(v));
        // Ticks that would fall under the left ruler are skipped.
        if (sx < band) continue;
        p.drawLine(sx, band - 5, sx, band - 1);
        p.drawText(sx + 2, band - 6, QString::number(static_cast<long long>(v)));
    }
    const int y0 = std::max(0, model_->YScr2Bmp(band));
    const int y1 = std::min(model_->IEBitmap().Height(), model_->YScr2Bmp(client.height()));
    for (double v = std::floor(y0 / step) * step; v <= y1; v += step) {
        const int sy = static_cast<int>(model_->YBmp2Scr(v));
        if (sy < band) continue;
        p.drawLine(band - 5, sy, band - 1, sy);
        // save and restore undo the translation and rotation before the next label.
        p.save();
        // Turned to run downwards, the digits stand left of the tick zone, as the top ruler's
        // stand above it, so that the tick does not read as a leading "1".
        p.translate(band - 6 - QFontMetrics(f).capHeight(), sy + 2);
        p.rotate(90);
        p.drawText(0, 0, QString::number(static_cast<long long>(v)));
        p.restore();
    }
}
