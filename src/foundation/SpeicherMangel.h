#pragma once
// A run that cannot get memory, or a thread, ends with one red line that says so.
#include <exception>
#include <string>

#include "foundation/FadenGrenze.h"

// Whether e says a thread could not be started: std::system_error
// resource_unavailable_try_again, or oneTBB's "pthread_create has failed: ...".
bool FadenStartFehler(const std::exception& e);

// The line for an exception that says memory or a thread could not be had, "" for any other:
//   std::bad_alloc whose text begins "not enough memory"   that text, capitalised
//   any other std::bad_alloc                               "Not enough memory: " + its text
//   a thread that could not be started (FadenStartFehler), by grenze:
//     a limit on threads that bound (grenze.erreicht)      "Cannot start a thread: " +
//                                                          grenze.erreicht + " is reached"
//     else under an address-space limit                    "Not enough memory: cannot start a
//                                                          thread (" + its text + ")"
//     else                                                 "Cannot start a thread (" + its
//                                                          text + ")"
std::string SpeicherMangelZeile(const std::exception& e, const FadenGrenze& grenze);
// The same with the system's limits read when a thread failed (FadenGrenzeLesen, its span the
// threads a run starts: TParallel::LaufFaeden). Read where the failure is caught: the limit
// closest to use is named even when the run's threads have ended by then.
std::string SpeicherMangelZeile(const std::exception& e);
