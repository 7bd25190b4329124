// Expressions: parsed into typed trees with operands converted and constants folded; operators,
// literals, sets, variables, selectors and type casts.
#include "rules/rule_compiler_impl.h"

namespace vx::rules::compile_detail {

ExprP Compiler::NewExpr(Expr::K k, const Type& t, int line, int col) {
  auto e = std::make_unique<Expr>();
  e->k = k;
  e->type = t;
  e->line = line;
  e->col = col;
  return e;
}

ExprP Compiler::ConstExpr(const Type& t, const Value& v, int line, int col) {
  auto e = NewExpr(Expr::Const, t, line, col);
  e->cval.i = v.i;
  e->cval.r = v.r;
  e->cval.s = v.s;
  return e;
}

// Records the height of e once its operands are attached.
ExprP Compiler::Grown(ExprP e) {
  int d = 0;
  for (const auto& k : e->kids) d = std::max(d, k->depth);
  e->depth = d + 1;
  if (e->depth > kMaxExprDepth) ErrorAt(e->line, e->col, "Expression too complex");
  return e;
}

// A folded integer constant gets the type a literal of its value would have (-1 is a Longint).
Type Compiler::FoldedType(const Type& t, const Value& v) {
  // Only results typed Int64 are narrowed: a folded 5 becomes a Longint, while 4294967296 stays an
  // Int64.
  if (t.kind == TK::Int && t.ik == IK::S64 && v.i >= std::numeric_limits<int32_t>::min() &&
      v.i <= std::numeric_limits<int32_t>::max())
    return TLongint();
  return t;
}

ExprP Compiler::Unary(uint8_t op, ExprP a, const Type& t) {
  // Constants are folded through EvalUnary; anything else becomes a Conv node that applies op at
  // run time.
  if (a->IsConst()) {
    Value v = a->cval;
    EvalUnary(op, &v);
    return ConstExpr(FoldedType(t, v), v, a->line, a->col);
  }
  auto e = NewExpr(Expr::Conv, t, a->line, a->col);
  e->op = op;
  e->kids.push_back(std::move(a));
  return Grown(std::move(e));
}

ExprP Compiler::Narrowed(ExprP a, uint8_t trunc, const Type& t) {
  // Constants are cut to the width with Narrow now; otherwise an OpTrunc node carries the
  // truncation code.
  if (a->IsConst()) {
    Value v = a->cval;
    v.i = Narrow(trunc, v.i);
    return ConstExpr(t, v, a->line, a->col);
  }
  auto e = NewExpr(Expr::Conv, t, a->line, a->col);
  e->op = OpTrunc;
  e->trunc = trunc;
  e->kids.push_back(std::move(a));
  return Grown(std::move(e));
}

ExprP Compiler::Binary(uint8_t op, ExprP a, ExprP b, const Type& t, int line, int col) {
  if (a->IsConst() && b->IsConst()) {
    Value r;
    QString err;
    // When both sides are constant, a folding error is reported at the operator's position. The
    // folded value is kept only when KeepFolded accepts it; otherwise the operation is left for
    // run time.
    if (EvalBinary(op, a->cval, b->cval, &r, &err)) ErrorAt(line, col, err);
    if (KeepFolded(r)) return ConstExpr(FoldedType(t, r), r, line, col);
  }
  auto e = NewExpr(Expr::Binary, t, line, col);
  e->op = op;
  e->kids.push_back(std::move(a));
  e->kids.push_back(std::move(b));
  return Grown(std::move(e));
}

void Compiler::Mismatch(const Expr& e, const Type& want) {
  ErrorAt(e.line, e.col, QStringLiteral("Type mismatch: got \"%1\", expected \"%2\"")
                             .arg(TypeText(e.type), TypeText(want)));
}

ExprP Compiler::ToReal(ExprP e) {
  if (e->type.kind == TK::Real) return e;
  if (e->type.kind != TK::Int) Mismatch(*e, TDouble());
  // A QWord is converted with OpU2R so that values above the Int64 range stay positive.
  const uint8_t op = e->type.ik == IK::U64 ? OpU2R : OpI2R;
  return Unary(op, std::move(e), TDouble());
}

ExprP Compiler::ToStr(ExprP e) {
  if (e->type.kind == TK::Str) return e;
  if (e->type.kind != TK::Char) Mismatch(*e, TStr());
  return Unary(OpC2S, std::move(e), TStr());
}

// Converts e to type t as an assignment or a value argument does.
ExprP Compiler::Coerce(ExprP e, const Type& t) {
  // An Int constant out of the target's range only draws a warning and is then narrowed to the
  // target's width. A non-constant is just retyped when its type fits the target or the target has
  // no truncation code; otherwise a truncation node is added.
  const Type& s = e->type;
  switch (t.kind) {
    case TK::Int: {
      if (s.kind != TK::Int) Mismatch(*e, t);
      if (e->IsConst()) {
        if (!ConstFits(t.ik, e->cval.i, s.ik == IK::U64))
          Warn(CompileMessage::Warning, e->line, e->col,
               QStringLiteral("Range check error while evaluating constants (%1 is not a %2)")
                   .arg(s.ik == IK::U64 ? QString::number(static_cast<uint64_t>(e->cval.i)) : QString::number(e->cval.i),
                        TypeText(t)));
        auto c = ConstExpr(t, e->cval, e->line, e->col);
        c->cval.i = Narrow(TruncFor(t.ik), c->cval.i);
        return c;
      }
      if (IntFits(s.ik, t.ik) || TruncFor(t.ik) == 0) {
        e->type = t;
        return e;
      }
      return Narrowed(std::move(e), TruncFor(t.ik), t);
    }
    case TK::Real: {
      if (!IsNumeric(s)) Mismatch(*e, t);
      ExprP r = ToReal(std::move(e));
      // A Single target rounds the value with OpSingle unless it is already a single.
      if (t.single && !r->type.single) r = Unary(OpSingle, std::move(r), t);
      r->type = t;
      return r;
    }
    case TK::Char:
      if (s.kind == TK::Char) return e;
      // A one-character string constant becomes a Char constant holding that character's code.
      if (s.kind == TK::Str && e->IsConst() && e->cval.s.size() == 1) {
        Value v;
        v.i = e->cval.s[0].unicode();
        return ConstExpr(t, v, e->line, e->col);
      }
      Mismatch(*e, t);
    case TK::Str:
      if (s.kind == TK::Str || s.kind == TK::Char) {
        ExprP r = ToStr(std::move(e));
        r->type = t;
        return r;
      }
      Mismatch(*e, t);
    case TK::Bool:
      if (s.kind != TK::Bool) Mismatch(*e, t);
      return e;
    case TK::Array: {
      // An array literal assigned to an open or dynamic array has each element converted to the
      // element type.
      if (e->k == Expr::ArrayLit && (t.open || t.dyn)) {
        for (auto& k : e->kids) k = Coerce(std::move(k), *t.elem);
        e->type = t;
        return Grown(std::move(e));
      }
      if (s.kind != TK::Array) Mismatch(*e, t);
      if (SameType(s, t)) return e;
      // An open array accepts any array whose element type matches, whatever its bounds.
      if (t.open && SameType(*s.elem, *t.elem)) return e;
      Mismatch(*e, t);
    }
    default:
      Mismatch(*e, t);
  }
}

ExprP Compiler::Expression() {
  // The Nest guard counts recursion depth for the whole expression parser and undoes the count on
  // every return path.
  struct Nest {
    int& n;
    explicit Nest(int& c) : n(c) { ++n; }
    ~Nest() { --n; }
  } nest(nesting_);
  if (nesting_ > kMaxNesting) ErrorAt(Cur(), "Expression too complex");
  ExprP left = SimpleExpression();
  // Relational operators bind loosest and associate to the left, so "a = b = c" compares the
  // Boolean result of a = b with c.
  for (;;) {
    const Token op = Cur();
    if (op.kind == Tok::KwIn) {
      Next();
      left = InSet(std::move(left), op);
      continue;
    }
    if (op.kind != Tok::Eq && op.kind != Tok::Ne && op.kind != Tok::Lt && op.kind != Tok::Le &&
        op.kind != Tok::Gt && op.kind != Tok::Ge)
      return left;
    Next();
    ExprP right = SimpleExpression();
    left = Compare(op, std::move(left), std::move(right));
  }
}

ExprP Compiler::Compare(const Token& op, ExprP a, ExprP b) {
  // Maps = <> < <= > >= to offsets 0 through 5, which are added to the first opcode of each
  // family: '<=' on integers becomes OpEqI + 3.
  const int base = op.kind == Tok::Eq ? 0 : op.kind == Tok::Ne ? 1 : op.kind == Tok::Lt ? 2
                 : op.kind == Tok::Le ? 3 : op.kind == Tok::Gt ? 4 : 5;
  const TK ka = a->type.kind, kb = b->type.kind;
  if (IsNumeric(a->type) && IsNumeric(b->type)) {
    if (ka == TK::Real || kb == TK::Real) {
      return Binary(static_cast<uint8_t>(OpEqR + base), ToReal(std::move(a)), ToReal(std::move(b)),
                    TBool(), op.line, op.col);
    }
    const bool u = UnsignedOp(*a, *b);
    uint8_t o = static_cast<uint8_t>(OpEqI + base);
    // The unsigned family starts at OpLtU and has only the four ordering operations, so the offset
    // drops by 2. Equality always uses OpEqI, because equal bits mean equal values.
    if (u && base >= 2) o = static_cast<uint8_t>(OpLtU + base - 2);
    return Binary(o, std::move(a), std::move(b), TBool(), op.line, op.col);
  }
  if ((ka == TK::Str || ka == TK::Char) && (kb == TK::Str || kb == TK::Char)) {
    // Two Chars are compared as integer codes; a Char with a String is compared as strings.
    if (ka == TK::Char && kb == TK::Char)
      return Binary(static_cast<uint8_t>(OpEqI + base), std::move(a), std::move(b), TBool(), op.line, op.col);
    return Binary(static_cast<uint8_t>(OpEqS + base), ToStr(std::move(a)), ToStr(std::move(b)), TBool(),
                  op.line, op.col);
  }
  // Booleans are compared as the integers 0 and 1, so False < True.
  if (ka == TK::Bool && kb == TK::Bool)
    return Binary(static_cast<uint8_t>(OpEqI + base), std::move(a), std::move(b), TBool(), op.line, op.col);
  Mismatch(*b, a->type);
}

// "x in [a, b..c]": x is kept in a temporary and compared with each element.
ExprP Compiler::InSet(ExprP x, const Token& at) {
  if (!IsOrdinal(x->type)) ErrorAt(at, "Ordinal expression expected");
  Expect(Tok::LBracket);
  auto e = NewExpr(Expr::InSet, TBool(), at.line, at.col);
  e->kids.push_back(std::move(x));
  e->index = AllocSlot(0);
  if (Cur().kind != Tok::RBracket) {
    for (;;) {
      // Each element and each range bound is converted to the set element type of the tested
      // value.
      ExprP lo = Coerce(Expression(), SetElemType(e->kids[0]->type));
      if (Cur().kind == Tok::DotDot) {
        Next();
        ExprP hi = Coerce(Expression(), SetElemType(e->kids[0]->type));
        e->kids.push_back(std::move(lo));
        e->kids.push_back(std::move(hi));
        e->setKinds.push_back(2);
      } else {
        e->kids.push_back(std::move(lo));
        e->setKinds.push_back(1);
      }
      if (Cur().kind != Tok::Comma) break;
      Next();
    }
  }
  Expect(Tok::RBracket);
  return Grown(std::move(e));
}

// Free Pascal's rule for a QWord operand: the operation is unsigned when the other operand is
// unsigned too or a constant that is not negative, and done in Int64 otherwise (-1 < q is true,
// -7 div q is -3 for q = 2).
bool Compiler::UnsignedOp(const Expr& a, const Expr& b) {
  // Returns false unless one side is a QWord.
  if (a.type.ik != IK::U64 && b.type.ik != IK::U64) return false;
  auto unsignedSide = [](const Expr& e) { return IntUnsigned(e.type.ik) || (e.IsConst() && e.cval.i >= 0); };
  return unsignedSide(a) && unsignedSide(b);
}

// Gives a QWord result when UnsignedOp holds; every other pair of integers works in Int64.
Type Compiler::IntResult(const Expr& a, const Expr& b) { return UnsignedOp(a, b) ? TQWord() : TInt64(); }

ExprP Compiler::SimpleExpression() {
  // Handles the additive level: + - or xor.
  ExprP left = Term();
  for (;;) {
    const Token op = Cur();
    if (op.kind != Tok::Plus && op.kind != Tok::Minus && op.kind != Tok::KwOr && op.kind != Tok::KwXor)
      return left;
    Next();
    ExprP right = Term();
    left = Arith(op, std::move(left), std::move(right));
  }
}

ExprP Compiler::Term() {
  // Handles the multiplicative level: * / div mod and shl shr.
  ExprP left = Factor();
  for (;;) {
    const Token op = Cur();
    if (op.kind != Tok::Star && op.kind != Tok::Slash && op.kind != Tok::KwDiv &&
        op.kind != Tok::KwMod && op.kind != Tok::KwAnd && op.kind != Tok::KwShl && op.kind != Tok::KwShr)
      return left;
    Next();
    ExprP right = Factor();
    left = Arith(op, std::move(left), std::move(right));
  }
}

ExprP Compiler::Arith(const Token& op, ExprP a, ExprP b) {
  const Type ta = a->type, tb = b->type;
  const bool ints = ta.kind == TK::Int && tb.kind == TK::Int;
  const bool nums = IsNumeric(ta) && IsNumeric(tb);
  const bool bools = ta.kind == TK::Bool && tb.kind == TK::Bool;
  const Type intResult = ints ? IntResult(*a, *b) : TInt64();
  auto realOp = [&](uint8_t o) {
    return Binary(o, ToReal(std::move(a)), ToReal(std::move(b)), TDouble(), op.line, op.col);
  };
  switch (op.kind) {
    case Tok::Plus:
      // When both sides are a String or a Char, + concatenates them: 'a' + 'b' is the String 'ab',
      // not a number.
      if ((ta.kind == TK::Str || ta.kind == TK::Char) && (tb.kind == TK::Str || tb.kind == TK::Char))
        return Binary(OpConcat, ToStr(std::move(a)), ToStr(std::move(b)), TStr(), op.line, op.col);
      [[fallthrough]];
    case Tok::Minus:
    case Tok::Star: {
      if (!nums) Mismatch(*b, ta);
      const uint8_t io = op.kind == Tok::Plus ? OpAddI : op.kind == Tok::Minus ? OpSubI : OpMulI;
      const uint8_t ro = op.kind == Tok::Plus ? OpAddR : op.kind == Tok::Minus ? OpSubR : OpMulR;
      // + - * on two integers give Int64 or QWord, while any Real operand turns both sides into
      // Double.
      if (ints) return Binary(io, std::move(a), std::move(b), intResult, op.line, op.col);
      return realOp(ro);
    }
    case Tok::Slash:
      if (!nums) Mismatch(*b, ta);
      // / always divides as reals: 7 / 2 is 3.5.
      return realOp(OpDivR);
    case Tok::KwDiv:
    case Tok::KwMod: {
      // The error points at whichever operand is not an integer.
      if (!ints) Mismatch(ta.kind == TK::Int ? *b : *a, TInt64());
      const bool u = intResult.ik == IK::U64;
      const uint8_t o = op.kind == Tok::KwDiv ? (u ? OpDivU : OpDivI) : (u ? OpModU : OpModI);
      return Binary(o, std::move(a), std::move(b), intResult, op.line, op.col);
    }
    case Tok::KwShl:
    case Tok::KwShr:
      if (!ints) Mismatch(ta.kind == TK::Int ? *b : *a, TInt64());
      // A left operand of 32 bits or less is shifted as a 32-bit Longint or Cardinal, the count
      // taken modulo 32, as Pascal compilers do (-1 shr 1 is 2147483647 for an Integer); only
      // constant expressions are folded in 64 bits.
      if (IntBits(ta.ik) < 64 && !(a->IsConst() && b->IsConst())) {
        const bool shl = op.kind == Tok::KwShl;
        const bool uns = IntUnsigned(ta.ik);
        const Type rt = uns ? MakeInt(IK::U32, "Cardinal") : TLongint();
        // The count is masked with 31, so "1 shl 33" shifts by 1 and gives 2.
        ExprP count = Binary(OpAndI, std::move(b), ConstExpr(TInt64(), Value::Int(31), op.line, op.col), TInt64(),
                             op.line, op.col);
        // A signed shr first reinterprets the value as a Cardinal so that zeros shift in: Integer
        // -1 becomes 4294967295, shifting by 1 gives 2147483647, and the result is then narrowed
        // to Longint.
        if (!uns && !shl) a = Narrowed(std::move(a), TrU32, MakeInt(IK::U32, "Cardinal"));
        ExprP r = Binary(shl ? OpShlI : OpShrI, std::move(a), std::move(count), TInt64(), op.line, op.col);
        return Narrowed(std::move(r), uns ? TrU32 : TrS32, rt);
      }
      // A 64-bit shift keeps the type of what is shifted.
      return Binary(op.kind == Tok::KwShl ? OpShlI : OpShrI, std::move(a), std::move(b),
                    ta.ik == IK::U64 ? TQWord() : TInt64(), op.line, op.col);
    case Tok::KwAnd:
    case Tok::KwOr:
    case Tok::KwXor: {
      if (bools) {
        if (op.kind == Tok::KwXor) return Binary(OpXorI, std::move(a), std::move(b), TBool(), op.line, op.col);
        const bool isAnd = op.kind == Tok::KwAnd;
        // Constant operands are folded at once. Otherwise "and" and "or" build short-circuit
        // nodes, while xor always evaluates both sides.
        if (a->IsConst() && b->IsConst()) {
          Value v;
          v.i = isAnd ? (a->cval.i && b->cval.i) : (a->cval.i || b->cval.i);
          return ConstExpr(TBool(), v, op.line, op.col);
        }
        auto e = NewExpr(isAnd ? Expr::AndThen : Expr::OrElse, TBool(), op.line, op.col);
        e->kids.push_back(std::move(a));
        e->kids.push_back(std::move(b));
        return Grown(std::move(e));
      }
      if (!ints) Mismatch(*b, ta);
      const uint8_t o = op.kind == Tok::KwAnd ? OpAndI : op.kind == Tok::KwOr ? OpOrI : OpXorI;
      // Bitwise operations stay 32-bit when a 32-bit type holds both operands' types (unlike
      // + - *, which widen to 64 bits), so a following shr works in 32 bits as in Free Pascal:
      // (SmallInt xor -1) shr 8, (ShortInt and Byte) shr 1; Byte or Integer widens to 64 bits.
      Type rt = intResult;
      const int ba = IntBits(ta.ik), bb = IntBits(tb.ik);
      const bool ua = IntUnsigned(ta.ik), ub = IntUnsigned(tb.ik);
      if (ba <= 32 && bb <= 32) {
        // Byte and Word are both unsigned, so the result is Cardinal. ShortInt with Byte is mixed,
        // but both are under 32 bits, so the result is Longint. Byte with Integer is mixed and
        // Integer is 32 bits, so the result keeps intResult (Int64).
        if (ua == ub) rt = ua ? MakeInt(IK::U32, "Cardinal") : TLongint();
        else if (ba < 32 && bb < 32) rt = TLongint();
      }
      return Binary(o, std::move(a), std::move(b), rt, op.line, op.col);
    }
    default:
      ErrorAt(op, "Syntax error");
  }
}

ExprP Compiler::Factor() {
  struct Nest {
    int& n;
    explicit Nest(int& c) : n(c) { ++n; }
    ~Nest() { --n; }
  } nest(nesting_);
  if (nesting_ > kMaxNesting) ErrorAt(Cur(), "Expression too complex");
  const Token t = Cur();
  switch (t.kind) {
    case Tok::IntLit: {
      Next();
      Value v;
      v.i = static_cast<int64_t>(t.ival);
      // A literal's type depends on its size: 100 is a Longint, 3000000000 is an Int64, and
      // anything above the Int64 maximum is a QWord whose bits are kept in the int64 field.
      Type ty = t.ival <= 0x7FFFFFFFull ? TLongint() : t.ival <= 0x7FFFFFFFFFFFFFFFull ? TInt64() : TQWord();
      return ConstExpr(ty, v, t.line, t.col);
    }
    case Tok::RealLit: {
      Next();
      return ConstExpr(TDouble(), Value::Real(t.rval), t.line, t.col);
    }
    case Tok::StrLit: {
      Next();
      // A one-character literal is a Char; an empty literal or a longer one is a String.
      if (t.str.size() == 1) {
        Value v;
        v.i = t.str[0].unicode();
        return ConstExpr(TChar(), v, t.line, t.col);
      }
      return ConstExpr(TStr(), Value::Str(t.str), t.line, t.col);
    }
    case Tok::LParen: {
      Next();
      ExprP e = Expression();
      Expect(Tok::RParen);
      return e;
    }
    case Tok::KwNot: {
      Next();
      ExprP a = Factor();
      if (a->type.kind == TK::Bool) return Unary(OpNotB, std::move(a), TBool());
      if (a->type.kind != TK::Int) Mismatch(*a, TBool());
      const Type ty = a->type;
      ExprP n = Unary(OpNotI, std::move(a), ty);
      // A bitwise not on a narrow integer is cut back to its own width, so the result stays within
      // the operand's type.
      if (TruncFor(ty.ik)) n = Narrowed(std::move(n), TruncFor(ty.ik), ty);
      return n;
    }
    case Tok::Minus:
    case Tok::Plus: {
      Next();
      ExprP a = Factor();
      if (!IsNumeric(a->type)) Mismatch(*a, TInt64());
      if (t.kind == Tok::Plus) return a;
      if (a->type.kind == TK::Real) return Unary(OpNegR, std::move(a), TDouble());
      // Integer negation gives an Int64. Constant folding then retypes a small result, so -1 ends
      // up a Longint.
      return Unary(OpNegI, std::move(a), TInt64());
    }
    case Tok::LBracket: {
      Next();
      auto e = NewExpr(Expr::ArrayLit, Type(), t.line, t.col);
      if (Cur().kind != Tok::RBracket) {
        for (;;) {
          e->kids.push_back(Expression());
          if (Cur().kind != Tok::Comma) break;
          Next();
        }
      }
      Expect(Tok::RBracket);
      // Each element goes onto the VM's stack before the array is made.
      if (e->kids.size() > 512) ErrorAt(t, "Too many elements");
      // The element type comes from the first element, with integers widened to Int64. An empty
      // literal is an array of Int64, indexed 0..n-1.
      Type elem = e->kids.empty() ? TInt64() : e->kids[0]->type;
      if (elem.kind == TK::Array) ErrorAt(t, "Type mismatch");
      if (elem.kind == TK::Int) elem = TInt64();
      e->type = MakeArray(elem, 0, static_cast<int64_t>(e->kids.size()) - 1, true);
      return Grown(std::move(e));
    }
    case Tok::Ident:
      return Identifier();
    default:
      Expected("Expression");
  }
}

ExprP Compiler::Identifier() {
  const Token t = Cur();
  // Dispatches on the symbol's kind. Only variable reads count as uses for the unused-variable
  // hint.
  Sym* s = Lookup(t.upper);
  if (!s) ErrorAt(t, QStringLiteral("Unknown identifier '%1'").arg(t.text));
  Next();
  switch (s->k) {
    case Sym::Const:
      return ConstExpr(s->type, s->cval, t.line, t.col);
    case Sym::Var:
      ++s->uses;
      return Selectors(VarExpr(s, t));
    case Sym::TypeName:
      return TypeCast(s->type, t);
    case Sym::Routine:
      return CallRoutine(s->index, t);
    case Sym::Host:
      return CallHostFn(s->index, t);
    case Sym::Library:
      return CallLibrary(s->index, t, false);
  }
  ErrorAt(t, "Syntax error");
}

ExprP Compiler::VarExpr(Sym* s, const Token& t) {
  auto e = NewExpr(Expr::Var, s->type, t.line, t.col);
  e->sym = s;
  return e;
}

ExprP Compiler::Selectors(ExprP e) {
  while (Cur().kind == Tok::LBracket) {
    const Token at = Cur();
    Next();
    // "a[i, j]" is read as a[i][j]; each index wraps the expression built so far.
    for (;;) {
      ExprP idx = Expression();
      if (e->type.kind == TK::Array) {
        if (!IsOrdinal(idx->type)) Mismatch(*idx, TInt64());
        // Char and Boolean indices are retyped to Int64, keeping their bits.
        if (idx->type.kind != TK::Int) idx = Retype(std::move(idx), TInt64());
        // A constant index is checked against the bounds at compile time whenever Count() is not
        // negative.
        if (idx->IsConst() && e->type.Count() >= 0 && (idx->cval.i < e->type.lo || idx->cval.i > e->type.hi))
          ErrorAt(idx->line, idx->col, "Index out of range");
        auto el = NewExpr(Expr::Elem, *e->type.elem, at.line, at.col);
        el->lo = e->type.lo;
        el->kids.push_back(std::move(e));
        el->kids.push_back(std::move(idx));
        e = Grown(std::move(el));
      } else if (e->type.kind == TK::Str) {
        if (idx->type.kind != TK::Int) Mismatch(*idx, TInt64());
        // Indexing a String yields a Char through a StrChar node; no compile-time bound check is
        // done.
        auto el = NewExpr(Expr::StrChar, TChar(), at.line, at.col);
        el->kids.push_back(std::move(e));
        el->kids.push_back(std::move(idx));
        e = Grown(std::move(el));
      } else {
        ErrorAt(at, "Array type required");
      }
      if (Cur().kind != Tok::Comma) break;
      Next();
    }
    Expect(Tok::RBracket);
  }
  return e;
}

// An ordinal used as an integer (Char, Boolean): the bits stay, only the type changes.
ExprP Compiler::Retype(ExprP e, const Type& t) {
  // A constant is rebuilt with the new type; otherwise an OpNop Conv node changes only the static
  // type.
  if (e->IsConst()) return ConstExpr(t, e->cval, e->line, e->col);
  auto c = NewExpr(Expr::Conv, t, e->line, e->col);
  c->op = OpNop;
  c->kids.push_back(std::move(e));
  return Grown(std::move(c));
}

ExprP Compiler::TypeCast(const Type& to, const Token& t) {
  // The parentheses are required, so a type name used as a value without them is a syntax error.
  if (Cur().kind != Tok::LParen) ErrorAt(t, "Syntax error");
  Next();
  ExprP a = Expression();
  Expect(Tok::RParen);
  Type target = to;
  if (target.name.isEmpty()) target.name = t.text;
  const TK from = a->type.kind;
  switch (to.kind) {
    case TK::Int:
      if (!IsOrdinal(a->type)) Mismatch(*a, target);
      {
        // Char and Boolean values are first taken as Int64; the result is narrowed when the target
        // has a truncation code, otherwise it is only retyped.
        const Type asInt = a->type.kind == TK::Int ? a->type : TInt64();
        a = Retype(std::move(a), asInt);
      }
      if (TruncFor(to.ik)) return Narrowed(std::move(a), TruncFor(to.ik), target);
      return Retype(std::move(a), target);
    case TK::Char:
      if (!IsOrdinal(a->type)) Mismatch(*a, target);
      // A cast to Char keeps the low 16 bits of the ordinal value.
      return Narrowed(Retype(std::move(a), TInt64()), TrU16, target);
    case TK::Bool:
      if (!IsOrdinal(a->type)) Mismatch(*a, target);
      if (from == TK::Bool) return a;
      {
        Value z;
        auto zero = ConstExpr(TInt64(), z, a->line, a->col);
        // A cast to Boolean compares the value with zero, so Boolean(5) is True.
        return Binary(OpNeI, std::move(a), std::move(zero), TBool(), t.line, t.col);
      }
    case TK::Real:
      // Casts to Real and to String convert exactly as an assignment would, so String(65) is a
      // type mismatch.
      return Coerce(std::move(a), target);
    case TK::Str:
      return Coerce(std::move(a), target);
    default:
      ErrorAt(t, "Invalid type cast");
  }
}

}  // namespace vx::rules::compile_detail
