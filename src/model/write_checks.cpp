// The write dialogs' text checks: characters, emptiness, pairs, length, then the value; the last
// failing test names the fault, a valid text echoes the bits that will be written.
#include "model/write_checks.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstring>
#include <limits>

#include "model/device_values.h"
#include "model/row_text.h"

namespace vx {
namespace {

// Functions, not constants: a translation is looked up after the desktop installs its catalogue.
QString EmptyText() { return QCoreApplication::translate("vx::WriteChecks", "值不允许为空;"); }
QString TooLongText() { return QCoreApplication::translate("vx::WriteChecks", "值字符长度太长;"); }
QString TooLargeText() { return QCoreApplication::translate("vx::WriteChecks", "值太大;"); }

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool IsHexLetter(QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('F'); }

// Width index: 0, 1, 2 for one, two, four registers.
int WidthIndex(int RegCount) { return RegCount >= 4 ? 2 : (RegCount == 2 ? 1 : 0); }
int Registers(int RegCount) { return RegCount >= 4 ? 4 : (RegCount == 2 ? 2 : 1); }

uint64_t WidthMask(int RegCount) {
  const int bits = 16 * Registers(RegCount);
  return bits == 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
}

QString HexDigits(uint64_t v, int digits) {
  return QStringLiteral("%1").arg(v, digits, 16, QLatin1Char('0')).toUpper();
}

// Stops at the first character outside the family's set, as the dialog does.
bool CharactersAllowed(TWriteText Family, const QString& T) {
  for (qsizetype i = 0; i < T.size(); ++i) {
    const QChar c = T[i];
    if (IsDigit(c)) continue;
    switch (Family) {
      case TWriteText::Dec:
      case TWriteText::Bcd:
        return false;
      case TWriteText::Time:
        // A date-time or a number of seconds; the value test tells which.
        if (c == QLatin1Char('-') || c == QLatin1Char(':') || c == QLatin1Char(' ')) continue;
        return false;
      case TWriteText::String:
        continue;
      case TWriteText::Int:
        if (c == QLatin1Char('-') && i == 0) continue;
        return false;
      case TWriteText::Hex:
        if (IsHexLetter(c)) continue;
        return false;
      case TWriteText::Float:
        if (c == QLatin1Char('-') && i == 0) continue;
        if (c == QLatin1Char('.') && i > 0) continue;
        return false;
    }
  }
  return true;
}

QString CharacterMessage(TWriteText Family) {
  switch (Family) {
    case TWriteText::Dec:
    case TWriteText::Bcd: return QCoreApplication::translate("vx::WriteChecks", "仅允许输入0～9");
    case TWriteText::Time: return QCoreApplication::translate("vx::WriteChecks", "仅允许输入0～9 - : ");
    case TWriteText::String: return {};
    case TWriteText::Int: return QCoreApplication::translate("vx::WriteChecks", "仅允许输入0～9,-");
    case TWriteText::Hex: return QCoreApplication::translate("vx::WriteChecks", "仅允许输入0～9,A～F;");
    case TWriteText::Float: return QCoreApplication::translate("vx::WriteChecks", "仅允许输入0～9 - . ");
  }
  return {};
}

bool IsEmpty(TWriteText Family, const QString& T) {
  if (Family == TWriteText::String) return false;  // an empty text clears the registers
  if (T.isEmpty()) return true;
  if (Family == TWriteText::Int) return T == QLatin1String("-");
  if (Family == TWriteText::Float)
    return T == QLatin1String("-") || T == QLatin1String(".") || T == QLatin1String("-.");
  return false;
}

// Longest text per width; the float text has no length limit, a string's is counted in bytes.
qsizetype MaxLength(TWriteText Family, int RegCount) {
  static constexpr qsizetype kDec[] = {5, 10, 20}, kInt[] = {6, 11, 21}, kHex[] = {4, 8, 16};
  const int w = WidthIndex(RegCount);
  switch (Family) {
    case TWriteText::Dec: return kDec[w];
    case TWriteText::Int: return kInt[w];
    case TWriteText::Hex: return kHex[w];
    case TWriteText::Bcd: return 4 * Registers(RegCount);
    case TWriteText::Time: return 19;  // "yyyy-MM-dd HH:mm:ss"
    case TWriteText::Float:
    case TWriteText::String: break;
  }
  return std::numeric_limits<qsizetype>::max();
}

// The value test of each family; the bit pattern to write (at the register width) on success.
bool ValueOf(TWriteText Family, const QString& T, int RegCount, uint64_t& Bits, QString& Message) {
  bool ok = false;
  switch (Family) {
    case TWriteText::Bcd: {
      // The length test kept the digits within the width.
      Bits = BcdPacked(T.toULongLong(&ok, 10));
      return ok;
    }
    case TWriteText::Time: {
      if (std::optional<uint32_t> s = UnixTimeFromText(T)) {
        Bits = *s;
        return true;
      }
      const qulonglong v = T.toULongLong(&ok, 10);
      if (ok && v <= 0xFFFFFFFFu) {
        Bits = v;
        return true;
      }
      // All digits but past 32 bits is too large; anything else is not a date-time.
      bool digits = !T.isEmpty();
      for (QChar c : T) digits = digits && IsDigit(c);
      Message = digits ? TooLargeText() : QCoreApplication::translate("vx::WriteChecks", "输入不合适;");
      return false;
    }
    case TWriteText::String:
      return false;  // checked on its own: its value is bytes, not a number
    case TWriteText::Dec: {
      const qulonglong v = T.toULongLong(&ok, 10);
      if (!ok || (v & ~WidthMask(RegCount)) != 0) {
        Message = TooLargeText();
        return false;
      }
      Bits = v;
      return true;
    }
    case TWriteText::Int: {
      // The whole two's-complement range of the width; below it is "too large" in magnitude.
      const qlonglong v = T.toLongLong(&ok, 10);
      const int bits = 16 * Registers(RegCount);
      const qlonglong lo = bits == 64 ? std::numeric_limits<qlonglong>::min() : -(qlonglong(1) << (bits - 1));
      const qlonglong hi = bits == 64 ? std::numeric_limits<qlonglong>::max() : (qlonglong(1) << (bits - 1)) - 1;
      if (!ok || v < lo || v > hi) {
        Message = TooLargeText();
        return false;
      }
      Bits = uint64_t(v) & WidthMask(RegCount);
      return true;
    }
    case TWriteText::Hex: {
      uint64_t v = 0;
      for (QChar c : T) v = v << 4 | uint64_t(IsDigit(c) ? c.unicode() - '0' : c.unicode() - 'A' + 10);
      Bits = v;
      return true;
    }
    case TWriteText::Float: {
      const double v = T.toDouble(&ok);
      if (!ok) {
        Message = QCoreApplication::translate("vx::WriteChecks", "输入不合适;");
        return false;
      }
      // Mirrored below zero: an unbounded negative value would be written as minus infinity.
      const double limit = Registers(RegCount) == 4 ? 9223372036854775808.0 : 2147483648.0;
      if (v > limit || v < -limit) {
        Message = TooLargeText();
        return false;
      }
      if (Registers(RegCount) == 4) {
        std::memcpy(&Bits, &v, sizeof v);
      } else {
        const float f = float(v);
        uint32_t b;
        std::memcpy(&b, &f, sizeof f);
        Bits = b;
      }
      return true;
    }
  }
  return false;
}

}  // namespace

bool WriteTextOf(TRegType RegType, TWriteText& Family) {
  switch (WriteDialogOf(RegType)) {
    case TWriteDialog::Dec: Family = TWriteText::Dec; return true;
    case TWriteDialog::Int: Family = TWriteText::Int; return true;
    case TWriteDialog::Hex: Family = TWriteText::Hex; return true;
    case TWriteDialog::Float: Family = TWriteText::Float; return true;
    case TWriteDialog::Bcd: Family = TWriteText::Bcd; return true;
    case TWriteDialog::Time: Family = TWriteText::Time; return true;
    case TWriteDialog::Text: Family = TWriteText::String; return true;
    case TWriteDialog::None:
    case TWriteDialog::Bits:
    case TWriteDialog::Coil: return false;
  }
  return false;
}

namespace {

// A string is written as its UTF-8 bytes, refused when they do not fit; the echo counts the bytes.
TWriteCheck CheckString(const QString& Text, int RegCount) {
  TWriteCheck r;
  const int registers = std::clamp(RegCount, 1, kMaxRegWidth);
  const QByteArray bytes = Text.toUtf8();
  if (bytes.size() > 2 * registers) {
    r.Message = TooLongText();
    return r;
  }
  r.Valid = true;
  r.Words = StringWords(bytes, registers);
  r.Message = QCoreApplication::translate("vx::WriteChecks", "%1/%2字节").arg(bytes.size()).arg(2 * registers);
  return r;
}

}  // namespace

TWriteCheck CheckWriteText(TWriteText Family, const QString& Text, int RegCount) {
  if (Family == TWriteText::String) return CheckString(Text, RegCount);
  const QString T = Text.toUpper();
  TWriteCheck r;
  bool error = false;
  const auto fail = [&](const QString& message) {
    error = true;
    r.Message = message;
  };
  if (!CharactersAllowed(Family, T)) fail(CharacterMessage(Family));
  if (IsEmpty(Family, T)) fail(EmptyText());
  if (Family == TWriteText::Hex && T.size() % 2 != 0) fail(QCoreApplication::translate("vx::WriteChecks", "字符必须成对出现;"));
  if (T.size() > MaxLength(Family, RegCount)) fail(TooLongText());
  uint64_t bits = 0;
  if (!error) {
    QString message;
    if (!ValueOf(Family, T, RegCount, bits, message)) fail(message);
  }
  if (error) return r;
  r.Valid = true;
  r.Words = U64ToWords(bits);
  const int digits = Family == TWriteText::Float ? (Registers(RegCount) == 4 ? 16 : 8)
                                                 : 4 * Registers(RegCount);
  // BCD echoes its packed digits, which read as the number itself: 1234 echoes 1234H.
  r.Message = (Family == TWriteText::Hex ? T : HexDigits(bits, digits)) + QLatin1Char('H');
  return r;
}

QString WriteValueText(TWriteText Family, const TWords& Words, int RegCount) {
  if (Family == TWriteText::String) return StringText(Words, std::clamp(RegCount, 1, kMaxRegWidth));
  const uint64_t q = WordsToU64(Words) & WidthMask(RegCount);
  const int n = Registers(RegCount);
  switch (Family) {
    case TWriteText::Bcd: {
      const std::optional<uint64_t> v = BcdValue(q, 4 * n);
      return v ? QString::number(*v) : QString();
    }
    case TWriteText::Time:
      return UnixTimeText(uint32_t(q));
    case TWriteText::String:
      return {};
    case TWriteText::Dec:
      return QString::number(q);
    case TWriteText::Int:
      if (n == 1) return QString::number(int16_t(q));
      if (n == 2) return QString::number(int32_t(q));
      return QString::number(int64_t(q));
    case TWriteText::Hex: {
      QString s;
      for (int k = n - 1; k >= 0; --k) s += HexDigits(Words[size_t(k)], 4);
      return s;
    }
    case TWriteText::Float:
      if (n == 1) return {};
      if (n == 2) {
        const uint32_t b = uint32_t(q);
        float f;
        std::memcpy(&f, &b, sizeof f);
        return FloatText(double(f), 7);  // a single shown with a single's digits
      } else {
        double d;
        std::memcpy(&d, &q, sizeof d);
        return FloatText(d);
      }
  }
  return {};
}

TWriteCheck CheckWriteValue(TRegType RegType, const QString& Text) {
  TWriteText text;
  if (WriteTextOf(RegType, text)) return CheckWriteText(text, Text, RegWidth(RegType));
  TWriteCheck r;
  const TWriteDialog dialog = WriteDialogOf(RegType);
  if (dialog == TWriteDialog::Coil) {
    const QString v = Text.toLower();
    if (v == "1" || v == "true" || v == "on") r.Words = U64ToWords(1);
    else if (v == "0" || v == "false" || v == "off") r.Words = U64ToWords(0);
    else {
      r.Message = "a coil takes 1 or 0, not \"" + Text + "\"";
      return r;
    }
    r.Valid = true;
    return r;
  }
  if (dialog != TWriteDialog::Bits) {
    r.Message = QStringLiteral("user types cannot be written");
    return r;
  }
  // The bits as the bit dialog shows them, highest first.
  const int bits = 16 * RegWidth(RegType);
  const QString name = RegTypeCliName(RegType);
  if (Text.isEmpty() || Text.size() > bits) {
    r.Message = QStringLiteral("%1 takes 1 to %2 binary digits").arg(name).arg(bits);
    return r;
  }
  uint64_t v = 0;
  for (QChar c : Text) {
    if (c != QLatin1Char('0') && c != QLatin1Char('1')) {
      r.Message = QStringLiteral("%1 takes binary digits (0 and 1) only").arg(name);
      return r;
    }
    v = v << 1 | uint64_t(c == QLatin1Char('1'));
  }
  r.Words = U64ToWords(v);
  r.Valid = true;
  return r;
}

}  // namespace vx
