// A network port whose host name never resolves: the command prints its result and exits, without
// waiting for the lookup that Qt's thread still runs. The program runs with a resolver that holds
// every lookup of a name under ".invalid" for good (never_answering_resolver.cpp), so a program
// that waited for it would never end; nothing leaves the machine.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "config/qcf_file.h"
#include "engine/mb_types.h"
#include "sim_qcf.h"
#include "wait.h"

namespace vx {
namespace {

const QString kNeverResolves = QStringLiteral("plc.never-answers.invalid:502");

struct CliRun {
  bool finished = false;
  int exitCode = -1;
  QString out;
  QString err;
};

class LookupExitTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  CliRun Run(const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", NEVER_ANSWERING_RESOLVER);
    env.insert("NEVER_ANSWER_MARK", Mark());
    // A sanitizer build wants its runtime first among the preloaded libraries; the resolver
    // comes before it here, which is harmless.
    const QString asan = env.value("ASAN_OPTIONS");
    env.insert("ASAN_OPTIONS", (asan.isEmpty() ? "" : asan + ":") + "verify_asan_link_order=0");
    QProcess proc;
    proc.setProcessEnvironment(env);
    proc.start(VELTRAPAX_CLI_PROGRAM, args);
    EXPECT_TRUE(proc.waitForStarted());
    CliRun r;
    // Without a prompt exit the program never ends: the held lookup is never answered.
    r.finished = test::WaitFor([&] { return proc.state() == QProcess::NotRunning; }, 60000);
    r.exitCode = proc.exitCode();
    r.out = QString::fromUtf8(proc.readAllStandardOutput());
    r.err = QString::fromUtf8(proc.readAllStandardError());
    return r;
  }
  QString Mark() const { return dir.filePath("lookup-held"); }

  QTemporaryDir dir;
};

TEST_F(LookupExitTest, WriteExitsOnceItPrintedItsResult) {
  const CliRun r = Run({"write", "--tcp", kNeverResolves, "--id", "1", "--addr", "0", "--timeout", "300", "5"});
  ASSERT_TRUE(r.finished) << "still running after printing: " << r.out.toStdString();
  EXPECT_TRUE(QFile::exists(Mark())) << "no lookup was held";
  EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
  EXPECT_TRUE(r.out.endsWith("no connection within the timeout\n")) << r.out.toStdString();
}

TEST_F(LookupExitTest, PollExitsOnceItPrintedItsResult) {
  TQcfPort port = test::SimPortSection(kNeverResolves);
  port.ProtocolType = mtTCP;
  TQcfReg reg;
  reg.ID = 1;
  reg.FC = 3;
  reg.NickName = "r";
  reg.PortName = kNeverResolves;
  reg.RegType = 3;
  const QString file = dir.filePath("net.qcf");
  ASSERT_TRUE(test::WriteQcf(file, {port}, {reg}));

  const CliRun r = Run({"poll", file, "--timeout", "3000"});
  ASSERT_TRUE(r.finished) << "still running after printing: " << r.out.toStdString();
  EXPECT_TRUE(QFile::exists(Mark())) << "no lookup was held";
  EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
  // The list was printed in full: the port's header and the register's row with its status.
  const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
  EXPECT_TRUE(lines[0].contains(kNeverResolves)) << r.out.toStdString();
}

}  // namespace
}  // namespace vx
