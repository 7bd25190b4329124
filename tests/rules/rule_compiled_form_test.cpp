// The stored form of a rule: a reloaded rule behaves as the compiled one, and anything but an
// intact stored form (truncated, corrupted, or well-checksummed but malformed) is refused.
#include <gtest/gtest.h>

#include <random>

#include "rule_test_support.h"
#include "rules/rule_program.h"

namespace vx::rules::testing {
namespace {

// Compiles the default rule with the test bindings; compiled holds the stored form.
QByteArray DefaultCompiled() {
  const CompiledRule c = CompileRule(DefaultRuleText(), TestBindings());
  EXPECT_FALSE(c.failed);
  return c.compiled;
}

TEST(CompiledForm, StoreReloadRunGivesTheSameEffect) {
  const QByteArray bytes = DefaultCompiled();
  // QByteArray(pointer, size) makes a deep copy, so the reload works from separate bytes.
  const QByteArray stored = QByteArray(bytes.constData(), bytes.size());  // a copy, as a record would keep
  // For three first-word values, running the source directly and running the reloaded stored form
  // must leave the same colours and display text.
  for (uint16_t w0 : {100, 500, 900}) {
    TViewReg direct;
    direct.Words = {w0, 0, 0, 0};
    const Outcome o = RunText(DefaultRuleText().join('\n'), &direct);
    ASSERT_FALSE(o.runFailed);

    TViewReg reloaded;
    reloaded.Words = {w0, 0, 0, 0};
    RuleProgram p;
    // Load and Run return false on success.
    ASSERT_FALSE(p.Load(stored));
    ASSERT_FALSE(p.Run(LiveBindings(), reloaded));
    EXPECT_EQ(reloaded.Style.FontColor, direct.Style.FontColor);
    EXPECT_EQ(reloaded.Style.BrushColor, direct.Style.BrushColor);
    EXPECT_EQ(reloaded.Rules.DispString, direct.Rules.DispString);
  }
  // Loading and saving again gives back the same bytes, so a stored form round-trips unchanged.
  Program p;
  ASSERT_FALSE(LoadProgram(stored, &p, nullptr));
  EXPECT_EQ(SaveProgram(p), stored);
}

TEST(CompiledForm, EveryTruncationIsRefused) {
  const QByteArray bytes = DefaultCompiled();
  RuleProgram p;
  // Every proper prefix, the empty one included, is refused with a message; the whole form loads,
  // and one extra byte at the end is refused too.
  for (qsizetype n = 0; n < bytes.size(); ++n) {
    QString err;
    ASSERT_TRUE(p.Load(bytes.left(n), &err)) << "length " << n;
    EXPECT_FALSE(err.isEmpty());
  }
  EXPECT_FALSE(p.Load(bytes));
  EXPECT_TRUE(p.Load(bytes + 'x'));
}

TEST(CompiledForm, RandomCorruptionIsRefused) {
  const QByteArray bytes = DefaultCompiled();
  // A fixed seed keeps the 3000 rounds the same on every run; each round XORs one to four chosen
  // bytes with a value from 1 to 255, so each single flip changes its byte.
  std::mt19937 rng(12345);
  RuleProgram p;
  for (int round = 0; round < 3000; ++round) {
    QByteArray bad = bytes;
    const int flips = 1 + static_cast<int>(rng() % 4);
    for (int f = 0; f < flips; ++f) {
      const auto at = static_cast<qsizetype>(rng() % static_cast<uint32_t>(bad.size()));
      bad[at] = static_cast<char>(bad[at] ^ static_cast<char>(1 + rng() % 255));
    }
    ASSERT_TRUE(p.Load(bad)) << "round " << round;
  }
}

// Forms with a valid checksum whose content is malformed must be refused by the structural check.
TEST(CompiledForm, MalformedProgramsWithValidChecksumAreRefused) {
  // Each entry edits a decoded program, which SaveProgram then writes with a fresh checksum, so
  // only the structural check on load can refuse it.
  Program good;
  ASSERT_FALSE(LoadProgram(DefaultCompiled(), &good, nullptr));
  struct Attack {
    const char* name;
    std::function<void(Program&)> apply;
  };
  const Attack attacks[] = {
      {"bad opcode", [](Program& p) { p.funcs[0].code[0] = 0xEE; }},
      {"jump outside code", [](Program& p) {
         auto& c = p.funcs[0].code;
         c.insert(c.begin(), {OpJmp, 0xFF, 0xFF, 0, 0});
       }},
      {"stack underflow", [](Program& p) {
         auto& c = p.funcs[0].code;
         c.insert(c.begin(), OpPop);
       }},
      {"slot out of range", [](Program& p) {
         auto& c = p.funcs[0].code;
         c.insert(c.begin(), {OpRefL, 0x00, 0x10, OpPop});
       }},
      {"constant out of range", [](Program& p) {
         auto& c = p.funcs[0].code;
         c.insert(c.begin(), {OpPushK, 0xFF, 0xFF, 0, 0, OpPop});
       }},
      {"reference where a value is due", [](Program& p) {
         auto& c = p.funcs[0].code;
         c.insert(c.begin(), {OpRefL, 0, 0, OpNegI, OpPop});
       }},
      {"return with a full stack", [](Program& p) {
         auto& c = p.funcs[0].code;
         c.insert(c.begin(), {OpRefL, 0, 0, OpRet});
       }},
      {"code runs off its end", [](Program& p) { p.funcs[0].code.pop_back(); }},
      {"host function index", [](Program& p) { p.hosts.clear(); }},
      {"huge array", [](Program& p) { p.funcs[0].slotArraySize.push_back(1u << 30); }},
      {"main with parameters", [](Program& p) { p.funcs[0].paramIsRef.push_back(0); }},
      {"set length of a value", [](Program& p) {
         auto& c = p.funcs[0].code;
         c.insert(c.begin(), {OpPushK, 0, 0, 0, 0, OpPushK, 0, 0, 0, 0, OpSetLen});
       }},
      {"copy from a value", [](Program& p) {
         auto& c = p.funcs[0].code;
         c.insert(c.begin(), {OpRefL, 0, 0, OpPushK, 0, 0, 0, 0, OpCopyRef});
       }},
      {"library function beyond the table", [](Program& p) {
         auto& c = p.funcs[0].code;
         c.insert(c.begin(), {OpCallBuiltin, 0xFF, 0x7F, 0, OpPop});
       }},
  };
  // Each edit starts from a copy of the good program, so entries don't affect each other;
  // LoadProgram returns true on refusal and must give a reason.
  for (const Attack& a : attacks) {
    Program p = good;
    a.apply(p);
    QString err;
    Program out;
    EXPECT_TRUE(LoadProgram(SaveProgram(p), &out, &err)) << a.name;
    EXPECT_FALSE(err.isEmpty()) << a.name;
  }
}

// Array elements stay scalars: a hand-made program that sets the length of an element is stopped,
// not given arrays nested without bound.
TEST(CompiledForm, SetLengthOfAnElementIsStopped) {
  // A program built by hand: two integer constants, 1 and 2, and a MAIN whose one slot has
  // slotArraySize 0.
  Program p;
  p.constKind = {CkInt, CkInt};
  p.consts = {Value::Int(1), Value::Int(2)};
  Function main;
  main.name = "MAIN";
  main.slotArraySize = {0};
  // The code sets the slot's length to 2, then references element 1 and tries to set its length;
  // it loads, so the refusal 'Invalid instruction' comes from running it.
  main.code = {OpRefL, 0, 0, OpPushK, 1, 0, 0, 0, OpSetLen,                              // SetLength(a, 2)
               OpRefL, 0, 0, OpPushK, 0, 0, 0, 0, OpElemRef, 0, 0, 0, 0,                 // a[1]
               OpPushK, 1, 0, 0, 0, OpSetLen, OpRet};                                    // SetLength(a[1], 2)
  p.funcs.push_back(main);
  RuleProgram loaded;
  ASSERT_FALSE(loaded.Load(SaveProgram(p)));
  TViewReg row;
  RunError err;
  EXPECT_TRUE(loaded.Run(LiveBindings(), row, &err));
  EXPECT_EQ(err.text.toStdString(), "Invalid instruction");
}

TEST(CompiledForm, RunRefusesAProgramWhoseHostFunctionIsNotBound) {
  // The default form calls host functions and empty bindings provide none, so Run fails with a
  // message beginning 'Host function not available'.
  RuleProgram p;
  ASSERT_FALSE(p.Load(DefaultCompiled()));
  RuleBindings none;
  TViewReg row;
  RunError err;
  EXPECT_TRUE(p.Run(none, row, &err));
  EXPECT_TRUE(err.text.startsWith("Host function not available")) << qPrintable(err.text);
}

}  // namespace
}  // namespace vx::rules::testing
