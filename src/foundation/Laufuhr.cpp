/*
 * Reads the monotonic clock through a reader that tests can replace; the reader is held under a
 * mutex and copied out, so it runs without the lock held.
 */
#include "foundation/Laufuhr.h"

#include <mutex>
#include <utility>

namespace {

std::mutex leserMutex;
LaufuhrLeser leser;

}  // namespace

Laufzeitpunkt LaufuhrJetzt() {
    LaufuhrLeser l;
    {
        std::lock_guard<std::mutex> lock(leserMutex);
        l = leser;
    }
    return l ? l() : std::chrono::steady_clock::now();
}

void setLaufuhrLeser(LaufuhrLeser neu) {
    std::lock_guard<std::mutex> lock(leserMutex);
    leser = std::move(neu);
}
