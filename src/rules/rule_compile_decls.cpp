// Declarations: the predefined names and the symbol table, types, const/type/var sections,
// routine headers and bodies, and the outer structure of a rule program.
#include "rules/rule_compiler_impl.h"

namespace vx::rules::compile_detail {

// Fills scope 0, the outermost scope, with the predefined type names, constants, library names and
// host bindings. Keys are upper-cased so that Lookup, which is given upper-case text, matches any
// spelling. Each entry goes in with emplace, so when a name is added twice the first entry stays
// and the later one is dropped.
void Compiler::Predefine() {
  auto type = [&](const char* name, const Type& t) {
    Sym s;
    s.k = Sym::TypeName;
    s.type = t;
    // The type keeps the name as spelled here, with its mixed case, while the map key is the
    // upper-cased form.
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
  // TColor and TFloatFormat are plain 32-bit signed integer types, so their values mix with
  // Integer arithmetic.
  type("TColor", MakeInt(IK::S32, ""));
  type("TDateTime", MakeReal(false, ""));
  type("TFloatFormat", MakeInt(IK::S32, ""));

  // Only the integer field of the value is set, so this helper suits ordinal constants only.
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
  // Colour constants get a type named TColor; it has the same kind and width as the predefined
  // TColor type name.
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
  // Each uint32_t goes through int32_t, so a value with the high bit set becomes a negative
  // Longint: 0x80000005 is stored as -2147483643.
  for (const auto& c : colors) cnst(c.n, color, static_cast<int32_t>(c.v));
  // FloatToStrF's formats and StringReplace's flags (which are only ever written as a set
  // constructor in the call, "[rfReplaceAll, rfIgnoreCase]").
  const Type floatFormat = MakeInt(IK::S32, "TFloatFormat");
  cnst("ffGeneral", floatFormat, FfGeneral);
  cnst("ffExponent", floatFormat, FfExponent);
  cnst("ffFixed", floatFormat, FfFixed);
  cnst("ffNumber", floatFormat, FfNumber);
  cnst("ffCurrency", floatFormat, FfCurrency);
  const Type replaceFlag = MakeInt(IK::S32, "TReplaceFlag");
  cnst("rfReplaceAll", replaceFlag, RfReplaceAll);
  cnst("rfIgnoreCase", replaceFlag, RfIgnoreCase);

  // The library's names: each named row of the table (rows sharing a name are overloads), then
  // the routines the compiler answers itself.
  auto library = [&](const char* name, LibraryHook hook, int row) {
    // The first call for a name creates one Library symbol and its LibraryName entry. Later calls
    // with the same name find that symbol and only append their row, so all overloads share one
    // entry. A row of -1 adds no row.
    const QString upper = QString::fromLatin1(name).toUpper();
    auto it = scopes_[0].find(upper);
    if (it == scopes_[0].end()) {
      Sym s;
      s.k = Sym::Library;
      // The symbol's index is the entry's position in library_, taken before the push.
      s.index = static_cast<int>(library_.size());
      s.display = QString::fromLatin1(name);
      library_.push_back(LibraryName{s.display, {}, hook});
      it = scopes_[0].emplace(upper, s).first;
    }
    if (row >= 0) library_[static_cast<size_t>(it->second.index)].rows.push_back(static_cast<uint16_t>(row));
  };
// Expanded once per row of VX_RULE_LIBRARY. The static_assert stops the build if a PlainCall row
// has a parameter string holding '#', '[' or '*'. Rows whose compiler is InternalCall get no name
// here.
#define VX_LIBRARY_NAME(id, name, params, result, cost, compiler)                                   \
  static_assert(std::string_view(#compiler) != "PlainCall" ||                                      \
                    std::string_view(params).find_first_of("#[*") == std::string_view::npos,      \
                "a PlainCall row has only parameters that a rule writes");                         \
  if (&Compiler::compiler != &Compiler::InternalCall) library(name, &Compiler::compiler, Bi##id);
  VX_RULE_LIBRARY(VX_LIBRARY_NAME)
#undef VX_LIBRARY_NAME
#define VX_INTRINSIC_NAME(name, compiler) library(name, &Compiler::compiler, -1);
  VX_RULE_INTRINSICS(VX_INTRINSIC_NAME)
#undef VX_INTRINSIC_NAME
  if (bindings_) {
    // Host symbols are keyed by each binding's signature name as it is stored, with no
    // upper-casing, and index k ties the symbol to its binding entry.
    for (size_t k = 0; k < bindings_->Entries().size(); ++k) {
      Sym s;
      s.k = Sym::Host;
      s.index = static_cast<int>(k);
      scopes_[0].emplace(bindings_->Entries()[k].sig.name, s);
    }
  }
}

Sym* Compiler::Lookup(const QString& upper) {
  // Searches from the innermost scope outward, so a local name hides a main-block name, and both
  // hide a predefined name in scope 0.
  for (size_t k = scopes_.size(); k-- > 0;) {
    auto it = scopes_[k].find(upper);
    if (it != scopes_[k].end()) return &it->second;
  }
  return nullptr;
}

// Checks only the innermost scope, so a name may shadow one from an outer scope. The stored copy
// takes its position and display spelling from the declaring token.
Sym* Compiler::Declare(const Token& at, const QString& upper, const Sym& s) {
  auto& scope = scopes_.back();
  if (scope.count(upper)) ErrorAt(at, QStringLiteral("Duplicate identifier '%1'").arg(at.text));
  Sym copy = s;
  copy.line = at.line;
  copy.col = at.col;
  copy.display = at.text;
  return &scope.emplace(upper, copy).first->second;
}

// Parses either "array [lo..hi] of T" (a static array), "array of T" (a dynamic array) or the name
// of a declared type.
Type Compiler::ParseType() {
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
        // Both bounds must fold to Int constants. For example, "array[1..10] of Byte" records the
        // pair {1, 10}.
        if (!lo->IsConst() || !hi->IsConst() || lo->type.kind != TK::Int || hi->type.kind != TK::Int)
          ErrorAt(lo->line, lo->col, "Constant expression expected");
        if (hi->cval.i < lo->cval.i) ErrorAt(hi->line, hi->col, "High range limit < low range limit");
        // The bounds must fit in 32 bits and the count hi - lo + 1 must not exceed
        // kMaxArrayElements; [0..kMaxArrayElements-1] is the largest range starting at 0.
        if (lo->cval.i < std::numeric_limits<int32_t>::min() || hi->cval.i > std::numeric_limits<int32_t>::max() ||
            hi->cval.i - lo->cval.i >= static_cast<int64_t>(kMaxArrayElements))
          ErrorAt(lo->line, lo->col, "Array too large");
        dims.push_back({lo->cval.i, hi->cval.i});
        if (Cur().kind != Tok::Comma) break;
        Next();
      }
      Expect(Tok::RBracket);
      Expect(Tok::KwOf);
      // Several ranges such as "array[1..2, 3..4]" are parsed but then rejected here, and so is a
      // nested "array ... of array".
      if (dims.size() > 1 || Cur().kind == Tok::KwArray) ErrorAt(t, "Arrays of arrays are not supported");
      const Token et = Cur();
      Type elem = ParseType();
      if (elem.kind == TK::Array) ErrorAt(et, "Arrays of arrays are not supported");
      return MakeArray(elem, dims[0].first, dims[0].second, false);
    }
    // "array of T" outside a parameter list: a dynamic array, sized by SetLength.
    Expect(Tok::KwOf);
    const Token et = Cur();
    if (et.kind == Tok::KwArray) ErrorAt(et, "Arrays of arrays are not supported");
    Type elem = ParseType();
    if (elem.kind == TK::Array) ErrorAt(et, "Arrays of arrays are not supported");
    return MakeDynArray(elem);
  }
  if (t.kind != Tok::Ident) Expected("Type");
  Sym* s = Lookup(t.upper);
  if (!s) ErrorAt(t, QStringLiteral("Unknown identifier '%1'").arg(t.text));
  if (s->k != Sym::TypeName) ErrorAt(t, "Type identifier expected");
  Next();
  Type ty = s->type;
  // A type stored without a name takes the spelling used at this point.
  if (ty.name.isEmpty()) ty.name = t.text;
  return ty;
}

Type Compiler::ParamType() {
  // Inside a parameter list, "array of T" is an open array with bounds 0..-1 and the open flag
  // set. Coerce lets it accept any array with the same element type, and array literals too. Other
  // forms, including "array[..] of T", go to ParseType.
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
void Compiler::RoutineHeader(bool isFunction, Signature* sig, std::vector<Token>* paramTokens) {
  // Parameters come in groups separated by ';', each written as "[var|const] a, b: T". Only 'var'
  // makes a parameter by-reference; 'const' is accepted and then treated like a value parameter.
  // The paramTokens list, when given, runs parallel to sig->params.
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
        const std::vector<Token> names = IdentList();
        Expect(Tok::Colon);
        const Type t = ParamType();
        for (const Token& n : names) {
          sig->params.push_back(Param{n.upper, t, byRef});
          if (paramTokens) paramTokens->push_back(n);
        }
        // The count is checked after each group, so the error points at the last name of the group
        // that goes past kMaxArgs.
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
    // Strings and scalars may be function results, but arrays may not.
    if (sig->result.kind == TK::Array) ErrorAt(rt, "Arrays cannot be function results");
  }
}

void Compiler::ConstSection() {
  // Skips the 'const' keyword, then reads one declaration per loop while the next token is an
  // identifier.
  Next();
  do {
    const Token name = Cur();
    const QString u = ExpectIdent();
    if (Cur().kind == Tok::Colon) {
      // A typed constant: as in Free Pascal, a variable with a start value that keeps its value
      // between calls of its routine (its storage is the main block's).
      Next();
      Sym s;
      s.k = Sym::Var;
      s.type = ParseType();
      s.global = true;
      const Token eq = Cur();
      Expect(Tok::Eq);
      // With curFunc_ at 0, the slot comes from the main block's table and the initializing store
      // goes into the main block's code. EmitRef treats a global as a local of main while curFunc_
      // is 0, so the value is set when main runs, not on each call of the routine.
      const int saveFunc = curFunc_;
      curFunc_ = 0;
      // A static array reserves its element count in the slot table; scalars and dynamic arrays
      // reserve 0.
      s.slot = AllocSlot(s.type.kind == TK::Array && !s.type.dyn ? static_cast<uint32_t>(s.type.Count()) : 0);
      Sym* d = Declare(name, u, s);
      Initializer(d, eq);
      curFunc_ = saveFunc;
      Expect(Tok::Semicolon);
      // In a do-while loop, continue jumps to the loop condition, so the next identifier starts
      // another declaration.
      continue;
    }
    Expect(Tok::Eq);
    ExprP e = Expression();
    // An untyped constant must fold at compile time and takes the folded type: "N = 10;" gives a
    // Longint and "X = 2.5;" gives a Double.
    if (!e->IsConst()) ErrorAt(e->line, e->col, "Constant expression expected");
    Sym s;
    s.k = Sym::Const;
    s.type = e->type;
    s.cval = e->cval;
    Declare(name, u, s);
    Expect(Tok::Semicolon);
  } while (Cur().kind == Tok::Ident);
}

void Compiler::TypeSection() {
  // Each "Name = type;" declares a copy of the parsed type renamed to Name. For example, "TIdx =
  // Integer" has Integer's kind and width but shows as TIdx.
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

// Reads one or more comma-separated identifiers and returns whole tokens, so callers keep each
// name's position and spelling.
std::vector<Token> Compiler::IdentList() {
  std::vector<Token> names;
  for (;;) {
    if (Cur().kind != Tok::Ident) Expected("Identifier");
    names.push_back(Cur());
    Next();
    if (Cur().kind != Tok::Comma) break;
    Next();
  }
  return names;
}

// The global flag is true only for main's var sections. Each name gets its own slot, and each
// variable is recorded in declaredVars_ for the unused-variable hint.
void Compiler::VarSection(bool global) {
  Next();
  do {
    const std::vector<Token> names = IdentList();
    Expect(Tok::Colon);
    const Type t = ParseType();
    Sym* last = nullptr;
    for (const Token& n : names) {
      Sym s;
      s.k = Sym::Var;
      s.type = t;
      s.global = global;
      s.slot = AllocSlot(t.kind == TK::Array && !t.dyn ? static_cast<uint32_t>(t.Count()) : 0);
      last = Declare(n, n.upper, s);
      declaredVars_.push_back(last);
    }
    // "var x: Integer = 5;": set where the block starts, each time it starts.
    if (Cur().kind == Tok::Eq) {
      const Token eq = Cur();
      // "var a, b: Integer = 5" is rejected; when one name is declared, last is that variable.
      if (names.size() > 1) ErrorAt(eq, "Only one variable can be initialized");
      Next();
      Initializer(last, eq);
    }
    Expect(Tok::Semicolon);
  } while (Cur().kind == Tok::Ident);
}

// The start value of s after "=": a constant, or for an array a list of them, "(1, 2, 3)" (also
// "[1, 2, 3]" for a dynamic array). The code that stores it goes to the current routine's code,
// which at this point has nothing else yet, so it runs first.
void Compiler::Initializer(Sym* s, const Token& at) {
  // Each value must fold to a constant and is converted to the target type by Coerce, which warns
  // when a constant is out of range.
  auto constant = [&](const Type& t) {
    ExprP e = Expression();
    if (!e->IsConst()) ErrorAt(e->line, e->col, "Constant expression expected");
    return Coerce(std::move(e), t);
  };
  ExprP target = VarExpr(s, at);
  if (s->type.kind != TK::Array) {
    ExprP v = constant(s->type);
    StoreInto(*target, *v);
    return;
  }
  const Type& t = s->type;
  // The bracket form is accepted only for dynamic arrays. A static array must use parentheses, and
  // Expect reports any other token.
  const Tok close = Cur().kind == Tok::LBracket && t.dyn ? Tok::RBracket : Tok::RParen;
  if (close == Tok::RParen) Expect(Tok::LParen);
  else Next();
  std::vector<ExprP> values;
  if (Cur().kind != close) {
    for (;;) {
      values.push_back(constant(*t.elem));
      if (Cur().kind != Tok::Comma) break;
      Next();
    }
  }
  // A static array needs exactly Count() values, so array[1..3] needs three. A dynamic array takes
  // any number, including none.
  if (!t.dyn && static_cast<int64_t>(values.size()) != t.Count())
    ErrorAt(Cur(), QStringLiteral("%1 elements expected").arg(t.Count()));
  if (values.size() > kMaxArrayElements) ErrorAt(Cur(), "Too many elements");
  Expect(close);
  // A dynamic array is first sized to the number of values, so "[]" sets its length to 0.
  if (t.dyn) {
    EmitRef(*target);
    EmitInt(static_cast<int64_t>(values.size()));
    Emit(OpSetLen);
  }
  // For each value, the code pushes the array reference and the index lo + k, forms the element
  // reference with lo as its operand, then loads the value and stores it. For array[1..3] = (7, 8,
  // 9), the indices are 1, 2 and 3.
  for (size_t k = 0; k < values.size(); ++k) {
    EmitRef(*target);
    EmitInt(t.lo + static_cast<int64_t>(k));
    Emit(OpElemRef);
    Emit32(static_cast<uint32_t>(static_cast<int32_t>(t.lo)));
    EmitLoad(*values[k]);
    Emit(OpStoreRef);
  }
}

void Compiler::RoutineDeclaration() {
  // Parses the header, then either matches an earlier forward declaration or creates the routine's
  // records, and finally compiles the body into the routine's own function.
  const bool isFunction = Cur().kind == Tok::KwFunction;
  Next();
  const Token nameTok = Cur();
  Signature sig;
  std::vector<Token> paramToks;
  RoutineHeader(isFunction, &sig, &paramToks);
  Expect(Tok::Semicolon);

  // A forward declaration or the body of an earlier one.
  int index = -1;
  // Only the innermost scope is searched, and that is main's scope above scope 0, so a routine may
  // shadow a predefined library name.
  auto it = scopes_.back().find(sig.name);
  if (it != scopes_.back().end()) {
    if (it->second.k != Sym::Routine || routines_[static_cast<size_t>(it->second.index)].defined)
      ErrorAt(nameTok, QStringLiteral("Duplicate identifier '%1'").arg(nameTok.text));
    index = it->second.index;
    // A body that follows a forward declaration must have the same canonical signature.
    if (routines_[static_cast<size_t>(index)].sig.Canonical() != sig.Canonical())
      ErrorAt(nameTok, QStringLiteral("Function header doesn't match the forward declaration '%1'").arg(nameTok.text));
  } else {
    if (prog_.funcs.size() >= kMaxFunctions) ErrorAt(nameTok, "Too many routines");
    RoutineInfo info;
    info.sig = sig;
    // The new routine's code goes into the next entry of prog_.funcs, where main is entry 0. Its
    // RoutineInfo goes into routines_, and the Routine symbol refers to that position.
    info.func = static_cast<int>(prog_.funcs.size());
    info.line = nameTok.line;
    info.col = nameTok.col;
    info.display = nameTok.text;
    Function f;
    f.name = sig.name;
    // One flag per parameter records whether it is passed by reference.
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
  // A forward declaration only registers the name. ProgramBody later reports any routine that
  // never gets a body.
  if (Cur().kind == Tok::KwForward) {
    Next();
    Expect(Tok::Semicolon);
    return;
  }
  routines_[static_cast<size_t>(index)].defined = true;
  // Scope 0 holds the predefined names and scope 1 belongs to main, so a deeper scope means this
  // declaration sits inside a routine.
  if (scopes_.size() > 2) ErrorAt(nameTok, "Nested routines are not supported");

  // The caller's function and the count of declared variables are saved because the body is
  // compiled into another function; both are restored afterwards.
  const int saveFunc = curFunc_;
  curFunc_ = routines_[static_cast<size_t>(index)].func;
  const size_t saveDeclared = declaredVars_.size();
  scopes_.emplace_back();
  // Parameters take slots in order, followed by the result slot. For "function F(a, b: Integer):
  // Integer" that gives a in slot 0, b in slot 1 and Result in slot 2.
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
    // The result's slot number is recorded in the function record.
    Fn().resultSlot = static_cast<uint16_t>(s.slot);
    if (!scopes_.back().count("RESULT")) Declare(nameTok, "RESULT", s);
    // resultSym_ and resultName_ are set only while this body compiles and are cleared after it.
    resultSym_ = &scopes_.back()["RESULT"];
    resultName_ = sig.name;
  }
  // Passing false makes the body's var sections local and rejects nested routines.
  DeclarationsAndBlock(false);
  Expect(Tok::Semicolon);
  // Hints run before the scope is popped, because declaredVars_ points at symbols held in that
  // scope.
  UnusedHints(saveDeclared);
  scopes_.pop_back();
  curFunc_ = saveFunc;
  resultSym_ = nullptr;
  resultName_.clear();
}

// Hints each variable from position from onward whose use count, raised in Identifier, is still 0.
// The list is then cut back so it holds only the enclosing block's variables. Parameters are never
// added to the list, so they are never hinted.
void Compiler::UnusedHints(size_t from) {
  for (size_t k = from; k < declaredVars_.size(); ++k) {
    const Sym* s = declaredVars_[k];
    if (s->uses == 0)
      Warn(CompileMessage::Hint, s->line, s->col, QStringLiteral("Variable '%1' never used").arg(s->display));
  }
  declaredVars_.resize(from);
}

void Compiler::DeclarationsAndBlock(bool main) {
  // Sections may come in any order and any number of times before 'begin'.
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
  // The line mark for the closing OpRet uses the token after the block, so the return has a source
  // position.
  MarkLine(Cur());
  Emit(OpRet);
}

void Compiler::ProgramBody() {
  // Function 0 is always MAIN. Its scope sits above the predefined scope 0, and the optional
  // "program Name;" header's name is read but not declared.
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
    if (!r.defined) ErrorAt(r.line, r.col, QStringLiteral("Unsatisfied forward declaration '%1'").arg(r.display));
  // After the whole program is compiled, every forward declaration must have a body, and main's
  // unused variables are hinted.
  UnusedHints(0);
}

}  // namespace vx::rules::compile_detail
