// BCD, Unix time and string conversions.
#include "model/device_values.h"

#include <QDateTime>

namespace vx {
namespace {
// Printing and parsing share this format, so UnixTimeText's output reads back through
// UnixTimeFromText.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
}  // namespace

// Nibbles are read from the highest digit down: 0x1234 with 4 digits gives 1, 2, 3, 4, which is
// 1234. Nibbles above `digits` are ignored.
std::optional<uint64_t> BcdValue(uint64_t packed, int digits) {
  uint64_t v = 0;
  for (int k = digits - 1; k >= 0; --k) {
    const uint64_t d = packed >> (4 * k) & 15;
    if (d > 9) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

// Each decimal digit goes into the next nibble up: 1234 becomes 0x1234, and 0 stays 0.
uint64_t BcdPacked(uint64_t value) {
  uint64_t packed = 0;
  for (int k = 0; value != 0; ++k, value /= 10) packed |= (value % 10) << (4 * k);
  return packed;
}

QString UnixTimeText(uint32_t seconds) {
  return QDateTime::fromSecsSinceEpoch(qint64(seconds)).toLocalTime().toString(kTimeFormat);
}

// The text is parsed as local time, so the same text gives different seconds in different zones. A
// result below 0 or above UINT32_MAX is rejected.
std::optional<uint32_t> UnixTimeFromText(const QString& text) {
  const QDateTime t = QDateTime::fromString(text.trimmed(), kTimeFormat);
  if (!t.isValid()) return std::nullopt;
  const qint64 s = t.toSecsSinceEpoch();
  if (s < 0 || s > qint64(UINT32_MAX)) return std::nullopt;
  return uint32_t(s);
}

// At most kMaxRegWidth words are read: the word 0x4142 gives 'A' then 'B'.
QByteArray StringBytes(const TWords& words, int registers) {
  QByteArray b;
  b.reserve(2 * registers);
  for (int k = 0; k < registers && k < kMaxRegWidth; ++k) {
    b.append(char(words[size_t(k)] >> 8));
    b.append(char(words[size_t(k)] & 0xFF));
  }
  return b;
}

QString StringText(const TWords& words, int registers) {
  QByteArray b = StringBytes(words, registers);
  qsizetype n = b.size();
  while (n > 0 && (b[n - 1] == '\0' || b[n - 1] == ' ')) --n;
  b.truncate(n);
  return QString::fromUtf8(b);
}

// Even byte indexes fill a word's high byte and odd ones its low byte: "ABC" gives 0x4142, 0x4300.
// Bytes past 2 × registers, or past kMaxRegWidth words, are dropped.
TWords StringWords(const QByteArray& bytes, int registers) {
  TWords w{};
  for (qsizetype i = 0; i < bytes.size() && i < 2 * qsizetype(registers) && i < 2 * kMaxRegWidth; ++i) {
    const uint16_t byte = uint8_t(bytes[i]);
    w[size_t(i / 2)] |= i % 2 == 0 ? uint16_t(byte << 8) : byte;
  }
  return w;
}

}  // namespace vx
