// Host functions of a register's rule against the live bindings: which functions serve which
// display types, refusal while the value is invalid, the display strings and the default rule.
#include <gtest/gtest.h>

#include <algorithm>

#include "rule_test_support.h"

namespace vx::rules::testing {
namespace {

// Builds a row of the given type with four 16-bit words and DispString preset to 'old', so a test
// can tell whether a SET function wrote it.
TViewReg Row(TRegType t, std::array<uint16_t, 4> words, bool invalid = false) {
  TViewReg r;
  r.RegType = t;
  std::copy(words.begin(), words.end(), r.Words.begin());
  r.ValueInvalid = invalid;
  r.Rules.DispString = "old";
  return r;
}

// A GET row: the rule declares v as type, calls call(v), and shows 'fail' if the call returns
// true, else the show expression of v.
struct GetCase {
  const char* call;  // a GET function
  const char* type;  // the variable's type
  const char* show;  // Pascal expression showing v
  TRegType regType;
  std::array<uint16_t, 4> words;
  bool invalid;
  const char* expected;  // "fail" when the function returns true
};
// Names the call and register type in gtest's output for a failing row.
void PrintTo(const GetCase& c, std::ostream* os) { *os << c.call << " on type " << c.regType; }

class GetValueTest : public ::testing::TestWithParam<GetCase> {};

TEST_P(GetValueTest, ReadsOrRefuses) {
  const GetCase& c = GetParam();
  TViewReg row = Row(c.regType, c.words, c.invalid);
  // One message either way, so the joined text is 'fail' or the value; a GET never changes
  // DispString, which must still read 'old'.
  const QString src = QStringLiteral("var v: %1; begin if %2(v) then SHOWMESSAGE('fail') else SHOWMESSAGE(%3) end.")
                          .arg(c.type, c.call, c.show);
  const Outcome o = RunText(src, &row);
  ASSERT_FALSE(o.compileFailed) << qPrintable(o.compileError);
  ASSERT_FALSE(o.runFailed) << qPrintable(o.runError.ToString());
  EXPECT_EQ(o.shown.join('|').toStdString(), c.expected);
  EXPECT_EQ(row.Rules.DispString.toStdString(), "old");
}

// Words go low word first: {0x5678, 0x1234} reads as 0x12345678 = 305419896 and {1, 0, 0, 0x8000}
// as 0x8000000000000001 = 9223372036854775809; F32 {0, 0x3FC0} is the IEEE single 0x3FC00000 =
// 1.5. In this table U and B functions read rtDec types, S functions rtInt types, F32, F64 and
// Coil their own types, and any other type or a set ValueInvalid flag makes the call return true.
const GetCase kGets[] = {
    {"GET_VALUE_U16", "Word", "IntToStr(v)", rtDec16, {600, 0, 0, 0}, false, "600"},
    {"GET_VALUE_B16", "Word", "IntToStr(v)", rtDec16, {65535, 0, 0, 0}, false, "65535"},
    {"GET_VALUE_U16", "Word", "IntToStr(v)", rtDec16, {600, 0, 0, 0}, true, "fail"},
    {"GET_VALUE_U16", "Word", "IntToStr(v)", rtInt16, {600, 0, 0, 0}, false, "fail"},
    {"GET_VALUE_U16", "Word", "IntToStr(v)", rtHex16, {600, 0, 0, 0}, false, "fail"},
    {"GET_VALUE_S16", "Smallint", "IntToStr(v)", rtInt16, {0xFFFE, 0, 0, 0}, false, "-2"},
    {"GET_VALUE_S16", "Smallint", "IntToStr(v)", rtDec16, {1, 0, 0, 0}, false, "fail"},
    {"GET_VALUE_U32", "Cardinal", "IntToStr(v)", rtDec32, {0x5678, 0x1234, 0, 0}, false, "305419896"},
    {"GET_VALUE_B32", "Cardinal", "IntToStr(v)", rtDec32, {0xFFFF, 0xFFFF, 0, 0}, false, "4294967295"},
    {"GET_VALUE_S32", "Longint", "IntToStr(v)", rtInt32, {0xFFFF, 0xFFFF, 0, 0}, false, "-1"},
    {"GET_VALUE_S32", "Longint", "IntToStr(v)", rtInt32, {0, 0, 0, 0}, true, "fail"},
    {"GET_VALUE_U64", "UInt64", "IntToStr(v)", rtDec64, {1, 0, 0, 0x8000}, false, "9223372036854775809"},
    {"GET_VALUE_B64", "QWord", "IntToStr(v)", rtDec64, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, false, "18446744073709551615"},
    {"GET_VALUE_S64", "int64", "IntToStr(v)", rtInt64, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, false, "-1"},
    {"GET_VALUE_S64", "int64", "IntToStr(v)", rtDec64, {1, 0, 0, 0}, false, "fail"},
    {"GET_VALUE_F32", "single", "FloatToStr(v)", rtFloat32, {0x0000, 0x3FC0, 0, 0}, false, "1.5"},
    {"GET_VALUE_F32", "single", "FloatToStr(v)", rtFloat64, {0x0000, 0x3FC0, 0, 0}, false, "fail"},
    {"GET_VALUE_F64", "double", "FloatToStr(v)", rtFloat64, {0, 0, 0, 0x3FF8}, false, "1.5"},
    {"GET_VALUE_F64", "double", "FloatToStr(v)", rtFloat64, {0, 0, 0, 0x3FF8}, true, "fail"},
    {"GET_VALUE_Coil", "boolean", "IntToStr(Ord(v))", rtBoolean, {1, 0, 0, 0}, false, "1"},
    {"GET_VALUE_Coil", "boolean", "IntToStr(Ord(v))", rtBoolean, {0, 0, 0, 0}, false, "0"},
    {"GET_VALUE_Coil", "boolean", "IntToStr(Ord(v))", rtDec16, {1, 0, 0, 0}, false, "fail"},
};
INSTANTIATE_TEST_SUITE_P(Table, GetValueTest, ::testing::ValuesIn(kGets));

// A SET row: dispString is what DispString must read after the call, 'old' when refused; a refused
// call shows exactly one 'fail'.
struct SetCase {
  const char* call;  // a SET call
  TRegType regType;
  bool invalid;
  const char* dispString;  // expected DispString ("old" when refused)
  bool refused;
};
void PrintTo(const SetCase& c, std::ostream* os) { *os << c.call << " on type " << c.regType; }

class SetValueTest : public ::testing::TestWithParam<SetCase> {};

TEST_P(SetValueTest, WritesDisplayTextOrRefuses) {
  const SetCase& c = GetParam();
  // Only DispString and the shown messages are checked here, not the words.
  TViewReg row = Row(c.regType, {0x1234, 0xABCD, 0, 0}, c.invalid);
  const Outcome o = RunText(QStringLiteral("begin if %1 then SHOWMESSAGE('fail') end.").arg(c.call), &row);
  ASSERT_FALSE(o.compileFailed) << qPrintable(o.compileError);
  ASSERT_FALSE(o.runFailed) << qPrintable(o.runError.ToString());
  EXPECT_EQ(row.Rules.DispString.toStdString(), c.dispString);
  EXPECT_EQ(o.shown.size() == 1, c.refused);
}

const SetCase kSets[] = {
    {"SET_VALUE_U16(700)", rtDec16, false, "700   ", false},
    {"SET_VALUE_B16(65535)", rtDec16, false, "65535 ", false},
    {"SET_VALUE_U16(700)", rtInt16, false, "old", true},
    {"SET_VALUE_U16(700)", rtDec16, true, "old", true},
    {"SET_VALUE_U32(123)", rtDec32, false, "123        ", false},
    {"SET_VALUE_B64(5)", rtDec64, false, "5                   ", false},
    {"SET_VALUE_S16(-5)", rtInt16, false, "-5     ", false},
    {"SET_VALUE_S32(-70000)", rtInt32, false, "-70000      ", false},
    {"SET_VALUE_S64(1)", rtInt64, false, "1                    ", false},
    {"SET_VALUE_S64(1)", rtDec64, false, "old", true},
    {"SET_VALUE_F32(1.5)", rtFloat32, false, "1.5 ", false},
    {"SET_VALUE_F32(0.1)", rtFloat32, false, "0.1 ", false},
    {"SET_VALUE_F32(1/3)", rtFloat32, false, "0.3333333 ", false},
    {"SET_VALUE_F64(1/3)", rtFloat64, false, "0.333333333333333 ", false},
    {"SET_VALUE_F64(0.000015)", rtFloat64, false, "0.000015 ", false},
    {"SET_VALUE_F32(0.0000015)", rtFloat32, false, "1.5E-6 ", false},
    {"SET_VALUE_F64(1.5)", rtFloat32, false, "old", true},
    {"SET_VALUE_Coil(true)", rtBoolean, false, "True ", false},
    {"SET_VALUE_Coil(false)", rtBoolean, false, "False ", false},
    {"SET_VALUE_Coil(true)", rtBoolean, true, "old", true},
    {"SET_VALUE_Byte([1, 2], 2)", rtInt32, false, "00000000000000100000000000000001", false},
    {"SET_VALUE_Byte([1, 2], 2)", rtInt32, true, "00000000000000100000000000000001", false},
    {"SET_VALUE_Byte([255], 1)", rtHex16, false, "0000000011111111", false},
    {"SET_VALUE_Byte([1, 0, 0, 128], 4)", rtDec64, false,
     "0000000010000000000000000000000000000000000000000000000000000001", false},
    {"SET_VALUE_Byte([1], 2)", rtInt32, false, "old", true},
    {"SET_VALUE_Byte([1, 2], 1)", rtInt32, false, "old", true},
    {"SET_VALUE_Byte([1], 1)", rtBoolean, false, "old", true},
};
INSTANTIATE_TEST_SUITE_P(Table, SetValueTest, ::testing::ValuesIn(kSets));

// On a 32-bit register len 2 matches its two words: a[0] and a[1] take the low bytes 0x34 and
// 0xCD, a[2] keeps the 7 set before, and len 1 is refused.
TEST(GetValueByte, ReadsLowBytesOfTheWordsForTheRegisterWidth) {
  TViewReg row = Row(rtInt32, {0x1234, 0xABCD, 0, 0});
  const char* src =
      "var a: array[0..3] of Byte; begin a[2] := 7;"
      "  if GET_VALUE_Byte(a, 2) then SHOWMESSAGE('fail') else"
      "    SHOWMESSAGE(IntToHex(a[0], 2) + ' ' + IntToHex(a[1], 2) + ' ' + IntToStr(a[2]));"
      "  if GET_VALUE_Byte(a, 1) then SHOWMESSAGE('len 1 fails') end.";
  const Outcome o = RunText(src, &row);
  ASSERT_FALSE(o.compileFailed) << qPrintable(o.compileError);
  EXPECT_EQ(o.shown.join('|').toStdString(), "34 CD 7|len 1 fails");
}

TEST(GetValueByte, RefusesAShortArrayACoilAndAnInvalidValue) {
  // a holds one element, so len 2 is refused on every row; len 1 is refused on the 32-bit row by
  // width, on the coil row by type and on the invalid 16-bit row by ValueInvalid, unlike
  // SET_VALUE_Byte.
  const char* src = "var a: array[0..0] of Byte; b: array[0..1] of Byte; begin"
                    "  if GET_VALUE_Byte(a, 2) then SHOWMESSAGE('short');"
                    "  if GET_VALUE_Byte(b, 1) then SHOWMESSAGE('refused') end.";
  TViewReg i32 = Row(rtInt32, {1, 2, 0, 0});
  EXPECT_EQ(RunText(src, &i32).shown.join('|').toStdString(), "short|refused");
  TViewReg coil = Row(rtBoolean, {1, 0, 0, 0});
  EXPECT_EQ(RunText(src, &coil).shown.join('|').toStdString(), "short|refused");
  TViewReg invalid = Row(rtDec16, {1, 0, 0, 0}, true);
  EXPECT_EQ(RunText(src, &invalid).shown.join('|').toStdString(), "short|refused");
}

TEST(ColourAndText, ActOnAnyRegisterType) {
  // The colour and text procedures write even on an rtUserValue64 row marked invalid; clRed lands
  // as 0x0000FF and clHighlight as 0x8000000D, the same values IntToHex gives in the language
  // tests.
  TViewReg row = Row(rtUserValue64, {0, 0, 0, 0}, true);
  const Outcome o = RunText("begin SET_FONT_COLOR(clRed); SET_BRUSH_COLOR(clHighlight); SET_DISP_STRING('hi') end.", &row);
  ASSERT_FALSE(o.runFailed);
  EXPECT_EQ(row.Style.FontColor, 0x0000FFu);
  EXPECT_EQ(row.Style.BrushColor, 0x8000000Du);
  EXPECT_EQ(row.Rules.DispString.toStdString(), "hi");
}

// One row for the default rule: register type, first word, validity, and the font, brush and
// display text it must end with.
struct DefaultRuleCase {
  TRegType type;
  uint16_t w0;
  bool invalid;
  TColor font;
  TColor brush;
  const char* disp;
};
class DefaultRuleTest : public ::testing::TestWithParam<DefaultRuleCase> {};

TEST_P(DefaultRuleTest, ColoursTheRowByRange) {
  const auto& c = GetParam();
  TViewReg row = Row(c.type, {c.w0, 0, 0, 0}, c.invalid);
  const Outcome o = RunText(DefaultRuleText().join('\n'), &row);
  ASSERT_FALSE(o.compileFailed) << qPrintable(o.compileError);
  ASSERT_FALSE(o.runFailed);
  EXPECT_EQ(row.Style.FontColor, c.font);
  EXPECT_EQ(row.Style.BrushColor, c.brush);
  EXPECT_EQ(row.Rules.DispString.toStdString(), c.disp);
}

// Read off the table: a valid rtDec16 row shows w0 + 100 wrapped to 16 bits, so 65500 shows 65600
// - 65536 = 64; the font is 0xFF0000 at 100, 0x008000 at 300 and 600, 0x0000FF at 800 and 65500,
// with the brush left at clDefault. When the value can't be read, invalid or rtInt16, the font is
// 0x0000FF, the brush 0x00FFFF and DispString stays 'old'.
INSTANTIATE_TEST_SUITE_P(
    Table, DefaultRuleTest,
    ::testing::Values(DefaultRuleCase{rtDec16, 600, false, 0x008000, clDefault, "700   "},
                      DefaultRuleCase{rtDec16, 800, false, 0x0000FF, clDefault, "900   "},
                      DefaultRuleCase{rtDec16, 100, false, 0xFF0000, clDefault, "200   "},
                      DefaultRuleCase{rtDec16, 300, false, 0x008000, clDefault, "400   "},
                      DefaultRuleCase{rtDec16, 65500, false, 0x0000FF, clDefault, "64    "},
                      DefaultRuleCase{rtDec16, 600, true, 0x0000FF, 0x00FFFF, "old"},
                      DefaultRuleCase{rtInt16, 600, false, 0x0000FF, 0x00FFFF, "old"}));

// Source and Compiled differ here: the first run of an enabled row compiles Source (red, 0x0000FF)
// and sets Started, and the next run uses Compiled (blue, 0xFF0000).
TEST(RuleScanStep, CompilesSourceOnFirstRunThenRunsTheStoredForm) {
  const auto source = std::make_shared<QStringList>(QStringList{"begin SET_FONT_COLOR(clRed) end."});
  const CompiledRule stored = CompileRule(QString("begin SET_FONT_COLOR(clBlue) end."), TestBindings());
  ASSERT_FALSE(stored.failed);
  TViewReg row = Row(rtDec16, {1, 0, 0, 0});
  row.Rules.Enabled = true;
  row.Rules.Source = source;
  row.Rules.Compiled = stored.compiled;

  EXPECT_FALSE(RunRegisterRule(row, LiveBindings()));
  EXPECT_TRUE(row.Rules.Started);
  EXPECT_EQ(row.Style.FontColor, 0x0000FFu);  // from the source
  EXPECT_FALSE(RunRegisterRule(row, LiveBindings()));
  EXPECT_EQ(row.Style.FontColor, 0xFF0000u);  // from the stored form
}

TEST(RuleScanStep, SourceThatDoesNotCompileStillStartsTheRule) {
  // The source fails to compile: the run returns true with the bare error text, still sets Started
  // and leaves the brush at clDefault; the next run paints from the stored form.
  const CompiledRule stored = CompileRule(QString("begin SET_BRUSH_COLOR(clGreen) end."), TestBindings());
  TViewReg row = Row(rtDec16, {1, 0, 0, 0});
  row.Rules.Enabled = true;
  row.Rules.Source = std::make_shared<QStringList>(QStringList{"begin NOPE end."});
  row.Rules.Compiled = stored.compiled;
  RunError err;
  EXPECT_TRUE(RunRegisterRule(row, LiveBindings(), &err));
  EXPECT_EQ(err.text.toStdString(), "Unknown identifier 'NOPE'");
  EXPECT_TRUE(row.Rules.Started);
  EXPECT_EQ(row.Style.BrushColor, clDefault);
  EXPECT_FALSE(RunRegisterRule(row, LiveBindings()));
  EXPECT_EQ(row.Style.BrushColor, 0x008000u);
}

// Neither a disabled row nor an enabled one with an empty Compiled runs anything: Started stays
// false and the font keeps clDefault.
TEST(RuleScanStep, SkipsDisabledRulesAndRulesWithoutCompiledForm) {
  TViewReg row = Row(rtDec16, {1, 0, 0, 0});
  row.Rules.Source = std::make_shared<QStringList>(QStringList{"begin SET_FONT_COLOR(clRed) end."});
  row.Rules.Compiled = CompileRule(*row.Rules.Source, TestBindings()).compiled;
  EXPECT_FALSE(RunRegisterRule(row, LiveBindings()));
  EXPECT_FALSE(row.Rules.Started);
  row.Rules.Enabled = true;
  row.Rules.Compiled.clear();
  EXPECT_FALSE(RunRegisterRule(row, LiveBindings()));
  EXPECT_FALSE(row.Rules.Started);
  EXPECT_EQ(row.Style.FontColor, clDefault);
}

// The scan keeps one loaded program per row; it must follow whatever form the row stores now.
TEST(RuleScanStep, KeptProgramFollowsTheStoredForm) {
  // Compiles a text and keeps only the stored bytes.
  auto form = [](const char* text) { return CompileRule(QString(text), TestBindings()).compiled; };
  TViewReg row = Row(rtDec16, {1, 0, 0, 0});
  row.Rules.Enabled = true;
  row.Rules.Started = true;
  row.Rules.Compiled = form("begin SET_FONT_COLOR(clRed) end.");
  // One LoadedRule is passed to every call, as the scan keeps one per row.
  LoadedRule kept;
  EXPECT_FALSE(RunRegisterRule(row, LiveBindings(), kept));
  EXPECT_EQ(row.Style.FontColor, 0x0000FFu);
  EXPECT_FALSE(RunRegisterRule(row, LiveBindings(), kept));
  EXPECT_EQ(row.Style.FontColor, 0x0000FFu);

  row.Rules.Compiled = form("begin SET_FONT_COLOR(clBlue) end.");
  // A new stored form in the row is picked up by the next run.
  EXPECT_FALSE(RunRegisterRule(row, LiveBindings(), kept));
  EXPECT_EQ(row.Style.FontColor, 0xFF0000u);

  // Bytes that aren't a stored form are refused on this run and again on the next, and the font
  // keeps the last good colour.
  row.Rules.Compiled = QByteArray("not a rule");
  RunError err;
  EXPECT_TRUE(RunRegisterRule(row, LiveBindings(), kept, &err));
  EXPECT_FALSE(err.text.isEmpty());
  EXPECT_TRUE(RunRegisterRule(row, LiveBindings(), kept));  // still refused, not half loaded
  EXPECT_EQ(row.Style.FontColor, 0xFF0000u);

  // A rule stored afresh: its source first, then its stored form, through the same kept program.
  row.Rules.Started = false;
  row.Rules.Source = std::make_shared<QStringList>(QStringList{"begin SET_FONT_COLOR(clGreen) end."});
  row.Rules.Compiled = form("begin SET_FONT_COLOR(clYellow) end.");
  EXPECT_FALSE(RunRegisterRule(row, LiveBindings(), kept));
  EXPECT_EQ(row.Style.FontColor, 0x008000u);
  EXPECT_FALSE(RunRegisterRule(row, LiveBindings(), kept));
  EXPECT_EQ(row.Style.FontColor, 0x00FFFFu);
}

TEST(HostDeclarations, AreTheRegisteredTexts) {
  const QStringList& d = RuleHostDeclarations();
  // Thirty declaration texts, spelled exactly, including the double space after 'function'; every
  // live binding's declaration must be among them.
  EXPECT_EQ(d.size(), 30);
  EXPECT_TRUE(d.contains("function  GET_VALUE_U16(var Value:Word):boolean;"));
  EXPECT_TRUE(d.contains("function  SET_VALUE_B64(Value:UInt64):boolean;"));
  EXPECT_TRUE(d.contains("function  GET_VALUE_Byte(var Value:array of Byte; len:integer):boolean;"));
  EXPECT_TRUE(d.contains("procedure SHOWMESSAGE(s: string);"));
  for (const auto& e : LiveBindings().Entries()) EXPECT_TRUE(d.contains(e.declaration)) << qPrintable(e.declaration);
}

TEST(HostDeclarations, EveryTextIsExactlyTheListedOne) {
  QStringList d = RuleHostDeclarations();
  QStringList expected = {
      "procedure SHOWMESSAGE(s: string);",
      "procedure SET_FONT_COLOR(c: TColor);",
      "procedure SET_BRUSH_COLOR(c: TColor);",
      "procedure SET_DISP_STRING(s: string);",
      "function  GET_VALUE_B16(var Value:Word):boolean;",
      "function  GET_VALUE_B32(var Value:Cardinal):boolean;",
      "function  GET_VALUE_B64(var Value:QWord):boolean;",
      "function  SET_VALUE_B16(Value:Word):boolean;",
      "function  SET_VALUE_B32(Value:Cardinal):boolean;",
      "function  SET_VALUE_B64(Value:UInt64):boolean;",
      "function  GET_VALUE_U16(var Value:Word):boolean;",
      "function  GET_VALUE_U32(var Value:Cardinal):boolean;",
      "function  GET_VALUE_U64(var Value:UInt64):boolean;",
      "function  SET_VALUE_U16(Value:Word):boolean;",
      "function  SET_VALUE_U32(Value:Cardinal):boolean;",
      "function  SET_VALUE_U64(Value:UInt64):boolean;",
      "function  GET_VALUE_S16(var Value:Smallint):boolean;",
      "function  GET_VALUE_S32(var Value:Longint):boolean;",
      "function  GET_VALUE_S64(var Value:int64):boolean;",
      "function  SET_VALUE_S16(Value:Smallint):boolean;",
      "function  SET_VALUE_S32(Value:Longint):boolean;",
      "function  SET_VALUE_S64(Value:int64):boolean;",
      "function  GET_VALUE_F32(var Value:single):boolean;",
      "function  GET_VALUE_F64(var Value:double):boolean;",
      "function  SET_VALUE_F32(Value:single):boolean;",
      "function  SET_VALUE_F64(Value:double):boolean;",
      "function  GET_VALUE_Coil(var Value:boolean):boolean;",
      "function  SET_VALUE_Coil(Value:boolean):boolean;",
      "function  GET_VALUE_Byte(var Value:array of Byte; len:integer):boolean;",
      "function  SET_VALUE_Byte(Value:array of Byte; len:integer):boolean;",
  };
  // Sorting both sides makes the comparison ignore order; TestBindings must declare exactly the
  // same thirty texts.
  d.sort();
  expected.sort();
  EXPECT_EQ(d, expected);
  QStringList test;
  for (const auto& e : TestBindings().Entries()) test << e.declaration;
  test.sort();
  EXPECT_EQ(test, expected);
}

}  // namespace
}  // namespace vx::rules::testing
