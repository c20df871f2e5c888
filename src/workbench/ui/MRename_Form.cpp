/*
 * Builds the rename dialog: seven radio buttons choose an action, and five group boxes hold the
 * fields the actions read. AktionswahlClick enables only the box of the chosen action, and Regel
 * copies every field into an UmbenennenRegel when the caller asks. Settings are read by FormShow
 * on each show and written by FormCloseQuery inside done on each close. Ok returns 1, Cancel
 * returns 2, and any other close goes through done as well, so the fields are stored in every
 * case. Return in the new-phrase field accepts just as Ok does.
 */
#include "workbench/ui/MRename_Form.h"

#include "foundation/ui/Bildschirm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSettings>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

TMRename_Form* MRename_Form = nullptr;

namespace {

// A spin edit that shows 0 until a value inside its range is given.
QSpinBox* spin(int min, int max, int start) {
    auto* s = new QSpinBox;
    // The range reaches down to start when start lies below min. spin(1, 100, 0) gives the range
    // 0..100 with value 0, while spin(1, 9, 3) gives 1..9 with value 3.
    s->setRange(std::min(min, start), max);
    s->setValue(start);
    return s;
}

}  // namespace

TMRename_Form::TMRename_Form(QWidget* parent) : QDialog(parent) {
    setObjectName("MRename_Form");
    setWindowTitle("Rename");
    QFont tahoma("Tahoma");
    tahoma.setPointSize(8);
    setFont(tahoma);
    resize(581, 580);
    auto* haupt = new QVBoxLayout(this);

    // The rule choice above the five rule boxes, two by two, the numbering box across. They
    // scroll where the window is smaller than they need; the buttons below stay in view.
    auto* rollen = new QScrollArea;
    rollen->setObjectName("ScrollBox_Regeln");
    rollen->setFrameShape(QFrame::NoFrame);
    rollen->setWidgetResizable(true);
    auto* regeln = new QWidget;
    auto* gitter = new QGridLayout(regeln);
    gitter->setContentsMargins(0, 0, 0, 0);
    rollen->setWidget(regeln);
    haupt->addWidget(rollen, 1);

    Aktionswahl = new QGroupBox("Choose action");
    QFont fett = Aktionswahl->font();
    fett.setBold(true);
    Aktionswahl->setFont(fett);
    AktionswahlGruppe = new QButtonGroup(this);
    auto* raster = new QGridLayout(Aktionswahl);
    const char* aktionen[] = {"Replace in the middle",
                              "Insert before position or append",
                              "Delete at position",
                              "Replace part on the left",
                              "Numbered list",
                              "change in Name_recordingdate_time",
                              "append recording date to existing name"};
    // Two per row, row i / 2 and column i % 2: seven buttons fill four rows, and button 6 sits
    // alone in row 3.
    for (int i = 0; i < 7; ++i) {
        auto* r = new QRadioButton(aktionen[i]);
        AktionswahlGruppe->addButton(r, i);
        raster->addWidget(r, i / 2, i % 2);
    }
    // Button 0 is checked so that checkedId is 0, not -1, before any setting is read.
    AktionswahlGruppe->button(0)->setChecked(true);
    gitter->addWidget(Aktionswahl, 0, 0, 1, 2);

    auto form = [](QWidget* eltern) {
        auto* f = new QFormLayout(eltern);
        f->setRowWrapPolicy(QFormLayout::WrapLongRows);
        return f;
    };
    // Creates the group box into the member passed by reference, places it in the grid and returns
    // its form layout for the rows.
    auto box = [&](QGroupBox*& g, const char* titel, int zeile, int spalte, int breite = 1) {
        g = new QGroupBox(titel);
        gitter->addWidget(g, zeile, spalte, 1, breite);
        return form(g);
    };
    QFormLayout* f0 = box(GroupBox0, "Replace in the middle of the name", 1, 0);
    f0->addRow("old phrase:", Edit_Alt = new QLineEdit);
    f0->addRow("new phrase:", Edit_Neu = new QLineEdit);
    QFormLayout* f1 = box(GroupBox1, "Insert or append", 1, 1);
    f1->addRow(CheckBox_EinfuegenStelle = new QCheckBox("Append"));
    // Append starts checked; the position spin edit matters only when Append is off.
    CheckBox_EinfuegenStelle->setChecked(true);
    f1->addRow("Insert before position:", SpinEd_EinfuegenStelle = spin(1, 100, 0));
    f1->addRow("Insert this phrase:", Edit_Einfuegen = new QLineEdit);
    QFormLayout* f2 = box(GroupBox2, "Delete", 2, 0);
    f2->addRow("Delete from position:", SpinEd_LoeschPos = spin(1, 100, 0));
    f2->addRow("Number of chars to delete:", SpinEd_StellenZahl = spin(1, 100, 0));
    QFormLayout* f3 = box(GroupBox3, "Replace first part", 2, 1);
    f3->addRow("Number of characters to replace:", SpinEd_ZahlStellenAnfang = spin(0, 2000, 0));
    f3->addRow(CheckBox_Namekomplett = new QCheckBox("Replace complete name"));
    f3->addRow("Replace with:", Edit_AnfangErsetzen = new QLineEdit);
    GroupBox4 =
        new QGroupBox("Numbered list or date and time (like 'pre004suf' or 'pre202212301920suf')");
    gitter->addWidget(GroupBox4, 3, 0, 1, 2);
    auto* spalten4 = new QHBoxLayout(GroupBox4);
    auto* links4 = new QWidget;
    auto* rechts4 = new QWidget;
    spalten4->addWidget(links4);
    spalten4->addWidget(rechts4);
    QFormLayout* f4 = form(links4);
    // Both column layouts drop their own margins so that they sit inside the box's margin like the
    // other boxes' rows.
    f4->setContentsMargins(0, 0, 0, 0);
    f4->addRow("Prefix (first part of the name):", Edit_NummListenPrefix = new QLineEdit);
    f4->addRow("Decimals", SpinEd_NummStellen = spin(1, 9, 3));
    f4->addRow("Start number", SpinEd_NummStart = spin(1, 99999, 0));
    QFormLayout* f5 = form(rechts4);
    f5->setContentsMargins(0, 0, 0, 0);
    f5->addRow("Step width", SpinEd_NummSchrittweite = spin(1, 100, 1));
    f5->addRow(CheckBox_Reverse = new QCheckBox("Reverse numbering"));
    f5->addRow("Suffix:", Edit_NummListenSuffix = new QLineEdit);
    // The stretch row below the boxes keeps them at the top when the window is taller than they
    // need.
    gitter->setRowStretch(4, 1);

    Anzeige = new QLabel;
    haupt->addWidget(Anzeige);
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addStretch();
    knoepfe->addWidget(SpeedButton_Ok = new QPushButton("Ok"));
    knoepfe->addWidget(SpeedButton_Cancel = new QPushButton("Cancel"));
    haupt->addLayout(knoepfe);

    SpeedButton_Ok->setObjectName("SpeedButton_Ok");
    SpeedButton_Cancel->setObjectName("SpeedButton_Cancel");
    Edit_Neu->setObjectName("Edit_Neu");
    // idClicked is sent only for user clicks, not for setChecked, which is why FormShow calls
    // AktionswahlClick itself.
    connect(AktionswahlGruppe, &QButtonGroup::idClicked, this, [this] { AktionswahlClick(); });
    connect(CheckBox_EinfuegenStelle, &QCheckBox::clicked, this,
            [this] { CheckBox_EinfuegenStelleClick(); });
    connect(SpeedButton_Ok, &QPushButton::clicked, this, [this] { done(1); });
    // Anzeige is cleared only on Cancel; after Ok it keeps its text.
    connect(SpeedButton_Cancel, &QPushButton::clicked, this, [this] {
        Anzeige->clear();
        done(2);
    });
    connect(Edit_Neu, &QLineEdit::returnPressed, this, [this] { done(1); });
    // Sets the boxes' enabled state and the focus for the default action 0.
    AktionswahlClick();
}

UmbenennenRegel TMRename_Form::Regel() const {
    UmbenennenRegel r;
    // Reads every field at the moment of the call. The strings are converted with toStdString,
    // which gives UTF-8.
    r.aktion = AktionswahlGruppe->checkedId();
    r.alt = Edit_Alt->text().toStdString();
    r.neu = Edit_Neu->text().toStdString();
    r.einfuegen = Edit_Einfuegen->text().toStdString();
    r.einfuegenStelle = SpinEd_EinfuegenStelle->value();
    r.anhaengen = CheckBox_EinfuegenStelle->isChecked();
    r.loeschPos = SpinEd_LoeschPos->value();
    r.stellenZahl = SpinEd_StellenZahl->value();
    r.anfangErsetzen = Edit_AnfangErsetzen->text().toStdString();
    r.zahlStellenAnfang = SpinEd_ZahlStellenAnfang->value();
    r.nameKomplett = CheckBox_Namekomplett->isChecked();
    r.prefix = Edit_NummListenPrefix->text().toStdString();
    r.suffix = Edit_NummListenSuffix->text().toStdString();
    r.nummStellen = SpinEd_NummStellen->value();
    r.nummStart = SpinEd_NummStart->value();
    r.nummSchrittweite = SpinEd_NummSchrittweite->value();
    r.reverse = CheckBox_Reverse->isChecked();
    return r;
}

void TMRename_Form::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // aufBildschirm runs only for shows the program asks for, not for spontaneous ones from the
    // window system such as restoring a minimized window.
    if (!event->spontaneous()) aufBildschirm(this);
    FormShow();
}

void TMRename_Form::done(int result) {
    // Saving comes before QDialog::done, while the widgets still hold what the user left in them.
    FormCloseQuery();
    QDialog::done(result);
}

void TMRename_Form::FormShow() {
    QSettings s("TALVO", "Ostrafeld");
    s.beginGroup("MRename");
    // A key that is absent leaves the field at its present value, so the first run keeps the
    // constructor's defaults.
    auto text = [&](const char* name, QLineEdit* e) {
        if (s.contains(name)) e->setText(s.value(name).toString());
    };
    auto zahl = [&](const char* name, QSpinBox* e) {
        if (s.contains(name)) e->setValue(s.value(name).toInt());
    };
    auto haken = [&](const char* name, QCheckBox* e) {
        if (s.contains(name)) e->setChecked(s.value(name).toBool());
    };
    // The suffix field has no key here or in FormCloseQuery, so it keeps its text only while the
    // window lives.
    text("Rename_Alt", Edit_Alt);
    text("Rename_Neu", Edit_Neu);
    text("Rename_Einfuegen", Edit_Einfuegen);
    text("Rename_AnfangErsetzen", Edit_AnfangErsetzen);
    text("Rename_NummListenPrefix", Edit_NummListenPrefix);
    if (s.contains("Rename_Aktion")) {
        const int a = s.value("Rename_Aktion").toInt();
        // A stored action outside 0..6 is ignored; button(a) would otherwise be null.
        if (a >= 0 && a < 7) AktionswahlGruppe->button(a)->setChecked(true);
    }
    // QSpinBox clamps a stored value to its range, and a value that is not a number reads as 0.
    zahl("Rename_EinfuegenStelle", SpinEd_EinfuegenStelle);
    haken("Rename_EinfuegenStelleAppend", CheckBox_EinfuegenStelle);
    zahl("Rename_LoeschPos", SpinEd_LoeschPos);
    zahl("Rename_StellenZahl", SpinEd_StellenZahl);
    zahl("Rename_ZahlStellenAnfang", SpinEd_ZahlStellenAnfang);
    zahl("Rename_NummStellen", SpinEd_NummStellen);
    zahl("Rename_NummStart", SpinEd_NummStart);
    zahl("Rename_NummSchrittweite", SpinEd_NummSchrittweite);
    haken("Rename_Namekomplett", CheckBox_Namekomplett);
    haken("Rename_Reverse", CheckBox_Reverse);
    // Needed because the setChecked above sends no idClicked.
    AktionswahlClick();
}

void TMRename_Form::FormCloseQuery() {
    QSettings s("TALVO", "Ostrafeld");
    s.beginGroup("MRename");
    s.setValue("Rename_Alt", Edit_Alt->text());
    s.setValue("Rename_Neu", Edit_Neu->text());
    s.setValue("Rename_Einfuegen", Edit_Einfuegen->text());
    s.setValue("Rename_AnfangErsetzen", Edit_AnfangErsetzen->text());
    s.setValue("Rename_NummListenPrefix", Edit_NummListenPrefix->text());
    s.setValue("Rename_Aktion", AktionswahlGruppe->checkedId());
    s.setValue("Rename_EinfuegenStelle", SpinEd_EinfuegenStelle->value());
    s.setValue("Rename_EinfuegenStelleAppend", CheckBox_EinfuegenStelle->isChecked());
    s.setValue("Rename_LoeschPos", SpinEd_LoeschPos->value());
    s.setValue("Rename_StellenZahl", SpinEd_StellenZahl->value());
    s.setValue("Rename_ZahlStellenAnfang", SpinEd_ZahlStellenAnfang->value());
    s.setValue("Rename_NummStellen", SpinEd_NummStellen->value());
    s.setValue("Rename_NummStart", SpinEd_NummStart->value());
    s.setValue("Rename_NummSchrittweite", SpinEd_NummSchrittweite->value());
    s.setValue("Rename_Namekomplett", CheckBox_Namekomplett->isChecked());
    s.setValue("Rename_Reverse", CheckBox_Reverse->isChecked());
}

void TMRename_Form::AktionswahlClick() {
    const int a = AktionswahlGruppe->checkedId();
    // Maps the action to the box it opens. Actions 0..4 open the box of the same index, action 5
    // shares box 4 (for example a = 5 gives offen = 4), and action 6 gives -1, which disables
    // every box.
    const int offen = a <= 4 ? a : (a == 5 ? 4 : -1);
    QGroupBox* boxen[] = {GroupBox0, GroupBox1, GroupBox2, GroupBox3, GroupBox4};
    for (int i = 0; i < 5; ++i) {
        // Every control of the box follows it, also one its check box had disabled.
        boxen[i]->setEnabled(i == offen);
        for (QWidget* w : boxen[i]->findChildren<QWidget*>()) w->setEnabled(i == offen);
        // WindowText colours the group box title, so the closed boxes' titles show grey as well.
        QPalette p = boxen[i]->palette();
        p.setColor(QPalette::WindowText, i == offen ? Qt::black : Qt::gray);
        boxen[i]->setPalette(p);
    }
    QWidget* fokus[] = {Edit_Alt, Edit_Einfuegen, SpinEd_LoeschPos, Edit_AnfangErsetzen,
                        Edit_NummListenPrefix};
    // Action 5 opens box 4 but falls into the else branch, so the focus goes to the action choice,
    // as it does for action 6.
    if (a >= 0 && a <= 4)
        fokus[a]->setFocus();
    else
        Aktionswahl->setFocus();
}

void TMRename_Form::CheckBox_EinfuegenStelleClick() {
    // The position can be edited only while Append is off; this runs on clicks only, not on
    // setChecked.
    SpinEd_EinfuegenStelle->setEnabled(!CheckBox_EinfuegenStelle->isChecked());
}
