#include "windows/BetrachterVorrat.h"

#include <future>
#include <system_error>

#include "imaging/io/BildDatei.h"
#include "imaging/ui/ImageView.h"

namespace fs = std::filesystem;

namespace {

bool dateiStand(const std::string& datei, uintmax_t& groesse, fs::file_time_type& zeit) {
    std::error_code ec;
    const fs::path p(datei);
    groesse = fs::file_size(p, ec);
    if (ec) return false;
    zeit = fs::last_write_time(p, ec);
    return !ec;
}

// Statistics and drawing of a decoded image, side by side on two threads.
void nacharbeit(const TIEBitmap& bild, TStat12& stat, QImage& anzeige) {
    std::future<QImage> bildFuture;
    try {
        bildFuture = std::async(std::launch::async, [&bild] { return bitmapToQImage(bild); });
    } catch (const std::system_error&) {
        // No thread: both on this one.
    }
    stat = getStat12(bild);
    anzeige = bildFuture.valid() ? bildFuture.get() : bitmapToQImage(bild);
}

bool unveraendert(const VorratBild& b) {
    uintmax_t g = 0;
    fs::file_time_type z{};
    return dateiStand(b.datei, g, z) && g == b.groesse && z == b.zeit;
}

}  // namespace

VorratBild VorratLaden(const std::string& datei) {
    VorratBild b;
    b.datei = datei;
    // The file's state before the read: a change during the read then invalidates the image.
    dateiStand(datei, b.groesse, b.zeit);
    b.ok = LoadImageFile(fs::path(datei), b.bild, b.fehler);
    if (b.ok) nacharbeit(b.bild, b.stat, b.anzeige);
    return b;
}

void BetrachterVorrat::Voraus(const std::string& datei) {
    laden_.Verwerfen();
    vorausDatei_ = datei;
    // The file's state before the read: a change during the read then invalidates the image.
    dateiStand(datei, vorausGroesse_, vorausZeit_);
    auto zusatz = std::make_shared<Zusatz>();
    zusatz_ = zusatz;
    try {
        laden_.Start(fs::path(datei), [zusatz](Vorausladen::Ergebnis& e) {
            if (e.ok) nacharbeit(e.bild, zusatz->stat, zusatz->anzeige);
        });
    } catch (const std::system_error&) {
        vorausDatei_.clear();  // no thread: the step reads the file itself
    }
}

void BetrachterVorrat::Behalten(VorratBild bild) { zurueck_ = std::move(bild); }

std::optional<VorratBild> BetrachterVorrat::Nimm(const std::string& datei) {
    std::optional<VorratBild> r;
    if (laden_.Aktiv() && vorausDatei_ == datei) {
        Vorausladen::Ergebnis e = laden_.Warten();
        vorausDatei_.clear();
        VorratBild b;
        b.datei = datei;
        b.ok = e.ok;
        b.bild = std::move(e.bild);
        b.stat = zusatz_->stat;
        b.anzeige = std::move(zusatz_->anzeige);
        b.groesse = vorausGroesse_;
        b.zeit = vorausZeit_;
        zusatz_.reset();
        if (b.ok && unveraendert(b)) r = std::move(b);
    } else if (zurueck_ && zurueck_->datei == datei) {
        if (unveraendert(*zurueck_)) r = std::move(zurueck_);
        zurueck_.reset();
    }
    return r;
}

void BetrachterVorrat::Verwerfen() {
    laden_.Verwerfen();
    zusatz_.reset();
    vorausDatei_.clear();
    zurueck_.reset();
}
