/*
 * Drives the form's Commander page: loading, saving and appending command files; dropping tree
 * folders onto the editor and the command labels; the right-click jump to a line's folder; and
 * running command lines over image series. Runs are checked through the files written under each
 * series' brivel folder, the log view, the command log file and letzteMeldung. CommanderTest adds
 * a helper that clicks a button found by object name and a byte-for-byte file reader. Each test
 * calls start() itself; the first one also needs the sample data.
 */
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTreeView>

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "BasisFormFixture.h"
#include "foundation/Protokoll.h"
#include "foundation/TextWriter.h"
#include "imaging/io/BildDatei.h"
#include "workbench/CommanderTestReihen.h"

namespace {

class CommanderTest : public BasisFormTest {
protected:
    // A failed ASSERT here ends only this helper, so a missing button shows up as a failure but
    // the test goes on.
    void click(const char* name) {
        auto* b = form->findChild<QAbstractButton*>(name);
        ASSERT_NE(b, nullptr);
        b->click();
    }
    static std::string lesen(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST_F(CommanderTest, ProcessRunsS1OnTwoSeriesAndReportsTheBadLines) {
    const fs::path pcb = brivel_test::dataDir() / "pcb";
    BRIVEL_BEISPIELDATEN_NOETIG();
    start();
    optionen->Check_DateTimeFiles->setChecked(false);
    form->steuerung.seiten->setCurrentIndex(1);
    for (const char* s : {"A", "B"}) {
        fs::create_directories(tmp / s);
        for (const auto& e : fs::directory_iterator(pcb)) {
            fs::copy_file(e.path(), tmp / s / e.path().filename());
            // Owner write permission is added, so the copies are writable whatever the sample
            // files' modes are.
            fs::permissions(tmp / s / e.path().filename(), fs::perms::owner_write,
                            fs::perm_options::add);
        }
    }
    fs::create_directories(tmp / "empty");
    const std::string t = tmp.path().string();
    const QString lines =
        QString::fromStdString("// two series\n\nsharpness <70>\ns1 <" + t + "/A>\ns1 <" + t +
                               "/B>\ns1 <" + t + "/empty>\nbogus <" + t + "/A>");
    // A plain command file, read by Load's file function.
    const fs::path cmf = tmp / "series.cmf";
    std::ofstream(cmf, std::ios::binary) << lines.toStdString() << "\n";
    ASSERT_TRUE(form->CommanderLaden(cmf.string()));
    const int schaerfe = form->seiteExpert.schaerfe->value();
    ASSERT_NE(gb_CommandLogDatei, nullptr);
    const fs::path cmdlog = gb_CommandLogDatei->Path();
    const std::string logVorher = ProtokollRichEd().PlainText();

    // The check writes no output and leaves the sharpness alone. It still reports errors, at least
    // for the bogus line.
    click("Button_CheckAllCommands");
    EXPECT_FALSE(fs::exists(tmp / "A" / "brivel" / "Simple1.TIF"));
    EXPECT_EQ(form->seiteExpert.schaerfe->value(), schaerfe);
    EXPECT_EQ(form->letzteMeldung,
              "Errors occured\r\nYou can find details in the log\r\nOpen logfile?");

    click("Button_ProcessAllCommands");
    EXPECT_TRUE(fs::exists(tmp / "A" / "brivel" / "Simple1.TIF"));
    EXPECT_TRUE(fs::exists(tmp / "B" / "brivel" / "Simple1.TIF"));
    // Processing applies "sharpness <70>" to the expert page's control before the s1 lines run.
    EXPECT_EQ(form->seiteExpert.schaerfe->value(), 70);
    EXPECT_EQ(form->letzteMeldung,
              "Errors occured\r\nYou can find details in the log\r\nOpen logfile?");
    // Only the part of the log written after loading is searched, so earlier entries cannot
    // satisfy the checks.
    const std::string log = ProtokollRichEd().PlainText().substr(logVorher.size());
    EXPECT_NE(log.find("Processing s1 <" + t + "/B>          (5 of 7 Lines)"), std::string::npos);
    EXPECT_NE(log.find("Folder: " + t + "/empty: No images found"), std::string::npos);
    EXPECT_NE(log.find("Line: bogus <" + t + "/A>  -  Error: bogus ist not a valid command"),
              std::string::npos);
    const std::string cl = lesen(cmdlog);
    EXPECT_NE(cl.find("Processing 7 command lines\r\n"), std::string::npos);
    // The command log has a header and a row of 71 '=' characters. The errors appear in the log
    // view, not in this file.
    EXPECT_NE(cl.find(std::string(71, '=')), std::string::npos);
    EXPECT_EQ(cl.find("Error"), std::string::npos);
    // After the run, the action and commander flags are cleared, the page's left side is enabled
    // again and the info label is empty.
    EXPECT_FALSE(gflag_aktion);
    EXPECT_FALSE(flagb_commander);
    EXPECT_TRUE(form->seiteCommander.links->isEnabled());
    EXPECT_TRUE(form->seiteCommander.info->text().isEmpty());
}

TEST_F(CommanderTest, FilesDropsAndTheRightClickJump) {
    start();
    // The folder name has braces, a backslash and a non-ASCII letter. Saving and loading must
    // still give back the same lines.
    const std::string special = (tmp / "Ser {1} \\ M\u00fcll").string();
    const std::string ordner = (tmp / "series").string();
    fs::create_directories(ordner);
    form->seiteCommander.editor->setPlainText(QString::fromStdString("s1 <" + special + ">\n// x"));
    const std::vector<std::string> vorher = form->commanderZeilen();
    const std::string f = (tmp / "a.cmf").string();
    ASSERT_TRUE(form->CommanderSpeichern(f));
    form->seiteCommander.editor->clear();
    ASSERT_TRUE(form->CommanderLaden(f));
    EXPECT_EQ(form->commanderZeilen(), vorher);

    // A plain file appended: a blank line, its lines, an empty line.
    std::ofstream(tmp / "p.txt", std::ios::binary) << "s1 <a>\r\ns2 <b>\r\n";
    form->seiteCommander.editor->setPlainText("x");
    ASSERT_TRUE(form->CommanderAnhaengen((tmp / "p.txt").string()));
    EXPECT_EQ(form->commanderZeilen(),
              (std::vector<std::string>{"x", " ", "s1 <a>", "s2 <b>", ""}));
    // Loading a missing file fails and leaves the editor as it was.
    EXPECT_FALSE(form->CommanderLaden((tmp / "missing.cmf").string()));
    EXPECT_EQ(form->commanderZeilen().front(), "x");
    // A pipe or a document the reader refuses: an error box naming the file, editor unchanged.
    ASSERT_EQ(mkfifo((tmp / "pipe.cmf").c_str(), 0600), 0);
    // A file that starts like RTF followed by 5000 opening braces. Loading and appending must both
    // refuse it and the named pipe with a message naming the file.
    std::ofstream(tmp / "deep.cmf", std::ios::binary) << "{\\rtf1 " << std::string(5000, '{');
    for (const char* n : {"pipe.cmf", "deep.cmf"}) {
        form->letzteMeldung.clear();
        EXPECT_FALSE(form->CommanderLaden((tmp / n).string())) << n;
        EXPECT_NE(form->letzteMeldung.find(n), std::string::npos) << form->letzteMeldung;
        form->letzteMeldung.clear();
        EXPECT_FALSE(form->CommanderAnhaengen((tmp / n).string())) << n;
        EXPECT_NE(form->letzteMeldung.find(n), std::string::npos) << form->letzteMeldung;
    }
    EXPECT_EQ(form->commanderZeilen(),
              (std::vector<std::string>{"x", " ", "s1 <a>", "s2 <b>", ""}));

    // Drops: only from the left tree; label lines and the default command.
    form->seiteCommander.editor->clear();
    // Substack size 12 and overlap 3 produce the command "substack_12_3".
    form->seiteExpert.subStackGroesse->setValue(12);
    form->seiteExpert.subStackUeberlappung->setValue(3);
    form->DragDateiliste = {ordner};
    auto* tree = form->dateienLinks.baum;
    // Only the left tree is accepted as a drag source; the file list is not.
    EXPECT_FALSE(form->CommanderDragOver(form->dateienLinks.liste));
    EXPECT_TRUE(form->CommanderDragOver(tree));
    for (const char* n : {"CLabel_substack", "CLabel_flipV", "CLabel_createprojectfolder"})
        form->CLabel_DragDrop(tree, form->findChild<QLabel*>(n));
    // A drop from the file list adds nothing.
    form->CLabel_DragDrop(form->dateienLinks.liste, form->findChild<QLabel*>("CLabel_S1"));
    gb_defaultCommand = "S2 ";
    form->CommanderDragDrop(tree);
    // After both default-command drops, the expected text holds one S2 line followed by the empty
    // last line.
    gb_defaultCommand = "S2;P1 ";
    form->CommanderDragDrop(tree);
    EXPECT_EQ(form->commanderZeilen(),
              (std::vector<std::string>{"substack_12_3 <" + ordner + ">", "flipV <" + ordner + ">",
                                        "create-project-subfolder <" + ordner + ">",
                                        "S2 <" + ordner + ">", ""}));
    // A folder name that would end the line early is refused.
    form->DragDateiliste = {ordner + "\n"};
    form->CommanderDragDrop(tree);
    form->DragDateiliste = {ordner + ">x"};
    form->CLabel_DragDrop(tree, form->findChild<QLabel*>("CLabel_S1"));
    EXPECT_EQ(form->commanderZeilen().size(), 5u);

    // The right-click jump; a line without a folder changes nothing.
    form->seiteCommander.editor->setPlainText(
        QString::fromStdString("s1 <" + ordner + ">\n// none"));
    // The cursor is on "// none", a line without a folder, so a right-click must not move the
    // tree.
    QTextCursor c(form->seiteCommander.editor->document()->lastBlock());
    form->seiteCommander.editor->setTextCursor(c);
    form->CommanderMouseUp(Qt::RightButton);
    EXPECT_NE(fs::path(form->baumOrdnerLinks()), fs::path(ordner));
    c = QTextCursor(form->seiteCommander.editor->document()->firstBlock());
    form->seiteCommander.editor->setTextCursor(c);
    // A left click on the folder line does not jump; only the right click that follows does.
    form->CommanderMouseUp(Qt::LeftButton);
    EXPECT_NE(fs::path(form->baumOrdnerLinks()), fs::path(ordner));
    form->CommanderMouseUp(Qt::RightButton);
    EXPECT_EQ(fs::path(form->baumOrdnerLinks()), fs::path(ordner));
}

TEST_F(CommanderTest, ProcessRunsSubstackAndHdrLines) {
    start();
    optionen->Check_DateTimeFiles->setChecked(false);
    const fs::path sub = tmp / "sub", hdr = tmp / "hdr";
    commander_test::HelligkeitsReihe(sub, 9);
    commander_test::HelligkeitsReihe(hdr, 3);
    const fs::path cmf = tmp / "stacks.cmf";
    std::ofstream(cmf, std::ios::binary)
        << "substack_5_1 <" << sub.string() << ">\nhdr <" << hdr.string() << ">\n";
    // "substack_5_1" groups the nine frames into stacks of 5 overlapping by 1. "hdr" stacks the
    // three-image series.
    ASSERT_TRUE(form->CommanderLaden(cmf.string()));
    ASSERT_NE(gb_CommandLogDatei, nullptr);
    const fs::path cmdlog = gb_CommandLogDatei->Path();
    const std::string logVorher = ProtokollRichEd().PlainText();

    click("Button_ProcessAllCommands");

    // Nine frames in ranges of 5 overlapping by 1: 0..4 and 4..8, then their S2 stack.
    const fs::path projekt = sub / "brivel";
    EXPECT_TRUE(fs::exists(projekt / "Substacks" / "substack000.tif"));
    EXPECT_TRUE(fs::exists(projekt / "Substacks" / "substack001.tif"));
    EXPECT_FALSE(fs::exists(projekt / "Substacks" / "substack002.tif"));
    EXPECT_TRUE(fs::exists(projekt / "Simple2.TIF"));
    // The HDR stack writes each of its images once.
    ASSERT_TRUE(fs::is_directory(hdr / "brivel"));
    for (const char* p : {"HDR_A1_", "HDR_A2_", "HDR_A3_", "HDR_A0_", "HDR_Line_"})
        EXPECT_EQ(commander_test::DateienMitAnfang(hdr / "brivel", p), 1) << p;
    // Once the run is over, the HDR flag is cleared.
    EXPECT_FALSE(flagb_HDRaktiv);

    const std::string log = ProtokollRichEd().PlainText().substr(logVorher.size());
    const std::string zeile1 =
        "Processing substack_5_1 <" + sub.string() + ">          (1 of 2 Lines)";
    const std::string zeile2 = "Processing hdr <" + hdr.string() + ">          (2 of 2 Lines)";
    for (const std::string& text :
         {zeile1, std::string("substack done;  Duration: "), zeile2,
          "Folder " + hdr.string() + ": HDR stacking; 3 images will be processed",
          std::string("HDR stack done;  duration: "), std::string("All command lines processed")})
        EXPECT_NE(log.find(text), std::string::npos) << text;
    // The log shows each line's start before the end of the line it processes, and the substack
    // line finishes before the hdr line begins.
    EXPECT_LT(log.find(zeile1), log.find("substack done"));
    EXPECT_LT(log.find("substack done"), log.find(zeile2));
    EXPECT_EQ(log.find("Error"), std::string::npos);
    // On success, the final message starts with "All Commands processed on ", followed by text
    // that varies.
    EXPECT_EQ(form->letzteMeldung.rfind("All Commands processed on ", 0), 0u)
        << form->letzteMeldung;
    const std::string cl = lesen(cmdlog);
    EXPECT_NE(cl.find("Processing 2 command lines\r\n"), std::string::npos);
    // The command log counts 2 lines and repeats each "Processing" line with CRLF.
    EXPECT_NE(cl.find(zeile2 + "\r\n"), std::string::npos);
    EXPECT_FALSE(gflag_aktion);
    EXPECT_TRUE(form->seiteCommander.links->isEnabled());
}

}  // namespace

// The help text beside the editor wraps inside its panel: every line is drawn whole, at a
// narrow and at a wide window.
TEST_F(CommanderTest, TheHelpTextWrapsInsideItsPanel) {
    start();
    form->PageControl_BildCommand->setCurrentIndex(1);
    auto* hilfe = form->findChild<QLabel*>("Memo2");
    ASSERT_NE(hilfe, nullptr);
    auto* area = form->findChild<QScrollArea*>("ScrollBox_CommanderLinks");
    ASSERT_NE(area, nullptr);
    for (QSize groesse : {QSize(1092, 614), QSize(1920, 1080)}) {
        SCOPED_TRACE(groesse.width());
        // showNormal comes before resize, so the size is applied to a normal window and not held
        // by another window state.
        form->showNormal();
        form->resize(groesse);
        QCoreApplication::processEvents();
        ASSERT_TRUE(hilfe->isVisible());
        // The label draws its text into its contents rectangle, wrapped where it wraps.
        const QRect innen = hilfe->contentsRect();
        // Uses the label's own alignment and word-wrap flags, so the measured box is the one the
        // label draws.
        const int flags =
            static_cast<int>(hilfe->alignment()) | (hilfe->wordWrap() ? Qt::TextWordWrap : 0);
        // The text is laid out inside the contents rectangle. A single word wider than the
        // rectangle, or too many lines, would make the box exceed it.
        const QRect text = hilfe->fontMetrics().boundingRect(innen, flags, hilfe->text());
        EXPECT_LE(text.width(), innen.width());
        EXPECT_LE(text.height(), innen.height());
        // And the panel shows the label's whole width.
        const QPoint rechts = hilfe->mapTo(area->viewport(), innen.topRight());
        EXPECT_LT(rechts.x(), area->viewport()->width());
    }
}
