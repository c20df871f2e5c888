#pragma once
// One side of the main window's image area, built twice: the view model, its ImageView, the name
// label and the info bar (size, format, zoom, pixel under the pointer). Both sides load, show
// their info and follow the other side's zoom through the same code.
#include <string>

#include "imaging/view/BildAnsicht.h"
#include "workbench/ui/KurzLabel.h"

class ImageView;
class QObject;
class QWidget;

class BrivelBildPane {
public:
    // Builds the name label, the view and the info bar as children of panel (the caller lays
    // them out). labelFilter gets the double clicks of the info labels.
    BrivelBildPane(bool links, QWidget* panel, QObject* labelFilter);
    BrivelBildPane(const BrivelBildPane&) = delete;
    BrivelBildPane& operator=(const BrivelBildPane&) = delete;

    const bool links;
    BildAnsicht model;
    QWidget* panel = nullptr;   // the side's panel (Panel_ViewLinks, Panel_ViewRechts)
    QWidget* leiste = nullptr;  // its tool bar, set by the window (Panel_ViewLoben, ...Roben)
    KurzLabel* name = nullptr;
    ImageView* view = nullptr;
    QWidget* info = nullptr;
    QLabel *breite = nullptr, *hoehe = nullptr, *format = nullptr, *zoom = nullptr;
    QLabel *x = nullptr, *y = nullptr, *r = nullptr, *g = nullptr, *b = nullptr, *h = nullptr;

    // Reads a file into the model in its stored format and remembers its name there. On failure
    // the model is unchanged and error holds the file layer's reason.
    bool laden(const std::string& file, std::string& error);
    // Width, height, format and zoom labels; an empty image empties the whole info bar. Every
    // label is written only when its text changes, so a call that changes nothing costs nothing.
    void setInfo();
    // The zoom label alone, also for an empty image.
    void zeigeZoom();
    // Pixel readout for the view position (sx, sy); emptied outside the image.
    void setFarbLabel(int sx, int sy);
    // Takes the other side's zoom and scroll position without reporting it back; the caller
    // shows the new zoom.
    void folge(const BrivelBildPane& other);
};
