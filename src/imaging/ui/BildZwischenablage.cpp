/*
 * Converts between bitmaps and QImages for the clipboard, keeping 16-bit samples where Qt has a
 * matching format. Copying builds the image with bitmapToClipboardImage and sets it. Pasting first
 * checks that the clipboard yields a non-null image, then converts it into a newly allocated
 * bitmap that replaces the target only on success.
 */
#include "imaging/ui/BildZwischenablage.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <cstring>
#include <new>

#include "imaging/bitmap/TIEBitmap.h"
#include "imaging/ui/ImageView.h"

QImage bitmapToClipboardImage(const TIEBitmap& b) {
    if (b.IsEmpty()) return {};
    const int w = b.Width();
    if (b.PixelFormat() == ie48RGB) {
        // RGBX64 holds four 16-bit words per pixel; the three samples are copied in their order
        // and the fourth word is set fully opaque.
        QImage img(w, b.Height(), QImage::Format_RGBX64);
        for (int y = 0; y < b.Height(); ++y) {
            const uint16_t* s = b.Row<uint16_t>(y);
            auto* d = reinterpret_cast<uint16_t*>(img.scanLine(y));
            for (int x = 0; x < w; ++x, s += 3, d += 4) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                d[3] = 0xFFFF;
            }
        }
        return img;
    }
    if (b.PixelFormat() == ie16g) {
        QImage img(w, b.Height(), QImage::Format_Grayscale16);
        for (int y = 0; y < b.Height(); ++y)
            std::memcpy(img.scanLine(y), b.ScanLine(y), 2 * size_t(w));
        return img;
    }
    // Any other format reaches the clipboard as bitmapToQImage draws it, with at most 8 bits per
    // sample.
    return bitmapToQImage(b);
}

namespace {

bool inBitmap(const QImage& image, TIEBitmap& bitmap) {
    const int w = image.width(), h = image.height();
    // The pixels are filled into a local bitmap and moved in only at the end, so a failed
    // allocation leaves the caller's bitmap untouched.
    TIEBitmap out;
    if (image.format() == QImage::Format_Grayscale8 ||
        image.format() == QImage::Format_Grayscale16) {
        const bool tief = image.format() == QImage::Format_Grayscale16;
        if (!out.Allocate(w, h, tief ? ie16g : ie8g)) return false;
        for (int y = 0; y < h; ++y)
            std::memcpy(out.ScanLine(y), image.constScanLine(y), (tief ? 2 : 1) * size_t(w));
    } else if (image.format() == QImage::Format_RGBX64 || image.format() == QImage::Format_RGBA64 ||
               image.format() == QImage::Format_RGBA64_Premultiplied) {
        const QImage src = image.convertToFormat(QImage::Format_RGBX64);
        if (!out.Allocate(w, h, ie48RGB)) return false;
        for (int y = 0; y < h; ++y) {
            const auto* s = reinterpret_cast<const uint16_t*>(src.constScanLine(y));
            uint16_t* d = out.Row<uint16_t>(y);
            // Three of every four words are copied; the alpha word is dropped.
            for (int x = 0; x < w; ++x, s += 4, d += 3) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
            }
        }
    } else {
        // BGR888 puts blue first, the same byte order bitmapToQImage reads ie24RGB in, so whole
        // rows copy as bytes.
        const QImage src = image.convertToFormat(QImage::Format_BGR888);
        if (!out.Allocate(w, h, ie24RGB)) return false;
        for (int y = 0; y < h; ++y)
            std::memcpy(out.ScanLine(y), src.constScanLine(y), 3 * size_t(w));
    }
    bitmap = std::move(out);
    return true;
}

}  // namespace

bool qImageToBitmap(const QImage& image, TIEBitmap& bitmap) {
    if (image.isNull()) return false;
    try {
        return inBitmap(image, bitmap);
    } catch (const std::bad_alloc&) {
        return false;  // no memory for the bitmap: refused like a null image
    }
}

bool BildInZwischenablage(const TIEBitmap& bitmap) {
    const QImage img = bitmapToClipboardImage(bitmap);
    if (img.isNull()) return false;
    QApplication::clipboard()->setImage(img);
    return true;
}

bool ZwischenablageHatBild() {
    const QMimeData* m = QApplication::clipboard()->mimeData();
    // The decoded image must also be non-null; the MIME flag alone is not enough.
    return m && m->hasImage() && !QApplication::clipboard()->image().isNull();
}

bool BildAusZwischenablage(TIEBitmap& bitmap) {
    if (!ZwischenablageHatBild()) return false;
    // The clipboard image is fetched and decoded a second time here, after the check.
    return qImageToBitmap(QApplication::clipboard()->image(), bitmap);
}
