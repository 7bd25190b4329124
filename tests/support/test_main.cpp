// The entry point of every test program: GoogleTest inside a Qt application object, which engines,
// sockets and timers need for their event loop. Widget suites are built with VELTRAPAX_TEST_GUI
// and get a QApplication, the others a QCoreApplication, so core suites never need a display.
#include <gtest/gtest.h>

#ifdef VELTRAPAX_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
#ifdef VELTRAPAX_TEST_GUI
  // Test discovery at build time runs the program without CTest's environment.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
  TestApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
