// The instruction set of the rule VM and the in-memory form of a compiled rule. The compiler
// emits it, the loader checks it, the VM runs it; the byte-string form is in rule_program.h.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "rules/rule_value.h"

namespace vx::rules {

// Operands follow the opcode, little-endian: s = u16 slot, k = u32 constant, j = u32 code offset,
// l = i32 low bound, t = u8 width code, f = u16 function, h = u16 host function, b = u16 builtin
// + u8 argument count, n = u16 count. "R" is a reference (var parameter or lvalue) on the stack,
// "V" a plain value.
enum Op : uint8_t {
  OpNop,
  OpPushK,      // k        -> V
  OpLoadL,      // s        -> V (or R when the slot is a var parameter)
  OpStoreL,     // s        V ->
  OpRefL,       // s        -> R
  OpLoadG,      // s        -> V
  OpStoreG,     // s        V ->
  OpRefG,       // s        -> R
  OpDeref,      //          R -> V
  OpStoreRef,   //          R V ->
  OpElemRef,    // l        R V(index) -> R
  OpElemLoad,   // l        R V(index) -> V
  OpArrLen,     //          R -> V
  OpStrChar,    //          V(string) V(index) -> V(char)
  OpStrSetChar, //          R V(index) V(char) ->
  OpAddI, OpSubI, OpMulI, OpDivI, OpModI, OpDivU, OpModU,
  OpAndI, OpOrI, OpXorI, OpShlI, OpShrI,  // V V -> V
  OpNegI, OpNotI, OpNotB,                 // V -> V
  OpEqI, OpNeI, OpLtI, OpLeI, OpGtI, OpGeI, OpLtU, OpLeU, OpGtU, OpGeU,  // V V -> V
  OpAddR, OpSubR, OpMulR, OpDivR,         // V V -> V
  OpNegR,                                 // V -> V
  OpEqR, OpNeR, OpLtR, OpLeR, OpGtR, OpGeR,
  OpI2R, OpU2R, OpSingle,                 // V -> V
  OpTrunc,      // t        V -> V  (keep the low bits of a narrow integer type)
  OpConcat,                               // V V -> V
  OpEqS, OpNeS, OpLtS, OpLeS, OpGtS, OpGeS,
  OpC2S,                                  // V(char) -> V(string)
  OpJmp,        // j
  OpJz,         // j        V ->
  OpJnz,        // j        V ->
  OpPop,        //          V ->
  OpCall,       // f        args -> [V]
  OpCallHost,   // h        args -> [V]
  OpCallBuiltin,// b        args -> [V]
  OpMkArr,      // n        V*n -> V
  OpRet,
  OpSetLen,     //          R V(length) ->   (SetLength of a dynamic array)
  OpCopyRef,    //          R(target) R(source) ->   (array assignment without a copy on the stack)
  OpCount
};

// Width codes of OpTrunc.
enum TruncKind : uint8_t { TrU8 = 1, TrS8, TrU16, TrS16, TrU32, TrS32 };

struct LinePos {
  uint32_t pc = 0;
  uint32_t line = 0;
  uint32_t col = 0;
};

struct Function {
  QString name;
  std::vector<uint8_t> paramIsRef;  // one per parameter, in slots 0..n-1
  bool hasResult = false;
  uint16_t resultSlot = 0;
  std::vector<uint32_t> slotArraySize;  // 0: scalar slot, n: array of n elements
  std::vector<uint8_t> code;
  std::vector<LinePos> lines;  // ascending pc
  uint32_t maxStack = 0;       // set by the loader's check
};

enum ConstKind : uint8_t { CkInt = 0, CkReal = 1, CkStr = 2 };

struct HostRef {
  QString signature;  // canonical declaration, the key a binding set is searched by
  std::vector<uint8_t> paramIsRef;
  bool hasResult = false;
};

struct Program {
  std::vector<uint8_t> constKind;
  std::vector<Value> consts;
  std::vector<HostRef> hosts;
  std::vector<Function> funcs;  // funcs[0] is the main block; its slots are the globals
};

// Limits a compiled program must respect; the loader refuses anything beyond them.
constexpr uint32_t kMaxArrayElements = 1u << 16;
constexpr uint32_t kMaxSlots = 4096;
constexpr uint32_t kMaxCode = 1u << 22;
constexpr uint32_t kMaxStackDepth = 1024;
constexpr uint32_t kMaxFunctions = 4096;
constexpr uint32_t kMaxConsts = 1u << 16;
constexpr uint32_t kMaxStringLength = 1u << 20;
constexpr uint32_t kMaxArgs = 255;

// Operand bytes after each opcode; -1 for an unknown opcode.
int OperandBytes(uint8_t op);

}  // namespace vx::rules
