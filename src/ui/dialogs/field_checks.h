// Text filters and number checks behind the dialogs' edit fields: which characters a field keeps,
// and whether its text is an unsigned number within the field's range.
#pragma once

#include <QString>
#include <cstdint>

namespace vx {

// Keeps only "0".."9", in order; an empty result gives the fallback.
QString KeepDigits(const QString& text, const QString& fallback);
// Keeps only "0".."9", "a".."z" and "A".."Z", in order; an empty result gives the fallback.
QString KeepLettersAndDigits(const QString& text, const QString& fallback);

enum class FieldFault { None, Empty, NotNumber, OutOfRange };

struct FieldCheck {
  FieldFault fault = FieldFault::None;
  uint32_t value = 0;  // the number read, valid unless the fault is Empty or NotNumber
};

// Reads a decimal unsigned 32-bit number (digits only, no sign or blanks) and tests lo..hi.
FieldCheck CheckUnsignedField(const QString& text, uint32_t lo, uint32_t hi);

// Reads a decimal unsigned 32-bit number; false when the text is not one (value untouched).
bool ParseUnsigned(const QString& text, uint32_t& value);

}  // namespace vx
