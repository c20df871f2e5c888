// Test entry for the Qt layer: one QApplication for the whole test binary, and for every test
// a fresh empty settings folder.
#include <gtest/gtest.h>
#include <QApplication>

#include <memory>

#include "TestEinstellungen.h"

namespace {

// Made before each test's fixture and removed after it, so no test reads what another stored.
class EinstellungenJeTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        settings_ = std::make_unique<brivel_test::TempSettings>();
    }
    void OnTestEnd(const ::testing::TestInfo&) override { settings_.reset(); }

    std::unique_ptr<brivel_test::TempSettings> settings_;
};

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new EinstellungenJeTest);
    return RUN_ALL_TESTS();
}
