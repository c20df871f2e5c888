// The tool bars above the views.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <cstring>
#include <iterator>
#include <memory>

#include "foundation/Konstanten.h"
#include "imaging/io/BildDatei.h"
#include "imaging/point/Punktoperationen.h"
#include "imaging/point/Tonwerte.h"
#include "stacking/ui/BrivelFinish_Form.h"
#include "support/BitmapVergleich.h"
#include "workbench/ui/BasisFormFixture.h"

namespace {

// A test image with no flat areas: byte i of row y is 40 + 7 * i + 13 * y truncated to 8 bits,
// e.g. row 1, byte 2 is 40 + 14 + 13 = 67.
TIEBitmap muster(int w, int h) {
    TIEBitmap b(w, h, ie24RGB);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < 3 * w; ++i)
            b.ScanLine(y)[i] = static_cast<uint8_t>(40 + 7 * i + 13 * y);
    return b;
}

bool gleich(const TIEBitmap& a, const TIEBitmap& b) { return brivel_test::BitmapsGleich(a, b); }

class WerkzeugeTest : public BasisFormTest {
protected:
    // Puts an image on the right with an empty history: the undo list is cleared and the undo
    // buttons are updated, so undo counts in the tests start at zero.
    void rechts(TIEBitmap b) {
        form->ansichtRechts().IEBitmap() = std::move(b);
        form->ansichtRechts().ClearUndo();
        form->repaintView(BrivelHost::Ansicht::Rechts);
        form->CheckUndoStatusrechts();
    }
    void klick(const char* name) { form->findChild<QToolButton*>(name)->click(); }
    const TIEBitmap& r() { return form->ansichtRechts().IEBitmap(); }
};

}  // namespace

TEST_F(WerkzeugeTest, EachToolIsOneUndoStepAndUndosComeBackInOrder) {
    start();
    rechts(muster(6, 4));
    TIEBitmap s0, s1, s2;
    s0.Assign(r());
    klick("Button_rechtsInvert");
    s1.Assign(r());
    TIEBitmap erwartet;
    erwartet.Assign(s0);
    BitmapInvertS(erwartet);
    EXPECT_TRUE(gleich(s1, erwartet));
    klick("Button_rechtsKontrastieren2F");
    s2.Assign(r());
    klick("Button_rechtsWallisfilter");
    // One undo step per tool: invert, the contrast tool and the Wallis filter.
    EXPECT_EQ(form->ansichtRechts().UndoCount(), 3);
    EXPECT_TRUE(form->seiteBilder.rechtsRueckgaengig->isEnabled());
    EXPECT_TRUE(form->pinselFeld.rueckgaengig->isEnabled());

    // Undone newest first: s2, then s1, then the original s0.
    for (const TIEBitmap* zurueck : {&s2, &s1, &s0}) {
        klick("Button_rechtsRueckgaengig");
        EXPECT_TRUE(gleich(r(), *zurueck));
    }
    EXPECT_FALSE(form->seiteBilder.rechtsRueckgaengig->isEnabled());
    EXPECT_FALSE(form->pinselFeld.rueckgaengig->isEnabled());

    // A blank image is left alone.
    TIEBitmap schwarz(5, 5, ie24RGB);
    schwarz.Fill(0);
    rechts(std::move(schwarz));
    for (const char* b : {"Button_rechtsInvert", "Button_rechtsGaussFilter",
                          "Button_rechtsWallisfilter", "Button_rechtsBearbeiten"})
        klick(b);
    EXPECT_EQ(form->ansichtRechts().UndoCount(), 0);
    EXPECT_EQ(r().ScanLine(2)[4], 0);
}

TEST_F(WerkzeugeTest, SaveAsRoundTripDeclinedOverwriteAndFailure) {
    start();
    rechts(muster(7, 5));
    // Marked as changed, so the test can see the save clear the flag.
    gb_RechtsVeraendert = true;
    const fs::path datei = tmp / "out" / "a.tif";
    fs::create_directories(datei.parent_path());
    ASSERT_TRUE(form->BildSpeichernUnter(false, datei.string()));
    TIEBitmap zurueck;
    std::string fehler;
    ASSERT_TRUE(LoadImageFile(datei, zurueck, fehler)) << fehler;
    EXPECT_TRUE(gleich(zurueck, r()));
    EXPECT_EQ(form->paneRechts().name->text().toStdString(), datei.string());
    EXPECT_EQ(DateiNameRechts, datei.string());
    EXPECT_FALSE(gb_RechtsVeraendert);
    EXPECT_EQ(form->SaveDialogRechts_InitialDir, datei.parent_path().string());

    // The overwrite question is answered No (headless default): the file stays.
    const auto vorher = fs::file_size(datei);
    form->SaveDialogRechts_InitialDir = "elsewhere";
    // The right image is inverted, so a save that went through would change the file.
    klick("Button_rechtsInvert");
    gb_RechtsVeraendert = true;
    EXPECT_FALSE(form->BildSpeichernUnter(false, datei.string()));
    EXPECT_EQ(form->letzteMeldung, "File already exists - proceed anyway?");
    ASSERT_TRUE(LoadImageFile(datei, zurueck, fehler));
    EXPECT_FALSE(gleich(zurueck, r()));
    EXPECT_EQ(fs::file_size(datei), vorher);
    EXPECT_EQ(form->SaveDialogRechts_InitialDir, datei.parent_path().string());

    // A failed save names the reason and changes nothing else.
    for (const fs::path& schlecht : {tmp / "out" / "b.unknownext", tmp / "missing" / "c.tif"}) {
        form->letzteMeldung.clear();
        EXPECT_FALSE(form->BildSpeichernUnter(false, schlecht.string())) << schlecht;
        EXPECT_FALSE(form->letzteMeldung.empty());
        EXPECT_EQ(DateiNameRechts, datei.string());
        EXPECT_EQ(form->paneRechts().name->text().toStdString(), datei.string());
        EXPECT_TRUE(gb_RechtsVeraendert);
        EXPECT_FALSE(fs::exists(schlecht));
    }
}

TEST_F(WerkzeugeTest, ClipboardCopyAndPaste) {
    start();
    rechts(muster(6, 4));
    QApplication::clipboard()->clear();
    klick("Button_linksAusZW");  // nothing to paste: nothing changes
    EXPECT_FALSE(form->ansichtLinks().HasImage());

    // Copy the right view to the clipboard, then paste into the left view, which then holds the
    // same pixels.
    klick("Button_rechtsInZW");
    klick("Button_linksAusZW");
    EXPECT_TRUE(gleich(form->ansichtLinks().IEBitmap(), r()));

    // In retouch mode a right paste does nothing; a left paste takes the right's format.
    TIEBitmap b48(3, 3, ie48RGB);
    b48.Fill(0x102030);
    rechts(std::move(b48));
    // Retouch mode is reset at the end so that later tests start without it.
    gflag_retusche = true;
    klick("Button_rechtsAusZW");
    // The clipboard still holds the 6 × 4 image, so a width of 3 shows that the right paste did
    // nothing.
    EXPECT_EQ(r().Width(), 3);
    klick("Button_linksAusZW");
    EXPECT_EQ(form->ansichtLinks().IEBitmap().PixelFormat(), ie48RGB);
    gflag_retusche = false;
}

TEST_F(WerkzeugeTest, ModifyImageAppliesTheAnswerOrKeepsTheHistory) {
    start();
    rechts(muster(40, 20));
    klick("Button_rechtsInvert");
    form->pinselFeld.kopierX->setValue(4);

    // An answer without a value leaves the image, its one undo step from the invert and the copy
    // offset of 4 untouched.
    form->BearbeitenFrage = [](const TIEBitmap&) { return std::optional<BearbeitenAntwort>(); };
    klick("Button_rechtsBearbeiten");
    EXPECT_EQ(form->ansichtRechts().UndoCount(), 1);
    EXPECT_EQ(form->pinselFeld.kopierX->value(), 4);

    struct Fall {
        BearbeitenAntwort a;
        int w, h;
    };
    BearbeitenAntwort prozent;
    prozent.effekt = BearbeitenAntwort::Effekt::Groesse;
    prozent.prozentHoehe = 1.0f;  // 0.4 x 0.2 pixels: at least one
    BearbeitenAntwort zuschnitt;
    zuschnitt.effekt = BearbeitenAntwort::Effekt::Zuschnitt;
    zuschnitt.randLinks = 5;
    zuschnitt.randOben = 2;
    zuschnitt.randRechts = 10;
    zuschnitt.randUnten = 3;
    BearbeitenAntwort alles = zuschnitt;
    alles.randLinks = alles.randRechts = 30;
    BearbeitenAntwort dreh;
    dreh.effekt = BearbeitenAntwort::Effekt::Drehen;
    dreh.winkel = 90.0;
    // Expected sizes from 40 × 20: the crop leaves 40 - 5 - 10 = 25 by 20 - 2 - 3 = 15; margins of
    // 30 on both sides leave no width, which ends at 1; a 90 degree turn swaps the sides to 20 ×
    // 40.
    const Fall faelle[] = {{prozent, 1, 1}, {zuschnitt, 25, 15}, {alles, 1, 15}, {dreh, 20, 40}};
    for (const Fall& f : faelle) {
        rechts(muster(40, 20));
        TIEBitmap vorher;
        vorher.Assign(r());
        form->BearbeitenFrage = [&f](const TIEBitmap&) { return std::optional(f.a); };
        klick("Button_rechtsBearbeiten");
        EXPECT_EQ(r().Width(), f.w);
        EXPECT_EQ(r().Height(), f.h);
        EXPECT_EQ(form->retusche().RBild.Width(), f.w);
        // Each applied change resets the copy offset to 0 and resizes the retouch image together
        // with the view.
        EXPECT_EQ(form->pinselFeld.kopierX->value(), 0);
        klick("Button_rechtsRueckgaengig");
        EXPECT_TRUE(gleich(r(), vorher));
    }
    // The crop keeps the inner rectangle's pixels.
    rechts(muster(40, 20));
    TIEBitmap quelle;
    quelle.Assign(r());
    form->BearbeitenFrage = [&](const TIEBitmap&) { return std::optional(zuschnitt); };
    klick("Button_rechtsBearbeiten");
    // Row 0 of the crop is source row 2 (top margin) starting at pixel 5 (left margin), 25 pixels
    // of 3 bytes each.
    EXPECT_EQ(std::memcmp(r().ScanLine(0), quelle.ScanLine(2) + 3 * 5, 3 * 25), 0);
}

TEST_F(WerkzeugeTest, TurnsAndSharpening) {
    start();
    rechts(muster(6, 4));
    TIEBitmap vorher;
    vorher.Assign(r());
    // Set to 9 before each turn to show that the turn resets it.
    form->pinselFeld.kopierX->setValue(9);
    klick("Button_rechtsRechtsrotieren");
    EXPECT_EQ(r().Width(), 4);
    EXPECT_EQ(r().Height(), 6);
    EXPECT_EQ(form->pinselFeld.kopierX->value(), 0);
    EXPECT_EQ(form->retusche().RBild.Width(), 4);
    // Clockwise: the top-left pixel goes to the top-right corner.
    EXPECT_EQ(std::memcmp(r().ScanLine(0) + 3 * 3, vorher.ScanLine(0), 3), 0);
    form->pinselFeld.kopierX->setValue(9);
    klick("Button_rechtsLinksrotieren");
    EXPECT_TRUE(gleich(r(), vorher));
    EXPECT_EQ(form->pinselFeld.kopierX->value(), 0);
    klick("Button_rechtskippenhor");
    // Mirrored: pixel 0 of row 1 is the source's last pixel, index 5 of 6.
    EXPECT_EQ(std::memcmp(r().ScanLine(1), vorher.ScanLine(1) + 3 * 5, 3), 0);
    // Three undo steps: both turns and the mirror.
    EXPECT_EQ(form->ansichtRechts().UndoCount(), 3);

    // Spinner value to kernel edge: 3, 5, 17 and 2 each give one more, while 25 gives 19.
    for (auto [spinner, kante] :
         {std::pair{3, 4}, std::pair{5, 6}, std::pair{17, 18}, std::pair{2, 3}, std::pair{25, 19}})
        EXPECT_EQ(SchaerfenKante(spinner), kante) << spinner;
    rechts(muster(30, 20));
    vorher.Assign(r());
    klick("Button_rechtsSchaerfen");
    EXPECT_EQ(form->ansichtRechts().UndoCount(), 1);
    EXPECT_FALSE(gleich(r(), vorher));
    EXPECT_EQ(r().PixelFormat(), ie24RGB);
}

// Overwriting answered Yes: a writable file takes the new image; a write-protected one is
// refused with the file layer's reason and keeps its bytes, and the window's name, label and
// changed flag stay as they were.
TEST_F(WerkzeugeTest, OverwriteAnsweredYesReplacesOnlyAWritableFile) {
    start();
    // Every question is answered Yes in this test; the hook is removed at the end.
    form->headlessFrage = [](const std::string&) { return true; };
    for (const bool geschuetzt : {false, true}) {
        SCOPED_TRACE(geschuetzt);
        const fs::path datei = tmp / (geschuetzt ? "ro.tif" : "rw.tif");
        std::string fehler;
        ASSERT_TRUE(SaveImageFile(datei, muster(4, 3), fehler)) << fehler;
        // Read permission only, so the overwrite must be refused.
        if (geschuetzt) fs::permissions(datei, fs::perms::owner_read | fs::perms::group_read);
        // The file's bytes before the save, compared with the bytes after a refused save.
        std::ifstream in(datei, std::ios::binary);
        const std::string vorher{std::istreambuf_iterator<char>(in), {}};
        rechts(muster(7, 5));
        // An earlier name and label, to check that a refused save leaves both in place.
        DateiNameRechts = "alt.tif";
        form->paneRechts().name->setText("alt.tif");
        gb_RechtsVeraendert = true;
        form->letzteMeldung.clear();

        EXPECT_EQ(form->BildSpeichernUnter(false, datei.string()), !geschuetzt);
        TIEBitmap zurueck;
        ASSERT_TRUE(LoadImageFile(datei, zurueck, fehler)) << fehler;
        EXPECT_EQ(zurueck.Width(), geschuetzt ? 4 : 7);
        if (geschuetzt) {
            std::ifstream nach(datei, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(nach), {}), vorher);
            EXPECT_NE(form->letzteMeldung.find("ro.tif"), std::string::npos) << form->letzteMeldung;
            EXPECT_EQ(DateiNameRechts, "alt.tif");
            EXPECT_EQ(form->paneRechts().name->text(), "alt.tif");
            EXPECT_TRUE(gb_RechtsVeraendert);
        } else {
            EXPECT_EQ(DateiNameRechts, datei.string());
            EXPECT_FALSE(gb_RechtsVeraendert);
        }
    }
    form->headlessFrage = {};
}

// The right name label names what the right view shows: the file loaded, nothing once the view
// is emptied (as a series run leaves it), nothing after the rework window handed back its
// composition, which no file holds.
TEST_F(WerkzeugeTest, TheRightNameLabelFollowsTheView) {
    start();
    const fs::path datei = tmp / "r.png";
    std::string fehler;
    ASSERT_TRUE(SaveImageFile(datei, muster(6, 4), fehler)) << fehler;
    auto laden = [&] {
        ASSERT_TRUE(form->BildLadenRechts(datei.string()));
        ASSERT_EQ(form->paneRechts().name->text().toStdString(), datei.string());
    };

    laden();
    // With the view emptied, the label clears on the next repaint.
    form->ansichtRechts().IEBitmap().Clear();
    form->repaintView(BrivelHost::Ansicht::Rechts);
    EXPECT_EQ(form->paneRechts().name->text(), "");
    // A running stack's note that its preview is no result stays while the view is empty.
    form->setNameRechts(TXT_SYMBOLBILDS, 0x0000FF);
    form->repaintView(BrivelHost::Ansicht::Rechts);
    EXPECT_EQ(form->paneRechts().name->text().toStdString(), TXT_SYMBOLBILDS);

    laden();
    auto finish = std::make_unique<TBrivelFinish_Form>();
    BrivelFinish_Form = finish.get();
    // Two 8 × 6 48-bit inputs: a gradient base 9000 + 300 * i + 700 * y, at most 9000 + 6900 +
    // 3500 = 19400, and a constant 0x7FFF band that is passed twice.
    TIEBitmap basis(8, 6, ie48RGB), band(8, 6, ie48RGB);
    for (int y = 0; y < 6; ++y) {
        auto* b = reinterpret_cast<uint16_t*>(basis.ScanLine(y));
        auto* d = reinterpret_cast<uint16_t*>(band.ScanLine(y));
        for (int i = 0; i < 3 * 8; ++i) {
            b[i] = static_cast<uint16_t>(9000 + 300 * i + 700 * y);
            d[i] = 0x7FFF;
        }
    }
    // The window is modal: a timer closes it after its first composition.
    bool komponiert = false;
    int ticks = 0;
    QTimer timer;
    timer.setInterval(10);
    // The same wait as in the stack tests: up to 2000 ticks of 10 ms for the first composition,
    // then the modal window is closed so the hand-over call returns.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!finish->isVisible()) return;
        if (!finish->komponiert() && ++ticks < 2000) return;
        finish->warteAufJob();
        komponiert = finish->komponiert();
        finish->close();
    });
    timer.start();
    form->reworkS2Uebergeben(basis, band, band);
    timer.stop();
    // Cleared before finish is destroyed at the end of the test.
    BrivelFinish_Form = nullptr;
    ASSERT_TRUE(komponiert);
    // The right view now holds the 8-wide composition, and the label stays empty even though a
    // file was loaded just before.
    EXPECT_EQ(form->ansichtRechts().IEBitmap().Width(), 8);
    EXPECT_EQ(form->paneRechts().name->text(), "");
}
