// The main window as the host of the operations: message boxes, the views, the labels, the
// progress bar and the busy cursor, and the hand-over to the rework window.
#include "workbench/ui/BrivelBasis_Form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

#include "foundation/Konstanten.h"
#include "foundation/ui/UiConvert.h"
#include "imaging/ui/ImageView.h"
#include "stacking/ReworkEintritt.h"
#include "stacking/ReworkKern.h"
#include "stacking/ui/BrivelFinish_Form.h"

namespace {

// Sets the colour as the palette's window colour and turns on auto-fill; without auto-fill a label
// would not paint the colour.
void setBackground(QWidget* w, unsigned c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, ToQColor(c));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

}  // namespace

// Handles all pending events, so long runs repaint the window and key presses (such as Esc through
// the key hook) arrive while they work.
void TBrivelBasis_Form::processMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TBrivelBasis_Form::setInfoLinksText(const std::string& text) {
    oben.info->setText(ToQString(text));
}

void TBrivelBasis_Form::setInfoLinksColor(unsigned color) { setBackground(oben.info, color); }

void TBrivelBasis_Form::repaintInfoLinks() { oben.info->repaint(); }

void TBrivelBasis_Form::reworkVorbereiten(bool p1) {
    // Does nothing when there is no rework window.
    if (BrivelFinish_Form) BrivelFinish_Form->Vorbereiten(p1);
}

// False when there is no rework window or it is not shown; the right name label then stays as it
// was.
bool TBrivelBasis_Form::reworkZeigen() {
    if (!BrivelFinish_Form || !BrivelFinish_Form->Zeigen()) return false;
    // The right view takes the reworked image, which no file holds yet.
    setNameRechts("", 0);
    return true;
}

void TBrivelBasis_Form::reworkS2Uebergeben(const TIEBitmap& basis, const TIEBitmap& band0,
                                           const TIEBitmap& band1) {
    // The three images are handed over to ReworkDaten first, then ReworkS2 starts for the folder
    // selected in the left tree.
    ReworkDaten.UebergabeS2(basis, band0, band1);
    ReworkS2(baumOrdnerLinks(), true);
}

bool TBrivelBasis_Form::messageBox(MessageKind kind, const std::string& title,
                                   const std::string& text, bool defaultAnswer) {
    // The text is recorded before the headless check, so letzteMeldung holds it in both modes.
    letzteMeldung = text;
    // Headless, only a Question box consults headlessFrage; every other box, or a Question without
    // that handler, returns defaultAnswer.
    if (s_headlessMessages)
        return kind == MessageKind::Question && headlessFrage ? headlessFrage(text) : defaultAnswer;
    QString t = ToQString(text);
    // Windows line ends become single line breaks, so each one shows as one break in the box.
    t.replace("\r\n", "\n");
    switch (kind) {
        case MessageKind::Information:
            QMessageBox::information(this, ToQString(title), t);
            return true;
        case MessageKind::Warning:
            QMessageBox::warning(this, ToQString(title), t);
            return true;
        case MessageKind::Error:
            // For an error box, defaultAnswer chooses its one button: Ok when true, Abort when
            // false; either way the result is true.
            QMessageBox::critical(this, ToQString(title), t,
                                  defaultAnswer ? QMessageBox::Ok : QMessageBox::Abort);
            return true;
        case MessageKind::Question:
            // True only when Yes is clicked; defaultAnswer only picks the preselected button.
            return QMessageBox::question(
                       this, ToQString(title), t, QMessageBox::Yes | QMessageBox::No,
                       defaultAnswer ? QMessageBox::Yes : QMessageBox::No) == QMessageBox::Yes;
    }
    // Reached only for a kind outside the four cases above.
    return defaultAnswer;
}

BrivelHost::JaNeinAlle TBrivelBasis_Form::jaNeinAlleBox(const std::string& title,
                                                        const std::string& text) {
    letzteMeldung = text;
    // Headless without a handler, the answer is Nein.
    if (s_headlessMessages) return headlessJaNeinAlle ? headlessJaNeinAlle(text) : JaNeinAlle::Nein;
    QString t = ToQString(text);
    t.replace("\r\n", "\n");
    QMessageBox box(QMessageBox::Warning, ToQString(title), t, QMessageBox::NoButton, this);
    QAbstractButton* ja = box.addButton(QMessageBox::Yes);
    QAbstractButton* nein = box.addButton(QMessageBox::No);
    // The third button has the Yes role but is told apart from Yes by comparing the clicked button
    // below.
    QAbstractButton* alle = box.addButton("All", QMessageBox::YesRole);
    // The box shows the arrow even while the hourglass is up.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    QApplication::restoreOverrideCursor();
    if (box.clickedButton() == ja) return JaNeinAlle::Ja;
    if (box.clickedButton() == nein) return JaNeinAlle::Nein;
    if (box.clickedButton() == alle) return JaNeinAlle::Alle;
    // Any ending without one of the three buttons (the box closed another way) gives Geschlossen.
    return JaNeinAlle::Geschlossen;
}

// Updates the model, refreshes the view and repaints its viewport at once, then brings the name
// and info labels in line with the image.
void TBrivelBasis_Form::repaintView(Ansicht which) {
    BildAnsicht& m = which == Ansicht::Links ? links_->model : rechts_->model;
    ImageView* v = which == Ansicht::Links ? links_->view : rechts_->view;
    m.Update();
    v->refresh();
    v->viewport()->repaint();
    if (which == Ansicht::Rechts) vorlaeufigenHinweisNachholen();
    // An emptied view names no file any more; the note of a running stack stays until its end.
    if (which == Ansicht::Links) {
        if (!m.HasImage()) setNameLinks("");
        setInfoLinks();
    } else {
        // While the right label shows TXT_SYMBOLBILDS it is kept even for an empty view.
        if (!m.HasImage() && rechts_->name->text() != ToQString(TXT_SYMBOLBILDS))
            setNameRechts("", 0);
        setInfoRechts();
    }
}

void TBrivelBasis_Form::fitView(Ansicht which) {
    (which == Ansicht::Links ? links_->view : rechts_->view)->fit();
}

void TBrivelBasis_Form::viewsGleichBreit() {
    Panel_ViewsegalizeDblClick();
    links_->panel->repaint();
}

void TBrivelBasis_Form::setNameLinks(const std::string& text) {
    links_->name->setText(ToQString(text));
    links_->name->repaint();
}

void TBrivelBasis_Form::setNameRechts(const std::string& text, unsigned color) {
    rechts_->name->setText(ToQString(text));
    QPalette p = rechts_->name->palette();
    // A colour of 0 is passed by default and by reworkZeigen.
    p.setColor(QPalette::WindowText, ToQColor(color));
    rechts_->name->setPalette(p);
    rechts_->name->repaint();
}

void TBrivelBasis_Form::setProgress(int percent) {
    // Out-of-range values are clamped: 130 shows 100, -5 shows 0.
    oben.meter->setValue(std::clamp(percent, 0, 100));
    oben.meter->repaint();
}

// Qt stacks override cursors, so each call with true needs one with false; otherwise the hourglass
// stays.
void TBrivelBasis_Form::setBusyCursor(bool busy) {
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TBrivelBasis_Form::setSaveDialogRechtsFolder(const std::string& folder) {
    SaveDialogRechts_InitialDir = folder;
}
