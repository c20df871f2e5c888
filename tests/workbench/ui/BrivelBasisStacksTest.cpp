// The run frame and the stacking buttons in the real window.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTabWidget>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "foundation/Konstanten.h"
#include "foundation/Protokoll.h"
#include "foundation/Speicherbudget.h"
#include "foundation/TextWriter.h"
#include "imaging/io/BildDatei.h"
#include "imaging/ui/ImageView.h"
#include "stacking/ReworkKern.h"
#include "stacking/Speicherplatz.h"
#include "stacking/ui/BrivelFinish_Form.h"
#include "support/BitmapVergleich.h"
#include "support/KleineDisk.h"
#include "workbench/ui/BasisFormFixture.h"

namespace {

// Fixture for runs started from the window's stack buttons; every test calls start() first, and
// the helpers below use the window it sets up.
class StacksTest : public BasisFormTest {
protected:
    // Shared body of the two log-write failure tests at the end; voll chooses between a series on
    // a filled disk and writes of log.txt made to fail through a hook.
    void logUnschreibbar(bool voll, const brivel_test::KleineDisk* disk);

    // pcb copied to a temporary series folder, opened in the left tree, all images selected.
    fs::path pcbSerie() {
        // Only the .jpg files of the sample set are copied, so anything else in that folder stays
        // out of the series.
        const fs::path pcb = brivel_test::dataDir() / "pcb";
        const fs::path dir = tmp / "pcb";
        fs::create_directories(dir);
        for (const auto& e : fs::directory_iterator(pcb))
            if (e.path().extension() == ".jpg") fs::copy_file(e.path(), dir / e.path().filename());
        openLeft(dir, 7);
        form->alleAuswaehlen();
        return dir;
    }

    // Checks the state every finished run must leave, whether it succeeded, failed or was
    // cancelled: busy flag cleared, each listed panel and the options menu enabled, and no
    // override cursor left on the application. The object name goes into the failure message so a
    // panel that is still disabled can be identified.
    void expectIdle() {
        EXPECT_FALSE(gflag_aktion);
        for (QWidget* w :
             {form->steuerung.panel, form->dateienLinks.panel, form->paneLinks().leiste,
              form->paneRechts().leiste, form->seiteCommander.links})
            EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_TRUE(form->menue.optionen->isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
};

bool gleichePixel(const TIEBitmap& a, const TIEBitmap& b) {
    return brivel_test::BitmapsGleich(a, b);
}

}  // namespace

TEST_F(StacksTest, TheFrameRestoresTheWindowOnEveryWayOut) {
    start();
    const fs::path dir = makeSeries({"a.jpg", "b.jpg", "c.jpg"});
    openLeft(dir, 3);
    LaufArt art;
    art.operation = "stacking";
    // With this set, a successful run is expected to point the right save dialog at the series'
    // brivel folder, as checked below.
    art.saveDialogOrdner = true;

    // Too few images: refused before anything changes.
    selectRows({0});
    // Set by the operation, so the test can tell whether the refused start ever called it.
    bool ran = false;
    EXPECT_FALSE(form->LaufStarten(art, [&](LaufKontext&) { ran = true; }));
    EXPECT_FALSE(ran);
    EXPECT_EQ(form->letzteMeldung, "Not enough files selected");

    // A normal run sees the files, a cleared cancel flag and a locked window.
    selectRows({0, 2});
    // Set before the run on purpose: the frame must clear a cancel request left over from idle
    // time, and the callback reads the flag back into cancel.
    flagb_abbruch = true;  // Esc pressed while idle
    LaufKontext seen;
    bool busy = false, locked = false, cancel = true;
    EXPECT_TRUE(form->LaufStarten(art, [&](LaufKontext& k) {
        seen = k;
        busy = gflag_aktion;
        locked = !form->steuerung.panel->isEnabled() && !form->dateienLinks.panel->isEnabled();
        cancel = flagb_abbruch;
        // Closing must be refused while a run holds the window; the call is made inside the
        // operation because only then is the window busy.
        EXPECT_FALSE(form->close());
    }));
    EXPECT_TRUE(busy);
    EXPECT_TRUE(locked);
    EXPECT_FALSE(cancel);
    // The context lists the selected rows in order, so with rows 0 and 2 selected the second entry
    // is c.jpg.
    ASSERT_EQ(seen.dateien.size(), 2u);
    EXPECT_EQ(fs::path(seen.dateien[1]), dir / "c.jpg");
    EXPECT_EQ(fs::path(seen.ordner), dir);
    EXPECT_EQ(form->oben.info->text().trimmed(), "Operation completed");
    EXPECT_EQ(form->SaveDialogRechts_InitialDir, (dir / "brivel").string() + "/");
    expectIdle();

    // A throwing operation gets the closing steps; the exception ends there, logged and named
    // in the error box, and the run counts as failed.
    for (const bool esc : {true, false}) {
        // Cleared on each pass, so a message left from the previous pass cannot satisfy the check.
        form->letzteMeldung.clear();
        EXPECT_NO_THROW(form->LaufStarten(art, [&](LaufKontext&) {
            flagb_abbruch = esc;
            throw std::runtime_error("stand-in failed");
        }));
        EXPECT_EQ(form->letzteMeldung,
                  "Error occured! Please check the log.\r\n\r\nError: an exception occured "
                  "(stand-in failed)");
        EXPECT_NE(
            ProtokollRichEd().PlainText().find("Error: an exception occured (stand-in failed)"),
            std::string::npos);
        EXPECT_EQ(form->oben.info->text().trimmed(),
                  esc ? "Operation completed (canceled by user)"
                      : "Operation completed with errors - see the log");
        expectIdle();
    }
    // Memory that cannot be had is said so, in one line and in the box.
    ProtokollRichEd().Clear();
    form->letzteMeldung.clear();
    EXPECT_NO_THROW(form->LaufStarten(art, [&](LaufKontext&) {
        flagb_abbruch = false;
        // 1 << 30 is 1073741824 per side, so the request is 2^60 pixels; the expected
        // 1099511627776 MB is 2^40, which matches one byte per pixel at 2^20 bytes per MB. The
        // allocation is expected to fail and the frame to report it.
        TIEBitmap riesig(1 << 30, 1 << 30, ie8g);
    }));
    const std::string zeile =
        "Not enough memory for 1073741824 x 1073741824 pixels (1099511627776 MB)";
    EXPECT_EQ(form->letzteMeldung, "Error occured! Please check the log.\r\n\r\nError: " + zeile);
    const std::string log = ProtokollRichEd().PlainText();
    const size_t p = log.find(zeile);
    EXPECT_NE(p, std::string::npos) << log;
    // Searching again from p + 1 shows that the memory line was logged only once.
    EXPECT_EQ(log.find("Not enough memory", p + 1), std::string::npos);
    // The memory failure must not also come out through the general exception message.
    EXPECT_EQ(log.find("exception occured"), std::string::npos);
    EXPECT_EQ(form->oben.info->text().trimmed(), "Operation completed with errors - see the log");
    expectIdle();
    // ... and the window is usable again.
    ran = false;
    // A plain run after the failures must start again, so nothing left from them keeps the window
    // locked.
    EXPECT_TRUE(form->LaufStarten(art, [&](LaufKontext&) { ran = true; }));
    EXPECT_TRUE(ran);
}

TEST_F(StacksTest, S1FromTheBeginnerPageStacksThePcbSeries) {
    BRIVEL_BEISPIELDATEN_NOETIG();
    start();
    optionen->Check_DateTimeFiles->setChecked(false);
    // The expert boxes are checked only to show that the beginner page ignores them; the alignment
    // flags below must still come out false.
    form->seiteExpert.scaleSE->setChecked(true);
    form->seiteExpert.shift->setChecked(true);
    form->steuerung.seiten->setCurrentIndex(0);
    const fs::path dir = pcbSerie();

    // A timer keeps firing during the run; the progress meter moves.
    int ticks = 0, maxProgress = 0;
    bool closeRefused = false;
    QTimer timer;
    timer.setInterval(20);
    // click() returns only after the run is over, so every tick counted shows that the run kept
    // processing events; the second tick also tries to close the window mid-run.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        maxProgress = std::max(maxProgress, form->oben.meter->value());
        if (ticks == 2) closeRefused = !form->close();
    });
    timer.start();
    form->seiteBeginner.s1->click();
    timer.stop();

    const fs::path result = dir / "brivel" / "Simple1.TIF";
    ASSERT_TRUE(fs::exists(result));
    TIEBitmap file;
    std::string error;
    ASSERT_TRUE(LoadImageFile(result, file, error)) << error;
    EXPECT_EQ(file.Width(), 2048);
    EXPECT_EQ(file.Height(), 1536);
    EXPECT_EQ(file.PixelFormat(), ie24RGB);
    // The saved file and the right view hold the same pixels.
    EXPECT_TRUE(gleichePixel(file, form->ansichtRechts().IEBitmap()));
    EXPECT_FALSE(form->paneRechts().view->displayImage().isNull());

    EXPECT_GT(ticks, 2);
    EXPECT_GT(maxProgress, 0);
    EXPECT_TRUE(closeRefused);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->oben.info->text().trimmed(), "Operation completed");
    EXPECT_EQ(form->SaveDialogRechts_InitialDir, (dir / "brivel").string() + "/");
    EXPECT_EQ(fs::path(form->baumOrdnerLinks()), dir);
    // The beginner page stacks without alignment; the boxes keep their state.
    EXPECT_FALSE(gflag_StackScaleSE);
    EXPECT_FALSE(gflag_StackScaleSI);
    EXPECT_FALSE(gflag_StackShiftSI);
    EXPECT_TRUE(form->seiteExpert.scaleSE->isChecked());
    EXPECT_TRUE(form->seiteExpert.shift->isChecked());
    expectIdle();
}

TEST_F(StacksTest, EscDuringS1LeavesNoResult) {
    BRIVEL_BEISPIELDATEN_NOETIG();
    start();
    optionen->Check_DateTimeFiles->setChecked(false);
    const fs::path dir = pcbSerie();
    form->steuerung.seiten->setCurrentIndex(1);
    // An S1 run and a P1 run from the expert page; each is cancelled and must leave no result
    // file.
    for (const auto& [button, ergebnis] : {std::pair{"Button_FocusS1expert", "Simple1.TIF"},
                                           std::pair{"Button_FocusP1expert", "PyramidEMA.TIF"}}) {
        SCOPED_TRACE(button);
        int ticks = 0;
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            // The Escape key is posted to the left view on the third tick, so it arrives through
            // the event queue during the run, like a key press from the user.
            if (++ticks == 3)
                QCoreApplication::postEvent(
                    form->paneLinks().view,
                    new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        });
        timer.start();
        form->findChild<QAbstractButton*>(button)->click();
        timer.stop();

        // At least three ticks, so the Escape was sent before the run ended.
        EXPECT_GE(ticks, 3);
        EXPECT_FALSE(fs::exists(dir / "brivel" / ergebnis));
        EXPECT_EQ(form->oben.info->text().trimmed(), "Operation completed (canceled by user)");
        // The preview the run leaves is marked, and its run log says it was cancelled.
        EXPECT_TRUE(form->paneRechts().model.HasImage());
        EXPECT_EQ(form->paneRechts().name->text(),
                  "Canceled by user: an unfinished preview, not a result");
        // The run log is read as raw RTF from the project's workingfiles folder; a plain substring
        // search is enough for the cancel line.
        std::ifstream rtf(dir / "brivel" / "workingfiles" / "log.rtf");
        const std::string log{std::istreambuf_iterator<char>(rtf), {}};
        EXPECT_NE(log.find("Run canceled by user"), std::string::npos);
        expectIdle();
    }
}

TEST_F(StacksTest, AFailedStackEndsWithTheErrorBoxAndARedStatusUntilTheNextRun) {
    start();
    optionen->Check_DateTimeFiles->setChecked(false);
    const fs::path dir = tmp / "kaputt";
    fs::create_directories(dir);
    // Five 96 × 80 frames with stripes ((k / 3 + y + 3 * i) % 8) * 30, values 0 to 210; each frame
    // shifts them by three pixels, e.g. byte 0 of row 0 is 0 in frame 0 and 90 in frame 1.
    TIEBitmap b(96, 80, ie24RGB);
    for (int i = 0; i < 5; ++i) {
        for (int y = 0; y < 80; ++y)
            for (int k = 0; k < 3 * 96; ++k)
                b.ScanLine(y)[k] = static_cast<uint8_t>(((k / 3 + y + 3 * i) % 8) * 30);
        std::string fehler;
        ASSERT_TRUE(SaveImageFile(dir / ("f" + std::to_string(i) + ".tif"), b, fehler)) << fehler;
    }
    // f2.tif is then overwritten with a few text bytes, so one file of the series can no longer be
    // read.
    std::ofstream(dir / "f2.tif") << "damaged";
    openLeft(dir, 5);
    const QColor rot(255, 0, 0), ruhe(245, 245, 245);
    // Four buttons on two pages; each must end in the short error box, the failure status and a
    // red status background.
    for (const auto& [button, seite] :
         {std::pair{"Button_FocusS1beginner", 0}, std::pair{"Button_FocusSubStackexpert", 1},
          std::pair{"Button_Averageexpert", 1}, std::pair{"Button_0HDRStack", 0}}) {
        SCOPED_TRACE(button);
        form->alleAuswaehlen();
        form->steuerung.seiten->setCurrentIndex(seite);
        form->letzteMeldung.clear();
        form->findChild<QAbstractButton*>(button)->click();
        EXPECT_EQ(form->letzteMeldung, "Error occured! Please check the log.");
        EXPECT_EQ(form->oben.info->text().trimmed(),
                  "Operation completed with errors - see the log");
        // Red while the failure is shown; the successful run at the end checks that the idle
        // colour returns.
        EXPECT_EQ(form->oben.info->palette().color(QPalette::Window), rot);
        expectIdle();
    }
    // A run that succeeds starts and ends without either.
    TIEBitmap heil;
    heil.Assign(b);
    std::string fehler;
    ASSERT_TRUE(SaveImageFile(dir / "f2.tif", heil, fehler)) << fehler;
    form->alleAuswaehlen();
    form->letzteMeldung.clear();
    form->seiteBeginner.s1->click();
    EXPECT_EQ(form->letzteMeldung, "");
    EXPECT_EQ(form->oben.info->palette().color(QPalette::Window), ruhe);
}

// Over an earlier result the preliminary-result note goes up with the run's own first image:
// a run the memory check refuses leaves that result in the right view unlabelled, also while
// it is being refused.
TEST_F(StacksTest, ARunRefusedForMemoryLeavesTheEarlierResultUnlabelled) {
    start();
    optionen->Check_DateTimeFiles->setChecked(false);
    const fs::path dir = tmp / "serie";
    fs::create_directories(dir);
    TIEBitmap b(96, 80, ie24RGB);
    for (int i = 0; i < 4; ++i) {
        for (int y = 0; y < 80; ++y)
            for (int k = 0; k < 3 * 96; ++k)
                b.ScanLine(y)[k] = static_cast<uint8_t>(((k / 3 + y + 3 * i) % 8) * 30);
        std::string fehler;
        ASSERT_TRUE(SaveImageFile(dir / ("f" + std::to_string(i) + ".tif"), b, fehler)) << fehler;
    }
    openLeft(dir, 4);
    form->alleAuswaehlen();
    form->seiteBeginner.s1->click();
    ASSERT_EQ(form->letzteMeldung, "");
    TIEBitmap frueher;
    // The earlier result is kept to check that refused runs leave the right view untouched.
    frueher.Assign(form->ansichtRechts().IEBitmap());
    ASSERT_FALSE(frueher.IsEmpty());

    // The destructor clears all three hooks even when an ASSERT below leaves the test early, so
    // they cannot carry over into later tests.
    struct Beobachter {
        ~Beobachter() {
            SetSpeicherVerfuegbarLesen({});
            SetSpeicherBedarfBeobachter({});
            setPlatzBedarfBeobachter({});
        }
    } aufraeumen;
    // The right label when the run checks memory, and disk space.
    std::vector<std::string> beiSpeicher, beiPlatz;
    // Each hook records the right label's text at the moment the run checks memory or disk space.
    auto rechtsName = [&] { return form->paneRechts().name->text().toStdString(); };
    SetSpeicherBedarfBeobachter([&](uint64_t) { beiSpeicher.push_back(rechtsName()); });
    setPlatzBedarfBeobachter([&](uint64_t) { beiPlatz.push_back(rechtsName()); });
    // Available memory reads as 1 << 12 (4096) for the refused runs; the normal reading is
    // restored further down.
    SetSpeicherVerfuegbarLesen([] { return uint64_t{1} << 12; });
    for (const auto& [button, seite] :
         {std::pair{"Button_FocusS1beginner", 0}, std::pair{"Button_FocusP1beginner", 0},
          std::pair{"Button_Averageexpert", 1}, std::pair{"Button_FocusSubStackexpert", 1}}) {
        SCOPED_TRACE(button);
        beiSpeicher.clear();
        form->alleAuswaehlen();
        form->steuerung.seiten->setCurrentIndex(seite);
        form->letzteMeldung.clear();
        form->findChild<QAbstractButton*>(button)->click();
        EXPECT_EQ(form->letzteMeldung, "Error occured! Please check the log.");
        // At least one memory check must have happened, or the all-empty loop below would pass
        // over nothing.
        ASSERT_FALSE(beiSpeicher.empty());
        for (const std::string& text : beiSpeicher) EXPECT_EQ(text, "");
        EXPECT_EQ(form->paneRechts().name->text(), "");
        EXPECT_TRUE(gleichePixel(form->ansichtRechts().IEBitmap(), frueher));
        expectIdle();
    }

    // With memory the run shows its own images, and the note goes up over them.
    SetSpeicherVerfuegbarLesen({});
    beiSpeicher.clear();
    form->alleAuswaehlen();
    form->steuerung.seiten->setCurrentIndex(0);
    form->seiteBeginner.s1->click();
    // Exactly one memory check, made while the label was still empty; by the last disk space check
    // the preliminary-result note is up, and it is gone again once the run ends.
    EXPECT_EQ(beiSpeicher, std::vector<std::string>{""});
    ASSERT_FALSE(beiPlatz.empty());
    EXPECT_EQ(beiPlatz.back(), TXT_SYMBOLBILDS);
    EXPECT_EQ(form->paneRechts().name->text(), "");
}

TEST_F(StacksTest, ReworkButtonsReportMissingProjectFilesAndStillLogTheirEnd) {
    start();
    const fs::path dir = makeSeries({"a.jpg", "b.jpg"});
    openLeft(dir, 2);
    // A 4 × 3 48-bit image on the right, so the 24-bit format checked at the end comes from the
    // rework buttons.
    form->ansichtRechts().IEBitmap().Allocate(4, 3, ie48RGB);
    // This series has no project from an earlier stack, so both buttons fail, yet each must still
    // write its start and end lines to the log.
    for (auto [button, art] : {std::pair{"Button_FocusFinishS2expert", "S2"},
                               std::pair{"Button_FocusFinishP1beginner", "P1"}}) {
        form->letzteMeldung.clear();
        form->findChild<QAbstractButton*>(button)->click();
        EXPECT_FALSE(form->letzteMeldung.empty()) << button;
        const std::string log = ProtokollRichEd().PlainText();
        EXPECT_NE(log.find(std::string("Start reworking ") + art + " - memory status: "),
                  std::string::npos);
        EXPECT_NE(log.find(std::string("Reworking ") + art + " complete - memory status: "),
                  std::string::npos);
    }
    // Without the 16-bit option the right view ends in 24-bit.
    EXPECT_EQ(form->ansichtRechts().IEBitmap().PixelFormat(), ie24RGB);
    EXPECT_FALSE(gflag_aktion);
}

TEST_F(StacksTest, SixteenBitSeriesGiveA48BitFileAndFollowTheExpertBoxes) {
    start();
    optionen->Check_DateTimeFiles->setChecked(false);
    const fs::path dir = tmp / "serie16";
    fs::create_directories(dir);
    for (int i = 0; i < 3; ++i) {
        // Each value is ((k / 3 + y + 5 * i) % 16) * 4000 + 1000 * i, at most 15 * 4000 + 2000 =
        // 62000, so it fits in 16 bits; frame i is raised by 1000 * i.
        TIEBitmap b(64, 48, ie48RGB);
        for (int y = 0; y < 48; ++y)
            for (int k = 0; k < 3 * 64; ++k)
                reinterpret_cast<uint16_t*>(b.ScanLine(y))[k] =
                    static_cast<uint16_t>(((k / 3 + y + 5 * i) % 16) * 4000 + 1000 * i);
        std::string fehler;
        ASSERT_TRUE(SaveImageFile(dir / ("f" + std::to_string(i) + ".tif"), b, fehler)) << fehler;
    }
    openLeft(dir, 3);
    form->alleAuswaehlen();
    form->seiteExpert.scaleSE->setChecked(true);
    form->seiteExpert.shift->setChecked(true);
    form->steuerung.seiten->setCurrentIndex(1);
    form->seiteExpert.s1->click();

    TIEBitmap datei;
    std::string fehler;
    ASSERT_TRUE(LoadImageFile(dir / "brivel" / "Simple1.TIF", datei, fehler)) << fehler;
    EXPECT_EQ(datei.PixelFormat(), ie48RGB);
    // The file keeps 48 bits, while the view is reduced to 24 bits because the 16-bit option is
    // still off.
    EXPECT_EQ(form->ansichtRechts().IEBitmap().PixelFormat(), ie24RGB);
    // Scale and shift follow the two checked expert boxes; the other scale flag stays off.
    EXPECT_TRUE(gflag_StackScaleSE);
    EXPECT_FALSE(gflag_StackScaleSI);
    EXPECT_TRUE(gflag_StackShiftSI);
    expectIdle();

    // With "16Bit RGB images" on, the right view keeps 48 bits.
    optionen->Check_16BitRGB->setChecked(true);
    form->alleAuswaehlen();
    form->seiteExpert.s1->click();
    EXPECT_EQ(form->ansichtRechts().IEBitmap().PixelFormat(), ie48RGB);
}

TEST_F(StacksTest, EveryWiredStackButtonLeavesItsResultAndClosingLine) {
    start();
    optionen->Check_DateTimeFiles->setChecked(false);
    struct Fall {
        const char* button;
        int seite;
        const char* ergebnis;
    };
    // S2 and P1 from both pages; each case gets its own folder named after the button, so project
    // files from one case cannot satisfy another.
    for (const Fall& f : {Fall{"Button_FocusS2beginner", 0, "Simple2.TIF"},
                          Fall{"Button_FocusS2expert", 1, "Simple2.TIF"},
                          Fall{"Button_FocusP1beginner", 0, "PyramidEMA.TIF"},
                          Fall{"Button_FocusP1expert", 1, "PyramidEMA.TIF"}}) {
        SCOPED_TRACE(f.button);
        const fs::path dir = tmp / f.button;
        fs::create_directories(dir);
        for (int i = 0; i < 3; ++i) {
            TIEBitmap b(128, 96, ie24RGB);
            for (int y = 0; y < 96; ++y)
                for (int k = 0; k < 3 * 128; ++k)
                    b.ScanLine(y)[k] = static_cast<uint8_t>(((k / 3 + y + 3 * i) % 8) * 30);
            std::string fehler;
            ASSERT_TRUE(SaveImageFile(dir / ("f" + std::to_string(i) + ".tif"), b, fehler))
                << fehler;
        }
        openLeft(dir, 3);
        form->alleAuswaehlen();
        // Shift is checked in every case, so gflag_StackShiftSI shows whether the page reads its
        // boxes.
        form->seiteExpert.shift->setChecked(true);
        form->steuerung.seiten->setCurrentIndex(f.seite);
        form->findChild<QAbstractButton*>(f.button)->click();

        EXPECT_TRUE(fs::exists(dir / "brivel" / f.ergebnis));
        EXPECT_EQ(form->oben.info->text().trimmed(), "Operation completed");
        EXPECT_EQ(form->SaveDialogRechts_InitialDir, (dir / "brivel").string() + "/");
        // The beginner page stacks without alignment, the expert page as its boxes say.
        EXPECT_EQ(gflag_StackShiftSI, f.seite == 1);
        expectIdle();
    }
}

TEST_F(StacksTest, TheSubButtonStacksInRangesWithTheSpinValues) {
    start();
    optionen->Check_DateTimeFiles->setChecked(false);
    const fs::path dir = tmp / "sub";
    fs::create_directories(dir);
    for (int i = 0; i < 9; ++i) {
        TIEBitmap b(64, 48, ie24RGB);
        for (int y = 0; y < 48; ++y)
            for (int k = 0; k < 3 * 64; ++k)
                b.ScanLine(y)[k] = static_cast<uint8_t>(((k / 3 + y + 3 * i) % 8) * 30);
        std::string fehler;
        ASSERT_TRUE(SaveImageFile(dir / ("f" + std::to_string(i) + ".tif"), b, fehler)) << fehler;
    }
    openLeft(dir, 9);
    form->alleAuswaehlen();
    form->steuerung.seiten->setCurrentIndex(1);
    // The spin boxes are found by object name and set through their value property.
    form->findChild<QObject*>("Spin_FocusSubStackSize")->setProperty("value", 5);
    form->findChild<QObject*>("Spin_FocusSubStackOverlap")->setProperty("value", 1);
    form->findChild<QAbstractButton*>("Button_FocusSubStackexpert")->click();

    // 9 files in ranges of 5 overlapping by 1: 0..4 and 4..8.
    const fs::path projekt = dir / "brivel";
    EXPECT_TRUE(fs::exists(projekt / "Substacks" / "substack000.tif"));
    EXPECT_TRUE(fs::exists(projekt / "Substacks" / "substack001.tif"));
    // A third range would start at file 8 and hold only that one file; the run makes none.
    EXPECT_FALSE(fs::exists(projekt / "Substacks" / "substack002.tif"));
    EXPECT_TRUE(fs::exists(projekt / "Simple2.TIF"));
    EXPECT_TRUE(fs::exists(projekt / "workingfiles" / "PyramidSUDiffSS2.tif"));
    EXPECT_EQ(form->oben.info->text().trimmed(), "Operation completed");
    // The double space is part of the expected log line.
    EXPECT_NE(ProtokollRichEd().PlainText().find("substack done;  Duration: "), std::string::npos);
    EXPECT_EQ(form->SaveDialogRechts_InitialDir, projekt.string() + "/");
    expectIdle();
}

// ---------------------------------------------------------------------------------------------
// The rework buttons on a project the window's own stack buttons made.

namespace {

// Three small frames whose pattern moves a little from frame to frame.
void kleineSerie(const fs::path& dir) {
    // Writes f0.tif to f2.tif, each 64 × 48, with the stripe pattern shifted three pixels per
    // frame.
    fs::create_directories(dir);
    for (int i = 0; i < 3; ++i) {
        TIEBitmap b(64, 48, ie24RGB);
        for (int y = 0; y < 48; ++y)
            for (int k = 0; k < 3 * 64; ++k)
                b.ScanLine(y)[k] = static_cast<uint8_t>(((k / 3 + y + 3 * i) % 8) * 30);
        std::string fehler;
        ASSERT_TRUE(SaveImageFile(dir / ("f" + std::to_string(i) + ".tif"), b, fehler)) << fehler;
    }
}

}  // namespace

TEST_F(StacksTest, ReworkButtonsOpenTheWindowOnTheProjectAndTakeItsImage) {
    start();
    optionen->Check_DateTimeFiles->setChecked(false);
    struct Fall {
        const char* stack;
        const char* rework;
        const char* art;
        bool bit16;
    };
    // The S2 case opens the rework window from the beginner page's button and the P1 case from the
    // expert page's; only the P1 case turns 16-bit images on.
    for (const Fall& f : {Fall{"Button_FocusS2expert", "Button_FocusFinishS2beginner", "S2", false},
                          Fall{"Button_FocusP1expert", "Button_FocusFinishP1expert", "P1", true}}) {
        SCOPED_TRACE(f.art);
        optionen->Check_16BitRGB->setChecked(f.bit16);
        const fs::path dir = tmp / f.art;
        kleineSerie(dir);
        openLeft(dir, 3);
        form->alleAuswaehlen();
        form->steuerung.seiten->setCurrentIndex(1);
        // No rework window yet: the stack only writes its project.
        form->findChild<QAbstractButton*>(f.stack)->click();
        ASSERT_TRUE(fs::is_directory(dir / "brivel" / "workingfiles"));

        // Registered through the global pointer so that the rework button finds this window; the
        // pointer is cleared after the run, before the window is destroyed at the end of the pass.
        auto finish = std::make_unique<TBrivelFinish_Form>();
        BrivelFinish_Form = finish.get();
        // Something else on the right, so that the hand-back shows.
        form->ansichtRechts().IEBitmap().Allocate(5, 4, ie48RGB);
        form->letzteMeldung.clear();

        // The window is modal: a timer waits for its first composition, notes what it shows
        // and closes it.
        bool gezeigt = false, s2Modus = false, p1Modus = false;
        std::string ordner;
        int ticks = 0;
        QTimer timer;
        timer.setInterval(10);
        // At 10 ms per tick the timer waits up to 2000 ticks, about 20 seconds, for the first
        // composition, then waits for the running job, records which controls are visible and
        // closes the modal window, which lets click() return.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (!finish->isVisible()) return;
            if (!finish->komponiert() && ++ticks < 2000) return;
            finish->warteAufJob();
            gezeigt = finish->komponiert();
            s2Modus = finish->Label_S2->isVisible();
            p1Modus = finish->Track_Finish[6]->isVisible();
            ordner = finish->Label_Ordner->text().toStdString();
            finish->close();
        });
        // Only log text after this point is searched, so the lines from the previous case cannot
        // be found instead.
        const size_t logVorher = ProtokollRichEd().PlainText().size();
        timer.start();
        form->findChild<QAbstractButton*>(f.rework)->click();
        timer.stop();
        BrivelFinish_Form = nullptr;

        EXPECT_TRUE(gezeigt);
        const bool p1 = std::string(f.art) == "P1";
        EXPECT_EQ(s2Modus, !p1);
        EXPECT_EQ(p1Modus, p1);
        EXPECT_EQ(ordner, (dir / "brivel").string() + "/");
        EXPECT_EQ(form->letzteMeldung, "");
        EXPECT_FALSE(finish->isVisible());

        const std::string log = ProtokollRichEd().PlainText().substr(logVorher);
        const size_t anfang =
            log.find(std::string("Start reworking ") + f.art + " - memory status: ");
        const size_t ende =
            log.find(std::string("Reworking ") + f.art + " complete - memory status: ");
        EXPECT_NE(anfang, std::string::npos);
        EXPECT_NE(ende, std::string::npos);
        // The start line must come before the end line.
        EXPECT_LT(anfang, ende);

        // The right view holds the window's image, in 24 bits unless 16-bit images are on.
        TIEBitmap erwartet;
        // The window's own view holds the 64 × 48 composition in 48 bits; the copy is reduced to
        // 24 bits when the option is off, to match what the right view should hold.
        erwartet.Assign(ReworkDaten.View.IEBitmap());
        ASSERT_EQ(erwartet.Width(), 64);
        ASSERT_EQ(erwartet.Height(), 48);
        ASSERT_EQ(erwartet.PixelFormat(), ie48RGB);
        if (!f.bit16) erwartet.SetPixelFormat(ie24RGB);
        const TIEBitmap& rechts = form->ansichtRechts().IEBitmap();
        EXPECT_EQ(rechts.PixelFormat(), f.bit16 ? ie48RGB : ie24RGB);
        EXPECT_TRUE(gleichePixel(rechts, erwartet));
        EXPECT_FALSE(gflag_aktion);
    }
}

// A run log that cannot be written (the series on a full disk, or a write the system refuses)
// fails the run in the window like any other failure: the program goes on. voll: the series
// lies on the full disk `disk`, else the system refuses the writes of log.txt.
void StacksTest::logUnschreibbar(bool voll, const brivel_test::KleineDisk* disk) {
    start();
    optionen->Check_DateTimeFiles->setChecked(false);
    brivel_test::TempDir normal;
    // Either the series lies on the small disk, or in an ordinary temporary folder while the hook
    // fails the writes.
    const fs::path dir = (voll ? disk->path() : normal.path()) / "serie";
    fs::create_directories(dir);
    TIEBitmap b(48, 40, ie24RGB);
    for (int i = 0; i < 3; ++i) {
        for (int y = 0; y < 40; ++y)
            for (int k = 0; k < 3 * 48; ++k)
                b.ScanLine(y)[k] = static_cast<uint8_t>(((k / 3 + y + 3 * i) % 8) * 30);
        std::string fehler;
        ASSERT_TRUE(SaveImageFile(dir / ("f" + std::to_string(i) + ".tif"), b, fehler));
    }
    openLeft(dir, 3);
    // The disk is filled only after the series has been written and opened, so only the run's own
    // writes fail.
    if (voll)
        disk->Fuellen();
    else
        TextWriter::SchreibfehlerEinspeisen(
            [](const fs::path& p) { return p.filename() == "log.txt" ? EIO : 0; });
    for (const auto& [button, seite] :
         {std::pair{"Button_FocusS1beginner", 0}, std::pair{"Button_FocusP1beginner", 0},
          std::pair{"Button_Averageexpert", 1}, std::pair{"Button_0HDRStack", 0}}) {
        SCOPED_TRACE(button);
        form->alleAuswaehlen();
        form->steuerung.seiten->setCurrentIndex(seite);
        form->letzteMeldung.clear();
        // The click must not throw out to the test; the failure has to end inside the window.
        EXPECT_NO_THROW(form->findChild<QAbstractButton*>(button)->click());
        EXPECT_EQ(form->letzteMeldung, "Error occured! Please check the log.");
        EXPECT_EQ(form->oben.info->text().trimmed(),
                  "Operation completed with errors - see the log");
        // The log names log.txt followed by an opening parenthesis.
        EXPECT_NE(ProtokollRichEd().PlainText().find("log.txt ("), std::string::npos);
        expectIdle();
    }
    // An empty function removes the hook for later tests.
    TextWriter::SchreibfehlerEinspeisen({});
}

TEST_F(StacksTest, AStackButtonOnAFullDiskEndsWithTheErrorBoxNotTheProgram) {
    // Size argument 2 << 20, i.e. 2097152; when the disk cannot be set up the test is skipped with
    // the reason the helper gives.
    brivel_test::KleineDisk disk(2 << 20);
    if (!disk.ok()) GTEST_SKIP() << disk.grund();
    logUnschreibbar(true, &disk);
}

TEST_F(StacksTest, AStackButtonWhoseLogWriteIsRefusedEndsWithTheErrorBox) {
    logUnschreibbar(false, nullptr);
}
