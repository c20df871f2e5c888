#include "foundation/SpeicherMangel.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

namespace {

// A std::bad_alloc with a text of its own, as the image's is.
struct MitText : std::bad_alloc {
    explicit MitText(const char* t) : text(t) {}
    const char* what() const noexcept override { return text; }
    const char* text;
};

}  // namespace

TEST(SpeicherMangel, MemoryAndThreadFailuresGiveOneLineOthersNone) {
    const std::string eagain =
        std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "x")
            .what();
    const auto faden = [] {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "x");
    };
    const auto tbbFaden = [] {
        throw std::runtime_error("pthread_create has failed: Resource temporarily unavailable");
    };
    const FadenGrenze keine{}, adressraum{"", true},
        pids{"the control group's limit of 40 tasks (pids.max)", true};
    struct Fall {
        const char* name;
        std::function<void()> wurf;
        FadenGrenze grenze;
        std::string zeile;
    } faelle[] = {
        {"image", [] { throw MitText("not enough memory for 3 x 3 pixels (1 MB)"); }, adressraum,
         "Not enough memory for 3 x 3 pixels (1 MB)"},
        {"plain", [] { throw std::bad_alloc(); }, keine, "Not enough memory: std::bad_alloc"},
        {"array", [] { throw std::bad_array_new_length(); }, keine,
         "Not enough memory: std::bad_array_new_length"},
        {"thread under an address-space limit", faden, adressraum,
         "Not enough memory: cannot start a thread (" + eagain + ")"},
        {"oneTBB thread under an address-space limit", tbbFaden, adressraum,
         "Not enough memory: cannot start a thread (pthread_create has failed: Resource "
         "temporarily unavailable)"},
        {"thread at a task limit", faden, pids,
         "Cannot start a thread: the control group's limit of 40 tasks (pids.max) is reached"},
        {"oneTBB thread at a task limit", tbbFaden, pids,
         "Cannot start a thread: the control group's limit of 40 tasks (pids.max) is reached"},
        {"thread, cause unknown", faden, keine, "Cannot start a thread (" + eagain + ")"},
        {"other error", [] { throw std::runtime_error("disk full"); }, pids, ""},
        {"other system error",
         [] { throw std::system_error(std::make_error_code(std::errc::permission_denied)); }, pids,
         ""},
        {"other system error naming pthread_create",
         [] {
             throw std::system_error(std::make_error_code(std::errc::invalid_argument),
                                     "pthread_create has failed");
         },
         pids, ""},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        try {
            f.wurf();
            ADD_FAILURE() << "no exception";
        } catch (const std::exception& e) {
            EXPECT_EQ(SpeicherMangelZeile(e, f.grenze), f.zeile);
        }
    }
}
