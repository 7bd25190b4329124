// The list page of a workspace window as data: which header or row goes where, in which colours,
// and which row is under the pointer. Computing it also does the list's work on the rows: it stores
// their ordered words and validity and registers unknown rows with their engine.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "base/clock.h"
#include "model/view_reg.h"
#include "model/display_modes.h"

namespace vx {

// Text measures of the window's font.
struct ListMetrics {
  std::function<int(const QString&)> TextWidth;
  int TextHeight = 0;  // height of "A"
};

// The paint box and the window state the page depends on.
struct ListPage {
  int Width = 0;
  int Height = 0;
  int First = 0;  // ScrollBar_Reg.Position
  int MouseX = 0;
  int MouseY = 0;
  TDispAddr DispAddr = daDec;
  TDateTime Now = 0;
};

enum class ListItemKind { PortHeader, SlaveHeader, Row };

struct ListItem {
  ListItemKind Kind = ListItemKind::Row;
  int Row = -1;  // index in Regs of the row this line belongs to
  int X = 0;
  int Y = 0;
  int Width = 0;  // text width in the normal face
  QString Text;
  TColor FontColor = clDefault;
  TColor BrushColor = clDefault;
  bool Bold = false;
};

struct ListLayout {
  int RowHeight = 0;
  int CharWidth = 0;
  int HoverIndex = -1;
  std::vector<ListItem> Items;
};

// RoundTo-nearest with ties to even, as the row height is defined.
int ListRowHeight(int textHeight);

// Lays out the page starting at row page.First. Each laid-out row is read from its port through
// the register value access: its Words and ValueInvalid are written, and a row whose port exists
// but does not know its addresses yet is registered with that port's engine.
ListLayout LayoutList(TRegList& regs, const ListPage& page, const ListMetrics& m);

}  // namespace vx
