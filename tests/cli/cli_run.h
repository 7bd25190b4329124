// Running veltrapax-cli from a test: the program runs while this thread's event loop goes on
// serving the simulator, and what it printed comes back with its exit status.
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include "wait.h"

namespace vx::test {

struct CliRun {
  int exitCode = -1;
  QString out;
  QString err;
};

// `limitMs` only bounds a program that hangs; a scan of many IDs wants more than one question.
inline CliRun RunCli(const QStringList& args, int limitMs = 30000) {
  QProcess proc;
  proc.start(VELTRAPAX_CLI_PROGRAM, args);
  EXPECT_TRUE(proc.waitForStarted());
  EXPECT_TRUE(WaitFor([&] { return proc.state() == QProcess::NotRunning; }, limitMs));
  return {proc.exitCode(), QString::fromUtf8(proc.readAllStandardOutput()),
          QString::fromUtf8(proc.readAllStandardError())};
}

}  // namespace vx::test
