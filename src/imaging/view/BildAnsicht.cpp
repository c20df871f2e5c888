/*
 * Keeps one view's geometry and history. It holds the zoom in percent, a scroll position that
 * clampView keeps inside 0..MaxView after each change, a bounded undo deque of bitmap copies and a
 * selection cut to the bitmap. Screen and bitmap coordinates relate as bitmap = (screen - Offset +
 * view) * 100 / zoom. Update bumps the version that a painter caches by. getPixelAnzeige turns one
 * pixel into readout strings, and the workbench globals are defined here.
 */
#include "imaging/view/BildAnsicht.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

std::string DateiNameLinks;
std::string DateiNameRechts;
bool gflag_NoViewChange = false;
bool LinksVeraendert = false;
bool gb_RechtsVeraendert = false;
bool gflag_dontDisturb = false;

void BildAnsicht::Update() {
    ++version_;
    clampView();
}

bool BildAnsicht::IsBlank() const {
    if (bitmap_.IsEmpty()) return true;
    const int w = bitmap_.Width();
    const int h = bitmap_.Height();
    // Only the pixel bytes count, not the row padding.
    const size_t rowBytes = (static_cast<size_t>(w) * BitsPerPixel(bitmap_.PixelFormat()) + 7) / 8;
    const uint8_t first = bitmap_.ScanLine(0)[0];
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = bitmap_.ScanLine(y);
        for (size_t i = 0; i < rowBytes; ++i)
            if (row[i] != first) return false;
    }
    return true;
}

void BildAnsicht::SetClientSize(int width, int height) {
    clientW_ = std::max(0, width);
    clientH_ = std::max(0, height);
    clampView();
}

void BildAnsicht::SetZoom(double zoom) {
    // The negated test also rejects NaN, which a plain zoom <= 0 would let through.
    if (!(zoom > 0.0)) return;
    zoom_ = std::clamp(zoom, ZoomMin, ZoomMax);
    clampView();
}

void BildAnsicht::ZoomAt(double zoom, int x, int y) {
    if (!(zoom > 0.0)) return;
    // These find the bitmap point under (x, y) at the old zoom. Example: at zoom 100 with no
    // offset, view 0 and x = 50, bx = 50. At zoom 200, viewX becomes 100 - 50 = 50, and screen 50
    // again maps to (50 + 50) * 100 / 200 = 50, unless clampView then moves the view.
    const double bx = (x - OffsetX() + viewX_) * 100.0 / zoom_;
    const double by = (y - OffsetY() + viewY_) * 100.0 / zoom_;
    zoom_ = std::clamp(zoom, ZoomMin, ZoomMax);
    viewX_ = static_cast<int>(std::lround(bx * zoom_ / 100.0 - x));
    viewY_ = static_cast<int>(std::lround(by * zoom_ / 100.0 - y));
    clampView();
}

double BildAnsicht::FitZoom() const {
    if (bitmap_.IsEmpty() || clientW_ <= 0 || clientH_ <= 0) return 100.0;
    const double zx = clientW_ * 100.0 / bitmap_.Width();
    const double zy = clientH_ * 100.0 / bitmap_.Height();
    // Example: 4000 x 3000 in 800 x 600 gives min(20, 20) = 20; 100 x 50 gives min(800, 1200) =
    // 800, so a small image is enlarged.
    return std::clamp(std::min(zx, zy), ZoomMin, ZoomMax);
}

void BildAnsicht::Fit() {
    zoom_ = FitZoom();
    viewX_ = 0;
    viewY_ = 0;
    clampView();
}

int BildAnsicht::ExtentX() const {
    return static_cast<int>(std::floor(bitmap_.Width() * zoom_ / 100.0));
}
int BildAnsicht::ExtentY() const {
    return static_cast<int>(std::floor(bitmap_.Height() * zoom_ / 100.0));
}
int BildAnsicht::MaxViewX() const { return std::max(0, ExtentX() - clientW_); }
int BildAnsicht::MaxViewY() const { return std::max(0, ExtentY() - clientH_); }
// Example: client 800 and extent 500 give (800 - 500) / 2 = 150; an extent wider than the client
// gives 0.
int BildAnsicht::OffsetX() const { return std::max(0, (clientW_ - ExtentX()) / 2); }
int BildAnsicht::OffsetY() const { return std::max(0, (clientH_ - ExtentY()) / 2); }

void BildAnsicht::SetViewXY(int x, int y) {
    viewX_ = x;
    viewY_ = y;
    clampView();
}

void BildAnsicht::clampView() {
    viewX_ = std::clamp(viewX_, 0, MaxViewX());
    viewY_ = std::clamp(viewY_, 0, MaxViewY());
}

int BildAnsicht::XScr2Bmp(int x) const {
    // floor, not truncation, so points left of the image give negative columns: zoom 200 and a sum
    // of -1 give -0.5, then -1 rather than 0.
    return static_cast<int>(std::floor((x - OffsetX() + viewX_) * 100.0 / zoom_));
}
int BildAnsicht::YScr2Bmp(int y) const {
    return static_cast<int>(std::floor((y - OffsetY() + viewY_) * 100.0 / zoom_));
}
double BildAnsicht::XBmp2Scr(double x) const { return x * zoom_ / 100.0 - viewX_ + OffsetX(); }
double BildAnsicht::YBmp2Scr(double y) const { return y * zoom_ / 100.0 - viewY_ + OffsetY(); }

void BildAnsicht::SetUndoLimit(int limit) {
    undoLimit_ = std::max(0, limit);
    while (static_cast<int>(undo_.size()) > undoLimit_) undo_.pop_front();
}

void BildAnsicht::SaveUndo() {
    if (undoLimit_ <= 0) return;
    TIEBitmap copy;
    copy.Assign(bitmap_);
    undo_.push_back(std::move(copy));
    while (static_cast<int>(undo_.size()) > undoLimit_) undo_.pop_front();
}

bool BildAnsicht::Undo() {
    if (undo_.empty()) return false;
    // Update bumps the version so the drawing is rebuilt, and it re-clamps the view for a restored
    // image of another size.
    bitmap_ = std::move(undo_.back());
    undo_.pop_back();
    Update();
    return true;
}

void BildAnsicht::ClearUndoLast() {
    if (!undo_.empty()) undo_.pop_back();
}

void BildAnsicht::ClearUndo() { undo_.clear(); }

void BildAnsicht::Select(int x1, int y1, int x2, int y2) {
    const int w = bitmap_.Width(), h = bitmap_.Height();
    if (w <= 0 || h <= 0) {
        auswahl_ = {};
        return;
    }
    // Example with w = 100: Select(120, 0, 150, 10) gives x1 = 99 and x2 = 100, one column;
    // Select(5, 5, 5, 5) gives x2 = 6 and y2 = 6.
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    auswahl_.x1 = std::clamp(x1, 0, w - 1);
    auswahl_.y1 = std::clamp(y1, 0, h - 1);
    auswahl_.x2 = std::clamp(x2, auswahl_.x1 + 1, w);
    auswahl_.y2 = std::clamp(y2, auswahl_.y1 + 1, h);
}

namespace {

std::string zahl(long long v) { return std::to_string(v); }

std::string floatText(float v) {
    char buf[64];
    // With no format argument, to_chars writes the shortest text that reads back as the same
    // float.
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

}  // namespace

PixelAnzeige getPixelAnzeige(const TIEBitmap& bitmap, int x, int y, PixelAnzeigeArt art) {
    PixelAnzeige a;
    if (!(x >= 1 && x < bitmap.Width() && y >= 1 && y < bitmap.Height())) return a;
    a.innen = true;
    a.x = zahl(x);
    a.y = zahl(y);
    switch (bitmap.PixelFormat()) {
        case ie24RGB: {
            // 24-bit pixels are stored blue first; 48-bit pixels red first.
            const uint8_t* p = bitmap.ScanLine(y) + 3 * static_cast<size_t>(x);
            const int b = p[0], g = p[1], r = p[2];
            a.farbe = a.helligkeit = true;
            a.r = zahl(r);
            a.g = zahl(g);
            a.b = zahl(b);
            // Example: r = g = b = 200 gives (2200 + 11800 + 6000) / 100 = 200.
            a.h = zahl((11 * r + 59 * g + 30 * b) / 100);
            break;
        }
        case ie48RGB: {
            const uint16_t* p = bitmap.Row<uint16_t>(y) + 3 * static_cast<size_t>(x);
            const long long r = p[0], g = p[1], b = p[2];
            a.farbe = a.helligkeit = true;
            a.r = zahl(r);
            a.g = zahl(g);
            a.b = zahl(b);
            a.h = zahl((11 * r + 59 * g + 30 * b) / 100);
            break;
        }
        case ie32f: {
            const std::string t = floatText(bitmap.Row<float>(y)[x]);
            // Only the small viewer routes float samples to hf; every other kind, workbench views
            // included, shows them as brightness.
            if (art == PixelAnzeigeArt::BetrachterS) {
                a.hfWert = true;
                a.hf = t;
            } else {
                a.helligkeit = true;
                a.h = t;
            }
            break;
        }
        case ie16g:
        case ie8g: {
            if (art == PixelAnzeigeArt::Hauptansicht) break;
            a.helligkeit = true;
            a.h = zahl(bitmap.PixelFormat() == ie16g ? bitmap.Row<uint16_t>(y)[x]
                                                     : bitmap.ScanLine(y)[x]);
            // The analyzer empties the colour labels: a grey pixel has no channels.
            a.farbe = art == PixelAnzeigeArt::Analyse;
            break;
        }
        default:
            break;
    }
    return a;
}
