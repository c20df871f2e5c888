#pragma once
// Waiting for the event loop in Qt tests under GoogleTest. QTRY_* macros only return from the
// test when they time out, which GoogleTest counts as a pass; wrap BisZu in ASSERT_TRUE or
// EXPECT_TRUE instead.
#include <QDeadlineTimer>
#include <QTest>

#include <functional>

namespace brivel_test {

// Runs the event loop until bis() holds; false when it still does not after ms milliseconds.
inline bool BisZu(const std::function<bool()>& bis, int ms = 30000) {
    const QDeadlineTimer ende(ms);
    while (!bis()) {
        if (ende.hasExpired()) return false;
        QTest::qWait(10);
    }
    return true;
}

}  // namespace brivel_test
