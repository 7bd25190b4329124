// Hex text <-> bytes for readable frame tables in the simulator tests.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace vx::test {

// "01 03 00 0A" -> bytes; spaces are ignored.
inline std::vector<uint8_t> Hex(const char* text) {
  const QByteArray b = QByteArray::fromHex(QByteArray(text).replace(' ', ""));
  return {b.begin(), b.end()};
}

inline QByteArray HexBytes(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// Bytes -> "01 03 00 0A", upper case, for readable failure messages.
inline std::string ToHex(const std::vector<uint8_t>& v) {
  return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size())).toHex(' ').toUpper().toStdString();
}
inline std::string ToHex(const QByteArray& b) { return b.toHex(' ').toUpper().toStdString(); }

}  // namespace vx::test
