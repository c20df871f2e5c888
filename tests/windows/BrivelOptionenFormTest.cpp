/*
 * Tests the options form on its own and together with the main window. The first two tests use
 * only the form: the defaults button, and the values handed in and out as one OptionenWerte
 * struct. The third test joins a main window that is built but never shown to the form through
 * verbindeOptionen. It then checks two things: showing the form disables the main window's file
 * controls, and a checkbox on the form shows or hides the right file panel. Both global form
 * pointers are set before the join, and the options pointer is cleared before the main window is
 * deleted.
 */
#include "windows/BrivelOptionen_Form.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QListView>
#include <QSpinBox>
#include <QSplitter>
#include <QTreeView>

#include <gtest/gtest.h>

#include "workbench/ui/BrivelBasis_Form.h"

// The defaults button must reset each of the six Wallis spins to its own value. The two checkboxes
// are flipped beforehand, and they must keep what was set.
TEST(BrivelOptionenForm, RestoreDefaultsTouchesOnlyTheWallisValues) {
    TBrivelOptionen_Form o;
    // 200 differs from every expected default, so each check below can only pass through a real
    // reset.
    for (QSpinBox* s :
         {o.Spin_WallisKontrastZiel, o.Spin_WallisMittelwertZiel, o.Spin_WallisFilterkante,
          o.Spin_WallisGrenze, o.Spin_WallisMittelwertEinfluss, o.Spin_WallisVerstaerkung})
        s->setValue(200);
    o.Check_16BitRGB->setChecked(true);
    o.Check_AutomaticBackup->setChecked(false);
    o.Button_StandardwerteClick();
    EXPECT_EQ(o.Spin_WallisKontrastZiel->value(), 60);
    EXPECT_EQ(o.Spin_WallisMittelwertZiel->value(), 110);
    EXPECT_EQ(o.Spin_WallisFilterkante->value(), 6);
    EXPECT_EQ(o.Spin_WallisGrenze->value(), 31);
    EXPECT_EQ(o.Spin_WallisMittelwertEinfluss->value(), 5);
    EXPECT_EQ(o.Spin_WallisVerstaerkung->value(), 8);
    EXPECT_TRUE(o.Check_16BitRGB->isChecked());
    EXPECT_FALSE(o.Check_AutomaticBackup->isChecked());
    // The reset must leave the range of the Grenze spin as it was, with 254 still its maximum.
    EXPECT_EQ(o.Spin_WallisGrenze->maximum(), 254);
}

// Fields written with setWerte come back unchanged from werte(). This includes edge values such as
// -1 for the double-click choice and 254, the Grenze maximum.
TEST(BrivelOptionenForm, ValuesRoundTripAsOneStruct) {
    TBrivelOptionen_Form o;
    OptionenWerte w;
    w.OptionenDateilisteIcons = 4;
    w.OptionenDateilisteDblClick = -1;
    w.CheckBox_linkseinpassen = true;
    w.Spin_WallisFilterkante = 0;
    w.Spin_WallisGrenze = 254;
    w.Check_16BitRGB = true;
    w.Check_AutomaticBackup = false;
    // The text is matched against the combo's entries, so "P1SE" must be one of them for the round
    // trip to hold.
    w.ComboBox_DefaultCommand = "P1SE";
    w.Edit_Autor = "A. Author";
    w.Edit_ExternalProgram = "/usr/bin/true";
    o.setWerte(w);
    const OptionenWerte r = o.werte();
    EXPECT_EQ(r.OptionenDateilisteIcons, 4);
    EXPECT_EQ(r.OptionenDateilisteDblClick, -1);
    EXPECT_TRUE(r.CheckBox_linkseinpassen);
    EXPECT_EQ(r.Spin_WallisFilterkante, 0);
    EXPECT_EQ(r.Spin_WallisGrenze, 254);
    EXPECT_TRUE(r.Check_16BitRGB);
    EXPECT_FALSE(r.Check_AutomaticBackup);
    EXPECT_EQ(r.ComboBox_DefaultCommand, "P1SE");
    EXPECT_EQ(r.Edit_Autor, "A. Author");
    EXPECT_EQ(r.Edit_ExternalProgram, "/usr/bin/true");

    // An unknown default command keeps the selection.
    w.ComboBox_DefaultCommand = "nonsense";
    // A text the combo does not list is not taken, so the earlier "P1SE" selection stays and is
    // what werte() reports.
    o.setWerte(w);
    EXPECT_EQ(o.werte().ComboBox_DefaultCommand, "P1SE");
}

TEST(BrivelOptionenForm, LocksTheFileControlsWhileOpenAndTogglesTheSecondTree) {
    // The main window is built but never shown: no settings or log files are touched.
    auto* main = new TBrivelBasis_Form;
    BrivelBasis_Form = main;
    TBrivelOptionen_Form o;
    BrivelOptionen_Form = &o;
    main->verbindeOptionen(&o);
    main->resize(1200, 800);

    o.show();
    // The events are processed so the show has taken effect on the main window before its controls
    // are checked.
    QCoreApplication::processEvents();
    for (QWidget* w : {static_cast<QWidget*>(main->dateienLinks.liste),
                       static_cast<QWidget*>(main->dateienRechts.liste),
                       static_cast<QWidget*>(main->dateienLinks.baum),
                       static_cast<QWidget*>(main->dateienRechts.baum)})
        EXPECT_FALSE(w->isEnabled());
    o.hide();
    EXPECT_TRUE(main->dateienLinks.liste->isEnabled());
    EXPECT_TRUE(main->dateienRechts.baum->isEnabled());

    // Two rounds show that the checkbox keeps toggling the right panel: the first click shows it
    // and the second hides it again.
    for (int i = 0; i < 2; ++i) {
        o.CheckBox_RechtsOrdnerbaum->click();
        EXPECT_FALSE(main->dateienRechts.panel->isHidden());
        o.CheckBox_RechtsOrdnerbaum->click();
        EXPECT_TRUE(main->dateienRechts.panel->isHidden());
    }

    // The global is cleared while the form still lives, so that nothing reaches it through the
    // pointer once the main window is deleted.
    BrivelOptionen_Form = nullptr;
    delete main;
}
