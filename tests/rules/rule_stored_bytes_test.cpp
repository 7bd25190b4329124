// The stored form stays byte for byte what earlier builds wrote: the language tests' sources
// compile to exactly the pinned bytes, the pinned forms load, and together they use every opcode
// and every library routine, so a change to either table's numbering or operands shows here.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <set>

#include "rule_stored_bytes_cases.h"
#include "rule_test_support.h"
#include "rules/rule_disassemble.h"
#include "rules/rule_library.h"
#include "rules/rule_program.h"

namespace vx::rules::testing {
namespace {



std::vector<uint8_t> FromHex(const QString& hex) {
  const QByteArray b = QByteArray::fromHex(hex.toLatin1());
  return std::vector<uint8_t>(b.begin(), b.end());
}

QString CodeHex(const Program& p) {
  QStringList parts;
  for (const Function& f : p.funcs)
    parts << QByteArray(reinterpret_cast<const char*>(f.code.data()), static_cast<qsizetype>(f.code.size())).toHex();
  return parts.join('|');
}

// Both codes as text, function by function, for a message that shows what changed.
std::string Listing(const QString& expected, const QString& actual) {
  QString out;
  const QStringList e = expected.split('|'), a = actual.split('|');
  for (qsizetype k = 0; k < std::max(e.size(), a.size()); ++k) {
    out += QStringLiteral("function %1, pinned:\n").arg(k) + (k < e.size() ? Disassemble(FromHex(e[k])) : "-\n");
    out += QStringLiteral("function %1, now:\n").arg(k) + (k < a.size() ? Disassemble(FromHex(a[k])) : "-\n");
  }
  return out.toStdString();
}

class StoredBytesTest : public ::testing::TestWithParam<StoredBytesCase> {};

TEST_P(StoredBytesTest, CompilesToThePinnedBytes) {
  const StoredBytesCase& c = GetParam();
  const RuleBindings b = MakeLiveBindings([](const QString&) {});
  const CompiledRule r = CompileRule(QString::fromUtf8(c.source), b);
  ASSERT_FALSE(r.failed);
  Program p;
  QString err;
  ASSERT_FALSE(LoadProgram(r.compiled, &p, &err)) << qPrintable(err);
  const QString code = CodeHex(p);
  EXPECT_EQ(code.toStdString(), c.code) << Listing(QString::fromLatin1(c.code), code);
  EXPECT_EQ(r.compiled.size(), c.size);
  EXPECT_EQ(QCryptographicHash::hash(r.compiled, QCryptographicHash::Sha256).toHex().toStdString(), c.sha256);
}

INSTANTIATE_TEST_SUITE_P(LanguageSources, StoredBytesTest, ::testing::ValuesIn(kStoredBytesCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(StoredBytes, DefaultRuleIsThePinnedFormAndThePinnedFormRuns) {
  const QByteArray pinned = QByteArray::fromHex(kDefaultRuleStoredHex);
  const CompiledRule c = CompileRule(DefaultRuleText(), TestBindings());
  ASSERT_FALSE(c.failed);
  EXPECT_EQ(c.compiled.toHex().toStdString(), std::string(kDefaultRuleStoredHex));

  // A form kept from an earlier build loads and acts as the rule says.
  RuleProgram p;
  QString err;
  ASSERT_FALSE(p.Load(pinned, &err)) << qPrintable(err);
  TViewReg row;
  row.RegType = rtDec16;
  row.Words = {900, 0, 0, 0};
  ASSERT_FALSE(p.Run(LiveBindings(), row));
  EXPECT_EQ(row.Style.FontColor, static_cast<TColor>(0x0000FF));  // clRed: above 700
  EXPECT_EQ(row.Rules.DispString.trimmed().toStdString(), "1000");
}

// The pinned code walks instruction by instruction and, taken together, holds every opcode the
// compiler emits and every library routine; a row added to a table needs a source here.
TEST(StoredBytes, PinnedCodeCoversBothTables) {
  std::set<int> ops, routines;
  for (const StoredBytesCase& c : kStoredBytesCases) {
    for (const QString& fn : QString::fromLatin1(c.code).split('|')) {
      const std::vector<uint8_t> code = FromHex(fn);
      for (size_t pc = 0; pc < code.size();) {
        const int ob = OperandBytes(code[pc]);
        ASSERT_GE(ob, 0) << c.name << " at " << pc;
        ops.insert(code[pc]);
        if (code[pc] == OpCallBuiltin) routines.insert(code[pc + 1] | (code[pc + 2] << 8));
        pc += 1 + static_cast<size_t>(ob);
      }
    }
  }
  for (int op = 0; op < OpCount; ++op) {
    if (op == OpNop) continue;
    EXPECT_TRUE(ops.count(op)) << "no pinned code uses " << OpRow(static_cast<uint8_t>(op)).name;
  }
  for (int id = 0; id < BiCount; ++id) {
    EXPECT_TRUE(routines.count(id)) << "no pinned code calls " << Builtin(static_cast<uint16_t>(id)).name << " #" << id;
  }
}

}  // namespace
}  // namespace vx::rules::testing
