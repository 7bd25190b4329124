// Text filters and number checks of the dialogs' edit fields.
#include "ui/dialogs/field_checks.h"

namespace vx {
namespace {
// Only the ASCII range counts, so other Unicode digits, such as full-width ones, are dropped by
// the filters and refused by ParseUnsigned.
bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool IsAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
}  // namespace

QString KeepDigits(const QString& text, const QString& fallback) {
  QString out;
  for (QChar c : text)
    if (IsAsciiDigit(c)) out += c;
  return out.isEmpty() ? fallback : out;
}

QString KeepLettersAndDigits(const QString& text, const QString& fallback) {
  QString out;
  for (QChar c : text)
    if (IsAsciiDigit(c) || IsAsciiLetter(c)) out += c;
  return out.isEmpty() ? fallback : out;
}

bool ParseUnsigned(const QString& text, uint32_t& value) {
  if (text.isEmpty()) return false;
  uint64_t v = 0;
  for (QChar c : text) {
    if (!IsAsciiDigit(c)) return false;
    v = v * 10 + static_cast<uint64_t>(c.unicode() - u'0');
    // The check runs after every digit, while the 64-bit sum can still hold the result. For
    // example, "4294967296" passes UINT32_MAX at its last digit and fails with value untouched,
    // while "007" reads as 7.
    if (v > UINT32_MAX) return false;
  }
  value = static_cast<uint32_t>(v);
  return true;
}

FieldCheck CheckUnsignedField(const QString& text, uint32_t lo, uint32_t hi) {
  FieldCheck r;
  if (text.isEmpty()) {
    r.fault = FieldFault::Empty;
  } else if (!ParseUnsigned(text, r.value)) {
    r.fault = FieldFault::NotNumber;
  } else if (r.value < lo || r.value > hi) {
    // The number read stays in value here: "0" against 1..255 gives OutOfRange with value 0.
    r.fault = FieldFault::OutOfRange;
  }
  return r;
}

}  // namespace vx
