#pragma once
// EXIF entries that describe how an image is stored (size, layout, compression, thumbnails and
// further images): they must come from the file being written, never from copied metadata.
#include <exiv2/exiv2.hpp>

bool ExifStrukturEintrag(const Exiv2::Exifdatum& d);

// Removes every such entry.
void ExifStrukturEntfernen(Exiv2::ExifData& exif);
