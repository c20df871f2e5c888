#pragma once
// The monotonic clock of run durations: the run frame's duration line and the time a stack
// waits for the user in the Rework window are read from it. Tests replace the reading to
// measure a duration without waiting for it.
#include <chrono>
#include <functional>

using Laufzeitpunkt = std::chrono::steady_clock::time_point;
using LaufuhrLeser = std::function<Laufzeitpunkt()>;

// steady_clock::now(), or the replacement's reading.
Laufzeitpunkt LaufuhrJetzt();
// Replaces the reading; an empty function restores steady_clock.
void setLaufuhrLeser(LaufuhrLeser leser);
