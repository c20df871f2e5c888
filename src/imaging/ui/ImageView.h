#pragma once
// Qt widget that draws a BildAnsicht: the image at the model's zoom and scroll position,
// scroll bars, wheel zoom about the pointer and panning by dragging.
#include <QAbstractScrollArea>
#include <QImage>

class QPainter;

#include <cstdint>

class BildAnsicht;
class TIEBitmap;

// Converts a bitmap of any format to an 8-bit QImage for display (16-bit samples by their high
// byte, float grey 0..1 to 0..255).
QImage bitmapToQImage(const TIEBitmap& bitmap);

class ImageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ImageView(BildAnsicht* model, QWidget* parent = nullptr);

    BildAnsicht* model() const { return model_; }

    double zoom() const;
    int viewX() const;
    int viewY() const;
    // These change the model and report the change (viewChange).
    void setZoom(double zoom);
    void setViewXY(int x, int y);
    void fit();

    // Redraws; rebuilds the drawing when the model's image changed.
    void refresh();
    // Drag with the left button pans the view (off while another tool owns the mouse).
    void setPanWithLeftButton(bool on) { panLeft_ = on; }

    // Image as drawn (rebuilt on demand); for tests and copies.
    const QImage& displayImage();

    // Brush retouch: a circle of this side in image pixels follows the pointer (0: none).
    void setBrushCircle(int side);
    int brushCircle() const { return brushSide_; }
    // The model's pixels in this bitmap rectangle changed without a new version: redraw only
    // the screen area that shows them.
    void updateImageRect(const QRect& bitmapRect);

Q_SIGNALS:
    void viewChange();
    void mouseMoved(int x, int y);
    void mouseEntered();
    void painted();
    void viewDoubleClicked();
    // Mouse press, move with the left button held, release and leave, in view coordinates.
    void mousePressed(int x, int y, Qt::MouseButton button);
    void mouseDragged(int x, int y);
    void mouseReleased(int x, int y);
    void mouseLeft();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateCache();
    void updateScrollBars();

    BildAnsicht* model_;
    QImage cache_;
    uint64_t cacheVersion_ = 0;
    QImage scaled_;
    uint64_t scaledVersion_ = 0;
    QSize scaledSize_;
    bool syncingBars_ = false;
    bool panLeft_ = true;
    bool panning_ = false;
    QPoint panStart_;
    int panViewX_ = 0, panViewY_ = 0;

    void drawBrushCircle(QPainter& p) const;
    QRect brushCircleRect(const QPoint& at) const;
    int brushSide_ = 0;
    QPoint pointer_{-1, -1};
};
