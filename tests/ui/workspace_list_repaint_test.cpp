// Repainting only what changed on a list page: the changed region follows every change of an
// item's text, colours, face or place, a repaint of that region gives the very pixels of a whole
// paint, and the refresh falls back to a whole repaint whenever the box may show something else.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <functional>
#include <optional>

#include "fake_lines.h"
#include "registry/port_registry.h"
#include "registry/row_reader.h"
#include "base/clock.h"
#include "ui/workspace/list_canvas.h"
#include "ui/workspace/list_paint.h"
#include "ui/workspace/sys_colors.h"

namespace vx {
namespace {

QFont WindowFont() {
  QFont f(QStringLiteral("Monospace"));  // as a workspace window sets it
  f.setStyleHint(QFont::TypeWriter);
  f.setPixelSize(12);
  return f;
}

// Paints into `img` as a widget's repaint does: the region cleared to the window background and
// clipped to, then the items that may paint there.
void Repaint(QImage& img, const ListLayout& l, ListFonts& fonts, const QPalette& pal,
             const QRegion& region) {
  QPainter p(&img);
  p.setClipRegion(region);
  for (const QRect& r : region) p.fillRect(r, pal.window());
  PaintList(p, l, fonts, pal, &region);
}

QImage Whole(const ListLayout& l, ListFonts& fonts, const QPalette& pal) {
  QImage img(420, 120, QImage::Format_RGB32);
  img.fill(pal.window().color());
  QPainter p(&img);
  PaintList(p, l, fonts, pal);
  return img;
}

// ---- What changed -------------------------------------------------------------------------------

// Two columns: headers and three rows, then a row at the top of the second column.
ListLayout Page(ListFonts& fonts) {
  ListLayout l;
  l.RowHeight = ListRowHeight(fonts.Metrics().TextHeight);
  l.CharWidth = fonts.Metrics().TextWidth(QStringLiteral("A"));
  const auto add = [&](ListItemKind kind, int row, int x, int y, const QString& text,
                       TColor brush) {
    l.Items.push_back({kind, row, x, y * l.RowHeight, fonts.Metrics().TextWidth(text), text,
                       clDefault, brush, false});
  };
  add(ListItemKind::PortHeader, 0, 0, 0, QStringLiteral(" pts/3        "), clBtnShadow);
  add(ListItemKind::SlaveHeader, 0, 0, 1, QStringLiteral(" ID:1   FC:3  "), clScrollBar);
  add(ListItemKind::Row, 0, 0, 2, QStringLiteral("[00000D]   1234   "), clDefault);
  add(ListItemKind::Row, 1, 0, 3, QStringLiteral("<Valve_jg  >   -1     "), clDefault);
  add(ListItemKind::Row, 2, 0, 4, QStringLiteral("[00002D]   3.14159"), clDefault);
  add(ListItemKind::Row, 3, 200, 0, QStringLiteral("[00003D]   0      "), clDefault);
  return l;
}

struct ChangeCase {
  const char* name;
  std::function<void(ListLayout&, ListFonts&)> change;
  std::vector<int> changed;  // items of the page, before the change, that must be repainted
  // When only characters [from, to) of the one changed item changed: the repaint covers their
  // cells and leaves the characters before them alone.
  std::optional<std::pair<int, int>> cells = std::nullopt;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class ListChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ListChange, RepaintsTheChangedItemsToTheWholePaintsPixels) {
  ListFonts fonts(WindowFont());
  const QPalette pal = QApplication::palette();
  const ListLayout shown = Page(fonts);
  ListLayout next = shown;
  GetParam().change(next, fonts);

  const QRegion region = ListChanges(shown, next, fonts);
  if (const auto cells = GetParam().cells) {
    ASSERT_EQ(GetParam().changed.size(), 1u);
    const ListItem& it = next.Items[size_t(GetParam().changed[0])];
    const auto x = [&](int k) { return it.X + fonts.Metrics().TextWidth(it.Text.left(k)); };
    const int height = fonts.Extent(it).height();
    EXPECT_TRUE(
        (QRegion(x(cells->first), it.Y, x(cells->second) - x(cells->first), height) - region)
            .isEmpty());
    // The characters before them, but for the one next to them, are left as they are.
    EXPECT_FALSE(region.intersects(QRect(it.X, it.Y, x(cells->first - 1) - it.X, height)));
  }
  for (int k : GetParam().changed) {
    if (GetParam().cells) break;
    EXPECT_TRUE((QRegion(fonts.Bounds(shown.Items[size_t(k)])) - region).isEmpty()) << "item " << k;
  }
  for (const ListItem& it : next.Items) {
    if (GetParam().cells) break;
    const bool same = std::any_of(shown.Items.begin(), shown.Items.end(), [&](const ListItem& s) {
      return s.X == it.X && s.Y == it.Y && s.Text == it.Text && s.FontColor == it.FontColor &&
             s.BrushColor == it.BrushColor && s.Bold == it.Bold;
    });
    if (!same) {
      EXPECT_TRUE((QRegion(fonts.Bounds(it)) - region).isEmpty()) << it.Text.toStdString();
    }
  }
  if (GetParam().changed.empty() && next.Items.size() == shown.Items.size()) {
    EXPECT_TRUE(region.isEmpty());
  }

  QImage img = Whole(shown, fonts, pal);
  Repaint(img, next, fonts, pal, region);
  EXPECT_EQ(img, Whole(next, fonts, pal));
}

void SetText(ListItem& it, ListFonts& fonts, const char* utf8) {
  it.Text = QString::fromUtf8(utf8);
  it.Width = fonts.Metrics().TextWidth(it.Text);
}

const std::vector<ChangeCase> kChangeCases = {
    {"Nothing", [](ListLayout&, ListFonts&) {}, {}},
    // A value that changed repaints the characters from its fresh mark to its last digit.
    {"Value",
     [](ListLayout& l, ListFonts& f) { SetText(l.Items[3], f, "<Valve_jg  >*  -2     "); },
     {3},
     std::pair(12, 17)},
    {"ShorterText",
     [](ListLayout& l, ListFonts& f) { SetText(l.Items[4], f, "[00002D]   1"); },
     {4},
     std::pair(11, 18)},
    {"LongerText",
     [](ListLayout& l, ListFonts& f) { SetText(l.Items[4], f, "[00002D]   3.14159265"); },
     {4},
     std::pair(18, 21)},
    // Ideographs of the fallback font reach above the row's box.
    {"StatusText",
     [](ListLayout& l, ListFonts& f) { SetText(l.Items[3], f, "[00001D]响应超时"); },
     {3}},
    {"FontColour", [](ListLayout& l, ListFonts&) { l.Items[2].FontColor = 0x0000C0; }, {2}},
    {"BrushColour", [](ListLayout& l, ListFonts&) { l.Items[4].BrushColor = clHighlight; }, {4}},
    {"HeaderBrush", [](ListLayout& l, ListFonts&) { l.Items[1].BrushColor = clForm; }, {1}},
    // The row under the pointer is drawn bold: wider, and its descenders reach below its box.
    {"Pointer", [](ListLayout& l, ListFonts&) { l.Items[3].Bold = true; }, {3}},
    {"RowGone", [](ListLayout& l, ListFonts&) { l.Items.pop_back(); }, {5}},
    {"RowsMoveUp",
     [](ListLayout& l, ListFonts&) {
       l.Items.erase(l.Items.begin() + 3);
       l.Items[3].Y -= l.RowHeight;
     },
     {3, 4}},
    {"RowAdded",
     [](ListLayout& l, ListFonts& f) {
       ListItem it = l.Items.back();
       it.Y += l.RowHeight;
       it.Row = 4;
       SetText(it, f, "[00004D]初始化");
       l.Items.push_back(it);
     },
     {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ListChange, ::testing::ValuesIn(kChangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- When the refresh repaints all --------------------------------------------------------------

constexpr TDateTime kNow = 45000.5;

// Three rows on a scripted line, answered 500 ms ago, painted once whole by a canvas.
struct CanvasTest : public ::testing::Test {
  CanvasTest() {
    SetClockForTesting([this] { return now_; });
    port_ = Ports()[size_t(AddPort("ttyS0", 9600, 8, 0, 1, "", mtRTU, 0, 1000, 50, 10))];
    port_->AddItems(1, 3, 0, 3, true, true, "", true);
    for (uint16_t a = 0; a < 3; ++a) {
      Store(a, uint16_t(100 + a), 500);
      TViewReg r;
      r.PortName = QStringLiteral("ttyS0");
      r.ID = 1;
      r.FC = 3;
      r.Addr = a;
      regs_.push_back(r);
    }
    page_.Width = 400;
    page_.Height = 300;
    page_.MouseX = page_.MouseY = -1;
    PaintAll(QRegion(0, 0, page_.Width, page_.Height));
  }
  ~CanvasTest() override { ClearPorts(); }

  void Store(uint16_t addr, uint16_t value, double ageMs) {
    now_ = kNow - ageMs / kMsPerDay;
    port_->StoreItem(1, 3, addr, value, stOk);
    now_ = kNow;
  }
  void PaintAll(const QRegion& region) {
    QImage img(page_.Width, page_.Height, QImage::Format_RGB32);
    QPainter p(&img);
    canvas_.BeginPaint(region);
    canvas_.Paint(p, LayOut(), page_, font_, pal_);
  }
  // The window's layout step: the rows read as they are now, laid out on the page.
  ListLayoutStep LayOut() {
    return [this](const ListMetrics& m) {
      ReadRows(regs_, page_.First, static_cast<int>(regs_.size()), page_.DispAddr, kNow, memo_,
               rows_);
      return LayoutList(rows_, page_, m);
    };
  }
  QRect RowBox(int row) const {
    for (const ListItem& it : canvas_.Layout().Items)
      if (it.Kind == ListItemKind::Row && it.Row == row)
        return {it.X, it.Y, it.Width, canvas_.Layout().RowHeight - 1};
    return {};
  }

  test::FakeLines lines_;
  TDateTime now_ = kNow;
  TMBm* port_ = nullptr;
  TRegList regs_;
  ListPage page_;
  TRowTextMemo memo_;
  TShownRows rows_;
  QFont font_ = WindowFont();
  QPalette pal_ = QApplication::palette();
  ListCanvas canvas_;
};

struct RefreshCase {
  const char* name;
  std::function<void(CanvasTest&)> change;
  std::optional<int> row;  // the only row to repaint; none: repaint the whole box
  bool whole = false;
};

void PrintTo(const RefreshCase& c, std::ostream* os) { *os << c.name; }

class CanvasRefresh : public CanvasTest, public ::testing::WithParamInterface<RefreshCase> {};

TEST_P(CanvasRefresh, RepaintsTheChangedRowOrAll) {
  GetParam().change(*this);
  const std::optional<QRegion> region = canvas_.Refresh(LayOut(), page_, font_, pal_);
  if (GetParam().whole) {
    EXPECT_FALSE(region.has_value());
    return;
  }
  ASSERT_TRUE(region.has_value());
  for (int row = 0; row < 3; ++row)
    EXPECT_EQ(region->intersects(RowBox(row)), GetParam().row == row) << "row " << row;
}

const std::vector<RefreshCase> kRefreshCases = {
    {"NothingChanged", [](CanvasTest&) {}, std::nullopt},
    {"ValueStored", [](CanvasTest& t) { t.Store(1, 7, 10); }, 1},
    {"RuleColour", [](CanvasTest& t) { t.regs_[2].Style.FontColor = 0x0000C0; }, 2},
    {"Selected", [](CanvasTest& t) { t.regs_[0].Selected = true; }, 0},
    {"PointerOnRow",
     [](CanvasTest& t) {
       const QRect box = t.RowBox(1);
       t.page_.MouseX = box.x() + 5;
       t.page_.MouseY = box.y() + 5;
     },
     1},
    {"FontChanged", [](CanvasTest& t) { t.font_.setPixelSize(14); }, std::nullopt, true},
    {"PaletteChanged", [](CanvasTest& t) { t.pal_.setColor(QPalette::Window, Qt::red); },
     std::nullopt, true},
    {"BoxResized", [](CanvasTest& t) { t.page_.Height += 1; }, std::nullopt, true},
    {"Scrolled", [](CanvasTest& t) { t.page_.First = 1; }, std::nullopt, true},
    {"AddressFormat", [](CanvasTest& t) { t.page_.DispAddr = daHex; }, std::nullopt, true},
    {"PartOfTheBoxPainted", [](CanvasTest& t) { t.PaintAll(QRegion(0, 0, 10, 10)); },
     std::nullopt, true},
    {"SomethingElsePainted", [](CanvasTest& t) { t.canvas_.BeginPaint(QRegion(0, 0, 400, 300)); },
     std::nullopt, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, CanvasRefresh, ::testing::ValuesIn(kRefreshCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The repaint a refresh asked for draws that refresh's page; any other paint reads the rows anew,
// so a row deleted in between is gone from the page at once.
TEST_F(CanvasTest, OnlyTheAskedRepaintDrawsTheRefreshedPage) {
  Store(1, 7, 10);
  const std::optional<QRegion> region = canvas_.Refresh(LayOut(), page_, font_, pal_);
  ASSERT_TRUE(region && !region->isEmpty());
  ASSERT_EQ(canvas_.Layout().Items.size(), 5u);

  regs_.pop_back();
  PaintAll(*region);
  EXPECT_EQ(canvas_.Layout().Items.size(), 5u);  // drawn as refreshed; the next tick catches up

  PaintAll(QRegion(0, 0, page_.Width, page_.Height));
  EXPECT_EQ(canvas_.Layout().Items.size(), 4u);
}

}  // namespace
}  // namespace vx
