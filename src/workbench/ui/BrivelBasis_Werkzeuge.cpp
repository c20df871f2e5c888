// The tool bars above the two views: save, clipboard, undo, and the right view's filters.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QSpinBox>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "focus/Detailkarten.h"
#include "focus/DetailkartenAnwenden.h"
#include "focus/TparaBild.h"
#include "foundation/BrivelGlobals.h"
#include "imaging/bitmap/Vierteldrehung.h"
#include "imaging/filter/FilterWallis.h"
#include "imaging/io/BildDatei.h"
#include "imaging/point/BildRaender.h"
#include "imaging/point/Punktoperationen.h"
#include "imaging/point/Tonwerte.h"
#include "imaging/ui/ImageView.h"
#include "workbench/ui/BrivelBasis_Form.h"
#include "workbench/ui/BrivelBasis_Sanduhr.h"

namespace {

// A clipboard image as ie24RGB.
TIEBitmap ausQImage(const QImage& image) {
    // QImage rows may be padded, so each row is copied separately with only width*3 bytes. For
    // example, a width of 5 copies 15 bytes out of a 16-byte row. The byte-for-byte copy relies on
    // ie24RGB rows holding channels in the same order as Format_BGR888.
    const QImage rgb = image.convertToFormat(QImage::Format_BGR888);
    TIEBitmap b(rgb.width(), rgb.height(), ie24RGB);
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(b.ScanLine(y), rgb.constScanLine(y), 3 * static_cast<size_t>(rgb.width()));
    return b;
}

}  // namespace

// Two buttons both run the right undo. Names that are missing from the form are skipped in the
// loop below.
void TBrivelBasis_Form::connectWerkzeuge() {
    const std::pair<const char*, std::function<void()>> knoepfe[] = {
        {"Button_linksRueckgaengig", [this] { Button_linksRueckgaengigClick(); }},
        {"Button_rechtsRueckgaengig", [this] { Button_rechtsRueckgaengigClick(); }},
        {"Button_rechtsRueckgaengig1", [this] { Button_rechtsRueckgaengigClick(); }},
        {"Button_linksSpeichernUnter1", [this] { SpeichernUnterClick(true); }},
        {"Button_rechtsSpeichernUnter1", [this] { SpeichernUnterClick(false); }},
        {"Button_linksInZW", [this] { InZWClick(true); }},
        {"Button_rechtsInZW", [this] { InZWClick(false); }},
        {"Button_linksAusZW", [this] { AusZWClick(true); }},
        {"Button_rechtsAusZW", [this] { AusZWClick(false); }},
        {"Button_rechtsGaussFilter", [this] { Button_rechtsGaussFilterClick(); }},
        {"Button_rechtsKontrastieren2F", [this] { Button_rechtsKontrastieren2FClick(); }},
        {"Button_rechtsKontrastieren", [this] { Button_rechtsKontrastierenClick(); }},
        {"Button_rechtsWallisfilter", [this] { Button_rechtsWallisfilterClick(); }},
        {"Button_rechtsInvert", [this] { Button_rechtsInvertClick(); }},
        {"Button_rechtsSchaerfen", [this] { Button_rechtsSchaerfenClick(); }},
        {"Button_rechtsRechtsrotieren", [this] { rechtsDrehenKippen(TVierteldrehung::Rechts90); }},
        {"Button_rechtsLinksrotieren", [this] { rechtsDrehenKippen(TVierteldrehung::Links90); }},
        {"Button_rechts180rotieren", [this] { rechtsDrehenKippen(TVierteldrehung::Um180); }},
        {"Button_rechtskippenhor", [this] { rechtsDrehenKippen(TVierteldrehung::Horizontal); }},
        {"Button_rechtskippenvert", [this] { rechtsDrehenKippen(TVierteldrehung::Vertikal); }},
        {"Button_linksbearbeiten", [this] { BearbeitenClick(true); }},
        {"Button_rechtsBearbeiten", [this] { BearbeitenClick(false); }},
    };
    for (const auto& [name, handler] : knoepfe)
        if (auto* b = findChild<QAbstractButton*>(name))
            connect(b, &QAbstractButton::clicked, this, handler);
}

// Returns false for a blank right image without saving undo. SaveUndo runs before the operation,
// so one undo restores the image as it was before the tool. The Sanduhr lives until the method
// returns. When neueGroesse is set, the retouch points are reset because the image's dimensions
// changed.
bool TBrivelBasis_Form::rechtsWerkzeug(const std::function<void(TIEBitmap&)>& operation,
                                       bool nachrichten, bool neueGroesse) {
    BildAnsicht& r = rechts_->model;
    if (r.IsBlank()) return false;
    Sanduhr sanduhr(*this);
    if (nachrichten) processMessages();
    r.SaveUndo();
    operation(r.IEBitmap());
    repaintView(Ansicht::Rechts);
    setInfoRechts();
    CheckUndoStatusrechts();
    if (neueGroesse) {
        resetRetuschePoints();
        setRetusche();
    }
    return true;
}

void TBrivelBasis_Form::Button_rechtsGaussFilterClick() {
    // The Gauss edge comes from the analysis edge spin box, and no event pump runs before it.
    rechtsWerkzeug(
        [this](TIEBitmap& b) {
            TparaBild filter;
            filter.BitmapParFilterGaussFloS(b, seiteBilder.kanteAnalyse->value());
        },
        false, false);
}

void TBrivelBasis_Form::Button_rechtsKontrastieren2FClick() {
    rechtsWerkzeug([](TIEBitmap& b) { BitmapContrastS(b); }, true, false);
}

void TBrivelBasis_Form::Button_rechtsKontrastierenClick() {
    rechtsWerkzeug(
        [this](TIEBitmap& b) {
            BitmapContrast3S(b, seiteBilder.kontrast->value(),
                             seiteBilder.kontrastHelligkeit->value());
        },
        true, false);
}

void TBrivelBasis_Form::Button_rechtsInvertClick() {
    rechtsWerkzeug([](TIEBitmap& b) { BitmapInvertS(b); }, true, false);
}

// Edge of the sharpening blur: the smoothing value made even, within 3 .. 19.
int SchaerfenKante(int n) {
    // For odd positive n, n % 2 adds one: 5 becomes 6, and 2 stays 2 and is then raised to 3.
    // Larger values are clamped, so 20 becomes 19. In C++ a negative odd n gets -1 added, so -3
    // becomes -4 and is then clamped to 3.
    n += n % 2;
    return std::clamp(n, 3, 19);
}

void TBrivelBasis_Form::Button_rechtsSchaerfenClick() {
    rechtsWerkzeug(
        [this](TIEBitmap& b) {
            // The detail layer is computed from the current image and then added back with the
            // routine for its pixel format. Formats not listed here are converted to ie24RGB
            // first.
            TIEBitmap detail;
            BFgetUDiff48U(b, detail, 0.02f, SchaerfenKante(seiteBilder.kanteAnalyse->value()));
            switch (b.PixelFormat()) {
                case ie24RGB:
                    BFAdd48U24A(detail, b);
                    break;
                case ie48RGB:
                    BFAdd48U48A(detail, b);
                    break;
                case ie16g:
                    BFAdd48U16A(detail, b);
                    break;
                case ie8g:
                    BFAdd48U8A(detail, b);
                    break;
                default:
                    b.SetPixelFormat(ie24RGB);
                    BFAdd48U24A(detail, b);
                    break;
            }
        },
        true, false);
}

void TBrivelBasis_Form::rechtsDrehenKippen(TVierteldrehung art) {
    // Only the 90° turns swap width and height, so only they reset the retouch points. A 180° turn
    // and the flips keep the size.
    const bool viertel = art == TVierteldrehung::Rechts90 || art == TVierteldrehung::Links90;
    rechtsWerkzeug([art](TIEBitmap& b) { BitmapVierteldrehungS(b, art); }, true, viertel);
}

void TBrivelBasis_Form::Button_rechtsWallisfilterClick() {
    // The options are read once. Capturing them by reference is fine here because rechtsWerkzeug
    // calls the lambda before this method returns.
    const OptionenWerte o = optionenWerte();
    rechtsWerkzeug(
        [&o](TIEBitmap& b) {
            const int e = o.Spin_WallisFilterkante;
            // A mirrored border of 20*e pixels is added before filtering and the same amount is
            // removed afterwards, so the image keeps its size. For example, e = 5 adds and removes
            // 100 pixels.
            BitmapAddSpiegelRandS(b, 20 * e);
            WallisFilter(b, e, e, o.Spin_WallisMittelwertZiel, o.Spin_WallisKontrastZiel,
                         o.Spin_WallisVerstaerkung, o.Spin_WallisMittelwertEinfluss,
                         o.Spin_WallisGrenze, false);
            BitmapRemoveRandS(b, 20 * e);
        },
        false, false);
}

void TBrivelBasis_Form::Button_linksRueckgaengigClick() {
    // Undo is ignored while gflag_dontDisturb is set. Pending events are processed before the
    // retouch state is rebuilt from the restored image.
    if (gflag_dontDisturb) return;
    links_->model.Undo();
    processMessages();
    setRetusche();
    repaintView(Ansicht::Links);
    CheckUndoStatuslinks();
}

void TBrivelBasis_Form::Button_rechtsRueckgaengigClick() {
    if (gflag_dontDisturb) return;
    rechts_->model.Undo();
    processMessages();
    setRetusche();
    repaintView(Ansicht::Rechts);
    setInfoRechts();
    CheckUndoStatusrechts();
}

std::string TBrivelBasis_Form::SpeichernDialog(bool links) {
    const std::string& dir = links ? SaveDialogLinks_InitialDir : SaveDialogRechts_InitialDir;
    const std::string& name = links ? DateiNameLinks : SaveDialogRechts_FileName;
    // Without a stored name the dialog opens on the folder. Otherwise it opens on the folder
    // joined with just the name's file part. For example, dir "/x" and name "/y/a.tif" give
    // "/x/a.tif".
    const QString start = name.empty()
                              ? QString::fromStdString(dir)
                              : QDir(QString::fromStdString(dir))
                                    .filePath(QFileInfo(QString::fromStdString(name)).fileName());
    QFileDialog dlg(this, "Save as ...", start,
                    "TIFF (*.tif *.tiff);;JPEG (*.jpg *.jpeg);;PNG (*.png);;Bitmap (*.bmp);;All "
                    "files (*)");
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix("tif");
    // The program asks its own overwrite question.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    // Cancel, or accepting with no file, gives an empty string, which callers read as "do
    // nothing".
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return dlg.selectedFiles().front().toStdString();
}

void TBrivelBasis_Form::SpeichernUnterClick(bool links) {
    BildAnsicht& m = links ? links_->model : rechts_->model;
    if (gflag_dontDisturb || m.IsBlank()) return;
    if (links) {
        // The left dialog always starts in the folder of the current left file. The right dialog
        // keeps the folder it last saved to.
        SaveDialogLinks_InitialDir = std::filesystem::path(DateiNameLinks).parent_path().string();
    }
    const std::string datei = SpeichernDialog(links);
    if (!datei.empty()) BildSpeichernUnter(links, datei);
}

// An existing file is written only after the user agrees. Saving uses ZIP TIFF compression. On
// success the label, the stored file name and the changed flag are updated; on failure the error
// is shown. The dialog folder moves to the chosen file's folder even when the save was declined or
// failed. Returns whether the file was written.
bool TBrivelBasis_Form::BildSpeichernUnter(bool links, const std::string& datei) {
    BildAnsicht& m = links ? links_->model : rechts_->model;
    std::string& dialogOrdner = links ? SaveDialogLinks_InitialDir : SaveDialogRechts_InitialDir;
    const std::filesystem::path pfad(datei);
    bool gespeichert = false;
    if (!std::filesystem::exists(pfad) ||
        messageBox(MessageKind::Question, "Brivel", "File already exists - proceed anyway?",
                   false)) {
        SaveOptions opt;
        opt.tiffCompression = TiffCompression::Zip;
        std::string fehler;
        if (SaveImageFile(pfad, m.IEBitmap(), fehler, opt)) {
            gespeichert = true;
            (links ? links_->name : rechts_->name)->setText(QString::fromStdString(datei));
            (links ? DateiNameLinks : DateiNameRechts) = datei;
            (links ? LinksVeraendert : gb_RechtsVeraendert) = false;
        } else {
            messageBox(MessageKind::Error, "Brivel", fehler, true);
        }
    }
    dialogOrdner = pfad.parent_path().string();
    return gespeichert;
}

void TBrivelBasis_Form::InZWClick(bool links) {
    BildAnsicht& m = links ? links_->model : rechts_->model;
    if (gflag_dontDisturb || m.IsBlank()) return;
    QApplication::clipboard()->setImage(bitmapToQImage(m.IEBitmap()));
}

void TBrivelBasis_Form::AusZWClick(bool links) {
    // During retouch the right image cannot be replaced. Pasting into the left view then takes on
    // the right image's pixel format, so the two images keep matching formats.
    if (!links && gflag_retusche) return;
    const QImage bild = QApplication::clipboard()->image();
    // A clipboard without an image leaves both views unchanged.
    if (bild.isNull()) return;
    BildAnsicht& m = links ? links_->model : rechts_->model;
    m.IEBitmap() = ausQImage(bild);
    if (links && gflag_retusche && rechts_->model.HasImage())
        m.IEBitmap().SetPixelFormat(rechts_->model.IEBitmap().PixelFormat());
    repaintView(links ? Ansicht::Links : Ansicht::Rechts);
    links ? setInfoLinks() : setInfoRechts();
    resetRetuschePoints();
    setRetusche();
}

void TBrivelBasis_Form::BearbeitenClick(bool links) {
    BildAnsicht& m = links ? links_->model : rechts_->model;
    if (m.IsBlank()) return;
    // Undo is saved before asking. If the user cancels, ClearUndoLast drops that entry again, so
    // the undo history is unchanged. When BearbeitenFrage is set, it answers instead of the
    // dialog.
    m.SaveUndo();
    std::optional<BearbeitenAntwort> a;
    if (BearbeitenFrage) {
        a = BearbeitenFrage(m.IEBitmap());
    } else {
        TBildBearbeiten_Dialog dlg(m.IEBitmap(), this);
        if (dlg.exec() == QDialog::Accepted) a = dlg.antwort();
    }
    if (a) {
        BildBearbeitenAnwenden(m.IEBitmap(), *a);
        resetRetuschePoints();
        setRetusche();
        repaintView(links ? Ansicht::Links : Ansicht::Rechts);
        links ? setInfoLinks() : setInfoRechts();
    } else {
        m.ClearUndoLast();
    }
    // The undo button state is refreshed whether or not the edit was applied.
    links ? CheckUndoStatuslinks() : CheckUndoStatusrechts();
}
