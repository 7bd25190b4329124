// The entry point of every test program: GoogleTest inside a Qt application object, which engines,
// sockets and timers need for their event loop, with a seam guard around each test. Widget suites
// are built with VELTRAPAX_TEST_GUI and get a QApplication, the others a QCoreApplication, so core
// suites never need a display.
#include <gtest/gtest.h>

#include <memory>

#include "seam_guard.h"

#ifdef VELTRAPAX_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

namespace {

// Made before the test's fixture and ended after it, so whatever the fixture or the test replaced
// is back, and whatever they left is reported against the test, before the next one starts.
class SeamGuardPerTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    guard_ = std::make_unique<vx::test::SeamGuard>();
  }
  void OnTestEnd(const ::testing::TestInfo&) override { guard_.reset(); }

  std::unique_ptr<vx::test::SeamGuard> guard_;
};

}  // namespace

int main(int argc, char** argv) {
#ifdef VELTRAPAX_TEST_GUI
  // Test discovery at build time runs the program without CTest's environment.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
  TestApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  // Appended after the result printer, so a failure it raises is printed with its test.
  ::testing::UnitTest::GetInstance()->listeners().Append(new SeamGuardPerTest);
  return RUN_ALL_TESTS();
}
