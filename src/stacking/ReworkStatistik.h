#pragma once
// The value ranges of a detail map (48U) as a report in a message box.
#include <string>

#include "focus/Detailkarten.h"

// The ten report lines ("Maximum rot: " .. "Spanne gesamt: "), each ended by CR LF.
std::string StatistikUDIffText(const T48Mapspanne& spanne);

// Shows titel + CR LF + the report of the map's ranges in an information box of the host.
void StatistikUDIff(const TIEBitmap* map, const std::string& titel);
