// The value forms devices use beside plain binary numbers: packed decimal digits (BCD), seconds
// since 1970 and text two bytes to a register. Pure conversions between ordered words and values,
// shared by the list, the chart, the write checks and the command line.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

#include "model/view_reg.h"

namespace vx {

// The number that `digits` packed decimal digits spell (the lowest digit in bits 0..3); nothing
// when a nibble is above 9.
std::optional<uint64_t> BcdValue(uint64_t packed, int digits);
// The digits of `value` packed four bits each; the caller keeps `value` below 10^digits.
uint64_t BcdPacked(uint64_t value);

// The local date-time of `seconds` after 1970-01-01 00:00 UTC as "yyyy-MM-dd HH:mm:ss".
QString UnixTimeText(uint32_t seconds);
// The seconds of a local date-time written as "yyyy-MM-dd HH:mm:ss"; nothing for another text or
// one outside 1970..2106 (the 32-bit range).
std::optional<uint32_t> UnixTimeFromText(const QString& text);

// The bytes of `registers` ordered words, each word's high byte first.
QByteArray StringBytes(const TWords& words, int registers);
// The text the bytes hold: trailing NULs and blanks dropped, decoded as UTF-8 with U+FFFD for what
// is not UTF-8. Control characters are left in: the list escapes them as it shows the text.
QString StringText(const TWords& words, int registers);
// Words holding `bytes` from the first word's high byte on, padded with NULs; the caller keeps the
// bytes within 2 × registers.
TWords StringWords(const QByteArray& bytes, int registers);

}  // namespace vx
