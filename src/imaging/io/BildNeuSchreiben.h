#pragma once
// Rewriting an image file in place with what its load read.
//
// BildDateiLaden reads the file once: it decodes the pixels (as LoadImageFile) and keeps
// what a rewrite must carry over: the bytes of the file (for its EXIF, IPTC and XMP blocks
// and its colour profile), the JPEG quality estimated from the file's luminance table and its
// chroma subsampling, the resolution.
//
// BildDateiNeuSchreiben saves a changed image over the same path in the type the extension
// names, atomically (DateiAtomarSchreiben: temporary file beside the target, renamed over it;
// the target keeps its old content on every failure):
//   JPEG  at the file's estimated quality and subsampling (a file that was not a JPEG: 90,
//         4:2:0 for colour), JFIF density from the file's resolution;
//   TIFF  ZIP compression;  PNG, BMP as SaveImageFile writes them;
//   every type: the image's own pixel format (as SaveImageFile maps it), the source's EXIF
//   (structure tags and thumbnails dropped, pixel dimensions set to the new size), IPTC, XMP
//   and ICC profile where the type can hold them.
// Nothing here throws; failures return false with an English message naming the file.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/bitmap/TIEBitmap.h"
#include "imaging/io/BildDatei.h"
#include "imaging/io/BildDateiJpegVerlustfrei.h"

// Chroma subsampling of a JPEG (of its first component against the others).
enum class JpegUnterabtastung { S444, S422, S420, S440, S411, Grau };

struct BildDateiStand {
    std::filesystem::path datei;
    ImageFileInfo info;
    std::vector<uint8_t> bytes;  // the file as it was read
    int jpegQualitaet = 0;       // 1 .. 100 for a JPEG, else 0
    JpegUnterabtastung unterabtastung = JpegUnterabtastung::S420;
    // Why a rewrite cannot carry the file whole (CMYK or CIELab data, an alpha channel, more
    // than one page, a load that is not lossless: ImageFileInfo::notLossless); empty when it
    // can.
    std::string nichtTragbar;
};

// Reads the file, decodes it into dst and fills stand. On failure dst is untouched and the
// error names the file.
bool BildDateiLaden(const std::filesystem::path& file, TIEBitmap& dst, BildDateiStand& stand,
                    std::string& error);

// Reads only what a rewrite keeps (no decoding of the pixels beyond the header).
bool BildDateiStandLesen(const std::filesystem::path& file, BildDateiStand& stand,
                         std::string& error);

struct NeuSchreibenOptionen {
    // After a turn or flip the pixels are upright: an EXIF orientation becomes 1.
    bool orientierungAufrecht = false;
    // Target path; empty = the file the stand was read from.
    std::filesystem::path ziel;
};

bool BildDateiNeuSchreiben(const BildDateiStand& stand, const TIEBitmap& image, std::string& error,
                           const NeuSchreibenOptionen& optionen = {});

// IJG-scale quality (1 .. 100) of the JPEG's first quantisation table, 0 when there is none;
// and its subsampling (S420 when not found).
int JpegQualitaetSchaetzen(const uint8_t* data, size_t size);
JpegUnterabtastung JpegUnterabtastungLesen(const uint8_t* data, size_t size);

// Lossless turns and flips of JPEG files (TurboJPEG's transform on the compressed data;
// partial edge blocks that cannot be moved are trimmed). Every APPn and COM segment of the
// file is carried over unchanged, except that an EXIF orientation other than 1 becomes 1.
using JpegDrehung = JpegTransform;

// The transformed file in memory (nothing is written); breite and hoehe get the new size.
// Safe to run on several files at once. False with a message naming the file.
bool JpegVerlustfreiBerechnen(const std::filesystem::path& file, JpegDrehung drehung,
                              std::vector<uint8_t>& neu, int& breite, int& hoehe,
                              std::string& error);
