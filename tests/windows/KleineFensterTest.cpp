// The small viewer, the four-image view and the about window.
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include "foundation/BrivelGlobals.h"
#include "imaging/ui/ImageView.h"
#include "windows/BetrachterTeile.h"
#include "windows/BildbetrachterS_Form.h"
#include "windows/Brivelinfo_Form.h"
#include "windows/VierBild_Form.h"
#include "windows/ViewerTestSupport.h"

using namespace viewer_test;

// Once registered as the https handler, this object records each URL that QDesktopServices passes
// to it instead of opening it. fangen is a slot because setUrlHandler calls it by name.
class UrlFaenger : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void fangen(const QUrl& url) { urls << url; }
};

// A float image shown in the small viewer reports its pixel value in Label_hf. The zoom and scroll
// in place when the window closes come back in a second window. A new file in the open window
// refreshes the labels, and a failed load keeps the current image.
TEST(BildbetrachterS, ZoomAndScrollComeBackAndFloatGoesToHf) {
    brivel_test::TempDir dir;
    TIEBitmap f(600, 450, ie32f);
    // The one pixel at column 30, row 20 gets 0.75, which is the value the mouse move below must
    // read.
    f.Row<float>(20)[30] = 0.75f;
    const std::string datei = schreibe(dir / "f.tif", f);
    std::string err;
    {
        TBildbetrachterS_Form s;
        ASSERT_TRUE(s.DateiZeigen(datei, err)) << err;
        s.resize(700, 500);
        s.show();
        EXPECT_EQ(s.Label_Pixelformat->text().isEmpty(), false);
        EXPECT_EQ(s.Label_Breite->text(), "600");
        s.View->setZoom(250);
        s.View->setViewXY(s.Ansicht().MaxViewX() / 2, s.Ansicht().MaxViewY() / 2);
        s.View->setZoom(100);
        s.View->setViewXY(0, 0);
        // 30.5 and 20.5 are the centre of that pixel in bitmap coordinates. At zoom 100 and view
        // 0,0 they map to a screen point that lies on it.
        const QPoint q(static_cast<int>(s.Ansicht().XBmp2Scr(30.5)),
                       static_cast<int>(s.Ansicht().YBmp2Scr(20.5)));
        // The float value must go only to Label_hf; "keep" shows that Label_h is left alone.
        s.Label_h->setText("keep");
        s.ViewMouseMove(q.x(), q.y());
        EXPECT_EQ(s.Label_hf->text(), "0.75");
        EXPECT_EQ(s.Label_h->text(), "keep");
        // This zoom and the half-way scroll are the state at close, and the settings read below
        // must hold these values.
        s.View->setZoom(250);
        s.View->setViewXY(s.Ansicht().MaxViewX() / 2, s.Ansicht().MaxViewY() / 2);
        s.close();
        EXPECT_FALSE(s.Ansicht().HasImage());
    }
    TBildbetrachterS_Form s2;
    ASSERT_TRUE(s2.DateiZeigen(datei, err));
    s2.show();
    QSettings gespeichert("TALVO", "Ostrafeld");
    EXPECT_DOUBLE_EQ(s2.Ansicht().Zoom(), 250.0);
    EXPECT_EQ(s2.Label_Zoom->text(), "250");
    // Half of the maximal scroll is positive, so a ViewX of 0 would mean the position was not
    // restored.
    EXPECT_GT(s2.Ansicht().ViewX(), 0);
    EXPECT_EQ(s2.Ansicht().ViewX(), gespeichert.value("BildbetrachterS/BetrachterSViewX").toInt());
    EXPECT_EQ(s2.Ansicht().ViewY(), gespeichert.value("BildbetrachterS/BetrachterSViewY").toInt());
    // A new image in the open window refreshes format and size.
    ASSERT_TRUE(s2.DateiZeigen(schreibe(dir / "c.png", muster(7, 5, ie24RGB, 1)), err));
    EXPECT_EQ(s2.Label_Breite->text(), "7");
    EXPECT_EQ(s2.Label_Hoehe->text(), "5");
    // An unreadable file is named and the image stays.
    EXPECT_FALSE(s2.DateiZeigen((dir / "fehlt.png").string(), err));
    EXPECT_TRUE(s2.Label_BildName->text().contains("fehlt.png"));
    EXPECT_EQ(s2.Ansicht().IEBitmap().Width(), 7);
    s2.close();
}

// The four views split the window into quarters within one pixel at two window sizes. Clicks copy
// zoom and scroll between them, contrast stretches one view, and the close stores the width.
TEST(VierBild, EqualQuartersAndSynchronisingClicks) {
    TVierBild_Form v;
    for (int i = 0; i < 4; ++i) v.BildSetzen(i, muster(400, 300, ie24RGB, 10 * i), "b");
    v.show();
    for (QSize s : {QSize(900, 700), QSize(640, 480)}) {
        v.resize(s);
        QApplication::processEvents();
        const QSize a = v.Views[0]->size();
        for (ImageView* w : v.Views) {
            EXPECT_NEAR(w->width(), a.width(), 1);
            EXPECT_NEAR(w->height(), a.height(), 1);
        }
    }
    // A single click syncs from the lower left view; on the others only a double click.
    v.Views[TVierBild_Form::UntenLinks]->setZoom(300);
    v.Views[TVierBild_Form::UntenLinks]->setViewXY(50, 40);
    // A single click on the lower left view copies its zoom of 300 and ViewX of 50 to all four
    // views.
    QTest::mouseClick(v.Views[TVierBild_Form::UntenLinks]->viewport(), Qt::LeftButton);
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(v.Ansicht(i).Zoom(), 300.0) << i;
        EXPECT_EQ(v.Ansicht(i).ViewX(), 50) << i;
    }
    v.Views[TVierBild_Form::ObenRechts]->setZoom(200);
    // On the upper right view a single click copies nothing, so view 0 stays at 300. Only the
    // double click spreads the zoom of 200.
    QTest::mouseClick(v.Views[TVierBild_Form::ObenRechts]->viewport(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(v.Ansicht(0).Zoom(), 300.0);
    QTest::mouseDClick(v.Views[TVierBild_Form::ObenRechts]->viewport(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(v.Ansicht(0).Zoom(), 200.0);

    // Contrast on an empty view does nothing; on an image it stretches it.
    TVierBild_Form leer;
    leer.KontrastierenClick(0);
    EXPECT_FALSE(leer.Ansicht(0).HasImage());
    v.Buttons_Kontrastieren[1]->click();
    // After stretching view 1, the second entry of getStat2 for its bitmap is 255.
    EXPECT_EQ(getStat2(v.Ansicht(1).IEBitmap())[1], 255);
    v.Button_Zoom100->click();
    EXPECT_DOUBLE_EQ(v.Ansicht(3).Zoom(), 100.0);
    v.close();
    QSettings s("TALVO", "Ostrafeld");
    EXPECT_EQ(s.value("VierBild/FormBreite").toInt(), v.width());
}

// Both a hide sent by the program and one marked as spontaneous must store the width. The group is
// removed and synced before each round, so a value left over from a previous round cannot make the
// check pass.
TEST(VierBild, EveryHideStoresThePosition) {
    TempSettings settings;
    TVierBild_Form v;
    v.show();
    QApplication::processEvents();
    QSettings s("TALVO", "Ostrafeld");
    for (bool spontan : {false, true}) {
        s.remove("VierBild");
        s.sync();
        QHideEvent e;
        if (spontan) QSpontaneKeyEvent::setSpontaneous(&e);  // as the window system sends it
        QApplication::sendEvent(&v, &e);
        s.sync();
        EXPECT_EQ(s.value("VierBild/FormBreite").toInt(), v.width()) << "spontaneous " << spontan;
    }
}

// The program path is read from /proc/self/exe into gb_ProgrammName before the form is built, and
// cleared at the end. The version line must read the build version plus ".0". Double clicks on the
// two labels must pass the home and licence pages, in that order, to the URL handler.
TEST(Brivelinfo, VersionLineAndAddresses) {
    char buf[4096];
    // readlink adds no terminating zero; the string is built from its length n instead.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    ASSERT_GT(n, 0);
    gb_ProgrammName.assign(buf, static_cast<size_t>(n));
    UrlFaenger f;
    QDesktopServices::setUrlHandler("https", &f, "fangen");
    TBrivelinfo_Form w;
    w.show();
    EXPECT_EQ(w.Panel_Version->text(), QString("Version ") + BRIVEL_VERSION + ".0");
    QTest::mouseDClick(w.Label_Top, Qt::LeftButton);
    QTest::mouseDClick(w.Label2, Qt::LeftButton);
    ASSERT_EQ(f.urls.size(), 2);
    EXPECT_EQ(f.urls[0].toString(), TBrivelinfo_Form::HomePage);
    EXPECT_EQ(f.urls[1].toString(), TBrivelinfo_Form::LicencePage);
    // The handler is removed before f goes out of scope, so later https requests never reach a
    // destroyed object.
    QDesktopServices::unsetUrlHandler("https");
    w.Button_Close->click();
    EXPECT_FALSE(w.isVisible());
    gb_ProgrammName.clear();
}

#include "KleineFensterTest.moc"
