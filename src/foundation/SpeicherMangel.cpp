/*
 * Turns an exception into a one-line message when it reports a shortage of memory or a failed
 * thread start, and into "" for any other exception.
 */
#include "foundation/SpeicherMangel.h"

#include <new>
#include <system_error>

#include "foundation/TThreadPool.h"

namespace {
const std::string kKlein = "not enough memory";
const std::string kGross = "Not enough memory";
}  // namespace

bool FadenStartFehler(const std::exception& e) {
    const auto* s = dynamic_cast<const std::system_error*>(&e);
    if (s) return s->code() == std::errc::resource_unavailable_try_again;
    // rfind at position 0 is a prefix test.
    return std::string(e.what()).rfind("pthread_create has failed", 0) == 0;
}

std::string SpeicherMangelZeile(const std::exception& e, const FadenGrenze& grenze) {
    const std::string text = e.what();
    if (dynamic_cast<const std::bad_alloc*>(&e)) {
        // Only the prefix is swapped, so the rest stays as it was, e.g. "not enough memory (x)"
        // becomes "Not enough memory (x)".
        if (text.compare(0, kKlein.size(), kKlein) == 0) return kGross + text.substr(kKlein.size());
        return kGross + ": " + text;
    }
    if (!FadenStartFehler(e)) return "";
    if (!grenze.erreicht.empty())
        return "Cannot start a thread: " + grenze.erreicht + " is reached";
    if (grenze.adressraumBegrenzt) return kGross + ": cannot start a thread (" + text + ")";
    return "Cannot start a thread (" + text + ")";
}

std::string SpeicherMangelZeile(const std::exception& e) {
    // The system's thread limits are read only for a failed thread start. Any other exception gets
    // an empty FadenGrenze.
    return SpeicherMangelZeile(
        e, FadenStartFehler(e) ? FadenGrenzeLesen(TParallel::LaufFaeden()) : FadenGrenze{});
}
