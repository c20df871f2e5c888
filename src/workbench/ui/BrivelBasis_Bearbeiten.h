#pragma once
// "Modify image": a dialog with a preview offering four effects, and the code that applies its
// answer (kept apart so that tests drive it without the dialog).
#include <QDialog>

#include <optional>

#include "imaging/bitmap/TIEBitmap.h"

class QLabel;
class QTabWidget;
class QSpinBox;
class QDoubleSpinBox;
class QRadioButton;

struct BearbeitenAntwort {
    enum class Effekt { RGB, Drehen, Groesse, Zuschnitt };
    Effekt effekt = Effekt::RGB;
    int rot = 0, gruen = 0, blau = 0;  // RGB: added to the channels, clamped
    double winkel = 0.0;               // rotation, degrees counter-clockwise
    bool prozent = true;               // resize by percentage (of the height) or to pixels
    float prozentHoehe = 100.0f;
    int breite = 0, hoehe = 0;
    int randLinks = 0, randOben = 0, randRechts = 0, randUnten = 0;  // crop margins
};

// Applies an answer to an image. Resizing and cropping keep at least one pixel each way.
void BildBearbeitenAnwenden(TIEBitmap& image, const BearbeitenAntwort& antwort);

class TBildBearbeiten_Dialog : public QDialog {
    Q_OBJECT
public:
    explicit TBildBearbeiten_Dialog(const TIEBitmap& image, QWidget* parent = nullptr);
    BearbeitenAntwort antwort() const;

private:
    void vorschau();

    TIEBitmap klein_;  // reduced copy for the preview
    int breite_, hoehe_;
    QTabWidget* seiten_;
    QSpinBox *rot_, *gruen_, *blau_;
    QDoubleSpinBox* winkel_;
    QRadioButton* prozent_;
    QDoubleSpinBox* prozentWert_;
    QSpinBox *breite2_, *hoehe2_;
    QSpinBox *links_, *oben_, *rechts_, *unten_;
    QLabel* bild_;
};
