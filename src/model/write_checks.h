// What the user types as a register's new value, checked and converted: the text checks of the
// unsigned, signed, hexadecimal and float write dialogs and of `veltrapax-cli write`, as pure
// functions, so the dialogs and the command give the same messages for the same text.
#pragma once

#include <QString>

#include "model/reg_orders.h"
#include "model/view_reg.h"

namespace vx {

// The text families of the write dialogs; binary rows and coils are written with check boxes.
// Bcd: decimal digits packed four bits each; Time: "yyyy-MM-dd HH:mm:ss" (local) or a number of
// seconds since 1970; String: any text, written as UTF-8 and padded with NULs.
enum class TWriteText { Dec, Int, Hex, Float, Bcd, Time, String };

// The text family of a display type: that of its write dialog; false for types that are not
// written as text (binary, coil, user types).
bool WriteTextOf(TRegType RegType, TWriteText& Family);

struct TWriteCheck {
  bool Valid = false;
  // The feedback line: the message of the last failing test, or the value as hexadecimal + "H".
  QString Message;
  // The value, least significant word first, before byte and register order; zero when invalid.
  TWords Words{};
};

// Checks `Text` for a register of RegCount (1, 2 or 4; up to 16 for String) registers, test after
// test; a later failing test's message replaces an earlier one's.
TWriteCheck CheckWriteText(TWriteText Family, const QString& Text, int RegCount);

// The value text of any writable type, as `veltrapax-cli write` and the MQTT bridge take it: the
// dialog's text check for the text families, 1/0 (true/false, on/off) for a coil, and binary digits,
// bit 0 last, for the bit dialog's types. Valid with the words (least significant first, before the
// orders), else the reason in Message. User types are not writable.
TWriteCheck CheckWriteValue(TRegType RegType, const QString& Text);

// The present value of the words (least significant first, orders applied), as the dialog shows
// it for editing: decimal, signed decimal, hexadecimal digits (most significant word first) or a
// real (empty for a one-register float), the BCD number (empty when a digit is no digit), the
// local date-time, or the text.
QString WriteValueText(TWriteText Family, const TWords& Words, int RegCount);

}  // namespace vx
