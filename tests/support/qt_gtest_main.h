// A GoogleTest main for widget tests: include once in a test file to get a QApplication (offscreen
// unless QT_QPA_PLATFORM says otherwise) around all tests of the program.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
