// Formatting of list lines; widths and paddings make the monospace columns line up.
#include "ui/workspace/list_texts.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

namespace vx::listtext {
namespace {

// Only the low 16 bits are printed, as four upper-case hex digits padded with zeros: 0x1A2B3C
// gives "2B3C".
QString Hex4(uint32_t v) { return QString::asprintf("%04X", v & 0xFFFF); }

// Builds the text most significant bit first, and ignores bits above the requested digit count: v
// = 5 with 4 digits gives "0101".
QString Bin(uint64_t v, int digits) {
  QString s(digits, QLatin1Char('0'));
  for (int i = 0; i < digits; ++i)
    if ((v >> (digits - 1 - i)) & 1) s[i] = QLatin1Char('1');
  return s;
}

// NaN and the infinities get fixed texts. Every other value gets up to 15 significant digits,
// upper-cased so that an exponent reads "E".
QString FloatText(double v) {
  if (std::isnan(v)) return QStringLiteral("Nan");
  if (std::isinf(v)) return v > 0 ? QStringLiteral("+Inf") : QStringLiteral("-Inf");
  return QString::number(v, 'g', 15).toUpper();
}

}  // namespace

// With FC 20 the upper 16 bits of the address appear as their own field. Otherwise only the low 16
// bits appear: Addr 0x00030010 in decimal with FC 20 gives "[F00003D  00016D]".
QString AddrText(const TViewReg& r, TDispAddr da) {
  const uint32_t lo = r.Addr & 0xFFFF, hi = r.Addr >> 16;
  switch (da) {
    case daHex:
      if (r.FC == 20) return "[F" + Hex4(hi) + "H " + Hex4(lo) + "H]";
      return "[" + Hex4(lo) + "H]";
    case daNickName:
      // leftJustified pads the nickname to 10 characters but does not cut a longer one, so long
      // nicknames widen the line.
      return "<" + r.NickName.leftJustified(10) + ">";
    case daDec:
    default:
      if (r.FC == 20) return QString::asprintf("[F%05uD  %05uD]", hi, lo);
      return QString::asprintf("[%05uD]", lo);
  }
}

// A time later than now gives a negative difference, which also shows "*".
QString FreshMark(TDateTime now, TDateTime time) {
  // Whole milliseconds: day fractions near a boundary must not turn 100 ms into 99.9999 ms.
  return std::llround((now - time) * kMsPerDay) < 100 ? QStringLiteral("*") : QStringLiteral(" ");
}

// The type's value divided by 3 picks the family: binary, unsigned, signed, hex or float. RegWidth
// gives the number of words: for w = {0x0001, 0x0002} with 2 words, L is 0x00020001.
QString ValueText(TRegType t, const std::array<uint16_t, 4>& w) {
  const int n = RegWidth(t);
  const uint32_t L = w[0] | (uint32_t(w[1]) << 16);
  const uint64_t Q = L | (uint64_t(w[2]) << 32) | (uint64_t(w[3]) << 48);
  switch (static_cast<int>(t) / 3) {
    case 0:
      return Bin(n == 1 ? w[0] : n == 2 ? L : Q, 16 * n) + "  ";
    case 1:
      // Pad widths match the longest text of each width: 65535 has 5 digits, and -32768 needs 6
      // characters in the signed case.
      if (n == 1) return QString::number(w[0]).leftJustified(5) + "  ";
      if (n == 2) return QString::number(L).leftJustified(10) + "  ";
      return QString::number(Q).leftJustified(19) + "  ";
    case 2:
      if (n == 1) return QString::number(int16_t(w[0])).leftJustified(6) + "  ";
      if (n == 2) return QString::number(int32_t(L)).leftJustified(11) + "  ";
      return QString::number(int64_t(Q)).leftJustified(20) + "  ";
    case 3: {
      QString s = " ";
      // Hex prints the most significant word first, after one leading blank.
      for (int k = n - 1; k >= 0; --k) s += Hex4(w[k]);
      return s;
    }
    case 4:
      // A one-word type in this family shows only whether the word is zero.
      if (n == 1) return (w[0] == 0 ? QStringLiteral("0") : QStringLiteral("1")) + "  ";
      if (n == 2) return FloatText(double(std::bit_cast<float>(L)));
      return FloatText(std::bit_cast<double>(Q));
    default:
      return QStringLiteral("No Valid");
  }
}

// Codes not listed here, such as 2, 9 or 11, fall to the default text with the code in hex, e.g.
// "0x02".
QString StatusText(uint32_t status) {
  switch (status) {
    case 0: return QStringLiteral("初始化");
    case 1: return QStringLiteral("响应超时");
    case 3: return QStringLiteral("非法功能");
    case 4: return QStringLiteral("非法地址");
    case 5: return QStringLiteral("非法数据");
    case 6: return QStringLiteral("设备故障");
    case 7: return QStringLiteral("指令处理中");
    case 8: return QStringLiteral("设备忙");
    case 10: return QStringLiteral("内存校验错误");
    case 12: return QStringLiteral("路径不可用");
    case 13: return QStringLiteral("目标无响应");
    default: return QStringLiteral("非法故障代码:0x") + QString::asprintf("%02X", status);
  }
}

QString PortHeaderText(const QString& portName) {
  return " " + portName.leftJustified(10) + "   ";
}

QString SlaveHeaderText(uint8_t id, uint8_t fc) {
  return QString::asprintf(" ID:%-3d FC:%-2d ", id, fc);
}

std::array<uint16_t, 4> ApplyOrders(std::array<uint16_t, 4> w, TByteOrder bo, TRegOrder ro,
                                    TRegType t) {
  // Bytes are swapped within every word before the words themselves are reordered.
  if (bo == otHiByteFirst)
    for (auto& x : w) x = uint16_t((x >> 8) | (x << 8));
  // Register order reverses the words of two- and four-word types; a one-word type is left
  // unchanged.
  if (ro == otHiRegFirst) {
    const int n = RegWidth(t);
    if (n == 2) std::swap(w[0], w[1]);
    if (n == 4) {
      std::swap(w[0], w[3]);
      std::swap(w[1], w[2]);
    }
  }
  return w;
}

}  // namespace vx::listtext
