/*
 * Drives the rework window TBrivelFinish_Form through whole P1 and S2 rework runs on a headless
 * host. FensterHost forwards reworkVorbereiten to the form. In reworkZeigen it queues a callback
 * that waits for the first composition, runs the test's imFenster checks inside the modal loop and
 * then closes the window, so each ReworkP1 or ReworkS2 call returns after one showing. The fixture
 * points the global BrivelFinish_Form and the host at one form and clears the static hooks
 * s_dialog, s_jobBeginn and s_vorKomposition around each test. Views are compared with
 * ReworkDaten.Komponiere for the current sliders.
 */
#include "stacking/ui/BrivelFinish_Form.h"

#include <QApplication>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <cstring>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <utility>
#include <vector>

#include "imaging/io/BildMetadaten.h"
#include "imaging/ui/ImageView.h"
#include "stacking/ReworkEintritt.h"
#include "stacking/ReworkKern.h"
#include "stacking/ReworkTestHilfen.h"
#include "support/HeadlessHost.h"
#include "support/TestSupport.h"
#include "windows/BildbetrachterHisto_Form.h"

namespace fs = std::filesystem;
using namespace rework_test;

namespace {

// The main window's side: the host forwards the rework touch points to the window.
class FensterHost : public HeadlessHost {
public:
    // Set by the fixture before each run; both overrides dereference it.
    TBrivelFinish_Form* form = nullptr;
    // Runs inside the modal loop once the first composition is there; then the window closes.
    std::function<void()> imFenster;
    // The host's own preparation runs first, then the form's, with p1 choosing P1 or S2.
    void reworkVorbereiten(bool p1) override {
        HeadlessHost::reworkVorbereiten(p1);
        form->Vorbereiten(p1);
    }
    bool reworkZeigen() override {
        // Counted so tests can check how many showings a run made.
        ++reworkGezeigt;
        // Queued before Zeigen, so with a 0 ms delay it runs from inside the modal loop that
        // Zeigen enters.
        QTimer::singleShot(0, form, [this] {
            (void)QTest::qWaitFor([this] { return form->komponiert() || !form->isVisible(); },
                                  10000);
            // The wait stops at the first composition or a closed window, giving up after 10 s.
            // warteAufJob then lets a running job end, so imFenster sees a settled view.
            form->warteAufJob();
            if (form->isVisible() && imFenster) imFenster();
            // Closing ends the modal loop so Zeigen returns; the check skips a window that
            // imFenster already closed.
            if (form->isVisible()) form->close();
        });
        return form->Zeigen();
    }
};

std::string Lesen(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    // Read in binary so the CR LF pairs of a saved settings file reach the comparison unchanged.
    return std::string(std::istreambuf_iterator<char>(f), {});
}

class BrivelFinishFormTest : public ::testing::Test {
protected:
    brivel_test::TempDir tmp;
    FensterHost host;
    TBrivelFinish_Form* form = nullptr;

    void SetUp() override {
        form = new TBrivelFinish_Form;
        // The global and the fixture hold the same form, so anything using the global sees this
        // one.
        BrivelFinish_Form = form;
        host.form = form;
        setBrivelHost(&host);
        // Static hooks belong to the class, not the form, so one left by an earlier test could
        // otherwise fire here.
        TBrivelFinish_Form::s_dialog = nullptr;
        TBrivelFinish_Form::s_jobBeginn = nullptr;
        TBrivelFinish_Form::s_vorKomposition = nullptr;
        // The view starts empty so a stale image from another test cannot pass an equality check.
        ReworkDaten.View.IEBitmap().Clear();
    }
    void TearDown() override {
        // The host is detached before the form is deleted, and the global is nulled after, so
        // neither points at a deleted form.
        setBrivelHost(nullptr);
        TBrivelFinish_Form::s_dialog = nullptr;
        TBrivelFinish_Form::s_jobBeginn = nullptr;
        TBrivelFinish_Form::s_vorKomposition = nullptr;
        delete form;
        BrivelFinish_Form = nullptr;
    }

    // Composition the core gives for the window's current positions.
    TIEBitmap Erwartet() const { return ReworkDaten.Komponiere(form->Regler()); }

    // The label lies in the row of band slider i.
    bool NebenSchieber(const char* label, int i) const {
        // The label counts as beside the slider when its vertical centre lies between the slider's
        // top and bottom.
        const QRect s = form->Track_Finish[i]->geometry();
        const int y = form->findChild<QLabel*>(label)->geometry().center().y();
        return y >= s.top() && y <= s.bottom();
    }

    // The view draws the image it holds (its display image was made apart from it).
    bool ZeigtAnsicht() const {
        // Both sides are converted to RGB32 so a difference of QImage format alone does not count.
        const QImage soll =
            bitmapToQImage(ReworkDaten.View.IEBitmap()).convertToFormat(QImage::Format_RGB32);
        return form->View->displayImage().convertToFormat(QImage::Format_RGB32) == soll;
    }

    static bool Gleich(const TIEBitmap& a, const TIEBitmap& b) {
        // Size and pixel format must match before any bytes are compared; then RowLen bytes of
        // each scan line are compared.
        if (a.Width() != b.Width() || a.Height() != b.Height() ||
            a.PixelFormat() != b.PixelFormat())
            return false;
        for (int y = 0; y < a.Height(); ++y)
            if (std::memcmp(a.ScanLine(y), b.ScanLine(y), a.RowLen()) != 0) return false;
        return true;
    }
};

}  // namespace

TEST_F(BrivelFinishFormTest, P1OpensComposesAndHandsBack) {
    Projekt(tmp.path(), "P1");
    bool geprueft = false;
    host.imFenster = [&] {
        EXPECT_EQ(form->windowTitle(), "Brivel Rework");
        EXPECT_TRUE(form->isModal());
        // In P1 the seventh band's slider and label and the contrast and brightness controls are
        // shown, while Label_S2 is hidden.
        for (const char* n : {"Track_Finish6", "Label_Finish6", "Track_FinishKontrast",
                              "Label_Contrast", "Label_FinishKontrast", "Track_FinishBrightness"})
            EXPECT_TRUE(form->findChild<QWidget*>(n)->isVisible()) << n;
        EXPECT_FALSE(form->Label_S2->isVisible());
        EXPECT_TRUE(NebenSchieber("Label_Tief", 6));
        EXPECT_TRUE(form->Button_Alleweniger->autoRepeat());
        EXPECT_EQ(form->Label_Ordner->text().toStdString(), tmp.path().string() + "/brivel/");
        EXPECT_EQ(form->Label_Info->text(), "");
        EXPECT_TRUE(form->Track_Finish[3]->isEnabled());
        // The first composition, which FensterHost waited for, must equal what the core composes
        // for the sliders as they stand.
        EXPECT_TRUE(Gleich(ReworkDaten.View.IEBitmap(), Erwartet()));
        // Esc does not close the window.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(form, &esc);
        EXPECT_TRUE(form->isVisible());
        // Enter (say, after typing a Gauss length) presses no button.
        form->Spin_gausskante->setFocus();
        for (int taste : {Qt::Key_Return, Qt::Key_Enter}) {
            QKeyEvent enter(QEvent::KeyPress, taste, Qt::NoModifier);
            QApplication::sendEvent(form, &enter);
        }
        form->warteAufJob();
        EXPECT_TRUE(Gleich(ReworkDaten.View.IEBitmap(), Erwartet()));
        geprueft = true;
    };
    // Returns only after the window has closed.
    ReworkP1(tmp.path().string(), false);
    EXPECT_TRUE(geprueft);
    EXPECT_EQ(host.reworkGezeigt, 1);
    // The composed result is handed back to the host's right image.
    EXPECT_TRUE(Gleich(host.rechts.IEBitmap(), ReworkDaten.BildErgebnis));
    EXPECT_FALSE(form->isVisible());
}

TEST_F(BrivelFinishFormTest, S2FromFilesAndInMemory) {
    Projekt(tmp.path(), "S2");
    host.imFenster = [&] {
        // S2 uses two bands: the sliders from the third band on, the seventh band's label and the
        // contrast controls are hidden, and the depth label sits beside slider 1.
        for (const char* n : {"Track_Finish2", "Label_Finish6", "Track_FinishKontrast",
                              "Label_Contrast", "Label_FinishKontrast"})
            EXPECT_FALSE(form->findChild<QWidget*>(n)->isVisible()) << n;
        EXPECT_TRUE(form->Label_S2->isVisible());
        EXPECT_TRUE(NebenSchieber("Label_Tief", 1));
        // S2 composes as soon as a slider is released.
        const int vorher = form->kompositionen();
        // Two values change but only one release is sent; the composition must reflect both,
        // because it is compared with Komponiere for all sliders.
        form->Track_Finish[0]->setValue(90);
        form->Track_FinishBrightness->setValue(100);
        form->FinishMouseUp(form->Track_Finish[0]);
        form->warteAufJob();
        EXPECT_EQ(form->kompositionen(), vorher + 1);
        EXPECT_TRUE(Gleich(ReworkDaten.View.IEBitmap(), Erwartet()));
    };
    // Here S2 is opened on the brivel folder itself; other tests pass the project root.
    ReworkS2((tmp.path() / "brivel").string(), false);
    EXPECT_TRUE(Gleich(host.rechts.IEBitmap(), ReworkDaten.BildErgebnis));

    // In memory: the handed-over images, no file is read.
    ReworkDaten.UebergabeS2(Basis(), Band(0), Band(1));
    host.imFenster = [&] { EXPECT_EQ(form->Label_Info->text(), ""); };
    // The folder "elsewhere" was never created, so this run can only use the images handed over
    // above.
    ReworkS2((tmp / "elsewhere").string(), true);
    // One showing from files and one from memory.
    EXPECT_EQ(host.reworkGezeigt, 2);
    EXPECT_EQ(host.rechts.IEBitmap().Width(), kW);
}

TEST_F(BrivelFinishFormTest, ABadBandClosesWithItsNameAndKeepsTheRightImage) {
    const auto wf = Projekt(tmp.path(), "P1");
    // Band 4 is written one pixel wider than the others (kW + 1), which the run must reject.
    Schreiben(wf / "PyramidSUDiff4P1.tif", Band(4, kW + 1, kH));
    // A 3 x 3 gray sentinel, so keeping the right image is visible by its width.
    host.rechts.IEBitmap() = TIEBitmap(3, 3, ie8g);
    ReworkP1(tmp.path().string(), false);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(host.rechts.IEBitmap().Width(), 3);
    ASSERT_FALSE(host.meldungen.empty());
    EXPECT_EQ(host.meldungen.back().kind, BrivelHost::MessageKind::Error);
    // The error message must name the bad band file.
    EXPECT_NE(host.meldungen.back().text.find("PyramidSUDiff4P1.tif"), std::string::npos);
}

TEST_F(BrivelFinishFormTest, TimerP1PerEventAndOneCompositionPerBurst) {
    Projekt(tmp.path(), "P1");
    host.imFenster = [&] {
        QTimer* t = form->Timer_P1;
        const struct {
            const char* name;
            std::function<void()> ereignis;
            int ms;
        } faelle[] = {
            {"band released", [&] { form->FinishMouseUp(form->Track_Finish[2]); }, 1500},
            {"brightness released", [&] { form->FinishMouseUp(form->Track_FinishBrightness); },
             500},
            {"contrast released", [&] { form->FinishMouseUp(form->Track_FinishKontrast); }, 500},
            {"decrement all", [&] { form->Button_Alleweniger->click(); }, 1000},
            {"increment all", [&] { form->Button_Allemehr->click(); }, 1000},
            {"all to start", [&] { form->Button_AlleanAnfang->click(); }, 200},
            {"all to end", [&] { form->Button_AlleanEnde->click(); }, 200},
            {"brightness label", [&] { form->Label_BrightnessDblClick(); }, 600},
            {"contrast label", [&] { form->Label_ContrastDblClick(); }, 600},
        };
        // Each event must start Timer_P1 with its own delay; FinishMouseDown stops it again so the
        // next case starts from an idle timer.
        for (const auto& f : faelle) {
            f.ereignis();
            EXPECT_TRUE(t->isActive()) << f.name;
            EXPECT_EQ(t->interval(), f.ms) << f.name;
            form->FinishMouseDown();
            EXPECT_FALSE(t->isActive()) << f.name;
        }
        EXPECT_EQ(form->Track_FinishBrightness->value(), 50);
        // A burst of releases composes once, after the last one.
        const int vorher = form->kompositionen();
        // Two releases within the 1500 ms band delay: the second restarts the timer, so nothing
        // has been composed yet.
        form->FinishMouseUp(form->Track_Finish[0]);
        form->Track_Finish[0]->setValue(10);
        form->FinishMouseUp(form->Track_Finish[0]);
        EXPECT_EQ(form->kompositionen(), vorher);
        // Up to 5 s for the band delay to run out and the single composition to start.
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->kompositionen() > vorher; }, 5000));
        form->warteAufJob();
        // Nothing is left to compose again: no queued event, no running timer, no job.
        QCoreApplication::processEvents();
        EXPECT_FALSE(t->isActive());
        EXPECT_EQ(form->kompositionen(), vorher + 1);
        EXPECT_TRUE(Gleich(ReworkDaten.View.IEBitmap(), Erwartet()));
        // The slider is enabled again once the composition is done.
        EXPECT_TRUE(form->Track_Finish[0]->isEnabled());
    };
    ReworkP1(tmp.path().string(), false);
}

TEST_F(BrivelFinishFormTest, ARequestDuringACompositionIsDeferredToOneMore) {
    Projekt(tmp.path(), "S2");
    host.imFenster = [&] {
        std::mutex m;
        std::condition_variable cv;
        bool frei = false;
        // Each composition job calls s_jobBeginn first; here it blocks until frei is set, holding
        // the first job at its start.
        TBrivelFinish_Form::s_jobBeginn = [&] {
            std::unique_lock<std::mutex> l(m);
            cv.wait(l, [&] { return frei; });
        };
        const int vorher = form->kompositionen();
        // While the first job is held, two more releases arrive; they must merge into one deferred
        // composition.
        form->FinishMouseUp(form->Track_Finish[0]);  // starts, held at its beginning
        form->Track_Finish[0]->setValue(20);
        form->FinishMouseUp(form->Track_Finish[0]);
        form->Track_Finish[1]->setValue(80);
        form->FinishMouseUp(form->Track_Finish[1]);
        // Only the held composition is counted so far.
        EXPECT_EQ(form->kompositionen(), vorher + 1);
        {
            std::lock_guard<std::mutex> l(m);
            frei = true;
        }
        cv.notify_all();
        form->warteAufJob();
        // Releasing the hold lets the first job end and the deferred one run, two in all, the last
        // with the final slider values.
        EXPECT_EQ(form->kompositionen(), vorher + 2);
        EXPECT_TRUE(Gleich(ReworkDaten.View.IEBitmap(), Erwartet()));
        // Cleared here because the hook captures m, cv and frei, which die when this lambda
        // returns.
        TBrivelFinish_Form::s_jobBeginn = nullptr;
    };
    ReworkS2(tmp.path().string(), false);
}

TEST_F(BrivelFinishFormTest, AllBandsButtonsInS2) {
    Projekt(tmp.path(), "S2");
    host.imFenster = [&] {
        ReworkRegler r;
        r.Band = {50, 6, 50, 50, 50, 50, 5};
        form->setRegler(r);
        // Decrement all lowers each S2 band by 5: 50 - 5 = 45 and 6 - 5 = 1. Bands 2 to 6 keep 50,
        // 50, 50, 50, 5.
        form->Button_Alleweniger->click();
        form->warteAufJob();
        EXPECT_EQ(form->Regler().Band, (std::array<int, 7>{45, 1, 50, 50, 50, 50, 5}));
        form->Button_AlleanEnde->click();
        form->warteAufJob();
        // All to end sets all seven bands to 100, including those S2 does not show.
        EXPECT_EQ(form->Regler().Band, (std::array<int, 7>{100, 100, 100, 100, 100, 100, 100}));
        EXPECT_EQ(form->Label_Finish[0]->text(), "100");
        EXPECT_TRUE(Gleich(ReworkDaten.View.IEBitmap(), Erwartet()));
    };
    ReworkS2(tmp.path().string(), false);
}

TEST_F(BrivelFinishFormTest, SettingsFiles) {
    Projekt(tmp.path(), "P1");
    const fs::path datei = tmp / "mine.fse";
    std::string gewaehlt;
    // Stands in for the file dialog; it returns gewaehlt as the chosen file.
    TBrivelFinish_Form::s_dialog = [&](TBrivelFinish_Form::Dialog, const std::string& ordner,
                                       const std::string& name) {
        // The proposed folder is the project's brivel folder.
        EXPECT_EQ(ordner, tmp.path().string() + "/brivel/");
        (void)name;
        return gewaehlt;
    };
    host.imFenster = [&] {
        ReworkRegler r;
        r.Band = {1, 2, 3, 4, 5, 6, 7};
        r.Helligkeit = 8;
        r.Kontrast = 9;
        form->setRegler(r);
        gewaehlt = datei.string();
        form->Button_SaveSettings->click();
        // One key=value line per slider with CR LF: f0 to f6 for the bands, b for brightness, c
        // for contrast.
        EXPECT_EQ(Lesen(datei),
                  "f0=1\r\nf1=2\r\nf2=3\r\nf3=4\r\nf4=5\r\nf5=6\r\nf6=7\r\nb=8\r\nc=9\r\n");
        // Overwriting asks; No writes nothing.
        form->Track_Finish[0]->setValue(60);
        form->Button_SaveSettings->click();
        // The host answers this question No unless beiFrage is set, so the file keeps f0=1.
        EXPECT_EQ(host.meldungen.back().text, "File already exists - proceed anyway?");
        EXPECT_EQ(Lesen(datei).substr(0, 6), "f0=1\r\n");
        host.beiFrage = [](const HeadlessHost::Meldung&) { return true; };
        form->Button_SaveSettings->click();
        EXPECT_EQ(Lesen(datei).substr(0, 7), "f0=60\r\n");
        host.beiFrage = nullptr;

        // Loading: a corrupt file changes nothing; a good one sets all nine sliders.
        const ReworkRegler vorher = form->Regler();
        { std::ofstream(tmp / "bad.fse") << "f0=1\nf1=1\nf2=1\nf3=1\nf4=1\nf5=1\nf6=1\nb=1\n"; }
        gewaehlt = (tmp / "bad.fse").string();
        form->Button_LoadSettings->click();
        EXPECT_EQ(host.meldungen.back().text, "Error: corrupted setting file");
        // A rejected file leaves all sliders as they were.
        EXPECT_EQ(form->Regler(), vorher);
        gewaehlt = (tmp / "none.fse").string();
        form->Button_LoadSettings->click();
        EXPECT_EQ(host.meldungen.back().text, "File not found");
        {
            std::ofstream(tmp / "good.fse")
                << " f0 = 12 \r\nc=3\nf1=1\nf2=1\nf3=1\nf4=1\nf5=1\nf6=1\nb=99\n";
        }
        gewaehlt = (tmp / "good.fse").string();
        const int kompositionen = form->kompositionen();
        form->Button_LoadSettings->click();
        EXPECT_EQ(form->Regler().Band[0], 12);
        EXPECT_EQ(form->Regler().Helligkeit, 99);
        EXPECT_EQ(form->Regler().Kontrast, 3);
        EXPECT_EQ(form->Label_Finish[0]->text(), "12");
        EXPECT_EQ(form->kompositionen(), kompositionen);  // no recomposition until a release
    };
    ReworkP1(tmp.path().string(), false);
}

TEST_F(BrivelFinishFormTest, SettingsSurviveACloseAndTheNextShow) {
    Projekt(tmp.path(), "P1");
    host.imFenster = [&] {
        ReworkRegler r;
        r.Band = {11, 12, 13, 14, 15, 16, 17};
        r.Helligkeit = 70;
        r.Kontrast = 30;
        form->setRegler(r);
        // Paint type, Gauss length and window size are set here to be stored on close together
        // with the sliders.
        form->PaintTypeGruppe->button(6)->setChecked(true);
        form->Spin_gausskante->setValue(7);
        form->resize(700, 560);
    };
    ReworkP1(tmp.path().string(), false);
    {
        QSettings s("TALVO", "Ostrafeld");
        // Band 3 is stored under Brivler/Track_Finish3 with the 14 set in r.Band[3].
        EXPECT_EQ(s.value("Brivler/Track_Finish3").toInt(), 14);
        EXPECT_EQ(s.value("Brivler/Spin_BrivelFinish_gausskante").toInt(), 7);
    }
    // A new window (next program run) shows the stored values; the first composition uses them.
    delete form;
    // A fresh form, wired into host and global the way SetUp does it.
    form = new TBrivelFinish_Form;
    host.form = form;
    BrivelFinish_Form = form;
    host.imFenster = [&] {
        EXPECT_EQ(form->Regler().Band[6], 17);
        EXPECT_EQ(form->Regler().Kontrast, 30);
        EXPECT_EQ(form->PaintTypeGruppe->checkedId(), 6);
        EXPECT_EQ(form->Spin_gausskante->value(), 7);
        // The window width from the resize is restored too.
        EXPECT_EQ(form->width(), 700);
        EXPECT_TRUE(Gleich(ReworkDaten.View.IEBitmap(), Erwartet()));
    };
    ReworkP1(tmp.path().string(), false);

    // Malformed and out-of-range values keep the defaults.
    {
        QSettings s("TALVO", "Ostrafeld");
        // Paint type 12, a non-numeric band value, and a left edge far off the screen.
        s.setValue("Brivler/Radio_PaintType", 12);
        s.setValue("Brivler/Track_Finish0", "abc");
        s.setValue("Brivler/BrivelFinish_FormLeft", -50000);
    }
    delete form;
    form = new TBrivelFinish_Form;
    host.form = form;
    BrivelFinish_Form = form;
    host.imFenster = [&] {
        // Each bad value falls back: paint type 0, band 50, and a window placed at x 0 or more.
        EXPECT_EQ(form->PaintTypeGruppe->checkedId(), 0);
        EXPECT_EQ(form->Regler().Band[0], 50);
        EXPECT_GE(form->x(), 0);  // brought back onto the screen
    };
    ReworkP1(tmp.path().string(), false);
}

TEST_F(BrivelFinishFormTest, SaveAsWritesAZipTiffWithSoftwareAndDates) {
    Projekt(tmp.path(), "S2");
    const fs::path ziel = tmp / "out.tif";
    TBrivelFinish_Form::s_dialog = [&](TBrivelFinish_Form::Dialog art, const std::string&,
                                       const std::string&) {
        // Save as must ask for an image file through the dialog hook.
        EXPECT_EQ(art, TBrivelFinish_Form::Dialog::BildSpeichern);
        return ziel.string();
    };
    host.imFenster = [&] {
        form->Button_RechtsSpeichernUnter1->click();
        // A second save asks first; the default No keeps the file.
        const auto zeit = fs::last_write_time(ziel);
        form->Button_RechtsSpeichernUnter1->click();
        EXPECT_EQ(host.meldungen.back().text, "File already exists - proceed anyway?");
        EXPECT_EQ(fs::last_write_time(ziel), zeit);
    };
    ReworkS2(tmp.path().string(), false);
    // libtiff reads the header; either deflate tag value is accepted.
    TIFF* t = TIFFOpen(ziel.c_str(), "r");
    ASSERT_NE(t, nullptr);
    uint16_t c = 0, bits = 0;
    TIFFGetField(t, TIFFTAG_COMPRESSION, &c);
    TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFClose(t);
    EXPECT_TRUE(c == COMPRESSION_ADOBE_DEFLATE || c == COMPRESSION_DEFLATE);
    EXPECT_EQ(bits, 16);
    BildMetadaten md;
    std::string fehler;
    ASSERT_TRUE(ReadMetadata(ziel, md, fehler)) << fehler;
    EXPECT_EQ(md.software, "brivel");
    // 19 characters is the length of the EXIF date-time form YYYY:MM:DD HH:MM:SS.
    EXPECT_EQ(md.dateTime.size(), 19u);
    EXPECT_EQ(md.dateTimeOriginal, md.dateTime);
}

TEST_F(BrivelFinishFormTest, ToolsAndRenderingsChangeTheViewNotTheNextComposition) {
    Projekt(tmp.path(), "S2");
    host.imFenster = [&] {
        TIEBitmap ergebnis;
        // A copy of the result from before the rendering, to prove the rendering leaves it alone.
        ergebnis.Assign(ReworkDaten.BildErgebnis);
        form->PaintTypeGruppe->button(0)->setChecked(true);
        form->Button_ShowPainting1->click();
        form->warteAufJob();
        // A painting rendering shows a 24-bit image in the view while the result stays unchanged.
        EXPECT_EQ(ReworkDaten.View.IEBitmap().PixelFormat(), ie24RGB);
        EXPECT_TRUE(Gleich(ReworkDaten.BildErgebnis, ergebnis));
        EXPECT_TRUE(ZeigtAnsicht());
        // The next composition shows the composed image again.
        form->FinishMouseUp(form->Track_Finish[1]);
        form->warteAufJob();
        EXPECT_TRUE(Gleich(ReworkDaten.View.IEBitmap(), Erwartet()));
        EXPECT_TRUE(ZeigtAnsicht());
        form->Button_Denoise->click();
        // After Denoise the result and the view hold the same image.
        EXPECT_TRUE(Gleich(ReworkDaten.BildErgebnis, ReworkDaten.View.IEBitmap()));
        EXPECT_TRUE(ZeigtAnsicht());

        // Analyse shows the image in the histogram viewer.
        TBildbetrachterHisto_Form histo;
        // The form reaches the viewer through this global, which is cleared again before histo
        // goes out of scope.
        BildbetrachterHisto_Form = &histo;
        QTimer zu;
        // Closes the viewer 10 ms after it shows, so a call that waits for the viewer to close
        // still returns.
        QObject::connect(&zu, &QTimer::timeout, &histo, [&] {
            if (histo.isVisible()) histo.close();
        });
        zu.start(10);
        form->PopupMenuView_AnalyzeClick();
        EXPECT_TRUE(Gleich(histo.Ansicht().IEBitmap(), ReworkDaten.View.IEBitmap()));
        BildbetrachterHisto_Form = nullptr;
    };
    ReworkS2(tmp.path().string(), false);
}

namespace {

// The slider's style option (protected in QSlider; reached through a member pointer).
struct SchieberZugang : QSlider {
    // A derived class may name the protected member through itself. The member pointer it yields
    // has type pointer-to-QSlider-member, so it can be applied to any QSlider.
    static constexpr auto option = &SchieberZugang::initStyleOption;
};

// A part of slider s as its style lays it out.
QRect Teil(const QSlider* s, QStyle::SubControl teil) {
    QStyleOptionSlider o;
    (s->*SchieberZugang::option)(&o);
    // The style computes the rectangle, so the point matches how the current style draws the
    // slider.
    return s->style()->subControlRect(QStyle::CC_Slider, &o, teil, s);
}

// A point on slider s's groove near its upper end, clear of the handle at the middle.
QPoint RinneOben(const QSlider* s) {
    const QRect g = Teil(s, QStyle::SC_SliderGroove);
    // Three pixels inside the groove's end: the right end when horizontal, the top end when
    // vertical.
    return s->orientation() == Qt::Horizontal ? QPoint(g.right() - 3, g.center().y())
                                              : QPoint(g.center().x(), g.top() + 3);
}

void Rad(QSlider* s, int delta) {
    const QPoint p(s->width() / 2, s->height() / 2);
    // Sent at the slider's centre with a vertical delta; 120 is one standard wheel notch.
    QWheelEvent rad(p, s->mapToGlobal(p), QPoint(), QPoint(0, delta), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(s, &rad);
}

}  // namespace

// A mouse change of a slider by any means (groove click, handle drag, wheel) composes in S2;
// a key changes only the value label.
TEST_F(BrivelFinishFormTest, S2ComposesOnEveryMouseChangeButNotOnKeys) {
    Projekt(tmp.path(), "S2");
    host.imFenster = [&] {
        QSlider* s = form->Track_Finish[0];
        const struct {
            const char* name;
            std::function<void()> tun;
            bool komponiert;
        } faelle[] = {
            {"groove click", [&] { QTest::mouseClick(s, Qt::LeftButton, {}, RinneOben(s)); },
             true},
            {"handle drag",
             [&] {
                 const QPoint mitte = Teil(s, QStyle::SC_SliderHandle).center();
                 QTest::mousePress(s, Qt::LeftButton, {}, mitte);
                 QTest::mouseMove(s, mitte + QPoint(s->width() / 4, 0));
                 QTest::mouseRelease(s, Qt::LeftButton, {}, mitte + QPoint(s->width() / 4, 0));
             },
             true},
            {"wheel", [&] { Rad(s, 120); }, true},
            {"key", [&] { QTest::keyClick(s, Qt::Key_Right); }, false},
        };
        for (const auto& f : faelle) {
            SCOPED_TRACE(f.name);
            // Each case starts at 50 so the change and the composition count are measured from the
            // same place.
            s->setValue(50);
            const int vorher = form->kompositionen();
            f.tun();
            form->warteAufJob();
            EXPECT_NE(s->value(), 50);
            // The value label follows every kind of change, keys included.
            EXPECT_EQ(form->Label_Finish[0]->text(), QString::number(s->value()));
            EXPECT_EQ(form->kompositionen(), vorher + (f.komponiert ? 1 : 0));
            if (f.komponiert) {
                EXPECT_TRUE(Gleich(ReworkDaten.View.IEBitmap(), Erwartet()));
            }
        }
        s->setValue(50);
        QTest::mouseClick(s, Qt::LeftButton, {}, RinneOben(s));
        // From 50 a click near the upper end of the groove moves one step of 5, to 55.
        EXPECT_EQ(s->value(), 55);  // a groove click moves by the tick step
        form->warteAufJob();
        // The brightness slider too.
        const int vorher = form->kompositionen();
        QTest::mouseClick(form->Track_FinishBrightness, Qt::LeftButton, {},
                          RinneOben(form->Track_FinishBrightness));
        form->warteAufJob();
        EXPECT_EQ(form->kompositionen(), vorher + 1);
        EXPECT_TRUE(Gleich(ReworkDaten.View.IEBitmap(), Erwartet()));
    };
    ReworkS2(tmp.path().string(), false);
}

// In P1 a press anywhere on a slider stops Timer_P1 and its release (or a wheel change)
// restarts it with the slider's delay; a key does not start it.
TEST_F(BrivelFinishFormTest, P1GrooveClicksAndWheelRestartTheTimer) {
    Projekt(tmp.path(), "P1");
    host.imFenster = [&] {
        QTimer* t = form->Timer_P1;
        const struct {
            const char* name;
            QSlider* s;
            bool rad;
            int ms;
        } faelle[] = {
            {"band groove", form->Track_Finish[3], false, 1500},
            {"band wheel", form->Track_Finish[5], true, 1500},
            {"brightness groove", form->Track_FinishBrightness, false, 500},
            {"contrast wheel", form->Track_FinishKontrast, true, 500},
        };
        for (const auto& f : faelle) {
            SCOPED_TRACE(f.name);
            form->FinishMouseDown();
            if (f.rad) {
                Rad(f.s, -120);
            } else {
                // A release on another slider first starts the timer, so the press that follows is
                // seen to stop it.
                form->FinishMouseUp(form->Track_Finish[0]);
                QTest::mousePress(f.s, Qt::LeftButton, {}, RinneOben(f.s));
                EXPECT_FALSE(t->isActive());
                QTest::mouseRelease(f.s, Qt::LeftButton, {}, RinneOben(f.s));
            }
            // Each slider is expected to start at 50, so a change of value shows the input took
            // effect.
            EXPECT_NE(f.s->value(), 50);
            EXPECT_TRUE(t->isActive());
            EXPECT_EQ(t->interval(), f.ms);
        }
        form->FinishMouseDown();
        QTest::keyClick(form->Track_Finish[2], Qt::Key_Left);
        // A left key lowers band 2 from 50 to 49 and updates its label, but the stopped timer
        // stays stopped.
        EXPECT_EQ(form->Label_Finish[2]->text(), "49");
        EXPECT_FALSE(t->isActive());
    };
    ReworkP1(tmp.path().string(), false);
}

// Save as proposes the last chosen name again, in the project folder; a cancel keeps it.
TEST_F(BrivelFinishFormTest, SaveAsProposesTheLastName) {
    Projekt(tmp.path(), "S2");
    fs::create_directories(tmp / "anderswo");
    std::vector<std::pair<std::string, std::string>> vorschlaege;
    // Answers in order: save to another folder, cancel (empty), save to the temp root.
    std::vector<std::string> antworten = {(tmp / "anderswo" / "erste.tif").string(), "",
                                          (tmp / "zweite.png").string()};
    TBrivelFinish_Form::s_dialog = [&](TBrivelFinish_Form::Dialog, const std::string& ordner,
                                       const std::string& name) {
        // Each proposal is recorded and answers are taken in order; once they run out the dialog
        // answers empty, like a cancel.
        vorschlaege.emplace_back(ordner, name);
        const std::string a = antworten.empty() ? "" : antworten.front();
        if (!antworten.empty()) antworten.erase(antworten.begin());
        return a;
    };
    host.imFenster = [&] {
        // The first showing clicks three times; the second showing clicks once more and is offered
        // the last name.
        for (int i = 0; i < 3; ++i) form->Button_RechtsSpeichernUnter1->click();
    };
    ReworkS2(tmp.path().string(), false);
    host.imFenster = [&] { form->Button_RechtsSpeichernUnter1->click(); };
    ReworkS2(tmp.path().string(), false);  // the next showing still knows it
    const std::string projekt = tmp.path().string() + "/brivel/";
    // The proposed folder stays the project folder even after saving elsewhere, and the cancel
    // keeps the name erste.tif.
    const std::vector<std::pair<std::string, std::string>> erwartet = {
        {projekt, ""}, {projekt, "erste.tif"}, {projekt, "erste.tif"}, {projekt, "zweite.png"}};
    EXPECT_EQ(vorschlaege, erwartet);
    EXPECT_TRUE(fs::exists(tmp / "anderswo" / "erste.tif"));
    EXPECT_TRUE(fs::exists(tmp / "zweite.png"));
}

// The opening shows the base as loaded (fitted) while "Composing stacked image" stands above
// the first composition, from files and from memory.
TEST_F(BrivelFinishFormTest, OpeningShowsTheBareBaseWhileComposing) {
    Projekt(tmp.path(), "P1");
    for (const bool p1 : {true, false}) {
        SCOPED_TRACE(p1 ? "P1 from files" : "S2 in memory");
        std::mutex m;
        std::condition_variable cv;
        bool frei = false, gesehen = false;
        // Holds the run just before its first composition for up to 10 s, until the polling timer
        // has looked at the window.
        TBrivelFinish_Form::s_vorKomposition = [&] {
            std::unique_lock<std::mutex> l(m);
            cv.wait_for(l, std::chrono::seconds(10), [&] { return frei; });
        };
        QTimer blick;
        // Polls every 5 ms on the GUI thread, so it sees the window while the hook holds the
        // composition.
        QObject::connect(&blick, &QTimer::timeout, form, [&] {
            // Acts only once, on the first poll that finds the composing message.
            if (frei || form->Label_Info->text() != "Composing stacked image") return;
            gesehen = true;
            EXPECT_TRUE(Gleich(ReworkDaten.View.IEBitmap(), Basis()));
            EXPECT_TRUE(ZeigtAnsicht());
            // During the opening the sliders are disabled and nothing counts as composed.
            EXPECT_FALSE(form->Track_Finish[0]->isEnabled());
            EXPECT_FALSE(form->komponiert());
            {
                std::lock_guard<std::mutex> l(m);
                frei = true;
            }
            cv.notify_all();
        });
        blick.start(5);
        host.imFenster = [&] {
            EXPECT_EQ(form->Label_Info->text(), "");
            EXPECT_TRUE(Gleich(ReworkDaten.View.IEBitmap(), Erwartet()));
            EXPECT_TRUE(ZeigtAnsicht());
        };
        if (p1) {
            ReworkP1(tmp.path().string(), false);
        } else {
            // The in-memory S2 run uses the handed-over base and bands, and the opening must show
            // that same base.
            ReworkDaten.UebergabeS2(Basis(), Band(0), Band(1));
            ReworkS2(tmp.path().string(), true);
        }
        EXPECT_TRUE(gesehen);
        // Cleared within each pass because the hook captures m, cv and frei from this loop body.
        TBrivelFinish_Form::s_vorKomposition = nullptr;
    }
}
