// The opcode table against the loader and the VM: for every opcode a tiny program feeds it the
// inputs its row names and drops the outputs its row names, above a sentinel. The loader must
// accept exactly that program (one input fewer, one more or of the other kind is refused), and the
// VM must run it leaving the sentinel where the table says it is, so that neither the loader nor
// the VM can take or leave a different number or kind of stack entries than the table writes.
#include <gtest/gtest.h>

#include <set>

#include "rule_test_support.h"
#include "rules/rule_disassemble.h"
#include "rules/rule_library.h"
#include "rules/rule_program.h"
#include "rules/rule_vm.h"

namespace vx::rules::testing {
namespace {

constexpr int64_t kSentinel = 424242;
// The constants: an input that suits every operation but these two, the sentinel, a string for
// the string ones and a real divisor.
constexpr uint32_t kOne = 0, kSentinelConst = 1, kText = 2, kRealOne = 3;
constexpr uint16_t kArraySlot = 1;   // a global array of two elements
constexpr uint16_t kStringSlot = 2;  // a global that holds "ab"

class Code {
 public:
  Code& Op(uint8_t op) { return U8(op); }
  Code& U8(uint8_t v) { bytes.push_back(v); return *this; }
  Code& U16(uint16_t v) { return U8(static_cast<uint8_t>(v)).U8(static_cast<uint8_t>(v >> 8)); }
  Code& U32(uint32_t v) { return U16(static_cast<uint16_t>(v)).U16(static_cast<uint16_t>(v >> 16)); }
  std::vector<uint8_t> bytes;
};

// Runs code as the main block with a probe host procedure that records its argument, plus a
// function ECHO(a; var b): a and a routine f1(a; var b): a to call.
struct Machine {
  Machine() {
    bindings.Add("procedure PROBE(v: Int64);", [this](HostCall& c) { probed.push_back(c.Int(0)); });
    bindings.Add("function ECHO(a: Int64; var b: Int64): Int64;", [](HostCall& c) { c.result->i = c.Int(0); });
  }

  Program Make(const std::vector<uint8_t>& code) const {
    Program p;
    p.constKind = {CkInt, CkInt, CkStr, CkReal};
    p.consts = {Value::Int(1), Value::Int(kSentinel), Value::Str("ab"), Value::Real(1.0)};
    for (const auto& e : bindings.Entries()) {
      HostRef h;
      h.signature = e.canonical;
      for (const Param& prm : e.sig.params) h.paramIsRef.push_back(prm.byRef ? 1 : 0);
      h.hasResult = e.sig.isFunction;
      p.hosts.push_back(h);
    }
    Function main;
    main.name = "MAIN";
    main.slotArraySize = {0, 2, 0};
    main.code = code;
    p.funcs.push_back(main);
    Function f1;
    f1.name = "F1";
    f1.paramIsRef = {0, 1};
    f1.hasResult = true;
    f1.resultSlot = 2;
    f1.slotArraySize = {0, 0, 0};
    f1.code = Code().Op(OpLoadL).U16(1).Op(OpDeref).Op(OpPop).Op(OpLoadL).U16(0).Op(OpStoreL).U16(2).Op(OpRet).bytes;
    p.funcs.push_back(f1);
    return p;
  }

  // False when the loader refuses the code; else runs it and fills probed.
  bool LoadAndRun(const std::vector<uint8_t>& code, QString* error) {
    Program p;
    if (LoadProgram(SaveProgram(Make(code)), &p, error)) return false;
    probed.clear();
    TViewReg row;
    RunError err;
    if (RunProgram(p, bindings, &row, &err, TestLimits())) *error = "run: " + err.text;
    return true;
  }

  RuleBindings bindings;
  std::vector<int64_t> probed;
};

// One opcode with its operand and what it pops and pushes (from the table, or by hand for the
// rows whose effect follows from the operand).
struct Case {
  uint8_t op;
  std::string pops;
  std::string pushes;
  std::vector<uint8_t> operand;
};

std::vector<uint8_t> OperandFor(uint8_t op, size_t at) {
  Code c;
  switch (OpRow(op).operand) {
    case Operand::None: break;
    case Operand::Const: c.U32(0); break;
    case Operand::Local: case Operand::AnyLocal: case Operand::Global: c.U16(0); break;
    case Operand::Bound: c.U32(0); break;
    case Operand::Width: c.U8(TrS32); break;
    case Operand::Target: c.U32(static_cast<uint32_t>(at + 5)); break;  // the next instruction
    case Operand::Func: c.U16(1); break;
    case Operand::Host: c.U16(1); break;
    case Operand::Builtin: c.U16(BiLength).U8(1); break;
    case Operand::Count: c.U16(2); break;
  }
  return c.bytes;
}

// sentinel, inputs, the instruction, a Pop per output, PROBE(sentinel), Ret.
std::vector<uint8_t> CaseCode(const Case& k, const std::string& inputs) {
  Code c;
  c.Op(OpPushK).U32(kSentinelConst);
  c.Op(OpPushK).U32(kText).Op(OpStoreL).U16(kStringSlot);
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (inputs[i] == 'R') c.Op(OpRefL).U16(k.op == OpStrSetChar ? kStringSlot : kArraySlot);
    else c.Op(OpPushK).U32(k.op == OpStrChar && i == 0 ? kText : k.op == OpDivR ? kRealOne : kOne);
  }
  const size_t at = c.bytes.size();
  c.Op(k.op);
  const std::vector<uint8_t> operand = k.operand.empty() ? OperandFor(k.op, at) : k.operand;
  c.bytes.insert(c.bytes.end(), operand.begin(), operand.end());
  for (size_t n = 0; n < k.pushes.size(); ++n) c.Op(OpPop);
  c.Op(OpCallHost).U16(0).Op(OpRet);
  return c.bytes;
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (uint8_t op = 0; op < OpCount; ++op) {
    const OpInfo& row = OpRow(op);
    if (row.pops == kByOperand || row.pushes == kByOperand || row.flow == Flow::Return) continue;
    cases.push_back({op, std::string(row.pops), std::string(row.pushes), {}});
  }
  // The rows whose effect follows from the operand, with the effect of that operand.
  cases.push_back({OpLoadL, "", "V", {}});
  cases.push_back({OpCall, "VR", "V", {}});           // f1(a; var b): Int64
  cases.push_back({OpCallHost, "VR", "V", {}});       // ECHO(a; var b): Int64
  cases.push_back({OpCallBuiltin, "V", "V", {}});     // Length(s)
  cases.push_back({OpMkArr, "VV", "V", {}});          // two elements
  return cases;
}

TEST(OpcodeTable, EveryOpcodeHasACaseAndTheEnumFollowsTheTable) {
  std::set<int> seen;
  for (const Case& k : AllCases()) seen.insert(k.op);
  for (uint8_t op = 0; op < OpCount; ++op)
    if (OpRow(op).flow != Flow::Return) {
      EXPECT_TRUE(seen.count(op)) << OpRow(op).name;
    }
  // Stored rules hold opcode numbers: rows already stored keep theirs (new ones come after).
  EXPECT_EQ(static_cast<int>(OpNop), 0);
  EXPECT_EQ(static_cast<int>(OpCopyRef), 73);
  EXPECT_EQ(OperandBytes(OpCount), -1);
}

TEST(OpcodeTable, LoaderAndVmTakeWhatTheTableSays) {
  Machine m;
  for (const Case& k : AllCases()) {
    const std::string name(OpRow(k.op).name);
    const std::vector<uint8_t> code = CaseCode(k, k.pops);
    QString err;
    ASSERT_TRUE(m.LoadAndRun(code, &err)) << name << ": " << qPrintable(err) << "\n" << qPrintable(Disassemble(code));
    EXPECT_TRUE(err.isEmpty()) << name << ": " << qPrintable(err);
    EXPECT_EQ(m.probed, std::vector<int64_t>{kSentinel}) << name;

    // One input fewer, one more, or an input of the other kind: the loader refuses.
    Program p;
    if (!k.pops.empty()) {
      EXPECT_TRUE(LoadProgram(SaveProgram(m.Make(CaseCode(k, k.pops.substr(1)))), &p, nullptr)) << name << " one fewer";
    }
    EXPECT_TRUE(LoadProgram(SaveProgram(m.Make(CaseCode(k, "V" + k.pops))), &p, nullptr)) << name << " one more";
    for (size_t i = 0; i < k.pops.size(); ++i) {
      if (k.pops[i] == '*') continue;
      std::string swapped = k.pops;
      swapped[i] = swapped[i] == 'R' ? 'V' : 'R';
      EXPECT_TRUE(LoadProgram(SaveProgram(m.Make(CaseCode(k, swapped))), &p, nullptr)) << name << " kind " << i;
    }
  }
}

TEST(OpcodeTable, ReturnNeedsAnEmptyStack) {
  Machine m;
  QString err;
  ASSERT_TRUE(m.LoadAndRun({OpRet}, &err)) << qPrintable(err);
  EXPECT_TRUE(err.isEmpty()) << qPrintable(err);
  Program p;
  EXPECT_TRUE(LoadProgram(SaveProgram(m.Make(Code().Op(OpPushK).U32(0).Op(OpRet).bytes)), &p, nullptr));
}

// Every library row's argument counts are what the loader allows for OpCallBuiltin.
TEST(LibraryTable, LoaderTakesTheArgumentCountsOfEveryRow) {
  Machine m;
  Program p;
  for (uint16_t id = 0; id < BiCount; ++id) {
    const BuiltinInfo& row = Builtin(id);
    for (int argc : {row.minArgs - 1, static_cast<int>(row.minArgs), static_cast<int>(row.maxArgs), row.maxArgs + 1}) {
      if (argc < 0 || argc > 255) continue;
      Code c;
      for (int k = 0; k < argc; ++k) c.Op(OpPushK).U32(0);
      c.Op(OpCallBuiltin).U16(id).U8(static_cast<uint8_t>(argc));
      if (row.hasResult) c.Op(OpPop);
      c.Op(OpRet);
      const bool refused = LoadProgram(SaveProgram(m.Make(c.bytes)), &p, nullptr);
      EXPECT_EQ(refused, argc < row.minArgs || argc > row.maxArgs) << row.name << " with " << argc;
    }
  }
}

}  // namespace
}  // namespace vx::rules::testing
