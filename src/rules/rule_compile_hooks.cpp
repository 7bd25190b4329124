// Calls of the library routines that their table row cannot describe alone: hidden arguments
// (a type's width, Format's type tags), var parameters, overloads decided by more than the kinds,
// and the routines the compiler answers itself (High, Inc, Exit, ...). Each hook is named in the
// row of rule_library.h that it compiles; asStatement tells a statement from an expression.
#include "rules/rule_compiler_impl.h"

namespace vx::rules::compile_detail {

namespace {

bool Is(const LibraryName& n, const char* name) { return n.display == QLatin1String(name); }

}  // namespace

// Reports an error when a procedure-like routine is used where a value is expected; hooks that
// emit their own code and return nullptr call this first.
void Compiler::StatementOnly(const Token& at, bool asStatement) {
  if (!asStatement) ErrorAt(at, "Type mismatch: procedure used in an expression");
}

// IntToHex(value, digits) gets a hidden third argument, the value's width: 64 for a 64-bit integer
// and 32 for every narrower one, so an 8- or 16-bit value is formatted as 32 bits.
ExprP Compiler::IntToHexCall(const LibraryName&, const Token& at, bool) {
  auto a = IntrinsicArgs(at, 2, 2);
  if (a[0]->type.kind != TK::Int) Mismatch(*a[0], TInt64());
  const int bits = IntBits(a[0]->type.ik) == 64 ? 64 : 32;
  a[1] = Need(std::move(a[1]), TLongint());
  a.push_back(ConstExpr(TInt64(), Value::Int(bits), at.line, at.col));
  return BuiltinCall(BiIntToHex, TStr(), std::move(a), at);
}

// A Double argument gets no extra argument; a Single gets a trailing digit count of 7.
ExprP Compiler::FloatToStrCall(const LibraryName&, const Token& at, bool) {
  auto a = IntrinsicArgs(at, 1, 1);
  // A Single shows no more digits than it holds, as its display by SET_VALUE_F32 does.
  const bool single = a[0]->type.kind == TK::Real && a[0]->type.single;
  a[0] = Need(std::move(a[0]), TDouble());
  if (single) a.push_back(ConstExpr(TInt64(), Value::Int(7), at.line, at.col));
  return BuiltinCall(BiFloatToStr, TStr(), std::move(a), at);
}

// Format(fmt, [a, b, ...]) is parsed here rather than through IntrinsicArgs, because each element
// of the bracket list is preceded in the argument vector by a constant type tag that tells the
// builtin how to read it.
ExprP Compiler::FormatCall(const LibraryName&, const Token& at, bool) {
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
          // U64 and S64 get their own tags; every other integer width shares FtInt.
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
      // The vector holds the format plus two entries per element, so the 125th element makes it
      // 251 long and fails; at most 124 elements are accepted.
      if (args.size() > 250) ErrorAt(lb, "Too many parameters");
      if (Cur().kind != Tok::Comma) break;
      Next();
    }
  }
  Expect(Tok::RBracket);
  Expect(Tok::RParen);
  return BuiltinCall(BiFormat, TStr(), std::move(args), at);
}

ExprP Compiler::LengthCall(const LibraryName&, const Token& at, bool) {
  auto a = IntrinsicArgs(at, 1, 1);
  // Arrays are measured by ArrayLength instead of the string builtin; anything else must convert
  // to a string.
  if (a[0]->type.kind == TK::Array) return ArrayLength(std::move(a[0]), at, false);
  a[0] = Need(std::move(a[0]), TStr());
  return BuiltinCall(BiLength, TInt64(), std::move(a), at);
}

// Hi and Lo pass the operand's bit width as a hidden argument, and the result type is the
// half-width type: 16 and 8 bits give Byte, 32 gives Word, 64 gives Cardinal.
ExprP Compiler::HiLoCall(const LibraryName& n, const Token& at, bool) {
  auto a = IntrinsicArgs(at, 1, 1);
  if (a[0]->type.kind != TK::Int) Mismatch(*a[0], TInt64());
  int bits = IntBits(a[0]->type.ik);
  // A constant has the smallest type that holds it, as in Free Pascal: Hi($ABCD) is $AB.
  if (a[0]->IsConst() && a[0]->cval.i >= 0 && a[0]->type.ik != IK::U64)
    bits = a[0]->cval.i <= 0xFF ? 8 : a[0]->cval.i <= 0xFFFF ? 16 : a[0]->cval.i <= 0xFFFFFFFFll ? 32 : 64;
  const Type rt = bits == 8 ? MakeInt(IK::U8, "Byte") : bits == 16 ? MakeInt(IK::U8, "Byte")
                  : bits == 32 ? MakeInt(IK::U16, "Word") : MakeInt(IK::U32, "Cardinal");
  a.push_back(ConstExpr(TInt64(), Value::Int(bits), at.line, at.col));
  return BuiltinCall(n.rows.front(), rt, std::move(a), at);
}

// BoolToStr(b), BoolToStr(b, UseBoolStrs), BoolToStr(b, TrueS, FalseS).
ExprP Compiler::BoolToStrCall(const LibraryName&, const Token& at, bool) {
  auto a = IntrinsicArgs(at, 1, 3);
  a[0] = Need(std::move(a[0]), TBool());
  if (a.size() == 2) a[1] = Need(std::move(a[1]), TBool());
  if (a.size() == 3) {
    a[1] = Need(std::move(a[1]), TStr());
    a[2] = Need(std::move(a[2]), TStr());
  }
  return BuiltinCall(BiBoolToStr, TStr(), std::move(a), at);
}

// The first three arguments are the string, the old pattern and the new pattern; the fourth must
// be a literal set of flags.
ExprP Compiler::StringReplaceCall(const LibraryName&, const Token& at, bool) {
  auto a = IntrinsicArgs(at, 4, 4);
  for (size_t k = 0; k < 3; ++k) a[k] = Need(std::move(a[k]), TStr());
  // The flags are a set constructor of rfReplaceAll and rfIgnoreCase, folded to a mask.
  int64_t mask = 0;
  // Any element that is not a constant TReplaceFlag, or a fourth argument that is not a bracket
  // literal at all, is reported as a mismatch.
  bool ok = a[3]->k == Expr::ArrayLit;
  for (size_t k = 0; ok && k < a[3]->kids.size(); ++k) {
    const Expr& f = *a[3]->kids[k];
    ok = f.IsConst() && f.type.kind == TK::Int && f.type.name == "TReplaceFlag";
    if (ok) mask |= f.cval.i;
  }
  if (!ok) Mismatch(*a[3], MakeInt(IK::S32, "TReplaceFlags"));
  // The set literal is replaced by a single constant mask, so the builtin never sees the set.
  a[3] = ConstExpr(TInt64(), Value::Int(mask), a[3]->line, a[3]->col);
  return BuiltinCall(BiStringReplace, TStr(), std::move(a), at);
}

// Delete(var s, index, count): s := the routine's result.
ExprP Compiler::DeleteCall(const LibraryName&, const Token& at, bool asStatement) {
  StatementOnly(at, asStatement);
  auto a = IntrinsicArgs(at, 3, 3);
  CheckVarArgument(*a[0]);
  if (a[0]->type.kind != TK::Str) Mismatch(*a[0], TStr());
  ExprP i = Need(std::move(a[1]), TInt64());
  ExprP n = Need(std::move(a[2]), TInt64());
  // The reference to s is pushed before the operands, so it lies under the builtin's result when
  // OpStoreRef writes that result back into s.
  EmitRef(*a[0]);
  EmitLoad(*a[0]);
  EmitLoad(*i);
  EmitLoad(*n);
  EmitBuiltin(BiDelete, 3);
  Emit(OpStoreRef);
  return nullptr;
}

// Insert(source, var s, index): s := the routine's result.
ExprP Compiler::InsertCall(const LibraryName&, const Token& at, bool asStatement) {
  StatementOnly(at, asStatement);
  auto a = IntrinsicArgs(at, 3, 3);
  ExprP src = Need(std::move(a[0]), TStr());
  CheckVarArgument(*a[1]);
  if (a[1]->type.kind != TK::Str) Mismatch(*a[1], TStr());
  ExprP i = Need(std::move(a[2]), TInt64());
  // Same order as Delete: the reference first, then source, the current s and the index, and the
  // result stored through the reference.
  EmitRef(*a[1]);
  EmitLoad(*src);
  EmitLoad(*a[1]);
  EmitLoad(*i);
  EmitBuiltin(BiInsert, 3);
  Emit(OpStoreRef);
  return nullptr;
}

// High and Low of an array, or of an ordinal type named directly.
ExprP Compiler::HighLowCall(const LibraryName& n, const Token& at, bool) {
  const bool high = Is(n, "High");
  // Only the exact form "(Ident)" where Ident names a type is taken as a type argument; its three
  // tokens are consumed and the bound comes from the type. Any other form is parsed as an
  // expression.
  if (Cur().kind == Tok::LParen && Peek().kind == Tok::Ident && Peek(2).kind == Tok::RParen) {
    Sym* s = Lookup(Peek().upper);
    if (s && s->k == Sym::TypeName) {
      Next();
      Next();
      Next();
      return OrdinalBound(s->type, high, at);
    }
  }
  auto a = IntrinsicArgs(at, 1, 1);
  if (a[0]->type.kind == TK::Array) {
    // Low of an array is its declared lower bound, a compile-time constant; High goes through
    // ArrayLength.
    if (!high) return ConstExpr(TInt64(), Value::Int(a[0]->type.lo), at.line, at.col);
    return ArrayLength(std::move(a[0]), at, true);
  }
  if (IsOrdinal(a[0]->type)) return OrdinalBound(a[0]->type, high, at);
  Mismatch(*a[0], MakeArray(TInt64(), 0, 0, true));
}

ExprP Compiler::OrdCall(const LibraryName&, const Token& at, bool) {
  auto a = IntrinsicArgs(at, 1, 1);
  if (!IsOrdinal(a[0]->type)) Mismatch(*a[0], TInt64());
  // Integers are returned unchanged; Char, Bool and other ordinals are only retyped to Int64, with
  // no code emitted.
  if (a[0]->type.kind == TK::Int) return std::move(a[0]);
  return Retype(std::move(a[0]), TInt64());
}

// Succ and Pred keep the type of their argument (and wrap within it, as without range checks).
ExprP Compiler::SuccPredCall(const LibraryName& n, const Token& at, bool) {
  auto a = IntrinsicArgs(at, 1, 1);
  const Type t = a[0]->type;
  if (!IsOrdinal(t)) Mismatch(*a[0], TInt64());
  const uint8_t op = Is(n, "Succ") ? OpAddI : OpSubI;
  ExprP one = ConstExpr(TInt64(), Value::Int(1), at.line, at.col);
  // The argument is retyped to Int64 and 1 is added or subtracted there, then the sum is brought
  // back to the argument's type.
  ExprP r = Binary(op, Retype(std::move(a[0]), TInt64()), std::move(one), TInt64(), at.line, at.col);
  // A Boolean result is "sum <> 0": Succ(False) is 1, so True; Pred(True) is 0, so False;
  // Pred(False) is -1, so True.
  if (t.kind == TK::Bool) {
    ExprP zero = ConstExpr(TInt64(), Value::Int(0), at.line, at.col);
    return Binary(OpNeI, std::move(r), std::move(zero), TBool(), at.line, at.col);
  }
  // Char wraps within 16 bits; an integer type is truncated only when TruncFor gives it a nonzero
  // mode, and otherwise is just retyped.
  const uint8_t trunc = t.kind == TK::Char ? static_cast<uint8_t>(TrU16) : TruncFor(t.ik);
  if (trunc) return Narrowed(std::move(r), trunc, t);
  return Retype(std::move(r), t);
}

ExprP Compiler::IncDecCall(const LibraryName& n, const Token& t, bool asStatement) {
  StatementOnly(t, asStatement);
  auto a = IntrinsicArgs(t, 1, 2);
  CheckVarArgument(*a[0]);
  const Type ty = a[0]->type;
  if (ty.kind != TK::Int && ty.kind != TK::Char) Mismatch(*a[0], TInt64());
  // Without a second argument the step is the constant 1.
  ExprP step = a.size() > 1 ? Need(std::move(a[1]), TInt64()) : ConstExpr(TInt64(), Value::Int(1), t.line, t.col);
  EmitRef(*a[0]);
  EmitLoad(*a[0]);
  EmitLoad(*step);
  Emit(Is(n, "Inc") ? OpAddI : OpSubI);
  // After the add or subtract, a Char is truncated to 16 bits and a narrow integer to its own
  // width before it is stored.
  const uint8_t tr = ty.kind == TK::Char ? static_cast<uint8_t>(TrU16) : TruncFor(ty.ik);
  if (tr) {
    Emit(OpTrunc);
    Emit8(tr);
  }
  Emit(OpStoreRef);
  return nullptr;
}

ExprP Compiler::BreakContinueCall(const LibraryName& n, const Token& t, bool asStatement) {
  StatementOnly(t, asStatement);
  if (loops_.empty()) ErrorAt(t, QStringLiteral("%1 not allowed outside a loop").arg(t.upper));
  (Is(n, "Break") ? loops_.back().breaks : loops_.back().continues).push_back(EmitJump(OpJmp));
  return nullptr;
}

ExprP Compiler::ExitCall(const LibraryName&, const Token& t, bool asStatement) {
  StatementOnly(t, asStatement);
  if (Cur().kind == Tok::LParen) {
    Next();
    if (Cur().kind != Tok::RParen) {
      // A value inside the parentheses is only allowed in a function; it is coerced to the result
      // type and stored into the result before returning. "Exit()" with empty parentheses just
      // returns.
      if (!resultSym_) ErrorAt(Cur(), "Procedures cannot return a value");
      ExprP v = Coerce(Expression(), resultSym_->type);
      ExprP target = VarExpr(resultSym_, t);
      StoreInto(*target, *v);
    }
    Expect(Tok::RParen);
  }
  Emit(OpRet);
  return nullptr;
}

ExprP Compiler::PiCall(const LibraryName&, const Token& at, bool) {
  IntrinsicArgs(at, 0, 0);
  return ConstExpr(TDouble(), Value::Real(3.141592653589793238), at.line, at.col);
}

// SetLength of a dynamic array (new elements are zero) or of a string (new characters #0).
ExprP Compiler::SetLengthCall(const LibraryName&, const Token& at, bool asStatement) {
  StatementOnly(at, asStatement);
  auto a = IntrinsicArgs(at, 2, 2);
  CheckVarArgument(*a[0]);
  const Type& t = a[0]->type;
  ExprP n = Need(std::move(a[1]), TInt64());
  // A dynamic array is resized in place through its reference by OpSetLen, with nothing stored
  // back.
  if (t.kind == TK::Array && t.dyn) {
    EmitRef(*a[0]);
    EmitLoad(*n);
    Emit(OpSetLen);
    return nullptr;
  }
  // Anything that is neither a dynamic array nor a string is reported as a mismatch.
  if (t.kind != TK::Str) Mismatch(*a[0], MakeDynArray(TInt64()));
  EmitRef(*a[0]);
  EmitLoad(*a[0]);
  EmitLoad(*n);
  EmitBuiltin(BiStrSetLength, 2);
  Emit(OpStoreRef);
  return nullptr;
}

// DecodeTime(t, h, m, s, ms) and DecodeDate(t, y, m, d): t is evaluated once, into a temporary,
// and each Word variable gets its field.
ExprP Compiler::DecodeDateTimeCall(const LibraryName& n, const Token& at, bool asStatement) {
  StatementOnly(at, asStatement);
  const bool time = Is(n, "DecodeTime");
  const size_t count = time ? 5 : 4;
  auto a = IntrinsicArgs(at, count, count);
  const Type word = MakeInt(IK::U16, "Word");
  for (size_t k = 1; k < count; ++k) {
    CheckVarArgument(*a[k]);
    if (!SameType(a[k]->type, word)) Mismatch(*a[k], word);
  }
  ExprP t = Need(std::move(a[0]), TDouble());
  // The temporary slot keeps the evaluated date-time, so the expression in t runs once however
  // many fields are read.
  const int tmp = AllocSlot(0);
  EmitLoad(*t);
  EmitOp16(OpStoreL, tmp);
  for (size_t k = 1; k < count; ++k) {
    // The field codes are taken as consecutive from DpHour or DpYear: in DecodeDate, the third
    // variable (k = 3) gets DpYear + 2.
    const int part = time ? DpHour + static_cast<int>(k) - 1 : DpYear + static_cast<int>(k) - 1;
    EmitRef(*a[k]);
    EmitOp16(OpLoadL, tmp);
    EmitInt(part);
    EmitBuiltin(BiDateTimePart, 2);
    Emit(OpStoreRef);
  }
  return nullptr;
}

}  // namespace vx::rules::compile_detail
