/*
 * Checks the crop selection dialog against small generated image files. Each test loads a file
 * with AuswahlVorbereiten, shows the form, and then acts on it through its buttons, arrow keys or
 * mouse drags on the view's viewport. After each step it reads back the selection edges, sizes and
 * labels. The dialog's result tells the two endings apart: 1 when the selection is accepted and 2
 * when the form is closed or the file cannot be read.
 */
#include "windows/MonoForm_Form.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "imaging/ui/ImageView.h"
#include "windows/ViewerTestSupport.h"

using namespace viewer_test;

namespace {

// Drags with the left button from a to b on the view.
void ziehen(TMonoForm_Form& m, QPoint a, QPoint b) {
    // Mouse events go to the viewport, not to the view itself, because the view is a scroll area
    // and its viewport is the widget that receives them.
    QWidget* vp = m.View->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, a);
    // A hand-built move event is used so that its buttons field has the left button held between
    // press and release, and the view sees a drag rather than a hover.
    QMouseEvent move(QEvent::MouseMove, b, vp->mapToGlobal(b), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, b);
}

// Compares all four selection edges, in image pixel units with inclusive right and bottom, and
// tags each failure with the step name.
void erwarte(const TMonoForm_Form& m, int l, int o, int r, int u, const char* was) {
    EXPECT_EQ(m.getSelLinks(), l) << was;
    EXPECT_EQ(m.getSelOben(), o) << was;
    EXPECT_EQ(m.getSelRechts(), r) << was;
    EXPECT_EQ(m.getSelUnten(), u) << was;
}

}  // namespace

TEST(MonoForm, InitialSelectionStepsAnd16To9CutAtTheBorders) {
    brivel_test::TempDir dir;
    const std::string datei = schreibe(dir / "b.png", muster(64, 40, ie8g, 5));
    TMonoForm_Form m;
    m.AuswahlVorbereiten(datei);
    m.show();
    // The first selection covers the whole 64 x 40 image, so right and bottom are width and height
    // minus one.
    EXPECT_EQ(m.getSelBreite(), 64);
    EXPECT_EQ(m.getSelHoehe(), 40);
    EXPECT_EQ(m.getSelRechts(), 63);
    EXPECT_EQ(m.getSelUnten(), 39);
    EXPECT_EQ(m.Label_Breite->text(), "64");

    // Each step clicks one button and gives the size the selection must have afterwards; the steps
    // run in order, so each starts from the result of the one before.
    struct Schritt {
        const char* was;
        QToolButton* knopf;
        int breite, hoehe;
    } schritte[] = {
        {"Height to 16:9 of width 64", m.SpeedButton_Hoeheauf16_9, 64, 36},
        {"width down", m.Spin_SelBreiteDown, 63, 36},
        {"width up", m.Spin_SelBreiteUp, 64, 36},
        {"width up at the right border", m.Spin_SelBreiteUp, 64, 36},
        {"height up", m.Spin_SelHoeheUp, 64, 37},
        {"height down", m.Spin_SelHoeheDown, 64, 36},
        {"Width to 16:9 cut at the border", m.SpeedButton_Breiteauf16_9, 64, 36},
    };
    for (const Schritt& s : schritte) {
        s.knopf->click();
        EXPECT_EQ(m.getSelBreite(), s.breite) << s.was;
        EXPECT_EQ(m.getSelHoehe(), s.hoehe) << s.was;
        EXPECT_EQ(m.Label_Hoehe->text(), QString::number(s.hoehe)) << s.was;
    }
    // Height up at the bottom edge stays inside.
    for (int i = 0; i < 6; ++i) m.Spin_SelHoeheUp->click();
    // From height 36 and top 0, six clicks would reach bottom 41, but bottom stays at the image's
    // last row, 39.
    EXPECT_EQ(m.getSelUnten(), 39);
    // Down to one column: the selection keeps it; 16:9 of width 1 keeps one row.
    for (int i = 0; i < 70; ++i) m.Spin_SelBreiteDown->click();
    // Seventy clicks down from 64 would go below zero, but the width stops at one column.
    EXPECT_EQ(m.getSelBreite(), 1);
    m.SpeedButton_Hoeheauf16_9->click();
    // 16:9 of width 1 gives 9/16 of a row, and the height is kept at one row rather than zero.
    EXPECT_EQ(m.getSelHoehe(), 1);
    // The arrow keys move the selection inside the image.
    QTest::keyClick(m.View, Qt::Key_Right);
    EXPECT_EQ(m.getSelLinks(), 1);
    QTest::keyClick(m.View, Qt::Key_Up);
    // The selection already touches the top edge, so Up leaves top at 0.
    EXPECT_EQ(m.getSelOben(), 0);
    m.SpeedButton_uebernehmen->click();
    EXPECT_EQ(m.result(), 1);
    EXPECT_FALSE(m.Ansicht().HasImage());  // the close releases the image
}

TEST(MonoForm, DrawingWithTheMouseAndClosingCountsAsCancel) {
    brivel_test::TempDir dir;
    const std::string datei = schreibe(dir / "b.png", muster(40, 30, ie24RGB, 5));
    TMonoForm_Form m;
    m.AuswahlVorbereiten(datei);
    m.resize(800, 600);
    m.show();
    QApplication::processEvents();
    const BildAnsicht& a = m.Ansicht();
    // Maps the centre of bitmap pixel (bx, by) to viewport coordinates, so each drag lands inside
    // the intended pixel whatever the zoom.
    auto scr = [&](int bx, int by) {
        return QPoint(static_cast<int>(a.XBmp2Scr(bx + 0.5)),
                      static_cast<int>(a.YBmp2Scr(by + 0.5)));
    };
    // The lower right corner of the whole-image selection pulled in.
    const QPoint ecke(static_cast<int>(a.XBmp2Scr(40)) - 1, static_cast<int>(a.YBmp2Scr(30)) - 1);
    ziehen(m, ecke, scr(14, 9));
    erwarte(m, 0, 0, 14, 9, "resized");
    // The press at (20, 15) lies outside the 0..14 x 0..9 selection, so it starts a new rectangle
    // instead of moving the old one.
    ziehen(m, scr(20, 15), scr(25, 20));
    erwarte(m, 20, 15, 25, 20, "drawn");
    // A press inside the selection moves it by the drag offset: (+8, -1) takes 20,15,25,20 to
    // 28,14,33,19.
    ziehen(m, scr(22, 17), scr(30, 16));
    erwarte(m, 28, 14, 33, 19, "moved");
    // An offset of (+9, +13) would push the selection past 39,29, so it stops at the corner and
    // keeps its 6 x 6 size: 34,24,39,29.
    ziehen(m, scr(30, 16), scr(39, 29));
    erwarte(m, 34, 24, 39, 29, "moved against the corner");
    // Drawing toward negative coordinates is clamped to the image, so the rectangle from (5, 5)
    // ends at the origin and is 6 pixels wide.
    ziehen(m, scr(5, 5), scr(-20, -20));
    erwarte(m, 0, 0, 5, 5, "drawn beyond the border");
    EXPECT_EQ(m.Label_Breite->text(), "6");
    m.close();
    EXPECT_EQ(m.result(), 2);
}

TEST(MonoForm, UnreadableFileGivesAnErrorAndCancel) {
    brivel_test::TempDir dir;
    // Answers the error dialog so that the test does not block, and records its text so the test
    // can check it.
    Antworten antworten;
    TMonoForm_Form m;
    m.AuswahlVorbereiten((dir / "fehlt.jpg").string());
    m.show();
    EXPECT_TRUE(antworten.fehler.contains("fehlt.jpg"));
    // The form closes itself after the load error; this waits up to five seconds for that to
    // happen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m.isVisible(); }, 5000));
    EXPECT_EQ(m.result(), 2);
    EXPECT_EQ(m.getSelBreite(), 0);
    m.SpeedButton_uebernehmenClick();  // an empty selection is never accepted
    EXPECT_EQ(m.result(), 2);
}
