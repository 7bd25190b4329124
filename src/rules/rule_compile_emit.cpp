// Bytecode emission: opcodes, jumps, constants, line marks and slots, and the code for a
// finished expression tree.
#include "rules/rule_compiler_impl.h"

namespace vx::rules::compile_detail {

// Code stops 16 bytes short of kMaxCode, which leaves room for the operand bytes written after an
// opcode.
void Compiler::Emit(uint8_t op) {
  if (Fn().code.size() >= kMaxCode - 16) ErrorAt(Cur(), "Program too large");
  Fn().code.push_back(op);
}

void Compiler::Emit16(uint16_t v) {
  // Writes the low byte first: 0x1234 is written as 0x34, then 0x12.
  Emit8(static_cast<uint8_t>(v));
  Emit8(static_cast<uint8_t>(v >> 8));
}

void Compiler::Emit32(uint32_t v) {
  // Writes four bytes, lowest first, which is the same order Patch writes.
  for (int k = 0; k < 4; ++k) Emit8(static_cast<uint8_t>(v >> (8 * k)));
}

void Compiler::EmitOp16(uint8_t op, int v) {
  Emit(op);
  Emit16(static_cast<uint16_t>(v));
}

// The call carries a 16-bit id and a one-byte argument count.
void Compiler::EmitBuiltin(uint16_t id, size_t argc) {
  Emit(OpCallBuiltin);
  Emit16(id);
  Emit8(static_cast<uint8_t>(argc));
}

// Returns the position of the 4-byte target operand, so a forward jump can be written with a
// placeholder target and fixed later by Patch.
size_t Compiler::EmitJump(uint8_t op, size_t target) {
  Emit(op);
  const size_t at = Here();
  Emit32(static_cast<uint32_t>(target));
  return at;
}

void Compiler::Patch(size_t at, size_t target) {
  // Overwrites the four operand bytes at position at with target, low byte first, matching Emit32.
  for (int k = 0; k < 4; ++k) Fn().code[at + static_cast<size_t>(k)] = static_cast<uint8_t>(target >> (8 * k));
}

void Compiler::MarkLine(const Token& t) {
  auto& lines = Fn().lines;
  const uint32_t pc = static_cast<uint32_t>(Here());
  // When a mark already exists at this pc, it is replaced, so each address keeps only its latest
  // source position.
  if (!lines.empty() && lines.back().pc == pc) lines.pop_back();
  lines.push_back(LinePos{pc, static_cast<uint32_t>(t.line), static_cast<uint32_t>(t.col)});
}

// Removes duplicate constants by using a key prefixed with the constant's kind. The integer 5
// ("i5") and the string "5" ("s5") never share an entry. Reals are keyed by their bit pattern, so
// 0.0 and -0.0 get separate entries.
int Compiler::ConstIndex(uint8_t kind, const Value& v) {
  QString key;
  if (kind == CkInt) key = "i" + QString::number(v.i);
  else if (kind == CkReal) {
    uint64_t bits;
    std::memcpy(&bits, &v.r, 8);
    key = "r" + QString::number(bits);
  } else key = "s" + v.s;
  auto it = constMap_.find(key);
  if (it != constMap_.end()) return it.value();
  if (prog_.consts.size() >= kMaxConsts) ErrorAt(Cur(), "Too many constants");
  const int idx = static_cast<int>(prog_.consts.size());
  prog_.constKind.push_back(kind);
  Value c;
  c.i = v.i;
  c.r = v.r;
  c.s = v.s;
  prog_.consts.push_back(c);
  constMap_.insert(key, idx);
  return idx;
}

void Compiler::EmitConst(const Expr& e) {
  uint8_t kind = CkInt;
  if (e.type.kind == TK::Real) kind = CkReal;
  else if (e.type.kind == TK::Str) kind = CkStr;
  Emit(OpPushK);
  Emit32(static_cast<uint32_t>(ConstIndex(kind, e.cval)));
}

void Compiler::EmitInt(int64_t v) {
  Emit(OpPushK);
  Emit32(static_cast<uint32_t>(ConstIndex(CkInt, Value::Int(v))));
}

// Returns the new slot's number within the current function. It fails when the function already
// has kMaxSlots slots, or when the array sizes of all its slots together would go past
// kMaxArrayElements.
int Compiler::AllocSlot(uint32_t arraySize) {
  auto& table = Fn().slotArraySize;
  if (table.size() >= kMaxSlots) ErrorAt(Cur(), "Too many variables");
  uint64_t total = arraySize;
  for (uint32_t s : table) total += s;
  if (total > kMaxArrayElements) ErrorAt(Cur(), "Arrays too large");
  table.push_back(arraySize);
  return static_cast<int>(table.size() - 1);
}

void Compiler::EmitRef(const Expr& e) {
  switch (e.k) {
    case Expr::Var: {
      const Sym& s = *e.sym;
      // A by-reference parameter's slot already holds a reference, so its value is loaded. A
      // global used inside a routine is reached through the global operations; in main, globals
      // are main's own slots.
      if (s.isRef) EmitOp16(OpLoadL, s.slot);
      else if (s.global && curFunc_ != 0) EmitOp16(OpRefG, s.slot);
      else EmitOp16(OpRefL, s.slot);
      return;
    }
    case Expr::Elem:
      EmitRef(*e.kids[0]);
      EmitLoad(*e.kids[1]);
      Emit(OpElemRef);
      // The element reference carries the array's lower bound as a 32-bit operand.
      Emit32(static_cast<uint32_t>(static_cast<int32_t>(e.lo)));
      return;
    default:
      ErrorAt(e.line, e.col, "Variable expected");
  }
}

void Compiler::EmitLoad(const Expr& e) {
  switch (e.k) {
    case Expr::Const:
      EmitConst(e);
      return;
    case Expr::Var: {
      const Sym& s = *e.sym;
      // Arrays and by-reference variables are read through a reference followed by a dereference.
      if (s.type.kind == TK::Array || s.isRef) {
        EmitRef(e);
        Emit(OpDeref);
      } else if (s.global && curFunc_ != 0) {
        EmitOp16(OpLoadG, s.slot);
      } else {
        EmitOp16(OpLoadL, s.slot);
      }
      return;
    }
    case Expr::Elem:
      EmitRef(*e.kids[0]);
      EmitLoad(*e.kids[1]);
      Emit(OpElemLoad);
      Emit32(static_cast<uint32_t>(static_cast<int32_t>(e.lo)));
      return;
    case Expr::StrChar:
      EmitLoad(*e.kids[0]);
      EmitLoad(*e.kids[1]);
      Emit(OpStrChar);
      return;
    case Expr::Conv:
      EmitLoad(*e.kids[0]);
      if (e.op == OpTrunc) {
        Emit(OpTrunc);
        Emit8(e.trunc);
      } else if (e.op != OpNop) {
        Emit(e.op);
      }
      return;
    case Expr::Binary:
      EmitLoad(*e.kids[0]);
      EmitLoad(*e.kids[1]);
      Emit(e.op);
      return;
    case Expr::AndThen:
    case Expr::OrElse: {
      // Short-circuit evaluation: for "a and b", a zero left side jumps past b and pushes 0;
      // otherwise b's value is the result. "or" jumps on a nonzero left side and pushes 1.
      EmitLoad(*e.kids[0]);
      const size_t j1 = EmitJump(e.k == Expr::AndThen ? OpJz : OpJnz);
      EmitLoad(*e.kids[1]);
      const size_t j2 = EmitJump(OpJmp);
      Patch(j1, Here());
      EmitInt(e.k == Expr::AndThen ? 0 : 1);
      Patch(j2, Here());
      return;
    }
    case Expr::Call:
    case Expr::CallHost:
      for (size_t k = 0; k < e.kids.size(); ++k) {
        // By-reference arguments pass a reference to the variable; all other arguments pass a
        // value.
        if (e.byRef[k]) EmitRef(*e.kids[k]);
        else EmitLoad(*e.kids[k]);
      }
      EmitOp16(e.k == Expr::Call ? OpCall : OpCallHost, e.index);
      return;
    case Expr::CallBuiltin:
      for (const auto& k : e.kids) EmitLoad(*k);
      EmitBuiltin(static_cast<uint16_t>(e.index), e.kids.size());
      return;
    case Expr::ArrayLit:
      for (const auto& k : e.kids) EmitLoad(*k);
      EmitOp16(OpMkArr, static_cast<int>(e.kids.size()));
      return;
    case Expr::ArrLen:
      EmitRef(*e.kids[0]);
      Emit(OpArrLen);
      return;
    case Expr::InSet: {
      // The tested value is evaluated once and stored in the temporary slot. An empty set still
      // evaluates it and then pushes 0.
      EmitLoad(*e.kids[0]);
      EmitOp16(OpStoreL, e.index);
      if (e.setKinds.empty()) {
        EmitInt(0);
        return;
      }
      size_t kid = 1;
      // "x in [1, 3..5]" compiles to (x = 1) or (x >= 3 and x <= 5); OpOrI joins each test after
      // the first to the result so far.
      for (size_t s = 0; s < e.setKinds.size(); ++s) {
        if (e.setKinds[s] == 1) {
          EmitOp16(OpLoadL, e.index);
          EmitLoad(*e.kids[kid++]);
          Emit(OpEqI);
        } else {
          EmitOp16(OpLoadL, e.index);
          EmitLoad(*e.kids[kid++]);
          Emit(OpGeI);
          EmitOp16(OpLoadL, e.index);
          EmitLoad(*e.kids[kid++]);
          Emit(OpLeI);
          Emit(OpAndI);
        }
        if (s > 0) Emit(OpOrI);
      }
      return;
    }
    default:
      ErrorAt(e.line, e.col, "Syntax error");
  }
}

}  // namespace vx::rules::compile_detail
