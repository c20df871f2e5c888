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
// byte, float grey 0..1 to 0..255). Colour images come out as Format_RGB32.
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
    // Viewer windows: a cross cursor over the image, rulers in bitmap pixels along the top
    // and left edges, and a selection mode (the left button draws a new selection, drags it
    // from inside or resizes it at an edge or corner; the arrow keys move it by one pixel;
    // every change goes through BildAnsicht::Select and emits selectionChanging).
    void setCrossCursor(bool on);
    void setRulers(bool on);
    bool rulers() const { return rulers_; }
    void setSelectionMode(bool on);
    bool selectionMode() const { return selMode_; }
    // Hands over a ready drawing of the model's current image version (for example made on a
    // worker with bitmapToQImage), so the next paint needs no conversion.
    void setDisplayImage(const QImage& image);

Q_SIGNALS:
    void viewChange();
    void mouseMoved(int x, int y);
    void mouseEntered();
    void viewDoubleClicked();
    // Mouse press, move with the left button held, release and leave, in view coordinates.
    void mousePressed(int x, int y, Qt::MouseButton button);
    void mouseDragged(int x, int y);
    void mouseReleased(int x, int y);
    void mouseLeft();
    void viewClicked();
    void selectionChanging();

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
    void keyPressEvent(QKeyEvent* event) override;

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
    // Viewer additions.
    bool selPress(QMouseEvent* event);
    bool selMove(QMouseEvent* event);
    void paintRulers(QPainter& p);
    bool rulers_ = false;
    bool selMode_ = false;
    int selDrag_ = 0;  // 0 none, 1 new, 2 move, else edge bits 4 left, 8 right, 16 top, 32 bottom
    int selStartX_ = 0, selStartY_ = 0;
    int selX1_ = 0, selY1_ = 0, selX2_ = 0, selY2_ = 0;
};
