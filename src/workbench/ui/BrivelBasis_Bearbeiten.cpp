/*
 * Holds the image-edit dialog and the routine that applies its answer to a bitmap. The dialog
 * builds one tab per effect, and any change of a control or of the current tab calls vorschau().
 * vorschau() reads the controls through antwort(), scales pixel-based values down to the reduced
 * copy klein_, and runs BildBearbeitenAnwenden on a fresh copy of that. The caller later reads
 * antwort() once and applies it to the full image with the same routine. The effect is taken from
 * the current tab index, so the tab order must follow the order of the Effekt enum.
 */
#include "workbench/ui/BrivelBasis_Bearbeiten.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

#include "imaging/align/Drehen.h"
#include "imaging/point/Punktoperationen.h"
#include "imaging/ui/ImageView.h"

// Changes the bitmap in place. Only the effect named by a.effekt is applied, and the values of the
// other tabs are ignored.
void BildBearbeitenAnwenden(TIEBitmap& image, const BearbeitenAntwort& a) {
    if (image.IsEmpty()) return;
    using E = BearbeitenAntwort::Effekt;
    switch (a.effekt) {
        case E::RGB:
            BitmapEinfaerbenS(image, a.rot, a.gruen, a.blau);
            break;
        case E::Drehen:
            BitmapDrehenS(image, a.winkel);
            break;
        case E::Groesse: {
            int w = a.breite, h = a.hoehe;
            // In percent mode the typed pixel sizes are ignored and prozentHoehe scales both
            // sides. For example, 640x480 at 50 gives 320x240.
            if (a.prozent) {
                w = static_cast<int>(static_cast<float>(image.Width()) * a.prozentHoehe / 100.0f);
                h = static_cast<int>(static_cast<float>(image.Height()) * a.prozentHoehe / 100.0f);
            }
            // The max(1, …) keeps a size of at least 1x1 when a small percentage or a scaled
            // preview value rounds down to 0.
            image.Resample(std::max(1, w), std::max(1, h), TResampleFilter::Bilinear);
            break;
        }
        case E::Zuschnitt: {
            // The margins are clamped so that at least one column and one row remain. For example,
            // width 100 with left 10 and right 20 gives x0 = 10 and x1 = 80, so 70 columns. With
            // left 150 and right 0, x0 = 99 and x1 = 100, leaving one column.
            const int x0 = std::clamp(a.randLinks, 0, image.Width() - 1);
            const int y0 = std::clamp(a.randOben, 0, image.Height() - 1);
            const int x1 =
                std::clamp(image.Width() - std::max(0, a.randRechts), x0 + 1, image.Width());
            const int y1 =
                std::clamp(image.Height() - std::max(0, a.randUnten), y0 + 1, image.Height());
            const int bpp = BitsPerPixel(image.PixelFormat());
            // Rows are copied byte-wise, so formats whose pixels are not whole bytes are left
            // uncropped.
            if (bpp % 8 != 0) break;
            TIEBitmap out(x1 - x0, y1 - y0, image.PixelFormat());
            const size_t bytes = static_cast<size_t>(bpp / 8);
            // The rows from y0 to y1 - 1 are copied from byte offset x0 * bytes into rows 0
            // onwards of the new bitmap, and the new bitmap then replaces the image.
            for (int y = y0; y < y1; ++y)
                std::memcpy(out.ScanLine(y - y0), image.ScanLine(y) + x0 * bytes,
                            static_cast<size_t>(x1 - x0) * bytes);
            image = std::move(out);
            break;
        }
    }
}

namespace {
// Creates a spin box owned by parent. The range is set before the value so that the value is not
// clamped to the default range.
QSpinBox* spin(QWidget* parent, int min, int max, int value) {
    auto* s = new QSpinBox(parent);
    s->setRange(min, max);
    s->setValue(value);
    return s;
}
}  // namespace

TBildBearbeiten_Dialog::TBildBearbeiten_Dialog(const TIEBitmap& image, QWidget* parent)
    : QDialog(parent), breite_(image.Width()), hoehe_(image.Height()) {
    setObjectName("BildBearbeiten_Dialog");
    setWindowTitle("Modify image");
    // The preview works on a copy of at most 320 pixels a side.
    klein_.Assign(image);
    const double f = std::min(1.0, 320.0 / std::max(1, std::max(breite_, hoehe_)));
    if (f < 1.0)
        klein_.Resample(std::max(1, static_cast<int>(breite_ * f)),
                        std::max(1, static_cast<int>(hoehe_ * f)), TResampleFilter::Bilinear);

    auto* main = new QHBoxLayout(this);
    auto* links = new QVBoxLayout;
    main->addLayout(links);
    seiten_ = new QTabWidget(this);
    links->addWidget(seiten_);

    auto* rgb = new QWidget;
    auto* rl = new QFormLayout(rgb);
    // The channel offsets run from -255 to 255 and start at 0, so the RGB tab leaves the image
    // unchanged until a value is changed.
    rot_ = spin(rgb, -255, 255, 0);
    gruen_ = spin(rgb, -255, 255, 0);
    blau_ = spin(rgb, -255, 255, 0);
    rl->addRow("Red:", rot_);
    rl->addRow("Green:", gruen_);
    rl->addRow("Blue:", blau_);
    // The tabs must be added in the order RGB, Rotate, Resize, Crop, because antwort() casts
    // currentIndex() to Effekt.
    seiten_->addTab(rgb, "RGB");

    auto* dreh = new QWidget;
    auto* dl = new QFormLayout(dreh);
    winkel_ = new QDoubleSpinBox(dreh);
    winkel_->setRange(-360.0, 360.0);
    winkel_->setDecimals(2);
    dl->addRow("Angle:", winkel_);
    seiten_->addTab(dreh, "Rotate");

    auto* gr = new QWidget;
    auto* gl = new QFormLayout(gr);
    prozent_ = new QRadioButton("Percent", gr);
    // The pixel button is not stored. Its state is read as the inverse of prozent_, because both
    // buttons share the parent gr and are therefore exclusive.
    auto* pixel = new QRadioButton("Pixels", gr);
    prozent_->setChecked(true);
    prozentWert_ = new QDoubleSpinBox(gr);
    prozentWert_->setRange(0.1, 1000.0);
    prozentWert_->setValue(100.0);
    breite2_ = spin(gr, 1, 100000, breite_);
    hoehe2_ = spin(gr, 1, 100000, hoehe_);
    gl->addRow(prozent_, prozentWert_);
    gl->addRow(pixel);
    gl->addRow("Width:", breite2_);
    gl->addRow("Height:", hoehe2_);
    seiten_->addTab(gr, "Resize");

    auto* zu = new QWidget;
    auto* zl = new QFormLayout(zu);
    // The crop margins are limited to one less than the image size, so a single margin can never
    // remove every pixel.
    links_ = spin(zu, 0, breite_ - 1, 0);
    oben_ = spin(zu, 0, hoehe_ - 1, 0);
    rechts_ = spin(zu, 0, breite_ - 1, 0);
    unten_ = spin(zu, 0, hoehe_ - 1, 0);
    zl->addRow("Left:", links_);
    zl->addRow("Top:", oben_);
    zl->addRow("Right:", rechts_);
    zl->addRow("Bottom:", unten_);
    seiten_->addTab(zu, "Crop");

    auto* knoepfe = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(knoepfe, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(knoepfe, &QDialogButtonBox::rejected, this, &QDialog::reject);
    links->addWidget(knoepfe);

    bild_ = new QLabel(this);
    bild_->setMinimumSize(330, 330);
    bild_->setAlignment(Qt::AlignCenter);
    main->addWidget(bild_, 1);

    // The signals are connected only after every widget exists, so the setValue calls made while
    // building cannot call vorschau() before bild_ is created. The explicit call at the end draws
    // the first preview.
    for (QSpinBox* s : {rot_, gruen_, blau_, breite2_, hoehe2_, links_, oben_, rechts_, unten_})
        connect(s, &QSpinBox::valueChanged, this, [this] { vorschau(); });
    for (QDoubleSpinBox* s : {winkel_, prozentWert_})
        connect(s, &QDoubleSpinBox::valueChanged, this, [this] { vorschau(); });
    connect(prozent_, &QRadioButton::toggled, this, [this] { vorschau(); });
    connect(seiten_, &QTabWidget::currentChanged, this, [this] { vorschau(); });
    vorschau();
}

// The result has to match BearbeitenAntwort's member layout. The values of all tabs are filled in
// whatever the chosen effect.
BearbeitenAntwort TBildBearbeiten_Dialog::antwort() const {
    BearbeitenAntwort a;
    a.effekt = static_cast<BearbeitenAntwort::Effekt>(seiten_->currentIndex());
    a.rot = rot_->value();
    a.gruen = gruen_->value();
    a.blau = blau_->value();
    a.winkel = winkel_->value();
    a.prozent = prozent_->isChecked();
    a.prozentHoehe = static_cast<float>(prozentWert_->value());
    a.breite = breite2_->value();
    a.hoehe = hoehe2_->value();
    a.randLinks = links_->value();
    a.randOben = oben_->value();
    a.randRechts = rechts_->value();
    a.randUnten = unten_->value();
    return a;
}

void TBildBearbeiten_Dialog::vorschau() {
    BearbeitenAntwort a = antwort();
    // The preview copy is smaller: scale the pixel values of resize and crop with it.
    const double f = static_cast<double>(klein_.Width()) / std::max(1, breite_);
    if (a.effekt == BearbeitenAntwort::Effekt::Groesse && !a.prozent) {
        a.breite = static_cast<int>(a.breite * f);
        a.hoehe = static_cast<int>(a.hoehe * f);
    }
    if (a.effekt == BearbeitenAntwort::Effekt::Zuschnitt) {
        a.randLinks = static_cast<int>(a.randLinks * f);
        a.randOben = static_cast<int>(a.randOben * f);
        a.randRechts = static_cast<int>(a.randRechts * f);
        a.randUnten = static_cast<int>(a.randUnten * f);
    }
    TIEBitmap b;
    // The effect works on a copy, so klein_ stays unmodified for the next change.
    b.Assign(klein_);
    BildBearbeitenAnwenden(b, a);
    const QImage img = bitmapToQImage(b);
    // The result is fitted into 320x320 for display. Enlarged results, such as a resize to 1000 %,
    // are therefore shown reduced.
    bild_->setPixmap(QPixmap::fromImage(img).scaled(320, 320, Qt::KeepAspectRatio));
}
