/*
 * Builds the fixed-size about dialog as a column of four centred labels over a Close button, and
 * reacts to double-clicks on those labels through an event filter installed on the dialog itself.
 * Each show the program starts fills in the version text and centres the dialog on the visible
 * main window. A double-click on the licence label opens the licence page, and a double-click on
 * any other filtered label opens the home page, both through the desktop's default URL handler.
 */
#include "windows/Brivelinfo_Form.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QUrl>
#include <QVBoxLayout>

#include "foundation/BrivelGlobals.h"
#include "foundation/SystemUtils.h"
#include "foundation/ui/Bildschirm.h"

TBrivelinfo_Form* Brivelinfo_Form = nullptr;

const char* const TBrivelinfo_Form::HomePage = "https://brivel.org/";
const char* const TBrivelinfo_Form::LicencePage = "https://brivel.org/licence";

namespace {

// Adds one centred, word-wrapped label to the layout; autoFillBackground is needed for the
// palette's Window colour to be painted behind the text.
QLabel* teil(QWidget* parent, QLayout* lay, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
    l->setPalette(p);
    lay->addWidget(l);
    return l;
}

}  // namespace

TBrivelinfo_Form::TBrivelinfo_Form(QWidget* parent) : QDialog(parent) {
    setObjectName("Brivelinfo_Form");
    setWindowTitle("brivel info");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);
    setFixedSize(598, 290);
    QFont f("Segoe UI");
    f.setStyleHint(QFont::SansSerif);
    setFont(f);
    auto* lay = new QVBoxLayout(this);
    Label_Top = teil(this, lay, "Label_Top", "brivel");
    QFont big = Label_Top->font();
    big.setPointSize(26);
    big.setBold(true);
    Label_Top->setFont(big);
    Panel_Version = teil(this, lay, "Panel_Version", QString());
    Label1 = teil(this, lay, "Label1",
                  "brivel stacks series of photographs: focus stacks, averages and HDR.\n"
                  "Double-click here for the home page and downloads.");
    Label2 = teil(this, lay, "Label2",
                  "brivel is free software. Double-click here to read the licence.");
    auto* unten = new QWidget(this);
    unten->setObjectName("Panel_unten");
    auto* ul = new QHBoxLayout(unten);
    ul->addStretch(1);
    Button_Close = new QPushButton("Close", unten);
    Button_Close->setObjectName("Button_Close");
    ul->addWidget(Button_Close);
    ul->addStretch(1);
    lay->addWidget(unten);
    // The dialog filters these four labels, so eventFilter receives their double-clicks;
    // Button_Close is not among them.
    for (QLabel* l : {Label_Top, Label1, Panel_Version, Label2}) l->installEventFilter(this);
    connect(Button_Close, &QPushButton::clicked, this, &QDialog::accept);
}

void TBrivelinfo_Form::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only shows the program starts itself refresh the version and position; a show from the
    // window system, such as a restore, keeps them.
    if (event->spontaneous()) return;
    int a = 0, b = 0, c = 0, d = 0;
    // Of getVersion's results, only the returned string is used; the four integer outputs are
    // ignored.
    Panel_Version->setText(QString("Version ") +
                           QString::fromStdString(getVersion(gb_ProgrammName, a, b, c, d)));
    // Centred on the main window.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "BrivelBasis_Form" && w->isVisible())
            move(w->geometry().center() - rect().center());
    // Runs after the move, so it works on the centred position.
    aufBildschirm(this);
}

void TBrivelinfo_Form::Label_TopDblClick() {
    QDesktopServices::openUrl(QUrl(HomePage));
    QCoreApplication::processEvents();
}

void TBrivelinfo_Form::Label2DblClick() {
    QDesktopServices::openUrl(QUrl(LicencePage));
    QCoreApplication::processEvents();
}

bool TBrivelinfo_Form::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        // Label2 opens the licence page; Label_Top, Label1 and Panel_Version all fall to the else
        // branch and open the home page.
        if (watched == Label2)
            Label2DblClick();
        else
            Label_TopDblClick();
        // The double-click is consumed here and is not passed on to the label.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
