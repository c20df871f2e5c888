// The trees', lists' and path labels' handlers and menus in the offscreen window.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCollator>
#include <QDeadlineTimer>
#include <QEnterEvent>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <fstream>
#include <functional>
#include <iterator>

#include "BasisFormFixture.h"
#include "foundation/Protokoll.h"
#include "imaging/io/BildDatei.h"
#include "imaging/ui/ImageView.h"
#include "support/ui/QtWarten.h"
#include "windows/BildbetrachterHisto_Form.h"
#include "windows/Bildbetrachter_Form.h"

namespace {

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, so the
// comparison fails instead of throwing.
std::string lesen(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Fixture that points the freedesktop trash into the test's temporary folder before the form
// starts. Deleted folders and files then land under tmp/data/Trash/files, where the tests can
// inspect them.
class BaeumeTest : public BasisFormTest {
protected:
    fs::path trash;

    void SetUp() override {
        // The variable must be set before the base SetUp and start(), so that anything the form
        // reads from the environment at start-up already sees the test's data folder.
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((tmp / "data").string()));
        trash = tmp / "data" / "Trash" / "files";
        BasisFormTest::SetUp();
        start();
    }
    void TearDown() override {
        // Several tests install headlessFrage lambdas that capture locals by reference. Clearing
        // it before teardown keeps the form from calling one of them after its captures are gone.
        form->headlessFrage = nullptr;
        BasisFormTest::TearDown();
    }
    // The list's cursor on row r (the list's file).
    void cursorAuf(int r) {
        auto* list = form->dateienLinks.liste;
        // The row is taken under the list's root index because the list shows the children of the
        // opened folder, not the model's top level.
        list->setCurrentIndex(list->model()->index(r, 0, list->rootIndex()));
    }
};

// Pages down a 60-folder tree, clicks a row and expands two rows. The clicked row's rectangle on
// screen must be the same after the click and after the background listings.
TEST_F(BaeumeTest, AClickOrAnExpansionLeavesTheClickedRowWhereItWas) {
    form->resize(1400, 900);
    const fs::path viele = tmp / "viele";
    for (int i = 0; i < 60; ++i) {
        // Numbers below ten get a leading 0 (d00 .. d09, d10 .. d59), so name order equals number
        // order. Each folder gets one subfolder, so expanding it lists exactly one row.
        const std::string n = (i < 10 ? "d0" : "d") + std::to_string(i);
        fs::create_directories(viele / n / "innen");
    }
    QTreeView* tree = form->dateienLinks.baum;
    QFileSystemModel* model = form->dateienLinks.ordnerModell;
    auto knoten = [&](const fs::path& p) {
        return model->index(QString::fromStdString(p.string()));
    };
    // Only the test's folder is shown: other programs' folders appearing in the system's temp
    // folder would move the rows below them.
    tree->setRootIndex(knoten(tmp.path()));
    form->oeffneOrdnerLinks(viele.string());
    // QFileSystemModel lists folders in the background. The test waits up to 5 s until all 60
    // children are present before it measures any rows.
    ASSERT_TRUE(brivel_test::BisZu([&] { return model->rowCount(knoten(viele)) == 60; }, 5000));
    QCoreApplication::processEvents();

    // The user pages down and clicks a folder in the upper part of the tree.
    tree->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCoreApplication::processEvents();
    // The row a quarter of the way down the viewport, after paging down. It must be a child of
    // viele and lie fully inside the viewport, so the click really lands on it.
    const QModelIndex zeile = tree->indexAt(QPoint(30, tree->viewport()->height() / 4));
    ASSERT_EQ(zeile.parent(), knoten(viele));
    // The row two places below is expanded as well, so a listing that arrives below the clicked
    // row is covered too.
    const QModelIndex weiter = zeile.siblingAtRow(zeile.row() + 2);
    const QRect vorher = tree->visualRect(zeile);
    ASSERT_TRUE(tree->viewport()->rect().contains(vorher));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, vorher.center());
    EXPECT_EQ(tree->currentIndex(), zeile);
    EXPECT_EQ(form->ordnerLinks(), model->filePath(zeile).toStdString());
    QCoreApplication::processEvents();
    // processEvents lets any scrolling that the click deferred run before the rectangle is
    // compared.
    EXPECT_EQ(tree->visualRect(zeile), vorher) << "after the click";

    // Expanding rows makes the model list them in the background.
    QSignalSpy geladen(model, &QFileSystemModel::directoryLoaded);
    for (const QModelIndex& k : {zeile, weiter}) {
        tree->expand(k);
        ASSERT_TRUE(brivel_test::BisZu([&] { return model->rowCount(k) == 1; }, 5000));
    }
    // One listing per expanded row: at least two signals must have arrived before the final
    // comparison.
    ASSERT_TRUE(brivel_test::BisZu([&] { return geladen.count() >= 2; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(tree->visualRect(zeile), vorher) << "after the expansion";
}

// "New folder" and "New folder_N" are both taken. The name grows by "_N" until it is free: "New
// folder" → "New folder_N" → "New folder_N_N".
TEST_F(BaeumeTest, NewFolderTakesTheNextFreeName) {
    const fs::path p = tmp / "p";
    fs::create_directories(p / "New folder");
    fs::create_directories(p / "New folder_N");
    ug_FolderLinks_RechtsDownFTPfad = p.string();
    // The argument picks the tree. With true, the path comes from ug_FolderLinks_RechtsDownFTPfad;
    // with false, as below, it comes from the right tree's variable.
    form->MenuFolder_NeuerOrdnerClick(true);
    EXPECT_TRUE(fs::is_directory(p / "New folder_N_N"));
    // No node under the pointer: nothing is created anywhere.
    ug_FolderRechts_RechtsDownFTPfad.clear();
    form->MenuFolder_NeuerOrdnerClick(false);
    // With the right tree's path empty, nothing may appear in the process's working directory
    // either.
    EXPECT_FALSE(fs::exists("New folder"));
}

TEST_F(BaeumeTest, DeleteFolderGuardsAskAndMoveTheTreeToTheParent) {
    const fs::path t = tmp / "a" / "t";
    fs::create_directories(t / "inner");
    std::ofstream(t / "x.jpg") << "x";
    form->oeffneOrdnerLinks((t / "inner").string());
    ASSERT_EQ(form->baumOrdnerLinks(), (t / "inner").string());

    // Refused without a question: nothing, a missing folder, the root and the home folder.
    for (const std::string& bad :
         {std::string(), (tmp / "missing").string(), std::string("/"), tmp.path().string()}) {
        ug_FolderLinks_RechtsDownFTPfad = bad;
        std::vector<std::string> fragen;
        // Every question is recorded. An empty record proves that each refusal happened before any
        // question was asked.
        form->headlessFrage = [&](const std::string& f) {
            fragen.push_back(f);
            return true;
        };
        form->MenuFolder_LoeschenClick(true);
        EXPECT_TRUE(fragen.empty()) << bad;
        // Even a silent refusal leaves a message for the user.
        EXPECT_FALSE(form->letzteMeldung.empty()) << bad;
    }
    EXPECT_TRUE(fs::exists(tmp / "a"));

    // No keeps everything.
    ug_FolderLinks_RechtsDownFTPfad = t.string();
    std::string frage;
    form->headlessFrage = [&](const std::string& f) {
        frage = f;
        return false;
    };
    form->MenuFolder_LoeschenClick(true);
    // The question uses \r\n line breaks around the folder's full path.
    EXPECT_EQ(frage, "Folder\r\n" + t.string() + "\r\nmay contain files. Delete anyway?");
    EXPECT_TRUE(fs::exists(t / "x.jpg"));
    EXPECT_EQ(form->baumOrdnerLinks(), (t / "inner").string());

    // Yes: the tree leaves the folder first, and the folder goes to the trash.
    form->headlessFrage = [](const std::string&) { return true; };
    // The tree is inside t/inner, so it must leave the folder before the folder is moved away.
    form->MenuFolder_LoeschenClick(true);
    EXPECT_FALSE(fs::exists(t));
    // Both the tree and gb_aktFolderLinks end at tmp/a, the parent of the deleted folder, not at
    // the deleted folder's former path.
    EXPECT_EQ(form->baumOrdnerLinks(), (tmp / "a").string());
    EXPECT_EQ(gb_aktFolderLinks, (tmp / "a").string());
    // The trashed folder keeps its name and its contents under the trash's files folder.
    EXPECT_EQ(lesen(trash / "t" / "x.jpg"), "x");
}

TEST_F(BaeumeTest, DeleteFilesNamesASingleFileAndUsesTheTrash) {
    const fs::path dir = makeSeries({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    openLeft(dir, 4);
    std::vector<std::string> fragen;
    bool antwort = false;
    form->headlessFrage = [&](const std::string& f) {
        fragen.push_back(f);
        return antwort;
    };
    // Nothing under the cursor: no question.
    form->dateienLinks.liste->setCurrentIndex(QModelIndex());
    form->MenuFiles_LoeschenClick(true);
    EXPECT_TRUE(fragen.empty());

    // One selected file is named, even when the cursor is on another one.
    cursorAuf(0);
    // The cursor is on a.jpg while only b.jpg is selected. The question must name b.jpg, so the
    // selection wins over the cursor.
    selectRows({1});
    // The Delete key on key-up asks the same question as the menu item. The answer is still false
    // here, so b.jpg must survive.
    form->FileList_LinksKeyUp(Qt::Key_Delete);
    ASSERT_EQ(fragen.size(), 1u);
    EXPECT_EQ(fragen.back(), "Delete " + (dir / "b.jpg").string());
    EXPECT_TRUE(fs::exists(dir / "b.jpg"));
    antwort = true;
    form->MenuFiles_LoeschenClick(true);
    EXPECT_FALSE(fs::exists(dir / "b.jpg"));
    EXPECT_TRUE(fs::exists(trash / "b.jpg"));
    EXPECT_TRUE(fs::exists(dir / "a.jpg"));

    // The list is reopened with three rows, since b.jpg is gone.
    openLeft(dir, 3);
    cursorAuf(0);
    selectRows({0, 1, 2});
    form->MenuFiles_LoeschenClick(true);
    // With more than one file selected, the question names no file.
    EXPECT_EQ(fragen.back(), "Delete selected Files?");
    for (const char* n : {"a.jpg", "c.jpg", "d.jpg"}) {
        EXPECT_FALSE(fs::exists(dir / n)) << n;
        EXPECT_TRUE(fs::exists(trash / n)) << n;
    }
}

TEST_F(BaeumeTest, RenameNeverReplaces) {
    const fs::path dir = makeSeries({"a.jpg", "b.jpg"});
    std::ofstream(dir / "b.jpg") << "b";
    // Each bad name fails with the same message: an existing target, an empty name, "..", and a
    // name with a slash. The unchanged contents of b.jpg then prove that no rename replaced it.
    for (const char* bad : {"b.jpg", "", "..", "x/y.jpg"}) {
        form->letzteMeldung.clear();
        EXPECT_FALSE(form->DateiUmbenennenAnwenden((dir / "a.jpg").string(), bad)) << bad;
        EXPECT_EQ(form->letzteMeldung, "Rename failed") << bad;
    }
    EXPECT_EQ(lesen(dir / "b.jpg"), "b");
    // A name with a space is accepted, and the file is moved rather than copied.
    EXPECT_TRUE(form->DateiUmbenennenAnwenden((dir / "a.jpg").string(), "c d.jpg"));
    EXPECT_TRUE(fs::exists(dir / "c d.jpg"));
    EXPECT_FALSE(fs::exists(dir / "a.jpg"));
}

TEST_F(BaeumeTest, DoubleClickLoadsByTheOption) {
    const fs::path dir = tmp / "bilder";
    fs::create_directories(dir);
    std::string fehler;
    // A 4×3 image with 16-bit grey pixels. It survives an unchanged load, so its pixel format
    // shows whether a case converted it.
    ASSERT_TRUE(SaveImageFile(dir / "grau16.png", TIEBitmap(4, 3, ie16g), fehler)) << fehler;
    openLeft(dir, 1);
    cursorAuf(0);
    // eintrag is the radio button's id in the options' double-click group, retusche the value of
    // gflag_retusche during the click, links the view that must receive the image, and format its
    // expected pixel format.
    struct Fall {
        int eintrag;
        bool retusche;
        bool links;
        TIEPixelFormat format;
    };
    // Button 2 loads into the left view as 16-bit grey. Button 3 loads into the right view: as
    // 16-bit grey, or as 24-bit RGB while gflag_retusche is set.
    for (const Fall& f : {Fall{2, false, true, ie16g}, Fall{3, false, false, ie16g},
                          Fall{3, true, false, ie24RGB}}) {
        // Both views are emptied first, so a width of 4 can only come from this double-click.
        form->ansichtLinks().IEBitmap().Allocate(0, 0, ie24RGB);
        form->ansichtRechts().IEBitmap().Allocate(0, 0, ie24RGB);
        optionen->Radio_OptionenDateilisteDblClickGroup->button(f.eintrag)->setChecked(true);
        gflag_retusche = f.retusche;
        form->FileList_LinksDblClick();
        // The flag is reset before the checks, so a failing expectation cannot leave it set for
        // the next case.
        gflag_retusche = false;
        BildAnsicht& v = f.links ? form->ansichtLinks() : form->ansichtRechts();
        EXPECT_EQ(v.IEBitmap().Width(), 4) << f.eintrag;
        EXPECT_EQ(v.IEBitmap().PixelFormat(), f.format) << f.eintrag << f.retusche;
        EXPECT_EQ((f.links ? form->paneLinks().format : form->paneRechts().format)
                      ->text()
                      .startsWith("Format: "),
                  true);
    }
}

TEST_F(BaeumeTest, ExternalProgramGetsThePathAsOneArgument) {
    const fs::path out = tmp / "args.txt";
    const fs::path script = tmp / "prog.sh";
    // The script writes the argument count and then each argument on its own line into a .tmp
    // file, then renames it. The wait below therefore never sees a half-written file.
    std::ofstream(script) << "#!/bin/sh\n{ echo \"$#\"; printf '%s\\n' \"$@\"; } > '"
                          << out.string() << ".tmp'\nmv '" << out.string() << ".tmp' '"
                          << out.string() << "'\n";
    // owner_all replaces the mode, which makes the script executable for its owner.
    fs::permissions(script, fs::perms::owner_all);
    const fs::path dir = tmp / "ext";
    fs::create_directories(dir);
    // The name holds a space, a semicolon, both kinds of quotes and a $(touch pwned) substitution.
    // If the path went through a shell, the name would be split or a pwned file would appear.
    const std::string name = (dir / "a b; c 'q' \"d\" $(touch pwned).jpg").string();
    std::ofstream(name) << "x";
    openLeft(dir, 1);
    cursorAuf(0);
    optionen->Edit_ExternalProgram->setText(QString::fromStdString(script.string()));
    form->MenuFile_OpenExternClick();
    // The program runs on its own, so the test waits up to 10 s for its output file.
    ASSERT_TRUE(brivel_test::BisZu([&] { return fs::exists(out); }, 10000));
    // "1" followed by the whole name: exactly one argument, equal to the full path.
    EXPECT_EQ(lesen(out), "1\n" + name + "\n");
    EXPECT_FALSE(fs::exists(tmp / "pwned"));
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    // pwned is looked for in the test folder, the series folder and the process's working
    // directory.
    EXPECT_FALSE(fs::exists("pwned"));

    form->letzteMeldung.clear();
    // A program that does not exist makes ExternOeffnen return false and leaves a message.
    EXPECT_FALSE(form->ExternOeffnen((tmp / "missing-program").string(), name));
    EXPECT_FALSE(form->letzteMeldung.empty());
}

TEST_F(BaeumeTest, PathLabelRightClickCopiesTheFullPath) {
    const fs::path deep = tmp / "a rather long folder name" / "and another long one" / "series";
    fs::create_directories(deep);
    // At 60 px wide, the label cannot show the deep path whole. The assertion below makes sure the
    // copied text cannot simply be the label's text.
    form->dateienLinks.pfad->resize(60, 16);
    form->oeffneOrdnerLinks(deep.string());
    ASSERT_NE(form->dateienLinks.pfad->text().toStdString(), deep.string());
    form->Label_PfadMouseDown(true, Qt::RightButton);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), deep.string());

    // Middle button: a folder on the clipboard opens; a file path does nothing.
    form->oeffneOrdnerLinks(tmp.path().string());
    std::ofstream(tmp / "f.jpg") << "x";
    QApplication::clipboard()->setText(QString::fromStdString((tmp / "f.jpg").string()));
    // The clipboard holds a file, not a folder, so the tree stays at tmp.
    form->Label_PfadMouseDown(true, Qt::MiddleButton);
    EXPECT_EQ(form->baumOrdnerLinks(), tmp.path().string());
    // With a trailing slash, the folder still opens. The tree and the label's "pfad" property then
    // hold the path without the slash.
    QApplication::clipboard()->setText(QString::fromStdString(deep.string() + "/"));
    form->Label_PfadMouseDown(true, Qt::MiddleButton);
    EXPECT_EQ(form->baumOrdnerLinks(), deep.string());
    EXPECT_EQ(form->dateienLinks.pfad->property("pfad").toString().toStdString(), deep.string());
}

TEST_F(BaeumeTest, AddFolderNameToCommander) {
    const fs::path img = tmp / "img";
    fs::create_directories(img);
    // The default command is put in front of the folder, which is wrapped in angle brackets: "P1 "
    // and img give "P1 <img>".
    gb_defaultCommand = "P1 ";
    ug_FolderLinks_RechtsDownFTPfad = img.string();
    form->MenuFolderLinks_TransferClick();
    EXPECT_EQ(form->commanderZeilen().front(), "P1 <" + img.string() + ">");

    // A folder name containing '>' would close the bracket early. It is refused with a message,
    // and nothing of it reaches the editor.
    const fs::path bad = tmp / "a>b";
    fs::create_directories(bad);
    ug_FolderLinks_RechtsDownFTPfad = bad.string();
    form->letzteMeldung.clear();
    form->MenuFolderLinks_TransferClick();
    EXPECT_EQ(form->letzteMeldung, "This folder name cannot be used in a command line");
    EXPECT_EQ(form->seiteCommander.editor->toPlainText().toStdString().find("a>b"),
              std::string::npos);
}

TEST_F(BaeumeTest, OpenLogFileOfTheTreesFolder) {
    const fs::path dir = tmp / "series";
    fs::create_directories(dir);
    form->oeffneOrdnerLinks(dir.string());
    // The right-clicked folder does not matter: the tree's folder does.
    ug_FolderLinks_RechtsDownFTPfad = tmp.path().string();
    form->MenuFolderLinks_OpenLogClick();
    // The message uses \r\n and refers to log.rtf in the tree's folder, not in the right-clicked
    // one.
    EXPECT_EQ(form->letzteMeldung, "File log.rtf\r\nnot found in this folder");

    LogDocument d;
    d.Append("from the series\r\n", 0, "Tahoma", 0, 0);
    d.SaveToRtf(dir / "log.rtf");
    // The log view is cleared first, so finding the text proves it was loaded from the series'
    // log.rtf.
    ProtokollRichEd().Clear();
    form->MenuFolderLinks_OpenLogClick();
    EXPECT_NE(ProtokollRichEd().PlainText().find("from the series"), std::string::npos);
}

TEST_F(BaeumeTest, BackupFilesCopiesTheSelectionIntoADatedFolder) {
    const fs::path dir = makeSeries({"a.jpg", "b.jpg", "c.jpg"});
    openLeft(dir, 3);
    cursorAuf(0);
    // Rows 0 and 2 are selected, so only a.jpg and c.jpg may be copied.
    selectRows({0, 2});
    form->BackupfilesClick();
    std::vector<fs::path> backups;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_directory()) backups.push_back(e.path());
    ASSERT_EQ(backups.size(), 1u);
    const std::string name = backups[0].filename().string();
    EXPECT_EQ(name.rfind("Backup", 0), 0u) << name;
    // The folder name's length is compared with a sample name of 23 characters, "Backup" followed
    // by the stamp.
    EXPECT_EQ(name.size(), std::string("Backup20230402_14301299").size()) << name;
    EXPECT_TRUE(fs::exists(backups[0] / "a.jpg"));
    EXPECT_TRUE(fs::exists(backups[0] / "c.jpg"));
    EXPECT_FALSE(fs::exists(backups[0] / "b.jpg"));
    EXPECT_EQ(form->baumOrdnerLinks(), dir.string());
    // After the copy, the tree stays on the series folder and no override cursor is left set.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(BaeumeTest, ImageViewerGetsTheSelectionInProcessingOrder) {
    TBildbetrachter_Form viewer;
    // The form reaches the viewer through this global. It is reset right after the call, so it
    // never points at the local viewer once that is destroyed.
    Bildbetrachter_Form = &viewer;
    const fs::path dir = tmp / "bilder";
    fs::create_directories(dir);
    std::string fehler;
    for (const char* n : {"1.png", "2.png", "3.png"})
        ASSERT_TRUE(SaveImageFile(dir / n, TIEBitmap(4, 3, ie24RGB), fehler)) << fehler;
    openLeft(dir, 3);
    cursorAuf(0);
    selectRows({0, 2});
    // With bottom-to-top order, the selected rows 0 and 2 reach the viewer as 3.png first, then
    // 1.png.
    form->steuerung.untenOben->setChecked(true);
    // The zero timer fires once the viewer's modal loop is running and closes it, so
    // Button_BildbetrachterClick returns.
    QTimer::singleShot(0, [] {
        if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    form->Button_BildbetrachterClick();
    Bildbetrachter_Form = nullptr;
    EXPECT_EQ(viewer.BildListe,
              (std::vector<std::string>{(dir / "3.png").string(), (dir / "1.png").string()}));
    EXPECT_EQ(viewer.BildIndex, 0);
    EXPECT_EQ(viewer.Label_BildName->text().toStdString(), (dir / "3.png").string());
}

TEST_F(BaeumeTest, AnalyzeShowsTheFileOrTheViewsImageInTheHistogramViewer) {
    TBildbetrachterHisto_Form histo;
    BildbetrachterHisto_Form = &histo;
    std::string nameBeimZeigen;
    // Queues a zero timer that records the viewer's name label while the viewer is shown modally,
    // then closes it. It must be queued before each call that opens the viewer.
    auto schliessen = [&] {
        QTimer::singleShot(0, [&] {
            nameBeimZeigen = histo.Label_BildName->text().toStdString();
            if (QWidget* w = QApplication::activeModalWidget()) w->close();
        });
    };
    // A blank view shows nothing (the viewer would stay empty).
    form->ansichtLinks().IEBitmap().Allocate(3, 3, ie24RGB);
    form->View_Menu_UntersuchenClick(true);
    EXPECT_FALSE(histo.Ansicht().HasImage());

    TIEBitmap b(3, 2, ie24RGB);
    // One byte of 200 makes the image non-blank. The false argument takes the image from the right
    // view.
    b.ScanLine(1)[0] = 200;
    form->ansichtRechts().IEBitmap().Assign(b);
    schliessen();
    form->View_Menu_UntersuchenClick(false);
    EXPECT_EQ(histo.Ansicht().IEBitmap().Width(), 3);
    EXPECT_EQ(histo.Ansicht().IEBitmap().Height(), 2);

    const fs::path dir = tmp / "bilder";
    fs::create_directories(dir);
    std::string fehler;
    ASSERT_TRUE(SaveImageFile(dir / "1.png", TIEBitmap(5, 4, ie24RGB), fehler)) << fehler;
    openLeft(dir, 1);
    cursorAuf(0);
    schliessen();
    // This menu item loads the file under the cursor, 5×4, and the name label must already show
    // its path while the viewer is open.
    form->MenuFiles_BildbetrachterClick();
    BildbetrachterHisto_Form = nullptr;
    EXPECT_EQ(histo.Ansicht().IEBitmap().Width(), 5);
    EXPECT_EQ(nameBeimZeigen, (dir / "1.png").string());
}

// "Analyze image" and "Save Image as .." do nothing on a blank image (an empty view, or one
// of a single byte value): the views' menus show them disabled then.
TEST_F(BaeumeTest, TheViewMenusDisableWhatABlankImageCannotDo) {
    // setzen fills a view's bitmap for the case, and aktiv is the expected enabled state of both
    // menu actions.
    struct Fall {
        const char* name;
        std::function<void(TIEBitmap&)> setzen;
        bool aktiv;
    };
    const Fall faelle[] = {
        {"empty", [](TIEBitmap& b) { b.Clear(); }, false},
        {"all black", [](TIEBitmap& b) { b.Allocate(3, 2, ie24RGB); }, false},
        {"an image",
         [](TIEBitmap& b) {
             b.Allocate(3, 2, ie24RGB);
             b.ScanLine(1)[0] = 200;
         },
         true},
    };
    for (bool links : {true, false}) {
        QMenu* menu = links ? form->PopupMenu_ViewLinks : form->PopupMenu_ViewRechts;
        QWidget* view = (links ? form->paneLinks() : form->paneRechts()).view;
        for (const Fall& f : faelle) {
            SCOPED_TRACE(std::string(links ? "left " : "right ") + f.name);
            f.setzen((links ? form->ansichtLinks() : form->ansichtRechts()).IEBitmap());
            // The signal is emitted directly, as a right-click at (5, 5) would emit it.
            view->customContextMenuRequested(QPoint(5, 5));
            // The menu may open only after the event loop runs, so the test waits for it.
            ASSERT_TRUE(brivel_test::BisZu([&] { return menu->isVisible(); }, 5000));
            ASSERT_EQ(menu->actions().size(), 2);
            for (QAction* a : menu->actions())
                EXPECT_EQ(a->isEnabled(), f.aktiv) << a->text().toStdString();
            // The menu is closed and events are processed, so the next case waits for a newly
            // opened menu instead of seeing this one still visible.
            menu->close();
            QCoreApplication::processEvents();
        }
    }
}

}  // namespace

namespace {

// Folders named prefix00 .. prefix(n-1) under dir.
void ordnerReihe(const fs::path& dir, const std::string& prefix, int n) {
    // Numbers below ten get a 0, so name order matches number order. For prefix "m" and n = 80,
    // the names are m00 .. m09, then m10 .. m79.
    for (int i = 0; i < n; ++i)
        fs::create_directories(dir / ((i < 10 ? prefix + "0" : prefix) + std::to_string(i)));
}

// A series folder of two images, m40, among the folders m00 .. m79 of parent.
fs::path serieInReihe(const fs::path& parent) {
    // m40 sits in the middle of 80 rows, so the tree can scroll with rows both above and below it.
    // Each image is 4×2 in 8-bit grey.
    ordnerReihe(parent, "m", 80);
    const fs::path serie = parent / "m40";
    for (const char* n : {"a.png", "b.png"}) {
        TIEBitmap b(4, 2, ie8g);
        std::string fehler;
        EXPECT_TRUE(SaveImageFile(serie / n, b, fehler)) << fehler;
    }
    return serie;
}

// A fake clock in milliseconds. Uhr installs it as s_baumUhr, and adding 1000 to it stands for a
// second passing. It is a namespace-scope variable, so a lambda without captures can return it.
qint64 s_testUhr = 0;

// The rows under parent stand in the model's sort order (by name, numbers by value, case
// ignored).
bool namenSortiert(const QFileSystemModel* model, const QModelIndex& parent) {
    // Compares numbers in names by value and ignores case, so "d9" sorts before "d10". With zero
    // or one row, the check returns true.
    QCollator c;
    c.setNumericMode(true);
    c.setCaseSensitivity(Qt::CaseInsensitive);
    for (int r = 1; r < model->rowCount(parent); ++r)
        if (c.compare(model->index(r - 1, 0, parent).data().toString(),
                      model->index(r, 0, parent).data().toString()) > 0)
            return false;
    return true;
}

using brivel_test::BisZu;

// Another program makes a folder inside dir; returns when the model has listed dir again.
void spaeteresListing(QFileSystemModel* model, const fs::path& dir) {
    // The spy starts before the folder is created, so the new listing of dir cannot be missed.
    QSignalSpy geladen(model, &QFileSystemModel::directoryLoaded);
    fs::create_directory(dir / "von-aussen");
    // A failed ASSERT here returns only from this helper, not from the calling test.
    ASSERT_TRUE(BisZu(
        [&] { return geladen.contains(QVariantList{QString::fromStdString(dir.string())}); }));
    QCoreApplication::processEvents();
}

}  // namespace

// A run re-opens the series folder; a folder another program creates later just above it moves
// the rows below it by its own row and leaves the rows above it alone, also when a later
// listing (here of a folder made inside the series folder) comes in.
TEST_F(BaeumeTest, AFolderAppearingAfterARunMovesOnlyTheRowsBelowIt) {
    form->resize(1092, 614);
    const fs::path eltern = tmp / "karte";
    const fs::path serie = serieInReihe(eltern);
    QTreeView* tree = form->dateienLinks.baum;
    QFileSystemModel* model = form->dateienLinks.ordnerModell;
    auto knoten = [&](const fs::path& p) {
        return model->index(QString::fromStdString(p.string()));
    };
    tree->setRootIndex(knoten(tmp.path()));
    openLeft(serie, 2);
    ASSERT_TRUE(BisZu([&] { return model->rowCount(knoten(eltern)) == 80; }));
    // Rotating all files is a run that writes into the series folder and then reopens it in the
    // tree. gflag_aktion being false right after the click shows the run has finished.
    form->alleAuswaehlen();
    auto* drehen = form->findChild<QAbstractButton*>("Button_AlleRechtsDrehen");
    ASSERT_NE(drehen, nullptr);
    QSignalSpy geladen(model, &QFileSystemModel::directoryLoaded);
    drehen->click();
    ASSERT_FALSE(gflag_aktion);
    ASSERT_EQ(tree->currentIndex(), knoten(serie));
    // The run's own writes into the series folder are listed again.
    ASSERT_TRUE(BisZu(
        [&] { return geladen.contains(QVariantList{QString::fromStdString(serie.string())}); }));
    QCoreApplication::processEvents();
    // With the tree at scroll position 0, rows staying put would prove little, so the tree must
    // have scrolled.
    ASSERT_GT(tree->verticalScrollBar()->value(), 0) << "the tree scrolls";

    const QRect serieVorher = tree->visualRect(knoten(serie));
    const QRect obenVorher = tree->visualRect(knoten(eltern / "m39"));
    ASSERT_TRUE(tree->viewport()->rect().contains(obenVorher));
    // "m39a" sorts between m39 and m40, directly above the series folder. The wait ends only once
    // it is listed and sorted into that row.
    fs::create_directory(eltern / "m39a");
    ASSERT_TRUE(BisZu([&] {
        const QModelIndex karte = knoten(eltern);
        return model->rowCount(karte) == 81 &&
               model->index(knoten(serie).row() - 1, 0, karte).data().toString() == "m39a";
    }));
    spaeteresListing(model, serie);
    // Rows above the new folder keep their place, while the series folder moves down by exactly
    // one row height.
    EXPECT_EQ(tree->visualRect(knoten(eltern / "m39")), obenVorher);
    EXPECT_EQ(tree->visualRect(knoten(serie)).top(), serieVorher.top() + serieVorher.height());
}

// At the end of a run the tree re-opens the series folder without moving rows the user sees:
// a folder in view stays where it is, a folder out of view is brought into view, and with the
// pointer over the tree nothing scrolls at all.
TEST_F(BaeumeTest, TheEndOfARunScrollsTheTreeOnlyToBringTheFolderIntoView) {
    form->resize(1092, 614);
    const fs::path eltern = tmp / "karte";
    const fs::path serie = serieInReihe(eltern);
    QTreeView* tree = form->dateienLinks.baum;
    QFileSystemModel* model = form->dateienLinks.ordnerModell;
    QScrollBar* bar = tree->verticalScrollBar();
    auto knoten = [&](const fs::path& p) {
        return model->index(QString::fromStdString(p.string()));
    };
    auto imBlick = [&] {
        return tree->viewport()->rect().contains(tree->visualRect(knoten(serie)));
    };
    tree->setRootIndex(knoten(tmp.path()));
    openLeft(serie, 2);
    ASSERT_TRUE(BisZu([&] { return model->rowCount(knoten(eltern)) == 80; }));
    QCoreApplication::processEvents();

    struct Fall {
        const char* name;
        bool oben;    // the folder's row at the top of the view, else the tree at its top
        bool zeiger;  // the pointer rests on the tree
        bool bleibt;  // the scroll position stays
    };
    // In view at the top, nothing scrolls. Out of view, the tree scrolls until the folder is
    // visible. With the pointer on the tree, nothing scrolls and the folder stays out of view.
    const Fall faelle[] = {
        {"in view at the top", true, false, true},
        {"out of view", false, false, false},
        {"out of view, pointer on the tree", false, true, true},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        if (f.oben)
            tree->scrollTo(knoten(serie), QAbstractItemView::PositionAtTop);
        else
            bar->setValue(0);
        QCoreApplication::processEvents();
        const int stand = bar->value();
        ASSERT_EQ(imBlick(), f.oben);
        if (f.zeiger) {
            // Entering is delivered through events, so the test waits until the viewport reports
            // the pointer over it.
            QTest::mouseMove(tree->viewport(), QPoint(20, 20));
            ASSERT_TRUE(BisZu([&] { return tree->viewport()->underMouse(); }, 5000));
        }
        form->alleAuswaehlen();
        form->findChild<QAbstractButton*>("Button_AlleRechtsDrehen")->click();
        ASSERT_FALSE(gflag_aktion);
        QCoreApplication::processEvents();
        EXPECT_EQ(tree->currentIndex(), knoten(serie));
        if (f.bleibt) {
            EXPECT_EQ(bar->value(), stand);
        } else {
            EXPECT_NE(bar->value(), stand);
        }
        // The folder is in view afterwards unless it started out of view with the pointer on the
        // tree. For the last case: false || !true gives false.
        EXPECT_EQ(imBlick(), f.oben || !f.zeiger);
        // The pointer is moved onto the right pane, so a following case starts with the pointer
        // off the tree.
        if (f.zeiger) QTest::mouseMove(form->paneRechts().view, QPoint(20, 20));
    }
}

// An opening keeps its folder in view while the listings it started come in (its siblings
// above it appear and are sorted after the opening), unless a second has passed or the
// pointer has entered the tree by then. A later listing never moves the rows.
TEST_F(BaeumeTest, AnOpeningKeepsItsFolderInViewOnlyBriefly) {
    form->resize(1400, 900);
    QTreeView* tree = form->dateienLinks.baum;
    QFileSystemModel* model = form->dateienLinks.ordnerModell;
    auto knoten = [&](const fs::path& p) {
        return model->index(QString::fromStdString(p.string()));
    };
    // Folders the model has not listed yet, each with a folder far down among its siblings.
    for (int nr = 0; nr < 3; ++nr) ordnerReihe(tmp / ("neu" + std::to_string(nr)), "d", 60);
    QSignalSpy oben(model, &QFileSystemModel::directoryLoaded);
    tree->setRootIndex(knoten(tmp.path()));
    // The test folder's own listing and sorting are waited for first, so the neu folders' rows do
    // not move during the cases.
    ASSERT_TRUE(BisZu([&] {
        return oben.contains(QVariantList{QString::fromStdString(tmp.path().string())});
    }));
    // The model sorts the new rows after the listing.
    ASSERT_TRUE(BisZu([&] { return namenSortiert(model, knoten(tmp.path())); }));
    // Swaps s_baumUhr for the fake clock and restores it in the destructor, also when an ASSERT
    // ends the test early.
    struct Uhr {
        decltype(TBrivelBasis_Form::s_baumUhr) vorher = TBrivelBasis_Form::s_baumUhr;
        Uhr() { TBrivelBasis_Form::s_baumUhr = [] { return s_testUhr; }; }
        ~Uhr() { TBrivelBasis_Form::s_baumUhr = vorher; }
    } uhr;
    struct Fall {
        const char* name;
        std::function<void()> inzwischen;
        bool folgt;
    };
    const Fall faelle[] = {
        {"nothing", [] {}, true},
        {"a second passes", [] { s_testUhr += 1000; }, false},
        {"the pointer enters",
         [&] {
             const QPointF p(5, 5);
             // The enter event is sent straight to the viewport at local point (5, 5), as if the
             // pointer had entered the tree.
             QEnterEvent e(p, p, tree->viewport()->mapToGlobal(p));
             QCoreApplication::sendEvent(tree->viewport(), &e);
         },
         false},
    };
    int nr = 0;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const fs::path eltern = tmp / ("neu" + std::to_string(nr++));
        const fs::path ziel = eltern / "d50";
        QSignalSpy geladen(model, &QFileSystemModel::directoryLoaded);
        form->oeffneOrdnerLinks(ziel.string());
        // The scroll position is read right after the opening, before its listings arrive. In the
        // cases that must not follow, it has to stay at this value.
        const int stand = tree->verticalScrollBar()->value();
        f.inzwischen();
        // The wait ends only when the parent's listing has arrived and d50 has been sorted into
        // row 50.
        ASSERT_TRUE(BisZu([&] {
            return geladen.contains(QVariantList{QString::fromStdString(eltern.string())}) &&
                   model->index(50, 0, knoten(eltern)).data().toString() == "d50";
        }));
        // A later listing, made inside the target, must not move the rows, whatever the case.
        spaeteresListing(model, ziel);
        const bool imBlick = tree->viewport()->rect().contains(tree->visualRect(knoten(ziel)));
        EXPECT_EQ(imBlick, f.folgt);
        if (!f.folgt) {
            EXPECT_EQ(tree->verticalScrollBar()->value(), stand);
        }
        // The parent is collapsed, so its 60 rows do not shift the next case's folders.
        tree->collapse(knoten(eltern));
        QCoreApplication::processEvents();
    }
}
