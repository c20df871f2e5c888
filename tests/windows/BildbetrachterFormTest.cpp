/*
 * Tests of the image viewer window TBildbetrachter_Form. They open a list of files and step
 * through it by button and by arrow key, and they check the statistics and size labels against
 * getStat12. They also check undo across tool clicks and steps, an unreadable file, save-as over
 * the next file in the list, the pixel readout, the stored window geometry, and the dropping of a
 * read-ahead image. Fenster gives each test its own empty settings and a 900 x 600 window.
 */
#include "windows/Bildbetrachter_Form.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "imaging/ui/ImageView.h"
#include "windows/BetrachterTeile.h"
#include "windows/ViewerTestSupport.h"

using namespace viewer_test;
namespace fs = std::filesystem;

namespace {

// The statistics labels are reached only by their object names.
QString stat(const TBildbetrachter_Form& v, const char* name) {
    return v.findChild<QLabel*>(name)->text();
}

// The statistics labels equal getStat12 of the file.
void erwarteStatistik(const TBildbetrachter_Form& v, const std::string& datei) {
    TIEBitmap b;
    std::string err;
    ASSERT_TRUE(LoadImageFile(datei, b, err)) << err;
    // The test ties index 0 to Label_rmin, 5 to Label_gmax, 10 to Label_bmed and 11 to Label_hmed.
    const TStat12 s = getStat12(b);
    EXPECT_EQ(stat(v, "Label_rmin"), QString::number(s[0])) << datei;
    EXPECT_EQ(stat(v, "Label_gmax"), QString::number(s[5])) << datei;
    EXPECT_EQ(stat(v, "Label_bmed"), QString::number(s[10])) << datei;
    EXPECT_EQ(stat(v, "Label_hmed"), QString::number(s[11])) << datei;
    // The size label reads "width/height", for example "6/4".
    EXPECT_EQ(v.Label_BreiteHoehe->text(), QString("%1/%2").arg(b.Width()).arg(b.Height()));
}

// Keys go to the image view widget itself, as they would when the user types over the image.
void taste(TBildbetrachter_Form& v, Qt::Key k) { QTest::keyClick(v.View, k); }

struct Fenster {
    // Declared before v, so it is constructed before the window and destroyed after it; the window
    // reads and writes only the temporary settings.
    TempSettings settings;
    TBildbetrachter_Form v;
    Fenster() { v.resize(900, 600); }
    void zeigen() {
        v.show();
        // Arrow keys need the active window; the first test asserts that activation took.
        QApplication::setActiveWindow(&v);
        v.activateWindow();
        QApplication::processEvents();
    }
};

}  // namespace

// Uses three of the seven pcb frames: 001, 004 and 007.
TEST(Bildbetrachter, StepsByButtonsAndKeysThroughThePcbSeriesWithStatistics) {
    const fs::path pcb = brivel_test::dataDir() / "pcb";
    const std::vector<std::string> liste = {(pcb / "pcb_001.jpg").string(),
                                            (pcb / "pcb_004.jpg").string(),
                                            (pcb / "pcb_007.jpg").string()};
    Fenster f;
    TBildbetrachter_Form& v = f.v;
    v.BilderOeffnen(liste);
    f.zeigen();
    ASSERT_EQ(QApplication::activeWindow(), &v);
    erwarteStatistik(v, liste[0]);
    // Recorded to show that stepping leaves the zoom as it was.
    const double zoom = v.Ansicht().Zoom();

    // Next by button, then by key to the end; the last key is consumed without a step.
    v.SpeedButton_NextDatei->click();
    EXPECT_EQ(v.BildIndex, 1);
    erwarteStatistik(v, liste[1]);
    taste(v, Qt::Key_Right);
    EXPECT_EQ(v.BildIndex, 2);
    EXPECT_EQ(v.Label_BildName->text().toStdString(), liste[2]);
    erwarteStatistik(v, liste[2]);
    // At the last file, both the key and the button leave BildIndex at 2.
    taste(v, Qt::Key_Right);
    v.SpeedButton_NextDatei->click();
    EXPECT_EQ(v.BildIndex, 2);
    EXPECT_DOUBLE_EQ(v.Ansicht().Zoom(), zoom);  // a step keeps the zoom

    // Back by key (from the image kept behind) and by button to the start.
    taste(v, Qt::Key_Left);
    EXPECT_EQ(v.BildIndex, 1);
    erwarteStatistik(v, liste[1]);
    v.SpeedButton_PrevDatei->click();
    EXPECT_EQ(v.BildIndex, 0);
    erwarteStatistik(v, liste[0]);
    // At the first file, Left does not step.
    taste(v, Qt::Key_Left);
    EXPECT_EQ(v.BildIndex, 0);

    // Up and Down never scroll the view.
    v.View->setZoom(400);
    const int sy = v.Ansicht().ViewY();
    v.View->setViewXY(100, 100);
    taste(v, Qt::Key_Down);
    taste(v, Qt::Key_Up);
    // The keys must leave ViewY where setViewXY put it, which the test takes as max(sy, 100).
    EXPECT_EQ(v.Ansicht().ViewY(), std::max(sy, 100));
    v.close();
}

TEST(Bildbetrachter, ToolThenStepDisablesUndoAndUndoRestores) {
    brivel_test::TempDir dir;
    const TIEBitmap a = muster(6, 5, ie24RGB, 40), b = muster(6, 5, ie24RGB, 90);
    const std::vector<std::string> liste = {schreibe(dir / "a.png", a), schreibe(dir / "b.png", b)};
    // Both rounds differ only in how the step is made: by button, then by key.
    for (bool perTaste : {false, true}) {
        Fenster f;
        TBildbetrachter_Form& v = f.v;
        v.BilderOeffnen(liste);
        f.zeigen();
        EXPECT_FALSE(v.Button_Rueckgaengig->isEnabled());
        // Two tools make two undo steps, and two undo clicks bring back exactly a and disable the
        // button.
        v.Werkzeuge->Button_vollerKontrast->click();
        v.Werkzeuge->Button_Gauss->click();
        EXPECT_TRUE(v.Button_Rueckgaengig->isEnabled());
        EXPECT_FALSE(gleicheBytes(v.Ansicht().IEBitmap(), a));
        v.Button_Rueckgaengig->click();
        v.Button_Rueckgaengig->click();
        EXPECT_TRUE(gleicheBytes(v.Ansicht().IEBitmap(), a));
        EXPECT_FALSE(v.Button_Rueckgaengig->isEnabled());

        // A tool is applied just before the step, so the step must discard its undo step.
        v.Werkzeuge->Button_SchaerfeAutomatik->click();
        if (perTaste)
            taste(v, Qt::Key_Right);
        else
            v.SpeedButton_NextDatei->click();
        EXPECT_EQ(v.BildIndex, 1);
        EXPECT_FALSE(v.Button_Rueckgaengig->isEnabled()) << perTaste;
        EXPECT_FALSE(v.Ansicht().Undo());  // the previous file's image never comes back
        EXPECT_TRUE(gleicheBytes(v.Ansicht().IEBitmap(), b));
        // The changed first image is read again from its file on the way back.
        v.SpeedButton_PrevDatei->click();
        EXPECT_TRUE(gleicheBytes(v.Ansicht().IEBitmap(), a));
        v.close();
    }
}

TEST(Bildbetrachter, UnreadableFileEmptiesTheViewAndTheNextStepGoesOn) {
    brivel_test::TempDir dir;
    const fs::path pcb = brivel_test::dataDir() / "pcb";
    const TIEBitmap c = muster(4, 4, ie8g, 3);
    // The first file is a truncated copy of pcb_002.jpg, so this test needs the sample data.
    const std::vector<std::string> liste = {abgeschnitten(pcb / "pcb_002.jpg", dir / "kaputt.jpg"),
                                            schreibe(dir / "c.png", c)};
    Antworten antworten;
    antworten.datei = QString::fromStdString((dir / "x.tif").string());
    Fenster f;
    TBildbetrachter_Form& v = f.v;
    v.BilderOeffnen(liste);
    f.zeigen();
    EXPECT_FALSE(v.Ansicht().HasImage());
    EXPECT_TRUE(v.Label_Nachricht->text().contains("kaputt.jpg"));
    // With no image, neither the tool nor save-as to x.tif has any effect: no file and no undo
    // step.
    v.Werkzeuge->Button_vollerKontrast->click();
    v.Button_RechtsSpeichernUnter1->click();
    EXPECT_FALSE(fs::exists(dir / "x.tif"));
    EXPECT_FALSE(v.Button_Rueckgaengig->isEnabled());
    // Stepping on to c.png loads it, clears the error message and fills the pixel format label.
    taste(v, Qt::Key_Right);
    EXPECT_TRUE(gleicheBytes(v.Ansicht().IEBitmap(), c));
    EXPECT_TRUE(v.Label_Nachricht->text().isEmpty());
    EXPECT_EQ(v.Label_PixelFormat->text().isEmpty(), false);
    v.close();
}

TEST(Bildbetrachter, SaveAsAsksAndASaveOverTheNextFileIsShownByTheStep) {
    brivel_test::TempDir dir;
    const TIEBitmap a = muster(5, 4, ie24RGB, 10), b = muster(5, 4, ie24RGB, 120);
    const std::vector<std::string> liste = {schreibe(dir / "a.png", a), schreibe(dir / "b.png", b)};
    Antworten antworten;
    Fenster f;
    TBildbetrachter_Form& v = f.v;
    v.BilderOeffnen(liste);
    f.zeigen();
    // Let the read-ahead of b.png finish, then change the image and save it over b.png.
    v.Werkzeuge->Button_vollerKontrast->click();
    TIEBitmap geaendert;
    geaendert.Assign(v.Ansicht().IEBitmap());
    antworten.datei = QString::fromStdString(liste[1]);
    // The first save-as answers No to the one question asked, so the name label still shows a.png.
    antworten.ja = false;
    v.Button_RechtsSpeichernUnter1->click();
    EXPECT_EQ(antworten.fragen, 1);
    EXPECT_EQ(v.Label_BildName->text().toStdString(), liste[0]);  // No: nothing changed
    antworten.ja = true;
    // Answering Yes saves the changed image over b.png, and the name label switches to it.
    v.Button_RechtsSpeichernUnter1->click();
    EXPECT_EQ(v.Label_BildName->text().toStdString(), liste[1]);
    v.BildIndex = 0;  // the list position is still the first file
    v.SpeedButton_NextDatei->click();
    // The step shows the saved contents, not the b.png read ahead before the save.
    EXPECT_TRUE(gleicheBytes(v.Ansicht().IEBitmap(), geaendert));
    v.close();
}

TEST(Bildbetrachter, ReadoutAndGeometryRoundTrip) {
    brivel_test::TempDir dir;
    TIEBitmap g(4, 4, ie16g);
    // A single bright pixel at (3, 2); it is read back as "60000".
    g.Row<uint16_t>(2)[3] = 60000;
    const std::vector<std::string> liste = {schreibe(dir / "g.tif", g)};
    {
        // No Fenster here: the per-test settings folder from the test entry is shared by v and v2,
        // so v2 sees what v stored.
        TBildbetrachter_Form v;
        v.BilderOeffnen(liste);
        v.show();
        v.View->setZoom(100);
        QApplication::processEvents();
        v.Label_r->setText("keep");
        const BildAnsicht& m = v.Ansicht();
        // The +0.5 maps the centre of bitmap pixel (bx, by), so truncating to int still lands
        // inside that pixel.
        auto scr = [&](int bx, int by) {
            return QPoint(static_cast<int>(m.XBmp2Scr(bx + 0.5)),
                          static_cast<int>(m.YBmp2Scr(by + 0.5)));
        };
        QPoint p = scr(3, 2);
        v.ViewMouseMove(p.x(), p.y());
        EXPECT_EQ(v.Label_h->text(), "60000");
        EXPECT_EQ(v.Label_x->text(), "3");
        EXPECT_EQ(v.Label_r->text(), "keep");  // grey keeps the colour labels
        p = scr(0, 2);
        v.ViewMouseMove(p.x(), p.y());
        EXPECT_TRUE(v.Label_h->text().isEmpty() && v.Label_x->text().isEmpty() &&
                    v.Label_r->text().isEmpty());
        // The window is moved and resized before close, which stores its geometry; v2 is then
        // expected to open at 700 x 500.
        v.move(40, 30);
        v.resize(700, 500);
        v.close();
    }
    TBildbetrachter_Form v2;
    v2.show();
    EXPECT_EQ(v2.width(), 700);
    EXPECT_EQ(v2.height(), 500);
    v2.close();
}

TEST(Bildbetrachter, ReadAheadIsDroppedWhenTheFileChangedMeanwhile) {
    brivel_test::TempDir dir;
    const TIEBitmap a = muster(5, 4, ie24RGB, 10), b = muster(5, 4, ie24RGB, 120);
    const TIEBitmap neu = muster(6, 4, ie24RGB, 200);
    const std::vector<std::string> liste = {schreibe(dir / "a.png", a), schreibe(dir / "b.png", b)};
    Fenster f;
    TBildbetrachter_Form& v = f.v;
    v.BilderOeffnen(liste);
    f.zeigen();
    // Right after opening, the second file is being read ahead.
    EXPECT_EQ(v.Vorrat().VorausDatei(), liste[1]);  // b.png is being read ahead
    // The replacement is 6 x 4 instead of 5 x 4, so the size label proves which image is shown.
    schreibe(liste[1], neu);                        // another program replaces it
    v.SpeedButton_NextDatei->click();
    EXPECT_TRUE(gleicheBytes(v.Ansicht().IEBitmap(), neu));
    EXPECT_EQ(v.Label_BreiteHoehe->text(), "6/4");
    // The first image is kept behind and used for the step back while a.png is unchanged.
    EXPECT_EQ(v.Vorrat().ZurueckDatei(), liste[0]);
    v.SpeedButton_PrevDatei->click();
    EXPECT_TRUE(gleicheBytes(v.Ansicht().IEBitmap(), a));
    v.close();
}
