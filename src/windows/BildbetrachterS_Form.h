#pragma once
// The small image viewer: one image with pixel format, size, zoom and a pixel readout, six
// one-click tools without undo; keeps its zoom and scroll position between uses. Created
// hidden at start-up; lives for the whole run.
#include <QDialog>

#include <string>

#include "imaging/view/BildAnsicht.h"

class ImageView;
class QLabel;
class WerkzeugPanel;

class TBildbetrachterS_Form : public QDialog {
    Q_OBJECT
public:
    explicit TBildbetrachterS_Form(QWidget* parent = nullptr);

    // The caller's load: the file goes into the view and the format and size labels follow
    // it, also while the window stays open. A file that cannot be loaded leaves the image,
    // shows the message in the name bar and gives false with the message.
    bool DateiZeigen(const std::string& datei, std::string& fehler);

    BildAnsicht& Ansicht() { return ansicht_; }
    ImageView* View;
    QLabel *Label_Pixelformat, *Label_Breite, *Label_Hoehe, *Label_Zoom;
    QLabel *Label_x, *Label_y, *Label_r, *Label_g, *Label_b, *Label_h, *Label_h1, *Label_hf;
    QLabel* Label_BildName;
    WerkzeugPanel* Werkzeuge;

    void WerkzeugClick(int werkzeug);
    void ViewMouseMove(int x, int y);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void infosSetzen();
    void FormClose();

    BildAnsicht ansicht_;
};

extern TBildbetrachterS_Form* BildbetrachterS_Form;
