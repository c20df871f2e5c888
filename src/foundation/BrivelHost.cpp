#include "foundation/BrivelHost.h"

namespace {
BrivelHost* g_host = nullptr;
}

BrivelHost* getBrivelHost() { return g_host; }
void setBrivelHost(BrivelHost* host) { g_host = host; }

void HostProcessMessages() {
    if (g_host) g_host->processMessages();
}
