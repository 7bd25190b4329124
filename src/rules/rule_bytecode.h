// The in-memory form of a compiled rule. The compiler emits it, the loader checks it, the VM runs
// it; the instruction set is in rule_opcodes.h, the byte-string form in rule_program.h.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "rules/rule_opcodes.h"
#include "rules/rule_value.h"

namespace vx::rules {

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

}  // namespace vx::rules
