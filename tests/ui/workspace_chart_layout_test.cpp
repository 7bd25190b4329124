// The chart page as data: curve points, square waves, value texts and their places, the average
// line and the frame, laid out from a row and its history as plain values with no port at all,
// measured with a fixed-pitch fake font on a 400 x 300 paint box. Through the registry: what the
// chart reads of a port (histories filled in real engines the way replies fill them), and one
// window in chart mode rendered to workspace_chart.png beside the test program for a reviewer.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "engine/mb_types.h"
#include "fake_lines.h"
#include "registry/port_registry.h"
#include "registry/row_reader.h"
#include "ui/workspace/chart_layout.h"
#include "ui/workspace/form_view.h"
#include "ui/workspace/workspace_context.h"
#include "window_parts.h"

// Found by argument-dependent lookup in QPoint's (global) namespace.
void PrintTo(const QPoint& p, std::ostream* os) { *os << "(" << p.x() << "," << p.y() << ")"; }

namespace vx {
namespace {

constexpr int kW = 400, kH = 300;  // middle axis at 150, half = 120; right texts at x 300
const ListMetrics kMetrics{[](const QString& s) { return 7 * static_cast<int>(s.size()); }, 14};

TViewReg Reg(TRegType t, std::function<void(TViewReg&)> f = {}) {
  TViewReg r;
  r.PortName = QStringLiteral("ttyS0");
  r.ID = 1;
  r.FC = 3;
  r.Addr = 100;
  r.RegType = t;
  r.NickName = QStringLiteral("Boiler");
  if (f) f(r);
  return r;
}

ChartPage Page(int bit = 0, TDispAddr addr = daDec) {
  ChartPage p;
  p.Width = kW;
  p.Height = kH;
  p.DispAddr = addr;
  p.ChartBit = bit;
  return p;
}

struct TextAt {
  int x, y;
  QString text;
  bool operator==(const TextAt&) const = default;
};
void PrintTo(const TextAt& t, std::ostream* os) {
  *os << "(" << t.x << "," << t.y << ") \"" << t.text.toStdString() << "\"";
}

struct Seg {
  QPoint a, b;
  ChartPen pen;
  bool operator==(const Seg&) const = default;
};
void PrintTo(const Seg& s, std::ostream* os) {
  *os << "(" << s.a.x() << "," << s.a.y() << ")-(" << s.b.x() << "," << s.b.y() << ") w"
      << s.pen.Width << (s.pen.Dotted ? " dotted" : "");
}

// Every text after the title, in drawing order.
std::vector<TextAt> Texts(const ChartLayout& l) {
  std::vector<TextAt> out;
  for (const ChartItem& it : l.Items)
    if (!it.Text.isEmpty() && it.Part != ChartPart::Title) out.push_back({it.X, it.Y, it.Text});
  return out;
}

std::vector<Seg> Lines(const ChartLayout& l, std::initializer_list<ChartPart> parts) {
  std::vector<Seg> out;
  for (const ChartItem& it : l.Items)
    if (std::find(parts.begin(), parts.end(), it.Part) != parts.end())
      out.push_back({it.Line.p1(), it.Line.p2(), it.Pen});
  return out;
}

const ChartItem* Find(const ChartLayout& l, ChartPart part) {
  for (const ChartItem& it : l.Items)
    if (it.Part == part) return &it;
  return nullptr;
}

// The row with a history as a read gives it: raw samples, newest first.
TChartRow Row(const TViewReg& reg, std::vector<uint64_t> history) {
  return {reg, std::move(history), {}};
}

// A port on a scripted line (never opened, so nothing polls) whose history length is the test's.
class ChartLayoutTest : public ::testing::Test {
 protected:
  void TearDown() override { ClearPorts(); }

  // Fills the row's history with raw samples (newest first, register at Addr lowest) as replies
  // would: every store pushes the value before it, so the oldest goes in first and one more
  // store follows the newest.
  static void Fill(const TViewReg& r, const std::vector<uint64_t>& history) {
    const int32_t i = AddPort(r.PortName, 9600, 8, 0, 1, "", mtRTU, 0, 1000, 50,
                              static_cast<uint16_t>(history.size()));
    TMBm* m = Ports()[static_cast<size_t>(i)];
    const uint16_t width = static_cast<uint16_t>(RegWidth(r.RegType));
    m->AddItems(r.ID, r.FC, r.Addr, width, true, true, "", true);
    auto store = [&](uint64_t v) {
      const uint16_t w[4] = {uint16_t(v), uint16_t(v >> 16), uint16_t(v >> 32), uint16_t(v >> 48)};
      m->StoreRange(r.ID, r.FC, r.Addr, width, w, stOk);
    };
    for (auto it = history.rbegin(); it != history.rend(); ++it) store(*it);
    store(0xDEAD);  // the value now, not yet history
  }

  test::FakeLines lines_;
};

// ---- The edge cases -------------------------------------------------------------------------

struct ChartCase {
  const char* name;
  TViewReg reg;
  std::vector<uint64_t> history;  // raw samples, newest first
  int bit;
  size_t axisLines;               // 4 vertical only, + 5 bottom, + 7 middle
  std::vector<TextAt> texts;      // after the title
  std::vector<QPoint> curve;      // empty: no curve
  std::optional<int> average;     // y of the dotted average line
  std::vector<Seg> wave;          // levels and edges of a square wave
};

const ChartPen kLevel{2, false}, kEdge{1, true};

class ChartCases : public ::testing::TestWithParam<ChartCase> {};

// No port exists: the layout needs none.
TEST_P(ChartCases, DrawTheHistoryAsTheRulesSay) {
  ASSERT_TRUE(Ports().empty());
  const ChartCase& c = GetParam();
  const ChartLayout l = LayoutChart(Row(c.reg, c.history), Page(c.bit), kMetrics);
  EXPECT_EQ(Lines(l, {ChartPart::Axis}).size(), c.axisLines);
  EXPECT_EQ(Texts(l), c.texts);
  const ChartItem* curve = Find(l, ChartPart::Curve);
  EXPECT_EQ(curve ? curve->Points : std::vector<QPoint>{}, c.curve);
  if (curve) {
    EXPECT_EQ(curve->Pen, (ChartPen{2, false}));
  }
  const ChartItem* avg = Find(l, ChartPart::Average);
  ASSERT_EQ(avg != nullptr, c.average.has_value());
  if (avg) {
    EXPECT_EQ(Lines(l, {ChartPart::Average}),
              (std::vector<Seg>{{{10, *c.average}, {kW - 17, *c.average}, {1, true}}}));
  }
  EXPECT_EQ(Lines(l, {ChartPart::Wave, ChartPart::Edge}), c.wave);
}

// Sample x positions: of two values 10, 195; of three bits 10, 195, 380; of four bits 10, 133,
// 257, 380. Bottom scale: y = 290 - 260 * (v - min) / range.
const std::vector<ChartCase> kChartCases = {
    {"OneSampleIsAPointWithAllTexts", Reg(rtDec16), {42}, 0, 9,
     {{12, 285, "42"}, {12, 275, "42"},
      {300, 15, "Val:42       "}, {300, 30, "Max:42       "}, {300, 45, "Min:42       "},
      {300, 60, "Avg:42.00"}},
     {{10, 290}, {10, 290}}, 290, {}},
    {"OneSampleBitShowsOnlyAxes", Reg(rtBin16), {0xFFFF}, 0, 9, {}, {}, std::nullopt, {}},
    // range 2^64: the largest value reaches 30 (y = 270), the average rounds to the middle.
    {"Dec64SpansAllSixtyFourBits", Reg(rtDec64), {UINT64_MAX, 0}, 0, 9,
     {{12, 285, "0"}, {12, 15, "18446744073709551615"},
      {300, 15, "Val:18446744073709551615"}, {300, 30, "Max:18446744073709551615"},
      {300, 45, "Min:0        "}, {300, 60, "Avg:9223372036854775807.50"}},
     {{10, 30}, {10, 30}, {195, 290}}, 160, {}},
    // m = 100: -100 at 150 + round(118.8), 50 at 150 - round(59.4); the cur text one row above.
    {"Int16AroundTheMiddle", Reg(rtInt16), {0xFF9C, 50}, 0, 11,
     {{0, 150, "0"}, {12, 254, "-100"},
      {300, 15, "Val:-100"}, {300, 30, "Max:50"}, {300, 45, "Min:-100"}, {300, 60, "Avg:-25.00"}},
     {{10, 269}, {10, 269}, {195, 91}}, 180, {}},
    // m = 1: the line lies at 150 - round(120 / 2). Four samples sit at k * 92.5 + 10, where
    // 92.5 rounds to 92 and 277.5 to 278 (ties to even).
    {"Float32AllOne", Reg(rtFloat32), {0x3F800000, 0x3F800000, 0x3F800000, 0x3F800000}, 0, 11,
     {{0, 150, "0"}, {12, 75, "1"},
      {300, 15, "Val:1.00"}, {300, 30, "Max:1"}, {300, 45, "Min:1"}, {300, 60, "Avg:1.00"}},
     {{10, 90}, {10, 90}, {102, 90}, {195, 90}, {288, 90}}, 90, {}},
    // Eight digits, 14 character widths (98 px) from the right edge; the high register comes
    // first on the wire, so the raw sample has the words swapped.
    {"Hex32TextsFromTheRight",
     Reg(rtHex32, [](TViewReg& r) { r.RegOrder = otHiRegFirst; }), {0x56781234, 0x00100000}, 0, 9,
     {{12, 285, "00000010H"}, {12, 15, "12345678H"},
      {302, 15, "Val:12345678H"}, {302, 30, "Max:12345678H"}, {302, 45, "Min:00000010H"},
      {302, 60, "Avg:091A2B44H"}},
     {{10, 30}, {10, 30}, {195, 290}}, 160, {}},
    // Bit 3 of 9, 4, FFFF, FFF7: 1 0 1 0, whatever the other bits do.
    {"Bin16Bit3SquareWave", Reg(rtBin16), {0x0009, 0x0004, 0xFFFF, 0xFFF7}, 3, 9, {}, {},
     std::nullopt,
     {{{10, 20}, {133, 20}, kLevel}, {{133, 20}, {133, 290}, kEdge},
      {{133, 290}, {257, 290}, kLevel}, {{257, 290}, {257, 20}, kEdge},
      {{257, 20}, {380, 20}, kLevel}, {{380, 20}, {380, 290}, kEdge}}},
    // A coil is one bit: a square wave rather than a real number.
    {"CoilSquareWave", Reg(rtBoolean, [](TViewReg& r) { r.FC = 1; }), {1, 0, 0}, 7, 9, {}, {},
     std::nullopt,
     {{{10, 20}, {195, 20}, kLevel}, {{195, 20}, {195, 290}, kEdge},
      {{195, 290}, {380, 290}, kLevel}}},
    {"UserTypeNotSupported", Reg(rtUserValue16), {5, 6}, 0, 4, {{0, 0, "暂不支持"}}, {},
     std::nullopt, {}},
    // A row with a scale reads as the list: the texts scaled, the unit after the value, the curve
    // where the raw values put it. 234, 230 at 0.1: range 5, 234 at 300 - 218.
    {"Dec16ScaledTextsRawCurve",
     Reg(rtDec16, [](TViewReg& r) { r.Scale = 0.1; r.Unit = QStringLiteral("°C"); }), {234, 230}, 0, 9,
     {{12, 285, "23"}, {12, 67, "23.4"},
      {300, 15, "Val:23.4 °C  "}, {300, 30, "Max:23.4     "}, {300, 45, "Min:23       "},
      {300, 60, "Avg:23.2"}},
     {{10, 82}, {10, 82}, {195, 290}}, 186, {}},
    // A negative scale turns the extremes around; the places stay those of Int16AroundTheMiddle.
    {"Int16NegativeScaleSwapsTheExtremes",
     Reg(rtInt16, [](TViewReg& r) { r.Scale = -2; r.Offset = 1; }), {0xFF9C, 50}, 0, 11,
     {{0, 150, "0"}, {12, 254, "201"},
      {300, 15, "Val:201"}, {300, 30, "Max:201"}, {300, 45, "Min:-99"}, {300, 60, "Avg:51"}},
     {{10, 269}, {10, 269}, {195, 91}}, 180, {}},
    // A unit alone keeps the numbers exactly as they are.
    {"Float32UnitOnly", Reg(rtFloat32, [](TViewReg& r) { r.Unit = QStringLiteral("bar"); }),
     {0x3F800000, 0x3F800000, 0x3F800000, 0x3F800000}, 0, 11,
     {{0, 150, "0"}, {12, 75, "1"},
      {300, 15, "Val:1.00 bar"}, {300, 30, "Max:1"}, {300, 45, "Min:1"}, {300, 60, "Avg:1.00"}},
     {{10, 90}, {10, 90}, {102, 90}, {195, 90}, {288, 90}}, 90, {}},
    // NaN patterns have no extremes: the texts say so and the curve stays on the axis.
    {"Float32NaNOnTheAxis", Reg(rtFloat32), {0x7FC00000, 0x7FC00000}, 0, 11,
     {{0, 150, "0"}, {12, 150, "Nan"},
      {300, 15, "Val:Nan"}, {300, 30, "Max:Nan"}, {300, 45, "Min:Nan"}, {300, 60, "Avg:Nan"}},
     {{10, 150}, {10, 150}, {195, 150}}, 150, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ChartCases, ::testing::ValuesIn(kChartCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The exported history carries the chart's numbers: scaled as the list shows them, without the
// unit (a spreadsheet reads a number); a hexadecimal row is never scaled.
TEST(ChartLayout, ExportedValuesAreScaledWithoutTheUnit) {
  const auto scaled = [](TViewReg& r) {
    r.Scale = 0.5;
    r.Offset = -10;
    r.Unit = QStringLiteral("kPa");
  };
  EXPECT_EQ(ChartValueText(Reg(rtInt16, scaled), 0xFF9C, 0), "-60");
  EXPECT_EQ(ChartValueText(Reg(rtDec16, scaled), 1001, 0), "490.5");
  EXPECT_EQ(ChartValueText(Reg(rtHex16, scaled), 0x00FF, 0), "00FFH");
  EXPECT_EQ(ChartValueText(Reg(rtFloat32, [](TViewReg& r) { r.Unit = "bar"; }), 0x3FC00000, 0),
            "1.5");
}

// Nine samples on a chart 2 px wide between its sample columns: three samples to a column. Each
// column draws its dots and edges once; a second down edge at 11 and up edge at 12 would only
// cover the same pixels again.
TEST(ChartLayout, SquareWaveDrawsEachLineOfAColumnOnce) {
  ChartPage page = Page();
  page.Width = 32;
  const ChartLayout l = LayoutChart(Row(Reg(rtBin16), {1, 0, 1, 0, 1, 0, 1, 0, 1}), page, kMetrics);
  EXPECT_EQ(Lines(l, {ChartPart::Wave, ChartPart::Edge}),
            (std::vector<Seg>{{{10, 20}, {10, 20}, kLevel},   {{10, 20}, {10, 290}, kEdge},
                              {{10, 290}, {10, 290}, kLevel}, {{10, 290}, {10, 20}, kEdge},
                              {{10, 20}, {11, 20}, kLevel},   {{11, 20}, {11, 290}, kEdge},
                              {{11, 290}, {11, 290}, kLevel}, {{11, 290}, {11, 20}, kEdge},
                              {{11, 20}, {11, 20}, kLevel},
                              {{11, 290}, {12, 290}, kLevel}, {{12, 290}, {12, 20}, kEdge},
                              {{12, 20}, {12, 20}, kLevel},   {{12, 20}, {12, 290}, kEdge},
                              {{12, 290}, {12, 290}, kLevel}}));
}

// ---- Frame ----------------------------------------------------------------------------------

TEST(ChartLayout, TitleFollowsTheAddressFormatAndAxesHaveArrowHeads) {
  const TChartRow bin = Row(Reg(rtBin32, [](TViewReg& r) { r.Addr = 0x1002A; }), {0, 0});
  struct TitleCase {
    TDispAddr addr;
    QString want;
  };
  const TitleCase titles[] = {
      {daDec, "Port:ttyS0     ID:1  FC:3  Addr:42  Bit:9"},
      {daHex, "Port:ttyS0     ID:1  FC:3  Addr:002AH  Bit:9"},
      {daNickName, "Port:ttyS0     ID:1  FC:3  Name:Boiler  Bit:9"},
  };
  for (const TitleCase& t : titles) {
    const ChartLayout l = LayoutChart(bin, Page(9, t.addr), kMetrics);
    ASSERT_FALSE(l.Items.empty());
    EXPECT_EQ(l.Items[0].Part, ChartPart::Title);
    EXPECT_EQ((TextAt{l.Items[0].X, l.Items[0].Y, l.Items[0].Text}), (TextAt{20, 0, t.want}));
  }

  const ChartPen axis{1, false};
  const ChartLayout bottom = LayoutChart(bin, Page(), kMetrics);
  EXPECT_EQ(Lines(bottom, {ChartPart::Axis}),
            (std::vector<Seg>{{{10, 17}, {10, 283}, axis}, {{10, 5}, {3, 17}, axis},
                              {{10, 5}, {17, 17}, axis}, {{3, 17}, {17, 17}, axis},
                              {{10, 283}, {10, 290}, axis}, {{10, 290}, {383, 290}, axis},
                              {{383, 284}, {396, 290}, axis}, {{383, 296}, {396, 290}, axis},
                              {{383, 296}, {383, 284}, axis}}));

  const TChartRow int32 = Row(Reg(rtInt32, [](TViewReg& r) { r.Addr = 200; }), {0, 0});
  const ChartLayout middle = LayoutChart(int32, Page(), kMetrics);
  const std::vector<Seg> lines = Lines(middle, {ChartPart::Axis});
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(std::vector<Seg>(lines.begin() + 4, lines.end()),
            (std::vector<Seg>{{{10, 150}, {383, 150}, axis}, {{383, 143}, {397, 151}, axis},
                              {{383, 157}, {397, 149}, axis}, {{383, 143}, {383, 157}, axis},
                              {{11, 295}, {3, 283}, axis}, {{9, 295}, {17, 283}, axis},
                              {{3, 283}, {17, 283}, axis}}));
  // All zero: the flat curve lies on the middle axis.
  EXPECT_EQ(Find(middle, ChartPart::Curve)->Points,
            (std::vector<QPoint>{{10, 150}, {10, 150}, {195, 150}}));
}

// ---- What the chart reads ---------------------------------------------------------------------

// Through the registry: the history a port's engine keeps reaches the chart in the row's orders.
TEST_F(ChartLayoutTest, ReadsTheHistoryItsPortKeeps) {
  const TViewReg hex = Reg(rtHex32, [](TViewReg& r) { r.RegOrder = otHiRegFirst; });
  Fill(hex, {0x56781234, 0x00100000});
  const std::optional<TChartRow> row = ReadChartRow({hex}, 0);
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->History, (std::vector<uint64_t>{0x56781234, 0x00100000}));
  const ChartLayout l = LayoutChart(row, Page(), kMetrics);
  EXPECT_EQ(l.Samples, 2);
  ASSERT_FALSE(Texts(l).empty());
  EXPECT_EQ(Texts(l).back(), (TextAt{302, 60, "Avg:091A2B44H"}));
}

TEST_F(ChartLayoutTest, ReadsOnlyTheHistoryAndDegradesToTheFrame) {
  AddPort("ttyS0", 9600, 8, 0, 1, "", mtRTU, 0, 1000, 50, 3);
  TMBm* port = Ports()[0];
  // Never polled: all samples are 0, the row is not registered, its row state is left alone.
  TRegList regs{Reg(rtDec16), Reg(rtDec16, [](TViewReg& r) { r.PortName = "ttyUSB9"; })};
  regs[0].Words = {7, 7, 7, 7};
  regs[0].ValueInvalid = true;
  const ChartLayout flat = LayoutChart(ReadChartRow(regs, 0), Page(), kMetrics);
  EXPECT_EQ(flat.Samples, 3);
  EXPECT_EQ(Find(flat, ChartPart::Curve)->Points,
            (std::vector<QPoint>{{10, 290}, {10, 290}, {133, 290}, {257, 290}}));
  EXPECT_TRUE(port->PollTable().empty());
  EXPECT_EQ(regs[0].Words, (TWords{7, 7, 7, 7}));
  EXPECT_TRUE(regs[0].ValueInvalid);

  // The port is gone: title and vertical axis only.
  const ChartLayout gone = LayoutChart(ReadChartRow(regs, 1), Page(), kMetrics);
  EXPECT_EQ(gone.Items.size(), 5u);
  EXPECT_EQ(gone.Samples, 0);

  // A position past the last row (right after a deletion) draws nothing.
  EXPECT_FALSE(ReadChartRow(regs, 2).has_value());
  EXPECT_FALSE(ReadChartRow({}, 0).has_value());
  EXPECT_TRUE(LayoutChart(std::nullopt, Page(), kMetrics).Items.empty());
}

// ---- The window -------------------------------------------------------------------------------

TEST_F(ChartLayoutTest, WindowInChartModeRendersToPng) {
  std::vector<uint64_t> history;
  for (int k = 0; k < 60; ++k)
    history.push_back(uint16_t(int16_t(std::lround(1000 * std::sin(k / 6.0)))));
  // Scaled as a user sets it in the add dialog: the texts read in bar, the curve is the raw one.
  const TViewReg row = Reg(rtInt16, [](TViewReg& r) {
    r.Scale = 0.01;
    r.Unit = QStringLiteral("bar");
  });
  Fill(row, history);
  WorkspaceContext workspace;
  TFormView v(workspace);
  v.RegList() = {row};
  test::Button(&v, "ToolButton_DispModeChartLine")->click();
  v.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
  ASSERT_TRUE(QTest::qWaitFor([&] { return v.LastChart().Samples == 60; }, 5000));

  const QImage img = v.grab().toImage();
  const QString path = QDir(QCoreApplication::applicationDirPath()).filePath("workspace_chart.png");
  ASSERT_TRUE(img.save(path));
  std::cout << "screenshot: " << path.toStdString() << "\n";

  const std::vector<TextAt> texts = Texts(v.LastChart());
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const TextAt& t) {
    return t.text == QStringLiteral("Max:10");  // the largest raw sample, 1000
  }));
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const TextAt& t) {
    return t.text.startsWith(QStringLiteral("Val:")) && t.text.endsWith(QStringLiteral(" bar"));
  }));

  // The list never ran: the pointer row is as the window started, no list was laid out.
  EXPECT_EQ(v.State().HoverIndex, 0);
  EXPECT_TRUE(v.LastLayout().Items.empty());
  // The left half of the curve (clear of the value texts drawn over it) is on the image: a pixel in
  // the pen colour at or next to every vertex.
  const QRgb ink = test::PaintBox(&v)->palette().color(QPalette::WindowText).rgb();
  const std::vector<QPoint>& curve = Find(v.LastChart(), ChartPart::Curve)->Points;
  const qreal dpr = img.devicePixelRatio();
  for (size_t k = 1; k <= 30; ++k) {
    bool inked = false;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        inked = inked ||
                img.pixel(test::PaintBox(&v)->mapTo(&v, curve[k] + QPoint(dx, dy)) * dpr) == ink;
    EXPECT_TRUE(inked) << "vertex " << k << " at " << curve[k].x() << "," << curve[k].y();
  }
}

}  // namespace
}  // namespace vx
