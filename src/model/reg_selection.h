// What the pointer and the keys do to a window's rows, as functions of the register list and the
// window's state: click selection with Shift ranges and Ctrl toggles, select all, moving the single
// selected row by a drag, the wheel's walk through rows and through the bits of a binary row, and
// which action a double click on a row takes. The window feeds them its fields; no widgets here.
#pragma once

#include "model/display_modes.h"
#include "model/view_reg.h"

namespace vx {

// The held keys that turn a click into a range or a toggle, as the window's key handlers keep them.
struct TClickKeys {
  bool ShiftDown = false;
  int ShiftAnchor = 0;  // row where a Shift range starts
  bool CtrlDown = false;
  bool operator==(const TClickKeys&) const = default;
};

// A key went down with these modifiers held (the key itself does not matter, so auto-repeat of
// any key with Shift held takes the anchor again). Shift, with at least one row: the anchor
// becomes the highest selected row, 0 if none is. Ctrl: CtrlDown.
TClickKeys KeyDown(TClickKeys Keys, const TRegList& Regs, bool Shift, bool Ctrl);

// A key came up: a flag is dropped only when its modifier is no longer held.
TClickKeys KeyUp(TClickKeys Keys, bool Shift, bool Ctrl);

// A left click on the list with HoverIndex under the pointer. Plain: that row alone; Shift: the
// rows from the anchor to it; Ctrl: that row toggled; both: nothing. A click beside every row
// (HoverIndex -1) clears the selection. Nothing at all in chart mode, whose HoverIndex is stale.
void ClickSelect(TRegList& Regs, TDispMode Mode, int HoverIndex, const TClickKeys& Keys);

// Ctrl+A, in either display mode.
void SelectAll(TRegList& Regs);

// Index of the only selected row, -1 unless exactly one row is selected.
int SingleSelection(const TRegList& Regs);

// A button went down at (DownX, DownY) and came up at (X, Y): more than 5 pixels either way is a
// drag, anything less a click.
bool BeyondDragThreshold(int DownX, int DownY, int X, int Y);

// Moves Regs[From] so that it ends at index To, the rows between closing up behind it; To -1
// (released beside every row) means the top. The row keeps all its fields, Selected included.
// Indices outside the list change nothing.
void MoveReg(TRegList& Regs, int From, int To);

// The end of a drag: when the button travelled beyond the threshold, exactly one row is selected
// and SingleSelIndex (taken at the last pointer move) names a row, that row moves onto HoverIndex.
// True when the list changed.
bool DropSelectedReg(TRegList& Regs, int SingleSelIndex, int HoverIndex, int DownX, int DownY,
                     int X, int Y);

// Highest bit of a type's width: 15, 31 or 63.
constexpr int TopBit(TRegType t) { return RegWidth(t) * 16 - 1; }

// The scroll position (first row of the list, the row of the chart) and the chart's bit.
struct TWheelPos {
  int Position = 0;
  int ChartBit = 0;
  bool operator==(const TWheelPos&) const = default;
};

// One wheel step, up or down, with the scroll bar's maximum Max. A binary row is one whose chart
// shows a single bit (TChartKind::Bits). In the list, and on a chart of a row that is not binary, the step moves the position; stepping up onto a binary row aims ChartBit
// at that row's top bit, so the chart opened on it starts there. On the chart of a binary row the
// step walks the bits first and moves to the neighbouring row only past bit 0 or the top bit.
// Nothing moves with no rows or with the position beyond the last row.
TWheelPos WheelStep(const TRegList& Regs, TDispMode Mode, TWheelPos At, int Max, bool Up);

// What a double click on the list does.
enum class TDblClickAction {
  None,         // no port, chart mode, no row under the pointer, or a number of no type
  WriteValue,   // the write dialog of the row's type (its TWriteDialog)
  Unsupported,  // a type without a write dialog: the "not supported yet" warning
};
TDblClickAction DoubleClickAction(const TRegList& Regs, TDispMode Mode, bool AnyPort,
                                  int HoverIndex);

}  // namespace vx
