// The rule compiler. Expressions are parsed into a small typed tree (so operands can be converted
// once both sides are known, and constants folded); statements are emitted while they are parsed.
// The first error stops compiling, as the rule editor shows one error at a time; hints and
// warnings are collected on the way.
#include "rules/rule_compiler.h"

#include <QHash>
#include <QSet>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>

#include "rules/rule_builtins.h"
#include "rules/rule_host.h"
#include "rules/rule_lexer.h"
#include "rules/rule_ops.h"
#include "rules/rule_program.h"

namespace vx::rules {

QString CompileMessage::ToString() const {
  const char* k = kind == Error ? "Error" : kind == Warning ? "Warning" : "Hint";
  return QStringLiteral("[%1] (%2:%3): %4").arg(QString::fromLatin1(k)).arg(line).arg(col).arg(text);
}

namespace {

constexpr int kMaxExprDepth = 200;
constexpr int kMaxNesting = 150;

struct CompileError {
  int line;
  int col;
  QString text;
};

// Intrinsics the compiler resolves itself (overloads, var arguments, compile-time answers).
enum Intrinsic {
  InIntToStr, InIntToHex, InStrToInt, InStrToIntDef, InFloatToStr, InStrToFloat, InFormat,
  InLength, InCopy, InPos, InDelete, InInsert, InUpperCase, InLowerCase, InTrim, InAbs, InRound,
  InTrunc, InFrac, InInt, InSqrt, InSqr, InMin, InMax, InInc, InDec, InOrd, InChr, InOdd, InHi,
  InLo, InNow, InDate, InTime, InFormatDateTime, InDateToStr, InTimeToStr, InHourOf, InMinuteOf,
  InSecondOf, InDayOfWeek, InRGBToColor, InHigh, InLow, InBreak, InContinue, InExit,
};

struct Sym {
  enum K { Const, Var, TypeName, Routine, Host, Intrinsic } k = Var;
  QString display;
  Type type;
  Value cval;
  bool global = false;
  int slot = -1;
  bool isRef = false;
  bool isParam = false;
  bool isResult = false;
  int index = -1;  // routine, host binding or intrinsic
  int line = 0;
  int col = 0;
  int uses = 0;
};

struct RoutineInfo {
  Signature sig;
  QString display;
  int func = -1;
  bool defined = false;
  int line = 0;
  int col = 0;
};

struct Expr;
using ExprP = std::unique_ptr<Expr>;

struct Expr {
  enum K { Const, Var, Elem, StrChar, Unary, Binary, AndThen, OrElse, Conv, Call, CallHost,
           CallBuiltin, ArrayLit, ArrLen, InSet } k = Const;
  Type type;
  int line = 0;
  int col = 0;
  Value cval;
  Sym* sym = nullptr;
  uint8_t op = 0;
  uint8_t trunc = 0;
  int index = 0;
  int64_t lo = 0;
  std::vector<ExprP> kids;
  std::vector<uint8_t> byRef;
  std::vector<int> setKinds;  // InSet: 1 single value, 2 range (two kids)
  int depth = 1;              // height of the tree; bounded so emitting it cannot exhaust the stack

  bool IsConst() const { return k == Const; }
  bool IsDesignator() const { return k == Var || k == Elem; }
};

Type TBool() { return MakeSimple(TK::Bool, "Boolean"); }
Type TChar() { return MakeSimple(TK::Char, "Char"); }
Type TStr() { return MakeSimple(TK::Str, "String"); }
Type TInt64() { return MakeInt(IK::S64, "Int64"); }
Type TQWord() { return MakeInt(IK::U64, "QWord"); }
Type TLongint() { return MakeInt(IK::S32, "Longint"); }
Type TDouble() { return MakeReal(false, "Double"); }

QString TypeText(const Type& t) { return t.name.isEmpty() ? CanonicalName(t) : t.name; }

uint8_t TruncFor(IK ik) {
  switch (ik) {
    case IK::U8: return TrU8;
    case IK::S8: return TrS8;
    case IK::U16: return TrU16;
    case IK::S16: return TrS16;
    case IK::U32: return TrU32;
    case IK::S32: return TrS32;
    default: return 0;
  }
}

// Whether every value of integer kind a is also a value of kind b.
bool IntFits(IK a, IK b) {
  if (a == b) return true;
  const int ba = IntBits(a), bb = IntBits(b);
  const bool ua = IntUnsigned(a), ub = IntUnsigned(b);
  if (ua == ub) return ba <= bb;
  if (ua && !ub) return ba < bb;
  return false;
}

bool ConstFits(IK ik, int64_t v, bool srcUnsigned64) {
  if (srcUnsigned64 && v < 0) return ik == IK::U64;
  switch (ik) {
    case IK::U8: return v >= 0 && v <= 0xFF;
    case IK::S8: return v >= -128 && v <= 127;
    case IK::U16: return v >= 0 && v <= 0xFFFF;
    case IK::S16: return v >= -32768 && v <= 32767;
    case IK::U32: return v >= 0 && v <= 0xFFFFFFFFll;
    case IK::S32: return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
    case IK::S64: return true;
    case IK::U64: return v >= 0;
  }
  return true;
}

struct LoopCtx {
  std::vector<size_t> breaks;
  std::vector<size_t> continues;
};

class Compiler {
 public:
  Compiler(const QString& source, const RuleBindings* bindings)
      : toks_(Scan(source)), bindings_(bindings) {
    scopes_.emplace_back();
    Predefine();
  }

  CompileResult Compile() {
    CompileResult r;
    try {
      ProgramBody();
      if (VerifyProgram(&prog_, nullptr)) {
        QString why;
        VerifyProgram(&prog_, &why);
        throw CompileError{1, 1, "Internal error: " + why};
      }
      r.failed = false;
      r.program = std::move(prog_);
    } catch (const CompileError& e) {
      CompileMessage m;
      m.kind = CompileMessage::Error;
      m.line = e.line;
      m.col = e.col;
      m.text = e.text;
      messages_.push_back(m);
    }
    r.messages = std::move(messages_);
    return r;
  }

  bool Declaration(Signature* out, QString* error) {
    try {
      const Tok k = Cur().kind;
      if (k != Tok::KwProcedure && k != Tok::KwFunction) Expected("PROCEDURE");
      Next();
      RoutineHeader(k == Tok::KwFunction, out, nullptr);
      if (Cur().kind == Tok::Semicolon) Next();
      if (Cur().kind != Tok::End) Expected("end of declaration");
      return false;
    } catch (const CompileError& e) {
      *error = QStringLiteral("(%1:%2): %3").arg(e.line).arg(e.col).arg(e.text);
      return true;
    }
  }

 private:
  // ---------------------------------------------------------------- tokens
  const Token& Cur() const { return toks_[pos_]; }
  const Token& Peek(int k = 1) const {
    const size_t p = std::min(pos_ + static_cast<size_t>(k), toks_.size() - 1);
    return toks_[p];
  }
  void Next() {
    if (pos_ + 1 < toks_.size()) ++pos_;
  }
  [[noreturn]] void ErrorAt(const Token& t, const QString& text) { throw CompileError{t.line, t.col, text}; }
  [[noreturn]] void ErrorAt(int line, int col, const QString& text) { throw CompileError{line, col, text}; }
  [[noreturn]] void Expected(const QString& what) {
    if (Cur().kind == Tok::Invalid) ErrorAt(Cur(), Cur().error);
    ErrorAt(Cur(), QStringLiteral("%1 expected").arg(what));
  }
  void Expect(Tok k) {
    if (Cur().kind != k) Expected(TokName(k));
    Next();
  }
  QString ExpectIdent() {
    if (Cur().kind != Tok::Ident) Expected("Identifier");
    QString u = Cur().upper;
    Next();
    return u;
  }
  void Warn(CompileMessage::Kind kind, int line, int col, const QString& text) {
    if (messages_.size() < 200) messages_.push_back(CompileMessage{kind, line, col, text});
  }

  // ---------------------------------------------------------------- symbols
  void Predefine() {
    auto type = [&](const char* name, const Type& t) {
      Sym s;
      s.k = Sym::TypeName;
      s.type = t;
      s.type.name = QString::fromLatin1(name);
      scopes_[0].emplace(QString::fromLatin1(name).toUpper(), s);
    };
    type("Boolean", TBool());
    type("Char", TChar());
    type("WideChar", TChar());
    type("String", TStr());
    type("AnsiString", TStr());
    type("UnicodeString", TStr());
    type("Byte", MakeInt(IK::U8, ""));
    type("ShortInt", MakeInt(IK::S8, ""));
    type("Word", MakeInt(IK::U16, ""));
    type("SmallInt", MakeInt(IK::S16, ""));
    type("Cardinal", MakeInt(IK::U32, ""));
    type("LongWord", MakeInt(IK::U32, ""));
    type("DWord", MakeInt(IK::U32, ""));
    type("Longint", MakeInt(IK::S32, ""));
    type("Integer", MakeInt(IK::S32, ""));
    type("Int64", MakeInt(IK::S64, ""));
    type("QWord", MakeInt(IK::U64, ""));
    type("UInt64", MakeInt(IK::U64, ""));
    type("Single", MakeReal(true, ""));
    type("Double", MakeReal(false, ""));
    type("Extended", MakeReal(false, ""));
    type("Real", MakeReal(false, ""));
    type("TColor", MakeInt(IK::S32, ""));
    type("TDateTime", MakeReal(false, ""));

    auto cnst = [&](const char* name, const Type& t, int64_t v) {
      Sym s;
      s.k = Sym::Const;
      s.type = t;
      s.cval.i = v;
      scopes_[0].emplace(QString::fromLatin1(name).toUpper(), s);
    };
    cnst("True", TBool(), 1);
    cnst("False", TBool(), 0);
    cnst("MaxInt", TLongint(), 0x7FFFFFFF);
    Type color = MakeInt(IK::S32, "TColor");
    const struct { const char* n; uint32_t v; } colors[] = {
        {"clBlack", 0x000000}, {"clMaroon", 0x000080}, {"clGreen", 0x008000}, {"clOlive", 0x008080},
        {"clNavy", 0x800000}, {"clPurple", 0x800080}, {"clTeal", 0x808000}, {"clGray", 0x808080},
        {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF}, {"clLime", 0x00FF00}, {"clYellow", 0x00FFFF},
        {"clBlue", 0xFF0000}, {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00}, {"clWhite", 0xFFFFFF},
        {"clLtGray", 0xC0C0C0}, {"clDkGray", 0x808080}, {"clMoneyGreen", 0xC0DCC0},
        {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
        {"clDefault", 0x20000000}, {"clNone", 0x1FFFFFFF},
        // System colours: index of the desktop's colour in the low byte, flag in the high bit.
        {"clScrollBar", 0x80000000}, {"clBackground", 0x80000001}, {"clActiveCaption", 0x80000002},
        {"clInactiveCaption", 0x80000003}, {"clMenu", 0x80000004}, {"clWindow", 0x80000005},
        {"clWindowFrame", 0x80000006}, {"clMenuText", 0x80000007}, {"clWindowText", 0x80000008},
        {"clCaptionText", 0x80000009}, {"clActiveBorder", 0x8000000A},
        {"clInactiveBorder", 0x8000000B}, {"clAppWorkspace", 0x8000000C},
        {"clHighlight", 0x8000000D}, {"clHighlightText", 0x8000000E}, {"clBtnFace", 0x8000000F},
        {"clBtnShadow", 0x80000010}, {"clGrayText", 0x80000011}, {"clBtnText", 0x80000012},
        {"clInactiveCaptionText", 0x80000013}, {"clBtnHighlight", 0x80000014},
        {"cl3DDkShadow", 0x80000015}, {"cl3DLight", 0x80000016}, {"clInfoText", 0x80000017},
        {"clInfoBk", 0x80000018}, {"clHotLight", 0x8000001A},
        {"clGradientActiveCaption", 0x8000001B}, {"clGradientInactiveCaption", 0x8000001C},
        {"clMenuHighlight", 0x8000001D}, {"clMenuBar", 0x8000001E}, {"clForm", 0x8000001F},
    };
    for (const auto& c : colors) cnst(c.n, color, static_cast<int32_t>(c.v));

    const struct { const char* n; Intrinsic id; } intr[] = {
        {"IntToStr", InIntToStr}, {"IntToHex", InIntToHex}, {"StrToInt", InStrToInt},
        {"StrToIntDef", InStrToIntDef}, {"FloatToStr", InFloatToStr}, {"StrToFloat", InStrToFloat},
        {"Format", InFormat}, {"Length", InLength}, {"Copy", InCopy}, {"Pos", InPos},
        {"Delete", InDelete}, {"Insert", InInsert}, {"UpperCase", InUpperCase},
        {"LowerCase", InLowerCase}, {"Trim", InTrim}, {"Abs", InAbs}, {"Round", InRound},
        {"Trunc", InTrunc}, {"Frac", InFrac}, {"Int", InInt}, {"Sqrt", InSqrt}, {"Sqr", InSqr},
        {"Min", InMin}, {"Max", InMax}, {"Inc", InInc}, {"Dec", InDec}, {"Ord", InOrd},
        {"Chr", InChr}, {"Odd", InOdd}, {"Hi", InHi}, {"Lo", InLo}, {"Now", InNow},
        {"Date", InDate}, {"Time", InTime}, {"FormatDateTime", InFormatDateTime},
        {"DateToStr", InDateToStr}, {"TimeToStr", InTimeToStr}, {"HourOf", InHourOf},
        {"MinuteOf", InMinuteOf}, {"SecondOf", InSecondOf}, {"DayOfWeek", InDayOfWeek},
        {"RGBToColor", InRGBToColor}, {"High", InHigh}, {"Low", InLow}, {"Break", InBreak},
        {"Continue", InContinue}, {"Exit", InExit},
    };
    for (const auto& f : intr) {
      Sym s;
      s.k = Sym::Intrinsic;
      s.index = f.id;
      s.display = QString::fromLatin1(f.n);
      scopes_[0].emplace(s.display.toUpper(), s);
    }
    if (bindings_) {
      for (size_t k = 0; k < bindings_->Entries().size(); ++k) {
        Sym s;
        s.k = Sym::Host;
        s.index = static_cast<int>(k);
        scopes_[0].emplace(bindings_->Entries()[k].sig.name, s);
      }
    }
  }

  Sym* Lookup(const QString& upper) {
    for (size_t k = scopes_.size(); k-- > 0;) {
      auto it = scopes_[k].find(upper);
      if (it != scopes_[k].end()) return &it->second;
    }
    return nullptr;
  }

  Sym* Declare(const Token& at, const QString& upper, const Sym& s) {
    auto& scope = scopes_.back();
    if (scope.count(upper)) ErrorAt(at, QStringLiteral("Duplicate identifier '%1'").arg(upper));
    Sym copy = s;
    copy.line = at.line;
    copy.col = at.col;
    copy.display = upper;
    return &scope.emplace(upper, copy).first->second;
  }

  // ---------------------------------------------------------------- emission
  Function& Fn() { return prog_.funcs[static_cast<size_t>(curFunc_)]; }
  size_t Here() { return Fn().code.size(); }
  void Emit(uint8_t op) {
    if (Fn().code.size() >= kMaxCode - 16) ErrorAt(Cur(), "Program too large");
    Fn().code.push_back(op);
  }
  void Emit8(uint8_t v) { Fn().code.push_back(v); }
  void Emit16(uint16_t v) {
    Emit8(static_cast<uint8_t>(v));
    Emit8(static_cast<uint8_t>(v >> 8));
  }
  void Emit32(uint32_t v) {
    for (int k = 0; k < 4; ++k) Emit8(static_cast<uint8_t>(v >> (8 * k)));
  }
  void EmitOp16(uint8_t op, int v) {
    Emit(op);
    Emit16(static_cast<uint16_t>(v));
  }
  size_t EmitJump(uint8_t op, size_t target = 0) {
    Emit(op);
    const size_t at = Here();
    Emit32(static_cast<uint32_t>(target));
    return at;
  }
  void Patch(size_t at, size_t target) {
    for (int k = 0; k < 4; ++k) Fn().code[at + static_cast<size_t>(k)] = static_cast<uint8_t>(target >> (8 * k));
  }
  void MarkLine(const Token& t) {
    auto& lines = Fn().lines;
    const uint32_t pc = static_cast<uint32_t>(Here());
    if (!lines.empty() && lines.back().pc == pc) lines.pop_back();
    lines.push_back(LinePos{pc, static_cast<uint32_t>(t.line), static_cast<uint32_t>(t.col)});
  }

  int ConstIndex(uint8_t kind, const Value& v) {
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

  void EmitConst(const Expr& e) {
    uint8_t kind = CkInt;
    if (e.type.kind == TK::Real) kind = CkReal;
    else if (e.type.kind == TK::Str) kind = CkStr;
    Emit(OpPushK);
    Emit32(static_cast<uint32_t>(ConstIndex(kind, e.cval)));
  }
  void EmitInt(int64_t v) {
    Emit(OpPushK);
    Emit32(static_cast<uint32_t>(ConstIndex(CkInt, Value::Int(v))));
  }

  int AllocSlot(uint32_t arraySize) {
    auto& table = Fn().slotArraySize;
    if (table.size() >= kMaxSlots) ErrorAt(Cur(), "Too many variables");
    uint64_t total = arraySize;
    for (uint32_t s : table) total += s;
    if (total > kMaxArrayElements) ErrorAt(Cur(), "Arrays too large");
    table.push_back(arraySize);
    return static_cast<int>(table.size() - 1);
  }

  // ---------------------------------------------------------------- expression trees
  ExprP NewExpr(Expr::K k, const Type& t, int line, int col) {
    auto e = std::make_unique<Expr>();
    e->k = k;
    e->type = t;
    e->line = line;
    e->col = col;
    return e;
  }
  ExprP ConstExpr(const Type& t, const Value& v, int line, int col) {
    auto e = NewExpr(Expr::Const, t, line, col);
    e->cval.i = v.i;
    e->cval.r = v.r;
    e->cval.s = v.s;
    return e;
  }

  // Records the height of e once its operands are attached.
  ExprP Grown(ExprP e) {
    int d = 0;
    for (const auto& k : e->kids) d = std::max(d, k->depth);
    e->depth = d + 1;
    if (e->depth > kMaxExprDepth) ErrorAt(e->line, e->col, "Expression too complex");
    return e;
  }

  // A folded integer constant gets the type a literal of its value would have (-1 is a Longint).
  static Type FoldedType(const Type& t, const Value& v) {
    if (t.kind == TK::Int && t.ik == IK::S64 && v.i >= std::numeric_limits<int32_t>::min() &&
        v.i <= std::numeric_limits<int32_t>::max())
      return TLongint();
    return t;
  }

  ExprP Unary(uint8_t op, ExprP a, const Type& t) {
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
  ExprP Narrowed(ExprP a, uint8_t trunc, const Type& t) {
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
  ExprP Binary(uint8_t op, ExprP a, ExprP b, const Type& t, int line, int col) {
    if (a->IsConst() && b->IsConst()) {
      Value r;
      QString err;
      if (EvalBinary(op, a->cval, b->cval, &r, &err)) ErrorAt(line, col, err);
      return ConstExpr(FoldedType(t, r), r, line, col);
    }
    auto e = NewExpr(Expr::Binary, t, line, col);
    e->op = op;
    e->kids.push_back(std::move(a));
    e->kids.push_back(std::move(b));
    return Grown(std::move(e));
  }

  [[noreturn]] void Mismatch(const Expr& e, const Type& want) {
    ErrorAt(e.line, e.col, QStringLiteral("Type mismatch: got \"%1\", expected \"%2\"")
                               .arg(TypeText(e.type), TypeText(want)));
  }

  ExprP ToReal(ExprP e) {
    if (e->type.kind == TK::Real) return e;
    if (e->type.kind != TK::Int) Mismatch(*e, TDouble());
    const uint8_t op = e->type.ik == IK::U64 ? OpU2R : OpI2R;
    return Unary(op, std::move(e), TDouble());
  }
  ExprP ToStr(ExprP e) {
    if (e->type.kind == TK::Str) return e;
    if (e->type.kind != TK::Char) Mismatch(*e, TStr());
    return Unary(OpC2S, std::move(e), TStr());
  }

  // Converts e to type t as an assignment or a value argument does.
  ExprP Coerce(ExprP e, const Type& t) {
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
        if (t.single && !r->type.single) r = Unary(OpSingle, std::move(r), t);
        r->type = t;
        return r;
      }
      case TK::Char:
        if (s.kind == TK::Char) return e;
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
        if (e->k == Expr::ArrayLit && t.open) {
          for (auto& k : e->kids) k = Coerce(std::move(k), *t.elem);
          e->type = t;
          return Grown(std::move(e));
        }
        if (s.kind != TK::Array) Mismatch(*e, t);
        if (SameType(s, t)) return e;
        if (t.open && SameType(*s.elem, *t.elem)) return e;
        Mismatch(*e, t);
      }
      default:
        Mismatch(*e, t);
    }
  }

  // ---------------------------------------------------------------- expressions
  ExprP Expression() {
    struct Nest {
      int& n;
      explicit Nest(int& c) : n(c) { ++n; }
      ~Nest() { --n; }
    } nest(nesting_);
    if (nesting_ > kMaxNesting) ErrorAt(Cur(), "Expression too complex");
    ExprP left = SimpleExpression();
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

  ExprP Compare(const Token& op, ExprP a, ExprP b) {
    const int base = op.kind == Tok::Eq ? 0 : op.kind == Tok::Ne ? 1 : op.kind == Tok::Lt ? 2
                   : op.kind == Tok::Le ? 3 : op.kind == Tok::Gt ? 4 : 5;
    const TK ka = a->type.kind, kb = b->type.kind;
    if (IsNumeric(a->type) && IsNumeric(b->type)) {
      if (ka == TK::Real || kb == TK::Real) {
        return Binary(static_cast<uint8_t>(OpEqR + base), ToReal(std::move(a)), ToReal(std::move(b)),
                      TBool(), op.line, op.col);
      }
      const bool u = a->type.ik == IK::U64 || b->type.ik == IK::U64;
      uint8_t o = static_cast<uint8_t>(OpEqI + base);
      if (u && base >= 2) o = static_cast<uint8_t>(OpLtU + base - 2);
      return Binary(o, std::move(a), std::move(b), TBool(), op.line, op.col);
    }
    if ((ka == TK::Str || ka == TK::Char) && (kb == TK::Str || kb == TK::Char)) {
      if (ka == TK::Char && kb == TK::Char)
        return Binary(static_cast<uint8_t>(OpEqI + base), std::move(a), std::move(b), TBool(), op.line, op.col);
      return Binary(static_cast<uint8_t>(OpEqS + base), ToStr(std::move(a)), ToStr(std::move(b)), TBool(),
                    op.line, op.col);
    }
    if (ka == TK::Bool && kb == TK::Bool)
      return Binary(static_cast<uint8_t>(OpEqI + base), std::move(a), std::move(b), TBool(), op.line, op.col);
    Mismatch(*b, a->type);
  }

  // "x in [a, b..c]": x is kept in a temporary and compared with each element.
  ExprP InSet(ExprP x, const Token& at) {
    if (!IsOrdinal(x->type)) ErrorAt(at, "Ordinal expression expected");
    Expect(Tok::LBracket);
    auto e = NewExpr(Expr::InSet, TBool(), at.line, at.col);
    e->kids.push_back(std::move(x));
    e->index = AllocSlot(0);
    if (Cur().kind != Tok::RBracket) {
      for (;;) {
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
  static Type SetElemType(const Type& t) { return t.kind == TK::Int ? TInt64() : t; }

  static Type IntResult(const Type& a, const Type& b) {
    return (a.ik == IK::U64 || b.ik == IK::U64) ? TQWord() : TInt64();
  }

  ExprP SimpleExpression() {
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

  ExprP Term() {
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

  ExprP Arith(const Token& op, ExprP a, ExprP b) {
    const Type ta = a->type, tb = b->type;
    const bool ints = ta.kind == TK::Int && tb.kind == TK::Int;
    const bool nums = IsNumeric(ta) && IsNumeric(tb);
    const bool bools = ta.kind == TK::Bool && tb.kind == TK::Bool;
    auto realOp = [&](uint8_t o) {
      return Binary(o, ToReal(std::move(a)), ToReal(std::move(b)), TDouble(), op.line, op.col);
    };
    switch (op.kind) {
      case Tok::Plus:
        if ((ta.kind == TK::Str || ta.kind == TK::Char) && (tb.kind == TK::Str || tb.kind == TK::Char))
          return Binary(OpConcat, ToStr(std::move(a)), ToStr(std::move(b)), TStr(), op.line, op.col);
        [[fallthrough]];
      case Tok::Minus:
      case Tok::Star: {
        if (!nums) Mismatch(*b, ta);
        const uint8_t io = op.kind == Tok::Plus ? OpAddI : op.kind == Tok::Minus ? OpSubI : OpMulI;
        const uint8_t ro = op.kind == Tok::Plus ? OpAddR : op.kind == Tok::Minus ? OpSubR : OpMulR;
        if (ints) return Binary(io, std::move(a), std::move(b), IntResult(ta, tb), op.line, op.col);
        return realOp(ro);
      }
      case Tok::Slash:
        if (!nums) Mismatch(*b, ta);
        return realOp(OpDivR);
      case Tok::KwDiv:
      case Tok::KwMod: {
        if (!ints) Mismatch(ta.kind == TK::Int ? *b : *a, TInt64());
        const bool u = ta.ik == IK::U64 || tb.ik == IK::U64;
        const uint8_t o = op.kind == Tok::KwDiv ? (u ? OpDivU : OpDivI) : (u ? OpModU : OpModI);
        return Binary(o, std::move(a), std::move(b), IntResult(ta, tb), op.line, op.col);
      }
      case Tok::KwShl:
      case Tok::KwShr:
        if (!ints) Mismatch(ta.kind == TK::Int ? *b : *a, TInt64());
        return Binary(op.kind == Tok::KwShl ? OpShlI : OpShrI, std::move(a), std::move(b), IntResult(ta, tb),
                      op.line, op.col);
      case Tok::KwAnd:
      case Tok::KwOr:
      case Tok::KwXor: {
        if (bools) {
          if (op.kind == Tok::KwXor) return Binary(OpXorI, std::move(a), std::move(b), TBool(), op.line, op.col);
          const bool isAnd = op.kind == Tok::KwAnd;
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
        return Binary(o, std::move(a), std::move(b), IntResult(ta, tb), op.line, op.col);
      }
      default:
        ErrorAt(op, "Syntax error");
    }
  }

  ExprP Factor() {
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
        Type ty = t.ival <= 0x7FFFFFFFull ? TLongint() : t.ival <= 0x7FFFFFFFFFFFFFFFull ? TInt64() : TQWord();
        return ConstExpr(ty, v, t.line, t.col);
      }
      case Tok::RealLit: {
        Next();
        return ConstExpr(TDouble(), Value::Real(t.rval), t.line, t.col);
      }
      case Tok::StrLit: {
        Next();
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
        if (e->kids.size() > 4096) ErrorAt(t, "Too many elements");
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

  ExprP Identifier() {
    const Token t = Cur();
    Sym* s = Lookup(t.upper);
    if (!s) ErrorAt(t, QStringLiteral("Unknown identifier '%1'").arg(t.upper));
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
      case Sym::Intrinsic:
        return CallIntrinsic(static_cast<Intrinsic>(s->index), t, true);
    }
    ErrorAt(t, "Syntax error");
  }

  ExprP VarExpr(Sym* s, const Token& t) {
    auto e = NewExpr(Expr::Var, s->type, t.line, t.col);
    e->sym = s;
    return e;
  }

  ExprP Selectors(ExprP e) {
    while (Cur().kind == Tok::LBracket) {
      const Token at = Cur();
      Next();
      for (;;) {
        ExprP idx = Expression();
        if (e->type.kind == TK::Array) {
          if (!IsOrdinal(idx->type)) Mismatch(*idx, TInt64());
          if (idx->type.kind != TK::Int) idx = Retype(std::move(idx), TInt64());
          if (idx->IsConst() && !e->type.open && (idx->cval.i < e->type.lo || idx->cval.i > e->type.hi))
            ErrorAt(idx->line, idx->col, "Index out of range");
          auto el = NewExpr(Expr::Elem, *e->type.elem, at.line, at.col);
          el->lo = e->type.lo;
          el->kids.push_back(std::move(e));
          el->kids.push_back(std::move(idx));
          e = Grown(std::move(el));
        } else if (e->type.kind == TK::Str) {
          if (idx->type.kind != TK::Int) Mismatch(*idx, TInt64());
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
  ExprP Retype(ExprP e, const Type& t) {
    if (e->IsConst()) return ConstExpr(t, e->cval, e->line, e->col);
    auto c = NewExpr(Expr::Conv, t, e->line, e->col);
    c->op = OpNop;
    c->kids.push_back(std::move(e));
    return Grown(std::move(c));
  }

  ExprP TypeCast(const Type& to, const Token& t) {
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
          const Type asInt = a->type.kind == TK::Int ? a->type : TInt64();
          a = Retype(std::move(a), asInt);
        }
        if (TruncFor(to.ik)) return Narrowed(std::move(a), TruncFor(to.ik), target);
        return Retype(std::move(a), target);
      case TK::Char:
        if (!IsOrdinal(a->type)) Mismatch(*a, target);
        return Narrowed(Retype(std::move(a), TInt64()), TrU16, target);
      case TK::Bool:
        if (!IsOrdinal(a->type)) Mismatch(*a, target);
        if (from == TK::Bool) return a;
        {
          Value z;
          auto zero = ConstExpr(TInt64(), z, a->line, a->col);
          return Binary(OpNeI, std::move(a), std::move(zero), TBool(), t.line, t.col);
        }
      case TK::Real:
        return Coerce(std::move(a), target);
      case TK::Str:
        return Coerce(std::move(a), target);
      default:
        ErrorAt(t, "Invalid type cast");
    }
  }

  // Arguments of a call: value arguments are converted, var arguments must be variables of the
  // very type of the parameter.
  void Arguments(const Signature& sig, const Token& at, Expr* call) {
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

  void CheckVarArgument(const Expr& e) {
    if (!e.IsDesignator()) ErrorAt(e.line, e.col, "Variable expected");
    const Expr* base = &e;
    while (base->k == Expr::Elem) base = base->kids[0].get();
    if (base->k != Expr::Var) ErrorAt(e.line, e.col, "Variable expected");
    if (loopVars_.contains(base->sym))
      ErrorAt(e.line, e.col, QStringLiteral("Illegal assignment to for-loop variable '%1'").arg(base->sym->display));
  }

  ExprP CallRoutine(int index, const Token& t) {
    const RoutineInfo& r = routines_[static_cast<size_t>(index)];
    auto e = NewExpr(Expr::Call, r.sig.isFunction ? r.sig.result : Type(), t.line, t.col);
    e->index = r.func;
    Arguments(r.sig, t, e.get());
    return Grown(std::move(e));
  }

  ExprP CallHostFn(int binding, const Token& t) {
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

  // ---------------------------------------------------------------- intrinsics
  std::vector<ExprP> IntrinsicArgs(const Token& at, size_t minArgs, size_t maxArgs) {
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
    if (args.size() < minArgs || args.size() > maxArgs) ErrorAt(at, "Invalid number of parameters");
    return args;
  }

  ExprP Builtin(uint16_t id, const Type& t, std::vector<ExprP> args, const Token& at) {
    bool allConst = id != BiNow && id != BiDate && id != BiTime;
    for (auto& a : args) allConst = allConst && a->IsConst();
    if (allConst) {
      std::vector<Value> vals;
      for (auto& a : args) vals.push_back(a->cval);
      Value r;
      QString err;
      if (!CallBuiltin(id, vals.data(), static_cast<int>(vals.size()), r, &err))
        return ConstExpr(t, r, at.line, at.col);
      // A constant argument that fails at run time is left to fail there, with its position.
    }
    auto e = NewExpr(Expr::CallBuiltin, t, at.line, at.col);
    e->index = id;
    e->kids = std::move(args);
    return Grown(std::move(e));
  }

  ExprP Need(ExprP e, const Type& t) { return Coerce(std::move(e), t); }

  ExprP CallIntrinsic(Intrinsic id, const Token& at, bool asExpression) {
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
        const int bits = IntBits(a[0]->type.ik);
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
      case InInc: case InDec: case InDelete: case InInsert: case InBreak: case InContinue: case InExit:
        noValue();
        ErrorAt(at, "Syntax error");
    }
    ErrorAt(at, "Syntax error");
  }

  ExprP OrdinalBound(const Type& t, bool high, const Token& at) {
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
    } else if (t.kind == TK::Array && !t.open) {
      v = high ? t.hi : t.lo;
      return ConstExpr(TInt64(), Value::Int(v), at.line, at.col);
    } else {
      ErrorAt(at, "Ordinal type expected");
    }
    return ConstExpr(t, Value::Int(v), at.line, at.col);
  }

  ExprP ArrayLength(ExprP arr, const Token& at, bool high) {
    if (!arr->type.open) {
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

  ExprP FormatCall(const Token& at) {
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

  // ---------------------------------------------------------------- emitting expressions
  void EmitRef(const Expr& e) {
    switch (e.k) {
      case Expr::Var: {
        const Sym& s = *e.sym;
        if (s.isRef) EmitOp16(OpLoadL, s.slot);
        else if (s.global && curFunc_ != 0) EmitOp16(OpRefG, s.slot);
        else EmitOp16(OpRefL, s.slot);
        return;
      }
      case Expr::Elem:
        EmitRef(*e.kids[0]);
        EmitLoad(*e.kids[1]);
        Emit(OpElemRef);
        Emit32(static_cast<uint32_t>(static_cast<int32_t>(e.lo)));
        return;
      default:
        ErrorAt(e.line, e.col, "Variable expected");
    }
  }

  void EmitLoad(const Expr& e) {
    switch (e.k) {
      case Expr::Const:
        EmitConst(e);
        return;
      case Expr::Var: {
        const Sym& s = *e.sym;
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
          if (e.byRef[k]) EmitRef(*e.kids[k]);
          else EmitLoad(*e.kids[k]);
        }
        EmitOp16(e.k == Expr::Call ? OpCall : OpCallHost, e.index);
        return;
      case Expr::CallBuiltin:
        for (const auto& k : e.kids) EmitLoad(*k);
        Emit(OpCallBuiltin);
        Emit16(static_cast<uint16_t>(e.index));
        Emit8(static_cast<uint8_t>(e.kids.size()));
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
        EmitLoad(*e.kids[0]);
        EmitOp16(OpStoreL, e.index);
        if (e.setKinds.empty()) {
          EmitInt(0);
          return;
        }
        size_t kid = 1;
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

  // ---------------------------------------------------------------- declarations
  Type ParseType() {
    const Token t = Cur();
    if (t.kind == Tok::KwArray) {
      Next();
      if (Cur().kind == Tok::LBracket) {
        Next();
        std::vector<std::pair<int64_t, int64_t>> dims;
        for (;;) {
          ExprP lo = Expression();
          Expect(Tok::DotDot);
          ExprP hi = Expression();
          if (!lo->IsConst() || !hi->IsConst() || lo->type.kind != TK::Int || hi->type.kind != TK::Int)
            ErrorAt(lo->line, lo->col, "Constant expression expected");
          if (hi->cval.i < lo->cval.i) ErrorAt(hi->line, hi->col, "High range limit < low range limit");
          if (lo->cval.i < std::numeric_limits<int32_t>::min() || hi->cval.i > std::numeric_limits<int32_t>::max() ||
              hi->cval.i - lo->cval.i >= static_cast<int64_t>(kMaxArrayElements))
            ErrorAt(lo->line, lo->col, "Array too large");
          dims.push_back({lo->cval.i, hi->cval.i});
          if (Cur().kind != Tok::Comma) break;
          Next();
        }
        Expect(Tok::RBracket);
        Expect(Tok::KwOf);
        if (dims.size() > 1 || Cur().kind == Tok::KwArray) ErrorAt(t, "Arrays of arrays are not supported");
        const Token et = Cur();
        Type elem = ParseType();
        if (elem.kind == TK::Array) ErrorAt(et, "Arrays of arrays are not supported");
        return MakeArray(elem, dims[0].first, dims[0].second, false);
      }
      ErrorAt(Cur(), "Open arrays are only allowed as parameters");
    }
    if (t.kind != Tok::Ident) Expected("Type");
    Sym* s = Lookup(t.upper);
    if (!s) ErrorAt(t, QStringLiteral("Unknown identifier '%1'").arg(t.upper));
    if (s->k != Sym::TypeName) ErrorAt(t, "Type identifier expected");
    Next();
    Type ty = s->type;
    if (ty.name.isEmpty()) ty.name = t.text;
    return ty;
  }

  Type ParamType() {
    if (Cur().kind == Tok::KwArray && Peek().kind == Tok::KwOf) {
      Next();
      Next();
      const Token et = Cur();
      if (et.kind == Tok::KwArray) ErrorAt(et, "Arrays of arrays are not supported");
      Type elem = ParseType();
      if (elem.kind == TK::Array) ErrorAt(et, "Arrays of arrays are not supported");
      return MakeArray(elem, 0, -1, true);
    }
    return ParseType();
  }

  // "NAME [(params)] [: result]" after the procedure/function keyword.
  void RoutineHeader(bool isFunction, Signature* sig, std::vector<Token>* paramTokens) {
    if (Cur().kind != Tok::Ident) Expected("Identifier");
    sig->name = Cur().upper;
    sig->isFunction = isFunction;
    Next();
    if (Cur().kind == Tok::LParen) {
      Next();
      if (Cur().kind != Tok::RParen) {
        for (;;) {
          bool byRef = false;
          if (Cur().kind == Tok::KwVar) {
            byRef = true;
            Next();
          } else if (Cur().kind == Tok::KwConst) {
            Next();
          }
          std::vector<Token> names;
          for (;;) {
            if (Cur().kind != Tok::Ident) Expected("Identifier");
            names.push_back(Cur());
            Next();
            if (Cur().kind != Tok::Comma) break;
            Next();
          }
          Expect(Tok::Colon);
          const Type t = ParamType();
          for (const Token& n : names) {
            sig->params.push_back(Param{n.upper, t, byRef});
            if (paramTokens) paramTokens->push_back(n);
          }
          if (sig->params.size() > kMaxArgs) ErrorAt(names.back(), "Too many parameters");
          if (Cur().kind != Tok::Semicolon) break;
          Next();
        }
      }
      Expect(Tok::RParen);
    }
    if (isFunction) {
      Expect(Tok::Colon);
      const Token rt = Cur();
      sig->result = ParseType();
      if (sig->result.kind == TK::Array) ErrorAt(rt, "Arrays cannot be function results");
    }
  }

  void ConstSection() {
    Next();
    do {
      const Token name = Cur();
      const QString u = ExpectIdent();
      Expect(Tok::Eq);
      ExprP e = Expression();
      if (!e->IsConst()) ErrorAt(e->line, e->col, "Constant expression expected");
      Sym s;
      s.k = Sym::Const;
      s.type = e->type;
      s.cval = e->cval;
      Declare(name, u, s);
      Expect(Tok::Semicolon);
    } while (Cur().kind == Tok::Ident);
  }

  void TypeSection() {
    Next();
    do {
      const Token name = Cur();
      const QString u = ExpectIdent();
      Expect(Tok::Eq);
      Sym s;
      s.k = Sym::TypeName;
      s.type = ParseType();
      s.type.name = name.text;
      Declare(name, u, s);
      Expect(Tok::Semicolon);
    } while (Cur().kind == Tok::Ident);
  }

  void VarSection(bool global) {
    Next();
    do {
      std::vector<Token> names;
      for (;;) {
        if (Cur().kind != Tok::Ident) Expected("Identifier");
        names.push_back(Cur());
        Next();
        if (Cur().kind != Tok::Comma) break;
        Next();
      }
      Expect(Tok::Colon);
      const Type t = ParseType();
      for (const Token& n : names) {
        Sym s;
        s.k = Sym::Var;
        s.type = t;
        s.global = global;
        s.slot = AllocSlot(t.kind == TK::Array ? static_cast<uint32_t>(t.Count()) : 0);
        Sym* d = Declare(n, n.upper, s);
        declaredVars_.push_back(d);
      }
      Expect(Tok::Semicolon);
    } while (Cur().kind == Tok::Ident);
  }

  void RoutineDeclaration() {
    const bool isFunction = Cur().kind == Tok::KwFunction;
    Next();
    const Token nameTok = Cur();
    Signature sig;
    std::vector<Token> paramToks;
    RoutineHeader(isFunction, &sig, &paramToks);
    Expect(Tok::Semicolon);

    // A forward declaration or the body of an earlier one.
    int index = -1;
    auto it = scopes_.back().find(sig.name);
    if (it != scopes_.back().end()) {
      if (it->second.k != Sym::Routine || routines_[static_cast<size_t>(it->second.index)].defined)
        ErrorAt(nameTok, QStringLiteral("Duplicate identifier '%1'").arg(sig.name));
      index = it->second.index;
      if (routines_[static_cast<size_t>(index)].sig.Canonical() != sig.Canonical())
        ErrorAt(nameTok, QStringLiteral("Function header doesn't match the forward declaration '%1'").arg(sig.name));
    } else {
      if (prog_.funcs.size() >= kMaxFunctions) ErrorAt(nameTok, "Too many routines");
      RoutineInfo info;
      info.sig = sig;
      info.func = static_cast<int>(prog_.funcs.size());
      info.line = nameTok.line;
      info.col = nameTok.col;
      Function f;
      f.name = sig.name;
      for (const Param& p : sig.params) f.paramIsRef.push_back(p.byRef ? 1 : 0);
      f.hasResult = isFunction;
      prog_.funcs.push_back(std::move(f));
      routines_.push_back(info);
      index = static_cast<int>(routines_.size() - 1);
      Sym s;
      s.k = Sym::Routine;
      s.index = index;
      Declare(nameTok, sig.name, s);
    }
    if (Cur().kind == Tok::KwForward) {
      Next();
      Expect(Tok::Semicolon);
      return;
    }
    routines_[static_cast<size_t>(index)].defined = true;
    if (scopes_.size() > 2) ErrorAt(nameTok, "Nested routines are not supported");

    const int saveFunc = curFunc_;
    curFunc_ = routines_[static_cast<size_t>(index)].func;
    const size_t saveDeclared = declaredVars_.size();
    scopes_.emplace_back();
    for (size_t k = 0; k < sig.params.size(); ++k) {
      Sym s;
      s.k = Sym::Var;
      s.type = sig.params[k].type;
      s.isRef = sig.params[k].byRef;
      s.isParam = true;
      s.slot = AllocSlot(0);
      Declare(paramToks[k], sig.params[k].name, s);
    }
    if (isFunction) {
      Sym s;
      s.k = Sym::Var;
      s.type = sig.result;
      s.isResult = true;
      s.slot = AllocSlot(0);
      Fn().resultSlot = static_cast<uint16_t>(s.slot);
      if (!scopes_.back().count("RESULT")) Declare(nameTok, "RESULT", s);
      resultSym_ = &scopes_.back()["RESULT"];
      resultName_ = sig.name;
    }
    DeclarationsAndBlock(false);
    Expect(Tok::Semicolon);
    UnusedHints(saveDeclared);
    scopes_.pop_back();
    curFunc_ = saveFunc;
    resultSym_ = nullptr;
    resultName_.clear();
  }

  void UnusedHints(size_t from) {
    for (size_t k = from; k < declaredVars_.size(); ++k) {
      const Sym* s = declaredVars_[k];
      if (s->uses == 0)
        Warn(CompileMessage::Hint, s->line, s->col, QStringLiteral("Variable '%1' never used").arg(s->display));
    }
    declaredVars_.resize(from);
  }

  void DeclarationsAndBlock(bool main) {
    for (;;) {
      switch (Cur().kind) {
        case Tok::KwVar: VarSection(main); continue;
        case Tok::KwConst: ConstSection(); continue;
        case Tok::KwType: TypeSection(); continue;
        case Tok::KwProcedure:
        case Tok::KwFunction:
          if (!main) ErrorAt(Cur(), "Nested routines are not supported");
          RoutineDeclaration();
          continue;
        default: break;
      }
      break;
    }
    if (Cur().kind != Tok::KwBegin) Expected("'BEGIN'");
    Compound();
    MarkLine(Cur());
    Emit(OpRet);
  }

  void ProgramBody() {
    Function main;
    main.name = "MAIN";
    prog_.funcs.push_back(std::move(main));
    curFunc_ = 0;
    scopes_.emplace_back();
    if (Cur().kind == Tok::KwProgram) {
      Next();
      ExpectIdent();
      Expect(Tok::Semicolon);
    }
    DeclarationsAndBlock(true);
    if (Cur().kind != Tok::Dot) Expected("'.'");
    for (const RoutineInfo& r : routines_)
      if (!r.defined) ErrorAt(r.line, r.col, QStringLiteral("Unsatisfied forward declaration '%1'").arg(r.sig.name));
    UnusedHints(0);
  }

  // ---------------------------------------------------------------- statements
  void Compound() {
    Expect(Tok::KwBegin);
    StatementList(Tok::KwEnd);
    Expect(Tok::KwEnd);
  }

  void StatementList(Tok end) {
    for (;;) {
      Statement();
      if (Cur().kind == Tok::Semicolon) {
        Next();
        continue;
      }
      if (Cur().kind != end) Expected(Cur().kind == Tok::Ident || Cur().kind == Tok::KwBegin ? "';'" : TokName(end));
      return;
    }
  }

  void Statement() {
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
      default: return;  // empty statement
    }
  }

  void IdentStatement() {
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
    if (!s) ErrorAt(t, QStringLiteral("Unknown identifier '%1'").arg(t.upper));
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
        if (call->type.kind != TK::Void) Emit(OpPop);
        return;
      }
      case Sym::Intrinsic:
        Next();
        IntrinsicStatement(static_cast<Intrinsic>(s->index), t);
        return;
      case Sym::Const:
      case Sym::TypeName:
        ErrorAt(t, "Variable expected");
    }
  }

  void AssignTo(ExprP target, const Token& at) {
    CheckAssignable(*target, at);
    ExprP value = Coerce(Expression(), target->type);
    StoreInto(*target, *value);
  }

  void CheckAssignable(const Expr& target, const Token& at) {
    const Expr* base = &target;
    while (base->k == Expr::Elem || base->k == Expr::StrChar) base = base->kids[0].get();
    if (base->k != Expr::Var) ErrorAt(at, "Variable expected");
    if (loopVars_.contains(base->sym))
      ErrorAt(target.line, target.col,
              QStringLiteral("Illegal assignment to for-loop variable '%1'").arg(base->sym->display));
    if (target.k == Expr::StrChar && !target.kids[0]->IsDesignator()) ErrorAt(at, "Variable expected");
    if (target.type.kind == TK::Array && target.type.open) ErrorAt(at, "Type mismatch: open arrays cannot be assigned");
  }

  void StoreInto(const Expr& target, const Expr& value) {
    if (target.k == Expr::StrChar) {
      EmitRef(*target.kids[0]);
      EmitLoad(*target.kids[1]);
      EmitLoad(value);
      Emit(OpStrSetChar);
      return;
    }
    if (target.k == Expr::Var && !target.sym->isRef && target.type.kind != TK::Array) {
      EmitLoad(value);
      EmitOp16(target.sym->global && curFunc_ != 0 ? OpStoreG : OpStoreL, target.sym->slot);
      return;
    }
    EmitRef(target);
    EmitLoad(value);
    Emit(OpStoreRef);
  }

  void IntrinsicStatement(Intrinsic id, const Token& t) {
    switch (id) {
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

  ExprP Condition() {
    ExprP c = Expression();
    if (c->type.kind != TK::Bool) Mismatch(*c, TBool());
    return c;
  }

  void IfStatement() {
    MarkLine(Cur());
    Next();
    ExprP c = Condition();
    Expect(Tok::KwThen);
    EmitLoad(*c);
    const size_t jElse = EmitJump(OpJz);
    Statement();
    if (Cur().kind == Tok::KwElse) {
      Next();
      const size_t jEnd = EmitJump(OpJmp);
      Patch(jElse, Here());
      Statement();
      Patch(jEnd, Here());
    } else {
      Patch(jElse, Here());
    }
  }

  void EndLoop(size_t continueTarget, size_t breakTarget) {
    for (size_t at : loops_.back().continues) Patch(at, continueTarget);
    for (size_t at : loops_.back().breaks) Patch(at, breakTarget);
    loops_.pop_back();
  }

  void WhileStatement() {
    MarkLine(Cur());
    Next();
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

  void RepeatStatement() {
    MarkLine(Cur());
    Next();
    const size_t top = Here();
    loops_.emplace_back();
    StatementList(Tok::KwUntil);
    Expect(Tok::KwUntil);
    const size_t cont = Here();
    ExprP c = Condition();
    EmitLoad(*c);
    EmitJump(OpJz, top);
    EndLoop(cont, Here());
  }

  void ForStatement() {
    const Token forTok = Cur();
    MarkLine(forTok);
    Next();
    const Token vt = Cur();
    const QString u = ExpectIdent();
    Sym* v = Lookup(u);
    if (!v) ErrorAt(vt, QStringLiteral("Unknown identifier '%1'").arg(u));
    if (v->k != Sym::Var || v->isRef || v->type.kind == TK::Array || !IsOrdinal(v->type) ||
        (v->global && curFunc_ != 0))
      ErrorAt(vt, "Illegal counter variable");
    if (loopVars_.contains(v)) ErrorAt(vt, QStringLiteral("Illegal assignment to for-loop variable '%1'").arg(u));
    ++v->uses;
    Expect(Tok::Assign);
    ExprP from = Coerce(Expression(), v->type);
    bool down = false;
    if (Cur().kind == Tok::KwDownto) down = true;
    else if (Cur().kind != Tok::KwTo) Expected("'TO'");
    Next();
    ExprP to = Coerce(Expression(), v->type);
    Expect(Tok::KwDo);
    const int endSlot = AllocSlot(0);
    EmitLoad(*from);
    EmitOp16(OpStoreL, v->slot);
    EmitLoad(*to);
    EmitOp16(OpStoreL, endSlot);
    const bool u64 = v->type.kind == TK::Int && v->type.ik == IK::U64;
    const size_t top = Here();
    EmitOp16(OpLoadL, v->slot);
    EmitOp16(OpLoadL, endSlot);
    Emit(down ? (u64 ? OpLtU : OpLtI) : (u64 ? OpGtU : OpGtI));
    const size_t jExit = EmitJump(OpJnz);
    loops_.emplace_back();
    loopVars_.insert(v);
    Statement();
    loopVars_.remove(v);
    const size_t cont = Here();
    EmitOp16(OpLoadL, v->slot);
    EmitOp16(OpLoadL, endSlot);
    Emit(OpEqI);
    const size_t jDone = EmitJump(OpJnz);
    EmitOp16(OpLoadL, v->slot);
    EmitInt(1);
    Emit(down ? OpSubI : OpAddI);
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

  void CaseStatement() {
    const Token caseTok = Cur();
    MarkLine(caseTok);
    Next();
    ExprP sel = Expression();
    if (!IsOrdinal(sel->type)) ErrorAt(sel->line, sel->col, "Ordinal expression expected");
    Expect(Tok::KwOf);
    const Type selType = sel->type;
    const bool u64 = selType.kind == TK::Int && selType.ik == IK::U64;
    const int slot = AllocSlot(0);
    EmitLoad(*sel);
    EmitOp16(OpStoreL, slot);
    std::vector<size_t> toEnd;
    std::vector<std::pair<int64_t, int64_t>> seen;
    auto label = [&]() -> int64_t {
      ExprP e = Expression();
      if (!e->IsConst()) ErrorAt(e->line, e->col, "Constant expression expected");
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
      StatementList(Tok::KwEnd);
    }
    Expect(Tok::KwEnd);
    for (size_t at : toEnd) Patch(at, Here());
  }

  std::vector<Token> toks_;
  size_t pos_ = 0;
  const RuleBindings* bindings_;
  // Node-based maps: symbols are referred to by address while more are declared.
  std::vector<std::unordered_map<QString, Sym>> scopes_;
  std::vector<RoutineInfo> routines_;
  std::vector<Sym*> declaredVars_;
  QHash<int, int> hostMap_;
  QHash<QString, int> constMap_;
  QSet<const Sym*> loopVars_;
  std::vector<LoopCtx> loops_;
  Sym* resultSym_ = nullptr;
  QString resultName_;
  Program prog_;
  int curFunc_ = 0;
  int nesting_ = 0;
  std::vector<CompileMessage> messages_;
};

}  // namespace

CompileResult CompileProgram(const QString& source, const RuleBindings& bindings) {
  return Compiler(source, &bindings).Compile();
}

bool ParseDeclaration(const QString& text, Signature* out, QString* error) {
  Compiler c(text, nullptr);
  return c.Declaration(out, error);
}

}  // namespace vx::rules
