/*
 * Wraps the exiv2 steps that the metadata functions share. exivStart sets exiv2 up once. The
 * exivOeffnen overloads open memory or a file and read its metadata at once. exivBytesSchreiben
 * lets a callback change that metadata, has exiv2 write it, and copies the result out through
 * DateiBytesSchreiben. exivBildSchreiben first encodes a bitmap into memory and then feeds it to
 * exivBytesSchreiben. The remaining functions build error texts and pass atomic saves to
 * DateiAtomarSchreiben.
 */
#include "imaging/io/ExivGemeinsam.h"

#include <mutex>

#include "imaging/io/DateiFormate.h"
#include "imaging/io/DateiGemeinsam.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

void exivStart() {
    static std::once_flag once;
    // call_once runs the set-up exactly once, even when several threads call first; the others
    // wait until it has finished.
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
}

Exiv2::Image::AutoPtr exivOeffnen(const uint8_t* data, size_t size) {
    auto img = Exiv2::ImageFactory::open(data, static_cast<long>(size));
    // An empty pointer means exiv2 recognised no format. It is turned into an Error so that
    // callers handle it like every other exiv2 failure.
    if (!img.get()) throw Exiv2::Error(Exiv2::kerFileContainsUnknownImageType);
    img->readMetadata();
    return img;
}

Exiv2::Image::AutoPtr exivOeffnen(const std::vector<uint8_t>& bytes) {
    return exivOeffnen(bytes.data(), bytes.size());
}

Exiv2::Image::AutoPtr exivOeffnen(const std::filesystem::path& file) {
    auto img = Exiv2::ImageFactory::open(file.string());
    if (!img.get()) throw Exiv2::Error(Exiv2::kerFileContainsUnknownImageType);
    img->readMetadata();
    return img;
}

bool exivBytesSchreiben(const std::filesystem::path& temp, uint8_t* data, size_t size,
                        const ExivAenderung& aendern, std::string& reason) {
    auto img = exivOeffnen(data, size);
    aendern(*img);
    img->writeMetadata();
    // The file now lies in a buffer of exiv2's own, or was changed in place in data.
    Exiv2::BasicIo& io = img->io();
    // The io is opened before its size and mapping are read. When the open fails, the function
    // throws like any other exiv2 error instead of returning false.
    if (io.open() != 0) throw Exiv2::Error(Exiv2::kerDataSourceOpenFailed, "memory");
    const auto neu = static_cast<size_t>(io.size());
    // A zero-sized result passes nullptr instead of mapping an empty buffer; mmap(false) maps the
    // bytes read-only.
    const bool ok = DateiBytesSchreiben(temp, neu ? io.mmap(false) : nullptr, neu, reason);
    io.close();
    return ok;
}

bool exivBildSchreiben(const std::filesystem::path& temp, std::string_view typ,
                       std::shared_ptr<const TIEBitmap>& src, const SaveOptions& options,
                       const ExivAenderung& aendern, std::string& reason) {
    DateiBytes bytes;
    const bool kodiert = DateiBildKodieren(typ, *src, options, bytes, reason);
    // When this is the bitmap's last owner, resetting here frees it before exiv2 builds its own
    // copy of the file.
    src.reset();
    if (!kodiert) return false;
    return exivBytesSchreiben(temp, bytes.data(), bytes.size(), aendern, reason);
}

std::string exivGrund() {
    try {
        // Rethrowing the exception in flight lets one place turn any exception into text. Outside
        // a catch block, a bare throw calls std::terminate.
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

std::string metadatenFehlerText(const char* what, const std::filesystem::path& file,
                                const std::string& reason) {
    return std::string(what) + " \"" + file.string() + "\": " + reason;
}

bool metadatenDateiSpeichern(const std::filesystem::path& file, const DateiInhaltSchreiber& write,
                             std::string& error, const SaveOptions& options) {
    std::string reason;
    // A link at file is replaced when eigeneDatei is set, and followed otherwise.
    if (DateiAtomarSchreiben(file, write, reason,
                             options.eigeneDatei ? ZielLink::Ersetzen : ZielLink::Folgen))
        return true;
    error = "Cannot save \"" + file.string() + "\": " + reason;
    return false;
}

bool metadatenBytes(const std::filesystem::path& file, const char* what,
                    std::vector<uint8_t>& bytes, std::string& error) {
    std::string reason;
    if (DateiLesen(file, bytes, reason)) return true;
    error = metadatenFehlerText(what, file, reason);
    return false;
}
