// Line chart of one row's history, drawn as the chart kind of the row's type says. The newest
// sample sits next to the vertical axis and time runs back to the right. Unsigned and hexadecimal
// values are scaled from the bottom between their smallest and largest sample, signed and real
// values around a middle axis by their largest magnitude; a binary row (and a coil) shows one bit
// as a square wave.
#include "ui/workspace/chart_layout.h"

#include <QCoreApplication>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "model/device_values.h"
#include "model/reg_orders.h"
#include "model/row_text.h"

namespace vx {
namespace {

// Extended precision: the signed extremes start beyond any double, and the average of 64-bit
// samples keeps more of its digits.
using Real = long double;
constexpr Real kExtendedMax = 1.1e4932L;

// Pixel coordinate of a real position: to nearest, ties to even (the default rounding mode;
// lrint rather than nearbyint, which saves and restores the FPU state on every call).
// Values that are not numbers land on 0 and infinities at a far but harmless distance, so a
// register holding a NaN or Inf pattern draws instead of overflowing an int.
int Px(Real v) {
  if (std::isnan(v)) return 0;
  constexpr Real kFar = 1 << 20;
  return static_cast<int>(std::lrint(std::clamp(v, -kFar, kFar)));
}

// Fixed notation with `decimals` decimals and a "." whatever the locale; "Nan", "+Inf" and
// "-Inf" like the list's float texts.
QString Fixed(Real v, int decimals) {
  if (std::isnan(v)) return QStringLiteral("Nan");
  if (std::isinf(v)) return v > 0 ? QStringLiteral("+Inf") : QStringLiteral("-Inf");
  char buf[5000];  // the widest finite extended value has 4933 integer digits
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  return QString::fromLatin1(buf, static_cast<qsizetype>(r.ptr - buf));
}

QString Hex(uint64_t v, int width) {
  return QStringLiteral("%1").arg(v, 4 * width, 16, QChar('0')).toUpper() + QStringLiteral("H");
}

QString TitleText(const TViewReg& r, const ChartPage& page, bool bit) {
  QString addr;
  switch (page.DispAddr) {
    case daRef:
      if (const QString ref = RefAddrText(r.FC, r.Addr); !ref.isEmpty()) {
        addr = QStringLiteral("Addr:") + ref;
        break;
      }
      addr = QStringLiteral("Addr:") + QString::number(r.Addr & 0xFFFF);
      break;
    case daHex:
      addr = QStringLiteral("Addr:") +
             QStringLiteral("%1").arg(r.Addr & 0xFFFF, 4, 16, QChar('0')).toUpper() + "H";
      break;
    case daNickName:
      addr = QStringLiteral("Name:") + r.NickName;
      break;
    case daDec:
    default:
      addr = QStringLiteral("Addr:") + QString::number(r.Addr & 0xFFFF);
      break;
  }
  QString t = QStringLiteral("Port:") + r.PortName.leftJustified(8, QChar(' ')) +
              "  ID:" + QString::number(r.ID) + "  FC:" + QString::number(r.FC) + "  " + addr;
  if (bit) t += QStringLiteral("  Bit:") + QString::number(page.ChartBit);
  return t;
}

// A raw sample in the row's byte and register order (w0 least significant).
uint64_t Ordered(const TViewReg& r, uint64_t raw) {
  return WordsToU64(ApplyOrders(U64ToWords(raw), r.ByteOrder, r.RegOrder, r.RegType));
}

// The row's history, newest first, each sample ordered.
std::vector<uint64_t> OrderedHistory(const TChartRow& row) {
  std::vector<uint64_t> s = row.History;
  for (uint64_t& x : s) x = Ordered(row.Reg, x);
  return s;
}

// What an ordered sample of a signed or real row plots.
Real SignedOf(uint64_t s, int width) {
  return width == 1 ? Real(int16_t(s)) : width == 2 ? Real(int32_t(s)) : Real(int64_t(s));
}
Real RealOf(uint64_t s, int width) {
  if (width == 2) {
    const uint32_t l = uint32_t(s);
    float f;
    std::memcpy(&f, &l, sizeof f);
    return f;
  }
  double d;
  std::memcpy(&d, &s, sizeof d);
  return d;
}

// The level a binary row's bit `bit` (or a coil) draws at.
uint8_t BitOf(uint64_t s, bool coil, int bit) {
  return coil ? s != 0 : uint8_t(s >> std::clamp(bit, 0, 63) & 1);
}

// Appends the drawing steps to a layout; the chart's fixed geometry (axes, average line, value
// columns) lives here, the scaling of each family in the functions below.
struct Builder {
  Builder(ChartLayout& out, const ChartPage& page, const ListMetrics& m)
      : Out(out), Metrics(m), W(page.Width), H(page.Height) {}

  void Line(ChartPart part, QPoint a, QPoint b, ChartPen pen = {}) {
    ChartItem& it = Out.Items.emplace_back();
    it.Part = part;
    it.Pen = pen;
    it.Line = {a, b};
  }
  void Polyline(ChartPart part, std::vector<QPoint> points, ChartPen pen) {
    ChartItem& it = Out.Items.emplace_back();
    it.Part = part;
    it.Pen = pen;
    it.Points = std::move(points);
  }
  // Each text is measured here, once; the paint step draws with the stored width.
  void Text(ChartPart part, int x, int y, const QString& s) {
    ChartItem& it = Out.Items.emplace_back();
    it.Part = part;
    it.X = x;
    it.Y = y;
    it.Width = Metrics.TextWidth(s);
    it.Text = s;
  }

  void VerticalAxis() {
    Line(ChartPart::Axis, {10, 17}, {10, H - 17});
    Line(ChartPart::Axis, {10, 5}, {3, 17});
    Line(ChartPart::Axis, {10, 5}, {17, 17});
    Line(ChartPart::Axis, {3, 17}, {17, 17});
  }
  void BottomAxis() {
    Line(ChartPart::Axis, {10, H - 17}, {10, H - 10});
    Line(ChartPart::Axis, {10, H - 10}, {W - 17, H - 10});
    Line(ChartPart::Axis, {W - 17, H - 16}, {W - 4, H - 10});
    Line(ChartPart::Axis, {W - 17, H - 4}, {W - 4, H - 10});
    Line(ChartPart::Axis, {W - 17, H - 4}, {W - 17, H - 16});
  }
  void MiddleAxis() {
    const int mid = H / 2;
    Text(ChartPart::Text, 0, mid, QStringLiteral("0"));
    Line(ChartPart::Axis, {10, mid}, {W - 17, mid});
    Line(ChartPart::Axis, {W - 17, mid - 7}, {W - 3, mid + 1});
    Line(ChartPart::Axis, {W - 17, mid + 7}, {W - 3, mid - 1});
    Line(ChartPart::Axis, {W - 17, mid - 7}, {W - 17, mid + 7});
    Line(ChartPart::Axis, {11, H - 5}, {3, H - 17});
    Line(ChartPart::Axis, {9, H - 5}, {17, H - 17});
    Line(ChartPart::Axis, {3, H - 17}, {17, H - 17});
  }
  void AverageLine(int y) { Line(ChartPart::Average, {10, y}, {W - 17, y}, {1, true}); }
  // The four value texts at the right, one line each from the first row height down.
  void RightTexts(int x, const QString (&texts)[4]) {
    for (int i = 0; i < 4; ++i) Text(ChartPart::Text, x, (i + 1) * Out.RowHeight, texts[i]);
  }
  // x of sample k of n in the value charts: the newest next to the axis.
  int X(int k, int n) const { return Px(Real(k) * (W - 30) / n) + 10; }

  ChartLayout& Out;
  const ListMetrics& Metrics;
  const int W;
  const int H;
};

// Square wave of one bit per sample between y = 20 (1) and y = H - 10 (0); a change of level is a
// dotted edge at the later sample's position.
void BitChart(Builder& b, const std::vector<uint8_t>& bits) {
  const int n = static_cast<int>(bits.size());
  const int H = b.H;
  b.BottomAxis();
  const auto xb = [&](int k) { return Px(Real(k) * (b.W - 30) / (n - 1)) + 10; };
  const ChartPen level{2, false}, edge{1, true};
  b.Out.Items.reserve(b.Out.Items.size() + 2 * size_t(n));
  // A history longer than the chart is wide puts many samples in one pixel column, and the same
  // line drawn again there changes no pixel (one colour, no blending). So a column draws each of
  // its four lines (a dot at either level, an edge up or down) once: a long wave costs what its
  // columns show, not what its samples number.
  enum : unsigned { kLowDot = 1, kHighDot = 2, kUp = 4, kDown = 8 };
  int column = -1;
  unsigned drawn = 0;
  const auto once = [&](int x, unsigned line) {
    if (x != column) {
      column = x;
      drawn = 0;
    }
    const bool first = !(drawn & line);
    drawn |= line;
    return first;
  };
  for (int k = 0; k + 1 < n; ++k) {
    const int x0 = xb(k), x1 = xb(k + 1);
    if (bits[size_t(k)] == 0) {
      if (x0 != x1 || once(x1, kLowDot)) b.Line(ChartPart::Wave, {x0, H - 10}, {x1, H - 10}, level);
      if (bits[size_t(k) + 1] == 1 && once(x1, kUp))
        b.Line(ChartPart::Edge, {x1, H - 10}, {x1, 20}, edge);
    } else {
      if (x0 != x1 || once(x1, kHighDot)) b.Line(ChartPart::Wave, {x0, 20}, {x1, 20}, level);
      if (bits[size_t(k) + 1] == 0 && once(x1, kDown))
        b.Line(ChartPart::Edge, {x1, 20}, {x1, H - 10}, edge);
    }
  }
}

// The numbers a chart prints for a row the list shows scaled (model/row_text.h): value × Scale +
// Offset in the list's digits, and the unit after "Val:", so the chart reads as the list does.
// The curve keeps the places of the raw values: scaling is linear, so only the labels change, and
// a negative scale turns the extremes around.
struct ValueLabels {
  explicit ValueLabels(const TViewReg& r)
      : scaled(HasScaling(r) && (r.Scale != 1 || r.Offset != 0)),
        scale(r.Scale),
        offset(r.Offset),
        unit(HasScaling(r) && !r.Unit.isEmpty() ? u' ' + r.Unit : QString()) {}
  // x's label: `plain` when the row is not scaled.
  QString Of(Real x, const QString& plain) const {
    return scaled ? ScaledNumberText(double(x) * scale + offset) : plain;
  }
  bool Swapped() const { return scaled && scale < 0; }

  const bool scaled;
  const double scale;
  const double offset;
  const QString unit;  // with its leading blank, or empty
};

// Unsigned (decimal) or hexadecimal values, scaled from the bottom over [min, max].
void BottomChart(Builder& b, const std::vector<uint64_t>& v, bool hex, int width,
                 const ValueLabels& labels) {
  const int n = static_cast<int>(v.size());
  const int W = b.W, H = b.H;
  uint64_t max = 0, min = std::numeric_limits<uint64_t>::max();
  Real sum = 0;
  for (uint64_t x : v) {
    max = std::max(max, x);
    min = std::min(min, x);
    sum += Real(x);
  }
  const uint64_t cur = v[0];
  const Real avg = sum / n;
  const Real range = Real(max - min) + 1;  // 2^64 when the samples span all 64 bits
  const auto y = [&](Real x) { return H - Px(10 + (H - 40) * ((x - Real(min)) / range)); };
  const auto text = [&](uint64_t x) {
    return hex ? Hex(x, width) : labels.Of(Real(x), QString::number(x));
  };

  b.BottomAxis();
  b.Text(ChartPart::Text, 12, H - 15, text(min));
  b.Text(ChartPart::Text, 12, y(Real(cur)) - b.Out.RowHeight, text(cur));
  std::vector<QPoint> curve;
  curve.reserve(size_t(n) + 1);
  curve.emplace_back(10, y(Real(cur)));
  for (int k = 0; k < n; ++k) curve.emplace_back(b.X(k, n), y(Real(v[size_t(k)])));
  b.Polyline(ChartPart::Curve, std::move(curve), {2, false});
  if (hex) {
    const Real r = std::nearbyint(avg);
    const uint64_t ravg = r >= 0x1p64L ? std::numeric_limits<uint64_t>::max() : uint64_t(r);
    const QString texts[4] = {"Val:" + Hex(cur, width), "Max:" + Hex(max, width),
                              "Min:" + Hex(min, width), "Avg:" + Hex(ravg, width)};
    b.RightTexts(W - (4 * width + 6) * b.Out.CharWidth, texts);
  } else {
    const auto u9 = [](const QString& s) { return s.leftJustified(9, QChar(' ')); };
    const bool swap = labels.Swapped();
    const QString texts[4] = {
        "Val:" + u9(text(cur) + labels.unit), "Max:" + u9(text(swap ? min : max)),
        "Min:" + u9(text(swap ? max : min)), "Avg:" + labels.Of(avg, Fixed(avg, 2))};
    b.RightTexts(W - 100, texts);
  }
  b.AverageLine(y(avg));
}

// Signed or real values around the middle axis, scaled by the largest magnitude. curText is the
// text of the newest value at the left, valText the same value after "Val:".
void MiddleChart(Builder& b, const std::vector<Real>& v, const QString& curText,
                 const QString& valText, const ValueLabels& labels) {
  const int n = static_cast<int>(v.size());
  const int W = b.W, H = b.H, mid = H / 2;
  Real max = -kExtendedMax, min = kExtendedMax, sum = 0;
  bool anyNumber = false;
  for (Real x : v) {
    if (x > max) max = x;
    if (x < min) min = x;
    anyNumber = anyNumber || !std::isnan(x);
    sum += x;
  }
  // A history of nothing but NaN patterns has no extremes; say so rather than print the start
  // values' 4933 digits.
  if (!anyNumber) max = min = std::numeric_limits<Real>::quiet_NaN();
  const Real cur = v[0];
  const Real avg = sum / n;
  const Real m = std::max(std::fabs(min), std::fabs(max));
  const int half = (H - 60) / 2;
  const auto y = [&](Real x) { return mid - Px(half * (x / (m + 1))); };

  b.MiddleAxis();
  b.Text(ChartPart::Text, 12, mid - Px(b.Out.RowHeight + half * (cur / (m + 1))),
         labels.Of(cur, curText));
  std::vector<QPoint> curve;
  curve.reserve(size_t(n) + 1);
  curve.emplace_back(10, y(cur));
  for (int k = 0; k < n; ++k) curve.emplace_back(b.X(k, n), y(v[size_t(k)]));
  b.Polyline(ChartPart::Curve, std::move(curve), {2, false});
  const bool swap = labels.Swapped();
  const Real top = swap ? min : max, bottom = swap ? max : min;
  const QString texts[4] = {
      "Val:" + labels.Of(cur, valText) + labels.unit, "Max:" + labels.Of(top, Fixed(top, 0)),
      "Min:" + labels.Of(bottom, Fixed(bottom, 0)), "Avg:" + labels.Of(avg, Fixed(avg, 2))};
  b.RightTexts(W - 100, texts);
  b.AverageLine(y(avg));
}

}  // namespace

ChartLayout LayoutChart(const std::optional<TChartRow>& row, const ChartPage& page,
                        const ListMetrics& m) {
  ChartLayout out;
  if (!row) return out;
  out.RowHeight = ListRowHeight(m.TextHeight);
  out.CharWidth = m.TextWidth(QStringLiteral("A"));
  const TViewReg& r = row->Reg;
  const TChartKind kind = ChartKindOf(r.RegType);
  const int width = RegWidth(r.RegType);

  const ValueLabels labels(r);
  Builder b(out, page, m);
  b.Text(ChartPart::Title, 20, 0, TitleText(r, page, kind == TChartKind::Bits));
  b.VerticalAxis();
  const std::vector<uint64_t> s = OrderedHistory(*row);
  if (s.empty()) return out;
  out.Samples = static_cast<int>(s.size());

  switch (kind) {
    case TChartKind::Bits:
    case TChartKind::Coil: {
      // A coil is one bit: it shows as the square wave too, rather than as a real number.
      const bool coil = kind == TChartKind::Coil;
      std::vector<uint8_t> bits(s.size());
      for (size_t k = 0; k < s.size(); ++k) bits[k] = BitOf(s[k], coil, page.ChartBit);
      BitChart(b, bits);
      break;
    }
    case TChartKind::Unsigned:
    case TChartKind::Hex:
      BottomChart(b, s, kind == TChartKind::Hex, width, labels);
      break;
    case TChartKind::Bcd: {
      // A sample whose digits are no number plots at 0: the curve drops rather than breaks.
      std::vector<uint64_t> v(s.size());
      for (size_t k = 0; k < s.size(); ++k) v[k] = BcdValue(s[k], 4 * width).value_or(0);
      BottomChart(b, v, false, width, labels);
      break;
    }
    case TChartKind::Signed: {
      std::vector<Real> v(s.size());
      for (size_t k = 0; k < s.size(); ++k) v[k] = SignedOf(s[k], width);
      const QString cur = QString::number(int64_t(v[0]));
      MiddleChart(b, v, cur, cur, labels);
      break;
    }
    case TChartKind::Real: {
      std::vector<Real> v(s.size());
      for (size_t k = 0; k < s.size(); ++k) v[k] = RealOf(s[k], width);
      MiddleChart(b, v, FloatText(double(v[0])), Fixed(v[0], 2), labels);
      break;
    }
    case TChartKind::Unsupported:
      b.Text(ChartPart::Unsupported, 0, 0, QCoreApplication::translate("vx::ChartLayout", "暂不支持"));
      break;
  }
  return out;
}

QString ChartValueText(const TViewReg& reg, uint64_t raw, int chartBit) {
  const int width = RegWidth(reg.RegType);
  const uint64_t s = Ordered(reg, raw);
  char buf[32];
  const auto shortest = [&](auto v) {
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, static_cast<qsizetype>(r.ptr - buf));
  };
  const ValueLabels labels(reg);
  switch (ChartKindOf(reg.RegType)) {
    case TChartKind::Bits:
    case TChartKind::Coil:
      return QString::number(BitOf(s, ChartKindOf(reg.RegType) == TChartKind::Coil, chartBit));
    case TChartKind::Unsigned:
      return labels.Of(Real(s), QString::number(s));
    case TChartKind::Bcd: {
      const std::optional<uint64_t> v = BcdValue(s, 4 * width);
      return v ? labels.Of(Real(*v), QString::number(*v)) : InvalidBcdText(s, 4 * width);
    }
    case TChartKind::Hex:
      return Hex(s, width);
    case TChartKind::Signed: {
      const Real v = SignedOf(s, width);
      return labels.Of(v, QString::number(static_cast<int64_t>(v)));
    }
    case TChartKind::Real: {
      // The shortest text that reads back as the same single or double.
      const Real v = RealOf(s, width);
      return labels.Of(
          v, width == 2 ? shortest(static_cast<float>(v)) : shortest(static_cast<double>(v)));
    }
    case TChartKind::Unsupported:
      break;
  }
  return QString();
}

}  // namespace vx
