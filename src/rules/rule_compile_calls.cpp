// Calls: arguments to rule routines and host functions, and the intrinsics (standard routines
// the compiler resolves itself), whether used as expressions or as statements.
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

ExprP Compiler::Builtin(uint16_t id, const Type& t, std::vector<ExprP> args, const Token& at) {
  bool allConst = id != BiNow && id != BiDate && id != BiTime;
  for (auto& a : args) allConst = allConst && a->IsConst();
  // A long string made from a short call is left to the run, where the budget pays for it.
  if ((id == BiStringOfChar || id == BiStrSetLength) && args.size() == 2 && args[1]->IsConst() &&
      args[1]->cval.i > kMaxFoldedString)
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

ExprP Compiler::CallIntrinsic(Intrinsic id, const Token& at, bool asExpression) {
  auto noValue = [&]() {
    if (asExpression) ErrorAt(at, "Type mismatch: procedure used in an expression");
  };
  switch (id) {
    case InIntToStr: {
      auto a = IntrinsicArgs(at, 1, 1);
      if (a[0]->type.kind != TK::Int) Mismatch(*a[0], TInt64());
      const uint16_t b = a[0]->type.ik == IK::U64 ? BiIntToStrU : BiIntToStr;
      return Builtin(b, TStr(), std::move(a), at);
    }
    case InIntToHex: {
      auto a = IntrinsicArgs(at, 2, 2);
      if (a[0]->type.kind != TK::Int) Mismatch(*a[0], TInt64());
      const int bits = IntBits(a[0]->type.ik) == 64 ? 64 : 32;
      a[1] = Need(std::move(a[1]), TLongint());
      a.push_back(ConstExpr(TInt64(), Value::Int(bits), at.line, at.col));
      return Builtin(BiIntToHex, TStr(), std::move(a), at);
    }
    case InStrToInt: {
      auto a = IntrinsicArgs(at, 1, 1);
      a[0] = Need(std::move(a[0]), TStr());
      return Builtin(BiStrToInt, MakeInt(IK::S32, "Integer"), std::move(a), at);
    }
    case InStrToIntDef: {
      auto a = IntrinsicArgs(at, 2, 2);
      a[0] = Need(std::move(a[0]), TStr());
      a[1] = Need(std::move(a[1]), MakeInt(IK::S32, "Integer"));
      return Builtin(BiStrToIntDef, MakeInt(IK::S32, "Integer"), std::move(a), at);
    }
    case InFloatToStr: {
      auto a = IntrinsicArgs(at, 1, 1);
      // A Single shows no more digits than it holds, as its display by SET_VALUE_F32 does.
      const bool single = a[0]->type.kind == TK::Real && a[0]->type.single;
      a[0] = Need(std::move(a[0]), TDouble());
      if (single) a.push_back(ConstExpr(TInt64(), Value::Int(7), at.line, at.col));
      return Builtin(BiFloatToStr, TStr(), std::move(a), at);
    }
    case InStrToFloat: {
      auto a = IntrinsicArgs(at, 1, 1);
      a[0] = Need(std::move(a[0]), TStr());
      return Builtin(BiStrToFloat, MakeReal(false, "Extended"), std::move(a), at);
    }
    case InFormat: return FormatCall(at);
    case InLength: {
      auto a = IntrinsicArgs(at, 1, 1);
      if (a[0]->type.kind == TK::Array) return ArrayLength(std::move(a[0]), at, false);
      a[0] = Need(std::move(a[0]), TStr());
      return Builtin(BiLength, TInt64(), std::move(a), at);
    }
    case InHigh:
    case InLow: {
      // High and Low of an array, or of an ordinal type named directly.
      if (Cur().kind == Tok::LParen && Peek().kind == Tok::Ident && Peek(2).kind == Tok::RParen) {
        Sym* s = Lookup(Peek().upper);
        if (s && s->k == Sym::TypeName) {
          Next();
          Next();
          Next();
          return OrdinalBound(s->type, id == InHigh, at);
        }
      }
      auto a = IntrinsicArgs(at, 1, 1);
      if (a[0]->type.kind == TK::Array) {
        if (id == InLow) return ConstExpr(TInt64(), Value::Int(a[0]->type.lo), at.line, at.col);
        return ArrayLength(std::move(a[0]), at, true);
      }
      if (IsOrdinal(a[0]->type)) return OrdinalBound(a[0]->type, id == InHigh, at);
      Mismatch(*a[0], MakeArray(TInt64(), 0, 0, true));
    }
    case InCopy: {
      auto a = IntrinsicArgs(at, 3, 3);
      a[0] = Need(std::move(a[0]), TStr());
      a[1] = Need(std::move(a[1]), TInt64());
      a[2] = Need(std::move(a[2]), TInt64());
      return Builtin(BiCopy, TStr(), std::move(a), at);
    }
    case InPos: {
      auto a = IntrinsicArgs(at, 2, 2);
      a[0] = Need(std::move(a[0]), TStr());
      a[1] = Need(std::move(a[1]), TStr());
      return Builtin(BiPos, TInt64(), std::move(a), at);
    }
    case InUpperCase: case InLowerCase: case InTrim: {
      auto a = IntrinsicArgs(at, 1, 1);
      a[0] = Need(std::move(a[0]), TStr());
      return Builtin(id == InUpperCase ? BiUpperCase : id == InLowerCase ? BiLowerCase : BiTrim, TStr(),
                     std::move(a), at);
    }
    case InAbs: case InSqr: {
      auto a = IntrinsicArgs(at, 1, 1);
      if (a[0]->type.kind == TK::Int) {
        const Type t = a[0]->type.ik == IK::U64 ? TQWord() : TInt64();
        return Builtin(id == InAbs ? BiAbsI : BiSqrI, t, std::move(a), at);
      }
      a[0] = Need(std::move(a[0]), TDouble());
      return Builtin(id == InAbs ? BiAbsR : BiSqrR, TDouble(), std::move(a), at);
    }
    case InRound: case InTrunc: {
      auto a = IntrinsicArgs(at, 1, 1);
      a[0] = Need(std::move(a[0]), TDouble());
      return Builtin(id == InRound ? BiRound : BiTrunc, TInt64(), std::move(a), at);
    }
    case InFrac: case InInt: case InSqrt: {
      auto a = IntrinsicArgs(at, 1, 1);
      a[0] = Need(std::move(a[0]), TDouble());
      return Builtin(id == InFrac ? BiFrac : id == InInt ? BiInt : BiSqrt, TDouble(), std::move(a), at);
    }
    case InMin: case InMax: {
      auto a = IntrinsicArgs(at, 2, 2);
      if (a[0]->type.kind == TK::Int && a[1]->type.kind == TK::Int) {
        const bool u = a[0]->type.ik == IK::U64 && a[1]->type.ik == IK::U64;
        const uint16_t b = id == InMin ? (u ? BiMinU : BiMinI) : (u ? BiMaxU : BiMaxI);
        return Builtin(b, u ? TQWord() : TInt64(), std::move(a), at);
      }
      a[0] = Need(std::move(a[0]), TDouble());
      a[1] = Need(std::move(a[1]), TDouble());
      return Builtin(id == InMin ? BiMinR : BiMaxR, TDouble(), std::move(a), at);
    }
    case InOrd: {
      auto a = IntrinsicArgs(at, 1, 1);
      if (!IsOrdinal(a[0]->type)) Mismatch(*a[0], TInt64());
      if (a[0]->type.kind == TK::Int) return std::move(a[0]);
      return Retype(std::move(a[0]), TInt64());
    }
    case InChr: {
      auto a = IntrinsicArgs(at, 1, 1);
      a[0] = Need(std::move(a[0]), TInt64());
      return Builtin(BiChr, TChar(), std::move(a), at);
    }
    case InOdd: {
      auto a = IntrinsicArgs(at, 1, 1);
      if (a[0]->type.kind != TK::Int) Mismatch(*a[0], TInt64());
      return Builtin(BiOdd, TBool(), std::move(a), at);
    }
    case InHi: case InLo: {
      auto a = IntrinsicArgs(at, 1, 1);
      if (a[0]->type.kind != TK::Int) Mismatch(*a[0], TInt64());
      int bits = IntBits(a[0]->type.ik);
      // A constant has the smallest type that holds it, as in Free Pascal: Hi($ABCD) is $AB.
      if (a[0]->IsConst() && a[0]->cval.i >= 0 && a[0]->type.ik != IK::U64)
        bits = a[0]->cval.i <= 0xFF ? 8 : a[0]->cval.i <= 0xFFFF ? 16 : a[0]->cval.i <= 0xFFFFFFFFll ? 32 : 64;
      const Type rt = bits == 8 ? MakeInt(IK::U8, "Byte") : bits == 16 ? MakeInt(IK::U8, "Byte")
                      : bits == 32 ? MakeInt(IK::U16, "Word") : MakeInt(IK::U32, "Cardinal");
      a.push_back(ConstExpr(TInt64(), Value::Int(bits), at.line, at.col));
      return Builtin(id == InHi ? BiHi : BiLo, rt, std::move(a), at);
    }
    case InNow: case InDate: case InTime: {
      auto a = IntrinsicArgs(at, 0, 0);
      return Builtin(id == InNow ? BiNow : id == InDate ? BiDate : BiTime, MakeReal(false, "TDateTime"),
                     std::move(a), at);
    }
    case InFormatDateTime: {
      auto a = IntrinsicArgs(at, 2, 2);
      a[0] = Need(std::move(a[0]), TStr());
      a[1] = Need(std::move(a[1]), TDouble());
      return Builtin(BiFormatDateTime, TStr(), std::move(a), at);
    }
    case InDateToStr: case InTimeToStr: {
      auto a = IntrinsicArgs(at, 1, 1);
      a[0] = Need(std::move(a[0]), TDouble());
      return Builtin(id == InDateToStr ? BiDateToStr : BiTimeToStr, TStr(), std::move(a), at);
    }
    case InHourOf: case InMinuteOf: case InSecondOf: case InDayOfWeek: {
      auto a = IntrinsicArgs(at, 1, 1);
      a[0] = Need(std::move(a[0]), TDouble());
      const uint16_t b = id == InHourOf ? BiHourOf : id == InMinuteOf ? BiMinuteOf
                       : id == InSecondOf ? BiSecondOf : BiDayOfWeek;
      return Builtin(b, id == InDayOfWeek ? MakeInt(IK::S32, "Integer") : MakeInt(IK::U16, "Word"),
                     std::move(a), at);
    }
    case InRGBToColor: {
      auto a = IntrinsicArgs(at, 3, 3);
      for (auto& x : a) x = Need(std::move(x), MakeInt(IK::U8, "Byte"));
      return Builtin(BiRGBToColor, MakeInt(IK::S32, "TColor"), std::move(a), at);
    }
    case InFloor: case InCeil: {
      auto a = IntrinsicArgs(at, 1, 1);
      a[0] = Need(std::move(a[0]), TDouble());
      return Builtin(id == InFloor ? BiFloor : BiCeil, MakeInt(IK::S32, "Integer"), std::move(a), at);
    }
    case InPower: {
      auto a = IntrinsicArgs(at, 2, 2);
      for (auto& x : a) x = Need(std::move(x), TDouble());
      return Builtin(BiPower, TDouble(), std::move(a), at);
    }
    case InExp: case InLn: case InSin: case InCos: {
      auto a = IntrinsicArgs(at, 1, 1);
      a[0] = Need(std::move(a[0]), TDouble());
      const uint16_t b = id == InExp ? BiExp : id == InLn ? BiLn : id == InSin ? BiSin : BiCos;
      return Builtin(b, TDouble(), std::move(a), at);
    }
    case InPi:
      IntrinsicArgs(at, 0, 0);
      return ConstExpr(TDouble(), Value::Real(3.141592653589793238), at.line, at.col);
    case InFormatFloat: {
      auto a = IntrinsicArgs(at, 2, 2);
      a[0] = Need(std::move(a[0]), TStr());
      a[1] = Need(std::move(a[1]), TDouble());
      return Builtin(BiFormatFloat, TStr(), std::move(a), at);
    }
    case InFloatToStrF: {
      auto a = IntrinsicArgs(at, 4, 4);
      a[0] = Need(std::move(a[0]), TDouble());
      a[1] = Need(std::move(a[1]), MakeInt(IK::S32, "TFloatFormat"));
      a[2] = Need(std::move(a[2]), MakeInt(IK::S32, "Integer"));
      a[3] = Need(std::move(a[3]), MakeInt(IK::S32, "Integer"));
      return Builtin(BiFloatToStrF, TStr(), std::move(a), at);
    }
    case InBoolToStr: {
      // BoolToStr(b), BoolToStr(b, UseBoolStrs), BoolToStr(b, TrueS, FalseS).
      auto a = IntrinsicArgs(at, 1, 3);
      a[0] = Need(std::move(a[0]), TBool());
      if (a.size() == 2) a[1] = Need(std::move(a[1]), TBool());
      if (a.size() == 3) {
        a[1] = Need(std::move(a[1]), TStr());
        a[2] = Need(std::move(a[2]), TStr());
      }
      return Builtin(BiBoolToStr, TStr(), std::move(a), at);
    }
    case InSucc: case InPred: return SuccPred(id, at);
    case InTrimLeft: case InTrimRight: {
      auto a = IntrinsicArgs(at, 1, 1);
      a[0] = Need(std::move(a[0]), TStr());
      return Builtin(id == InTrimLeft ? BiTrimLeft : BiTrimRight, TStr(), std::move(a), at);
    }
    case InStringOfChar: {
      auto a = IntrinsicArgs(at, 2, 2);
      a[0] = Need(std::move(a[0]), TChar());
      a[1] = Need(std::move(a[1]), TInt64());
      return Builtin(BiStringOfChar, TStr(), std::move(a), at);
    }
    case InStringReplace: {
      auto a = IntrinsicArgs(at, 4, 4);
      for (size_t k = 0; k < 3; ++k) a[k] = Need(std::move(a[k]), TStr());
      // The flags are a set constructor of rfReplaceAll and rfIgnoreCase, folded to a mask.
      int64_t mask = 0;
      bool ok = a[3]->k == Expr::ArrayLit;
      for (size_t k = 0; ok && k < a[3]->kids.size(); ++k) {
        const Expr& f = *a[3]->kids[k];
        ok = f.IsConst() && f.type.kind == TK::Int && f.type.name == "TReplaceFlag";
        if (ok) mask |= f.cval.i;
      }
      if (!ok) Mismatch(*a[3], MakeInt(IK::S32, "TReplaceFlags"));
      a[3] = ConstExpr(TInt64(), Value::Int(mask), a[3]->line, a[3]->col);
      return Builtin(BiStringReplace, TStr(), std::move(a), at);
    }
    case InLeftStr: case InRightStr: {
      auto a = IntrinsicArgs(at, 2, 2);
      a[0] = Need(std::move(a[0]), TStr());
      a[1] = Need(std::move(a[1]), TInt64());
      return Builtin(id == InLeftStr ? BiLeftStr : BiRightStr, TStr(), std::move(a), at);
    }
    case InSameText: case InCompareText: {
      auto a = IntrinsicArgs(at, 2, 2);
      a[0] = Need(std::move(a[0]), TStr());
      a[1] = Need(std::move(a[1]), TStr());
      if (id == InSameText) return Builtin(BiSameText, TBool(), std::move(a), at);
      return Builtin(BiCompareText, MakeInt(IK::S32, "Integer"), std::move(a), at);
    }
    case InStrToInt64: {
      auto a = IntrinsicArgs(at, 1, 1);
      a[0] = Need(std::move(a[0]), TStr());
      return Builtin(BiStrToInt64, TInt64(), std::move(a), at);
    }
    case InStrToFloatDef: {
      auto a = IntrinsicArgs(at, 2, 2);
      a[0] = Need(std::move(a[0]), TStr());
      a[1] = Need(std::move(a[1]), TDouble());
      return Builtin(BiStrToFloatDef, MakeReal(false, "Extended"), std::move(a), at);
    }
    case InEncodeDate: {
      auto a = IntrinsicArgs(at, 3, 3);
      for (auto& x : a) x = Need(std::move(x), MakeInt(IK::U16, "Word"));
      return Builtin(BiEncodeDate, MakeReal(false, "TDateTime"), std::move(a), at);
    }
    case InDateTimeToStr: {
      auto a = IntrinsicArgs(at, 1, 1);
      a[0] = Need(std::move(a[0]), TDouble());
      return Builtin(BiDateTimeToStr, TStr(), std::move(a), at);
    }
    case InInc: case InDec: case InDelete: case InInsert: case InBreak: case InContinue: case InExit:
    case InDecodeTime: case InDecodeDate: case InSetLength:
      noValue();
      ErrorAt(at, "Syntax error");
  }
  ErrorAt(at, "Syntax error");
}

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

ExprP Compiler::FormatCall(const Token& at) {
  Expect(Tok::LParen);
  ExprP fmt = Need(Expression(), TStr());
  Expect(Tok::Comma);
  const Token lb = Cur();
  Expect(Tok::LBracket);
  std::vector<ExprP> args;
  args.push_back(std::move(fmt));
  if (Cur().kind != Tok::RBracket) {
    for (;;) {
      ExprP a = Expression();
      uint8_t tag;
      switch (a->type.kind) {
        case TK::Int:
          tag = a->type.ik == IK::U64 ? FtUInt : a->type.ik == IK::S64 ? FtInt64 : FtInt;
          break;
        case TK::Real: tag = FtReal; break;
        case TK::Str: tag = FtStr; break;
        case TK::Char: tag = FtChar; break;
        case TK::Bool: tag = FtBool; break;
        default: Mismatch(*a, TStr());
      }
      args.push_back(ConstExpr(TInt64(), Value::Int(tag), a->line, a->col));
      args.push_back(std::move(a));
      if (args.size() > 250) ErrorAt(lb, "Too many parameters");
      if (Cur().kind != Tok::Comma) break;
      Next();
    }
  }
  Expect(Tok::RBracket);
  Expect(Tok::RParen);
  return Builtin(BiFormat, TStr(), std::move(args), at);
}

// Succ and Pred keep the type of their argument (and wrap within it, as without range checks).
ExprP Compiler::SuccPred(Intrinsic id, const Token& at) {
  auto a = IntrinsicArgs(at, 1, 1);
  const Type t = a[0]->type;
  if (!IsOrdinal(t)) Mismatch(*a[0], TInt64());
  const uint8_t op = id == InSucc ? OpAddI : OpSubI;
  ExprP one = ConstExpr(TInt64(), Value::Int(1), at.line, at.col);
  ExprP r = Binary(op, Retype(std::move(a[0]), TInt64()), std::move(one), TInt64(), at.line, at.col);
  if (t.kind == TK::Bool) {
    ExprP zero = ConstExpr(TInt64(), Value::Int(0), at.line, at.col);
    return Binary(OpNeI, std::move(r), std::move(zero), TBool(), at.line, at.col);
  }
  const uint8_t trunc = t.kind == TK::Char ? static_cast<uint8_t>(TrU16) : TruncFor(t.ik);
  if (trunc) return Narrowed(std::move(r), trunc, t);
  return Retype(std::move(r), t);
}

// DecodeTime(t, h, m, s, ms) and DecodeDate(t, y, m, d): t is evaluated once, into a temporary,
// and each Word variable gets its field.
void Compiler::DecodeDateTime(Intrinsic id, const Token& at) {
  const size_t n = id == InDecodeTime ? 5 : 4;
  auto a = IntrinsicArgs(at, n, n);
  const Type word = MakeInt(IK::U16, "Word");
  for (size_t k = 1; k < n; ++k) {
    CheckVarArgument(*a[k]);
    if (!SameType(a[k]->type, word)) Mismatch(*a[k], word);
  }
  ExprP t = Need(std::move(a[0]), TDouble());
  const int tmp = AllocSlot(0);
  EmitLoad(*t);
  EmitOp16(OpStoreL, tmp);
  for (size_t k = 1; k < n; ++k) {
    const int part = id == InDecodeTime ? DpHour + static_cast<int>(k) - 1 : DpYear + static_cast<int>(k) - 1;
    EmitRef(*a[k]);
    EmitOp16(OpLoadL, tmp);
    EmitInt(part);
    Emit(OpCallBuiltin);
    Emit16(BiDateTimePart);
    Emit8(2);
    Emit(OpStoreRef);
  }
}

// SetLength of a dynamic array (new elements are zero) or of a string (new characters #0).
void Compiler::SetLengthStatement(const Token& at) {
  auto a = IntrinsicArgs(at, 2, 2);
  CheckVarArgument(*a[0]);
  const Type& t = a[0]->type;
  ExprP n = Need(std::move(a[1]), TInt64());
  if (t.kind == TK::Array && t.dyn) {
    EmitRef(*a[0]);
    EmitLoad(*n);
    Emit(OpSetLen);
    return;
  }
  if (t.kind != TK::Str) Mismatch(*a[0], MakeDynArray(TInt64()));
  EmitRef(*a[0]);
  EmitLoad(*a[0]);
  EmitLoad(*n);
  Emit(OpCallBuiltin);
  Emit16(BiStrSetLength);
  Emit8(2);
  Emit(OpStoreRef);
}

void Compiler::IntrinsicStatement(Intrinsic id, const Token& t) {
  switch (id) {
    case InDecodeTime:
    case InDecodeDate:
      DecodeDateTime(id, t);
      return;
    case InSetLength:
      SetLengthStatement(t);
      return;
    case InBreak:
    case InContinue:
      if (loops_.empty()) ErrorAt(t, QStringLiteral("%1 not allowed outside a loop").arg(t.upper));
      (id == InBreak ? loops_.back().breaks : loops_.back().continues).push_back(EmitJump(OpJmp));
      return;
    case InExit:
      if (Cur().kind == Tok::LParen) {
        Next();
        if (Cur().kind != Tok::RParen) {
          if (!resultSym_) ErrorAt(Cur(), "Procedures cannot return a value");
          ExprP v = Coerce(Expression(), resultSym_->type);
          ExprP target = VarExpr(resultSym_, t);
          StoreInto(*target, *v);
        }
        Expect(Tok::RParen);
      }
      Emit(OpRet);
      return;
    case InInc:
    case InDec: {
      auto a = IntrinsicArgs(t, 1, 2);
      CheckVarArgument(*a[0]);
      const Type ty = a[0]->type;
      if (ty.kind != TK::Int && ty.kind != TK::Char) Mismatch(*a[0], TInt64());
      ExprP step = a.size() > 1 ? Need(std::move(a[1]), TInt64()) : ConstExpr(TInt64(), Value::Int(1), t.line, t.col);
      EmitRef(*a[0]);
      EmitLoad(*a[0]);
      EmitLoad(*step);
      Emit(id == InInc ? OpAddI : OpSubI);
      const uint8_t tr = ty.kind == TK::Char ? static_cast<uint8_t>(TrU16) : TruncFor(ty.ik);
      if (tr) {
        Emit(OpTrunc);
        Emit8(tr);
      }
      Emit(OpStoreRef);
      return;
    }
    case InDelete: {
      auto a = IntrinsicArgs(t, 3, 3);
      CheckVarArgument(*a[0]);
      if (a[0]->type.kind != TK::Str) Mismatch(*a[0], TStr());
      ExprP i = Need(std::move(a[1]), TInt64());
      ExprP n = Need(std::move(a[2]), TInt64());
      EmitRef(*a[0]);
      EmitLoad(*a[0]);
      EmitLoad(*i);
      EmitLoad(*n);
      Emit(OpCallBuiltin);
      Emit16(BiDelete);
      Emit8(3);
      Emit(OpStoreRef);
      return;
    }
    case InInsert: {
      auto a = IntrinsicArgs(t, 3, 3);
      ExprP src = Need(std::move(a[0]), TStr());
      CheckVarArgument(*a[1]);
      if (a[1]->type.kind != TK::Str) Mismatch(*a[1], TStr());
      ExprP i = Need(std::move(a[2]), TInt64());
      EmitRef(*a[1]);
      EmitLoad(*src);
      EmitLoad(*a[1]);
      EmitLoad(*i);
      Emit(OpCallBuiltin);
      Emit16(BiInsert);
      Emit8(3);
      Emit(OpStoreRef);
      return;
    }
    default: {
      ExprP e = CallIntrinsic(id, t, false);
      EmitLoad(*e);
      Emit(OpPop);
      return;
    }
  }
}

}  // namespace vx::rules::compile_detail
