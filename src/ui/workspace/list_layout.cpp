// Newspaper layout of the register list: rows run down a column and continue at the top of the
// next one to the right; port and slave headers open each group and never stand alone at a foot.
#include "ui/workspace/list_layout.h"

#include <algorithm>
#include <cmath>

#include "engine/mb_types.h"
#include "ui/workspace/list_texts.h"
#include "ui/workspace/sys_colors.h"

namespace vx {

int ListRowHeight(int textHeight) {
  return static_cast<int>(std::nearbyint(1.1 * textHeight));  // default rounding: ties to even
}

namespace {

// The value part of a row, with the row's Words and ValueInvalid brought up to date.
QString ValuePart(TViewReg& r, const ListPage& page, PortLink& ports) {
  const int n = RegWidth(r.RegType);
  std::array<uint16_t, 4> words{};
  std::array<uint32_t, 4> status{stOk, stOk, stOk, stOk};
  TDateTime time = 0;
  r.ValueInvalid = false;
  if (ports.GetRegValues(static_cast<uint16_t>(n), words.data(), status.data(), time, r)) {
    r.Words = {};
    r.ValueInvalid = true;
    const int port = ports.FindPort(r.PortName);
    if (port < 0) return r.PortName + QStringLiteral("不存在");
    ports.AddItems(port, r);
    return QStringLiteral("读取失败");
  }
  for (uint32_t s : status) {
    if (s != stOk) {
      r.Words = {};
      r.ValueInvalid = true;
      return listtext::StatusText(s);
    }
  }
  for (int k = n; k < 4; ++k) words[k] = 0;
  words = listtext::ApplyOrders(words, r.ByteOrder, r.RegOrder, r.RegType);
  for (int k = n; k < 4; ++k) words[k] = 0;
  r.Words = words;
  QString text = listtext::FreshMark(page.Now, time);
  if (r.Rules.Enabled && r.Rules.Started && !r.Rules.DispString.isEmpty())
    return text + QStringLiteral("R ") + r.Rules.DispString;
  return text + QStringLiteral("  ") + listtext::ValueText(r.RegType, words);
}

}  // namespace

ListLayout LayoutList(TRegList& regs, const ListPage& page, const ListMetrics& m, PortLink& ports) {
  ListLayout out;
  out.RowHeight = ListRowHeight(m.TextHeight);
  out.CharWidth = m.TextWidth(QStringLiteral("A"));
  const int rh = out.RowHeight;
  int x = 0, y = 0, colWidth = 0;
  TColor font = clDefault, brush = clDefault;

  auto breakColumn = [&] {
    y = 0;
    x += colWidth + 2 * out.CharWidth;
    colWidth = 0;
  };
  auto header = [&](ListItemKind kind, int row, const QString& text, TColor back) {
    const int w = m.TextWidth(text);
    out.Items.push_back({kind, row, x, y, w, text, font, back, false});
    brush = clForm;
    colWidth = std::max(colWidth, w);
    y += rh;
  };

  const int count = static_cast<int>(regs.size());
  for (int i = std::max(page.First, 0); i < count && x < page.Width; ++i) {
    TViewReg& r = regs[i];
    const bool newPort = i == 0 || r.PortName != regs[i - 1].PortName;
    if (newPort) {
      if (y + 3 * rh > page.Height) breakColumn();
      header(ListItemKind::PortHeader, i, listtext::PortHeaderText(r.PortName), clBtnShadow);
    }
    if (newPort || r.ID != regs[i - 1].ID || r.FC != regs[i - 1].FC) {
      if (y + 2 * rh > page.Height) breakColumn();
      header(ListItemKind::SlaveHeader, i, listtext::SlaveHeaderText(r.ID, r.FC), clScrollBar);
    }
    const QString text = listtext::AddrText(r, page.DispAddr) + ValuePart(r, page, ports);
    const int w = m.TextWidth(text);
    if (y + rh > page.Height) breakColumn();
    colWidth = std::max(colWidth, w);

    font = r.Style.FontColor;
    brush = r.Style.BrushColor;
    if (r.Selected) {
      font = clHighlightText;
      brush = clHighlight;
    }
    const bool hover = x < page.MouseX && page.MouseX < x + w && y < page.MouseY &&
                       page.MouseY < y + rh;
    if (hover) out.HoverIndex = i;
    out.Items.push_back({ListItemKind::Row, i, x, y, w, text, font, brush, hover});
    if (r.Selected) font = brush = clDefault;
    y += rh;
  }
  return out;
}

}  // namespace vx
