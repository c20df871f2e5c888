/*
 * Tests the log window against the shared log document. Lines written with Protokoll and its
 * variants appear at once in the window's RichEd with their format. The copy button puts all the
 * text on the clipboard, a shown window follows the end, and tab stops are set on every block. The
 * window's place and size come from values stored under the Protokoll/ settings group when they
 * are present, and closing writes them back there. The fixture empties the shared documents before
 * each form is made, so every test starts from an empty log.
 */
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTextOption>
#include <QToolButton>
#include <cmath>
#include <fstream>

#include "foundation/Farben.h"
#include "foundation/Protokoll.h"
#include "foundation/ui/Protokoll_Form.h"
#include "support/TestSupport.h"

namespace {

// The document's text as the window shows it (line ends without CR).
QString dokumentText() {
    QString s = QString::fromStdString(ProtokollRichEd().PlainText());
    s.remove('\r');
    return s;
}

class Protokoll_FormTest : public ::testing::Test {
protected:
    void SetUp() override {
        ProtokollRichEd().Clear();
        RichEd0Dokument().Clear();
        form = std::make_unique<TProtokoll_Form>();
    }
    void TearDown() override {
        // The form is destroyed first, then the shared document is emptied for the next test.
        form.reset();
        ProtokollRichEd().Clear();
    }
    static void store(const char* name, int value) {
        // Both helpers open the same settings store the form reads and writes. Only keys under
        // Protokoll/ are touched.
        QSettings s("TALVO", "Ostrafeld");
        s.setValue(QString("Protokoll/") + name, value);
    }
    static QVariant stored(const char* name) {
        QSettings s("TALVO", "Ostrafeld");
        return s.value(QString("Protokoll/") + name);
    }

    brivel_test::TempDir dir;
    std::unique_ptr<TProtokoll_Form> form;
};

TEST_F(Protokoll_FormTest, ShowsLinesLiveWithTheirFormat) {
    EXPECT_EQ(form->windowTitle(), "Log");
    Protokoll("plain");
    Protokollfettrot("error");
    Protokoll("");
    // After each kind of write, the window's text must equal the document's.
    EXPECT_EQ(form->RichEd->toPlainText(), dokumentText());
    // Block 1 is the line written by Protokollfettrot.
    const QTextBlock error = form->RichEd->document()->findBlockByNumber(1);
    const QTextCharFormat fmt = error.begin().fragment().charFormat();
    EXPECT_EQ(fmt.fontWeight(), QFont::Bold);
    EXPECT_EQ(fmt.foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(fmt.font().pixelSize(), 13);

    // A replaced last line (here followed by a blank line) and a loaded file show the document
    // anew.
    ProtokollLrot(" more");
    // ProtokollLrot adds to the last text line instead of starting a new one.
    EXPECT_TRUE(form->RichEd->toPlainText().contains("error more\n"));
    EXPECT_EQ(form->RichEd->toPlainText(), dokumentText());
    ProtokollRichEd().Clear();
    Protokoll("only");
    ProtokollL("+");
    EXPECT_EQ(form->RichEd->toPlainText(), dokumentText());
    EXPECT_TRUE(form->RichEd->toPlainText().endsWith("only+\n"));
    // The file ends with CR LF. After loading, the window holds only its content, with the old
    // lines gone.
    std::ofstream(dir / "cmd.txt") << "loaded\r\n";
    ProtokollRichEd().LoadFromFile(dir / "cmd.txt");
    EXPECT_EQ(form->RichEd->toPlainText(), "loaded\n");
}

TEST_F(Protokoll_FormTest, VisibleWindowScrollsToTheEnd) {
    form->show();
    // 300 lines are far more than the window shows, so the scroll bar gets a range.
    for (int i = 0; i < 300; ++i) Protokoll("line " + std::to_string(i));
    QScrollBar* bar = form->RichEd->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // A value at the maximum means the last line is in view.
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(Protokoll_FormTest, CopyButtonCopiesEverythingAndLeavesNoSelection) {
    Protokoll("one");
    Protokoll("two");
    // Clearing first makes sure the text found afterwards came from the button.
    QApplication::clipboard()->clear();
    form->Button_LoginZW->click();
    EXPECT_EQ(QApplication::clipboard()->text(), form->RichEd->toPlainText());
    EXPECT_TRUE(QApplication::clipboard()->text().contains("two"));
    EXPECT_FALSE(form->RichEd->textCursor().hasSelection());
    EXPECT_EQ(form->Button_LoginZW->toolTip(), "Copy to clipboard");
}

// The designed height, or less where the screen is lower.
int designHoehe(const QWidget& w) {
    // Subtracts the height that the frame adds around the client area from the screen's free
    // height. For example, 768 free pixels and a 30-pixel frame leave 738, so the result is 710.
    // With 700 free pixels it would be 670.
    const int frei = w.screen()->availableGeometry().height() -
                     (w.frameGeometry().height() - w.geometry().height());
    return std::min(710, frei);
}

TEST_F(Protokoll_FormTest, NoStoredGeometryKeepsTheDesignedPlace) {
    form->show();
    // With no stored values the window opens at the top left corner, 718 wide.
    EXPECT_EQ(form->pos(), QPoint(0, 0));
    EXPECT_EQ(form->size(), QSize(718, designHoehe(*form)));
    // The whole frame, not only the client area, must fit on the screen.
    EXPECT_TRUE(form->screen()->availableGeometry().contains(form->frameGeometry()));
    // Showing wrote nothing over the missing values, closing stores all four.
    form->close();
    EXPECT_EQ(stored("ProtokollFormBreite").toInt(), 718);
    EXPECT_EQ(stored("ProtokollFormHoehe").toInt(), form->height());
    EXPECT_EQ(stored("ProtokollFormX").toInt(), 0);
}

TEST_F(Protokoll_FormTest, OnlyStoredValuesChangeTheGeometry) {
    // Only the width is stored, so the position and height keep their designed values.
    store("ProtokollFormBreite", 500);
    form->show();
    EXPECT_EQ(form->pos(), QPoint(0, 0));
    EXPECT_EQ(form->size(), QSize(500, designHoehe(*form)));
}

TEST_F(Protokoll_FormTest, TabsStopEveryThirtyUpToThreeHundred) {
    // What follows a tab starts at the next stop past the text before it; also after the
    // document was rebuilt.
    const QStringList vorTab = {"", "Old name: ", "New name: ", "\t\t", "\t\t\t\t\t\t\t\t\t"};
    // Each line is its prefix, a tab and x, ended with CR LF.
    auto schreiben = [&] {
        for (const QString& vor : vorTab)
            ProtokollRichEd().Append((vor + "\tx\r\n").toStdString(), {}, "Consolas", 0, -13);
    };
    auto pruefen = [&] {
        QTextDocument* doc = form->RichEd->document();
        // Forces layout so that every block has lines to measure.
        doc->documentLayout()->documentSize();  // lays out every block
        for (int i = 0; i < vorTab.size(); ++i) {
            SCOPED_TRACE(vorTab[i].toStdString());
            const QTextBlock block = doc->findBlockByNumber(i);
            ASSERT_EQ(block.text(), vorTab[i] + "\tx");
            QList<qreal> stops;
            for (const QTextOption::Tab& t : block.blockFormat().tabPositions())
                stops.append(t.position);
            EXPECT_EQ(stops, QList<qreal>({30, 60, 90, 120, 150, 180, 210, 240, 270, 300}));
            const QTextLine line = block.layout()->lineAt(0);
            // The x positions where the tab starts and where the x after it starts.
            const qreal vorher = line.cursorToX(vorTab[i].size());
            const qreal x = line.cursorToX(vorTab[i].size() + 1);
            // The x must start at the next stop strictly past the prefix's end. A prefix ending at
            // 75 gives floor(2.5) + 1 = 3, so x starts at 90. One ending exactly at 60 also gives
            // 90.
            EXPECT_DOUBLE_EQ(x, 30.0 * (std::floor(vorher / 30.0) + 1));
        }
    };
    schreiben();
    form->show();
    pruefen();
    // Writing again after Clear checks that the stops are also set on the rebuilt document.
    ProtokollRichEd().Clear();
    schreiben();
    pruefen();
}

TEST_F(Protokoll_FormTest, NextShowOpensAtTheStoredPlace) {
    store("ProtokollFormX", 40);
    store("ProtokollFormY", 50);
    store("ProtokollFormBreite", 600);
    store("ProtokollFormHoehe", 400);
    form->show();
    EXPECT_EQ(form->geometry().size(), QSize(600, 400));
    EXPECT_EQ(form->pos(), QPoint(40, 50));

    form->move(100, 120);
    form->resize(520, 380);
    // Closing stores the moved place and the new size.
    form->close();
    EXPECT_EQ(stored("ProtokollFormX").toInt(), 100);
    EXPECT_EQ(stored("ProtokollFormY").toInt(), 120);

    // A new form reads what the first one stored on close.
    TProtokoll_Form second;
    second.show();
    EXPECT_EQ(second.pos(), QPoint(100, 120));
    EXPECT_EQ(second.size(), QSize(520, 380));
}

}  // namespace
