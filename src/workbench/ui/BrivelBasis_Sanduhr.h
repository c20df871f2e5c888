#pragma once
// The hourglass while a handler of the main window works, restored on every way out.
#include "foundation/BrivelHost.h"

class Sanduhr {
public:
    explicit Sanduhr(BrivelHost& host) : host_(host) { host_.setBusyCursor(true); }
    ~Sanduhr() { host_.setBusyCursor(false); }
    Sanduhr(const Sanduhr&) = delete;
    Sanduhr& operator=(const Sanduhr&) = delete;

private:
    BrivelHost& host_;
};
