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
    struct Fall {
        const char* name;
        std::function<void()> wurf;
        std::string zeile;
    } faelle[] = {
        {"image", [] { throw MitText("not enough memory for 3 x 3 pixels (1 MB)"); },
         "Not enough memory for 3 x 3 pixels (1 MB)"},
        {"plain", [] { throw std::bad_alloc(); }, "Not enough memory: std::bad_alloc"},
        {"array", [] { throw std::bad_array_new_length(); },
         "Not enough memory: std::bad_array_new_length"},
        {"thread",
         [] {
             throw std::system_error(
                 std::make_error_code(std::errc::resource_unavailable_try_again), "x");
         },
         "Not enough memory: cannot start a thread (" + eagain + ")"},
        {"oneTBB thread",
         [] {
             throw std::runtime_error(
                 "pthread_create has failed: Resource temporarily unavailable");
         },
         "Not enough memory: cannot start a thread (pthread_create has failed: Resource "
         "temporarily unavailable)"},
        {"other error", [] { throw std::runtime_error("disk full"); }, ""},
        {"other system error",
         [] { throw std::system_error(std::make_error_code(std::errc::permission_denied)); }, ""},
        {"other system error naming pthread_create",
         [] {
             throw std::system_error(std::make_error_code(std::errc::invalid_argument),
                                     "pthread_create has failed");
         },
         ""},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        try {
            f.wurf();
            ADD_FAILURE() << "no exception";
        } catch (const std::exception& e) {
            EXPECT_EQ(SpeicherMangelZeile(e), f.zeile);
        }
    }
}
