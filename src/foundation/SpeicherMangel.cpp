#include "foundation/SpeicherMangel.h"

#include <new>
#include <system_error>

namespace {
const std::string kKlein = "not enough memory";
const std::string kGross = "Not enough memory";
}  // namespace

std::string SpeicherMangelZeile(const std::exception& e) {
    const std::string text = e.what();
    if (dynamic_cast<const std::bad_alloc*>(&e)) {
        if (text.compare(0, kKlein.size(), kKlein) == 0) return kGross + text.substr(kKlein.size());
        return kGross + ": " + text;
    }
    const auto* s = dynamic_cast<const std::system_error*>(&e);
    const bool faden = (s && s->code() == std::errc::resource_unavailable_try_again) ||
                       (!s && text.rfind("pthread_create has failed", 0) == 0);
    if (faden) return kGross + ": cannot start a thread (" + text + ")";
    return "";
}
