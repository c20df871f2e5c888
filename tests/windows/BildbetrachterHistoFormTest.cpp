/*
 * Tests of TBildbetrachterHisto_Form, a viewer with a histogram. They check the histogram counts
 * shown on a click for 24-bit, 8-bit grey and 48-bit images, and the pixel readout. They also
 * check that the histogram is computed once per image version, tool undo, the clipboard round
 * trip, an edited EXIF field written by save-as, stored geometry, and a tool column that scrolls
 * on a low window. Images come from BildSetzen or BildLaden, and the tests drive the window
 * through its public widgets.
 */
#include "windows/BildbetrachterHisto_Form.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <vector>

#include "imaging/io/BildMetadaten.h"
#include "imaging/ui/ImageView.h"
#include "windows/BetrachterTeile.h"
#include "windows/HistogramBox.h"
#include "windows/ViewerTestSupport.h"

using namespace viewer_test;

namespace {

// The centre of bitmap pixel (bx, by) in screen coordinates; the +0.5 keeps the truncated point
// inside the pixel.
QPoint bildpunkt(const BildAnsicht& m, int bx, int by) {
    return QPoint(static_cast<int>(m.XBmp2Scr(bx + 0.5)), static_cast<int>(m.YBmp2Scr(by + 0.5)));
}

// Clicks the histogram box at the value v.
void klickWert(HistogramBox* box, int v) {
    // The box is scanned left to right for the first x whose value is v, and clicked halfway down.
    // If no x maps to v, the test fails.
    for (int x = 0; x < box->width(); ++x)
        if (box->wertBei(x) == v) {
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(x, box->height() / 2));
            return;
        }
    FAIL() << "no x for " << v;
}

// Items are matched by the tooltip of column 0, which holds the full key such as
// "Exif.Image.Artist". The iterator visits nested items too.
QTreeWidgetItem* eintrag(QTreeWidget* t, const QString& key) {
    for (QTreeWidgetItemIterator it(t); *it; ++it)
        if ((*it)->toolTip(0) == key) return *it;
    return nullptr;
}

}  // namespace

TEST(BildbetrachterHisto, HistogramLabelsAndReadoutsByFormat) {
    TBildbetrachterHisto_Form w;
    // 24-bit: 4 x 4 with 3 pixels of red 200 (grey 22), the rest black.
    TIEBitmap c(4, 4, ie24RGB);
    // In rows 1 to 3, byte 2 of pixel 2 is red, because ie24RGB holds blue first.
    for (int i = 0; i < 3; ++i) c.ScanLine(i + 1)[3 * 2 + 2] = 200;
    w.BildSetzen(c, {}, "");
    w.show();
    QApplication::processEvents();
    klickWert(w.HistogramBox1, 200);
    EXPECT_EQ(w.Label_HistoChannel->text(), "200");
    EXPECT_EQ(w.Label_Histor->text(), "3");
    EXPECT_EQ(w.Label_Histog->text(), "0");
    // For value 0, the red count is 16 - 3 = 13. The grey count is also 13, because the red pixels
    // have grey 22.
    klickWert(w.HistogramBox1, 0);
    EXPECT_EQ(w.Label_Histor->text(), "13");
    EXPECT_EQ(w.Label_Histograu->text(), "13");

    // 8-bit grey: only the grey count; the readout empties r, g and b.
    TIEBitmap g(4, 4, ie8g);
    g.ScanLine(2)[1] = 77;
    w.BildSetzen(g, {}, "");
    // Set beforehand so the test can see the grey histogram click empty it.
    w.Label_Histor->setText("x");
    klickWert(w.HistogramBox1, 77);
    EXPECT_TRUE(w.Label_Histor->text().isEmpty());
    EXPECT_EQ(w.Label_Histograu->text(), "1");
    w.View->setZoom(100);
    w.Label_r->setText("x");
    QPoint p = bildpunkt(w.Ansicht(), 1, 2);
    w.ViewMouseMove(p.x(), p.y());
    EXPECT_EQ(w.Label_h->text(), "77");
    EXPECT_TRUE(w.Label_r->text().isEmpty());

    // 48-bit: 16-bit samples and the grey value with blue weighted 30.
    TIEBitmap d(4, 4, ie48RGB);
    // Pixel (2, 3), its samples in R, G, B order as the test writes them.
    uint16_t* s = d.Row<uint16_t>(3) + 3 * 2;
    s[0] = 1000;   // R
    s[1] = 2000;   // G
    s[2] = 60000;  // B
    w.BildSetzen(d, {}, "");
    w.View->setZoom(100);
    p = bildpunkt(w.Ansicht(), 2, 3);
    w.ViewMouseMove(p.x(), p.y());
    EXPECT_EQ(w.Label_r->text(), "1000");
    EXPECT_EQ(w.Label_b->text(), "60000");
    // (30*60000 + 59*2000 + 11*1000) / 100 = 1929000 / 100 = 19290.
    EXPECT_EQ(w.Label_h->text(), QString::number((30 * 60000 + 59 * 2000 + 11 * 1000) / 100));
    EXPECT_EQ(w.Label_PixelFormat->text().isEmpty(), false);
    p = bildpunkt(w.Ansicht(), 2, 0);
    w.ViewMouseMove(p.x(), p.y());
    EXPECT_TRUE(w.Label_x->text().isEmpty() && w.Label_h->text().isEmpty());
    w.close();
}

TEST(BildbetrachterHisto, ToolsUndoAndHistogramOncePerVersion) {
    TBildbetrachterHisto_Form w;
    const TIEBitmap a = muster(6, 5, ie24RGB, 30);
    w.BildSetzen(a, {}, "");
    w.show();
    QApplication::processEvents();
    // The count after the first show is the baseline for what follows.
    const int n = w.Berechnungen();
    // Repaints, activation and clicks compute nothing again.
    w.View->viewport()->repaint();
    QApplication::setActiveWindow(&w);
    QApplication::processEvents();
    klickWert(w.HistogramBox1, 50);
    w.Check_Clipped->click();
    EXPECT_EQ(w.Berechnungen(), n);

    // Each of the two changes is one new image version, hence n + 2.
    w.Werkzeuge->Button_Brillianzautomatik->click();
    w.Button_zu8g->click();
    EXPECT_EQ(w.Ansicht().IEBitmap().PixelFormat(), ie8g);
    EXPECT_EQ(w.Berechnungen(), n + 2);
    EXPECT_TRUE(w.Button_Rueckgaengig->isEnabled());
    // Two undo steps return to the 24-bit image a, with its size 6/5 shown again.
    w.Button_Rueckgaengig->click();
    w.Button_Rueckgaengig->click();
    EXPECT_TRUE(gleicheBytes(w.Ansicht().IEBitmap(), a));
    EXPECT_FALSE(w.Button_Rueckgaengig->isEnabled());
    EXPECT_EQ(w.Label_BreiteHoehe->text(), "6/5");

    // A new image from a caller discards the undo steps of the previous one.
    w.Button_BlauKanal->click();
    w.BildSetzen(muster(3, 3, ie8g, 1), {}, "");
    EXPECT_FALSE(w.Button_Rueckgaengig->isEnabled());
    EXPECT_FALSE(w.Ansicht().CanUndo());
    w.close();
}

TEST(BildbetrachterHisto, ClipboardRoundTripAndEmptyClipboard) {
    Antworten antworten;
    TBildbetrachterHisto_Form w;
    const TIEBitmap a = muster(5, 4, ie48RGB, 11);
    w.BildSetzen(a, {}, "/tmp/x.tif");
    w.show();
    // With an empty clipboard, paste only informs the user and keeps the current file name.
    QApplication::clipboard()->clear();
    w.Button_AusZW->click();
    EXPECT_EQ(antworten.info, "No image to paste");
    EXPECT_EQ(w.Label_BildName->text(), "/tmp/x.tif");
    // The 48-bit image is copied, the view is converted to 24-bit, and paste restores the 48-bit
    // bytes as an undoable change without a file name.
    w.Button_InZW->click();
    w.Button_zu24RGB->click();
    w.Button_AusZW->click();
    EXPECT_TRUE(gleicheBytes(w.Ansicht().IEBitmap(), a));
    EXPECT_TRUE(w.Label_BildName->text().isEmpty());
    EXPECT_TRUE(w.Ansicht().CanUndo());
    w.close();
}

TEST(BildbetrachterHisto, EditedExifFieldIsWrittenBySaveAs) {
    brivel_test::TempDir dir;
    const TIEBitmap a = muster(8, 8, ie24RGB, 50);
    BildMetadaten md;
    md.artist = "Erste";
    md.dateTime = "2024:05:06 07:08:09";
    std::string err;
    const auto quelle = dir / "quelle.jpg";
    // Writes the source JPEG carrying the artist and date that BildLaden will read.
    ASSERT_TRUE(SaveImageFileWithMetadata(quelle, a, md, err)) << err;

    Antworten antworten;
    TBildbetrachterHisto_Form w;
    ASSERT_TRUE(w.BildLaden(quelle.string(), err)) << err;
    w.show();
    EXPECT_EQ(w.Label_datetime->text(), "2024:05:06 07:08:09");
    // The artist item must be editable; column 1 holds its value.
    QTreeWidgetItem* artist = eintrag(w.MetaListView, "Exif.Image.Artist");
    ASSERT_NE(artist, nullptr);
    EXPECT_TRUE(artist->flags() & Qt::ItemIsEditable);
    artist->setText(1, "Zweite");
    antworten.datei = QString::fromStdString((dir / "neu.jpg").string());
    // Save-as writes the edited artist and keeps the unedited date; the name label then shows the
    // new file.
    w.Button_SpeichernUnter1->click();
    EXPECT_EQ(w.Label_BildName->text(), antworten.datei);
    BildMetadaten back;
    ASSERT_TRUE(ReadMetadata(dir / "neu.jpg", back, err)) << err;
    EXPECT_EQ(back.artist, "Zweite");
    EXPECT_EQ(back.dateTime, "2024:05:06 07:08:09");
    // The same to a TIFF, which holds EXIF as well.
    antworten.datei = QString::fromStdString((dir / "neu.tif").string());
    w.Button_SpeichernUnter1->click();
    ASSERT_TRUE(ReadMetadata(dir / "neu.tif", back, err)) << err;
    EXPECT_EQ(back.artist, "Zweite");
    // A blank image is not saved.
    TIEBitmap blank(4, 4, ie8g);
    // After BildSetzen with this 4 x 4 grey bitmap, save-as writes no file.
    w.BildSetzen(blank, {}, "");
    antworten.datei = QString::fromStdString((dir / "blank.tif").string());
    w.Button_SpeichernUnter1->click();
    EXPECT_FALSE(std::filesystem::exists(dir / "blank.tif"));
    w.close();
}

TEST(BildbetrachterHisto, SettingsRoundTripAndOwnKeyWins) {
    TBildbetrachterHisto_Form w;
    HistoEinstellungen e;
    e.x = 20;
    e.y = 30;
    e.breite = 640;
    e.hoehe = 480;
    // gruen is not set here; it comes back true from the e built by default.
    e.darstellung = 0;
    e.rot = false;
    e.grau = true;
    w.SetEinstellungen(e);
    const HistoEinstellungen r = w.Einstellungen();
    EXPECT_EQ(r.breite, 640);
    EXPECT_EQ(r.darstellung, 0);
    EXPECT_FALSE(r.rot);
    EXPECT_TRUE(r.gruen);
    EXPECT_TRUE(r.grau);
    {
        // The window's own settings key, written before the show so it overrides the width from e.
        QSettings s("TALVO", "BildbetrachterHisto");
        s.setValue("FormWidth", 700);
        s.setValue("FormHeight", "kaputt");  // malformed: ignored
    }
    // On show, the stored width 700 wins over 640. The height stays at e's 480, since the stored
    // height is not a number.
    w.BildSetzen(muster(3, 3, ie24RGB, 1), {}, "");
    w.show();
    EXPECT_EQ(w.width(), 700);
    EXPECT_EQ(w.height(), 480);
    // Closing stores the current size under the same keys.
    w.resize(720, 500);
    w.close();
    QSettings s("TALVO", "BildbetrachterHisto");
    EXPECT_EQ(s.value("FormWidth").toInt(), 720);
    EXPECT_EQ(s.value("FormHeight").toInt(), 500);
}

// On a low window the tool column scrolls: none of its buttons or spin boxes is squeezed below
// the height it needs, and the last of them can be scrolled into view.
TEST(BildbetrachterHisto, ALowWindowScrollsTheToolColumnInsteadOfSqueezingIt) {
    TBildbetrachterHisto_Form w;
    w.BildSetzen(TIEBitmap(4, 4, ie24RGB), {}, "");
    // 520 pixels is too low for the whole tool column.
    w.resize(1278, 520);
    w.show();
    QApplication::processEvents();
    QWidget* spalte = w.findChild<QWidget*>("Panel_links");
    ASSERT_NE(spalte, nullptr);
    std::vector<QWidget*> knoepfe;
    for (QWidget* k : spalte->findChildren<QPushButton*>()) knoepfe.push_back(k);
    for (QWidget* k : spalte->findChildren<QSpinBox*>()) knoepfe.push_back(k);
    ASSERT_FALSE(knoepfe.empty());
    for (QWidget* k : knoepfe)
        EXPECT_GE(k->height(), k->minimumSizeHint().height()) << k->objectName().toStdString();
    auto* rolle = w.findChild<QScrollArea*>("Scroll_links");
    ASSERT_NE(rolle, nullptr);
    // A scroll range above 0 means the column is taller than its area, so its last widgets can be
    // scrolled into view.
    EXPECT_GT(rolle->verticalScrollBar()->maximum(), 0);
}
