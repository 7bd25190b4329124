// The display-type table against the types as files, dialogs and the command line know them: every
// row's ordinal, width, family, list text, write dialog, chart and command-line name; the type
// list the register dialogs show; and how a number that no row has is treated.
#include <gtest/gtest.h>

#include <set>

#include "model/reg_selection.h"
#include "model/reg_types.h"
#include "model/row_text.h"
#include "model/write_checks.h"

namespace vx {
namespace {

using W = TWriteDialog;
using C = TChartKind;
using F = TRegFamily;

struct TypeCase {
  TRegType type;
  int32_t ordinal;  // as .qcf files hold it
  int width;
  F family;
  const char* listText;  // "" when the dialogs do not offer it
  const char* cliName;   // "" when the command cannot write it
  W write;
  C chart;
};

// Written out by hand: a row moved, dropped or changed by mistake shows here.
const TypeCase kCases[] = {
    {rtBin16, 0, 1, F::Binary, "Bin16", "Bin16", W::Bits, C::Bits},
    {rtBin32, 1, 2, F::Binary, "Bin32", "Bin32", W::Bits, C::Bits},
    {rtBin64, 2, 4, F::Binary, "Bin64", "Bin64", W::Bits, C::Bits},
    {rtDec16, 3, 1, F::Unsigned, "Dec16", "Dec16", W::Dec, C::Unsigned},
    {rtDec32, 4, 2, F::Unsigned, "Dec32", "Dec32", W::Dec, C::Unsigned},
    {rtDec64, 5, 4, F::Unsigned, "Dec64", "Dec64", W::Dec, C::Unsigned},
    {rtInt16, 6, 1, F::Signed, "Int16", "Int16", W::Int, C::Signed},
    {rtInt32, 7, 2, F::Signed, "Int32", "Int32", W::Int, C::Signed},
    {rtInt64, 8, 4, F::Signed, "Int64", "Int64", W::Int, C::Signed},
    {rtHex16, 9, 1, F::Hex, "Hex16", "Hex16", W::Hex, C::Hex},
    {rtHex32, 10, 2, F::Hex, "Hex32", "Hex32", W::Hex, C::Hex},
    {rtHex64, 11, 4, F::Hex, "Hex64", "Hex64", W::Hex, C::Hex},
    {rtBoolean, 12, 1, F::CoilFloat, "Coil", "Coil", W::Coil, C::Coil},
    {rtFloat32, 13, 2, F::CoilFloat, "Float32", "Float32", W::Float, C::Real},
    {rtFloat64, 14, 4, F::CoilFloat, "Float64", "Float64", W::Float, C::Real},
    {rtUserBit16, 15, 1, F::UserBits, "", "", W::None, C::Unsupported},
    {rtUserBit32, 16, 2, F::UserBits, "", "", W::None, C::Unsupported},
    {rtUserBit64, 17, 4, F::UserBits, "", "", W::None, C::Unsupported},
    {rtUserValue16, 18, 1, F::UserValue, "", "", W::None, C::Unsupported},
    {rtUserValue32, 19, 2, F::UserValue, "", "", W::None, C::Unsupported},
    {rtUserValue64, 20, 4, F::UserValue, "", "", W::None, C::Unsupported},
    {rtBcd16, 21, 1, F::Bcd, "BCD16", "BCD16", W::Bcd, C::Bcd},
    {rtBcd32, 22, 2, F::Bcd, "BCD32", "BCD32", W::Bcd, C::Bcd},
    {rtUnixTime32, 23, 2, F::UnixTime, "UnixTime32", "UnixTime32", W::Time, C::Unsigned},
    {rtString4, 24, 4, F::String, "String4", "String4", W::Text, C::Unsupported},
    {rtString8, 25, 8, F::String, "String8", "String8", W::Text, C::Unsupported},
    {rtString16, 26, 16, F::String, "String16", "String16", W::Text, C::Unsupported},
};

TEST(RegTypeTable, EveryRowAsFilesDialogsAndTheCommandLineKnowIt) {
  ASSERT_EQ(kRegTypeCount, int(std::size(kCases)));
  for (const TypeCase& c : kCases) {
    SCOPED_TRACE(c.ordinal);
    // The ordinal round trip: the number a file holds finds the row of the type, and back.
    EXPECT_EQ(int32_t(c.type), c.ordinal);
    const TRegTypeRow* row = FindRegType(TRegType(c.ordinal));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Type, c.type);
    EXPECT_EQ(row, &kRegTypes[c.ordinal]);

    EXPECT_EQ(row->Width, c.width);
    EXPECT_EQ(RegWidth(c.type), c.width);
    EXPECT_EQ(row->Family, c.family);
    EXPECT_EQ(RegFamily(c.type), int(c.family));
    EXPECT_EQ(RegTypeListText(c.type), QString::fromLatin1(c.listText));
    EXPECT_EQ(WriteDialogOf(c.type), c.write);
    EXPECT_EQ(ChartKindOf(c.type), c.chart);
    EXPECT_EQ(IsCoilType(c.type), c.type == rtBoolean);
  }
}

TEST(RegTypeTable, CommandLineNamesRoundTrip) {
  std::set<QString> names;
  for (const TypeCase& c : kCases) {
    SCOPED_TRACE(c.ordinal);
    const QString name = QString::fromLatin1(c.cliName);
    EXPECT_EQ(RegTypeCliName(c.type), name);
    if (name.isEmpty()) continue;
    EXPECT_TRUE(names.insert(name.toLower()).second) << "two types answer to " << name.toStdString();
    for (const QString& spelled : {name, name.toLower(), name.toUpper()}) {
      TRegType t = rtUserValue64;
      EXPECT_TRUE(RegTypeFromCliName(spelled, t)) << spelled.toStdString();
      EXPECT_EQ(t, c.type) << spelled.toStdString();
    }
  }
  EXPECT_EQ(names.size(), 21u);
  // A name no row has leaves the type alone; so does the empty name of the user types.
  for (const char* name : {"", "Dec", "Dec16 ", "Bool", "UserBit16", "Float"}) {
    TRegType t = rtHex32;
    EXPECT_FALSE(RegTypeFromCliName(QString::fromLatin1(name), t)) << name;
    EXPECT_EQ(t, rtHex32);
  }
}

// The register dialogs' type list: the fifteen types in the order users know (item index =
// ordinal), then the later types after them, skipping the user types; an item's index maps to its
// type and back only through the table.
TEST(RegTypeTable, TypeListOffersTheFifteenTypesInOrderThenTheLaterOnes) {
  const TRegType want[] = {rtBin16, rtBin32, rtBin64, rtDec16,   rtDec32,  rtDec64,  rtInt16, rtInt32,
                           rtInt64, rtHex16, rtHex32, rtHex64, rtBoolean, rtFloat32, rtFloat64,
                           rtBcd16, rtBcd32, rtUnixTime32, rtString4, rtString8, rtString16};
  ASSERT_EQ(kListedRegTypes.size(), std::size(want));
  QStringList texts;
  for (size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(kListedRegTypes[i], want[i]) << i;
    EXPECT_EQ(ListIndexOf(want[i]), int(i));
    texts << RegTypeListText(kListedRegTypes[i]);
  }
  EXPECT_EQ(texts.join(' '), "Bin16 Bin32 Bin64 Dec16 Dec32 Dec64 Int16 Int32 Int64 Hex16 Hex32 "
                             "Hex64 Coil Float32 Float64 BCD16 BCD32 UnixTime32 String4 String8 "
                             "String16");
  for (TRegType t : {rtUserBit16, rtUserBit32, rtUserBit64, rtUserValue16, rtUserValue32,
                     rtUserValue64, TRegType(27), TRegType(-1)})
    EXPECT_EQ(ListIndexOf(t), -1) << t;
}

// A file may hold any number as a row's type. A number of no type is read with the width the
// ordinals' rhythm gives it (1, 2, 4), but is shown, charted and written as no type at all;
// negative numbers included, which used to show as 64 binary digits and chart as a bit.
TEST(RegTypeTable, ANumberOfNoTypeIsNoType) {
  struct Case {
    int32_t number;
    int width;
  };
  // Past the last row the rhythm goes on: a later program's type is read whole, never wider than 4.
  const Case cases[] = {{27, 1}, {28, 2}, {29, 4}, {99, 1}, {-1, 4}, {-2, 4}, {-3, 1}, {INT32_MAX, 2}};
  for (const Case& c : cases) {
    const TRegType t = TRegType(c.number);
    SCOPED_TRACE(c.number);
    EXPECT_EQ(FindRegType(t), nullptr);
    EXPECT_EQ(RegWidth(t), c.width);
    EXPECT_EQ(ValueText(t, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}), "No Valid");
    EXPECT_EQ(ChartKindOf(t), TChartKind::Unsupported);
    EXPECT_EQ(WriteDialogOf(t), TWriteDialog::None);
    EXPECT_FALSE(IsCoilType(t));
    TWriteText text;
    EXPECT_FALSE(WriteTextOf(t, text));
    EXPECT_EQ(RegTypeCliName(t), "");

    // Not a binary row: the chart's wheel moves rows, and stepping onto it leaves the bit alone.
    TRegList regs(2);
    regs[0].RegType = t;
    regs[1].RegType = rtBin16;
    EXPECT_EQ(WheelStep(regs, dmChartLine, {0, 3}, 1, false), (TWheelPos{1, 3}));
    EXPECT_EQ(WheelStep(regs, dmList, {1, 3}, 1, true), (TWheelPos{0, 3}));
    EXPECT_EQ(DoubleClickAction(regs, dmList, true, 0), TDblClickAction::None);
  }
}

}  // namespace
}  // namespace vx
