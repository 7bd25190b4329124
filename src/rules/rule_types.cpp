// Compile-time types of the rule language.
#include "rules/rule_types.h"

namespace vx::rules {

// Only the kind, the integer kind and the name are set; the name is for messages, and
// CanonicalName does not read it.
Type MakeInt(IK ik, const QString& name) {
  Type t;
  t.kind = TK::Int;
  t.ik = ik;
  t.name = name;
  return t;
}

Type MakeReal(bool single, const QString& name) {
  Type t;
  t.kind = TK::Real;
  t.single = single;
  t.name = name;
  return t;
}

Type MakeSimple(TK kind, const QString& name) {
  Type t;
  t.kind = kind;
  t.name = name;
  return t;
}

// Open arrays always start at 0. The name is derived, so bounds 1 and 10 over a BYTE element give
// "ARRAY[1..10] OF BYTE".
Type MakeArray(const Type& elem, int64_t lo, int64_t hi, bool open) {
  Type t;
  t.kind = TK::Array;
  t.elem = std::make_shared<Type>(elem);
  t.lo = open ? 0 : lo;
  t.hi = hi;
  t.open = open;
  t.name = CanonicalName(t);
  return t;
}

Type MakeDynArray(const Type& elem) {
  // Bounds 0 and -1 mean no static elements, and Count() reports -1 once dyn is set.
  Type t = MakeArray(elem, 0, -1, false);
  t.dyn = true;
  // The name is derived again because dyn changes the spelling to "DYNAMIC ARRAY OF ...".
  t.name = CanonicalName(t);
  return t;
}

bool IsOrdinal(const Type& t) { return t.kind == TK::Int || t.kind == TK::Char || t.kind == TK::Bool; }
bool IsNumeric(const Type& t) { return t.kind == TK::Int || t.kind == TK::Real; }

bool SameType(const Type& a, const Type& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case TK::Int: return a.ik == b.ik;
    case TK::Real: return a.single == b.single;
    case TK::Array:
      // Open and dynamic arrays compare by element type only; static arrays also need equal
      // bounds.
      return a.open == b.open && a.dyn == b.dyn && (a.open || a.dyn || (a.lo == b.lo && a.hi == b.hi)) &&
             a.elem && b.elem && SameType(*a.elem, *b.elem);
    // Bool, Char, Str and Void match on kind alone.
    default: return true;
  }
}

int IntBits(IK ik) {
  switch (ik) {
    case IK::U8: case IK::S8: return 8;
    case IK::U16: case IK::S16: return 16;
    case IK::U32: case IK::S32: return 32;
    default: return 64;
  }
}

bool IntUnsigned(IK ik) { return ik == IK::U8 || ik == IK::U16 || ik == IK::U32 || ik == IK::U64; }

QString CanonicalName(const Type& t) {
  switch (t.kind) {
    case TK::Void: return "VOID";
    case TK::Bool: return "BOOLEAN";
    case TK::Char: return "CHAR";
    case TK::Str: return "STRING";
    case TK::Real: return t.single ? "SINGLE" : "DOUBLE";
    case TK::Int:
      switch (t.ik) {
        case IK::U8: return "BYTE";
        case IK::S8: return "SHORTINT";
        case IK::U16: return "WORD";
        case IK::S16: return "SMALLINT";
        case IK::U32: return "CARDINAL";
        case IK::S32: return "LONGINT";
        case IK::S64: return "INT64";
        case IK::U64: return "QWORD";
      }
      // Reached only for an integer kind outside the listed ones.
      return "INT64";
    case TK::Array:
      if (t.open) return "ARRAY OF " + CanonicalName(*t.elem);
      if (t.dyn) return "DYNAMIC ARRAY OF " + CanonicalName(*t.elem);
      return QStringLiteral("ARRAY[%1..%2] OF ").arg(t.lo).arg(t.hi) + CanonicalName(*t.elem);
  }
  return "?";
}

QString Signature::Canonical() const {
  // For a function F with a VAR WORD and a BYTE parameter that returns BOOLEAN, this gives
  // "FUNCTION F(VAR WORD;BYTE):BOOLEAN"; parameter names do not appear.
  QString s = (isFunction ? "FUNCTION " : "PROCEDURE ") + name + "(";
  for (size_t k = 0; k < params.size(); ++k) {
    if (k) s += ";";
    if (params[k].byRef) s += "VAR ";
    s += CanonicalName(params[k].type);
  }
  s += ")";
  if (isFunction) s += ":" + CanonicalName(result);
  return s;
}

}  // namespace vx::rules
