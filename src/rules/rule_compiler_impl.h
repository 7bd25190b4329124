// The rule compiler's private parts, shared by its rule_compile_*.cpp files: the Compiler class,
// its symbol and expression-tree structs, and small type helpers.
//
// Expressions are parsed into a small typed tree (so operands can be converted
// once both sides are known, and constants folded); statements are emitted while they are parsed.
// The first error stops compiling, as the rule editor shows one error at a time; hints and
// warnings are collected on the way.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "rules/rule_builtins.h"
#include "rules/rule_library.h"
#include "rules/rule_compiler.h"
#include "rules/rule_host.h"
#include "rules/rule_lexer.h"
#include "rules/rule_ops.h"
#include "rules/rule_program.h"

namespace vx::rules::compile_detail {

// Height of an expression tree: a long flat sum or concatenation grows it one level per operand.
constexpr int kMaxExprDepth = 1000;
constexpr int kMaxNesting = 150;
// Folding constants must not let a short text make the compiler hold gigabytes: a library call
// folds only results up to kMaxFoldedString characters, and all folded strings of a rule together
// stay under kMaxFoldedChars; beyond, the work is left to the run, where the budget pays for it.
constexpr qsizetype kMaxFoldedString = 4096;
constexpr qsizetype kMaxFoldedChars = qsizetype{1} << 24;

struct CompileError {
  int line;
  int col;
  QString text;
};

struct Sym {
  enum K { Const, Var, TypeName, Routine, Host, Library } k = Var;
  QString display;
  Type type;
  Value cval;
  bool global = false;
  int slot = -1;
  bool isRef = false;
  bool isParam = false;
  bool isResult = false;
  int index = -1;  // routine, host binding or library name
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

class Compiler;
struct LibraryName;
// Compiles a call of a library name; asStatement when the call stands as a statement (a hook
// that emits a statement returns null).
using LibraryHook = ExprP (Compiler::*)(const LibraryName& n, const Token& at, bool asStatement);

// A routine name of the library as the compiler sees it: the rows of the library table that
// carry it (overloads, in table order; none for a routine the compiler answers itself) and the
// hook that compiles its calls.
struct LibraryName {
  QString display;
  std::vector<uint16_t> rows;
  LibraryHook hook = nullptr;
};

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

inline Type TBool() { return MakeSimple(TK::Bool, "Boolean"); }
inline Type TChar() { return MakeSimple(TK::Char, "Char"); }
inline Type TStr() { return MakeSimple(TK::Str, "String"); }
inline Type TInt64() { return MakeInt(IK::S64, "Int64"); }
inline Type TQWord() { return MakeInt(IK::U64, "QWord"); }
inline Type TLongint() { return MakeInt(IK::S32, "Longint"); }
inline Type TDouble() { return MakeReal(false, "Double"); }

inline QString TypeText(const Type& t) { return t.name.isEmpty() ? CanonicalName(t) : t.name; }

inline uint8_t TruncFor(IK ik) {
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
inline bool IntFits(IK a, IK b) {
  if (a == b) return true;
  const int ba = IntBits(a), bb = IntBits(b);
  const bool ua = IntUnsigned(a), ub = IntUnsigned(b);
  if (ua == ub) return ba <= bb;
  if (ua && !ub) return ba < bb;
  return false;
}

inline bool ConstFits(IK ik, int64_t v, bool srcUnsigned64) {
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
  Compiler(const QString& source, const RuleBindings* bindings);
  CompileResult Compile();
  bool Declaration(Signature* out, QString* error);

 private:
  // -------------------------------- tokens: defined here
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
    if (Cur().kind == Tok::KwUnsupported) Unsupported(Cur());
    ErrorAt(Cur(), QStringLiteral("%1 expected").arg(what));
  }
  [[noreturn]] void Unsupported(const Token& t) {
    ErrorAt(t, QStringLiteral("'%1' is not supported in rules").arg(t.upper));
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

  // -------------------------------- symbols: rule_compile_decls.cpp
  void Predefine();
  Sym* Lookup(const QString& upper);
  Sym* Declare(const Token& at, const QString& upper, const Sym& s);

  // -------------------------------- emission: rule_compile_emit.cpp
  Function& Fn() { return prog_.funcs[static_cast<size_t>(curFunc_)]; }
  size_t Here() { return Fn().code.size(); }
  void Emit(uint8_t op);
  void Emit8(uint8_t v) { Fn().code.push_back(v); }
  void Emit16(uint16_t v);
  void Emit32(uint32_t v);
  void EmitOp16(uint8_t op, int v);
  void EmitBuiltin(uint16_t id, size_t argc);
  size_t EmitJump(uint8_t op, size_t target = 0);
  void Patch(size_t at, size_t target);
  void MarkLine(const Token& t);
  int ConstIndex(uint8_t kind, const Value& v);
  void EmitConst(const Expr& e);
  void EmitInt(int64_t v);
  int AllocSlot(uint32_t arraySize);
  void EmitRef(const Expr& e);
  void EmitLoad(const Expr& e);

  // -------------------------------- expression trees: rule_compile_expressions.cpp
  ExprP NewExpr(Expr::K k, const Type& t, int line, int col);
  ExprP ConstExpr(const Type& t, const Value& v, int line, int col);
  ExprP Grown(ExprP e);
  static Type FoldedType(const Type& t, const Value& v);
  ExprP Unary(uint8_t op, ExprP a, const Type& t);
  ExprP Narrowed(ExprP a, uint8_t trunc, const Type& t);
  ExprP Binary(uint8_t op, ExprP a, ExprP b, const Type& t, int line, int col);
  // Counts a folded value's string; false when folding it would pass kMaxFoldedChars.
  bool KeepFolded(const Value& v) {
    if (v.s.isEmpty()) return true;
    if (foldedChars_ + v.s.size() > kMaxFoldedChars) return false;
    foldedChars_ += v.s.size();
    return true;
  }
  [[noreturn]] void Mismatch(const Expr& e, const Type& want);
  ExprP ToReal(ExprP e);
  ExprP ToStr(ExprP e);
  ExprP Coerce(ExprP e, const Type& t);

  // -------------------------------- expressions: rule_compile_expressions.cpp
  ExprP Expression();
  ExprP Compare(const Token& op, ExprP a, ExprP b);
  ExprP InSet(ExprP x, const Token& at);
  static Type SetElemType(const Type& t) { return t.kind == TK::Int ? TInt64() : t; }
  static bool UnsignedOp(const Expr& a, const Expr& b);
  static Type IntResult(const Expr& a, const Expr& b);
  ExprP SimpleExpression();
  ExprP Term();
  ExprP Arith(const Token& op, ExprP a, ExprP b);
  ExprP Factor();
  ExprP Identifier();
  ExprP VarExpr(Sym* s, const Token& t);
  ExprP Selectors(ExprP e);
  ExprP Retype(ExprP e, const Type& t);
  ExprP TypeCast(const Type& to, const Token& t);

  // -------------------------------- calls and intrinsics: rule_compile_calls.cpp
  void Arguments(const Signature& sig, const Token& at, Expr* call);
  void CheckVarArgument(const Expr& e);
  ExprP CallRoutine(int index, const Token& t);
  ExprP CallHostFn(int binding, const Token& t);
  std::vector<ExprP> IntrinsicArgs(const Token& at, size_t minArgs, size_t maxArgs);
  // "(e1, e2, ...)" or nothing at all: the expressions of a call's argument list.
  std::vector<ExprP> ParenArgs();
  ExprP BuiltinCall(uint16_t id, const Type& t, std::vector<ExprP> args, const Token& at);
  ExprP Need(ExprP e, const Type& t) { return Coerce(std::move(e), t); }
  ExprP OrdinalBound(const Type& t, bool high, const Token& at);
  ExprP ArrayLength(ExprP arr, const Token& at, bool high);
  ExprP CallLibrary(int name, const Token& at, bool asStatement) {
    const LibraryName& n = library_[static_cast<size_t>(name)];
    return (this->*n.hook)(n, at, asStatement);
  }
  // Calls described by the library table's rows alone.
  static Type KindType(char kind);
  static bool TakesAsItIs(char kind, const Type& t);
  ExprP LibraryArgument(char kind, ExprP e);
  static Type LibraryResult(char kind, const std::vector<ExprP>& args);
  static uint16_t Overload(const LibraryName& n, const std::vector<ExprP>& args);
  ExprP PlainCall(const LibraryName& n, const Token& at, bool asStatement);
  // Marks the rows the compiler only emits for another name; never called.
  ExprP InternalCall(const LibraryName& n, const Token& at, bool asStatement);

  // -------------------------------- library hooks: rule_compile_hooks.cpp
  void StatementOnly(const Token& at, bool asStatement);
  ExprP IntToHexCall(const LibraryName& n, const Token& at, bool asStatement);
  ExprP FloatToStrCall(const LibraryName& n, const Token& at, bool asStatement);
  ExprP FormatCall(const LibraryName& n, const Token& at, bool asStatement);
  ExprP LengthCall(const LibraryName& n, const Token& at, bool asStatement);
  ExprP HiLoCall(const LibraryName& n, const Token& at, bool asStatement);
  ExprP BoolToStrCall(const LibraryName& n, const Token& at, bool asStatement);
  ExprP StringReplaceCall(const LibraryName& n, const Token& at, bool asStatement);
  ExprP DeleteCall(const LibraryName& n, const Token& at, bool asStatement);
  ExprP InsertCall(const LibraryName& n, const Token& at, bool asStatement);
  ExprP HighLowCall(const LibraryName& n, const Token& at, bool asStatement);
  ExprP OrdCall(const LibraryName& n, const Token& at, bool asStatement);
  ExprP SuccPredCall(const LibraryName& n, const Token& at, bool asStatement);
  ExprP IncDecCall(const LibraryName& n, const Token& at, bool asStatement);
  ExprP BreakContinueCall(const LibraryName& n, const Token& at, bool asStatement);
  ExprP ExitCall(const LibraryName& n, const Token& at, bool asStatement);
  ExprP PiCall(const LibraryName& n, const Token& at, bool asStatement);
  ExprP SetLengthCall(const LibraryName& n, const Token& at, bool asStatement);
  ExprP DecodeDateTimeCall(const LibraryName& n, const Token& at, bool asStatement);

  // -------------------------------- declarations: rule_compile_decls.cpp
  Type ParseType();
  Type ParamType();
  void RoutineHeader(bool isFunction, Signature* sig, std::vector<Token>* paramTokens);
  void ConstSection();
  void TypeSection();
  // "a, b, c": the names of a parameter group or a variable declaration.
  std::vector<Token> IdentList();
  void VarSection(bool global);
  void Initializer(Sym* s, const Token& at);
  void RoutineDeclaration();
  void UnusedHints(size_t from);
  void DeclarationsAndBlock(bool main);
  void ProgramBody();

  // -------------------------------- statements: rule_compile_statements.cpp
  void Compound();
  void StatementList(Tok end);
  void Statement();
  void IdentStatement();
  void AssignTo(ExprP target, const Token& at);
  void CheckAssignable(const Expr& target, const Token& at);
  void StoreInto(const Expr& target, const Expr& value);
  ExprP Condition();
  void IfStatement();
  void EndLoop(size_t continueTarget, size_t breakTarget);
  void WhileStatement();
  void RepeatStatement();
  void ForStatement();
  void CaseStatement();

  std::vector<Token> toks_;
  size_t pos_ = 0;
  const RuleBindings* bindings_;
  // Node-based maps: symbols are referred to by address while more are declared.
  std::vector<std::unordered_map<QString, Sym>> scopes_;
  std::vector<RoutineInfo> routines_;
  std::vector<LibraryName> library_;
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
  qsizetype foldedChars_ = 0;
  std::vector<CompileMessage> messages_;
};

}  // namespace vx::rules::compile_detail
