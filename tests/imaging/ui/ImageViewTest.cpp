#include "imaging/ui/ImageView.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "imaging/view/BildAnsicht.h"

namespace {

// A ruler as read along its length: `laengs` runs along the ruler, `quer` across its band.
struct Lineal {
    const char* name;
    bool senkrecht;
    QImage bild;
    QRgb grund;

    bool gezeichnet(int laengs, int quer) const {
        const int x = senkrecht ? quer : laengs, y = senkrecht ? laengs : quer;
        return bild.pixel(x, y) != grund;
    }
    int laenge() const { return senkrecht ? bild.height() : bild.width(); }
};

std::string bei(const Lineal& l, int laengs, int quer) {
    return std::string(l.name) + " at " + std::to_string(laengs) + ", " + std::to_string(quer);
}

}  // namespace

// Each label stands beside its tick mark, out of the strip the ticks take across the band:
// "|200" must not read as "1200". Scrolled to four-digit values, on a grey image so that the
// bands stand out against it.
TEST(ImageViewRulers, LabelsStayOutOfTheStripOfTheTicks) {
    const int band = 16;
    BildAnsicht model;
    model.IEBitmap().Allocate(2000, 2000, ie8g);
    model.IEBitmap().Fill(128);
    model.Update();
    ImageView view(&model);
    view.setRulers(true);
    view.resize(420, 420);
    view.show();
    view.setZoom(100);
    view.setViewXY(880, 880);
    const QImage bild = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb grund = view.palette().color(QPalette::Window).rgb();
    const Lineal lineale[] = {{"top ruler", false, bild, grund}, {"left ruler", true, bild, grund}};
    for (const Lineal& l : lineale) {
        int ticks = 0;
        for (int v = 0; v <= 2000; v += 50) {
            const double s = l.senkrecht ? model.YBmp2Scr(v) : model.XBmp2Scr(v);
            const int t = static_cast<int>(s);
            if (t < band || t + 50 > l.laenge()) continue;
            // The tick's strip across the band, as drawn.
            int von = band, bis = -1;
            for (int q = 0; q < band; ++q)
                if (l.gezeichnet(t, q)) von = std::min(von, q), bis = std::max(bis, q);
            ASSERT_LE(von, bis) << bei(l, t, 0) << ": no tick";
            ASSERT_GT(von, 0) << bei(l, t, 0) << ": the tick fills the band";
            ++ticks;
            // Up to the next tick, nothing else in that strip; the label stands beside it.
            std::string imStreifen;
            bool label = false;
            for (int a = t + 1; a < t + 50; ++a) {
                for (int q = von; q <= bis; ++q)
                    if (imStreifen.empty() && l.gezeichnet(a, q)) imStreifen = bei(l, a, q);
                for (int q = 0; q < von; ++q) label = label || l.gezeichnet(a, q);
            }
            EXPECT_EQ(imStreifen, "") << "drawn in the strip of the tick at " << v;
            EXPECT_TRUE(label) << l.name << ": no label for " << v;
        }
        EXPECT_GE(ticks, 5) << l.name;
    }
}
