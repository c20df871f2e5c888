// Drags of the left list and the left tree, and the drops on the trees, the right list and the
// views, in the offscreen window.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileSystemModel>
#include <QMimeData>
#include <QProgressBar>
#include <QTabWidget>
#include <QTreeView>

#include <fstream>
#include <iterator>

#include "foundation/Farben.h"
#include "foundation/Protokoll.h"
#include "imaging/io/BildDatei.h"
#include "imaging/ui/ImageView.h"
#include "support/ui/QtWarten.h"
#include "workbench/ui/BasisFormFixture.h"

namespace {

using JNA = BrivelHost::JaNeinAlle;

std::string lesen(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ZiehenTest : public BasisFormTest {
protected:
    fs::path serie;

    // Each test starts from a cleared log, so the text searches below only see messages from that
    // test. Each of the three files holds its own name as its content, so a later read shows which
    // file ended up where; for example, a.jpg contains "a.jpg".
    void SetUp() override {
        BasisFormTest::SetUp();
        start();
        ProtokollRichEd().Clear();
        serie = makeSeries({"a.jpg", "b.jpg", "c.jpg"});
        for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) std::ofstream(serie / n) << n;
    }
    // The answer callback set in AllAnswersEveryExistingTargetAtOnce captures that test's locals
    // by reference. It is cleared here, before the base teardown, so the form does not keep it
    // past the test.
    void TearDown() override {
        form->headlessJaNeinAlle = nullptr;
        BasisFormTest::TearDown();
    }

    // The left list's files selected and dragged.
    void ziehDateien(const std::vector<int>& rows) {
        // The left list has to show the series before rows can be selected. The start of the drag
        // then fills DragDateiliste from the selected rows.
        openLeft(serie, 3);
        selectRows(rows);
        form->FileList_LinksStartDrag();
    }
    // Gives the left tree's model index for a folder, which stands for the tree node under the
    // pointer at a drop.
    QModelIndex knotenLinks(const fs::path& p) {
        return form->dateienLinks.ordnerModell->index(QString::fromStdString(p.string()));
    }
    std::string log() const { return ProtokollRichEd().PlainText(); }
};

TEST_F(ZiehenTest, LeftTreeDropCopiesWithCtrlAndMovesWithout) {
    const fs::path kopie = tmp / "kopie", ziel = tmp / "ziel";
    fs::create_directories(kopie);
    fs::create_directories(ziel);
    ziehDateien({0, 1, 2});
    ASSERT_EQ(form->DragDateiliste.size(), 3u);
    // With Ctrl held, the drop on the left tree copies instead of moving. The check that follows
    // shows that the drop itself resets the flag.
    gb_ctrldown = true;
    form->FolderTree_LinksDragDrop(form->dateienLinks.liste, knotenLinks(kopie));
    EXPECT_FALSE(gb_ctrldown);
    EXPECT_NE(log().find("Copy files"), std::string::npos);
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) {
        EXPECT_EQ(lesen(kopie / n), n);
        EXPECT_TRUE(fs::exists(serie / n));
    }
    // After the transfer, the progress meter is back at zero and no override cursor is left set.
    EXPECT_EQ(form->oben.meter->value(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Without a node under the pointer, or from another source, nothing happens.
    form->FolderTree_LinksDragDrop(form->dateienLinks.liste, QModelIndex());
    // The source here is the tree itself rather than the left list, so this drop is ignored just
    // like the one without a node.
    form->FolderTree_LinksDragDrop(form->dateienLinks.baum, knotenLinks(ziel));
    EXPECT_TRUE(fs::is_empty(ziel));

    ProtokollRichEd().Clear();
    // The first drop cleared Ctrl, and DragDateiliste still holds the same three paths because no
    // new drag was started. This drop therefore moves those files out of the series.
    form->FolderTree_LinksDragDrop(form->dateienLinks.liste, knotenLinks(ziel));
    EXPECT_NE(log().find("Move files"), std::string::npos);
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) {
        EXPECT_EQ(lesen(ziel / n), n);
        EXPECT_FALSE(fs::exists(serie / n));
    }
}

TEST_F(ZiehenTest, DropOnTheFilesOwnFolderTransfersNothing) {
    ziehDateien({0, 2});
    form->FolderTree_LinksDragDrop(form->dateienLinks.liste, knotenLinks(serie));
    // Counts each "Same folder" message written in red, including several inside one run. Rows 0
    // and 2 were dragged, so two messages are expected, one per file.
    int rot = 0;
    for (const auto& r : ProtokollRichEd().Runs())
        if (r.color == clRed)
            for (size_t p = r.text.find("Same folder"); p != std::string::npos;
                 p = r.text.find("Same folder", p + 1))
                ++rot;
    EXPECT_EQ(rot, 2);
    // Even a drop that transfers nothing empties the drag list.
    EXPECT_TRUE(form->DragDateiliste.empty());
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) EXPECT_EQ(lesen(serie / n), n);
}

TEST_F(ZiehenTest, AllAnswersEveryExistingTargetAtOnce) {
    const fs::path ziel = tmp / "ziel";
    fs::create_directories(ziel);
    std::ofstream(ziel / "b.jpg") << "alt";
    std::ofstream(ziel / "c.jpg") << "alt";
    int fragen = 0;
    // Only b.jpg is asked about: a.jpg has no existing target, and answering Alle to the first
    // question covers c.jpg as well. The expected text separates its parts with CR LF.
    form->headlessJaNeinAlle = [&](const std::string& text) {
        ++fragen;
        EXPECT_EQ(text, "File \r\n" + (ziel / "b.jpg").string() + "\r\nalready exists. Overwrite?");
        return JNA::Alle;
    };
    ziehDateien({0, 1, 2});
    gb_ctrldown = true;
    form->FolderTree_LinksDragDrop(form->dateienLinks.liste, knotenLinks(ziel));
    EXPECT_EQ(fragen, 1);
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) EXPECT_EQ(lesen(ziel / n), n);
}

TEST_F(ZiehenTest, LeftTreeFolderArrivesUnderItsNameInTheRightListsFolder) {
    const fs::path work = tmp / "work", andere = tmp / "andere";
    fs::create_directories(work);
    fs::create_directories(andere);
    form->oeffneOrdnerLinks(serie.string());
    // A drag from the left tree carries the opened folder's path as its single entry, not the
    // files inside it.
    form->FolderTree_LinksStartDrag();
    ASSERT_EQ(form->DragDateiliste, std::vector<std::string>{serie.string()});

    form->oeffneOrdnerRechts(work.string());
    // The folder is copied under its own name, "series", into the folder the right list shows,
    // here work.
    form->FileList_RechtsDragDrop(form->dateienLinks.baum);
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) EXPECT_EQ(lesen(work / "series" / n), n);
    // The right side still shows the folder it showed.
    EXPECT_EQ(form->ordnerRechts(), work.string());

    // On the right tree the folder also goes to the right list's folder, not the node's.
    fs::remove_all(work / "series");
    // The index points at andere in the right tree. The assertions show that the node is ignored
    // and the copy goes to work again, which is why the earlier copy was removed first.
    const QModelIndex knoten =
        form->dateienRechts.ordnerModell->index(QString::fromStdString(andere.string()));
    form->FolderTree_RechtsDragDrop(form->dateienLinks.baum, knoten);
    EXPECT_TRUE(fs::exists(work / "series" / "a.jpg"));
    EXPECT_TRUE(fs::is_empty(andere));

    // Files of the left list are copied into the right list's folder.
    ziehDateien({1});
    form->FileList_RechtsDragDrop(form->dateienLinks.liste);
    EXPECT_EQ(lesen(work / "b.jpg"), "b.jpg");
    EXPECT_TRUE(fs::exists(serie / "b.jpg"));
}

TEST_F(ZiehenTest, DropOnAViewLoadsTheFirstFileInListOrder) {
    std::string fehler;
    ASSERT_TRUE(SaveImageFile(serie / "a.png", TIEBitmap(5, 4, ie24RGB), fehler)) << fehler;
    ASSERT_TRUE(SaveImageFile(serie / "b.png", TIEBitmap(7, 3, ie24RGB), fehler)) << fehler;
    openLeft(serie, 5);
    // Rows in name order: a.jpg a.png b.jpg b.png c.jpg; select both images, the last first.
    selectRows({3, 1});
    form->FileList_LinksStartDrag();
    ASSERT_EQ(form->DragDateiliste.size(), 2u);
    EXPECT_EQ(form->DragDateiliste.front(), (serie / "a.png").string());
    gb_ctrldown = true;
    // The false argument targets the right view. That view loads a.png, the 5 by 4 image, so its
    // width is 5, and Ctrl is cleared as it is after a tree drop.
    form->View_DragDrop(false, form->dateienLinks.liste);
    EXPECT_EQ(form->ansichtRechts().IEBitmap().Width(), 5);
    EXPECT_FALSE(gb_ctrldown);
    // A drag of the left tree is no image.
    form->View_DragDrop(true, form->dateienLinks.baum);
    EXPECT_FALSE(form->ansichtLinks().HasImage());
}

TEST_F(ZiehenTest, DragFromAnEmptyListCarriesNothing) {
    const fs::path leer = tmp / "leer", ziel = tmp / "ziel";
    fs::create_directories(leer);
    fs::create_directories(ziel);
    // A leftover entry is planted to show that starting a drag on an empty list clears it.
    form->DragDateiliste = {(serie / "a.jpg").string()};
    form->oeffneOrdnerLinks(leer.string());
    // Waits up to 5000 ms for the list to show the empty folder before the drag starts.
    ASSERT_TRUE(
        brivel_test::BisZu([&] { return form->dateienLinks.liste->rootIndex().isValid(); }, 5000));
    form->FileList_LinksStartDrag();
    EXPECT_TRUE(form->DragDateiliste.empty());
    form->FolderTree_LinksDragDrop(form->dateienLinks.liste, knotenLinks(ziel));
    form->View_DragDrop(true, form->dateienLinks.liste);
    EXPECT_TRUE(fs::is_empty(ziel));
    EXPECT_FALSE(form->ansichtLinks().HasImage());
}

TEST_F(ZiehenTest, AcceptanceFollowsSourceTargetAndCtrl) {
    // Each case gives the drop target, the drag source, the Ctrl state, and the expected
    // acceptance and copy result. The copy result is checked only where the drop is accepted. The
    // right list and the right tree copy even without Ctrl, while the left tree copies only with
    // Ctrl. A null source, sources on the right side, the left list dropped onto itself and the
    // left tree dropped onto a view are all refused.
    struct Fall {
        QObject *ziel, *quelle;
        bool ctrl, annehmen, kopieren;
    };
    const Fall faelle[] = {
        {form->dateienLinks.baum, form->dateienLinks.liste, false, true, false},
        {form->dateienLinks.baum, form->dateienLinks.liste, true, true, true},
        {form->paneRechts().view, form->dateienLinks.liste, false, true, false},
        {form->dateienRechts.liste, form->dateienLinks.liste, false, true, true},
        {form->dateienRechts.baum, form->dateienLinks.baum, false, true, true},
        {form->dateienLinks.liste, form->dateienLinks.liste, false, false, false},
        {form->paneLinks().view, form->dateienLinks.baum, false, false, false},
        {form->PageControl_BildCommand, form->dateienLinks.liste, false, false, false},
        {form->dateienLinks.baum, form->dateienRechts.liste, false, false, false},
        {form->paneLinks().view, form->dateienRechts.baum, false, false, false},
        {form->dateienLinks.baum, nullptr, false, false, false},
    };
    for (const Fall& f : faelle) {
        gb_ctrldown = f.ctrl;
        const ZiehAnnahme a = form->DragOver(f.ziel, f.quelle);
        // The target's object name in the failure message identifies which case failed.
        EXPECT_EQ(a.annehmen, f.annehmen) << f.ziel->objectName().toStdString();
        if (a.annehmen) {
            EXPECT_EQ(a.kopieren, f.kopieren) << f.ziel->objectName().toStdString();
        }
    }
    // Resets the global Ctrl flag so later tests do not start with it set.
    gb_ctrldown = false;
}

TEST_F(ZiehenTest, DropsFromOtherProgramsAreRefused) {
    const fs::path ziel = tmp / "ziel";
    fs::create_directories(ziel);
    form->oeffneOrdnerLinks(ziel.string());
    // A drag list is set, so a drop that got through would have a file to act on.
    form->DragDateiliste = {(serie / "a.jpg").string()};
    // One payload carries file URLs as another program would send them. The other carries the
    // form's own MIME type with no data. Both must be refused when they arrive as plain events.
    QMimeData fremd;
    fremd.setUrls({QUrl::fromLocalFile(QString::fromStdString((serie / "a.jpg").string()))});
    QMimeData unser;
    unser.setData("application/x-brivel-dragliste", QByteArray());
    // Item views receive drag and drop events on their viewports, so the events are sent there.
    for (QWidget* w : {form->dateienLinks.baum->viewport(), form->dateienRechts.liste->viewport(),
                       form->paneLinks().view->viewport()}) {
        for (const QMimeData* m : {&fremd, &unser}) {
            const QPoint p = w->rect().center();
            QDragEnterEvent enter(p, Qt::CopyAction | Qt::MoveAction, m, Qt::LeftButton,
                                  Qt::NoModifier);
            QCoreApplication::sendEvent(w, &enter);
            EXPECT_FALSE(enter.isAccepted());
            QDropEvent drop(QPointF(p), Qt::CopyAction | Qt::MoveAction, m, Qt::LeftButton,
                            Qt::NoModifier);
            QCoreApplication::sendEvent(w, &drop);
            EXPECT_FALSE(drop.isAccepted());
        }
    }
    // Runs any queued work, so a copy or image load started late by a drop would show up in the
    // checks below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(fs::is_empty(ziel));
    EXPECT_FALSE(form->ansichtLinks().HasImage());
}

}  // namespace
