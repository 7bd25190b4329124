// The list page as data: headers and their look-ahead, column breaks, scrolling, hover, colours,
// and the texts of rows in every state, measured with a fixed-pitch fake font. The rows are read
// from real engines on scripted lines, their values stored as replies would store them.
#include <gtest/gtest.h>

#include "engine/mb_types.h"
#include "fake_lines.h"
#include "registry/port_registry.h"
#include "seam_guard.h"
#include "ui/workspace/list_layout.h"
#include "ui/workspace/sys_colors.h"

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
  p.Now = kNow;
  return p;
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

  test::SeamGuard guard_;
  test::FakeLines lines_;
  TDateTime now_ = kNow;
};

TEST(ListLayout, RowHeightRoundsHalfToEven) {
  EXPECT_EQ(ListRowHeight(14), 15);  // 15.4
  EXPECT_EQ(ListRowHeight(15), 16);  // 16.5 -> 16
  EXPECT_EQ(ListRowHeight(25), 28);  // 27.5 -> 28
  EXPECT_EQ(ListRowHeight(12), 13);  // 13.2
}

// Widths in the fake font: port and slave headers are 14 characters (98 px); the rows, never read
// before, show "[00000D]读取失败", 12 characters (84 px). A new column starts 98 + 14 px right.
struct PlaceCase {
  const char* name;
  std::vector<TViewReg> regs;
  ListPage page;
  std::vector<Placed> want;
};

class ListPlacement : public ListLayoutTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(ListPlacement, PutsHeadersAndRowsWhereTheRulesSay) {
  Port("ttyS0");
  Port("ttyS1");
  TRegList regs = GetParam().regs;
  const ListLayout l = LayoutList(regs, GetParam().page, kMetrics);
  EXPECT_EQ(Places(l), GetParam().want);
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
    {"EmptyListDrawsNothing", {}, Page(500, 300), {}},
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

TEST_P(RowText, ReadsAsTheUserSeesIt) {
  const TextCase& c = GetParam();
  for (size_t k = 0; k < c.words.size(); ++k)
    Store("ttyS0", c.reg.ID, c.reg.FC, c.reg.Addr + static_cast<uint32_t>(k), c.words[k].first,
          c.words[k].second, c.ageMs);
  TRegList regs{c.reg};
  ListPage page = Page(2000, 300);
  page.DispAddr = c.addr;
  const ListLayout l = LayoutList(regs, page, kMetrics);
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

// ---- Row state, registration, hover and colours -------------------------------------------------

TEST_F(ListLayoutTest, UnknownRowReadsFailedThenInitialisingThenItsValue) {
  TMBm* other = Port("ttyS9");
  TMBm* own = Port("ttyS0");
  TRegList regs{Reg("ttyS0", 1, 3, 100, rtDec32)};
  regs[0].Words = {7, 7, 7, 7};

  ListLayout l = LayoutList(regs, Page(500, 300), kMetrics);
  EXPECT_EQ(l.Items.back().Text, "[00100D]读取失败");
  EXPECT_TRUE(own->ItemExists(1, 3, 100));  // the row's own port, both words
  EXPECT_TRUE(own->ItemExists(1, 3, 101));
  EXPECT_TRUE(other->PollTable().empty());
  EXPECT_TRUE(regs[0].ValueInvalid);
  EXPECT_EQ(regs[0].Words, (std::array<uint16_t, 4>{}));

  l = LayoutList(regs, Page(500, 300), kMetrics);
  EXPECT_EQ(l.Items.back().Text, "[00100D]初始化");
  EXPECT_TRUE(regs[0].ValueInvalid);

  Store("ttyS0", 1, 3, 100, 0x0002);
  Store("ttyS0", 1, 3, 101, 0x0001);
  l = LayoutList(regs, Page(500, 300), kMetrics);
  EXPECT_EQ(l.Items.back().Text, "[00100D]   65538       ");
  EXPECT_FALSE(regs[0].ValueInvalid);
  EXPECT_EQ(regs[0].Words, (std::array<uint16_t, 4>{2, 1, 0, 0}));
}

TEST_F(ListLayoutTest, RowOfMissingPortIsMarkedAndNotRegistered) {
  TMBm* port = Port("ttyS0");
  TRegList regs{Reg("ttyUSB3", 1, 3, 100)};
  regs[0].Words = {1, 2, 3, 4};
  const ListLayout l = LayoutList(regs, Page(500, 300), kMetrics);
  EXPECT_EQ(l.Items.back().Text, "[00100D]ttyUSB3不存在");
  EXPECT_TRUE(port->PollTable().empty());
  EXPECT_TRUE(regs[0].ValueInvalid);
  EXPECT_EQ(regs[0].Words, (std::array<uint16_t, 4>{}));
}

TEST_F(ListLayoutTest, RowsBeforeTheScrollPositionAreNotRead) {
  TMBm* port = Port("ttyS0");
  TRegList regs{Reg("ttyS0", 1, 3, 0), Reg("ttyS0", 1, 3, 1)};
  regs[0].Words = {9, 9, 9, 9};
  LayoutList(regs, Page(500, 300, 1), kMetrics);
  EXPECT_EQ(regs[0].Words, (std::array<uint16_t, 4>{9, 9, 9, 9}));
  EXPECT_FALSE(port->ItemExists(1, 3, 0));
  EXPECT_TRUE(port->ItemExists(1, 3, 1));
}

// The only row sits at x 0..126, y 30..45 (its text is 18 characters).
struct HoverCase {
  int mx, my, want;
};

TEST_F(ListLayoutTest, HoverEdgesAreStrict) {
  const HoverCase cases[] = {
      {1, 31, 0},   {125, 44, 0}, {0, 31, -1}, {1, 30, -1},
      {126, 31, -1}, {1, 45, -1}, {50, 20, -1}, {0, 0, -1},
  };
  Store("ttyS0", 1, 3, 0, 1);
  for (const HoverCase& c : cases) {
    TRegList regs{Reg("ttyS0", 1, 3, 0)};
    ListPage page = Page(500, 300);
    page.MouseX = c.mx;
    page.MouseY = c.my;
    const ListLayout l = LayoutList(regs, page, kMetrics);
    EXPECT_EQ(l.HoverIndex, c.want) << c.mx << "," << c.my;
    EXPECT_EQ(l.Items.back().Bold, c.want == 0) << c.mx << "," << c.my;
  }
}

TEST_F(ListLayoutTest, SelectionColoursWinOverRuleColoursAndHeadersKeepTheFontInForce) {
  Port("ttyS0");
  TViewReg ruled = Reg("ttyS0", 1, 3, 0);
  ruled.Style = {0x0000FF, 0x00FF00};
  TViewReg selected = ruled;
  selected.Selected = true;
  selected.ID = 2;
  TViewReg plain = Reg("ttyS0", 3, 3, 0);
  TRegList regs{ruled, selected, plain};
  ListPage page = Page(500, 300);
  page.MouseX = 1;  // over the selected row
  page.MouseY = 61;
  const ListLayout l = LayoutList(regs, page, kMetrics);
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

}  // namespace
}  // namespace vx
