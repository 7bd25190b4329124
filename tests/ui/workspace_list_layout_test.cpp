// The list page as data: headers and their look-ahead, column breaks, scrolling, hover and colours
// laid out from plain row values with no port at all, measured with a fixed-pitch fake font; the
// memo that formats a row's text once per reading; and, through real engines on scripted lines
// (values stored as replies would store them), the texts of rows in every state, what showing a
// row does to it and its engine, and a window that reads only as many rows as its page shows.
#include <gtest/gtest.h>

#include <QTest>

#include "engine/mb_types.h"
#include "fake_lines.h"
#include "registry/port_registry.h"
#include "registry/row_reader.h"
#include "base/clock.h"
#include "ui/workspace/form_view.h"
#include "ui/workspace/list_layout.h"
#include "ui/workspace/sys_colors.h"
#include "ui/workspace/workspace_context.h"
#include "wait.h"

namespace vx {
namespace {

using K = ListItemKind;

constexpr int kCharW = 7;
constexpr int kRowH = 15;  // round(1.1 * 14)
const ListMetrics kMetrics{[](const QString& s) { return kCharW * static_cast<int>(s.size()); }, 14};
constexpr TDateTime kNow = 45000.5;

TViewReg Reg(const QString& port, uint8_t id, uint8_t fc, uint32_t addr, TRegType t = rtDec16) {
  TViewReg r;
  r.PortName = port;
  r.ID = id;
  r.FC = fc;
  r.Addr = addr;
  r.RegType = t;
  r.NickName = QStringLiteral("NewReg");
  return r;
}

ListPage Page(int w, int h, int first = 0) {
  ListPage p;
  p.Width = w;
  p.Height = h;
  p.First = first;
  return p;
}

// A row its port exists for but whose engine has not been asked for it yet: "读取失败".
TRowReading NotPolledYet() {
  TRowReading in;
  in.NotAvailable = in.PortExists = true;
  return in;
}

// The rows of `regs` from `first` on as a read gives them when each reads `in`: plain values, made
// without any port.
TShownRows Shown(const TRegList& regs, int first = 0, const TRowReading& in = NotPolledYet(),
                 TDispAddr addr = daDec) {
  TRowTextMemo memo;
  TShownRows rows;
  rows.First = first;
  for (size_t i = size_t(first); i < regs.size(); ++i) {
    const TViewReg& r = regs[i];
    TShownRow s;
    s.PortName = r.PortName;
    s.ID = r.ID;
    s.FC = r.FC;
    s.PortHeader = NeedsPortHeader(regs, i);
    s.SlaveHeader = NeedsSlaveHeader(regs, i);
    s.Style = r.Style;
    s.Selected = r.Selected;
    s.Reading = in;
    s.Text = memo.Format(i, r, in, addr, kNow).Text;
    rows.Rows.push_back(s);
  }
  return rows;
}

// One answered word, ageMs before kNow.
TRowReading Answered(uint16_t value, double ageMs = 500) {
  TRowReading in;
  in.Words = {value, 0, 0, 0};
  in.Time = kNow - ageMs / kMsPerDay;
  return in;
}

// What the list shows of rows read through the registry, and the rows kept as the window keeps
// them.
ListLayout ReadAndLayOut(TRegList& regs, const ListPage& page, TRowTextMemo& memo) {
  TShownRows rows;
  ReadRows(regs, page.First, static_cast<int>(regs.size()), page.DispAddr, Now(), memo, rows);
  const ListLayout l = LayoutList(rows, page, kMetrics);
  KeepShownRows(regs, rows, l.Shown);
  return l;
}

struct Placed {
  K kind;
  int row, x, y;
};

std::vector<Placed> Places(const ListLayout& l) {
  std::vector<Placed> out;
  for (const ListItem& it : l.Items) out.push_back({it.Kind, it.Row, it.X, it.Y});
  return out;
}

bool operator==(const Placed& a, const Placed& b) {
  return a.kind == b.kind && a.row == b.row && a.x == b.x && a.y == b.y;
}

void PrintTo(const Placed& p, std::ostream* os) {
  *os << "{" << static_cast<int>(p.kind) << " row " << p.row << " @" << p.x << "," << p.y << "}";
}

// Ports on scripted lines (never opened, so nothing polls behind the test's back) and a clock that
// stands at kNow except while a value is stored.
class ListLayoutTest : public ::testing::Test {
 protected:
  ListLayoutTest() { SetClockForTesting([this] { return now_; }); }
  void TearDown() override { ClearPorts(); }

  static TMBm* Port(const QString& name) {
    const int32_t i = FindPort(name);
    return Ports()[static_cast<size_t>(
        i >= 0 ? i : AddPort(name, 9600, 8, 0, 1, "", mtRTU, 0, 1000, 50, 10))];
  }
  // Stores a word as a reply ageMs before kNow would, registering its address first if need be.
  void Store(const QString& port, uint8_t id, uint8_t fc, uint32_t addr, uint16_t value,
             uint32_t status = stOk, double ageMs = 500) {
    TMBm* m = Port(port);
    if (!m->ItemExists(id, fc, addr)) m->AddItems(id, fc, addr, 1, true, true, "", true);
    now_ = kNow - ageMs / kMsPerDay;
    m->StoreItem(id, fc, addr, value, status);
    now_ = kNow;
  }

  test::FakeLines lines_;
  TDateTime now_ = kNow;
};

TEST(ListLayout, RowHeightRoundsHalfToEven) {
  EXPECT_EQ(ListRowHeight(14), 15);  // 15.4
  EXPECT_EQ(ListRowHeight(15), 16);  // 16.5 -> 16
  EXPECT_EQ(ListRowHeight(25), 28);  // 27.5 -> 28
  EXPECT_EQ(ListRowHeight(12), 13);  // 13.2
}

// Widths in the fake font: port and slave headers are 14 characters (98 px); the rows, not polled
// yet, show "[00000D]读取失败", 12 characters (84 px). A new column starts 98 + 14 px right.
struct PlaceCase {
  const char* name;
  std::vector<TViewReg> regs;
  ListPage page;
  std::vector<Placed> want;
};

class ListPlacement : public ::testing::TestWithParam<PlaceCase> {};

// No port exists: the layout needs none.
TEST_P(ListPlacement, PutsHeadersAndRowsWhereTheRulesSay) {
  ASSERT_TRUE(Ports().empty());
  const PlaceCase& c = GetParam();
  const ListLayout l = LayoutList(Shown(c.regs, c.page.First), c.page, kMetrics);
  EXPECT_EQ(Places(l), c.want);
}

const std::vector<PlaceCase> kPlaceCases = {
    {"SameSlaveTwoFunctionCodes",
     {Reg("ttyS0", 1, 3, 0), Reg("ttyS0", 1, 4, 0)},
     Page(500, 300),
     {{K::PortHeader, 0, 0, 0}, {K::SlaveHeader, 0, 0, 15}, {K::Row, 0, 0, 30},
      {K::SlaveHeader, 1, 0, 45}, {K::Row, 1, 0, 60}}},
    {"NewPortOpensBothHeaders",
     {Reg("ttyS0", 1, 3, 0), Reg("ttyS1", 1, 3, 0)},
     Page(500, 300),
     {{K::PortHeader, 0, 0, 0}, {K::SlaveHeader, 0, 0, 15}, {K::Row, 0, 0, 30},
      {K::PortHeader, 1, 0, 45}, {K::SlaveHeader, 1, 0, 60}, {K::Row, 1, 0, 75}}},
    // Exactly three lines fit: the second row starts the next column, right of the widest text
    // (a 98 px header) plus two character widths.
    {"RowBreaksColumnWithoutHeaders",
     {Reg("ttyS0", 1, 3, 0), Reg("ttyS0", 1, 3, 1)},
     Page(500, 45),
     {{K::PortHeader, 0, 0, 0}, {K::SlaveHeader, 0, 0, 15}, {K::Row, 0, 0, 30},
      {K::Row, 1, 112, 0}}},
    // A port header needs three lines below it: with only two left it moves to the next column.
    {"PortHeaderLooksThreeLinesAhead",
     {Reg("ttyS0", 1, 3, 0), Reg("ttyS0", 1, 3, 1), Reg("ttyS1", 1, 3, 0)},
     Page(500, 75),
     {{K::PortHeader, 0, 0, 0}, {K::SlaveHeader, 0, 0, 15}, {K::Row, 0, 0, 30},
      {K::Row, 1, 0, 45}, {K::PortHeader, 2, 112, 0}, {K::SlaveHeader, 2, 112, 15},
      {K::Row, 2, 112, 30}}},
    // A slave header needs two lines: with one left it moves on, the port header stays behind.
    {"SlaveHeaderLooksTwoLinesAhead",
     {Reg("ttyS0", 1, 3, 0), Reg("ttyS0", 2, 3, 0)},
     Page(500, 60),
     {{K::PortHeader, 0, 0, 0}, {K::SlaveHeader, 0, 0, 15}, {K::Row, 0, 0, 30},
      {K::SlaveHeader, 1, 112, 0}, {K::Row, 1, 112, 15}}},
    // Lower than three lines: even at the top the port header breaks, leaving a 2-char gap; every
    // break moves right, so the page still ends at the right edge.
    {"BoxLowerThanThreeLinesStillEnds",
     {Reg("ttyS0", 1, 3, 0), Reg("ttyS0", 1, 3, 1)},
     Page(300, 30),
     {{K::PortHeader, 0, 14, 0}, {K::SlaveHeader, 0, 126, 0}, {K::Row, 0, 126, 15},
      {K::Row, 1, 238, 0}}},
    {"ScrolledIntoGroupStartsWithTheRow",
     {Reg("ttyS0", 1, 3, 0), Reg("ttyS0", 1, 3, 1), Reg("ttyS0", 1, 3, 2)},
     Page(500, 300, 1),
     {{K::Row, 1, 0, 0}, {K::Row, 2, 0, 15}}},
    {"ScrolledOntoNewGroupKeepsItsHeader",
     {Reg("ttyS0", 1, 3, 0), Reg("ttyS0", 2, 3, 0)},
     Page(500, 300, 1),
     {{K::SlaveHeader, 1, 0, 0}, {K::Row, 1, 0, 15}}},
    // The edge is tested before each row: a row that breaks the column is still laid out past
    // the edge, and the loop stops before the next one.
    {"StopsAtTheRightEdge",
     {Reg("ttyS0", 1, 3, 0), Reg("ttyS0", 1, 3, 1), Reg("ttyS0", 1, 3, 2), Reg("ttyS0", 1, 3, 3),
      Reg("ttyS0", 1, 3, 4), Reg("ttyS0", 1, 3, 5)},
     Page(113, 45),
     {{K::PortHeader, 0, 0, 0}, {K::SlaveHeader, 0, 0, 15}, {K::Row, 0, 0, 30},
      {K::Row, 1, 112, 0}, {K::Row, 2, 112, 15}, {K::Row, 3, 112, 30}, {K::Row, 4, 210, 0}}},
    // No rows: the first steps, one character in, from the second row on, and nothing else.
    {"EmptyListShowsOnlyTheFirstSteps", {}, Page(500, 300),
     {{K::Hint, -1, 7, 15}, {K::Hint, -1, 7, 30}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ListPlacement, ::testing::ValuesIn(kPlaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Row texts --------------------------------------------------------------------------------

struct TextCase {
  const char* name;
  TViewReg reg;
  std::vector<std::pair<uint16_t, uint32_t>> words;  // value, status from Addr on
  TDispAddr addr;
  double ageMs;
  QString want;
};

TViewReg With(TViewReg r, std::function<void(TViewReg&)> f) {
  f(r);
  return r;
}

class RowText : public ListLayoutTest, public ::testing::WithParamInterface<TextCase> {};

// Through the registry: the words a reply stored in the port's engine reach the list's text.
TEST_P(RowText, ReadsAsTheUserSeesIt) {
  const TextCase& c = GetParam();
  for (size_t k = 0; k < c.words.size(); ++k)
    Store("ttyS0", c.reg.ID, c.reg.FC, c.reg.Addr + static_cast<uint32_t>(k), c.words[k].first,
          c.words[k].second, c.ageMs);
  TRegList regs{c.reg};
  ListPage page = Page(2000, 300);
  page.DispAddr = c.addr;
  TRowTextMemo memo;
  const ListLayout l = ReadAndLayOut(regs, page, memo);
  ASSERT_EQ(l.Items.size(), 3u);
  EXPECT_EQ(l.Items[2].Text, c.want);
}

const TViewReg kD16 = Reg("ttyS0", 1, 3, 100);
const std::vector<TextCase> kTextCases = {
    {"Dec16", kD16, {{1234, stOk}}, daDec, 500, "[00100D]   1234   "},
    {"FreshAt99ms", kD16, {{1234, stOk}}, daDec, 99, "[00100D]*  1234   "},
    {"StaleAt100ms", kD16, {{1234, stOk}}, daDec, 100, "[00100D]   1234   "},
    {"Hex16InHex", Reg("ttyS0", 1, 3, 100, rtHex16), {{1234, stOk}}, daHex, 500, "[0064H]    04D2"},
    {"Hex32MostSignificantFirst", Reg("ttyS0", 1, 3, 100, rtHex32),
     {{0x5678, stOk}, {0x1234, stOk}}, daDec, 500, "[00100D]    12345678"},
    {"Int16MinusOne", Reg("ttyS0", 1, 3, 100, rtInt16), {{0xFFFF, stOk}}, daDec, 500,
     "[00100D]   -1      "},
    {"Float32One", Reg("ttyS0", 1, 3, 100, rtFloat32), {{0x0000, stOk}, {0x3F80, stOk}}, daDec,
     500, "[00100D]   1"},
    {"Float32HighRegisterFirst",
     With(Reg("ttyS0", 1, 3, 100, rtFloat32), [](TViewReg& r) { r.RegOrder = otHiRegFirst; }),
     {{0x3FC0, stOk}, {0x0000, stOk}}, daDec, 500, "[00100D]   1.5"},
    {"Dec16HighByteFirst",
     With(kD16, [](TViewReg& r) { r.ByteOrder = otHiByteFirst; }), {{0x0100, stOk}}, daDec, 500,
     "[00100D]   1      "},
    {"Bin16", Reg("ttyS0", 1, 3, 100, rtBin16), {{5, stOk}}, daDec, 500,
     "[00100D]   0000000000000101  "},
    {"Coil", Reg("ttyS0", 1, 1, 7, rtBoolean), {{1, stOk}}, daDec, 500, "[00007D]   1  "},
    {"UserType", Reg("ttyS0", 1, 3, 100, rtUserValue16), {{1, stOk}}, daDec, 500,
     "[00100D]   No Valid"},
    {"RuleText",
     With(kD16, [](TViewReg& r) { r.Rules.Enabled = r.Rules.Started = true; r.Rules.DispString = "HIGH"; }),
     {{1234, stOk}}, daDec, 500, "[00100D] R HIGH"},
    {"RuleNotStartedShowsValue",
     With(kD16, [](TViewReg& r) { r.Rules.Enabled = true; r.Rules.DispString = "HIGH"; }),
     {{1234, stOk}}, daDec, 500, "[00100D]   1234   "},
    {"File20Dec", Reg("ttyS0", 1, 20, 3 * 65536 + 7), {{1, stOk}}, daDec, 500,
     "[F00003D  00007D]   1      "},
    {"File20Hex", Reg("ttyS0", 1, 20, 3 * 65536 + 7), {{1, stOk}}, daHex, 500,
     "[F0003H 0007H]   1      "},
    {"ScaledWithUnit",
     With(kD16, [](TViewReg& r) { r.Scale = 0.1; r.Offset = -2; r.Unit = "°C"; }),
     {{123, stOk}}, daDec, 500, "[00100D]   10.3 °C"},
    {"NickNamePadded", kD16, {{1, stOk}}, daNickName, 500, "<NewReg    >   1      "},
    {"LongNickNameWhole", With(kD16, [](TViewReg& r) { r.NickName = "BoilerTemp12"; }),
     {{1, stOk}}, daNickName, 500, "<BoilerTemp12>   1      "},
    {"SecondWordTimedOut", Reg("ttyS0", 1, 3, 100, rtDec32), {{1, stOk}, {0, stTimeOut}}, daDec,
     500, "[00100D]响应超时"},
    {"FirstWordInitialising", Reg("ttyS0", 1, 3, 100, rtDec32), {{0, stInit}, {0, stOk}}, daDec,
     500, "[00100D]初始化"},
    {"ExceptionTwo", kD16, {{0, 2 + 2}}, daDec, 500, "[00100D]非法地址"},
    {"UnknownStatus", kD16, {{0, 9}}, daDec, 500, "[00100D]非法故障代码:0x09"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RowText, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Reading and showing rows through the registry ---------------------------------------------

TEST_F(ListLayoutTest, UnknownRowReadsFailedThenInitialisingThenItsValue) {
  TMBm* other = Port("ttyS9");
  TMBm* own = Port("ttyS0");
  TRegList regs{Reg("ttyS0", 1, 3, 100, rtDec32)};
  regs[0].Words = {7, 7, 7, 7};
  TRowTextMemo memo;

  // Reading alone changes nothing: the row and the engine change when the list shows the row.
  TShownRows read;
  ReadRows(regs, 0, 1, daDec, kNow, memo, read);
  ASSERT_EQ(read.Rows.size(), 1u);
  EXPECT_TRUE(read.Rows[0].NeedsPolling);
  EXPECT_FALSE(own->ItemExists(1, 3, 100));
  EXPECT_EQ(regs[0].Words, (TWords{7, 7, 7, 7}));

  ListLayout l = ReadAndLayOut(regs, Page(500, 300), memo);
  EXPECT_EQ(l.Items.back().Text, "[00100D]读取失败");
  EXPECT_TRUE(own->ItemExists(1, 3, 100));  // the row's own port, both words
  EXPECT_TRUE(own->ItemExists(1, 3, 101));
  EXPECT_TRUE(other->PollTable().empty());
  EXPECT_TRUE(regs[0].ValueInvalid);
  EXPECT_EQ(regs[0].Words, (TWords{}));

  l = ReadAndLayOut(regs, Page(500, 300), memo);
  EXPECT_EQ(l.Items.back().Text, "[00100D]初始化");
  EXPECT_TRUE(regs[0].ValueInvalid);

  Store("ttyS0", 1, 3, 100, 0x0002);
  Store("ttyS0", 1, 3, 101, 0x0001);
  l = ReadAndLayOut(regs, Page(500, 300), memo);
  EXPECT_EQ(l.Items.back().Text, "[00100D]   65538       ");
  EXPECT_FALSE(regs[0].ValueInvalid);
  EXPECT_EQ(regs[0].Words, (TWords{2, 1, 0, 0}));
}

TEST_F(ListLayoutTest, RowOfMissingPortIsMarkedAndNotRegistered) {
  TMBm* port = Port("ttyS0");
  TRegList regs{Reg("ttyUSB3", 1, 3, 100)};
  regs[0].Words = {1, 2, 3, 4};
  TRowTextMemo memo;
  const ListLayout l = ReadAndLayOut(regs, Page(500, 300), memo);
  EXPECT_EQ(l.Items.back().Text, "[00100D]ttyUSB3不存在");
  EXPECT_TRUE(port->PollTable().empty());
  EXPECT_TRUE(regs[0].ValueInvalid);
  EXPECT_EQ(regs[0].Words, (TWords{}));
}

TEST_F(ListLayoutTest, RowsBeforeTheScrollPositionAreNotRead) {
  TMBm* port = Port("ttyS0");
  TRegList regs{Reg("ttyS0", 1, 3, 0), Reg("ttyS0", 1, 3, 1)};
  regs[0].Words = {9, 9, 9, 9};
  TRowTextMemo memo;
  ReadAndLayOut(regs, Page(500, 300, 1), memo);
  EXPECT_EQ(regs[0].Words, (TWords{9, 9, 9, 9}));
  EXPECT_FALSE(port->ItemExists(1, 3, 0));
  EXPECT_TRUE(port->ItemExists(1, 3, 1));
}

// Read ahead to fill the page, but beyond its right edge: the row is neither registered nor
// changed.
TEST_F(ListLayoutTest, RowsPastThePageAreNotKept) {
  TMBm* port = Port("ttyS0");
  TRegList regs;
  for (uint32_t a = 0; a < 6; ++a) regs.push_back(Reg("ttyS0", 1, 3, a));
  regs[5].Words = {9, 9, 9, 9};
  TRowTextMemo memo;
  const ListLayout l = ReadAndLayOut(regs, Page(113, 45), memo);
  ASSERT_EQ(l.Shown, 5);
  EXPECT_TRUE(port->ItemExists(1, 3, 4));
  EXPECT_TRUE(regs[4].ValueInvalid);
  EXPECT_FALSE(port->ItemExists(1, 3, 5));
  EXPECT_FALSE(regs[5].ValueInvalid);
  EXPECT_EQ(regs[5].Words, (TWords{9, 9, 9, 9}));
}

// The only row sits at x 0..126, y 30..45 (its text is 18 characters).
struct HoverCase {
  int mx, my, want;
};

TEST(ListLayout, HoverEdgesAreStrict) {
  const HoverCase cases[] = {
      {1, 31, 0},   {125, 44, 0}, {0, 31, -1}, {1, 30, -1},
      {126, 31, -1}, {1, 45, -1}, {50, 20, -1}, {0, 0, -1},
  };
  const TShownRows rows = Shown({Reg("ttyS0", 1, 3, 0)}, 0, Answered(1));
  for (const HoverCase& c : cases) {
    ListPage page = Page(500, 300);
    page.MouseX = c.mx;
    page.MouseY = c.my;
    const ListLayout l = LayoutList(rows, page, kMetrics);
    EXPECT_EQ(l.HoverIndex, c.want) << c.mx << "," << c.my;
    EXPECT_EQ(l.Items.back().Bold, c.want == 0) << c.mx << "," << c.my;
  }
}

TEST(ListLayout, SelectionColoursWinOverRuleColoursAndHeadersKeepTheFontInForce) {
  TViewReg ruled = Reg("ttyS0", 1, 3, 0);
  ruled.Style = {0x0000FF, 0x00FF00};
  TViewReg selected = ruled;
  selected.Selected = true;
  selected.ID = 2;
  TViewReg plain = Reg("ttyS0", 3, 3, 0);
  ListPage page = Page(500, 300);
  page.MouseX = 1;  // over the selected row
  page.MouseY = 61;
  const ListLayout l = LayoutList(Shown({ruled, selected, plain}), page, kMetrics);
  ASSERT_EQ(l.Items.size(), 7u);
  // port header, slave header: nothing set the font yet
  EXPECT_EQ(l.Items[0].BrushColor, clBtnShadow);
  EXPECT_EQ(l.Items[1].BrushColor, clScrollBar);
  EXPECT_EQ(l.Items[0].FontColor, clDefault);
  // the ruled row in its rule colours; the next header keeps its font colour
  EXPECT_EQ(l.Items[2].FontColor, 0x0000FFu);
  EXPECT_EQ(l.Items[2].BrushColor, 0x00FF00u);
  EXPECT_EQ(l.Items[3].FontColor, 0x0000FFu);
  EXPECT_EQ(l.Items[3].BrushColor, clScrollBar);
  // selected and hovered: bold, selection colours
  EXPECT_EQ(l.Items[4].FontColor, clHighlightText);
  EXPECT_EQ(l.Items[4].BrushColor, clHighlight);
  EXPECT_TRUE(l.Items[4].Bold);
  EXPECT_EQ(l.HoverIndex, 1);
  // after a selected row the font is reset
  EXPECT_EQ(l.Items[5].FontColor, clDefault);
  EXPECT_EQ(l.Items[6].FontColor, clDefault);
  EXPECT_EQ(l.Items[6].BrushColor, clDefault);
}

// The window reads as many rows as its page may show and keeps only those the layout showed: it
// learns whether more are needed from how many were shown and whether the page is full.
TEST(ListLayout, SaysHowManyRowsItShowedAndWhetherThePageIsFull) {
  TRegList regs;
  for (uint32_t a = 0; a < 6; ++a) regs.push_back(Reg("ttyS0", 1, 3, a));
  // Six rows on a page with room for five: the edge stops it.
  ListLayout l = LayoutList(Shown(regs), Page(113, 45), kMetrics);
  EXPECT_EQ(l.Shown, 5);
  EXPECT_TRUE(l.Full);
  // Two of them read, room for more: both shown, the page not full.
  TShownRows two = Shown(regs);
  two.Rows.resize(2);
  l = LayoutList(two, Page(113, 45), kMetrics);
  EXPECT_EQ(l.Shown, 2);
  EXPECT_FALSE(l.Full);
  // Scrolled: the rows keep their indices in the list.
  l = LayoutList(Shown(regs, 4), Page(500, 300, 4), kMetrics);
  EXPECT_EQ(l.Shown, 2);
  ASSERT_EQ(l.Items.size(), 2u);
  EXPECT_EQ(l.Items[0].Row, 4);
  EXPECT_EQ(l.Items[1].Row, 5);
}

// ---- The memo of row texts --------------------------------------------------------------------

struct MemoCase {
  const char* name;
  std::function<void(TViewReg&, TRowReading&, TDispAddr&, TDateTime&)> change;
  bool formatsAgain;
};

// A row formats once for a reading; any change of what its text shows formats it again, and
// the text is then the one a fresh formatting gives.
TEST(RowTextMemo, FormatsARowOncePerReading) {
  const MemoCase cases[] = {
      {"NothingChanged", [](TViewReg&, TRowReading&, TDispAddr&, TDateTime&) {}, false},
      {"TimeWithinTheFreshMark",  // still fresh 50 ms later
       [](TViewReg&, TRowReading&, TDispAddr&, TDateTime& now) { now += 50 / kMsPerDay; }, false},
      {"SelectionAndColours",  // not part of the text
       [](TViewReg& r, TRowReading&, TDispAddr&, TDateTime&) {
         r.Selected = true;
         r.Style = {1, 2};
       },
       false},
      {"FreshMarkGone",
       [](TViewReg&, TRowReading&, TDispAddr&, TDateTime& now) { now += 100 / kMsPerDay; }, true},
      {"FirstWord", [](TViewReg&, TRowReading& in, TDispAddr&, TDateTime&) { in.Words[0] ^= 1; },
       true},
      {"SecondWord", [](TViewReg&, TRowReading& in, TDispAddr&, TDateTime&) { in.Words[1] ^= 1; },
       true},
      {"Status",
       [](TViewReg&, TRowReading& in, TDispAddr&, TDateTime&) { in.Statuses[1] = stTimeOut; },
       true},
      {"NotAvailable",
       [](TViewReg&, TRowReading& in, TDispAddr&, TDateTime&) { in.NotAvailable = true; }, true},
      {"PortGone",
       [](TViewReg&, TRowReading& in, TDispAddr&, TDateTime&) {
         in.NotAvailable = true;
         in.PortExists = false;
       },
       true},
      {"Type", [](TViewReg& r, TRowReading&, TDispAddr&, TDateTime&) { r.RegType = rtHex32; },
       true},
      {"ByteOrder",
       [](TViewReg& r, TRowReading&, TDispAddr&, TDateTime&) { r.ByteOrder = otHiByteFirst; },
       true},
      {"RegisterOrder",
       [](TViewReg& r, TRowReading&, TDispAddr&, TDateTime&) { r.RegOrder = otHiRegFirst; }, true},
      {"AddressFormat", [](TViewReg&, TRowReading&, TDispAddr& a, TDateTime&) { a = daHex; }, true},
      {"Address", [](TViewReg& r, TRowReading&, TDispAddr&, TDateTime&) { r.Addr = 101; }, true},
      {"FunctionCode", [](TViewReg& r, TRowReading&, TDispAddr&, TDateTime&) { r.FC = 20; }, true},
      {"NickName", [](TViewReg& r, TRowReading&, TDispAddr&, TDateTime&) { r.NickName = "Other"; },
       true},
      {"PortName", [](TViewReg& r, TRowReading&, TDispAddr&, TDateTime&) { r.PortName = "ttyS1"; },
       true},
      {"RuleStarts",
       [](TViewReg& r, TRowReading&, TDispAddr&, TDateTime&) {
         r.Rules.Enabled = r.Rules.Started = true;
       },
       true},
      {"RuleText",
       [](TViewReg& r, TRowReading&, TDispAddr&, TDateTime&) {
         r.Rules.Enabled = r.Rules.Started = true;
         r.Rules.DispString = "HIGH";
       },
       true},
  };
  for (const MemoCase& c : cases) {
    SCOPED_TRACE(c.name);
    TViewReg reg = Reg("ttyS0", 1, 3, 100, rtDec32);
    reg.Rules.DispString = "idle";  // shown only once the rule runs
    TRowReading in;
    in.Words = {0x0002, 0x0001, 0, 0};
    in.Time = kNow - 20 / kMsPerDay;
    TDispAddr addr = daDec;
    TDateTime now = kNow;
    TRowTextMemo memo;
    const QString first = memo.Format(0, reg, in, addr, now).Text;
    EXPECT_EQ(first, "[00100D]*  65538       ");
    EXPECT_EQ(memo.Formatted(), 1u);
    EXPECT_EQ(memo.Format(0, reg, in, addr, now).Text, first);
    EXPECT_EQ(memo.Formatted(), 1u);  // the same reading again: not formatted

    c.change(reg, in, addr, now);
    const TRowTextMemo::Row& row = memo.Format(0, reg, in, addr, now);
    EXPECT_EQ(memo.Formatted(), c.formatsAgain ? 2u : 1u);
    EXPECT_EQ(row.Text, AddrText(reg, addr) + RowValue(reg, in, now).Text);
    EXPECT_EQ(row.Value.Words, RowValue(reg, in, now).Words);
    EXPECT_EQ(row.Value.ValueInvalid, RowValue(reg, in, now).ValueInvalid);
    EXPECT_EQ(row.Value.NeedsPolling, RowValue(reg, in, now).NeedsPolling);
  }
}

// Each row of a list has its own entry: rows that read alike keep their own texts, and a row
// moved to another index is formatted there.
TEST(RowTextMemo, KeepsOneEntryPerRow) {
  TRowTextMemo memo;
  const TViewReg a = Reg("ttyS0", 1, 3, 1), b = Reg("ttyS0", 1, 3, 2);
  const TRowReading in = Answered(5);
  EXPECT_EQ(memo.Format(0, a, in, daDec, kNow).Text, "[00001D]   5      ");
  EXPECT_EQ(memo.Format(1, b, in, daDec, kNow).Text, "[00002D]   5      ");
  EXPECT_EQ(memo.Format(0, a, in, daDec, kNow).Text, "[00001D]   5      ");
  EXPECT_EQ(memo.Formatted(), 2u);
  EXPECT_EQ(memo.Format(0, b, in, daDec, kNow).Text, "[00002D]   5      ");
  EXPECT_EQ(memo.Formatted(), 3u);
  memo.Trim(1);  // the list lost its second row
  EXPECT_EQ(memo.Format(1, a, in, daDec, kNow).Text, "[00001D]   5      ");
  EXPECT_EQ(memo.Formatted(), 4u);
}

// ---- The window ---------------------------------------------------------------------------------

// A window of 300 rows, none polled yet, on a page with room for far fewer: the rows its page
// shows are registered with the engine and marked read, the rest are neither, however many of
// them a read took in to fill the page.
TEST_F(ListLayoutTest, WindowKeepsOnlyTheRowsItsPageShows) {
  TMBm* port = Port("ttyS0");
  WorkspaceContext workspace;
  TFormView v(workspace);
  for (uint32_t a = 0; a < 300; ++a) v.RegList().push_back(Reg("ttyS0", 1, 3, a));
  v.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
  ASSERT_TRUE(test::WaitFor([&] { return !v.LastLayout().Items.empty(); }));
  const ListLayout& l = v.LastLayout();
  ASSERT_TRUE(l.Full);
  ASSERT_GT(l.Shown, 32);  // more than a first read takes in
  ASSERT_LT(l.Shown, 300);
  for (int i = 0; i < 300; ++i) {
    const bool shown = i < l.Shown;
    EXPECT_EQ(port->ItemExists(1, 3, uint32_t(i)), shown) << i;
    EXPECT_EQ(v.RegList()[size_t(i)].ValueInvalid, shown) << i;
  }
  EXPECT_EQ(l.Items.back().Row, l.Shown - 1);
  EXPECT_TRUE(l.Items.back().Text.startsWith(
      "[" + QString::number(l.Shown - 1).rightJustified(5, '0') + "D]"));
}

}  // namespace
}  // namespace vx
