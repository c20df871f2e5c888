/*
 * A modal options dialog whose widgets hold the settings for the file list, the Wallis filter,
 * operations and texts. The constructor builds every control with its default value. werte() reads
 * all of them into an OptionenWerte, and setWerte() writes one back, so the caller moves values in
 * and out without touching the widgets. The dialog reports that it opened or closed through
 * geoeffnet, and a user click on the second-folder-tree box through zweiterOrdnerbaum. A
 * double-click on the external program field is caught by an event filter and opens a file
 * chooser.
 */
#include "windows/BrivelOptionen_Form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include "foundation/ui/Bildschirm.h"

TBrivelOptionen_Form* BrivelOptionen_Form = nullptr;

namespace {

// Builds a titled box of radio buttons whose button ids equal their positions, and returns the
// group through the reference. When selected lies outside the items, no button starts checked.
QGroupBox* radioGroup(QWidget* parent, const char* name, const QString& title,
                      const QStringList& items, QButtonGroup*& group, int selected) {
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    auto* lay = new QVBoxLayout(box);
    // The group is parented to the box, so it is deleted together with it.
    group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* rb = new QRadioButton(items[i], box);
        rb->setObjectName(QString("%1_%2").arg(name).arg(i));
        group->addButton(rb, i);
        lay->addWidget(rb);
        if (i == selected) rb->setChecked(true);
    }
    return box;
}

QSpinBox* wallisSpin(QWidget* parent, const char* name, int value) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    // setValue and setWerte clamp values outside 0 to 254 to the nearest end.
    s->setRange(0, 254);
    s->setValue(value);
    // Changed through the arrows only.
    if (auto* edit = s->findChild<QLineEdit*>()) edit->setReadOnly(true);
    return s;
}

QCheckBox* check(QWidget* parent, const char* name, const QString& text, bool on) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    c->setChecked(on);
    return c;
}

}  // namespace

TBrivelOptionen_Form::TBrivelOptionen_Form(QWidget* parent) : QDialog(parent) {
    setObjectName("BrivelOptionen_Form");
    setWindowTitle("Options");
    setModal(true);

    auto* main = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    main->addLayout(columns);

    // Look and behaviour of the file lists.
    auto* liste = new QGroupBox("Look and behavior of file list", this);
    liste->setObjectName("Panel_Dateiliste");
    auto* listeLay = new QVBoxLayout(liste);
    // Default 1 selects "Icons".
    Radio_OptionenDateilisteIcons = radioGroup(
        liste, "Radio_OptionenDateilisteIcons", "Look of file list",
        {"only file name", "Icons", "small thumbnails (slowing down speed)",
         "medium thumbnails (slowing down speed)", "large thumbnails (slowing down speed)"},
        Radio_OptionenDateilisteIconsGroup, 1);
    // Default 2 selects "opens image file in the left side".
    Radio_OptionenDateilisteDblClick =
        radioGroup(liste, "Radio_OptionenDateilisteDblClick", "DblClick on file name ..",
                   {"opens modal window for file viewing", "opens window for file viewing",
                    "opens image file in the left side", "opens image file in the right side"},
                   Radio_OptionenDateilisteDblClickGroup, 2);
    CheckBox_linkseinpassen = check(liste, "CheckBox_linkseinpassen",
                                    "Fit when opening new image in the left side", false);
    listeLay->addWidget(Radio_OptionenDateilisteIcons);
    listeLay->addWidget(Radio_OptionenDateilisteDblClick);
    listeLay->addWidget(CheckBox_linkseinpassen);
    listeLay->addStretch(1);
    columns->addWidget(liste);

    auto* rechts = new QVBoxLayout;
    columns->addLayout(rechts);

    // Wallis filter.
    auto* wallis = new QGroupBox("Parameter for wallis filter", this);
    wallis->setObjectName("Panel_Wallis");
    auto* wl = new QFormLayout(wallis);
    // These six starting values must match those in Button_StandardwerteClick, or "Restore default
    // values" would differ from a fresh dialog.
    Spin_WallisFilterkante = wallisSpin(wallis, "Spin_WallisFilterkante", 6);
    Spin_WallisMittelwertZiel = wallisSpin(wallis, "Spin_WallisMittelwertZiel", 110);
    Spin_WallisKontrastZiel = wallisSpin(wallis, "Spin_WallisKontrastZiel", 60);
    Spin_WallisVerstaerkung = wallisSpin(wallis, "Spin_WallisVerstaerkung", 8);
    Spin_WallisMittelwertEinfluss = wallisSpin(wallis, "Spin_WallisMittelwertEinfluss", 5);
    Spin_WallisGrenze = wallisSpin(wallis, "Spin_WallisGrenze", 31);
    wl->addRow("filter edge:", Spin_WallisFilterkante);
    wl->addRow("mean:", Spin_WallisMittelwertZiel);
    wl->addRow("desired contrast:", Spin_WallisKontrastZiel);
    wl->addRow("gain:", Spin_WallisVerstaerkung);
    wl->addRow("thresholding:", Spin_WallisMittelwertEinfluss);
    wl->addRow("limit:", Spin_WallisGrenze);
    Button_Standardwerte = new QPushButton("Restore default values", wallis);
    Button_Standardwerte->setObjectName("Button_Standardwerte");
    wl->addRow(Button_Standardwerte);
    rechts->addWidget(wallis);

    // Results and operations.
    auto* ergebnis = new QGroupBox("Operations", this);
    ergebnis->setObjectName("Panel_Operationen");
    auto* el = new QVBoxLayout(ergebnis);
    Check_16BitRGB = check(ergebnis, "Check_16BitRGB", "16Bit RGB images", false);
    Check_AutomaticBackup =
        check(ergebnis, "Check_AutomaticBackup", "Automatic backup during operation", true);
    Check_DateTimeFiles = check(ergebnis, "Check_DateTimeFiles", "Add datetime to filenames", true);
    Check_InitialEinpassen =
        check(ergebnis, "Check_InitialEinpassen", "Fit image at operation start", true);
    CheckBox_RechtsOrdnerbaum =
        check(ergebnis, "CheckBox_RechtsOrdnerbaum", "Show second folder tree", false);
    for (QWidget* w :
         {static_cast<QWidget*>(Check_16BitRGB), static_cast<QWidget*>(Check_AutomaticBackup),
          static_cast<QWidget*>(Check_DateTimeFiles), static_cast<QWidget*>(Check_InitialEinpassen),
          static_cast<QWidget*>(CheckBox_RechtsOrdnerbaum)})
        el->addWidget(w);
    rechts->addWidget(ergebnis);
    rechts->addStretch(1);

    // Texts.
    auto* texte = new QGroupBox(this);
    texte->setObjectName("Panel_Texte");
    auto* tl = new QFormLayout(texte);
    ComboBox_DefaultCommand = new QComboBox(texte);
    ComboBox_DefaultCommand->setObjectName("ComboBox_DefaultCommand");
    ComboBox_DefaultCommand->addItems({"flipH", "flipV", "rotateR", "rotateL", "shift", "scale",
                                       "scaleshift", "average", "S1", "S2", "P1", "P10", "P1SH",
                                       "P1SE", "P1SI", "P1SESH", "P1SISH", "HDR"});
    // Index 9 is "S2" in the list above.
    ComboBox_DefaultCommand->setCurrentIndex(9);
    Edit_Autor = new QLineEdit(texte);
    Edit_Autor->setObjectName("Edit_Autor");
    Edit_Copyright = new QLineEdit(texte);
    Edit_Copyright->setObjectName("Edit_Copyright");
    Edit_ExternalProgram = new QLineEdit(texte);
    Edit_ExternalProgram->setObjectName("Edit_ExternalProgram");
    Edit_ExternalProgram->setToolTip("Double click to choose the program");
    // The dialog filters the field's events itself, so a double-click can open the file chooser;
    // see eventFilter.
    Edit_ExternalProgram->installEventFilter(this);
    tl->addRow("Default Command:", ComboBox_DefaultCommand);
    tl->addRow("Author:", Edit_Autor);
    tl->addRow("Copyright:", Edit_Copyright);
    tl->addRow("External Program:", Edit_ExternalProgram);
    main->addWidget(texte);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The only button is Close, and it rejects the dialog. The values stay in the widgets for
    // werte() to read afterwards.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    main->addWidget(buttons);

    connect(Button_Standardwerte, &QPushButton::clicked, this,
            [this] { Button_StandardwerteClick(); });
    // clicked fires only on user action, so setChecked calls from code do not emit
    // zweiterOrdnerbaum.
    connect(CheckBox_RechtsOrdnerbaum, &QCheckBox::clicked, this,
            [this] { CheckBox_RechtsOrdnerbaumClick(); });
}

int TBrivelOptionen_Form::dateilisteIconsIndex() const {
    // checkedId gives -1 when no button is checked, for example after an out-of-range index was
    // set.
    return Radio_OptionenDateilisteIconsGroup->checkedId();
}
int TBrivelOptionen_Form::dateilisteDblClickIndex() const {
    return Radio_OptionenDateilisteDblClickGroup->checkedId();
}

namespace {
void selectRadio(QButtonGroup* group, int index) {
    // An exclusive group does not let its checked button be unchecked, so exclusivity is switched
    // off for a moment. Example: index 7 on the five-button icons group unchecks all buttons, and
    // checkedId then gives -1.
    if (QAbstractButton* b = group->button(index)) {
        b->setChecked(true);
    } else if (QAbstractButton* c = group->checkedButton()) {
        group->setExclusive(false);
        c->setChecked(false);
        group->setExclusive(true);
    }
}
}  // namespace

void TBrivelOptionen_Form::setDateilisteIconsIndex(int index) {
    selectRadio(Radio_OptionenDateilisteIconsGroup, index);
}
void TBrivelOptionen_Form::setDateilisteDblClickIndex(int index) {
    selectRadio(Radio_OptionenDateilisteDblClickGroup, index);
}

OptionenWerte TBrivelOptionen_Form::werte() const {
    OptionenWerte w;
    w.OptionenDateilisteIcons = dateilisteIconsIndex();
    w.OptionenDateilisteDblClick = dateilisteDblClickIndex();
    w.CheckBox_linkseinpassen = CheckBox_linkseinpassen->isChecked();
    w.Spin_WallisKontrastZiel = Spin_WallisKontrastZiel->value();
    w.Spin_WallisMittelwertZiel = Spin_WallisMittelwertZiel->value();
    w.Spin_WallisFilterkante = Spin_WallisFilterkante->value();
    w.Spin_WallisGrenze = Spin_WallisGrenze->value();
    w.Spin_WallisMittelwertEinfluss = Spin_WallisMittelwertEinfluss->value();
    w.Spin_WallisVerstaerkung = Spin_WallisVerstaerkung->value();
    w.Check_16BitRGB = Check_16BitRGB->isChecked();
    w.Check_AutomaticBackup = Check_AutomaticBackup->isChecked();
    w.Check_DateTimeFiles = Check_DateTimeFiles->isChecked();
    w.Check_InitialEinpassen = Check_InitialEinpassen->isChecked();
    // A combo box with no current item yields an empty string instead of the text of index -1.
    w.ComboBox_DefaultCommand = ComboBox_DefaultCommand->currentIndex() >= 0
                                    ? ComboBox_DefaultCommand->currentText().toStdString()
                                    : std::string();
    w.Edit_Autor = Edit_Autor->text().toStdString();
    w.Edit_Copyright = Edit_Copyright->text().toStdString();
    w.Edit_ExternalProgram = Edit_ExternalProgram->text().toStdString();
    return w;
}

void TBrivelOptionen_Form::setWerte(const OptionenWerte& w) {
    // An index with no button clears the group's selection instead of leaving the old one.
    setDateilisteIconsIndex(w.OptionenDateilisteIcons);
    setDateilisteDblClickIndex(w.OptionenDateilisteDblClick);
    CheckBox_linkseinpassen->setChecked(w.CheckBox_linkseinpassen);
    Spin_WallisKontrastZiel->setValue(w.Spin_WallisKontrastZiel);
    Spin_WallisMittelwertZiel->setValue(w.Spin_WallisMittelwertZiel);
    Spin_WallisFilterkante->setValue(w.Spin_WallisFilterkante);
    Spin_WallisGrenze->setValue(w.Spin_WallisGrenze);
    Spin_WallisMittelwertEinfluss->setValue(w.Spin_WallisMittelwertEinfluss);
    Spin_WallisVerstaerkung->setValue(w.Spin_WallisVerstaerkung);
    Check_16BitRGB->setChecked(w.Check_16BitRGB);
    Check_AutomaticBackup->setChecked(w.Check_AutomaticBackup);
    Check_DateTimeFiles->setChecked(w.Check_DateTimeFiles);
    Check_InitialEinpassen->setChecked(w.Check_InitialEinpassen);
    const int idx =
        ComboBox_DefaultCommand->findText(QString::fromStdString(w.ComboBox_DefaultCommand));
    // Text not found in the list leaves the current command unchanged.
    if (idx >= 0) ComboBox_DefaultCommand->setCurrentIndex(idx);
    Edit_Autor->setText(QString::fromStdString(w.Edit_Autor));
    Edit_Copyright->setText(QString::fromStdString(w.Edit_Copyright));
    Edit_ExternalProgram->setText(QString::fromStdString(w.Edit_ExternalProgram));
}

void TBrivelOptionen_Form::Button_StandardwerteClick() {
    Spin_WallisKontrastZiel->setValue(60);
    Spin_WallisMittelwertZiel->setValue(110);
    Spin_WallisFilterkante->setValue(6);
    Spin_WallisGrenze->setValue(31);
    Spin_WallisMittelwertEinfluss->setValue(5);
    Spin_WallisVerstaerkung->setValue(8);
}

void TBrivelOptionen_Form::CheckBox_RechtsOrdnerbaumClick() {
    Q_EMIT zweiterOrdnerbaum(CheckBox_RechtsOrdnerbaum->isChecked());
}

// The current text is the chooser's starting point. Cancelling returns an empty string and keeps
// the field as it was.
void TBrivelOptionen_Form::Edit_ExternalProgramDblClick() {
    const QString file =
        QFileDialog::getOpenFileName(this, "External Program", Edit_ExternalProgram->text());
    if (!file.isEmpty()) Edit_ExternalProgram->setText(file);
}

bool TBrivelOptionen_Form::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit_ExternalProgram && event->type() == QEvent::MouseButtonDblClick) {
        Edit_ExternalProgramDblClick();
        // The event is consumed, so the line edit does not also handle the double-click itself.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TBrivelOptionen_Form::FormShow() { Q_EMIT geoeffnet(true); }

void TBrivelOptionen_Form::FormClose() { Q_EMIT geoeffnet(false); }

void TBrivelOptionen_Form::showEvent(QShowEvent* event) {
    // geoeffnet(true) is sent before the base class handles the show.
    FormShow();
    QDialog::showEvent(event);
    // Only shows started by the program run the placement; spontaneous ones from the window system
    // skip it.
    if (!event->spontaneous()) aufBildschirm(this);
}

void TBrivelOptionen_Form::hideEvent(QHideEvent* event) {
    // geoeffnet(false) is sent on every hide, and Close leads there through reject.
    FormClose();
    QDialog::hideEvent(event);
}
