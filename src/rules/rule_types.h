// Compile-time types of the rule language and the signature of a declared routine, shared by the
// compiler and by host-function binding (declarations are parsed by the compiler).
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace vx::rules {

enum class TK : uint8_t { Void, Bool, Char, Int, Real, Str, Array };
// Integer kinds; every integer is held in 64 bits and narrowed when stored.
enum class IK : uint8_t { U8, S8, U16, S16, U32, S32, S64, U64 };

struct Type {
  TK kind = TK::Void;
  IK ik = IK::S64;
  bool single = false;            // Real: stored in single precision
  QString name;                   // as the user knows it, for messages
  std::shared_ptr<Type> elem;     // Array
  int64_t lo = 0;
  int64_t hi = -1;
  bool open = false;              // open array parameter
  bool dyn = false;               // dynamic array (SetLength), indexed from 0

  // Elements of a static array; -1 when only known at run time.
  int64_t Count() const { return open || dyn ? -1 : hi - lo + 1; }
};

Type MakeInt(IK ik, const QString& name);
Type MakeReal(bool single, const QString& name);
Type MakeSimple(TK kind, const QString& name);
Type MakeArray(const Type& elem, int64_t lo, int64_t hi, bool open);
Type MakeDynArray(const Type& elem);

bool IsOrdinal(const Type& t);  // Int, Char, Bool
bool IsNumeric(const Type& t);  // Int, Real
// Identical types as var parameters require them (Integer and Longint are the same type).
bool SameType(const Type& a, const Type& b);
// Canonical spelling, used in messages and as the key of host declarations.
QString CanonicalName(const Type& t);
// Bits of an integer kind, and whether it is unsigned.
int IntBits(IK ik);
bool IntUnsigned(IK ik);

struct Param {
  QString name;
  Type type;
  bool byRef = false;
};

struct Signature {
  QString name;    // upper case
  bool isFunction = false;
  Type result;
  std::vector<Param> params;
  QString Canonical() const;  // "FUNCTION GET_VALUE_U16(VAR WORD):BOOLEAN"
};

}  // namespace vx::rules
