/*
 * Rotates or flips a JPEG losslessly through TurboJPEG's transform API and writes the result back
 * over the file. JpegLosslessTransformBytes does the work in memory: it checks the start-of-image
 * marker, maps the JpegTransform to a TurboJPEG operation, runs one transform and copies the
 * library's output buffer into a vector. JpegLosslessTransform reads the whole file, calls it with
 * the markers copied, and hands the bytes to DateiAtomarSchreiben, which writes them through a
 * temporary file.
 */
#include "imaging/io/BildDateiJpegVerlustfrei.h"

#include <turbojpeg.h>

#include <memory>
#include <vector>

#include "imaging/io/DateiAtomar.h"
#include "imaging/io/DateiGemeinsam.h"

bool JpegLosslessTransformBytes(const std::vector<uint8_t>& bytes, JpegTransform transform,
                                bool copyMarkers, std::vector<uint8_t>& result,
                                std::string& reason) {
    // A JPEG starts with the marker FF D8 followed by the next marker's FF, so anything shorter
    // than three bytes or with other leading bytes is refused before TurboJPEG sees it.
    if (bytes.size() < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF) {
        reason = "not a JPEG file";
        return false;
    }
    // The handle is destroyed by tjDestroy on every return path, including the error returns
    // below.
    std::unique_ptr<void, int (*)(tjhandle)> h(tjInitTransform(), tjDestroy);
    if (!h) {
        reason = "cannot start the JPEG transformer";
        return false;
    }
    tjtransform xf{};
    switch (transform) {
        case JpegTransform::FlipHorizontal:
            xf.op = TJXOP_HFLIP;
            break;
        case JpegTransform::FlipVertical:
            xf.op = TJXOP_VFLIP;
            break;
        case JpegTransform::Rotate90:
            xf.op = TJXOP_ROT90;
            break;
        case JpegTransform::Rotate180:
            xf.op = TJXOP_ROT180;
            break;
        case JpegTransform::Rotate270:
            xf.op = TJXOP_ROT270;
            break;
    }
    // TRIM drops the partial edge blocks that cannot move losslessly; COPYNONE is added only when
    // the caller splices metadata in itself.
    xf.options = TJXOPT_TRIM | (copyMarkers ? 0 : TJXOPT_COPYNONE);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // One transform (count 1) with one output buffer; STOPONWARNING makes a recoverable decoder
    // warning fail the call, and LIMITSCANS bounds the work on progressive data.
    const int rc = tjTransform(h.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), 1,
                               &out, &outSize, &xf, TJFLAG_LIMITSCANS | TJFLAG_STOPONWARNING);
    // Created after the call so the buffer TurboJPEG allocated is freed by tjFree on every return
    // below, success or failure.
    std::unique_ptr<unsigned char, void (*)(unsigned char*)> outGuard(
        out, [](unsigned char* p) { tjFree(p); });
    // A warning means damaged data: the file is left alone rather than rewritten from it.
    if (rc != 0) {
        const char* s = tjGetErrorStr2(h.get());
        reason = std::string("JPEG error: ") + (s ? s : "unknown");
        return false;
    }
    if (!out || outSize < 4) {
        reason = "the transform produced no data";
        return false;
    }
    // The bytes are copied out because the buffer belongs to TurboJPEG and is freed by outGuard
    // when the function returns.
    result.assign(out, out + outSize);
    return true;
}

bool JpegLosslessTransform(const std::filesystem::path& file, JpegTransform transform,
                           std::string& error) {
    auto fehler = [&](const std::string& reason) {
        error = "Cannot transform \"" + file.string() + "\": " + reason;
        return false;
    };
    std::vector<uint8_t> bytes, out;
    std::string reason;
    if (!DateiLesen(file, bytes, reason)) return fehler(reason);
    // The markers are copied here, so the rewritten file keeps its EXIF and other segments.
    if (!JpegLosslessTransformBytes(bytes, transform, true, out, reason)) return fehler(reason);
    const DateiInhaltSchreiber write = [&](const std::filesystem::path& temp, std::string& why) {
        return DateiBytesSchreiben(temp, out.data(), out.size(), why);
    };
    if (!DateiAtomarSchreiben(file, write, reason)) return fehler(reason);
    return true;
}
