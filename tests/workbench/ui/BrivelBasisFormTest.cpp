/*
 * Drives the main window through the BasisFormTest fixture. Each test calls start() before
 * touching form or optionen, then sets controls directly or sends synthetic Qt events, and checks
 * widget state, the gb_/gflag_ globals the form writes, and the QSettings group it persists to.
 * Persistence tests change values, call restart() and read them back. File-list tests build a
 * folder with makeSeries and select rows to check getDateiliste and CheckImageCount. Two helpers
 * near the end walk every visible control to check that no ancestor clips it and that it is not
 * narrower than its own text.
 */
#include "workbench/ui/BrivelBasis_Form.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QWheelEvent>

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <functional>

#include "foundation/BrivelGlobals.h"
#include "foundation/Protokoll.h"
#include "imaging/ui/ImageView.h"
#include "support/TestSupport.h"
#include "windows/BrivelOptionen_Form.h"
#include "workbench/Parameter.h"
#include "workbench/ui/BasisFormFixture.h"
#include "workbench/ui/KurzLabel.h"

namespace fs = std::filesystem;

// Start-up must create the command log under tmp/Documents/brivel at once, while log.rtf is only
// checked after close().
TEST_F(BasisFormTest, StartUpCreatesTheLogFoldersAndShowsTheExpertPage) {
    start();
    const fs::path docs = tmp / "Documents" / "brivel";
    EXPECT_TRUE(fs::exists(docs / "Commandlog.txt"));
    EXPECT_EQ(fs::path(gb_CommandLogDateiNameTXT), docs / "Commandlog.txt");
    EXPECT_EQ(fs::path(gb_LogDateiNameRTF), docs / "log.rtf");
    ASSERT_NE(gb_CommandLogDatei, nullptr);
    // Index 1 of the tools stack is the expert page and index 0 the beginner page, as the
    // parameter-copy test shows by switching between them.
    EXPECT_EQ(form->steuerung.seiten->currentIndex(), 1);
    EXPECT_EQ(form->PageControl_BildCommand->currentWidget(), form->seiteBilder.seite);
    EXPECT_TRUE(form->PageControl_BildCommand->isTabVisible(1));
    EXPECT_TRUE(form->seiteBilder.mitte->isVisible());
    EXPECT_FALSE(form->dateienRechts.panel->isVisible());
    // The default command global carries a trailing space after the command text; after a restart,
    // "P1SH" in the combo likewise becomes "P1SH ".
    EXPECT_EQ(gb_defaultCommand, "S2 ");
    // Controls carry the names other parts look for.
    for (const char* name :
         {"Button_FocusS1expert", "Button_Averagebeginner", "Button_SerieScaleSE",
          "Button_AlleHKippen", "Button_mitteMitteln", "Button_rechtsGaussFilter", "CLabel_P1",
          "Button_ProcessAllCommands", "Label_hRechts", "Splitter_Views"})
        EXPECT_NE(form->findChild<QWidget*>(name), nullptr) << name;

    form->close();
    // log.rtf exists only after close(), so this check must follow it.
    EXPECT_TRUE(fs::exists(docs / "log.rtf"));
}

TEST_F(BasisFormTest, SettingsSurviveARestart) {
    start();
    const fs::path series = makeSeries({"a.jpg"});
    fs::create_directories(tmp / "right");
    form->oeffneOrdnerLinks(series.string());
    form->oeffneOrdnerRechts((tmp / "right").string());
    form->seiteExpert.schaerfe->setValue(70);
    form->seiteExpert.entrauschen->setValue(12);  // not stored
    form->seiteExpert.scaleSI->setChecked(true);
    form->seiteExpert.subStackGroesse->setValue(23);
    form->seiteExpert.hdrStruktur->setValue(17);
    form->seiteBilder.kontrastHelligkeit->setValue(-40);
    form->pinselFeld.radius->setValue(120);
    optionen->Edit_Autor->setText(QString::fromUtf8("Jörg"));
    optionen->ComboBox_DefaultCommand->setCurrentText("P1SH");
    optionen->Check_16BitRGB->setChecked(true);
    optionen->Check_AutomaticBackup->setChecked(false);
    optionen->setDateilisteIconsIndex(3);
    optionen->Spin_WallisGrenze->setValue(99);
    form->steuerung.seiten->setCurrentIndex(0);
    // The brush values are written from the brush globals, which follow the radius spinner.
    EXPECT_EQ(gb_Pinselradius, 120);
    // With the radius spinner at 120, the edge global reads 240, twice the radius.
    EXPECT_EQ(gb_Pinselkante, 240);

    // Everything set above must come back from the stored settings when the window is built again.
    restart();
    EXPECT_EQ(form->seiteExpert.schaerfe->value(), 70);
    // One stored sharpness value fills both the expert and the beginner slider.
    EXPECT_EQ(form->seiteBeginner.schaerfe->value(), 70);
    // Denoising was set to 12 but is not stored, so it returns at 0.
    EXPECT_EQ(form->seiteExpert.entrauschen->value(), 0);
    EXPECT_TRUE(form->seiteExpert.scaleSI->isChecked());
    EXPECT_EQ(form->seiteExpert.subStackGroesse->value(), 23);
    EXPECT_EQ(form->seiteExpert.hdrStruktur->value(), 17);
    EXPECT_EQ(form->seiteBilder.kontrastHelligkeit->value(), -40);
    EXPECT_EQ(form->pinselFeld.radius->value(), 120);
    EXPECT_EQ(optionen->Edit_Autor->text(), QString::fromUtf8("Jörg"));
    EXPECT_EQ(optionen->ComboBox_DefaultCommand->currentText(), "P1SH");
    EXPECT_EQ(gb_defaultCommand, "P1SH ");
    EXPECT_TRUE(optionen->Check_16BitRGB->isChecked());
    EXPECT_FALSE(optionen->Check_AutomaticBackup->isChecked());
    EXPECT_EQ(optionen->dateilisteIconsIndex(), 3);
    EXPECT_EQ(optionen->Spin_WallisGrenze->value(), 99);
    EXPECT_EQ(form->steuerung.seiten->currentIndex(), 0);
    EXPECT_EQ(fs::path(form->ordnerLinks()), series);
    EXPECT_EQ(fs::path(form->ordnerRechts()), tmp / "right");

    // Reads the raw store directly: the organisation/application pair and the "Brivler" group the
    // form writes to.
    QSettings s("TALVO", "Ostrafeld");
    s.beginGroup("Brivler");
    // 0 is also what toInt() returns for an absent key, so this asserts that no nonzero brush
    // radius is stored under that key.
    EXPECT_EQ(s.value("StackPinselradius").toInt(), 0);
    // Sharpness 70 is stored under the key "Spin_PHaerte".
    EXPECT_EQ(s.value("Spin_PHaerte").toInt(), 70);
}

TEST_F(BasisFormTest, FirstStartOpensTheProgramFolderAndThePicturesFolder) {
    // The Pictures folder must exist before start() so that the right pane can open it on a first
    // start.
    fs::create_directories(tmp / "Pictures");
    start();
    // No "Samples" folder beside the test program: walked up to the program's folder.
    const fs::path programm = QCoreApplication::applicationDirPath().toStdString();
    struct Seite {
        QTreeView* tree;
        QFileSystemModel* model;
        QLabel* label;
        fs::path erwartet;
    };
    // For each pane, checks the tree's current folder, the path label's "pfad" property, and that
    // the current row lies inside the viewport, meaning it was scrolled into view.
    auto pruefen = [&](const char* wann) {
        for (const Seite& s : {Seite{form->dateienLinks.baum, form->dateienLinks.ordnerModell,
                                     form->dateienLinks.pfad, programm},
                               Seite{form->dateienRechts.baum, form->dateienRechts.ordnerModell,
                                     form->dateienRechts.pfad, tmp / "Pictures"}}) {
            const QModelIndex cur = s.tree->currentIndex();
            ASSERT_TRUE(cur.isValid()) << wann;
            EXPECT_EQ(fs::path(s.model->filePath(cur).toStdString()), s.erwartet) << wann;
            EXPECT_EQ(fs::path(s.label->property("pfad").toString().toStdString()), s.erwartet)
                << wann;
            // A visual rect that intersects the viewport rect means the row can be seen without
            // scrolling.
            EXPECT_TRUE(s.tree->viewport()->rect().intersects(s.tree->visualRect(cur))) << wann;
        }
        EXPECT_EQ(fs::path(form->ordnerLinks()), programm) << wann;
        EXPECT_EQ(fs::path(form->ordnerRechts()), tmp / "Pictures") << wann;
    };
    pruefen("first start");
    // A second start must land on the same two folders, this time from the stored settings.
    restart();
    pruefen("next start");
}

TEST_F(BasisFormTest, MalformedOrVanishedSettingsFallBackToDefaults) {
    fs::create_directories(tmp / "kept");
    {
        QSettings s("TALVO", "Ostrafeld");
        s.beginGroup("Brivler");
        // Each value below has the wrong type or range; start() must fall back to the defaults
        // asserted afterwards.
        s.setValue("Spin_PHaerte", "seventy");
        s.setValue("Check_16BitRGB", "yes");
        // An empty string gives a sub-stack size of 10.
        s.setValue("FocusSubStackSize", "");
        // Page 9 does not exist, so the tools stack opens on index 1.
        s.setValue("PageControl_Werkzeuge", 9);
        // Neither "deleted" nor "deeper" exists, so the left folder is expected to be "kept", the
        // deepest part of the path that does exist.
        s.setValue("gb_aktFolderLinks",
                   QString::fromStdString((tmp / "kept" / "deleted" / "deeper").string()));
        // A string list in place of a number must still leave the window wider than 150.
        s.setValue("BasisFormBreite", QStringList{"1", "2"});
    }
    start();
    EXPECT_EQ(form->seiteExpert.schaerfe->value(), 50);
    EXPECT_FALSE(optionen->Check_16BitRGB->isChecked());
    EXPECT_EQ(form->seiteExpert.subStackGroesse->value(), 10);
    EXPECT_EQ(form->steuerung.seiten->currentIndex(), 1);
    EXPECT_EQ(fs::path(form->ordnerLinks()), tmp / "kept");
    EXPECT_GT(form->width(), 150);
}

TEST_F(BasisFormTest, ParameterCopyFollowsTheShownPage) {
    start();
    form->seiteExpert.schaerfe->setValue(80);
    form->seiteBeginner.schaerfe->setValue(30);
    form->seiteExpert.struktur->setValue(61);
    form->seiteExpert.entrauschen->setValue(7);
    form->seiteExpert.shift->setChecked(true);
    form->seiteExpert.subStackUeberlappung->setValue(5);
    optionen->Check_DateTimeFiles->setChecked(false);
    optionen->Edit_Copyright->setText("(c) me");
    // Copies the current control values into the stack globals; the checks below read them back.
    form->setBrivelParameters();
    EXPECT_EQ(gb_StackSchaerfe, 80);
    EXPECT_EQ(gb_StackStruktur, 61);
    EXPECT_EQ(gb_StackRauschRed, 7);
    EXPECT_TRUE(gflag_StackShiftSI);
    EXPECT_EQ(gb_FocusSubStackOverlap, 5);
    EXPECT_FALSE(gflag_DateTimeFiles);
    EXPECT_EQ(gb_Copyright, "(c) me");

    // Switching to "beginner" carries the expert value over; the copy then reads the beginner
    // slider.
    form->steuerung.seiten->setCurrentIndex(0);
    EXPECT_EQ(form->seiteBeginner.schaerfe->value(), 80);
    form->seiteBeginner.schaerfe->setValue(25);
    form->setBrivelParameters();
    EXPECT_EQ(gb_StackSchaerfe, 25);
    // The beginner page also hides the middle image panel and the second image/command tab.
    EXPECT_FALSE(form->seiteBilder.mitte->isVisible());
    EXPECT_FALSE(form->PageControl_BildCommand->isTabVisible(1));
    // Switching back carries the beginner value 25 over to the expert slider.
    form->steuerung.seiten->setCurrentIndex(1);
    EXPECT_EQ(form->seiteExpert.schaerfe->value(), 25);
}

TEST_F(BasisFormTest, FileListOrderAndImageCount) {
    start();
    const fs::path dir = makeSeries({"a.jpg", "b.TIF", "c.png", "notes.txt", "doc.pdf"});
    // Of the five files, only the three images are expected to be listed; the extension check
    // ignores case, so b.TIF is listed.
    openLeft(dir, 3);
    std::vector<std::string> list;

    selectRows({1});
    // A single selected file fails the count check, and the message says so.
    EXPECT_FALSE(form->CheckImageCount("stacking"));
    EXPECT_EQ(form->letzteMeldung, "Not enough files selected");

    selectRows({0, 1, 2});
    EXPECT_TRUE(form->CheckImageCount("stacking"));
    form->getDateiliste(list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(fs::path(list[0]), dir / "a.jpg");
    EXPECT_EQ(fs::path(list[1]), dir / "b.TIF");
    EXPECT_EQ(fs::path(list[2]), dir / "c.png");

    // Bottom-to-top order reverses the list: c.png comes first and a.jpg last.
    form->steuerung.untenOben->click();
    EXPECT_FALSE(form->steuerung.obenUnten->isChecked());
    form->getDateiliste(list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(fs::path(list[0]), dir / "c.png");
    EXPECT_EQ(fs::path(list[2]), dir / "a.jpg");

    // With no selection, getDateiliste returns an empty list rather than the whole folder.
    form->dateienLinks.liste->clearSelection();
    form->getDateiliste(list);
    EXPECT_TRUE(list.empty());
}

TEST_F(BasisFormTest, SelectionsOverSeveralColumnsCountEachFileOnce) {
    start();
    const fs::path dir = makeSeries({"a.jpg", "b.jpg", "c.jpg"});
    openLeft(dir, 3);
    auto* list = form->dateienLinks.liste;
    QAbstractItemModel* m = list->model();
    const QModelIndex root = list->rootIndex();
    // The file list shows more than one column, so a row can contribute several selected indexes.
    ASSERT_GT(m->columnCount(root), 1);
    std::vector<std::string> files;

    // One file with every column selected is still one file.
    list->selectionModel()->select(
        QItemSelection(m->index(1, 0, root), m->index(1, m->columnCount(root) - 1, root)),
        QItemSelectionModel::ClearAndSelect);
    EXPECT_FALSE(form->CheckImageCount("stacking"));
    form->getDateiliste(files);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(fs::path(files[0]), dir / "b.jpg");

    // The list's own select-all (Ctrl+A) selects all columns.
    list->selectAll();
    EXPECT_TRUE(form->CheckImageCount("stacking"));
    form->getDateiliste(files);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(fs::path(files[2]), dir / "c.jpg");

    // "Select all images".
    list->clearSelection();
    // The "Select all images" button must select the same three files after the list is cleared.
    form->findChild<QToolButton*>("Button_selektierenS")->click();
    EXPECT_EQ(form->anzahlAusgewaehlt(), 3);
    form->getDateiliste(files);
    EXPECT_EQ(files.size(), 3u);
}

TEST_F(BasisFormTest, EscDuringALongOperationSetsTheCancelFlagAndIsConsumed) {
    start();
    // A second window is shown so the Esc key goes to a widget other than the main window.
    QDialog other;
    other.show();
    QCoreApplication::processEvents();
    gflag_aktion = true;
    flagb_abbruch = false;
    // A long operation: steps that process pending events, as the pipelines do.
    for (int step = 0; step < 40 && !flagb_abbruch; ++step) {
        if (step == 3)
            QCoreApplication::postEvent(
                &other, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        form->processMessages();
    }
    EXPECT_TRUE(flagb_abbruch);
    // The other dialog is still visible, so the Esc was consumed before it reached the dialog.
    EXPECT_TRUE(other.isVisible());  // a dialog would have closed on Esc

    // Ctrl: two presses and one release leave it released.
    QWidget* target = form->dateienLinks.liste;
    // gb_ctrldown follows the last event and does not count presses: two presses and one release
    // leave it false.
    for (auto t : {QEvent::KeyPress, QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent e(t, Qt::Key_Control,
                    t == QEvent::KeyRelease ? Qt::NoModifier : Qt::ControlModifier);
        QApplication::sendEvent(target, &e);
        if (t == QEvent::KeyPress) {
            EXPECT_TRUE(gb_ctrldown);
        }
    }
    EXPECT_FALSE(gb_ctrldown);
}

TEST_F(BasisFormTest, ClosingIsRefusedWhileBusy) {
    start();
    gflag_aktion = true;
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    gflag_aktion = false;
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->isVisible());
}

TEST_F(BasisFormTest, EnableGroups) {
    start();
    // Disabling covers the controls, the file panel, both view toolbars, the Commander panel and
    // the options menu, but not the left image view.
    form->disenableControls(false);
    for (QWidget* w : {form->steuerung.panel, form->dateienLinks.panel, form->paneLinks().leiste,
                       form->paneRechts().leiste, form->seiteCommander.links})
        EXPECT_FALSE(w->isEnabled());
    EXPECT_FALSE(form->menue.optionen->isEnabled());
    EXPECT_TRUE(form->paneLinks().view->isEnabled());
    form->disenableControls(true);
    EXPECT_TRUE(form->steuerung.panel->isEnabled());
    EXPECT_TRUE(form->menue.optionen->isEnabled());
}

TEST_F(BasisFormTest, PixelReadoutsUnderTheViews) {
    start();
    form->resize(1400, 900);
    QCoreApplication::processEvents();
    BildAnsicht& links = form->ansichtLinks();
    // A 3 x 3 24-bit image; ScanLine(2) + 3 * 1 addresses pixel x 1 of row 2, three bytes per
    // pixel in the B, G, R order noted below.
    links.IEBitmap().Allocate(3, 3, ie24RGB);
    uint8_t* p = links.IEBitmap().ScanLine(2) + 3 * 1;
    p[0] = 0;    // B
    p[1] = 100;  // G
    p[2] = 200;  // R
    form->repaintView(BrivelHost::Ansicht::Links);
    // At zoom 2000 each image pixel spans many screen pixels, so a screen point maps back to one
    // pixel without ambiguity.
    form->paneLinks().view->setZoom(2000);
    // Adding 0.5 aims at the pixel's centre rather than its corner, e.g. image (1, 2) becomes
    // (1.5, 2.5) before conversion to screen.
    auto scr = [&](double bx, double by) {
        return QPoint(static_cast<int>(links.XBmp2Scr(bx + 0.5)),
                      static_cast<int>(links.YBmp2Scr(by + 0.5)));
    };

    QPoint s = scr(1, 2);
    form->setLinksFarbLabel(s.x(), s.y());
    EXPECT_EQ(form->paneLinks().x->text(), "1");
    EXPECT_EQ(form->paneLinks().y->text(), "2");
    EXPECT_EQ(form->paneLinks().r->text(), "200");
    EXPECT_EQ(form->paneLinks().g->text(), "100");
    EXPECT_EQ(form->paneLinks().b->text(), "0");
    EXPECT_EQ(form->paneLinks().h->text(), "81");

    for (auto [bx, by] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{0, 0}, std::pair{3, 1}}) {
        // Each probe first fills the readouts from (1, 2), so empty labels afterwards show that
        // this position cleared them rather than never filled them.
        form->setLinksFarbLabel(scr(1, 2).x(), scr(1, 2).y());
        s = scr(bx, by);
        form->setLinksFarbLabel(s.x(), s.y());
        for (QLabel* l : {form->paneLinks().x, form->paneLinks().y, form->paneLinks().r,
                          form->paneLinks().g, form->paneLinks().b, form->paneLinks().h})
            EXPECT_TRUE(l->text().isEmpty()) << bx << "," << by;
    }

    // Grey images change only the coordinates.
    form->setLinksFarbLabel(scr(1, 2).x(), scr(1, 2).y());
    links.IEBitmap().Allocate(3, 3, ie8g);
    form->repaintView(BrivelHost::Ansicht::Links);
    s = scr(2, 1);
    form->setLinksFarbLabel(s.x(), s.y());
    EXPECT_EQ(form->paneLinks().x->text(), "2");
    // On the 8-bit grey bitmap, R and H keep the values from the colour pixel while X changes to
    // 2.
    EXPECT_EQ(form->paneLinks().r->text(), "200");
    EXPECT_EQ(form->paneLinks().h->text(), "81");
    EXPECT_EQ(form->paneLinks().format->text().left(8), "Format: ");
    EXPECT_EQ(form->paneLinks().breite->text(), "Width: 3");
}

TEST_F(BasisFormTest, ViewsFollowEachOthersZoomAndPosition) {
    start();
    form->resize(1400, 900);
    QCoreApplication::processEvents();
    for (BildAnsicht* m : {&form->ansichtLinks(), &form->ansichtRechts()}) {
        // Images far larger than the views, so zoom and scroll positions have room to change.
        m->IEBitmap().Allocate(4000, 3000, ie24RGB);
        m->Update();
    }
    form->repaintView(BrivelHost::Ansicht::Links);
    form->repaintView(BrivelHost::Ansicht::Rechts);

    // Zooming the left view sets the right view and its zoom label to the same 250.
    form->paneLinks().view->setZoom(250);
    EXPECT_DOUBLE_EQ(form->ansichtRechts().Zoom(), 250.0);
    EXPECT_EQ(form->paneRechts().zoom->text(), "250");
    form->paneLinks().view->setViewXY(300, 200);
    EXPECT_EQ(form->ansichtRechts().ViewX(), 300);
    EXPECT_EQ(form->ansichtRechts().ViewY(), 200);

    // The mouse wheel on the right view zooms the left one with it.
    QWidget* vp = form->paneRechts().view->viewport();
    // One wheel notch (120) over the right view, sent straight to its viewport.
    QWheelEvent wheel(QPointF(50, 50), vp->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(vp, &wheel);
    EXPECT_NE(form->ansichtRechts().Zoom(), 250.0);
    EXPECT_DOUBLE_EQ(form->ansichtLinks().Zoom(), form->ansichtRechts().Zoom());
    EXPECT_EQ(form->ansichtLinks().ViewX(), form->ansichtRechts().ViewX());
    // The linked update must leave gflag_NoViewChange cleared.
    EXPECT_FALSE(gflag_NoViewChange);

    // Double click on a zoom label: 100 %, then fitted.
    QTest::mouseDClick(form->paneLinks().zoom, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(form->ansichtLinks().Zoom(), 100.0);
    QTest::mouseDClick(form->paneLinks().zoom, Qt::LeftButton);
    EXPECT_NEAR(form->ansichtLinks().Zoom(), form->ansichtLinks().FitZoom(), 1e-9);
    EXPECT_DOUBLE_EQ(form->ansichtRechts().Zoom(), form->ansichtLinks().Zoom());
}

TEST_F(BasisFormTest, LoadingSeriesImagesIntoBothViews) {
    const fs::path pcb = brivel_test::dataDir() / "pcb";
    BRIVEL_BEISPIELDATEN_NOETIG();
    start();
    form->resize(1400, 900);
    QCoreApplication::processEvents();
    // Fit-to-view for the left image is on, so the 2048-pixel-wide image opens below 100 %.
    optionen->CheckBox_linkseinpassen->setChecked(true);
    // The Commander page is shown first so that the test can see loading switch back to the images
    // page.
    form->PageControl_BildCommand->setCurrentWidget(form->seiteCommander.seite);
    ASSERT_TRUE(form->BildLadenLinks((pcb / "pcb_001.jpg").string()));
    EXPECT_EQ(form->PageControl_BildCommand->currentWidget(), form->seiteBilder.seite);
    EXPECT_EQ(form->paneLinks().breite->text(), "Width: 2048");
    EXPECT_EQ(form->paneLinks().hoehe->text(), "Height: 1536");
    EXPECT_EQ(form->ansichtLinks().IEBitmap().PixelFormat(), ie24RGB);
    EXPECT_LT(form->ansichtLinks().Zoom(), 100.0);
    EXPECT_EQ(DateiNameLinks, (pcb / "pcb_001.jpg").string());

    // An undo step saved before loading must be gone afterwards, and the undo button disabled.
    form->ansichtRechts().SaveUndo();
    ASSERT_TRUE(form->BildLadenRechts((pcb / "pcb_007.jpg").string()));
    EXPECT_FALSE(form->ansichtRechts().CanUndo());
    EXPECT_FALSE(form->seiteBilder.rechtsRueckgaengig->isEnabled());
    EXPECT_DOUBLE_EQ(form->ansichtLinks().Zoom(), form->ansichtRechts().Zoom());
    EXPECT_EQ(form->paneRechts().name->text().toStdString(), (pcb / "pcb_007.jpg").string());
    EXPECT_FALSE(form->paneRechts().view->displayImage().isNull());

    // A failed load changes nothing and names the list's selection.
    EXPECT_FALSE(form->BildLadenLinks((tmp / "missing.jpg").string()));
    // rfind with position 0 returning 0 means the message starts with that prefix.
    EXPECT_EQ(form->letzteMeldung.rfind("Could not load image\r\n (", 0), 0u);
    EXPECT_EQ(DateiNameLinks, (pcb / "pcb_001.jpg").string());
    EXPECT_EQ(form->ansichtLinks().IEBitmap().Width(), 2048);
}

namespace {

// The ancestor that cuts w off ("" when w is shown whole or reachable by scrolling: inside
// a scroll area only the directions without a scroll bar must fit).
QString abgeschnitten(const QWidget* w) {
    // Walks up the parents, moving w's rect into each parent's coordinates, and reports the first
    // one that does not contain it.
    QRect r = w->rect();
    const QWidget* c = w;
    while (const QWidget* p = c->parentWidget()) {
        // c->pos() is c's offset inside p, so after this r is in p's coordinates.
        r.translate(c->pos());
        // At the first scroll-area viewport the walk ends: vertical overflow can be scrolled to,
        // and horizontal overflow counts only when the horizontal bar is always off.
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
            area && area->viewport() == p) {
            const bool ohneWaagrecht = area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
            return ohneWaagrecht && r.right() >= p->width() ? area->objectName() : QString();
        }
        // A clipping parent with no object name is reported as "unnamed" so the failure is still
        // non-empty.
        if (!p->rect().contains(r)) return p->objectName().isEmpty() ? "unnamed" : p->objectName();
        // Stops at the top-level window; ancestors beyond it do not clip.
        if (p->isWindow()) break;
        c = p;
    }
    return {};
}

// Every visible control of the window: shown whole (or reachable by scrolling), and buttons
// and spin boxes not squeezed below the size their text needs.
void alleSteuerelementeLesbar(QWidget* fenster, const QString& wo) {
    int geprueft = 0;
    for (QWidget* w : fenster->findChildren<QWidget*>()) {
        const bool bedienbar = qobject_cast<QAbstractButton*>(w) ||
                               qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QSlider*>(w) ||
                               qobject_cast<QComboBox*>(w) || qobject_cast<QProgressBar*>(w);
        // Only visible controls of the listed kinds and labels are checked; containers and other
        // widgets are skipped.
        if (!w->isVisible() || (!bedienbar && !qobject_cast<QLabel*>(w))) continue;
        // Skips widgets that belong to another top-level window, such as popups parented to the
        // form.
        if (w->window() != fenster) continue;
        ++geprueft;
        const QString name =
            w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName();
        EXPECT_EQ(abgeschnitten(w), QString()) << wo.toStdString() << ": " << name.toStdString();
        // Tall size hints are capped at 16, e.g. a hint of 30 only requires a height of 16.
        EXPECT_GE(w->height(), std::min(w->minimumSizeHint().height(), 16))
            << wo.toStdString() << ": " << name.toStdString();
        // The caption or the widest value fits.
        const QFontMetrics fm = w->fontMetrics();
        int text = 0;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            text = fm.horizontalAdvance(b->text());
            // 14 pixels are added for the check or radio indicator next to the caption.
            if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) text += 14;
        }
        if (auto* sb = qobject_cast<QSpinBox*>(w)) {
            auto* edit = sb->findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr);
            // The spin box's edit must hold the wider of its minimum and maximum, e.g. "-100"
            // against "100".
            const int breit = std::max(fm.horizontalAdvance(QString::number(sb->minimum())),
                                       fm.horizontalAdvance(QString::number(sb->maximum())));
            EXPECT_GE(edit->width(), breit) << wo.toStdString() << ": " << name.toStdString();
        }
        EXPECT_LE(text, w->width()) << wo.toStdString() << ": " << name.toStdString();
    }
    // More than 20 checks must run, so a pass that found no controls cannot succeed.
    EXPECT_GT(geprueft, 20) << wo.toStdString();
}

}  // namespace

TEST_F(BasisFormTest, SmallScreensShowEveryControl) {
    start();
    // 1280 x 720 and the 80 % of a 1366 x 768 screen a first start takes there.
    for (QSize groesse : {QSize(1280, 720), QSize(1092, 614)}) {
        form->showNormal();
        form->resize(groesse);
        QCoreApplication::processEvents();
        EXPECT_EQ(form->size(), groesse);
        EXPECT_LE(form->minimumSizeHint().width(), groesse.width());
        for (int werkzeuge : {0, 1})
            for (int seite : {0, 1}) {
                form->steuerung.seiten->setCurrentIndex(werkzeuge);
                // On the beginner page only image tab 0 is used, since tab 1 is hidden there.
                form->PageControl_BildCommand->setCurrentIndex(werkzeuge == 1 ? seite : 0);
                QCoreApplication::processEvents();
                alleSteuerelementeLesbar(form, QString("%1x%2 page %3/%4")
                                                   .arg(groesse.width())
                                                   .arg(groesse.height())
                                                   .arg(werkzeuge)
                                                   .arg(seite));
            }
        // Both views keep a usable image area.
        form->PageControl_BildCommand->setCurrentIndex(0);
        QCoreApplication::processEvents();
        // After all pages have been checked, both image views must keep at least these sizes.
        EXPECT_GE(form->paneLinks().view->height(), 150);
        EXPECT_GE(form->paneRechts().view->width(), 200);
    }
}

// A text wider than the window (a per-file error naming a long path, say) leaves the window's
// size and its maximised state alone: the label draws it shortened, and its tooltip and text
// hold all of it.
TEST_F(BasisFormTest, LongLabelTextsNeverWidenTheWindow) {
    start();
    // Repeats a long error line eight times and cuts it to 500 characters, far wider than the
    // window.
    const QString lang =
        QString("Error: /media/card/DCIM/series/pcb_0001.jpg could not be written "
                "(Read-only file system); ")
            .repeated(8)
            .left(500);
    struct Fall {
        const char* name;
        QLabel* label;
        std::function<void(const std::string&)> setzen;
    };
    // Each label is filled through the path the program uses: the info function, the two name
    // setters, or plain setText.
    const Fall faelle[] = {
        {"status", form->oben.info, [](const std::string& t) { infolinks(t); }},
        {"left name", form->paneLinks().name, [&](const std::string& t) { form->setNameLinks(t); }},
        {"right name", form->paneRechts().name,
         [&](const std::string& t) { form->setNameRechts(t, 0); }},
        {"Commander info", form->seiteCommander.info,
         [&](const std::string& t) {
             form->seiteCommander.info->setText(QString::fromStdString(t));
         }},
    };
    for (bool maximiert : {false, true}) {
        SCOPED_TRACE(maximiert ? "maximised" : "1280 x 720");
        form->showNormal();
        form->resize(1280, 720);
        if (maximiert) form->showMaximized();
        // Waits up to 5000 ms because the window's maximised state may change only after the show
        // call returns.
        ASSERT_TRUE(brivel_test::BisZu([&] { return form->isMaximized() == maximiert; }, 5000));
        QCoreApplication::processEvents();
        const QSize vorher = form->size();
        for (const Fall& f : faelle) {
            SCOPED_TRACE(f.name);
            f.setzen(lang.toStdString());
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            EXPECT_EQ(form->size(), vorher);
            EXPECT_EQ(form->isMaximized(), maximiert);
            // The label keeps the whole text; only surrounding whitespace may differ.
            EXPECT_EQ(f.label->text().trimmed().toStdString(), lang.trimmed().toStdString());
            EXPECT_EQ(f.label->toolTip(), f.label->text());
            const auto* kurz = dynamic_cast<const KurzLabel*>(f.label);
            EXPECT_NE(kurz, nullptr);
            if (kurz) {
                EXPECT_LT(kurz->gezeigterText().size(), lang.size());
                // U+2026 is the horizontal ellipsis, which marks the shortened display.
                EXPECT_TRUE(kurz->gezeigterText().contains(QChar(0x2026)));
            }
            // Clearing the text must also clear the tooltip.
            f.setzen("");
            EXPECT_TRUE(f.label->toolTip().trimmed().isEmpty());
        }
    }
}

TEST_F(BasisFormTest, ScaleCheckBoxesExcludeEachOther) {
    start();
    form->seiteExpert.scaleSI->click();
    form->seiteExpert.shift->click();
    // SI and SE exclude each other: checking SE unchecks SI, while shift stays checked.
    form->seiteExpert.scaleSE->click();
    EXPECT_TRUE(form->seiteExpert.scaleSE->isChecked());
    EXPECT_FALSE(form->seiteExpert.scaleSI->isChecked());
    EXPECT_TRUE(form->seiteExpert.shift->isChecked());
    form->seiteExpert.scaleSI->click();
    EXPECT_FALSE(form->seiteExpert.scaleSE->isChecked());
}

// Scrolling down the control column with the wheel passes over sliders and spin boxes
// without changing them; a control the user clicked takes the wheel.
TEST_F(BasisFormTest, TheWheelScrollsTheControlColumnPastItsControls) {
    start();
    form->showNormal();
    // At this size the control column must overflow, so its scroll bar has a range.
    form->resize(1092, 614);
    form->steuerung.seiten->setCurrentIndex(1);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    QCoreApplication::processEvents();
    QScrollBar* bar = form->steuerung.scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Sends one wheel notch downward (-120) to the centre of the widget.
    auto rad = [](QWidget* w) {
        const QPointF p(w->width() / 2.0, w->height() / 2.0);
        QWheelEvent e(p, w->mapToGlobal(p), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    };
    QSlider* schaerfe = form->seiteExpert.schaerfe;
    QSpinBox* spin = nullptr;
    // Takes the first visible spin box in the column.
    for (auto* s : form->steuerung.scroll->widget()->findChildren<QSpinBox*>())
        if (s->isVisible() && !spin) spin = s;
    ASSERT_NE(spin, nullptr);
    const int schaerfeVorher = schaerfe->value(), spinVorher = spin->value();

    // Wheel events over an unfocused slider and spin box must scroll the column and leave their
    // values alone.
    rad(schaerfe);
    rad(spin);
    EXPECT_EQ(schaerfe->value(), schaerfeVorher);
    EXPECT_EQ(spin->value(), spinVorher);
    EXPECT_GT(bar->value(), 0);

    const int stand = bar->value();
    // The click at (2, 2) may itself change the value, so the value is read after it.
    QTest::mouseClick(schaerfe, Qt::LeftButton, {}, QPoint(2, 2));
    const int geklickt = schaerfe->value();
    ASSERT_TRUE(schaerfe->hasFocus());
    rad(schaerfe);
    // Once focused, the slider takes the wheel: its value changes and the column stays where it
    // was.
    EXPECT_NE(schaerfe->value(), geklickt);
    EXPECT_EQ(bar->value(), stand);
}
