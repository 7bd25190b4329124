// "check-rule FILE" from a terminal: what it prints and its exit status.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

namespace {

struct CliRun {
  int status = -1;
  QString out;
  QString err;
};

CliRun CheckRule(const QStringList& args) {
  QProcess p;
  p.start(VELTRAPAX_CLI_PROGRAM, QStringList{"check-rule"} + args);
  EXPECT_TRUE(p.waitForFinished(60000));
  return CliRun{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

class CheckRuleCli : public ::testing::Test {
 protected:
  QString Write(const QString& text) {
    const QString path = dir_.filePath(QString("rule%1.pas").arg(++n_));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
    return path;
  }
  QTemporaryDir dir_;
  int n_ = 0;
};

TEST_F(CheckRuleCli, PassedCheckExitsZero) {
  const CliRun r = CheckRule({Write("var i: Word;\nbegin\n  if GET_VALUE_U16(i) then SET_FONT_COLOR(clRed);\nend.")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "检查通过\n");
}

TEST_F(CheckRuleCli, AcceptsUtf8WithByteOrderMark) {
  const CliRun r = CheckRule({Write(QChar(0xFEFF) + QString("begin\n  SHOWMESSAGE('温度');\nend."))});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "温度\n检查通过\n");
}

TEST_F(CheckRuleCli, CompileErrorPrintsMessagesThenShortTexts) {
  const CliRun r = CheckRule({Write("begin\n  FOO;\nend.")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "[Error] (2:3): Unknown identifier 'FOO'\nUnknown identifier 'FOO'\n");
}

TEST_F(CheckRuleCli, RunTimeErrorFailsWithTheReasonOnStderr) {
  const CliRun r = CheckRule({Write("var a: Integer;\nbegin\n  SHOWMESSAGE('tracing ' + IntToStr(a));\n  a := 1 div a;\nend.")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "tracing 0\n检查失败\n");
  EXPECT_EQ(r.err, "[Runtime Error] (4:3): Division by zero\n");
}

TEST_F(CheckRuleCli, UsageAndFileErrors) {
  EXPECT_EQ(CheckRule({}).status, 2);
  EXPECT_EQ(CheckRule({"a", "b"}).status, 2);
  const CliRun missing = CheckRule({dir_.filePath("missing.pas")});
  EXPECT_EQ(missing.status, 2);
  EXPECT_TRUE(missing.err.contains("cannot read")) << qPrintable(missing.err);
}

}  // namespace
