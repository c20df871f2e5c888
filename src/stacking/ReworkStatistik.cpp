/*
 * Formats the channel minima, maxima and spans of a 48U detail map as text lines and shows them
 * under a title in the host's information box.
 */
#include "stacking/ReworkStatistik.h"

#include <algorithm>

#include "foundation/BrivelHost.h"
#include "foundation/Konstanten.h"

std::string StatistikUDIffText(const T48Mapspanne& s) {
    // Each line is the label, the decimal value and ascii_NL.
    auto zeile = [](const char* text, int wert) { return text + std::to_string(wert) + ascii_NL; };
    return zeile("Maximum rot: ", s.MaxRot) + zeile("Minimum rot: ", s.MinRot) +
           zeile("Maximum grün: ", s.MaxGruen) + zeile("Minimum grün: ", s.MinGruen) +
           zeile("Maximum blau: ", s.MaxBlau) + zeile("Minimum blau: ", s.MinBlau) +
           zeile("Spanne rot: ", s.MaxRot - s.MinRot) +
           zeile("Spanne grün: ", s.MaxGruen - s.MinGruen) +
           zeile("Spanne blau: ", s.MaxBlau - s.MinBlau) +
           zeile("Spanne gesamt: ", std::max({s.MaxRot, s.MaxGruen, s.MaxBlau}) -
                                        std::min({s.MinRot, s.MinGruen, s.MinBlau}));
}

void StatistikUDIff(const TIEBitmap* map, const std::string& titel) {
    // A null map reports a default T48Mapspanne, and without a host nothing is shown.
    const T48Mapspanne s = map != nullptr ? get48Mapspanne(*map) : T48Mapspanne{};
    if (BrivelHost* host = getBrivelHost())
        host->messageBox(BrivelHost::MessageKind::Information, "Brivel",
                         titel + ascii_NL + StatistikUDIffText(s), true);
}
