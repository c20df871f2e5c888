#pragma once
// A run that cannot get memory, or a thread, ends with one red line that says so.
#include <exception>
#include <string>

// The line for an exception that says memory or a thread could not be had, "" for any other:
//   std::bad_alloc whose text begins "not enough memory"   that text, capitalised
//   any other std::bad_alloc                               "Not enough memory: " + its text
//   a thread that could not be started (std::system_error
//   resource_unavailable_try_again, or oneTBB's
//   "pthread_create has failed: ...")                      "Not enough memory: cannot start a
//                                                           thread (" + its text + ")"
std::string SpeicherMangelZeile(const std::exception& e);
