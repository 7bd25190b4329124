// "check-rule FILE" from a terminal: what it prints and its exit status.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <fcntl.h>
#include <unistd.h>

namespace {

// One finished run of the command: its exit status and both output streams decoded as UTF-8, so
// tests can compare them with exact QString literals.
struct CliRun {
  int status = -1;
  QString out;
  QString err;
};

// Runs the program named by VELTRAPAX_CLI_PROGRAM with check-rule in front of the given arguments
// and waits at most 60 seconds; a timeout only fails the expectation, and whatever was captured is
// still returned for the later checks.
CliRun CheckRule(const QStringList& args) {
  QProcess p;
  p.start(VELTRAPAX_CLI_PROGRAM, QStringList{"check-rule"} + args);
  EXPECT_TRUE(p.waitForFinished(60000));
  return CliRun{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

class CheckRuleCli : public ::testing::Test {
 protected:
  // Files are named rule1.pas, rule2.pas and so on from n_, so several rules written in one test
  // never overwrite each other; the text goes out as UTF-8.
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
  // QChar 0xFEFF becomes the UTF-8 byte order mark at the start of the file; the rule still
  // compiles, and its message appears before the verdict.
  const CliRun r = CheckRule({Write(QChar(0xFEFF) + QString("begin\n  SHOWMESSAGE('温度');\nend."))});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "温度\n检查通过\n");
}

TEST_F(CheckRuleCli, CompileErrorPrintsMessagesThenShortTexts) {
  // A compile error prints the full message with (line:column), then its bare text, and no
  // verdict; the status is 1.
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

// A rule may show a handful of values, one a box; one that shows boxes without end is stopped and
// fails, on stderr with the reason.
TEST_F(CheckRuleCli, MessageBoxesUpToTheCapPassAndAnEndlessRunOfThemStops) {
  // In the check GET_VALUE_U16 delivers 0 and returns false, so w := 1 never runs and the messages
  // show 0, 1 and 2.
  const CliRun four = CheckRule({Write(
      "var w: Word;\nbegin\n  if GET_VALUE_U16(w) then w := 1;\n"
      "  SHOWMESSAGE('w=' + IntToStr(w));\n  SHOWMESSAGE('w+1=' + IntToStr(w + 1));\n"
      "  SHOWMESSAGE('w+2=' + IntToStr(w + 2));\n  SHOWMESSAGE('end');\nend.")});
  EXPECT_EQ(four.status, 0) << qPrintable(four.err);
  EXPECT_EQ(four.out, "w=0\nw+1=1\nw+2=2\nend\n检查通过\n");

  // Sixteen messages is the cap itself, so this still passes.
  const CliRun sixteen = CheckRule({Write("var k: Integer;\nbegin\n  for k := 1 to 16 do SHOWMESSAGE(IntToStr(k));\nend.")});
  EXPECT_EQ(sixteen.status, 0) << qPrintable(sixteen.err);
  EXPECT_EQ(sixteen.out, "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n检查通过\n");

  const CliRun endless = CheckRule({Write("begin\n  while true do\n    SHOWMESSAGE('again');\nend.")});
  EXPECT_EQ(endless.status, 1);
  EXPECT_EQ(endless.out, QString("again\n").repeated(16) + "检查失败\n");
  EXPECT_EQ(endless.err, "[Runtime Error] (3:5): Rule stopped: it tried to show more than 16 messages\n");
}

TEST_F(CheckRuleCli, UsageAndFileErrors) {
  // No file or two files is a usage error with status 2.
  EXPECT_EQ(CheckRule({}).status, 2);
  EXPECT_EQ(CheckRule({"a", "b"}).status, 2);

  // Beyond the size limit: a sparse file far larger than memory, a device without end. Neither is
  // read whole.
  const QString sparse = dir_.filePath("sparse.pas");
  // ftruncate makes a 64 GiB file that takes almost no disk space; it must be refused without
  // being read into memory.
  const int fd = ::open(QFile::encodeName(sparse).constData(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, off_t(64) << 30), 0);  // 64 GiB
  ::close(fd);
  const QString missing = dir_.filePath("missing.pas");
  // A name holding the ESC byte: the error message writes it out as \x1b rather than passing it to
  // the terminal.
  const QString escape = dir_.filePath("\x1b[2J.pas");
  struct Case {
    QString path;
    QString err;
  };
  // Every case fails before any rule runs: status 2, one line on stderr, nothing on stdout.
  // /dev/zero is a device with no end, yet it must still meet the 16 MiB limit.
  const Case cases[] = {
      {missing, "check-rule: cannot read " + missing + ": No such file or directory\n"},
      {dir_.path(), "check-rule: cannot read " + dir_.path() + ": is a directory\n"},
      {escape, "check-rule: cannot read " + dir_.filePath("\\x1b[2J.pas") + ": No such file or directory\n"},
      {sparse, "check-rule: " + sparse + " is larger than the limit of 16 MiB\n"},
      {"/dev/zero", "check-rule: /dev/zero is larger than the limit of 16 MiB\n"},
  };
  for (const Case& c : cases) {
    const CliRun r = CheckRule({c.path});
    EXPECT_EQ(r.status, 2) << qPrintable(c.path);
    EXPECT_EQ(r.err, c.err);
    EXPECT_TRUE(r.out.isEmpty()) << qPrintable(r.out);
  }
}

// What the rule prints, or says about itself, reaches the terminal with its controls written out.
TEST_F(CheckRuleCli, RuleTextsArePrintedEscaped) {
  // #27 is ESC and #7 is BEL: each control character comes out written as \x1b or \x07, while the
  // Chinese text passes through unchanged.
  const CliRun r = CheckRule({Write("begin\n  SHOWMESSAGE(#27 + ']0;owned' + #7 + '温度');\nend.")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "\\x1b]0;owned\\x07温度\n检查通过\n");
}

}  // namespace
