// Brush retouch in the real window at zoom 100.
#include <QAbstractButton>
#include <QMouseEvent>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include <cstring>

#include "imaging/ui/ImageView.h"
#include "support/BitmapVergleich.h"
#include "workbench/ui/BasisFormFixture.h"

namespace {

// Reads channel c of pixel x in row y as type T. The index 3x+c counts in T units, so T is uint8_t
// for 24-bit images and uint16_t for 48-bit ones.
template <class T>
T probe(const TIEBitmap& b, int x, int y, int c) {
    return reinterpret_cast<const T*>(b.ScanLine(y))[3 * x + c];
}

class RetuscheTest : public BasisFormTest {
protected:
    // Left and right 160 x 120 images of the format with different patterns.
    void bilder(TIEPixelFormat f) {
        for (bool links : {true, false}) {
            TIEBitmap b(160, 120, f);
            for (int y = 0; y < 120; ++y)
                for (int i = 0; i < 3 * 160; ++i) {
                    // Left values are (3i + 5y) mod 251, in 0..250. Right values are 250 - (i +
                    // 2y) mod 200, in 51..250. At row 0, byte 0 the left gets 0 and the right gets
                    // 250.
                    const int v = links ? (i * 3 + y * 5) % 251 : 250 - (i + 2 * y) % 200;
                    // For 48-bit images, v * 257 spreads 0..255 over 0..65535. Adding 11 (left) or
                    // 3 (right) keeps the two sides' low bytes different. The largest value is
                    // 64261, which fits.
                    if (f == ie48RGB)
                        reinterpret_cast<uint16_t*>(b.ScanLine(y))[i] =
                            static_cast<uint16_t>(v * 257 + (links ? 11 : 3));
                    else
                        b.ScanLine(y)[i] = static_cast<uint8_t>(v);
                }
            (links ? form->ansichtLinks() : form->ansichtRechts()).IEBitmap() = std::move(b);
        }
        // Only the right undo stack is cleared. Tests count its steps from 0.
        form->ansichtRechts().ClearUndo();
        form->repaintView(BrivelHost::Ansicht::Links);
        form->repaintView(BrivelHost::Ansicht::Rechts);
        // A fixed zoom and scroll position for the left pane keep its screen mapping predictable.
        form->paneLinks().view->setZoom(100);
        form->paneLinks().view->setViewXY(0, 0);
    }

    // Sets radius, opacity and hardness, then runs the form's Track_PinselMouseUp handler.
    void pinsel(int radius, int opazitaet, int haerte) {
        form->pinselFeld.radius->setValue(radius);
        form->pinselFeld.opazitaet->setValue(opazitaet);
        form->pinselFeld.haerte->setValue(haerte);
        form->Track_PinselMouseUp();
    }

    // Adding 0.5 aims at the pixel centre, so truncating the screen coordinate still lands inside
    // pixel (bx, by).
    QPoint scr(bool links, int bx, int by) {
        BildAnsicht& m = links ? form->ansichtLinks() : form->ansichtRechts();
        return QPoint(static_cast<int>(m.XBmp2Scr(bx + 0.5)),
                      static_cast<int>(m.YBmp2Scr(by + 0.5)));
    }

    // Sends a synthetic mouse event straight to the pane's viewport. The left button is held for
    // press and move and released for release, so a run of moves between them forms a drag.
    void maus(bool links, QEvent::Type t, int bx, int by) {
        QWidget* vp = (links ? form->paneLinks().view : form->paneRechts().view)->viewport();
        const QPoint p = scr(links, bx, by);
        QMouseEvent e(t, QPointF(p), vp->mapToGlobal(QPointF(p)), Qt::LeftButton,
                      t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
    }

    // A press and release at the same point, which makes a single dab.
    void tupf(bool links, int bx, int by) {
        maus(links, QEvent::MouseButtonPress, bx, by);
        maus(links, QEvent::MouseButtonRelease, bx, by);
    }

    // A snapshot taken with Assign, compared later against the painted view.
    TIEBitmap kopie(bool links) {
        TIEBitmap b;
        b.Assign((links ? form->ansichtLinks() : form->ansichtRechts()).IEBitmap());
        return b;
    }

    // The large window and the processed events let the layout settle before screen coordinates
    // are computed.
    void setUpWindow() {
        start();
        form->resize(1400, 900);
        QCoreApplication::processEvents();
    }
};

bool gleich(const TIEBitmap& a, const TIEBitmap& b) { return brivel_test::BitmapsGleich(a, b); }

}  // namespace

TEST_F(RetuscheTest, FullBrushCopiesTheDiscAndAStrokeIsOneUndoStep) {
    setUpWindow();
    bilder(ie24RGB);
    // Radius 3 at full opacity and hardness copies the left pixels unchanged inside the disc.
    pinsel(3, 100, 100);
    form->findChild<QAbstractButton*>("Button_RetuscheS")->click();
    // Retouch mode hides the tool pages. The right view shows a brush circle of 6, twice the
    // radius.
    ASSERT_TRUE(gflag_retusche);
    EXPECT_FALSE(form->steuerung.seiten->isVisible());
    EXPECT_EQ(form->paneRechts().view->brushCircle(), 6);

    const TIEBitmap l = kopie(true), vorher = kopie(false);
    tupf(false, 50, 40);
    const TIEBitmap& r = form->ansichtRechts().IEBitmap();
    int geaendert = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            // The 7 x 7 brush: distance to its centre below 3.
            const bool inScheibe = (x - 50) * (x - 50) + (y - 40) * (y - 40) < 9;
            const TIEBitmap& soll = inScheibe ? l : vorher;
            if (inScheibe) ++geaendert;
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(probe<uint8_t>(r, x, y, c), probe<uint8_t>(soll, x, y, c))
                    << x << "," << y;
        }
    // Pixels with squared distance below 9 are those with |dx| ≤ 2 and |dy| ≤ 2, which is 25
    // pixels. That clears the bound of 20.
    EXPECT_GT(geaendert, 20);
    EXPECT_EQ(form->ansichtRechts().UndoCount(), 1);

    // A drag is one more undo step; undo restores exactly.
    const TIEBitmap nachTupf = kopie(false);
    // A press, twenty moves and a release make one drag, counted as a single second undo step.
    maus(false, QEvent::MouseButtonPress, 80, 60);
    for (int x = 81; x <= 100; ++x) maus(false, QEvent::MouseMove, x, 60);
    maus(false, QEvent::MouseButtonRelease, 100, 60);
    EXPECT_EQ(form->ansichtRechts().UndoCount(), 2);
    EXPECT_EQ(probe<uint8_t>(form->ansichtRechts().IEBitmap(), 95, 60, 1),
              probe<uint8_t>(l, 95, 60, 1));
    // The brush panel's undo reverts only the drag. The right view's undo then reverts the dab and
    // leaves the button disabled.
    form->pinselFeld.rueckgaengig->click();
    EXPECT_TRUE(gleich(form->ansichtRechts().IEBitmap(), nachTupf));
    form->seiteBilder.rechtsRueckgaengig->click();
    EXPECT_TRUE(gleich(form->ansichtRechts().IEBitmap(), vorher));
    EXPECT_FALSE(form->seiteBilder.rechtsRueckgaengig->isEnabled());

    // Column 0 paints nothing.
    tupf(false, 0, 50);
    EXPECT_TRUE(gleich(form->ansichtRechts().IEBitmap(), vorher));

    // Leaving the mode brings the tool pages back.
    form->findChild<QAbstractButton*>("Button_RetuscheS")->click();
    EXPECT_FALSE(gflag_retusche);
    EXPECT_TRUE(form->steuerung.seiten->isVisible());
    EXPECT_EQ(form->paneRechts().view->brushCircle(), 0);
}

TEST_F(RetuscheTest, HalfOpacityBlendsOnceOn16BitImages) {
    setUpWindow();
    bilder(ie48RGB);
    // At 50 % opacity the right pixel becomes a weighted mix of the left and the old right
    // samples.
    pinsel(3, 50, 100);
    form->Button_RetuscheClick();
    const TIEBitmap l = kopie(true), b = kopie(false);
    tupf(false, 60, 50);
    const TIEBitmap einmal = kopie(false);
    for (int c = 0; c < 3; ++c) {
        const uint32_t s = probe<uint16_t>(l, 60, 50, c), h = probe<uint16_t>(b, 60, 50, c);
        // At (60, 50, 0) the left sample is 37*257+11 = 9520 and the right is 170*257+3 = 43693.
        // This gives (32767*9520 + 32768*43693) / 65535 = 26606.
        EXPECT_EQ(probe<uint16_t>(einmal, 60, 50, c), (32767u * s + 32768u * h) / 65535u);
    }
    // A second dab at the same spot, and a dab on the left view, leave the right image equal to
    // the single-dab result.
    tupf(false, 60, 50);
    tupf(true, 60, 50);
    EXPECT_TRUE(gleich(form->ansichtRechts().IEBitmap(), einmal));
}

TEST_F(RetuscheTest, CopyShiftFromEitherViewAndPickedPoints) {
    setUpWindow();
    bilder(ie24RGB);
    pinsel(3, 100, 100);
    form->Button_RetuscheClick();
    const TIEBitmap l = kopie(true), vorher = kopie(false);
    // With a shift of (10, -5), right pixel (x, y) takes left pixel (x-10, y+5). A dab on the left
    // at (100, 100) and a dab on the right at (110, 95) must therefore paint the same patch.
    form->pinselFeld.kopierX->setValue(10);
    form->pinselFeld.kopierY->setValue(-5);
    for (bool links : {true, false}) {
        if (links)
            tupf(true, 100, 100);
        else
            tupf(false, 110, 95);
        const TIEBitmap& r = form->ansichtRechts().IEBitmap();
        for (auto [dx, dy] : {std::pair{0, 0}, std::pair{2, 1}, std::pair{-2, 0}})
            EXPECT_EQ(probe<uint8_t>(r, 110 + dx, 95 + dy, 0),
                      probe<uint8_t>(l, 100 + dx, 100 + dy, 0))
                << links;
        // The right image at (100, 100) keeps its old value, so the shift was not ignored.
        EXPECT_EQ(probe<uint8_t>(r, 100, 100, 0), probe<uint8_t>(vorher, 100, 100, 0));
        // Undoing after each case makes the next one start from vorher.
        form->Button_rechtsRueckgaengigClick();
    }

    // Picking the points: left (100, 100), then right (130, 90).
    form->pinselFeld.kopierpunkte->click();
    EXPECT_EQ(form->pinselFeld.kopierpunkte->text(), "Select left point");
    EXPECT_FALSE(form->pinselFeld.panel->isEnabled());
    tupf(false, 5, 5);  // ignored
    EXPECT_EQ(form->pinselFeld.kopierpunkte->text(), "Select left point");
    tupf(true, 100, 100);
    EXPECT_EQ(form->pinselFeld.kopierpunkte->text(), "Select right point");
    tupf(false, 130, 90);
    EXPECT_EQ(form->pinselFeld.kopierpunkte->text(), "Select copy points");
    // The picked shift is right minus left: (130 - 100, 90 - 100) = (30, -10). It also reaches
    // gb_copydiffx.
    EXPECT_EQ(form->pinselFeld.kopierX->value(), 30);
    EXPECT_EQ(form->pinselFeld.kopierY->value(), -10);
    EXPECT_EQ(form->retusche().gb_copydiffx, 30);
    EXPECT_TRUE(form->pinselFeld.panel->isEnabled());
    EXPECT_TRUE(gleich(form->ansichtRechts().IEBitmap(), vorher));  // picks do not paint

    // A double click on the sub-stack size resets the shift.
    QTest::mouseDClick(form->seiteExpert.subStackGroesse, Qt::LeftButton);
    EXPECT_EQ(form->retusche().gb_copydiffx, 0);
}

TEST_F(RetuscheTest, StrokesRestoreFormatsAndSizesChangedBehindTheirBack) {
    setUpWindow();
    bilder(ie24RGB);
    pinsel(20, 100, 100);
    form->Button_RetuscheClick();
    // A right image replaced in another format, then a left image of another size.
    form->ansichtRechts().IEBitmap().SetPixelFormat(ie8g);
    form->ansichtLinks().IEBitmap().Resample(40, 30, TResampleFilter::Bilinear);
    form->repaintView(BrivelHost::Ansicht::Rechts);
    tupf(false, 150, 110);  // the brush reaches beyond both images
    // After the dab both views are back in 24-bit. RBild keeps the right's width of 160, and
    // gb_xGrenzeq takes the left's width of 40.
    EXPECT_EQ(form->ansichtRechts().IEBitmap().PixelFormat(), ie24RGB);
    EXPECT_EQ(form->ansichtLinks().IEBitmap().PixelFormat(), ie24RGB);
    EXPECT_EQ(form->retusche().RBild.Width(), 160);
    EXPECT_EQ(form->retusche().gb_xGrenzeq, 40);
    // (20, 20) lies inside the 40 x 30 left image, so full opacity copies its pixel.
    tupf(false, 20, 20);
    EXPECT_EQ(probe<uint8_t>(form->ansichtRechts().IEBitmap(), 20, 20, 0),
              probe<uint8_t>(form->ansichtLinks().IEBitmap(), 20, 20, 0));

    // 48-bit right, 24-bit left: the left follows the right.
    form->ansichtRechts().IEBitmap().SetPixelFormat(ie48RGB);
    tupf(true, 30, 20);
    EXPECT_EQ(form->ansichtLinks().IEBitmap().PixelFormat(), ie48RGB);
    EXPECT_EQ(form->retusche().RBild.PixelFormat(), ie48RGB);
}

// A dab patches only its square of the drawn image: the result equals a full redraw, and the
// patch shows the new pixels before the stroke ends.
TEST_F(RetuscheTest, ADabPatchesTheDrawnImageLikeAFullRedraw) {
    setUpWindow();
    for (TIEPixelFormat f : {ie24RGB, ie48RGB}) {
        SCOPED_TRACE(static_cast<int>(f));
        bilder(f);
        pinsel(3, 100, 100);
        form->Button_RetuscheClick();
        // The press paints the first dab. The display is copied after it, so the move's dab is the
        // only difference.
        maus(false, QEvent::MouseButtonPress, 50, 40);
        const QImage vorher =
            form->paneRechts().view->displayImage().copy();  // drawn at this version
        maus(false, QEvent::MouseMove, 90, 70);
        const QImage gepatcht = form->paneRechts().view->displayImage().copy();
        // The pixel at (90, 70) under the new dab changes, while (20, 100), far from both dabs,
        // stays as it was.
        EXPECT_NE(gepatcht.pixel(90, 70), vorher.pixel(90, 70));
        EXPECT_EQ(gepatcht.pixel(20, 100), vorher.pixel(20, 100));
        form->repaintView(BrivelHost::Ansicht::Rechts);
        // A full redraw must reproduce the patched display exactly.
        EXPECT_TRUE(gepatcht == form->paneRechts().view->displayImage());
        maus(false, QEvent::MouseButtonRelease, 90, 70);
        // Leaving retouch mode lets the next pixel format enter it afresh.
        form->Button_RetuscheClick();
    }
}
