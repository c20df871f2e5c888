/*
 * Decides, entry by entry, whether an EXIF datum describes how the image is stored, and strips
 * every such entry from a set of EXIF data. ExifStrukturEintrag matches either an exact key from a
 * fixed list or a whole group by its name. ExifStrukturEntfernen walks the data and erases each
 * match in place.
 */
#include "imaging/io/ExifStruktur.h"

#include <string>

bool ExifStrukturEintrag(const Exiv2::Exifdatum& d) {
    // Keys are compared as whole exiv2 key strings, so "Exif.Image.ImageWidth" matches but a tag
    // of the same name in another group does not.
    static const char* const keys[] = {"Exif.Image.ImageWidth",
                                       "Exif.Image.ImageLength",
                                       "Exif.Image.BitsPerSample",
                                       "Exif.Image.Compression",
                                       "Exif.Image.PhotometricInterpretation",
                                       "Exif.Image.StripOffsets",
                                       "Exif.Image.SamplesPerPixel",
                                       "Exif.Image.RowsPerStrip",
                                       "Exif.Image.StripByteCounts",
                                       "Exif.Image.PlanarConfiguration",
                                       "Exif.Image.TileWidth",
                                       "Exif.Image.TileLength",
                                       "Exif.Image.TileOffsets",
                                       "Exif.Image.TileByteCounts",
                                       "Exif.Image.SampleFormat",
                                       "Exif.Image.Predictor",
                                       "Exif.Image.ExtraSamples",
                                       "Exif.Image.JPEGTables",
                                       "Exif.Image.NewSubfileType",
                                       "Exif.Image.SubIFDs",
                                       "Exif.Photo.PixelXDimension",
                                       "Exif.Photo.PixelYDimension"};
    const std::string k = d.key();
    for (const char* s : keys)
        if (k == s) return true;
    // Groups are matched by prefix (rfind at 0): "SubImage…", "SubThumb…", and "Image" followed by
    // more characters. Because the size must be above 5, the main "Image" group itself is kept,
    // while "Image2" is removed.
    const std::string g = d.groupName();
    return g == "Thumbnail" || g.rfind("SubImage", 0) == 0 || g.rfind("SubThumb", 0) == 0 ||
           (g.size() > 5 && g.rfind("Image", 0) == 0);  // Image2, Image3, ...
}

void ExifStrukturEntfernen(Exiv2::ExifData& exif) {
    // erase returns the iterator behind the erased entry, so the loop steps on only when nothing
    // was erased. Incrementing after an erase would skip the next entry or step past end.
    for (auto it = exif.begin(); it != exif.end();)
        it = ExifStrukturEintrag(*it) ? exif.erase(it) : std::next(it);
}
