#pragma once
// Histogram display: 256 bins of red, green, blue and grey as bars, lines or filled lines,
// linear or logarithmic; a click selects a value.
#include <QWidget>

#include "imaging/point/Histogramm.h"

class HistogramBox : public QWidget {
    Q_OBJECT
public:
    enum Stil { Balken = 0, Linien = 1, Gefuellt = 2 };
    enum Kanal { Rot = 1, Gruen = 2, Blau = 4, Grau = 8 };

    explicit HistogramBox(QWidget* parent = nullptr);

    void setHistogramm(const Histogramm256& h);
    const Histogramm256& histogramm() const { return hist_; }
    void clear();
    void setStil(int stil);
    int stil() const { return stil_; }
    void setLogarithmisch(bool on);
    bool logarithmisch() const { return log_; }
    void setKanaele(int kanaele);
    int kanaele() const { return kanaele_; }
    // The selected value 0..255.
    int auswahl() const { return auswahl_; }
    void setAuswahl(int v);
    // The value under the widget's x position.
    int wertBei(int x) const;

Q_SIGNALS:
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QRect zeichenflaeche() const;

    Histogramm256 hist_{};
    int stil_ = Gefuellt;
    bool log_ = false;
    int kanaele_ = Rot | Gruen | Blau;
    int auswahl_ = 128;
};
