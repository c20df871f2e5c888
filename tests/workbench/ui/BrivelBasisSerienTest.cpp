// The series buttons in the real window.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include "foundation/Konstanten.h"
#include "foundation/Protokoll.h"
#include "imaging/io/BildDatei.h"
#include "workbench/ui/BasisFormFixture.h"
#include "workbench/ui/MRename_Form.h"

namespace {

class SerienTest : public BasisFormTest {
protected:
    // Three small PNG files in the left list, all selected.
    fs::path pngSerie(bool mitKaputtem = false) {
        const fs::path dir = tmp / "serie";
        fs::create_directories(dir);
        for (const char* n : {"a.png", "b.png", "c.png"}) {
            TIEBitmap b(4, 2, ie8g);
            b.ScanLine(0)[0] = 200;
            std::string fehler;
            SaveImageFile(dir / n, b, fehler);
        }
        if (mitKaputtem) std::ofstream(dir / "b.png") << "broken";
        openLeft(dir, 3);
        form->alleAuswaehlen();
        return dir;
    }

    void klicken(const char* name) {
        auto* b = form->findChild<QAbstractButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        b->click();
        QCoreApplication::processEvents();
    }

    static int vorkommen(const std::string& text, const std::string& was) {
        int n = 0;
        for (size_t p = text.find(was); p != std::string::npos; p = text.find(was, p + 1)) ++n;
        return n;
    }
};

}  // namespace

TEST_F(SerienTest, GeometryButtonTurnsTheSelectionAndClosesTwice) {
    start();
    const fs::path dir = pngSerie();
    ProtokollRichEd().Clear();
    form->letzteMeldung.clear();
    klicken("Button_AlleRechtsDrehen");
    for (const char* n : {"a.png", "b.png", "c.png"}) {
        TIEBitmap b;
        std::string fehler;
        ASSERT_TRUE(LoadImageFile(dir / n, b, fehler));
        EXPECT_EQ(b.Width(), 2);
        EXPECT_EQ(b.ScanLine(0)[1], 200);  // the top-left pixel is now top-right
    }
    const std::string log = ProtokollRichEd().PlainText();
    EXPECT_NE(log.find("modifying image geometry"), std::string::npos);
    // The operation's own block and the frame's two.
    EXPECT_EQ(vorkommen(log, "Operation completed"), 3);
    EXPECT_TRUE(form->letzteMeldung.empty());
    EXPECT_FALSE(gflag_aktion);
    EXPECT_TRUE(form->Panel_Steuerung->isEnabled());
    EXPECT_TRUE(form->Panel_DateienLinks->isEnabled());
}

TEST_F(SerienTest, FalseResultShowsTheErrorBox) {
    start();
    pngSerie(true);
    form->letzteMeldung.clear();
    klicken("Button_Alle180Drehen");
    EXPECT_EQ(form->letzteMeldung, ERR_PROTOKOLLPRUEFENS);
    EXPECT_FALSE(gflag_aktion);
    EXPECT_TRUE(form->Panel_Steuerung->isEnabled());
}

TEST_F(SerienTest, AlignmentButtonWritesItsStartLine) {
    start();
    pngSerie();
    ProtokollRichEd().Clear();
    klicken("Button_SerieShiftSI");
    const std::string log = ProtokollRichEd().PlainText();
    EXPECT_NE(log.find("Start SI shifting images"), std::string::npos);
    EXPECT_NE(log.find("Shift SI - time of start: "), std::string::npos);
    EXPECT_FALSE(gflag_aktion);
}

TEST_F(SerienTest, RenameWindowKeepsItsFieldsAlsoOnCancel) {
    start();
    {
        TMRename_Form w;
        w.show();
        w.Edit_Alt->setText("img");
        w.SpinEd_EinfuegenStelle->setValue(7);
        w.CheckBox_EinfuegenStelle->setChecked(false);
        w.CheckBox_Reverse->setChecked(true);
        w.SpeedButton_Cancel->click();
    }
    TMRename_Form w;
    w.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.Edit_Alt->text(), "img");
    EXPECT_EQ(w.SpinEd_EinfuegenStelle->value(), 7);
    EXPECT_FALSE(w.CheckBox_EinfuegenStelle->isChecked());
    EXPECT_TRUE(w.CheckBox_Reverse->isChecked());
    const UmbenennenRegel r = w.Regel();
    EXPECT_EQ(r.alt, "img");
    EXPECT_EQ(r.einfuegenStelle, 7);
    EXPECT_FALSE(r.anhaengen);
    w.close();
}

TEST_F(SerienTest, RenameButtonRenamesAfterOk) {
    start();
    const fs::path dir = pngSerie();
    TMRename_Form fenster;
    MRename_Form = &fenster;
    fenster.AktionswahlGruppe->button(1)->setChecked(true);
    fenster.CheckBox_EinfuegenStelle->setChecked(true);
    fenster.Edit_Einfuegen->setText("_x");
    QTimer ok;  // "Ok" once the window is shown
    QObject::connect(&ok, &QTimer::timeout, &fenster, [&] {
        if (fenster.isVisible()) fenster.SpeedButton_Ok->click();
    });
    ok.start(10);
    ProtokollRichEd().Clear();
    klicken("Button_Umbenennen");
    MRename_Form = nullptr;
    for (const char* n : {"a_x.png", "b_x.png", "c_x.png"}) EXPECT_TRUE(fs::exists(dir / n)) << n;
    const std::string log = ProtokollRichEd().PlainText();
    EXPECT_LT(log.find("a_x.png"), log.find("b_x.png"));
    EXPECT_NE(log.find("rename files completed at"), std::string::npos);
    EXPECT_NE(log.find("Aktion beendet"), std::string::npos);
    EXPECT_FALSE(gflag_aktion);
}
