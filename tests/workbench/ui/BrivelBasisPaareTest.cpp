// The middle column between the two views.
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeView>

#include <cstring>
#include <functional>

#include "foundation/Protokoll.h"
#include "imaging/align/Verschieben.h"
#include "imaging/io/BildDatei.h"
#include "imaging/point/Tonwerte.h"
#include "imaging/twoimage/BildZweiLogik.h"
#include "imaging/twoimage/BildZweiMitteln.h"
#include "imaging/twoimage/BildZweiSummen.h"
#include "support/BitmapVergleich.h"
#include "workbench/ui/BasisFormFixture.h"

namespace {

// A w x h ie24RGB image whose samples follow f(x, y, channel).
template <class F>
TIEBitmap bild(int w, int h, F f) {
    // Each pixel takes three bytes, so channel c of pixel x sits at byte 3x+c of its row. The cast
    // keeps only the low byte of f's result, so values outside 0..255 wrap around.
    TIEBitmap b(w, h, ie24RGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) b.ScanLine(y)[3 * x + c] = static_cast<uint8_t>(f(x, y, c));
    return b;
}

// Texture with structure at several scales, for the alignment estimates.
TIEBitmap textur(int w, int h) {
    return bild(w, h, [](int x, int y, int c) {
        // Scrambles position and channel into an unsigned product. The top five bits (v >> 27)
        // then give a noise term from 0 to 31.
        const unsigned v = static_cast<unsigned>(x * 7919 + y * 104729 + c) * 2654435761u;
        // This adds three layers: 16-pixel checker squares (0 or 120), 3-pixel-wide stripes (0 or
        // 60) and the noise. The maximum is 211, so nothing wraps. For example, x=16, y=0 lies in
        // an odd square and an odd stripe, giving 180 plus noise.
        return ((x / 16 + y / 16) % 2) * 120 + static_cast<int>(v >> 27) + ((x / 3) % 2) * 60;
    });
}

bool gleich(const TIEBitmap& a, const TIEBitmap& b) { return brivel_test::BitmapsGleich(a, b); }

class PaareTest : public BasisFormTest {
protected:
    // Moves both images into the views and clears both undo stacks, so every case starts from
    // UndoCount 0. The clearing must come after the assignment. Both views are then repainted.
    void zeige(TIEBitmap links, TIEBitmap rechts) {
        form->ansichtLinks().IEBitmap() = std::move(links);
        form->ansichtRechts().IEBitmap() = std::move(rechts);
        form->ansichtRechts().ClearUndo();
        form->ansichtLinks().ClearUndo();
        form->repaintView(BrivelHost::Ansicht::Links);
        form->repaintView(BrivelHost::Ansicht::Rechts);
    }
    // Finds the tool button by its object name and clicks it, as a user would.
    void klick(const char* name) { form->findChild<QToolButton*>(name)->click(); }
};

}  // namespace

TEST_F(PaareTest, CombiningButtonsChangeOnlyTheRightImageWithOneUndoStep) {
    start();
    // Builds a fresh image on every call. The operations change their target in place, and zeige
    // moves its arguments, so each case needs new copies. For example, links at x=2, y=1, c=2 is
    // 172, and rechts at the same place is 116.
    const auto links = [] {
        return bild(3, 2, [](int x, int y, int c) { return 40 * x + 90 * y + c; });
    };
    const auto rechts = [] {
        return bild(3, 2, [](int x, int y, int c) { return 250 - 30 * x - 70 * y - 2 * c; });
    };
    using Op = void (*)(const TIEBitmap&, TIEBitmap&);
    struct Fall {
        const char* button;
        Op op;
        bool kontrast;
    };
    // kontrast marks the cases whose expected image gets BitmapContrastS after the operation:
    // subtract and add.
    const Fall faelle[] = {
        {"Button_mitteMulti", &BitmapsMulti1, false},
        {"Button_mitteSubtrahieren", &BitmapsDiff_plus, true},
        {"Button_mitteAddieren", &BitmapsAdd, true},
        {"Button_mitteLogischUnd", &BitmapsAnd, false},
        {"Button_mitteLogischOr", &BitmapsOr, false},
        {"Button_mitteLogischXOr", &BitmapsXor, false},
    };
    for (const Fall& f : faelle) {
        zeige(links(), rechts());
        klick(f.button);
        // The expected image applies the same library function to fresh copies, so the button must
        // give exactly that function's result.
        TIEBitmap erwartet = rechts();
        f.op(links(), erwartet);
        if (f.kontrast) BitmapContrastS(erwartet);
        EXPECT_TRUE(gleich(form->ansichtRechts().IEBitmap(), erwartet)) << f.button;
        EXPECT_TRUE(gleich(form->ansichtLinks().IEBitmap(), links())) << f.button;
        // Each button adds exactly one undo step to the right view, and the right undo button
        // becomes enabled.
        EXPECT_EQ(form->ansichtRechts().UndoCount(), 1) << f.button;
        EXPECT_TRUE(form->seiteBilder.rechtsRueckgaengig->isEnabled()) << f.button;
    }

    // Weighted average 48 / 50: floor((48 L + 50 R) / 98).
    zeige(links(), rechts());
    // These weights feed Button_mitteMitteln. For row 0, byte 0: L=0 and R=250, so 12500 / 98
    // truncates to 127.
    form->seiteBilder.gewichtLinks->setValue(48);
    form->seiteBilder.gewichtRechts->setValue(50);
    klick("Button_mitteMitteln");
    const TIEBitmap l = links(), r = rechts();
    // Two rows of 9 bytes each: three pixels times three channels.
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(form->ansichtRechts().IEBitmap().ScanLine(y)[i],
                      (48 * l.ScanLine(y)[i] + 50 * r.ScanLine(y)[i]) / 98);

    // An empty view: nothing happens.
    form->ansichtLinks().IEBitmap().Allocate(0, 0, ie24RGB);
    // The left view is now 0 x 0, so adding does nothing. The count stays at the 1 left by the
    // averaging step.
    klick("Button_mitteAddieren");
    EXPECT_EQ(form->ansichtRechts().UndoCount(), 1);
}

TEST_F(PaareTest, DropsCombineOnlyTheFirstDraggedFileFromTheLeftList) {
    start();
    const fs::path datei = tmp / "bild.png";
    const TIEBitmap original = textur(8, 6);
    std::string fehler;
    ASSERT_TRUE(SaveImageFile(datei, original, fehler)) << fehler;
    TIEBitmap andere = bild(8, 6, [](int, int, int) { return 255; });
    ASSERT_TRUE(SaveImageFile(tmp / "weiss.png", andere, fehler));
    // The right view holds the same texture that was saved as bild.png, so subtracting that file
    // from it gives a uniform image.
    ASSERT_TRUE(form->BildLadenRechts(datei.string()));

    // Only the left file list is accepted as a drag source. The right list and the left tree are
    // refused.
    EXPECT_FALSE(form->Button_mitteDragOver(form->dateienRechts.liste));
    EXPECT_FALSE(form->Button_mitteDragOver(form->dateienLinks.baum));
    EXPECT_TRUE(form->Button_mitteDragOver(form->dateienLinks.liste));

    // The first entry is the texture and the two white files follow. A uniform 127 can only come
    // from using the first entry alone.
    form->DragDateiliste = {datei.string(), (tmp / "weiss.png").string(),
                            (tmp / "weiss.png").string()};
    // From elsewhere: refused.
    form->Button_mitteDragDrop(MitteOp::Subtrahieren, form->dateienRechts.liste);
    EXPECT_EQ(form->ansichtRechts().UndoCount(), 0);

    form->Button_mitteDragDrop(MitteOp::Subtrahieren, form->dateienLinks.liste);
    const TIEBitmap& r = form->ansichtRechts().IEBitmap();
    EXPECT_EQ(form->ansichtRechts().UndoCount(), 1);
    // Checks every byte of every row, 3 * Width bytes per row.
    for (int y = 0; y < r.Height(); ++y)
        for (int i = 0; i < 3 * r.Width(); ++i) ASSERT_EQ(r.ScanLine(y)[i], 127) << y << "," << i;

    // In retouch mode drops are ignored.
    gflag_retusche = true;
    form->Button_mitteDragDrop(MitteOp::Addieren, form->dateienLinks.liste);
    gflag_retusche = false;
    EXPECT_EQ(form->ansichtRechts().UndoCount(), 1);
}

TEST_F(PaareTest, AlignmentsOfTheLeftImage) {
    start();
    const TIEBitmap ref = textur(320, 240);
    TIEBitmap verschoben;
    verschoben.Assign(ref);
    // The left image is the reference moved by (6, -4). The estimate is expected to report the
    // opposite shift, (-6, 4).
    BitmapVerschiebenAS(verschoben, 6, -4);
    TIEBitmap r;
    r.Assign(ref);
    zeige(std::move(verschoben), std::move(r));

    // The test variant only reports the shift; the left undo count stays 0.
    klick("Button_mitteVerschiebenTest");
    EXPECT_EQ(form->letzteMeldung, "Left image needs to be shifted by -6 x and 4\r\n y pixels;");
    EXPECT_EQ(form->ansichtLinks().UndoCount(), 0);

    // Applying the shift adds one left undo step, writes the message to the info label and the
    // log, and leaves gflag_dontDisturb cleared.
    klick("Button_mitteVerschieben");
    EXPECT_EQ(form->oben.info->text().trimmed(), "Left image shifted by -6x / 4y");
    EXPECT_NE(ProtokollRichEd().PlainText().find(
                  "Left image shifted by -6 x pixels and 4 y pixels; image not saved to disk!"),
              std::string::npos);
    EXPECT_EQ(form->ansichtLinks().UndoCount(), 1);
    EXPECT_FALSE(gflag_dontDisturb);
    // The interior now matches the reference.
    const TIEBitmap& l = form->ansichtLinks().IEBitmap();
    // Compares rows 10..229 and pixels 10..309 (byte offset 30, 900 bytes). The borders are
    // skipped because the shift leaves edge bands that cannot match.
    for (int y = 10; y < 230; ++y)
        ASSERT_EQ(std::memcmp(l.ScanLine(y) + 30, ref.ScanLine(y) + 30, 3 * 300), 0) << y;

    // Identical images need no rescaling; no undo step.
    TIEBitmap a, b;
    a.Assign(ref);
    b.Assign(ref);
    zeige(std::move(a), std::move(b));
    form->letzteMeldung.clear();
    // With identical images the rescale estimate finds nothing to do and records no undo step.
    klick("Button_mitteVergroessern");
    EXPECT_EQ(form->letzteMeldung, "No rescaling necessary");
    EXPECT_EQ(form->ansichtLinks().UndoCount(), 0);

    // Different pixel formats: the estimate's error text.
    form->ansichtLinks().IEBitmap().SetPixelFormat(ie8g);
    klick("Button_mitteVergroessernTest");
    EXPECT_EQ(form->letzteMeldung, "Different pixel formats. Processing impossible.");
}

TEST_F(PaareTest, SizeMatching) {
    start();
    zeige(textur(20, 10), textur(40, 30));
    // The copy shift is set to 7 so the test can check that matching the sizes resets it to 0.
    form->pinselFeld.kopierX->setValue(7);
    // The right view is resized to the left's 20 x 10. The retouch control mask follows to width
    // 20.
    klick("Button_mitteDimensionenanpassenRechts");
    EXPECT_EQ(form->ansichtRechts().IEBitmap().Width(), 20);
    EXPECT_EQ(form->ansichtRechts().IEBitmap().Height(), 10);
    EXPECT_EQ(form->pinselFeld.kopierX->value(), 0);
    EXPECT_EQ(form->retusche().KontrollMaske.Width(), 20);

    zeige(textur(20, 10), textur(40, 30));
    // The opposite button resizes the left view to the right's width of 40, with one left undo
    // step and the left undo button enabled.
    klick("Button_mitteDimensionenanpassenLinks");
    EXPECT_EQ(form->ansichtLinks().IEBitmap().Width(), 40);
    EXPECT_EQ(form->ansichtLinks().UndoCount(), 1);
    EXPECT_TRUE(form->seiteBilder.linksRueckgaengig->isEnabled());
}

// The four drops combine the dragged file with the right view like their buttons, but add and
// subtract leave the contrast unstretched; one undo step each, the left view untouched.
TEST_F(PaareTest, EachDropCombinesTheFileWithoutStretching) {
    start();
    const auto links = [] {
        return bild(3, 2, [](int x, int y, int c) { return 40 * x + 90 * y + c; });
    };
    const auto rechts = [] {
        return bild(3, 2, [](int x, int y, int c) { return 250 - 30 * x - 70 * y - 2 * c; });
    };
    // The second image is read from this file. The left view only holds a 1 x 1 image, so the
    // result must come from the dropped file.
    const fs::path datei = tmp / "links.png";
    std::string fehler;
    ASSERT_TRUE(SaveImageFile(datei, links(), fehler)) << fehler;
    // These weights match the ones bound in the Mitteln case's lambda below.
    form->seiteBilder.gewichtLinks->setValue(48);
    form->seiteBilder.gewichtRechts->setValue(50);
    using Op = void (*)(const TIEBitmap&, TIEBitmap&);
    struct Fall {
        MitteOp op;
        // std::function holds both the lambda that binds the weights and the plain function
        // pointers.
        std::function<void(const TIEBitmap&, TIEBitmap&)> erwartet;
    };
    const Fall faelle[] = {
        {MitteOp::Mitteln, [](const TIEBitmap& l, TIEBitmap& r) { BitmapsMitteln(l, r, 48, 50); }},
        {MitteOp::Multi, static_cast<Op>(&BitmapsMulti1)},
        {MitteOp::Subtrahieren, static_cast<Op>(&BitmapsDiff_plus)},
        {MitteOp::Addieren, static_cast<Op>(&BitmapsAdd)},
    };
    for (const Fall& f : faelle) {
        // Failures are labelled with the numeric MitteOp value.
        SCOPED_TRACE(static_cast<int>(f.op));
        zeige(bild(1, 1, [](int, int, int) { return 9; }), rechts());
        // A list with a single entry, which is the file saved above.
        form->DragDateiliste = {datei.string()};
        form->Button_mitteDragDrop(f.op, form->dateienLinks.liste);
        TIEBitmap erwartet = rechts();
        f.erwartet(links(), erwartet);
        EXPECT_TRUE(gleich(form->ansichtRechts().IEBitmap(), erwartet));
        EXPECT_EQ(form->ansichtRechts().UndoCount(), 1);
        // The drop does not load the file into the left view; it stays 1 x 1.
        EXPECT_EQ(form->ansichtLinks().IEBitmap().Width(), 1);
        // Stretching the expected image must make it differ from the view. This proves the drop
        // left add and subtract unstretched.
        if (f.op == MitteOp::Addieren || f.op == MitteOp::Subtrahieren) {
            BitmapContrastS(erwartet);  // the fixture tells a stretched result apart
            EXPECT_FALSE(gleich(form->ansichtRechts().IEBitmap(), erwartet));
        }
    }
}
