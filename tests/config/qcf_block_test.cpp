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

// Every line setting away from its default, so each key of the port scope is written and read.
LineExtras AllLineSettings() {
  LineExtras e;
  e.echo = EchoMode::Auto;
  e.retries = 5;
  e.openDelayMs = 10000;
  e.gapMs = 250;
  e.rs485 = {true, false, true, 3, 100};
  return e;
}

// Registers in every register order on two and four registers; the section's own line holds the
// order a reader of the plain format can follow, the block the full one.
TEST(QcfBlockTest, WordOrdersReferenceAddressesAndLineSettingsRoundTrip) {
  TQcfFile f;
  QString error;
  ASSERT_FALSE(ParseQcf(JoinLines(ExampleLines()), f, error));
  f.Ports[0].Extras = AllLineSettings();
  const struct {
    TRegType type;
    TRegOrder order;
    const char* plainLine;  // the section's register-order line
  } orders[] = {
      {rtInt64, otLoRegFirst, "0"},   {rtInt64, otHiRegFirst, "1"},
      {rtInt64, otPairsSwapped, "0"}, {rtInt64, otWordsSwapped, "1"},
      {rtFloat64, otWordsSwapped, "1"}, {rtFloat32, otHiRegFirst, "1"},
  };
  f.Regs.resize(std::size(orders), f.Regs[0]);
  for (size_t j = 0; j < std::size(orders); ++j) {
    f.Regs[j].RegType = orders[j].type;
    f.Regs[j].RegOrder = orders[j].order;
  }
  f.View.DispAddr = daRef;
  const QByteArray text = FormatQcf(f);

  const StrictRead plain = ReadStrictly(text.toStdString());
  ASSERT_TRUE(plain.ok);
  ASSERT_EQ(plain.regs.size(), std::size(orders));
  for (size_t j = 0; j < std::size(orders); ++j)
    EXPECT_EQ(plain.regs[j][7], orders[j].plainLine) << "register " << j;
  EXPECT_EQ(plain.ports[0], ReadStrictly(JoinLines(ExampleLines()).toStdString()).ports[0]);
  // Only what the line cannot hold goes into the block.
  EXPECT_FALSE(text.contains("reg.0.reg_order") || text.contains("reg.1.reg_order") ||
               text.contains("reg.5.reg_order"));
  EXPECT_TRUE(text.contains("\nreg.2.reg_order=2\nreg.3.reg_order=3\nreg.4.reg_order=3\n"));
  EXPECT_TRUE(text.contains("\nwindow.address_format=3\n"));
  EXPECT_TRUE(text.contains("\nport.0.echo=auto\n"));

  TQcfFile back;
  ASSERT_FALSE(ParseQcf(text, back, error)) << error.toStdString();
  for (size_t j = 0; j < std::size(orders); ++j)
    EXPECT_EQ(back.Regs[j].RegOrder, orders[j].order) << "register " << j;
  EXPECT_EQ(back.View.DispAddr, daRef);
  EXPECT_EQ(back.Ports[0].Extras, AllLineSettings());
  EXPECT_EQ(FormatQcf(back), text);

  // Each port setting alone is written and read back: no key depends on another.
  const auto one = [](auto set) {
    LineExtras e;
    set(e);
    return e;
  };
  for (const LineExtras& e :
       {one([](LineExtras& x) { x.echo = EchoMode::On; }), one([](LineExtras& x) { x.retries = 1; }),
        one([](LineExtras& x) { x.rs485.rtsOnSend = false; }),
        one([](LineExtras& x) { x.rs485.delayBeforeMs = 7; })}) {
    f.Ports[0].Extras = e;
    ASSERT_FALSE(ParseQcf(FormatQcf(f), back, error)) << error.toStdString();
    EXPECT_EQ(back.Ports[0].Extras, e);
  }
}

// Scale, offset and unit in the shortest text that reads back exactly; awkward units escaped.
TEST(QcfBlockTest, ScaleOffsetAndUnitRoundTrip) {
  TQcfFile f;
  QString error;
  ASSERT_FALSE(ParseQcf(JoinLines(ExampleLines()), f, error));
  f.Regs[0].Scale = 0.1;
  f.Regs[0].Unit = "°C";
  f.Regs[1].Scale = -1e-7;
  f.Regs[1].Offset = -273.15;
  f.Regs[1].Unit = "a=b\\c\n";
  const QByteArray text = FormatQcf(f);
  EXPECT_TRUE(text.contains("\nreg.0.scale=0.1\nreg.0.unit=°C\n"));
  EXPECT_TRUE(text.contains("\nreg.1.scale=-1e-07\nreg.1.offset=-273.15\nreg.1.unit=a=b\\\\c\\n\n"))
      << text.toStdString();
  EXPECT_FALSE(text.contains("reg.0.offset"));
  TQcfFile back;
  ASSERT_FALSE(ParseQcf(text, back, error)) << error.toStdString();
  EXPECT_EQ(back.Regs[0].Scale, 0.1);
  EXPECT_EQ(back.Regs[0].Offset, 0.0);
  EXPECT_EQ(back.Regs[0].Unit, "°C");
  EXPECT_EQ(back.Regs[1].Scale, -1e-7);
  EXPECT_EQ(back.Regs[1].Offset, -273.15);
  EXPECT_EQ(back.Regs[1].Unit, "a=b\\c\n");
  EXPECT_EQ(FormatQcf(back), text);
  // The plain reader sees the same file as without them.
  EXPECT_EQ(ReadStrictly(text.toStdString()), ReadStrictly(JoinLines(ExampleLines()).toStdString()));
}

// A file from before the block held an order beyond 0/1 on the section's line: it still loads.
TEST(QcfBlockTest, AnOrderOnTheSectionLineAloneStillLoads) {
  QStringList l = ExampleLines();
  l[27] = "3";  // [View0]'s register order
  TQcfFile f;
  QString error;
  ASSERT_FALSE(ParseQcf(JoinLines(l), f, error));
  EXPECT_EQ(f.Regs[0].RegOrder, otWordsSwapped);
  EXPECT_TRUE(FormatQcf(f).contains("\nreg.0.reg_order=3\n"));
}

TEST(QcfBlockTest, NothingNewWritesNoBlock) {
  TQcfFile f;
  QString error;
  const QByteArray text = JoinLines(ExampleLines());
  ASSERT_FALSE(ParseQcf(text, f, error));
  EXPECT_EQ(f.View.DispMode, dmList);
  EXPECT_FALSE(f.Regs[0].RuleSource.has_value());
  EXPECT_EQ(FormatQcf(f), text);
  EXPECT_TRUE(FormatQcfBlock(f.View, f.Ports, f.Regs).isEmpty());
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

// A window's ports and registers saved with their line settings, full orders and scaling and loaded
// back through the registry, as the window's menu does: the new engine carries the file's settings.
TEST_F(QcfBlockLoad, LineSettingsOrdersAndScalingRoundTripThroughTheRegistry) {
  AddPort("no-such-device0", 9600, 8, 0, 1, "", mtRTU, 0, 1000, 10, 5, AllLineSettings());
  TRegList saved;
  AddRegisters(saved, "no-such-device0", 1, 3, 0, "a", rtInt64, {}, otLoByteFirst, otPairsSwapped,
               true, true, 1);
  AddRegisters(saved, "no-such-device0", 1, 3, 4, "b", rtFloat64, {}, otHiByteFirst,
               otWordsSwapped, true, true, 1);
  saved[1].Scale = 0.001;
  saved[1].Offset = 5;
  saved[1].Unit = "m³/h";
  const QString path = dir.filePath("x.qcf");
  ASSERT_FALSE(SaveConfigFile(path, saved, {1, 2, 3, 4}, {dmList, daRef}));
  ClearPorts();

  TFormGeometry form;
  ASSERT_FALSE(LoadConfigFile(path, regs, form, {1920, 1080}, nullptr, {&view, Compile}));
  const int32_t port = FindPort("no-such-device0");
  ASSERT_GE(port, 0);
  EXPECT_EQ(Ports()[size_t(port)]->Extras(), AllLineSettings());
  ASSERT_EQ(regs.size(), 2u);
  EXPECT_EQ(regs[0].RegOrder, otPairsSwapped);
  EXPECT_EQ(regs[1].RegOrder, otWordsSwapped);
  EXPECT_EQ(regs[1].ByteOrder, otHiByteFirst);
  EXPECT_EQ(regs[1].Scale, 0.001);
  EXPECT_EQ(regs[1].Offset, 5.0);
  EXPECT_EQ(regs[1].Unit, "m³/h");
  EXPECT_EQ(regs[0].Scale, 1.0);
  EXPECT_EQ(regs[0].Unit, "");
  EXPECT_EQ(view.DispAddr, daRef);
}

// A file's echo and retries reach the engine the loader adds; a port that exists already keeps its
// own settings, with the message that says so.
TEST_F(QcfBlockLoad, AFilesLineSettingsReachANewPortOnly) {
  const QByteArray text =
      WithBlock({"[veltrapax 1]", "port.0.echo=on", "port.0.retries=3", "[/veltrapax]"});
  ASSERT_FALSE(Load(text));
  int32_t port = FindPort("no-such-device0");
  ASSERT_GE(port, 0);
  EXPECT_EQ(Ports()[size_t(port)]->Extras().echo, EchoMode::On);
  EXPECT_EQ(Ports()[size_t(port)]->Extras().retries, 3);
  EXPECT_EQ(Ports()[size_t(port)]->Extras().gapMs, 0u);

  ClearPorts();
  AddPort("no-such-device0", 9600, 8, 0, 1, "", mtRTU, 0, 1000, 10, 5);
  messages.clear();
  regs.clear();
  TFormGeometry form;
  ASSERT_FALSE(LoadConfigBytes(text, regs, form, {1920, 1080}, nullptr, {&view, Compile}));
  port = FindPort("no-such-device0");
  EXPECT_EQ(Ports()[size_t(port)]->Extras(), LineExtras{});
  EXPECT_TRUE(messages.contains(QStringLiteral("Info:端口\"no-such-device0\"已存在，将沿用现有参数。")))
      << messages.join(" | ").toStdString();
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
       "a number from 0 to 3"},
      {"register order the section's line holds",
       {"[veltrapax 1]", "reg.0.reg_order=1", "[/veltrapax]"}, 46, "a number from 2 to 3"},
      {"echo not a mode", {"[veltrapax 1]", "port.0.echo=yes", "[/veltrapax]"}, 46,
       "off, on or auto, not \"yes\""},
      {"retries above the dialog's", {"[veltrapax 1]", "port.0.retries=6", "[/veltrapax]"}, 46,
       "a number from 0 to 5"},
      {"gap negative", {"[veltrapax 1]", "port.0.gap_ms=-1", "[/veltrapax]"}, 46,
       "a number from 0 to 1000"},
      {"scale zero", {"[veltrapax 1]", "reg.0.scale=0", "[/veltrapax]"}, 46,
       "a real number other than 0"},
      {"scale not a number", {"[veltrapax 1]", "reg.0.scale=0.1x", "[/veltrapax]"}, 46,
       "a real number other than 0, not \"0.1x\""},
      {"offset infinite", {"[veltrapax 1]", "reg.1.offset=inf", "[/veltrapax]"}, 46,
       "a real number, not"},
      {"unit too long", {"[veltrapax 1]", "reg.1.unit=kilowatthour", "[/veltrapax]"}, 46,
       "text of at most 10 characters"},
      {"port index past the end", {"[veltrapax 1]", "port.1.retries=1", "[/veltrapax]"}, 46,
       "a number from 0 to 0 (the file has 1 port sections)"},
      {"given twice", {"[veltrapax 1]", "reg.1.rule=a", "reg.1.rule=b", "[/veltrapax]"}, 47, "twice"},
      {"unknown keys are ignored",
       {"[veltrapax 1]", "window.zoom=3", "port.0.colour=1", "reg.1.zoom=x", "future=1",
        "[/veltrapax]"},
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
