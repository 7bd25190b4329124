// The list page of a workspace window as data: which header or row goes where, in which colours,
// and which row is under the pointer. A function of the rows as read (model/shown_rows.h), the
// page and the font's measures: laying a page out reads no port and changes no row.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "model/display_modes.h"
#include "model/shown_rows.h"
#include "model/view_reg.h"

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
  int First = 0;  // ScrollBar_Reg.Position: the rows are read from here on
  int MouseX = 0;
  int MouseY = 0;
  TDispAddr DispAddr = daDec;
};

// Hint: a line of the empty window's first steps; it belongs to no row.
enum class ListItemKind { PortHeader, SlaveHeader, Row, Hint };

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
  int Shown = 0;      // rows laid out, from the first row given on
  bool Full = false;  // the page reached its right edge: no further row would be shown
};

// RoundTo-nearest with ties to even, as the row height is defined.
int ListRowHeight(int textHeight);

// Lays out `rows` from their first on, until the page is full or the rows run out. The rows'
// texts are drawn as they are; rows.First is the index the first of them has in the window's list.
// A window without rows lays out, where the list would be, the lines of EmptyListHint().
ListLayout LayoutList(const TShownRows& rows, const ListPage& page, const ListMetrics& m);

// Index in Regs of the row whose line lies under (x, y), by the same strict bounds as the hover
// (a row's text extent, its line's height); -1 over a header, a gap or nothing.
int ListRowAt(const ListLayout& l, int x, int y);

// What an empty window says where its list would be: how to add a port, how to open a file or
// the demo device.
QStringList EmptyListHint();

}  // namespace vx
