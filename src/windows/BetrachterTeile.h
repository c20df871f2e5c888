#pragma once
// Parts shared by the viewer windows: the pixel readout labels, the statistics grid, the
// panel of one-click tools with its spin edits, and window geometry in the settings.
#include <QGroupBox>
#include <QString>

#include "imaging/point/BildStatistik.h"
#include "imaging/view/BildAnsicht.h"

class QLabel;
class QPushButton;
class QSettings;
class QSpinBox;
class QVBoxLayout;
class QWidget;

// A value label with its caption ("x:") in front; the value label bears the name.
QLabel* wertLabel(QWidget* parent, QLayout* layout, const char* name, const QString& caption);

// The readout's value labels; a null label is skipped.
struct AnzeigeLabels {
    QLabel *x = nullptr, *y = nullptr, *r = nullptr, *g = nullptr, *b = nullptr, *h = nullptr,
           *h1 = nullptr, *hf = nullptr;
};
// Shows the readout: inside the bounds the labels the readout names get their texts, the
// others keep theirs; outside every label is emptied.
void zeigePixelAnzeige(const PixelAnzeige& a, const AnzeigeLabels& labels);

// The statistics grid: columns min, max, mean; rows red, green, blue, grey (Label_rmin ...
// Label_hmed).
class StatistikGrid : public QGroupBox {
    Q_OBJECT
public:
    StatistikGrid(const QString& title, const QString& kopf, QWidget* parent);
    void setzen(const TStat12& s);
    QLabel* wert(int kanal, int spalte) const { return labels_[kanal][spalte]; }

private:
    QLabel* labels_[4][3];
};

// The six tools of the viewers, with the captions each window gives them.
struct WerkzeugTexte {
    QString schaerfe, brillianz, farbe, kontrast, vollerKontrast, gauss;
    QString hintGauss, hintKontrast, hintMitte;
};

class WerkzeugPanel : public QWidget {
    Q_OBJECT
public:
    enum Werkzeug { Schaerfe, Brillianz, Farbe, Kontrast, VollerKontrast, Gauss };

    WerkzeugPanel(const WerkzeugTexte& texte, QWidget* parent);

    QPushButton* Button_SchaerfeAutomatik;
    QPushButton* Button_Brillianzautomatik;
    QPushButton* Button_Farbautomatik;
    QPushButton* Button_Kontrastverstaerkung;
    QPushButton* Button_vollerKontrast;
    QPushButton* Button_Gauss;
    QSpinBox* Spin_ContrastChange;
    QSpinBox* Spin_ContrastMidpoint;
    QSpinBox* Spin_Gausskante;
    QVBoxLayout* layout() const { return layout_; }

    // Runs the tool on the bitmap with the panel's values.
    void anwenden(Werkzeug w, TIEBitmap& bitmap) const;

Q_SIGNALS:
    void werkzeug(int w);

private:
    QVBoxLayout* layout_;
};

// Window geometry in the settings: each value applied only when present and a number; the
// rectangle is then brought back onto the available screen.
void geometrieLesen(QWidget* w, QSettings& s, const char* x, const char* y, const char* breite,
                    const char* hoehe);
void geometrieSchreiben(const QWidget* w, QSettings& s, const char* x, const char* y,
                        const char* breite, const char* hoehe);

// "%i" of the zoom in percent, truncated.
QString zoomText(double zoom);
