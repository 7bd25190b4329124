// The rule VM's instruction set as one table, one row per opcode: its name, its operand and what
// it does to the stack. The Op enum, the operand sizes, the loader's check, the disassembler and
// the VM's switch (which must handle every row) all come from this list, so adding an opcode is
// one row here plus its case in rule_vm.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vx::rules {

// What follows an opcode (little-endian) and what the loader checks it against.
enum class Operand : uint8_t {
  None,
  Const,     // u32 index into the constant table
  Local,     // u16 slot of the running function that is not a var parameter
  AnyLocal,  // u16 slot of the running function; a var parameter's slot holds a reference
  Global,    // u16 slot of the main block
  Bound,     // i32 lower bound of an array's index
  Width,     // u8 TruncKind
  Target,    // u32 code offset of an instruction in the same function
  Func,      // u16 index of a function other than the main block
  Host,      // u16 index into the program's host table
  Builtin,   // u16 BuiltinId, then u8 argument count
  Count,     // u16 number of elements
};

// Where execution goes after an instruction.
enum class Flow : uint8_t {
  Next,    // the following instruction
  Branch,  // the operand's target or the following instruction
  Jump,    // the operand's target only
  Return,  // leaves the function; the stack must be empty
};

// Stack effects are written as the kinds an instruction pops and pushes, deepest first:
// 'V' a plain value, 'R' a reference (a var parameter or an lvalue), '*' either kind. kByOperand
// marks the few instructions whose effect follows from their operand (a callee's parameters, an
// element count, a slot that may be a var parameter); the loader works those out one by one.
inline constexpr std::string_view kByOperand = "?";

// clang-format off
//  name         operand            pops   pushes       flow
#define VX_RULE_OPCODES(X)                                                \
  X(Nop,         Operand::None,     "",    "",          Flow::Next)       \
  X(PushK,       Operand::Const,    "",    "V",         Flow::Next)       \
  X(LoadL,       Operand::AnyLocal, "",    kByOperand,  Flow::Next)       \
  X(StoreL,      Operand::Local,    "V",   "",          Flow::Next)       \
  X(RefL,        Operand::Local,    "",    "R",         Flow::Next)       \
  X(LoadG,       Operand::Global,   "",    "V",         Flow::Next)       \
  X(StoreG,      Operand::Global,   "V",   "",          Flow::Next)       \
  X(RefG,        Operand::Global,   "",    "R",         Flow::Next)       \
  X(Deref,       Operand::None,     "R",   "V",         Flow::Next)       \
  X(StoreRef,    Operand::None,     "RV",  "",          Flow::Next)       \
  X(ElemRef,     Operand::Bound,    "RV",  "R",         Flow::Next)       \
  X(ElemLoad,    Operand::Bound,    "RV",  "V",         Flow::Next)       \
  X(ArrLen,      Operand::None,     "R",   "V",         Flow::Next)       \
  X(StrChar,     Operand::None,     "VV",  "V",         Flow::Next)       \
  X(StrSetChar,  Operand::None,     "RVV", "",          Flow::Next)       \
  X(AddI,        Operand::None,     "VV",  "V",         Flow::Next)       \
  X(SubI,        Operand::None,     "VV",  "V",         Flow::Next)       \
  X(MulI,        Operand::None,     "VV",  "V",         Flow::Next)       \
  X(DivI,        Operand::None,     "VV",  "V",         Flow::Next)       \
  X(ModI,        Operand::None,     "VV",  "V",         Flow::Next)       \
  X(DivU,        Operand::None,     "VV",  "V",         Flow::Next)       \
  X(ModU,        Operand::None,     "VV",  "V",         Flow::Next)       \
  X(AndI,        Operand::None,     "VV",  "V",         Flow::Next)       \
  X(OrI,         Operand::None,     "VV",  "V",         Flow::Next)       \
  X(XorI,        Operand::None,     "VV",  "V",         Flow::Next)       \
  X(ShlI,        Operand::None,     "VV",  "V",         Flow::Next)       \
  X(ShrI,        Operand::None,     "VV",  "V",         Flow::Next)       \
  X(NegI,        Operand::None,     "V",   "V",         Flow::Next)       \
  X(NotI,        Operand::None,     "V",   "V",         Flow::Next)       \
  X(NotB,        Operand::None,     "V",   "V",         Flow::Next)       \
  X(EqI,         Operand::None,     "VV",  "V",         Flow::Next)       \
  X(NeI,         Operand::None,     "VV",  "V",         Flow::Next)       \
  X(LtI,         Operand::None,     "VV",  "V",         Flow::Next)       \
  X(LeI,         Operand::None,     "VV",  "V",         Flow::Next)       \
  X(GtI,         Operand::None,     "VV",  "V",         Flow::Next)       \
  X(GeI,         Operand::None,     "VV",  "V",         Flow::Next)       \
  X(LtU,         Operand::None,     "VV",  "V",         Flow::Next)       \
  X(LeU,         Operand::None,     "VV",  "V",         Flow::Next)       \
  X(GtU,         Operand::None,     "VV",  "V",         Flow::Next)       \
  X(GeU,         Operand::None,     "VV",  "V",         Flow::Next)       \
  X(AddR,        Operand::None,     "VV",  "V",         Flow::Next)       \
  X(SubR,        Operand::None,     "VV",  "V",         Flow::Next)       \
  X(MulR,        Operand::None,     "VV",  "V",         Flow::Next)       \
  X(DivR,        Operand::None,     "VV",  "V",         Flow::Next)       \
  X(NegR,        Operand::None,     "V",   "V",         Flow::Next)       \
  X(EqR,         Operand::None,     "VV",  "V",         Flow::Next)       \
  X(NeR,         Operand::None,     "VV",  "V",         Flow::Next)       \
  X(LtR,         Operand::None,     "VV",  "V",         Flow::Next)       \
  X(LeR,         Operand::None,     "VV",  "V",         Flow::Next)       \
  X(GtR,         Operand::None,     "VV",  "V",         Flow::Next)       \
  X(GeR,         Operand::None,     "VV",  "V",         Flow::Next)       \
  X(I2R,         Operand::None,     "V",   "V",         Flow::Next)       \
  X(U2R,         Operand::None,     "V",   "V",         Flow::Next)       \
  X(Single,      Operand::None,     "V",   "V",         Flow::Next)       \
  X(Trunc,       Operand::Width,    "V",   "V",         Flow::Next)       \
  X(Concat,      Operand::None,     "VV",  "V",         Flow::Next)       \
  X(EqS,         Operand::None,     "VV",  "V",         Flow::Next)       \
  X(NeS,         Operand::None,     "VV",  "V",         Flow::Next)       \
  X(LtS,         Operand::None,     "VV",  "V",         Flow::Next)       \
  X(LeS,         Operand::None,     "VV",  "V",         Flow::Next)       \
  X(GtS,         Operand::None,     "VV",  "V",         Flow::Next)       \
  X(GeS,         Operand::None,     "VV",  "V",         Flow::Next)       \
  X(C2S,         Operand::None,     "V",   "V",         Flow::Next)       \
  X(Jmp,         Operand::Target,   "",    "",          Flow::Jump)       \
  X(Jz,          Operand::Target,   "V",   "",          Flow::Branch)     \
  X(Jnz,         Operand::Target,   "V",   "",          Flow::Branch)     \
  X(Pop,         Operand::None,     "*",   "",          Flow::Next)       \
  X(Call,        Operand::Func,     kByOperand, kByOperand, Flow::Next)   \
  X(CallHost,    Operand::Host,     kByOperand, kByOperand, Flow::Next)   \
  X(CallBuiltin, Operand::Builtin,  kByOperand, kByOperand, Flow::Next)   \
  X(MkArr,       Operand::Count,    kByOperand, "V",        Flow::Next)   \
  X(Ret,         Operand::None,     "",    "",          Flow::Return)     \
  X(SetLen,      Operand::None,     "RV",  "",          Flow::Next)       \
  X(CopyRef,     Operand::None,     "RR",  "",          Flow::Next)
// clang-format on
// Stored rules hold these numbers: rows are only ever added at the end.

enum Op : uint8_t {
#define VX_OP_ENUM(name, ...) Op##name,
  VX_RULE_OPCODES(VX_OP_ENUM)
#undef VX_OP_ENUM
};

struct OpInfo {
  std::string_view name;  // "PushK"
  Operand operand;
  std::string_view pops;    // kinds, deepest first, or kByOperand
  std::string_view pushes;  // kinds, deepest first, or kByOperand
  Flow flow;
};

inline constexpr OpInfo kOpTable[] = {
#define VX_OP_ROW(name, operand, pops, pushes, flow) {#name, operand, pops, pushes, flow},
    VX_RULE_OPCODES(VX_OP_ROW)
#undef VX_OP_ROW
};

inline constexpr uint8_t OpCount = static_cast<uint8_t>(std::size(kOpTable));

// A row is well formed when its effects are written in the kinds above and only the rows with a
// jump target branch or jump.
constexpr bool OpTableIsWellFormed() {
  for (const OpInfo& row : kOpTable) {
    for (std::string_view effect : {row.pops, row.pushes}) {
      if (effect == kByOperand) continue;
      for (char c : effect)
        if (c != 'V' && c != 'R' && !(c == '*' && effect == row.pops)) return false;
    }
    const bool jumps = row.flow == Flow::Branch || row.flow == Flow::Jump;
    if (jumps != (row.operand == Operand::Target)) return false;
  }
  return true;
}
static_assert(OpTableIsWellFormed(), "a row of VX_RULE_OPCODES is malformed");

// Width codes of OpTrunc.
enum TruncKind : uint8_t { TrU8 = 1, TrS8, TrU16, TrS16, TrU32, TrS32 };

constexpr int OperandBytes(Operand o) {
  switch (o) {
    case Operand::None: return 0;
    case Operand::Width: return 1;
    case Operand::Local: case Operand::AnyLocal: case Operand::Global: case Operand::Func:
    case Operand::Host: case Operand::Count: return 2;
    case Operand::Builtin: return 3;
    case Operand::Const: case Operand::Bound: case Operand::Target: return 4;
  }
  return -1;
}

// Operand bytes after opcode op; -1 for an unknown opcode.
constexpr int OperandBytes(uint8_t op) { return op < OpCount ? OperandBytes(kOpTable[op].operand) : -1; }

// The row of a known opcode.
constexpr const OpInfo& OpRow(uint8_t op) { return kOpTable[op]; }

}  // namespace vx::rules
