// The register record's width rule, the order transformation and the list operations.
#include <gtest/gtest.h>

#include "model/reg_list.h"
#include "model/reg_orders.h"

namespace vx {
namespace {

// Widths repeat 1, 2, 4 with the ordinal modulo three, and the family rises by one per three
// ordinals through the BCD rows. For example, rtHex32 is ordinal 10: 10 mod 3 = 1 gives width 2,
// and 10 / 3 = 3 gives family 3. The Unix-time and string rows leave that rhythm, and the strings
// take 4, 8 and 16 registers.
TEST(RegWidthTest, WidthFollowsOrdinalModuloThree) {
  struct Case { TRegType t; int width; int family; };
  // Ordinals outside the enumeration still get a width and a family. 99 gives 99 mod 3 = 0, so
  // width 1 and family 33. -1 reads as the last step of a group, width 4 and family 0.
  const Case cases[] = {
      {rtBin16, 1, 0},       {rtBin32, 2, 0},       {rtBin64, 4, 0},     {rtDec64, 4, 1},
      {rtInt16, 1, 2},       {rtHex32, 2, 3},       {rtBoolean, 1, 4},   {rtFloat32, 2, 4},
      {rtFloat64, 4, 4},     {rtUserBit64, 4, 5},   {rtUserValue16, 1, 6},
      {rtBcd16, 1, 7},       {rtBcd32, 2, 7},       {rtUnixTime32, 2, 8}, {rtString4, 4, 9},
      {rtString8, 8, 9},     {rtString16, 16, 9},
      {TRegType(99), 1, 33}, {TRegType(-1), 4, 0},  // ordinals read from a file
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RegWidth(c.t), c.width) << c.t;
    EXPECT_EQ(RegFamily(c.t), c.family) << c.t;
  }
}

// The byte order swaps the two bytes of every word. The register order rearranges only the first
// RegWidth(t) words: a two-register type swaps words 0 and 1 and leaves 2 and 3 alone, a
// one-register type ignores it, and string types never reorder registers.
TEST(ApplyOrdersTest, ByteAndRegisterOrders) {
  const TWords in{0x1122, 0x3344, 0x5566, 0x7788};
  struct Case { TByteOrder bo; TRegOrder ro; TRegType t; TWords out; };
  const Case cases[] = {
      {otLoByteFirst, otLoRegFirst, rtDec64, in},
      {otHiByteFirst, otLoRegFirst, rtDec16, {0x2211, 0x4433, 0x6655, 0x8877}},
      {otLoByteFirst, otHiRegFirst, rtDec16, in},  // one register: no register order
      {otLoByteFirst, otHiRegFirst, rtFloat32, {0x3344, 0x1122, 0x5566, 0x7788}},
      {otLoByteFirst, otHiRegFirst, rtInt64, {0x7788, 0x5566, 0x3344, 0x1122}},
      {otHiByteFirst, otHiRegFirst, rtFloat64, {0x8877, 0x6655, 0x4433, 0x2211}},
      {otHiByteFirst, otHiRegFirst, rtHex32, {0x4433, 0x2211, 0x6655, 0x8877}},
      // The four word orders of four registers; A is the value's most significant word.
      {otLoByteFirst, otPairsSwapped, rtInt64, {0x5566, 0x7788, 0x1122, 0x3344}},   // BADC
      {otLoByteFirst, otWordsSwapped, rtFloat64, {0x3344, 0x1122, 0x7788, 0x5566}},  // CDAB
      // On two registers BADC is DCBA and CDAB is ABCD.
      {otLoByteFirst, otPairsSwapped, rtDec32, in},
      {otLoByteFirst, otWordsSwapped, rtBcd32, {0x3344, 0x1122, 0x5566, 0x7788}},
      // A string's registers stay in address order; its bytes swap.
      {otLoByteFirst, otHiRegFirst, rtString4, in},
      {otHiByteFirst, otHiRegFirst, rtString8, {0x2211, 0x4433, 0x6655, 0x8877}},
  };
  for (const Case& c : cases) {
    const TWords out = ApplyOrders(in, c.bo, c.ro, c.t);
    EXPECT_EQ(out, c.out) << c.bo << c.ro << c.t;
    // Every case in the table is its own inverse, so feeding the result back through the same
    // orders must restore the input words.
    EXPECT_EQ(ApplyOrders(out, c.bo, c.ro, c.t), in) << "twice gives back the words";
  }
}

TEST(RegListTest, AddRegistersStepsByWidthAndResetsRowState) {
  TRegList regs;
  TRules rule;
  rule.Enabled = true;
  rule.Started = true;
  rule.DispString = "old";
  rule.Compiled = "code";
  // Three Int32 rows from address 100 land at 100, 102 and 104, because each occupies RegWidth = 2
  // registers.
  AddRegisters(regs, "ttyUSB0", 1, 3, 100, "T", rtInt32, rule, otHiByteFirst, otHiRegFirst, true,
               false, 3);
  // A count of zero adds no row, which the size check of three confirms.
  AddRegisters(regs, "ttyUSB0", 1, 3, 500, "T", rtInt32, rule, otHiByteFirst, otHiRegFirst, true,
               false, 0);
  ASSERT_EQ(regs.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const TViewReg& r = regs[i];
    EXPECT_EQ(r.Addr, 100 + 2 * i);
    EXPECT_EQ(r.PortName, "ttyUSB0");
    EXPECT_EQ(r.ByteOrder, otHiByteFirst);
    EXPECT_EQ(r.RegOrder, otHiRegFirst);
    EXPECT_TRUE(r.MultiRd);
    EXPECT_FALSE(r.MultiWr);
    // Enabled and Compiled are copied from the rule, while Started and DispString are reset on
    // every new row even though the rule had them set.
    EXPECT_TRUE(r.Rules.Enabled);
    EXPECT_EQ(r.Rules.Compiled, "code");
    EXPECT_FALSE(r.Rules.Started);
    EXPECT_TRUE(r.Rules.DispString.isEmpty());
    // Every new row starts with four zero words, whatever its width.
    EXPECT_EQ(r.Words, (TWords{0, 0, 0, 0}));
    EXPECT_FALSE(r.ValueInvalid);
    EXPECT_FALSE(r.Selected);
    EXPECT_EQ(r.Style.FontColor, clDefault);
    EXPECT_EQ(r.Style.BrushColor, clDefault);
  }
  // The file number fills the upper 16 bits: 3 * 65536 + 7 = 196615.
  EXPECT_EQ(FileRecordAddr(3, 7), 3u * 65536 + 7);
}

// Each negative case changes exactly one of the nine compared fields. The lower-case port name
// shows that the port comparison is case-sensitive, and the nickname passed to AddRegisters is not
// among the fields compared.
TEST(RegListTest, FindIdenticalComparesAllNineFields) {
  TRegList regs;
  AddRegisters(regs, "ttyS0", 1, 3, 10, "a", rtDec16, {}, otLoByteFirst, otLoRegFirst, true, true, 1);
  EXPECT_TRUE(FindIdentical(regs, "ttyS0", 1, 3, 10, rtDec16, otLoByteFirst, otLoRegFirst, true, true));
  EXPECT_FALSE(FindIdentical(regs, "ttys0", 1, 3, 10, rtDec16, otLoByteFirst, otLoRegFirst, true, true));
  EXPECT_FALSE(FindIdentical(regs, "ttyS0", 2, 3, 10, rtDec16, otLoByteFirst, otLoRegFirst, true, true));
  EXPECT_FALSE(FindIdentical(regs, "ttyS0", 1, 4, 10, rtDec16, otLoByteFirst, otLoRegFirst, true, true));
  EXPECT_FALSE(FindIdentical(regs, "ttyS0", 1, 3, 11, rtDec16, otLoByteFirst, otLoRegFirst, true, true));
  EXPECT_FALSE(FindIdentical(regs, "ttyS0", 1, 3, 10, rtInt16, otLoByteFirst, otLoRegFirst, true, true));
  EXPECT_FALSE(FindIdentical(regs, "ttyS0", 1, 3, 10, rtDec16, otHiByteFirst, otLoRegFirst, true, true));
  EXPECT_FALSE(FindIdentical(regs, "ttyS0", 1, 3, 10, rtDec16, otLoByteFirst, otHiRegFirst, true, true));
  EXPECT_FALSE(FindIdentical(regs, "ttyS0", 1, 3, 10, rtDec16, otLoByteFirst, otLoRegFirst, false, true));
  EXPECT_FALSE(FindIdentical(regs, "ttyS0", 1, 3, 10, rtDec16, otLoByteFirst, otLoRegFirst, true, false));
}

TEST(RegListTest, CoversAddress) {
  TRegList regs;
  // The Float64 entry spans registers 10 through 13, so 9 and 14 fall outside it. The second entry
  // sits at the top of the 32-bit address space and covers only that address, with no wrap to 0.
  // Port, slave id and function code must all match as well.
  AddRegisters(regs, "ttyS0", 1, 3, 10, "", rtFloat64, {}, otLoByteFirst, otLoRegFirst, 0, 0, 1);
  AddRegisters(regs, "ttyS0", 1, 3, 0xFFFFFFFF, "", rtDec64, {}, otLoByteFirst, otLoRegFirst, 0, 0, 1);
  struct Case { const char* port; uint8_t id, fc; uint32_t addr; bool covered; };
  const Case cases[] = {
      {"ttyS0", 1, 3, 9, false},  {"ttyS0", 1, 3, 10, true},  {"ttyS0", 1, 3, 13, true},
      {"ttyS0", 1, 3, 14, false}, {"ttyS1", 1, 3, 10, false}, {"ttyS0", 2, 3, 10, false},
      {"ttyS0", 1, 4, 10, false}, {"ttyS0", 1, 3, 0xFFFFFFFF, true},
      {"ttyS0", 1, 3, 0, false},  // the entry at the top of the address space does not wrap
  };
  for (const Case& c : cases)
    EXPECT_EQ(CoversAddress(regs, c.port, c.id, c.fc, c.addr), c.covered) << c.port << " " << c.addr;
}

}  // namespace
}  // namespace vx
