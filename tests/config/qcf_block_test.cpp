// The settings block of a .qcf file: invisible to a reader of the plain format, absent when a window
// uses nothing new, round trips of awkward rule text, refused blocks naming their line, and rules
// that no longer compile loaded but never run.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "base/user_message.h"
#include "config/config_file.h"
#include "config/qcf_block.h"
#include "model/reg_list.h"
#include "qcf_example.h"
#include "registry/port_registry.h"
#include "rules/rule_check.h"
#include "rules/rule_engine.h"
#include "rules/rule_host_functions.h"

namespace vx {
namespace {

using test::ExampleLines;
using test::JoinLines;

// The plain format's reading steps, written from its description alone: lines end at LF, CR LF
// or CR; at least 24 lines; line 0 is the header; N at line 4, port sections of 12 lines from 5,
// M at 6 + 12 N, register sections of 13 lines from 7 + 12 N; the geometry in the last four lines.
// Every line it takes is kept as text, so two files compare line for line.
struct StrictRead {
  bool ok = false;
  std::vector<std::vector<std::string>> ports;  // lines p + 1 .. p + 10
  std::vector<std::vector<std::string>> regs;   // lines r + 1 .. r + 10
  std::vector<std::string> geometry;            // top, left, height, width
  bool operator==(const StrictRead&) const = default;
};

StrictRead ReadStrictly(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string cur;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\n' || c == '\r') {
      lines.push_back(cur);
      cur.clear();
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  StrictRead out;
  const auto count = static_cast<long>(lines.size());
  if (count < 24 || lines[0] != "[veltrapax]") return out;
  const long n = std::stol(lines[4]);
  for (long k = 0; k < n; ++k) {
    const long p = 5 + 12 * k;
    out.ports.emplace_back(lines.begin() + p + 1, lines.begin() + p + 11);
  }
  const long m = std::stol(lines[size_t(6 + 12 * n)]);
  for (long j = 0; j < m; ++j) {
    const long r = 7 + 12 * n + 13 * j;
    out.regs.emplace_back(lines.begin() + r + 1, lines.begin() + r + 11);
  }
  out.geometry.assign(lines.end() - 4, lines.end());
  out.ok = true;
  return out;
}

// A rule whose text holds everything an escaping can get wrong: "=", brackets, lines that look
// like the block's own begin and end lines and like "[Form]", backslashes (one at a line's end),
// "\n" written out, a tab, a carriage return inside a line, Chinese, and an empty line.
const QStringList kAwkwardRule = {
    "var",
    "  s: string;  { a=b [View0] [veltrapax 1] }",
    "[/veltrapax]",
    "[Form]",
    "begin",
    "  s := '温度 = \\n\\\\ \t tab \\';",
    "  SET_DISP_STRING(s); // carriage\rreturn",
    "",
    "end.\\",
};

// The worked example, its two registers with rules and the window in chart mode by nickname.
TQcfFile ExampleWithBlock() {
  TQcfFile f;
  QString error;
  EXPECT_FALSE(ParseQcf(JoinLines(ExampleLines()), f, error));
  f.Regs[0].RuleSource = kAwkwardRule.join('\n');
  f.Regs[0].RuleEnabled = true;
  f.Regs[1].RuleSource = QString();  // a rule whose text is empty, not enabled
  f.View = {dmChartLine, daNickName};
  return f;
}

TEST(QcfBlockTest, APlainReaderFindsTheSamePortsRegistersAndGeometry) {
  const QByteArray plain = JoinLines(ExampleLines());
  const QByteArray withBlock = FormatQcf(ExampleWithBlock());
  ASSERT_TRUE(withBlock.contains("\n[veltrapax 1]\n"));
  ASSERT_TRUE(withBlock.endsWith("[/veltrapax]\n[Form]\n198\n283\n360\n507\n"));
  const StrictRead a = ReadStrictly(plain.toStdString());
  const StrictRead b = ReadStrictly(withBlock.toStdString());
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(a.ports.size(), 1u);
  EXPECT_EQ(a.regs.size(), 2u);
  EXPECT_EQ(a.geometry, (std::vector<std::string>{"198", "283", "360", "507"}));
  EXPECT_EQ(a, b);
  // The same with Windows line ends.
  EXPECT_EQ(ReadStrictly(QByteArray(withBlock).replace("\n", "\r\n").toStdString()), a);
}

TEST(QcfBlockTest, AwkwardRuleTextAndWindowSettingsRoundTrip) {
  const TQcfFile f = ExampleWithBlock();
  const QByteArray text = FormatQcf(f);
  TQcfFile back;
  QString error;
  ASSERT_FALSE(ParseQcf(text, back, error)) << error.toStdString();
  ASSERT_EQ(back.Regs.size(), 2u);
  EXPECT_EQ(back.Regs[0].RuleSource, kAwkwardRule.join('\n'));
  EXPECT_TRUE(back.Regs[0].RuleEnabled);
  EXPECT_EQ(back.Regs[1].RuleSource, QString());
  EXPECT_FALSE(back.Regs[1].RuleEnabled);
  EXPECT_EQ(back.View.DispMode, dmChartLine);
  EXPECT_EQ(back.View.DispAddr, daNickName);
  EXPECT_EQ(FormatQcf(back), text);
  // Every escape stays on its one line of the file.
  EXPECT_TRUE(text.contains("reg.0.rule=var\\n  s: string;"));
  EXPECT_TRUE(text.contains("carriage\\rreturn\\n\\nend.\\\\\n"));
}

TEST(QcfBlockTest, NothingNewWritesNoBlock) {
  TQcfFile f;
  QString error;
  const QByteArray text = JoinLines(ExampleLines());
  ASSERT_FALSE(ParseQcf(text, f, error));
  EXPECT_EQ(f.View.DispMode, dmList);
  EXPECT_FALSE(f.Regs[0].RuleSource.has_value());
  EXPECT_EQ(FormatQcf(f), text);
  EXPECT_TRUE(FormatQcfBlock(f.View, f.Regs).isEmpty());
}

// A rule compiler as the window hands it in.
TCompiledRuleText Compile(const QStringList& source) {
  const rules::RuleCheckResult r = rules::CompileRuleText(source);
  return {r.compiled ? r.compiledForm : QByteArray(), r.lines};
}

class QcfBlockLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessageHandler([this](const UserMessage& m) {
      messages << m.caption + ":" + m.text;
      return m.buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
    });
    ASSERT_TRUE(dir.isValid());
  }
  void TearDown() override {
    SetMessageHandler({});
    ClearPorts();
  }
  // The example on a port that does not open, so nothing waits on a device.
  static QStringList Example() {
    QStringList l = ExampleLines();
    l[6] = l[24] = l[37] = "no-such-device0";
    return l;
  }
  // Example() with block lines inserted before "[Form]" (line 45).
  static QByteArray WithBlock(const QStringList& block) {
    QStringList l = Example();
    for (qsizetype i = block.size() - 1; i >= 0; --i) l.insert(45, block[i]);
    return JoinLines(l);
  }
  bool Load(const QByteArray& bytes, QString* why = nullptr) {
    regs.clear();
    messages.clear();
    ClearPorts();
    TFormGeometry form;
    return LoadConfigBytes(bytes, regs, form, {1920, 1080}, why, {&view, Compile});
  }
  QStringList Warnings() const { return messages.filter(QRegularExpression("^Warning:")); }

  QTemporaryDir dir;
  QStringList messages;
  TRegList regs;
  TViewSettings view;
};

// Saved from registers with rules and loaded back through the file, as a window does; the file
// saves again byte for byte.
TEST_F(QcfBlockLoad, RulesAndViewSettingsRoundTripThroughTheFile) {
  AddPort("no-such-device0", 9600, 8, 0, 1, "", mtRTU, 0, 1000, 10, 5);
  TRegList saved;
  TRules awkward;
  awkward.Enabled = true;
  awkward.Source = std::make_shared<const QStringList>(kAwkwardRule);
  TRules good;
  good.Source = std::make_shared<const QStringList>(rules::DefaultRuleLines());
  AddRegisters(saved, "no-such-device0", 1, 3, 0, "a", rtDec16, awkward, otLoByteFirst,
               otLoRegFirst, true, true, 1);
  AddRegisters(saved, "no-such-device0", 1, 3, 5, "b", rtDec16, good, otLoByteFirst,
               otLoRegFirst, true, true, 1);
  AddRegisters(saved, "no-such-device0", 1, 3, 9, "c", rtDec16, {}, otLoByteFirst, otLoRegFirst,
               true, true, 1);
  const QString path = dir.filePath("r.qcf");
  ASSERT_FALSE(SaveConfigFile(path, saved, {1, 2, 3, 4}, {dmChartLine, daHex}));

  TFormGeometry form;
  ASSERT_FALSE(LoadConfigFile(path, regs, form, {1920, 1080}, nullptr, {&view, Compile}));
  ASSERT_EQ(regs.size(), 3u);
  ASSERT_TRUE(regs[0].Rules.Source);
  EXPECT_EQ(*regs[0].Rules.Source, kAwkwardRule);
  EXPECT_TRUE(regs[0].Rules.Enabled);
  ASSERT_TRUE(regs[1].Rules.Source);
  EXPECT_EQ(*regs[1].Rules.Source, rules::DefaultRuleLines());
  EXPECT_FALSE(regs[1].Rules.Enabled);
  EXPECT_EQ(regs[1].Rules.Compiled, Compile(rules::DefaultRuleLines()).Compiled);
  EXPECT_FALSE(regs[1].Rules.Started);
  EXPECT_FALSE(regs[2].Rules.Source);
  EXPECT_EQ(view.DispMode, dmChartLine);
  EXPECT_EQ(view.DispAddr, daHex);
  // The awkward rule is no Pascal: it is named once at load.
  ASSERT_EQ(Warnings().size(), 1);
  EXPECT_TRUE(Warnings()[0].startsWith("Warning:以下寄存器的规则无法编译，不会运行：\n[View0] a: [Error]"))
      << Warnings()[0].toStdString();

  const TQcfFile again = CollectConfig(regs, form, "v", 0, view);
  EXPECT_EQ(FormatQcf(again), FormatQcf(CollectConfig(saved, {1, 2, 3, 4}, "v", 0, {dmChartLine, daHex})));
}

// Files from before the block load as before and save back unchanged; lines that are no block
// between the last register and the geometry are still not read.
TEST_F(QcfBlockLoad, OldFilesLoadAndSaveBackUnchanged) {
  QStringList stray = Example();
  stray.insert(45, "anything at all");
  for (const QByteArray& text : {JoinLines(Example()), JoinLines(stray)}) {
    view = {dmChartLine, daHex};
    ASSERT_FALSE(Load(text));
    ASSERT_EQ(regs.size(), 2u);
    EXPECT_FALSE(regs[0].Rules.Source);
    EXPECT_FALSE(regs[0].Rules.Enabled);
    EXPECT_EQ(view.DispMode, dmList);
    EXPECT_EQ(view.DispAddr, daDec);
    EXPECT_TRUE(Warnings().isEmpty());
    const TDateTime savedAt = ToDateTime(QDateTime(QDate(2026, 12, 16), QTime(9, 30, 15)));
    EXPECT_EQ(FormatQcf(CollectConfig(regs, {198, 283, 360, 507}, "1.0.0.1", savedAt, view)),
              JoinLines(Example()));
  }
}

TEST_F(QcfBlockLoad, MalformedBlocksAreRefusedNamingTheirLine) {
  struct Case {
    const char* name;
    QStringList block;  // inserted at line 45
    int line;           // the line named; -1: the file loads
    const char* why;    // part of the reason given to a terminal
  };
  const Case cases[] = {
      {"bad version", {"[veltrapax 2]", "[/veltrapax]"}, 45, "this program reads version 1"},
      {"version not a number", {"[veltrapax one]", "[/veltrapax]"}, 45, "not \"[veltrapax one]\""},
      {"register index past the end", {"[veltrapax 1]", "reg.2.rule_enabled=1", "[/veltrapax]"}, 46,
       "a number from 0 to 1"},
      {"register index not a number", {"[veltrapax 1]", "reg.x.rule=", "[/veltrapax]"}, 46,
       "not \"x\""},
      {"bad escape", {"[veltrapax 1]", "window.display_mode=1", "reg.0.rule=a\\tb", "[/veltrapax]"},
       47, "\"\\\" is followed by"},
      {"escape cut off", {"[veltrapax 1]", "reg.1.rule=end.\\", "[/veltrapax]"}, 46, "text where"},
      {"missing end, runs into [Form]", {"[veltrapax 1]", "reg.0.rule_enabled=1"}, 47,
       "or \"[/veltrapax]\", not \"[Form]\""},
      {"no equals sign", {"[veltrapax 1]", "reg.0.rule_enabled", "[/veltrapax]"}, 46, "KEY=VALUE"},
      {"flag out of range", {"[veltrapax 1]", "reg.0.rule_enabled=2", "[/veltrapax]"}, 46, "0 or 1"},
      {"mode out of range", {"[veltrapax 1]", "window.display_mode=2", "[/veltrapax]"}, 46,
       "a number from 0 to 1"},
      {"address format padded", {"[veltrapax 1]", "window.address_format=01", "[/veltrapax]"}, 46,
       "a number from 0 to 2"},
      {"given twice", {"[veltrapax 1]", "reg.1.rule=a", "reg.1.rule=b", "[/veltrapax]"}, 47, "twice"},
      {"unknown keys are ignored",
       {"[veltrapax 1]", "window.zoom=3", "port.0.echo=1", "reg.1.scale=x", "future=1", "[/veltrapax]"},
       -1, ""},
  };
  for (const Case& c : cases) {
    QString why;
    const bool refused = Load(WithBlock(c.block), &why);
    EXPECT_EQ(refused, c.line >= 0) << c.name;
    if (c.line < 0) {
      EXPECT_EQ(regs.size(), 2u) << c.name;
      continue;
    }
    EXPECT_EQ(messages, QStringList{"Error:文件格式异常!LineIndex:" + QString::number(c.line)}) << c.name;
    EXPECT_TRUE(why.startsWith(QStringLiteral("line %1: ").arg(c.line))) << c.name << ": " << why.toStdString();
    EXPECT_TRUE(why.contains(QString::fromUtf8(c.why))) << c.name << ": " << why.toStdString();
    EXPECT_TRUE(regs.empty()) << c.name;
  }

  // A block that reaches the geometry without an end line is named by its begin line.
  QStringList l = Example();
  l[45] = "[veltrapax 1]";
  QString why;
  EXPECT_TRUE(Load(JoinLines(l), &why));
  EXPECT_EQ(messages, QStringList{"Error:文件格式异常!LineIndex:45"});
  EXPECT_TRUE(why.contains("no end line")) << why.toStdString();
}

// A rule that no longer compiles keeps its source and its enabled flag but gets no compiled form,
// so the window's rule step never runs it; a sound rule beside it runs.
TEST_F(QcfBlockLoad, ARuleThatNoLongerCompilesIsNotRun) {
  ASSERT_FALSE(Load(WithBlock({"[veltrapax 1]", "reg.0.rule=begin\\n  NO_SUCH_CALL;\\nend.",
                               "reg.0.rule_enabled=1",
                               "reg.1.rule=begin\\n  SET_DISP_STRING('ran');\\nend.",
                               "reg.1.rule_enabled=1", "[/veltrapax]"})));
  ASSERT_EQ(regs.size(), 2u);
  EXPECT_EQ(*regs[0].Rules.Source, (QStringList{"begin", "  NO_SUCH_CALL;", "end."}));
  EXPECT_TRUE(regs[0].Rules.Enabled);
  EXPECT_TRUE(regs[0].Rules.Compiled.isEmpty());
  ASSERT_EQ(Warnings().size(), 1);
  EXPECT_TRUE(Warnings()[0].contains("[View0] NewReg: [Error] (2:"));
  EXPECT_TRUE(Warnings()[0].contains("NO_SUCH_CALL"));

  const rules::RuleBindings bindings = rules::MakeLiveBindings([](const QString&) {});
  for (TViewReg& row : regs) rules::RunRegisterRule(row, bindings);
  EXPECT_FALSE(regs[0].Rules.Started);
  EXPECT_TRUE(regs[0].Rules.DispString.isEmpty());
  EXPECT_TRUE(regs[1].Rules.Started);
  EXPECT_EQ(regs[1].Rules.DispString, "ran");
}

}  // namespace
}  // namespace vx
