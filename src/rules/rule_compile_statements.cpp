// Statements, compiled straight to bytecode as they are parsed: assignments, calls in statement
// position, if, while, repeat, for and case.
#include "rules/rule_compiler_impl.h"

namespace vx::rules::compile_detail {

void Compiler::Compound() {
  Expect(Tok::KwBegin);
  StatementList(Tok::KwEnd);
  Expect(Tok::KwEnd);
}

void Compiler::StatementList(Tok end) {
  for (;;) {
    Statement();
    if (Cur().kind == Tok::Semicolon) {
      Next();
      continue;
    }
    // When the next token could begin a statement (an identifier or begin), the likely cause is a
    // missing ';', so that is what is reported; otherwise the expected terminator is named.
    if (Cur().kind != end) Expected(Cur().kind == Tok::Ident || Cur().kind == Tok::KwBegin ? "';'" : TokName(end));
    return;
  }
}

void Compiler::Statement() {
  // The counter is raised on entry and lowered by the destructor on every return path, so nesting_
  // counts the statements currently being compiled.
  struct Nest {
    int& n;
    explicit Nest(int& c) : n(c) { ++n; }
    ~Nest() { --n; }
  } nest(nesting_);
  if (nesting_ > kMaxNesting) ErrorAt(Cur(), "Statements nested too deeply");
  const Token t = Cur();
  switch (t.kind) {
    case Tok::KwBegin: Compound(); return;
    case Tok::KwIf: IfStatement(); return;
    case Tok::KwWhile: WhileStatement(); return;
    case Tok::KwRepeat: RepeatStatement(); return;
    case Tok::KwFor: ForStatement(); return;
    case Tok::KwCase: CaseStatement(); return;
    case Tok::Ident: MarkLine(t); IdentStatement(); return;
    // No token is consumed, so an empty statement leaves the separator or terminator for the
    // caller.
    default: return;  // empty statement
  }
}

void Compiler::IdentStatement() {
  const Token t = Cur();
  // The function's own name on the left of ":=" is its result.
  if (resultSym_ && t.upper == resultName_ && Peek().kind == Tok::Assign) {
    Next();
    Next();
    ++resultSym_->uses;
    ExprP target = VarExpr(resultSym_, t);
    AssignTo(std::move(target), t);
    return;
  }
  Sym* s = Lookup(t.upper);
  if (!s) ErrorAt(t, QStringLiteral("Unknown identifier '%1'").arg(t.text));
  switch (s->k) {
    case Sym::Var: {
      Next();
      ++s->uses;
      ExprP target = Selectors(VarExpr(s, t));
      const Token op = Cur();
      if (op.kind != Tok::Assign) Expected("':='");
      Next();
      AssignTo(std::move(target), op);
      return;
    }
    case Sym::Routine:
    case Sym::Host: {
      Next();
      ExprP call = s->k == Sym::Routine ? CallRoutine(s->index, t) : CallHostFn(s->index, t);
      EmitLoad(*call);
      // A function called as a statement leaves its value on the stack, so it is popped.
      if (call->type.kind != TK::Void) Emit(OpPop);
      return;
    }
    case Sym::Library:
      Next();
      // The library hook is told it is a statement; hooks that emit their own code return nullptr
      // and leave nothing to pop.
      if (ExprP value = CallLibrary(s->index, t, true)) {
        EmitLoad(*value);
        Emit(OpPop);
      }
      return;
    case Sym::Const:
    case Sym::TypeName:
      ErrorAt(t, "Variable expected");
  }
}

void Compiler::AssignTo(ExprP target, const Token& at) {
  CheckAssignable(*target, at);
  ExprP value = Coerce(Expression(), target->type);
  StoreInto(*target, *value);
}

void Compiler::CheckAssignable(const Expr& target, const Token& at) {
  const Expr* base = &target;
  while (base->k == Expr::Elem || base->k == Expr::StrChar) base = base->kids[0].get();
  if (base->k != Expr::Var) ErrorAt(at, "Variable expected");
  if (loopVars_.contains(base->sym))
    ErrorAt(target.line, target.col,
            QStringLiteral("Illegal assignment to for-loop variable '%1'").arg(base->sym->display));
  // A character of a string can only be assigned when the string itself is a variable that can be
  // written in place.
  if (target.k == Expr::StrChar && !target.kids[0]->IsDesignator()) ErrorAt(at, "Variable expected");
  if (target.type.kind == TK::Array && target.type.open) ErrorAt(at, "Type mismatch: open arrays cannot be assigned");
}

void Compiler::StoreInto(const Expr& target, const Expr& value) {
  if (target.k == Expr::StrChar) {
    EmitRef(*target.kids[0]);
    EmitLoad(*target.kids[1]);
    EmitLoad(value);
    Emit(OpStrSetChar);
    return;
  }
  // A plain variable that is not a reference or an array is stored directly into its slot. Inside
  // a function a global uses OpStoreG; when curFunc_ is 0, globals are stored with OpStoreL.
  if (target.k == Expr::Var && !target.sym->isRef && target.type.kind != TK::Array) {
    EmitLoad(value);
    EmitOp16(target.sym->global && curFunc_ != 0 ? OpStoreG : OpStoreL, target.sym->slot);
    return;
  }
  EmitRef(target);
  // One array variable to another: copied in place, not by way of a copy on the stack.
  if (target.type.kind == TK::Array && value.IsDesignator() && value.type.kind == TK::Array) {
    EmitRef(value);
    Emit(OpCopyRef);
    return;
  }
  EmitLoad(value);
  Emit(OpStoreRef);
}

ExprP Compiler::Condition() {
  ExprP c = Expression();
  if (c->type.kind != TK::Bool) Mismatch(*c, TBool());
  return c;
}

// "if a then ... else if b then ... else ..." is compiled as one flat chain, not as ifs nested
// in elses, so a rule may test as many cases in a row as it likes.
void Compiler::IfStatement() {
  std::vector<size_t> toEnd;
  for (;;) {
    MarkLine(Cur());
    Next();
    ExprP c = Condition();
    Expect(Tok::KwThen);
    EmitLoad(*c);
    // Each condition's false jump leads to the next test. Every branch that has an else after it
    // jumps to the common end, which is patched once the chain is over: "if a then x else if b
    // then y else z" leaves two such jumps.
    const size_t jElse = EmitJump(OpJz);
    Statement();
    if (Cur().kind != Tok::KwElse) {
      Patch(jElse, Here());
      break;
    }
    Next();
    toEnd.push_back(EmitJump(OpJmp));
    Patch(jElse, Here());
    if (Cur().kind != Tok::KwIf) {
      Statement();
      break;
    }
  }
  for (size_t at : toEnd) Patch(at, Here());
}

void Compiler::EndLoop(size_t continueTarget, size_t breakTarget) {
  for (size_t at : loops_.back().continues) Patch(at, continueTarget);
  for (size_t at : loops_.back().breaks) Patch(at, breakTarget);
  loops_.pop_back();
}

void Compiler::WhileStatement() {
  MarkLine(Cur());
  Next();
  // The loop's top is taken before the condition, so both the back jump and continue evaluate it
  // again; break goes past the exit jump.
  const size_t top = Here();
  ExprP c = Condition();
  Expect(Tok::KwDo);
  EmitLoad(*c);
  const size_t jExit = EmitJump(OpJz);
  loops_.emplace_back();
  Statement();
  EmitJump(OpJmp, top);
  Patch(jExit, Here());
  EndLoop(top, Here());
}

void Compiler::RepeatStatement() {
  MarkLine(Cur());
  Next();
  const size_t top = Here();
  loops_.emplace_back();
  StatementList(Tok::KwUntil);
  Expect(Tok::KwUntil);
  // Continue jumps to the until condition rather than to the top, so the test still runs; a false
  // condition jumps back to the top.
  const size_t cont = Here();
  ExprP c = Condition();
  EmitLoad(*c);
  EmitJump(OpJz, top);
  EndLoop(cont, Here());
}

void Compiler::ForStatement() {
  const Token forTok = Cur();
  MarkLine(forTok);
  Next();
  const Token vt = Cur();
  const QString u = ExpectIdent();
  Sym* v = Lookup(u);
  if (!v) ErrorAt(vt, QStringLiteral("Unknown identifier '%1'").arg(vt.text));
  // The counter must be a local, non-reference, ordinal scalar; a global counter is refused inside
  // a function.
  if (v->k != Sym::Var || v->isRef || v->type.kind == TK::Array || !IsOrdinal(v->type) ||
      (v->global && curFunc_ != 0))
    ErrorAt(vt, "Illegal counter variable");
  if (loopVars_.contains(v)) ErrorAt(vt, QStringLiteral("Illegal assignment to for-loop variable '%1'").arg(vt.text));
  ++v->uses;
  Expect(Tok::Assign);
  ExprP from = Coerce(Expression(), v->type);
  bool down = false;
  if (Cur().kind == Tok::KwDownto) down = true;
  else if (Cur().kind != Tok::KwTo) Expected("'TO'");
  Next();
  ExprP to = Coerce(Expression(), v->type);
  Expect(Tok::KwDo);
  // Both bounds are evaluated before the counter is assigned: "for i := 1 to i" runs to the old i.
  const int endSlot = AllocSlot(0);
  EmitLoad(*from);
  EmitLoad(*to);
  EmitOp16(OpStoreL, endSlot);
  // The stack holds from and then to, so the first store takes to into endSlot and the second
  // takes from into the counter.
  EmitOp16(OpStoreL, v->slot);
  const bool u64 = v->type.kind == TK::Int && v->type.ik == IK::U64;
  const size_t top = Here();
  EmitOp16(OpLoadL, v->slot);
  EmitOp16(OpLoadL, endSlot);
  // The loop is skipped when the counter starts past the end; U64 counters are compared unsigned.
  Emit(down ? (u64 ? OpLtU : OpLtI) : (u64 ? OpGtU : OpGtI));
  const size_t jExit = EmitJump(OpJnz);
  loops_.emplace_back();
  // While the body is compiled, CheckAssignable and a nested for refuse the counter as a target.
  loopVars_.insert(v);
  Statement();
  loopVars_.remove(v);
  const size_t cont = Here();
  EmitOp16(OpLoadL, v->slot);
  EmitOp16(OpLoadL, endSlot);
  // The loop ends when the counter equals the end value, before stepping, so it never steps past
  // the end: a Byte loop "0 to 255" stops at 255 instead of wrapping to 0.
  Emit(OpEqI);
  const size_t jDone = EmitJump(OpJnz);
  EmitOp16(OpLoadL, v->slot);
  EmitInt(1);
  Emit(down ? OpSubI : OpAddI);
  // A stepped Char counter is truncated to 16 bits and an integer to its own width; a Boolean
  // counter is not truncated.
  const uint8_t tr = v->type.kind == TK::Int ? TruncFor(v->type.ik) : static_cast<uint8_t>(TrU16);
  if (tr && v->type.kind != TK::Bool) {
    Emit(OpTrunc);
    Emit8(tr);
  }
  EmitOp16(OpStoreL, v->slot);
  EmitJump(OpJmp, top);
  Patch(jExit, Here());
  Patch(jDone, Here());
  EndLoop(cont, Here());
}

void Compiler::CaseStatement() {
  const Token caseTok = Cur();
  MarkLine(caseTok);
  Next();
  ExprP sel = Expression();
  if (!IsOrdinal(sel->type)) ErrorAt(sel->line, sel->col, "Ordinal expression expected");
  Expect(Tok::KwOf);
  const Type selType = sel->type;
  const bool u64 = selType.kind == TK::Int && selType.ik == IK::U64;
  // The selector is stored once in a temporary slot, and every label test reloads it from there.
  const int slot = AllocSlot(0);
  EmitLoad(*sel);
  EmitOp16(OpStoreL, slot);
  std::vector<size_t> toEnd;
  std::vector<std::pair<int64_t, int64_t>> seen;
  auto label = [&]() -> int64_t {
    ExprP e = Expression();
    if (!e->IsConst()) ErrorAt(e->line, e->col, "Constant expression expected");
    // A label must be a constant of the selector's kind: an integer for an integer, a Boolean for
    // a Boolean, a Char for a Char.
    const bool ok = (selType.kind == TK::Int && e->type.kind == TK::Int) ||
                    (selType.kind == TK::Bool && e->type.kind == TK::Bool) ||
                    (selType.kind == TK::Char && (e->type.kind == TK::Char));
    if (!ok) Mismatch(*e, selType);
    return e->cval.i;
  };
  while (Cur().kind != Tok::KwElse && Cur().kind != Tok::KwEnd) {
    std::vector<size_t> toBody;
    for (;;) {
      const Token lt = Cur();
      const int64_t lo = label();
      int64_t hi = lo;
      if (Cur().kind == Tok::DotDot) {
        Next();
        hi = label();
      }
      for (const auto& r : seen)
        if (!(hi < r.first || lo > r.second)) ErrorAt(lt, "Duplicate case label");
      seen.push_back({lo, hi});
      EmitOp16(OpLoadL, slot);
      EmitInt(lo);
      if (lo == hi) {
        Emit(OpEqI);
        toBody.push_back(EmitJump(OpJnz));
      } else {
        Emit(u64 ? OpGeU : OpGeI);
        const size_t skip = EmitJump(OpJz);
        EmitOp16(OpLoadL, slot);
        EmitInt(hi);
        Emit(u64 ? OpLeU : OpLeI);
        toBody.push_back(EmitJump(OpJnz));
        Patch(skip, Here());
      }
      if (Cur().kind != Tok::Comma) break;
      Next();
    }
    Expect(Tok::Colon);
    // When no label of this branch matched, control jumps over the body to the next branch's
    // tests; a matched body then jumps to the common end.
    const size_t toNext = EmitJump(OpJmp);
    for (size_t at : toBody) Patch(at, Here());
    Statement();
    toEnd.push_back(EmitJump(OpJmp));
    Patch(toNext, Here());
    if (Cur().kind != Tok::Semicolon) break;
    Next();
  }
  if (Cur().kind == Tok::KwElse) {
    Next();
    // The else part may hold a whole statement list, run when no branch matched.
    StatementList(Tok::KwEnd);
  }
  Expect(Tok::KwEnd);
  for (size_t at : toEnd) Patch(at, Here());
}

}  // namespace vx::rules::compile_detail
