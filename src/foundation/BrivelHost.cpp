/*
 * Keeps the single installed host and forwards event processing to it.
 */
#include "foundation/BrivelHost.h"

#include <thread>

namespace {
BrivelHost* g_host = nullptr;
}

BrivelHost* getBrivelHost() { return g_host; }
void setBrivelHost(BrivelHost* host) { g_host = host; }

void HostProcessMessages() {
    if (g_host) g_host->processMessages();
}

int BrivelHost::coreCount() const {
    const unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency may answer 0 when the count is unknown, so at least one core is
    // reported.
    return n == 0 ? 1 : static_cast<int>(n);
}
