/*
 * Builds the metadata dialog: one radio group for the action, laid out in one row of four, one for
 * the field, laid out in a column of seven, and the texts New and Old. Nothing is read or stored
 * here beyond the widgets themselves, so callers read the groups' checkedId and the texts after
 * the dialog closes. Do returns 1 and Cancel returns 2.
 */
#include "workbench/ui/MetaData_Form.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <vector>

#include "foundation/ui/Bildschirm.h"

TMetaData_Form* MetaData_Form = nullptr;

namespace {

// Lays the items out row by row, item i at row i / spalten and column i % spalten, with id i.
// items must not be empty, because button(0) is checked.
QGroupBox* radioGruppe(const char* titel, const std::vector<const char*>& items, int spalten,
                       QButtonGroup*& gruppe, QObject* parent) {
    auto* box = new QGroupBox(titel);
    auto* raster = new QGridLayout(box);
    // The button group is a QObject, not a widget, so it is owned by parent rather than by the
    // box.
    gruppe = new QButtonGroup(parent);
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        auto* r = new QRadioButton(items[i]);
        gruppe->addButton(r, i);
        raster->addWidget(r, i / spalten, i % spalten);
    }
    gruppe->button(0)->setChecked(true);
    return box;
}

}  // namespace

TMetaData_Form::TMetaData_Form(QWidget* parent) : QDialog(parent) {
    setObjectName("MetaData_Form");
    setWindowTitle("Metadata");
    // The title bar shows no close, minimize or maximize button; the window is closed with Do,
    // with Cancel, or with Escape, which rejects with 0.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(QFont("Segoe UI"));
    resize(486, 290);
    auto* haupt = new QVBoxLayout(this);
    Radio_Action = radioGruppe("Action", {"append", "prepend", "replace all", "replace old"}, 4,
                               Radio_ActionGruppe, this);
    haupt->addWidget(Radio_Action);
    Radio_MetaData =
        radioGruppe("Metadata",
                    {"EXIF Titel", "EXIF Description", "IPTC Titel", "IPTC Description",
                     "IPTC Keywords", "IPTC Author", "IPTC Copyright"},
                    1, Radio_MetaDataGruppe, this);
    haupt->addWidget(Radio_MetaData);
    haupt->addWidget(new QLabel("New"));
    haupt->addWidget(Memo_MetaNeu = new QPlainTextEdit);
    haupt->addWidget(new QLabel("Old, will be replaced by New"));
    haupt->addWidget(Memo_MetaAlt = new QPlainTextEdit);
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addStretch();
    knoepfe->addWidget(Button_Do = new QPushButton("Do"));
    knoepfe->addWidget(Button_Cancel = new QPushButton("Cancel"));
    haupt->addLayout(knoepfe);
    connect(Button_Do, &QPushButton::clicked, this, [this] { done(1); });
    connect(Button_Cancel, &QPushButton::clicked, this, [this] { done(2); });
}

void TMetaData_Form::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) aufBildschirm(this);
}
