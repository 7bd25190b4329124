// Host functions of a register's rule. A GET or SET function that cannot deliver (another display
// type, no valid value, a wrong length) returns true and changes nothing, so "if GET_VALUE_U16(i)
// then" is the branch for "no valid value".
#include "rules/rule_host_functions.h"

#include <cstring>

#include "base/user_message.h"
#include "model/view_reg.h"
#include "rules/rule_builtins.h"

namespace vx::rules {

namespace {

// Which value a declaration reads or writes.
enum class Val { U16, U32, U64, S16, S32, S64, F32, F64, Coil };

// Each row describes one GET/SET pair. suffix completes the function name, val chooses how words
// are read or formatted, type is the register type the row requires, and pascalGet/pascalSet are
// the parameter types written into the two declarations.
struct Accessor {
  const char* suffix;
  Val val;
  TRegType type;
  const char* pascalGet;
  const char* pascalSet;
};

// The B and U rows of each width share val and type. They differ only in suffix and, for B64 get,
// the Pascal type name, so GET_VALUE_B16 and GET_VALUE_U16 behave the same.
const Accessor kAccessors[] = {
    {"B16", Val::U16, rtDec16, "Word", "Word"},       {"B32", Val::U32, rtDec32, "Cardinal", "Cardinal"},
    {"B64", Val::U64, rtDec64, "QWord", "UInt64"},    {"U16", Val::U16, rtDec16, "Word", "Word"},
    {"U32", Val::U32, rtDec32, "Cardinal", "Cardinal"}, {"U64", Val::U64, rtDec64, "UInt64", "UInt64"},
    {"S16", Val::S16, rtInt16, "Smallint", "Smallint"}, {"S32", Val::S32, rtInt32, "Longint", "Longint"},
    {"S64", Val::S64, rtInt64, "int64", "int64"},     {"F32", Val::F32, rtFloat32, "single", "single"},
    {"F64", Val::F64, rtFloat64, "double", "double"}, {"Coil", Val::Coil, rtBoolean, "boolean", "boolean"},
};

// For the U16 row this yields "function  GET_VALUE_U16(var Value:Word):boolean;", with the two
// blanks after "function" that the declaration list promises.
QString GetDecl(const Accessor& a) {
  return QStringLiteral("function  GET_VALUE_%1(var Value:%2):boolean;").arg(a.suffix, a.pascalGet);
}
QString SetDecl(const Accessor& a) {
  return QStringLiteral("function  SET_VALUE_%1(Value:%2):boolean;").arg(a.suffix, a.pascalSet);
}

const char* const kShowMessage = "procedure SHOWMESSAGE(s: string);";
const char* const kFontColor = "procedure SET_FONT_COLOR(c: TColor);";
const char* const kBrushColor = "procedure SET_BRUSH_COLOR(c: TColor);";
const char* const kDispString = "procedure SET_DISP_STRING(s: string);";
const char* const kGetBytes = "function  GET_VALUE_Byte(var Value:array of Byte; len:integer):boolean;";
const char* const kSetBytes = "function  SET_VALUE_Byte(Value:array of Byte; len:integer):boolean;";

// Words[0] supplies the least significant 16 bits. For example, width 2 with Words {0x5678,
// 0x1234} gives 0x12345678. It reads Words[0..width-1], so the register must hold at least width
// words.
uint64_t Composed(const TViewReg& r, int width) {
  uint64_t v = 0;
  for (int k = 0; k < width; ++k) v |= static_cast<uint64_t>(r.Words[static_cast<size_t>(k)]) << (16 * k);
  return v;
}

// Stores the register's value into a var argument of the accessor's type.
void Read(const TViewReg& r, Val val, Value& out) {
  switch (val) {
    case Val::U16: out.i = r.Words[0]; break;
    case Val::U32: out.i = static_cast<int64_t>(Composed(r, 2)); break;
    case Val::U64: out.i = static_cast<int64_t>(Composed(r, 4)); break;
    // The int16_t cast sign-extends, so the word 0xFFFF reads as -1.
    case Val::S16: out.i = static_cast<int16_t>(r.Words[0]); break;
    // The cast first truncates to 32 unsigned bits and then reinterprets them as signed, so
    // 0xFFFFFFFF reads as -1 rather than 4294967295.
    case Val::S32: out.i = static_cast<int32_t>(static_cast<uint32_t>(Composed(r, 2))); break;
    case Val::S64: out.i = static_cast<int64_t>(Composed(r, 4)); break;
    // The bits are copied with memcpy rather than through a pointer cast. The float is then
    // widened into the double field out.r.
    case Val::F32: {
      const uint32_t bits = static_cast<uint32_t>(Composed(r, 2));
      float f;
      std::memcpy(&f, &bits, 4);
      out.r = f;
      break;
    }
    case Val::F64: {
      const uint64_t bits = Composed(r, 4);
      double d;
      std::memcpy(&d, &bits, 8);
      out.r = d;
      break;
    }
    // Any nonzero first word reads as true (1).
    case Val::Coil: out.i = r.Words[0] != 0; break;
  }
}

// Integers are left-justified to a fixed field plus one blank, so a U16 of 42 becomes "42" padded
// to five characters followed by " ". Reals use the general format with 7 (F32) or 15 (F64)
// significant digits and add their formatting cost to *work.
QString Shown(Val val, const Value& v, int64_t* work) {
  auto left = [](const QString& s, int w) { return s.leftJustified(w) + " "; };
  switch (val) {
    case Val::U16: return left(QString::number(static_cast<uint16_t>(v.i)), 5);
    case Val::U32: return left(QString::number(static_cast<uint32_t>(v.i)), 10);
    case Val::U64: return left(QString::number(static_cast<uint64_t>(v.i)), 19);
    case Val::S16: return left(QString::number(static_cast<int16_t>(v.i)), 6);
    case Val::S32: return left(QString::number(static_cast<int32_t>(v.i)), 11);
    case Val::S64: return left(QString::number(v.i), 20);
    case Val::F32: return FloatToStrGeneral(v.r, 7, work) + " ";
    case Val::F64: return FloatToStrGeneral(v.r, 15, work) + " ";
    case Val::Coil: return v.i ? QStringLiteral("True ") : QStringLiteral("False ");
  }
  return {};
}

// An empty ShowMessageFn falls back to vx::ShowInfo.
void Show(const ShowMessageFn& fn, const QString& s) {
  if (fn) fn(s);
  else vx::ShowInfo(s);
}

// The declarations come from fixed tables, so a rejected one ends the process through qFatal
// instead of being reported to a rule.
void MustAdd(RuleBindings& b, const QString& decl, HostFn fn, bool waitsForUser = false) {
  QString err;
  if (b.Add(decl, std::move(fn), &err, waitsForUser)) qFatal("rule host declaration rejected: %s", qPrintable(err));
}

}  // namespace

const QStringList& RuleHostDeclarations() {
  // The list is built once, on first call. Its order is the four procedures, then a GET and a SET
  // for each accessor row in table order, then the two Byte functions, which is the same order in
  // which both binding sets add them.
  static const QStringList list = [] {
    QStringList l{kShowMessage, kFontColor, kBrushColor, kDispString};
    for (const Accessor& a : kAccessors) {
      l << GetDecl(a) << SetDecl(a);
    }
    l << kGetBytes << kSetBytes;
    return l;
  }();
  return list;
}

RuleBindings MakeLiveBindings(ShowMessageFn showMessage) {
  RuleBindings b;
  // SHOWMESSAGE is flagged waitsForUser, so the time spent in the message box does not count
  // against the run.
  MustAdd(b, kShowMessage, [showMessage](HostCall& c) { Show(showMessage, c.Str(0)); }, true);
  MustAdd(b, kFontColor, [](HostCall& c) {
    // When there is no row, the colour and text procedures do nothing and raise no error.
    if (c.row) c.row->Style.FontColor = static_cast<TColor>(c.Int(0));
  });
  MustAdd(b, kBrushColor, [](HostCall& c) {
    if (c.row) c.row->Style.BrushColor = static_cast<TColor>(c.Int(0));
  });
  MustAdd(b, kDispString, [](HostCall& c) {
    if (c.row) c.row->Rules.DispString = c.Str(0);
  });
  for (const Accessor& a : kAccessors) {
    // The row is captured by value, so each lambda carries its own suffix, type and val.
    const Accessor acc = a;
    MustAdd(b, GetDecl(a), [acc](HostCall& c) {
      const TViewReg* r = c.row;
      // Return(true) is the "cannot deliver" answer: there is no row, the register has another
      // type, or its value is invalid. In that case the var argument is left untouched.
      if (!r || r->RegType != acc.type || r->ValueInvalid) return c.Return(true);
      Read(*r, acc.val, c.Var(0));
      c.Return(false);
    });
    MustAdd(b, SetDecl(a), [acc](HostCall& c) {
      TViewReg* r = c.row;
      if (!r || r->RegType != acc.type || r->ValueInvalid) return c.Return(true);
      // SET does not write the register's words. It only replaces the display text with the value
      // as Shown formats it, and the formatting cost accumulates in c.work.
      r->Rules.DispString = Shown(acc.val, c.args[0], &c.work);
      c.Return(false);
    });
  }
  // The Byte functions take the words of a register; a coil has none.
  MustAdd(b, kGetBytes, [](HostCall& c) {
    const TViewReg* r = c.row;
    const int64_t len = c.Int(1);
    ArrayStore& arr = c.Array(0);
    // Delivery also requires len to equal the register's width in words and the array to have room
    // for len elements.
    if (!r || IsCoilType(r->RegType) || r->ValueInvalid || len != RegWidth(r->RegType) ||
        static_cast<int64_t>(arr.size()) < len)
      return c.Return(true);
    // Only the low byte of each word is delivered, so the word 0x1234 gives 0x34.
    for (int64_t k = 0; k < len; ++k) arr[static_cast<size_t>(k)].i = r->Words[static_cast<size_t>(k)] & 0xFF;
    c.Return(false);
  });
  MustAdd(b, kSetBytes, [](HostCall& c) {
    TViewReg* r = c.row;
    const int64_t len = c.Int(1);
    ArrayStore& arr = c.Array(0);
    // The bytes are shown as one number of at most 64 bits: text rows are wider.
    if (!r || IsCoilType(r->RegType) || len != RegWidth(r->RegType) || len > 4 || static_cast<int64_t>(arr.size()) < len)
      return c.Return(true);
    uint64_t v = 0;
    // Each byte is placed at a 16-bit stride. For example, bytes {0x01, 0x02} with len 2 give
    // 0x00020001.
    for (int64_t k = 0; k < len; ++k) v |= static_cast<uint64_t>(arr[static_cast<size_t>(k)].i & 0xFF) << (16 * k);
    // The value is shown in binary, zero-padded to 16 digits per word. The example above becomes
    // "00000000000000100000000000000001".
    r->Rules.DispString = QString::number(v, 2).rightJustified(static_cast<int>(16 * len), '0');
    c.Return(false);
  });
  return b;
}

// The declarations and their order match the live set, so a rule compiled against either set can
// run against the other. Nothing here touches a row.
RuleBindings MakeTestBindings(ShowMessageFn showMessage) {
  RuleBindings b;
  MustAdd(b, kShowMessage, [showMessage](HostCall& c) { Show(showMessage, c.Str(0)); }, true);
  auto nothing = [](HostCall&) {};
  MustAdd(b, kFontColor, nothing);
  MustAdd(b, kBrushColor, nothing);
  MustAdd(b, kDispString, nothing);
  for (const Accessor& a : kAccessors) {
    MustAdd(b, GetDecl(a), [](HostCall& c) {
      Value& v = c.Var(0);
      // Both fields are cleared because this one lambda serves every accessor row, integer and
      // real alike.
      v.i = 0;
      v.r = 0.0;
      c.Return(false);
    });
    MustAdd(b, SetDecl(a), [](HostCall& c) { c.Return(false); });
  }
  // The Byte functions take the words of a register; a coil has none.
  MustAdd(b, kGetBytes, [](HostCall& c) { c.Return(false); });
  MustAdd(b, kSetBytes, [](HostCall& c) { c.Return(false); });
  return b;
}

// This function-local static is built on first use with no message function, so SHOWMESSAGE goes
// to vx::ShowInfo.
const RuleBindings& LiveBindings() {
  static const RuleBindings b = MakeLiveBindings({});
  return b;
}

const RuleBindings& TestBindings() {
  static const RuleBindings b = MakeTestBindings({});
  return b;
}

}  // namespace vx::rules
