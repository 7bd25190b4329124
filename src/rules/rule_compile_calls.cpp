// Calls: arguments to rule routines and host functions, and calls of library routines that the
// library table's rows describe completely (the others have their hooks in rule_compile_hooks.cpp).
#include "rules/rule_compiler_impl.h"

namespace vx::rules::compile_detail {

// Arguments of a call: value arguments are converted, var arguments must be variables of the
// very type of the parameter.
void Compiler::Arguments(const Signature& sig, const Token& at, Expr* call) {
  std::vector<ExprP> args = ParenArgs();
  if (args.size() != sig.params.size()) ErrorAt(at, "Invalid number of parameters");
  for (size_t k = 0; k < args.size(); ++k) {
    const Param& p = sig.params[k];
    if (p.byRef) {
      CheckVarArgument(*args[k]);
      const Type& at2 = args[k]->type;
      const bool ok = SameType(at2, p.type) ||
                      (p.type.kind == TK::Array && p.type.open && at2.kind == TK::Array && SameType(*at2.elem, *p.type.elem));
      if (!ok) Mismatch(*args[k], p.type);
      call->byRef.push_back(1);
      call->kids.push_back(std::move(args[k]));
    } else {
      call->byRef.push_back(0);
      call->kids.push_back(Coerce(std::move(args[k]), p.type));
    }
  }
}

void Compiler::CheckVarArgument(const Expr& e) {
  if (!e.IsDesignator()) ErrorAt(e.line, e.col, "Variable expected");
  const Expr* base = &e;
  while (base->k == Expr::Elem) base = base->kids[0].get();
  if (base->k != Expr::Var) ErrorAt(e.line, e.col, "Variable expected");
  if (loopVars_.contains(base->sym))
    ErrorAt(e.line, e.col, QStringLiteral("Illegal assignment to for-loop variable '%1'").arg(base->sym->display));
}

ExprP Compiler::CallRoutine(int index, const Token& t) {
  const RoutineInfo& r = routines_[static_cast<size_t>(index)];
  auto e = NewExpr(Expr::Call, r.sig.isFunction ? r.sig.result : Type(), t.line, t.col);
  e->index = r.func;
  Arguments(r.sig, t, e.get());
  return Grown(std::move(e));
}

ExprP Compiler::CallHostFn(int binding, const Token& t) {
  const auto& entry = bindings_->Entries()[static_cast<size_t>(binding)];
  auto e = NewExpr(Expr::CallHost, entry.sig.isFunction ? entry.sig.result : Type(), t.line, t.col);
  Arguments(entry.sig, t, e.get());
  auto it = hostMap_.find(binding);
  if (it == hostMap_.end()) {
    HostRef h;
    h.signature = entry.canonical;
    for (const Param& p : entry.sig.params) h.paramIsRef.push_back(p.byRef ? 1 : 0);
    h.hasResult = entry.sig.isFunction;
    prog_.hosts.push_back(h);
    it = hostMap_.insert(binding, static_cast<int>(prog_.hosts.size() - 1));
  }
  e->index = it.value();
  return Grown(std::move(e));
}

std::vector<ExprP> Compiler::ParenArgs() {
  std::vector<ExprP> args;
  if (Cur().kind == Tok::LParen) {
    Next();
    if (Cur().kind != Tok::RParen) {
      for (;;) {
        args.push_back(Expression());
        if (Cur().kind != Tok::Comma) break;
        Next();
      }
    }
    Expect(Tok::RParen);
  }
  return args;
}

std::vector<ExprP> Compiler::IntrinsicArgs(const Token& at, size_t minArgs, size_t maxArgs) {
  std::vector<ExprP> args = ParenArgs();
  if (args.size() < minArgs || args.size() > maxArgs) ErrorAt(at, "Invalid number of parameters");
  return args;
}

ExprP Compiler::BuiltinCall(uint16_t id, const Type& t, std::vector<ExprP> args, const Token& at) {
  const LibraryCost cost = kLibrary[id].cost;
  bool allConst = cost != LibraryCost::Clock;
  for (auto& a : args) allConst = allConst && a->IsConst();
  // A long string made from a short call is left to the run, where the budget pays for it.
  if (cost == LibraryCost::Chars && args.size() == 2 && args[1]->IsConst() && args[1]->cval.i > kMaxFoldedString)
    allConst = false;
  if (allConst) {
    std::vector<Value> vals;
    for (auto& a : args) vals.push_back(a->cval);
    Value r;
    QString err;
    if (!CallBuiltin(id, vals.data(), static_cast<int>(vals.size()), r, &err) &&
        r.s.size() <= kMaxFoldedString && KeepFolded(r))
      return ConstExpr(t, r, at.line, at.col);
    // A constant argument that fails at run time is left to fail there, with its position.
  }
  auto e = NewExpr(Expr::CallBuiltin, t, at.line, at.col);
  e->index = id;
  e->kids = std::move(args);
  return Grown(std::move(e));
}

// ---- calls compiled from the library table's rows alone

// The type a kind of the library table stands for (see rule_library.h).
Type Compiler::KindType(char kind) {
  switch (kind) {
    case 's': return TStr();
    case 'c': return TChar();
    case 'b': return TBool();
    case 'd': return TDouble();
    case 'e': return MakeReal(false, "Extended");
    case 't': return MakeReal(false, "TDateTime");
    case 'l': return TLongint();
    case 'I': return MakeInt(IK::S32, "Integer");
    case 'w': return MakeInt(IK::U16, "Word");
    case 'y': return MakeInt(IK::U8, "Byte");
    case 'k': return MakeInt(IK::S32, "TColor");
    case 'f': return MakeInt(IK::S32, "TFloatFormat");
    case 'q': return TQWord();
    default: return TInt64();  // 'i', and 'n' where a message names the type
  }
}

// Whether an argument of type t is taken by a parameter of this kind without a conversion.
bool Compiler::TakesAsItIs(char kind, const Type& t) {
  switch (kind) {
    case 'q': return t.kind == TK::Int && t.ik == IK::U64;
    case 'n': case 'i': case 'l': case 'I': case 'w': case 'y': case 'k': case 'f': return t.kind == TK::Int;
    case 'd': case 'e': case 't': return t.kind == TK::Real;
    case 's': return t.kind == TK::Str;
    case 'c': return t.kind == TK::Char;
    case 'b': return t.kind == TK::Bool;
    default: return false;
  }
}

// The argument for a parameter of this kind: an integer of any kind as it is, else converted.
ExprP Compiler::LibraryArgument(char kind, ExprP e) {
  if (kind == 'n' || kind == 'q') {
    if (e->type.kind != TK::Int) Mismatch(*e, TInt64());
    return e;
  }
  return Need(std::move(e), KindType(kind));
}

Type Compiler::LibraryResult(char kind, const std::vector<ExprP>& args) {
  if (kind != 'n') return KindType(kind);
  bool allQWord = !args.empty();
  for (const auto& a : args) allQWord = allQWord && a->type.kind == TK::Int && a->type.ik == IK::U64;
  return allQWord ? TQWord() : TInt64();
}

// Of the rows sharing a name, the one whose parameters take the arguments as they are, the more
// QWord parameters the better ("Min" of two QWords is unsigned); when none does, the last row,
// whose parameters then convert the arguments (or say which type they expected).
uint16_t Compiler::Overload(const LibraryName& n, const std::vector<ExprP>& args) {
  uint16_t best = n.rows.back();
  int bestScore = 0;
  for (uint16_t id : n.rows) {
    const std::string_view params = kLibrary[id].params;
    if (params.size() != args.size()) continue;
    int score = 1;
    for (size_t k = 0; k < args.size() && score; ++k) {
      if (!TakesAsItIs(params[k], args[k]->type)) score = 0;
      else if (params[k] == 'q') ++score;
    }
    if (score > bestScore) {
      best = id;
      bestScore = score;
    }
  }
  return best;
}

ExprP Compiler::PlainCall(const LibraryName& n, const Token& at, bool) {
  const BuiltinInfo& first = kLibrary[n.rows.front()];
  std::vector<ExprP> a = IntrinsicArgs(at, first.minArgs, first.maxArgs);
  const uint16_t id = Overload(n, a);
  const BuiltinInfo& row = kLibrary[id];
  for (size_t k = 0; k < a.size(); ++k) a[k] = LibraryArgument(row.params[k], std::move(a[k]));
  const Type result = LibraryResult(row.result, a);
  return BuiltinCall(id, result, std::move(a), at);
}

ExprP Compiler::InternalCall(const LibraryName&, const Token& at, bool) { ErrorAt(at, "Syntax error"); }

ExprP Compiler::OrdinalBound(const Type& t, bool high, const Token& at) {
  int64_t v = 0;
  if (t.kind == TK::Bool) v = high ? 1 : 0;
  else if (t.kind == TK::Char) v = high ? 0xFFFF : 0;
  else if (t.kind == TK::Int) {
    switch (t.ik) {
      case IK::U8: v = high ? 0xFF : 0; break;
      case IK::S8: v = high ? 127 : -128; break;
      case IK::U16: v = high ? 0xFFFF : 0; break;
      case IK::S16: v = high ? 32767 : -32768; break;
      case IK::U32: v = high ? 0xFFFFFFFFll : 0; break;
      case IK::S32: v = high ? 0x7FFFFFFF : -0x80000000ll; break;
      case IK::S64: v = high ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min(); break;
      case IK::U64: v = high ? -1 : 0; break;
    }
  } else if (t.kind == TK::Array && t.Count() >= 0) {
    v = high ? t.hi : t.lo;
    return ConstExpr(TInt64(), Value::Int(v), at.line, at.col);
  } else {
    ErrorAt(at, "Ordinal type expected");
  }
  return ConstExpr(t, Value::Int(v), at.line, at.col);
}

ExprP Compiler::ArrayLength(ExprP arr, const Token& at, bool high) {
  if (arr->type.Count() >= 0) {
    const int64_t n = arr->type.Count();
    return ConstExpr(TInt64(), Value::Int(high ? arr->type.hi : n), at.line, at.col);
  }
  if (!arr->IsDesignator()) ErrorAt(arr->line, arr->col, "Variable expected");
  auto e = NewExpr(Expr::ArrLen, TInt64(), at.line, at.col);
  e->kids.push_back(std::move(arr));
  e = Grown(std::move(e));
  if (!high) return e;
  return Binary(OpSubI, std::move(e), ConstExpr(TInt64(), Value::Int(1), at.line, at.col), TInt64(), at.line,
                at.col);
}

}  // namespace vx::rules::compile_detail
