// GoogleTest printers for Qt's string types, so a failed EXPECT_EQ shows "端口已存在" rather than
// bytes or an address. Forced into every test source (-include, see tests/support/CMakeLists.txt).
// GoogleTest finds PrintTo by argument-dependent lookup in the namespace of the printed type; Qt's
// types live in the global namespace, so the printers do too.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <ostream>

namespace vx::test::detail {

// Writes UTF-8 text as a quoted literal: text as text, quotes, backslashes and control characters
// escaped, and (for bytes that are not UTF-8) every byte above 0x7F as \xNN.
inline void PrintQuoted(const QByteArray& bytes, bool utf8, std::ostream* os) {
  *os << '"';
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      *os << '\\' << ch;
    } else if (ch == '\n' || ch == '\r' || ch == '\t') {
      *os << '\\' << (ch == '\n' ? 'n' : ch == '\r' ? 'r' : 't');
    } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && !utf8)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      *os << hex;
    } else {
      *os << ch;
    }
  }
  *os << '"';
}

}  // namespace vx::test::detail

inline void PrintTo(const QString& s, std::ostream* os) {
  vx::test::detail::PrintQuoted(s.toUtf8(), true, os);
}

inline void PrintTo(const QStringList& list, std::ostream* os) {
  *os << '{';
  for (qsizetype i = 0; i < list.size(); ++i) {
    *os << (i ? ", " : "");
    PrintTo(list[i], os);
  }
  *os << '}';
}

// Text when the bytes are UTF-8 (as protocol dumps and file contents often are), escaped bytes
// otherwise; the size, since a difference may hide in bytes that print alike.
inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
  vx::test::detail::PrintQuoted(bytes, bytes.isValidUtf8(), os);
  *os << " (" << bytes.size() << " bytes)";
}

// A string literal compared with a QString or QByteArray is text, as GoogleTest already assumes
// for one compared with a std::string (its own specializations of this template, same header);
// otherwise it prints the literal's address.
namespace testing::internal {

template <>
class FormatForComparison<const char*, QString> {
 public:
  static std::string Format(const char* value) { return PrintToString(QString::fromUtf8(value)); }
};
template <>
class FormatForComparison<char*, QString> {
 public:
  static std::string Format(const char* value) { return PrintToString(QString::fromUtf8(value)); }
};
template <>
class FormatForComparison<const char*, QByteArray> {
 public:
  static std::string Format(const char* value) { return PrintToString(QByteArray(value)); }
};
template <>
class FormatForComparison<char*, QByteArray> {
 public:
  static std::string Format(const char* value) { return PrintToString(QByteArray(value)); }
};

}  // namespace testing::internal
