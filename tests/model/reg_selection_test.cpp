// Selection by clicks and keys, the drag that moves the single selected row, the wheel's walk
// through rows and bits, and the choice a double click makes, as tables over small register lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "model/reg_selection.h"

namespace vx {
namespace {

// Rows carry their original index in Addr, so a test can read the order back.
TRegList Rows(int n, std::initializer_list<int> selected = {}) {
  TRegList regs(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) regs[size_t(i)].Addr = uint32_t(i);
  // Each selected index must be below n, since the row is indexed without a bounds check.
  for (int i : selected) regs[size_t(i)].Selected = true;
  return regs;
}

// Builds rows that are default apart from their type, for tests where only the type decides the
// outcome.
TRegList Typed(std::initializer_list<TRegType> types) {
  TRegList regs;
  for (TRegType t : types) {
    regs.emplace_back();
    regs.back().RegType = t;
  }
  return regs;
}

// Returns the indices of the selected rows in ascending list order, the form every expected
// selection in the tables uses.
std::vector<int> SelectedOf(const TRegList& regs) {
  std::vector<int> out;
  for (size_t i = 0; i < regs.size(); ++i)
    if (regs[i].Selected) out.push_back(int(i));
  return out;
}

// Because Rows stores each row's starting index in Addr, this reads back the original rows in
// their current order after a move.
std::vector<int> OrderOf(const TRegList& regs) {
  std::vector<int> out;
  for (const TViewReg& r : regs) out.push_back(int(r.Addr));
  return out;
}

// Parameterised test names may hold only letters, digits and underscores, so every other character
// of a case name becomes '_'. The cast avoids passing a negative char to isalnum.
std::string Name(std::string s) {
  for (char& c : s)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return s;
}

// ---- Selection by clicks and keys ---------------------------------------------------------------

// One thing the user does: a key goes down or up with Shift/Ctrl held afterwards, a click lands on
// a row (or beside every row, -1), or Ctrl+A.
struct Step {
  // Row and the modifier flags are read only by the kinds that need them: Click uses row, while
  // Down and Up use shift and ctrl.
  enum Kind { Down, Up, Click, All } kind;
  int row = 0;  // Click: HoverIndex
  bool shift = false, ctrl = false;  // Down, Up: the modifiers held
};
Step Press(bool shift, bool ctrl) { return {Step::Down, 0, shift, ctrl}; }
Step Release(bool shift, bool ctrl) { return {Step::Up, 0, shift, ctrl}; }
Step ClickOn(int row) { return {Step::Click, row}; }
Step CtrlA() { return {Step::All}; }

// before lists the rows selected at the start; after lists the rows expected to be selected once
// every step has run, in ascending order.
struct SelectCase {
  const char* name;
  int rows;
  std::vector<int> before;
  TDispMode mode;
  std::vector<Step> steps;
  std::vector<int> after;
};

// Lets a failing parameterised case print by its name rather than as raw bytes.
void PrintTo(const SelectCase& c, std::ostream* os) { *os << c.name; }

class Selection : public ::testing::TestWithParam<SelectCase> {};

// The key state is threaded through the steps in order. KeyDown reads the list to pick an anchor,
// KeyUp only updates the held modifiers, and ClickSelect changes the selection according to the
// current keys and display mode.
TEST_P(Selection, FollowsClicksAndHeldKeys) {
  const SelectCase& c = GetParam();
  TRegList regs = Rows(c.rows);
  for (int i : c.before) regs[size_t(i)].Selected = true;
  TClickKeys keys;
  for (const Step& s : c.steps) {
    switch (s.kind) {
      case Step::Down: keys = KeyDown(keys, regs, s.shift, s.ctrl); break;
      case Step::Up: keys = KeyUp(keys, s.shift, s.ctrl); break;
      case Step::Click: ClickSelect(regs, c.mode, s.row, keys); break;
      case Step::All: SelectAll(regs); break;
    }
  }
  EXPECT_EQ(SelectedOf(regs), c.after);
}

// S and C are both true and o is false, so the modifier arguments in the tables read as the keys
// held.
const bool S = true, C = true, o = false;

// The shift anchor is taken when Shift goes down, not at each click: with Shift held, clicks on 7
// and then 5 from anchor 3 leave 3..5. A second Shift press retakes the anchor from the highest
// selected row, so after 5 is selected the range to 8 starts at 5. A Ctrl click toggles the row,
// so 2 is selected, 5 is added, then 2 is removed. In chart mode clicks never change the
// selection, but Ctrl+A still selects every row.
INSTANTIATE_TEST_SUITE_P(
    Cases, Selection,
    ::testing::Values(
        SelectCase{"plain click replaces the selection", 8, {0, 1, 6}, dmList, {ClickOn(4)}, {4}},
        SelectCase{"shift click selects from the clicked row", 10, {}, dmList,
                   {ClickOn(3), Press(S, o), ClickOn(7)}, {3, 4, 5, 6, 7}},
        SelectCase{"shift again anchors at the highest selected row", 10, {}, dmList,
                   {ClickOn(3), Press(S, o), ClickOn(7), Release(o, o), Press(S, o), ClickOn(1)},
                   {1, 2, 3, 4, 5, 6, 7}},
        SelectCase{"anchor held while shift stays down", 10, {}, dmList,
                   {ClickOn(3), Press(S, o), ClickOn(7), ClickOn(5)}, {3, 4, 5}},
        SelectCase{"shift with nothing selected anchors at row 0", 10, {}, dmList,
                   {Press(S, o), ClickOn(4)}, {0, 1, 2, 3, 4}},
        SelectCase{"shift auto-repeat takes the anchor again", 10, {2}, dmList,
                   {Press(S, o), ClickOn(5), Press(S, o), ClickOn(8)}, {5, 6, 7, 8}},
        SelectCase{"key up with shift still held keeps the range", 10, {2}, dmList,
                   {Press(S, o), Release(S, o), ClickOn(4)}, {2, 3, 4}},
        SelectCase{"ctrl click toggles only that row", 8, {}, dmList,
                   {ClickOn(2), Press(o, C), ClickOn(5), ClickOn(2)}, {5}},
        SelectCase{"ctrl released clicks plainly again", 8, {1, 2}, dmList,
                   {Press(o, C), Release(o, o), ClickOn(5)}, {5}},
        SelectCase{"ctrl and shift together do nothing", 8, {}, dmList,
                   {ClickOn(2), Press(S, C), ClickOn(5)}, {2}},
        SelectCase{"click beside every row clears", 8, {1, 2, 5}, dmList, {ClickOn(-1)}, {}},
        SelectCase{"click beside rows clears even with ctrl", 8, {1, 2}, dmList,
                   {Press(o, C), ClickOn(-1)}, {}},
        SelectCase{"stale row beyond the list changes nothing", 4, {1}, dmList, {ClickOn(6)}, {1}},
        SelectCase{"anchor beyond rows deleted since is cut to the list", 4, {}, dmList,
                   {ClickOn(3), Press(S, o), ClickOn(1)}, {1, 2, 3}},
        SelectCase{"chart mode clicks change nothing", 8, {1, 2}, dmChartLine,
                   {ClickOn(5), ClickOn(-1), Press(o, C), ClickOn(1)}, {1, 2}},
        SelectCase{"ctrl a selects every row in the list", 4, {2}, dmList, {CtrlA()}, {0, 1, 2, 3}},
        SelectCase{"ctrl a selects every row in the chart", 3, {}, dmChartLine, {CtrlA()},
                   {0, 1, 2}}),
    [](const auto& info) { return Name(info.param.name); });

// As the cases use it, TClickKeys reads as the Shift state, the anchor row and the Ctrl state.
TEST(SelectionKeys, ShiftWithoutRowsChangesNothingAndCtrlNeedsNoRows) {
  struct Case {
    const char* name;
    int rows;
    std::vector<int> selected;
    TClickKeys before;
    bool down;  // key down (else up)
    bool shift, ctrl;
    TClickKeys after;
  };
  // Shift with no rows leaves the keys untouched, including the Shift flag, while Ctrl is recorded
  // with no rows. Shift and Ctrl together anchor at 0 when nothing is selected. A key going up
  // only copies the modifiers still held and keeps the anchor.
  const Case cases[] = {
      {"shift, no rows", 0, {}, {false, 5, false}, true, S, o, {false, 5, false}},
      {"ctrl, no rows", 0, {}, {}, true, o, C, {false, 0, true}},
      {"shift, highest selected", 9, {2, 6}, {}, true, S, o, {true, 6, false}},
      {"shift and ctrl", 9, {}, {false, 4, false}, true, S, C, {true, 0, true}},
      {"other key up, both held", 9, {}, {true, 3, true}, false, S, C, {true, 3, true}},
      {"shift released, ctrl held", 9, {}, {true, 3, true}, false, o, C, {false, 3, true}},
      {"all released", 9, {}, {true, 3, true}, false, o, o, {false, 3, false}},
  };
  for (const Case& c : cases) {
    TRegList regs = Rows(c.rows);
    for (int i : c.selected) regs[size_t(i)].Selected = true;
    const TClickKeys got =
        c.down ? KeyDown(c.before, regs, c.shift, c.ctrl) : KeyUp(c.before, c.shift, c.ctrl);
    EXPECT_EQ(got, c.after) << c.name;
  }
}

// A single selected row at index 0 returns 0, distinct from -1, which means no rows, no selected
// row, or more than one.
TEST(SelectionKeys, SingleSelectionIsTheOnlySelectedRow) {
  EXPECT_EQ(SingleSelection(Rows(5)), -1);
  EXPECT_EQ(SingleSelection(Rows(5, {3})), 3);
  EXPECT_EQ(SingleSelection(Rows(5, {0})), 0);
  EXPECT_EQ(SingleSelection(Rows(5, {1, 3})), -1);
  EXPECT_EQ(SingleSelection(Rows(0)), -1);
}

// ---- Moving a row by dragging -------------------------------------------------------------------

struct DropCase {
  const char* name;
  std::vector<int> selected;  // of eight rows 0..7
  int single;                 // SingleSelIndex at the last pointer move
  int hover;
  int dx, dy;                 // from the button press to its release
  std::vector<int> order;     // original rows in their new order
};

void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class Drop : public ::testing::TestWithParam<DropCase> {};

// The button goes down at (100, 50) and comes up at the case's offset from it. The result must
// report a move exactly when the order changed.
TEST_P(Drop, MovesTheSingleSelectedRowOntoTheRowUnderThePointer) {
  const DropCase& c = GetParam();
  TRegList regs = Rows(8);
  for (int i : c.selected) regs[size_t(i)].Selected = true;
  const std::vector<int> before = OrderOf(regs);
  const bool moved = DropSelectedReg(regs, c.single, c.hover, 100, 50, 100 + c.dx, 50 + c.dy);
  EXPECT_EQ(OrderOf(regs), c.order);
  EXPECT_EQ(moved, c.order != before);
  // The selection travels with the rows: the moved row stays selected wherever it lands.
  std::vector<int> selectedNow;
  // Addr holds each row's original index, so the sorted selected originals must equal the case's
  // selection. The moved row keeps its flag wherever it lands.
  for (int i : SelectedOf(regs)) selectedNow.push_back(int(regs[size_t(i)].Addr));
  std::sort(selectedNow.begin(), selectedNow.end());
  EXPECT_EQ(selectedNow, c.selected);
}

// The untouched order, expected whenever no move happens.
const std::vector<int> kSame = {0, 1, 2, 3, 4, 5, 6, 7};

// The drag threshold is applied per axis: -5 and -5 give a diagonal of about 7.07 pixels, yet that
// is no drag, while 6 on either axis moves. The row is removed and then inserted at the hover
// index, so row 2 dropped on 5 lands at index 5 after 3, 4 and 5, while 5 dropped on 2 lands at
// index 2. A hover of -1 sends the row to the top. A move needs exactly one row selected now and a
// valid single index. The row moved is the one at that index, not the one selected.
INSTANTIATE_TEST_SUITE_P(
    Cases, Drop,
    ::testing::Values(
        DropCase{"five pixels right is no drag", {2}, 2, 5, 5, 0, kSame},
        DropCase{"five pixels up and left is no drag", {2}, 2, 5, -5, -5, kSame},
        DropCase{"six pixels right moves", {2}, 2, 5, 6, 0, {0, 1, 3, 4, 5, 2, 6, 7}},
        DropCase{"six pixels up moves", {2}, 2, 5, 0, -6, {0, 1, 3, 4, 5, 2, 6, 7}},
        DropCase{"onto an earlier row", {5}, 5, 2, 0, 9, {0, 1, 5, 2, 3, 4, 6, 7}},
        DropCase{"onto the last row", {0}, 0, 7, 0, 9, {1, 2, 3, 4, 5, 6, 7, 0}},
        DropCase{"beside every row goes to the top", {2}, 2, -1, 0, 9, {2, 0, 1, 3, 4, 5, 6, 7}},
        DropCase{"onto itself", {2}, 2, 2, 0, 9, kSame},
        DropCase{"two rows selected", {2, 3}, 2, 5, 0, 9, kSame},
        DropCase{"two selected, no single index", {2, 3}, -1, 5, 0, 9, kSame},
        DropCase{"nothing selected", {}, 2, 5, 0, 9, kSame},
        DropCase{"one selected but none at the last move", {2}, -1, 5, 0, 9, kSame},
        // The single index is the one taken at the last pointer move, not the selection now.
        DropCase{"single index from the last move", {4}, 1, 6, 0, 9, {0, 2, 3, 4, 5, 6, 1, 7}},
        DropCase{"stale row under the pointer beyond the list", {2}, 2, 9, 0, 9, kSame},
        DropCase{"stale single index beyond the list", {2}, 8, 5, 0, 9, kSame}),
    [](const auto& info) { return Name(info.param.name); });

TEST(MoveRegTest, KeepsEveryFieldOfTheMovedRow) {
  TRegList regs = Rows(4);
  regs[3].NickName = "Pump";
  regs[3].RegType = rtFloat32;
  regs[3].Words = {1, 2, 3, 4};
  // A target of -1 puts the row first, the same way a drop beside every row does. The whole record
  // moves, not just its address.
  MoveReg(regs, 3, -1);
  EXPECT_EQ(OrderOf(regs), (std::vector<int>{3, 0, 1, 2}));
  EXPECT_EQ(regs[0].NickName, "Pump");
  EXPECT_EQ(regs[0].RegType, rtFloat32);
  EXPECT_EQ(regs[0].Words, (TWords{1, 2, 3, 4}));
}

// ---- Wheel ------------------------------------------------------------------------------------

struct WheelCase {
  const char* name;
  std::vector<TRegType> types;
  TDispMode mode;
  TWheelPos at;
  bool up;
  TWheelPos want;
  int max = -2;  // the scroll bar's maximum; -2: rows - 1
};

void PrintTo(const WheelCase& c, std::ostream* os) { *os << c.name; }

class Wheel : public ::testing::TestWithParam<WheelCase> {};

// Builds the rows from the case's types in the same way as Typed.
TEST_P(Wheel, StepsThroughRowsAndBits) {
  const WheelCase& c = GetParam();
  TRegList regs;
  for (TRegType t : c.types) {
    regs.emplace_back();
    regs.back().RegType = t;
  }
  // The -2 sentinel resolves to the last row's index, so three rows give a maximum of 2. Cases
  // that need another maximum give it directly.
  const int max = c.max == -2 ? int(regs.size()) - 1 : c.max;
  EXPECT_EQ(WheelStep(regs, c.mode, c.at, max, c.up), c.want);
}

constexpr bool kUp = true, kDown = false;

// In the list, stepping up onto a binary row sets the bit to its top, 16 times the width minus one
// (15, 31 or 63), and this happens even on the first row, where the position cannot rise. Stepping
// down keeps the bit. On a binary row in the chart the wheel walks bits first. Past the top bit it
// moves to the next row at bit 0, and below bit 0 it moves to the previous row, also at bit 0. A
// bit already above a Bin16 row's top, such as 31, moves on at once.
INSTANTIATE_TEST_SUITE_P(
    Cases, Wheel,
    ::testing::Values(
        // List mode: the position moves, ChartBit only when stepping up onto a binary row.
        WheelCase{"list down", {rtDec16, rtDec16, rtDec16}, dmList, {0, 7}, kDown, {1, 7}},
        WheelCase{"list down onto binary keeps the bit", {rtDec16, rtBin32}, dmList, {0, 7}, kDown,
                  {1, 7}},
        WheelCase{"list down at the last row", {rtDec16, rtDec16}, dmList, {1, 7}, kDown, {1, 7}},
        WheelCase{"list up", {rtDec16, rtDec16}, dmList, {1, 7}, kUp, {0, 7}},
        WheelCase{"list up onto bin16", {rtBin16, rtDec16}, dmList, {1, 0}, kUp, {0, 15}},
        WheelCase{"list up onto bin32", {rtBin32, rtDec16}, dmList, {1, 0}, kUp, {0, 31}},
        WheelCase{"list up onto bin64", {rtBin64, rtBin16}, dmList, {1, 3}, kUp, {0, 63}},
        WheelCase{"list up at the first row", {rtDec16, rtDec16}, dmList, {0, 7}, kUp, {0, 7}},
        WheelCase{"list up at a binary first row", {rtBin32, rtDec16}, dmList, {0, 4}, kUp,
                  {0, 31}},
        WheelCase{"list on a binary row walks rows", {rtBin16, rtBin16}, dmList, {0, 15}, kDown,
                  {1, 15}},
        // Chart of a row that is not binary: as in the list.
        WheelCase{"chart of dec up onto bin32", {rtBin32, rtDec16}, dmChartLine, {1, 0}, kUp,
                  {0, 31}},
        WheelCase{"chart of dec down", {rtDec16, rtBin16}, dmChartLine, {0, 9}, kDown, {1, 9}},
        // Chart of a binary row: bits first, then rows.
        WheelCase{"chart bin16 bit down", {rtBin16}, dmChartLine, {0, 3}, kDown, {0, 4}},
        WheelCase{"chart bin16 bit up", {rtBin16}, dmChartLine, {0, 3}, kUp, {0, 2}},
        WheelCase{"chart bin16 top bit down to next bin16", {rtBin16, rtBin16}, dmChartLine,
                  {0, 15}, kDown, {1, 0}},
        WheelCase{"chart bin16 bit 0 up to previous bin16 at bit 0", {rtBin16, rtBin16},
                  dmChartLine, {1, 0}, kUp, {0, 0}},
        WheelCase{"chart bin32 passes bit 15", {rtBin32, rtDec16}, dmChartLine, {0, 15}, kDown,
                  {0, 16}},
        WheelCase{"chart bin64 top bit at the last row", {rtDec16, rtBin64}, dmChartLine, {1, 63},
                  kDown, {1, 63}},
        WheelCase{"chart bin16 bit 0 at the first row", {rtBin16, rtBin16}, dmChartLine, {0, 0},
                  kUp, {0, 0}},
        WheelCase{"chart bit above a narrower row's top moves on", {rtBin16, rtDec16}, dmChartLine,
                  {0, 31}, kDown, {1, 0}},
        // Nothing moves without a row at the position.
        WheelCase{"no rows", {}, dmList, {0, 5}, kDown, {0, 5}, 0},
        WheelCase{"position beyond the last row", {rtDec16, rtDec16}, dmList, {2, 5}, kUp, {2, 5},
                  2}),
    [](const auto& info) { return Name(info.param.name); });

// ---- Double click -------------------------------------------------------------------------------

TEST(DoubleClick, ChoosesByTypeFamilyOnlyOnAListRowWithAPort) {
  struct Case {
    TRegType type;
    bool port;
    TDispMode mode;
    int hover;
    TDblClickAction want;
  };
  using A = TDblClickAction;
  // Row 1 is the typed row under test. A hover of 2 lies beyond the two-row list, and ordinals 27
  // and -1 name no type, so each of these gives None. The user types answer Unsupported only in
  // the list with a port. Without a port or in the chart, every type answers None.
  const Case cases[] = {
      {rtBin16, true, dmList, 1, A::WriteValue},      {rtDec32, true, dmList, 1, A::WriteValue},
      {rtInt64, true, dmList, 1, A::WriteValue},      {rtHex16, true, dmList, 1, A::WriteValue},
      {rtBoolean, true, dmList, 1, A::WriteValue},    {rtFloat64, true, dmList, 1, A::WriteValue},
      {rtUserBit16, true, dmList, 1, A::Unsupported}, {rtUserValue64, true, dmList, 1, A::Unsupported},
      {rtDec16, false, dmList, 1, A::None},           {rtDec16, true, dmChartLine, 1, A::None},
      {rtUserBit32, true, dmChartLine, 1, A::None},   {rtDec16, true, dmList, -1, A::None},
      {rtDec16, true, dmList, 2, A::None},            {TRegType(27), true, dmList, 1, A::None},
      {rtBcd16, true, dmList, 1, A::WriteValue},      {rtString16, true, dmList, 1, A::WriteValue},
      {TRegType(-1), true, dmList, 1, A::None},
  };
  for (const Case& c : cases) {
    // The leading Dec16 row makes the type under test sit at index 1, so a hover of 2 is always
    // beyond the list.
    TRegList regs = Typed({rtDec16, c.type});
    EXPECT_EQ(DoubleClickAction(regs, c.mode, c.port, c.hover), c.want)
        << "type " << c.type << " port " << c.port << " mode " << c.mode << " hover " << c.hover;
  }
}

}  // namespace
}  // namespace vx
