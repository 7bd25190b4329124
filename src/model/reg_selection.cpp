// Selection, row moves and the wheel on a window's register list.
#include "model/reg_selection.h"

#include <algorithm>
#include <cstdlib>

namespace vx {
namespace {

// Every index from the window passes through this check before it touches Regs, because hover and
// anchor indices can outlive the rows they named.
bool IsRow(const TRegList& Regs, int i) { return i >= 0 && i < static_cast<int>(Regs.size()); }

void ClearSelection(TRegList& Regs) {
  for (TViewReg& r : Regs) r.Selected = false;
}

}  // namespace

TClickKeys KeyDown(TClickKeys Keys, const TRegList& Regs, bool Shift, bool Ctrl) {
  if (Shift && !Regs.empty()) {
    Keys.ShiftAnchor = 0;
    // The scan runs from the last row down, so the first selected row found is the highest one.
    for (int i = static_cast<int>(Regs.size()) - 1; i >= 0; --i) {
      if (Regs[size_t(i)].Selected) {
        Keys.ShiftAnchor = i;
        break;
      }
    }
    Keys.ShiftDown = true;
  }
  if (Ctrl) Keys.CtrlDown = true;
  return Keys;
}

TClickKeys KeyUp(TClickKeys Keys, bool Shift, bool Ctrl) {
  // Example: with Shift and Ctrl both held, releasing Ctrl reports Shift still held, so only
  // CtrlDown drops and a Shift range still works.
  if (!Shift) Keys.ShiftDown = false;
  if (!Ctrl) Keys.CtrlDown = false;
  return Keys;
}

void ClickSelect(TRegList& Regs, TDispMode Mode, int HoverIndex, const TClickKeys& Keys) {
  if (Mode != dmList) return;
  if (IsRow(Regs, HoverIndex)) {
    if (Keys.ShiftDown && Keys.CtrlDown) return;
    if (Keys.CtrlDown) {
      Regs[size_t(HoverIndex)].Selected = !Regs[size_t(HoverIndex)].Selected;
      return;
    }
    // A Shift click clears the selection before marking the range, so rows selected outside the
    // new range lose their mark.
    ClearSelection(Regs);
    if (!Keys.ShiftDown) {
      Regs[size_t(HoverIndex)].Selected = true;
      return;
    }
    // The anchor was taken while rows existed, but rows may have gone since.
    const int last = static_cast<int>(Regs.size()) - 1;
    // Example: anchor 7 and click on row 2 while 5 rows remain give from = clamp(2, 0, 4) = 2 and
    // to = clamp(7, 0, 4) = 4.
    const int from = std::clamp(std::min(Keys.ShiftAnchor, HoverIndex), 0, last);
    const int to = std::clamp(std::max(Keys.ShiftAnchor, HoverIndex), 0, last);
    for (int i = from; i <= to; ++i) Regs[size_t(i)].Selected = true;
  } else if (HoverIndex == -1) {
    ClearSelection(Regs);
  }
}

void SelectAll(TRegList& Regs) {
  for (TViewReg& r : Regs) r.Selected = true;
}

int SingleSelection(const TRegList& Regs) {
  int found = -1;
  for (int i = 0; i < static_cast<int>(Regs.size()); ++i) {
    if (!Regs[size_t(i)].Selected) continue;
    // A second selected row ends the scan at once with -1.
    if (found >= 0) return -1;
    found = i;
  }
  return found;
}

bool BeyondDragThreshold(int DownX, int DownY, int X, int Y) {
  return std::abs(X - DownX) > 5 || std::abs(Y - DownY) > 5;
}

void MoveReg(TRegList& Regs, int From, int To) {
  // -1 is mapped to the top before the range check, which would otherwise reject it.
  if (To == -1) To = 0;
  if (!IsRow(Regs, From) || !IsRow(Regs, To) || From == To) return;
  const auto from = Regs.begin() + From;
  const auto to = Regs.begin() + To;
  // Example: From 4 and To 1 rotate [1, 5) so that old row 4 lands at 1 and old rows 1 to 3 become
  // 2 to 4.
  if (To < From)
    std::rotate(to, from, from + 1);  // rows To .. From-1 shift down by one
  else
    std::rotate(from, from + 1, to + 1);  // rows From+1 .. To shift up by one
}

bool DropSelectedReg(TRegList& Regs, int SingleSelIndex, int HoverIndex, int DownX, int DownY,
                     int X, int Y) {
  if (!BeyondDragThreshold(DownX, DownY, X, Y)) return false;
  // The drop needs exactly one selected row and a SingleSelIndex that still names a row.
  if (SingleSelection(Regs) < 0 || !IsRow(Regs, SingleSelIndex)) return false;
  const int to = HoverIndex == -1 ? 0 : HoverIndex;
  if (!IsRow(Regs, to) || to == SingleSelIndex) return false;
  MoveReg(Regs, SingleSelIndex, to);
  return true;
}

TWheelPos WheelStep(const TRegList& Regs, TDispMode Mode, TWheelPos At, int Max, bool Up) {
  // A position outside the list returns At unchanged, so a list with no rows never moves.
  if (!IsRow(Regs, At.Position)) return At;
  const TRegType t = Regs[size_t(At.Position)].RegType;
  // A chart of any kind other than Bits moves by whole rows, as the list does.
  if (Mode == dmList || ChartKindOf(t) != TChartKind::Bits) {
    if (Up) {
      if (At.Position > 0) --At.Position;
      // Also on the first row: the chart of a binary row then opens on its top bit.
      const TRegType now = Regs[size_t(At.Position)].RegType;
      if (ChartKindOf(now) == TChartKind::Bits) At.ChartBit = TopBit(now);
    } else if (At.Position < Max) {
      ++At.Position;
    }
    return At;
  }
  // The chart of a binary row: the wheel walks its bits, then the rows.
  if (Up) {
    // Stepping up from bit 0 moves to the previous row without changing ChartBit.
    if (At.ChartBit > 0)
      --At.ChartBit;
    else if (At.Position > 0)
      --At.Position;
  } else if (At.ChartBit < TopBit(t)) {
    // Example: on a Bin16 chart at ChartBit 15, a step down goes to the next row and sets ChartBit
    // to 0.
    ++At.ChartBit;
  } else if (At.Position < Max) {
    ++At.Position;
    At.ChartBit = 0;
  }
  return At;
}

TDblClickAction DoubleClickAction(const TRegList& Regs, TDispMode Mode, bool AnyPort,
                                  int HoverIndex) {
  // Each of these cases returns None before the type is looked up.
  if (!AnyPort || Mode != dmList || !IsRow(Regs, HoverIndex)) return TDblClickAction::None;
  const TRegTypeRow* row = FindRegType(Regs[size_t(HoverIndex)].RegType);
  if (!row) return TDblClickAction::None;  // a file's number of no type
  // Example: a UserBit16 row has a row but no write dialog, so the result is Unsupported; an
  // ordinal that no row has gives None.
  return row->Write != TWriteDialog::None ? TDblClickAction::WriteValue
                                          : TDblClickAction::Unsupported;
}

}  // namespace vx
