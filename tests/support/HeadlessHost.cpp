#include "support/HeadlessHost.h"

void HeadlessHost::processMessages() {
    ++pumpen;
    if (beimPumpen) beimPumpen(pumpen);
}

bool HeadlessHost::messageBox(MessageKind kind, const std::string& title, const std::string& text,
                              bool defaultAnswer) {
    meldungen.push_back({kind, title, text});
    return defaultAnswer;
}

void HeadlessHost::abortBox(const std::string& title, const std::string& text) {
    meldungen.push_back({MessageKind::Error, title, text, true});
}
