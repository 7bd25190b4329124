// The list's row texts: headers, address formats, value formats of every family and width, the
// fresh mark, rule display texts and the status texts.
#include <gtest/gtest.h>

#include <QDateTime>
#include <cstring>
#include <functional>

#include "model/reg_list.h"
#include "model/row_text.h"
#include "model/value_scaling.h"

namespace vx {
namespace {

constexpr TDateTime kNow = 46000.5;
TDateTime MsBefore(double ms) { return kNow - ms / kMsPerDay; }

TViewReg Reg(TRegType t, uint32_t addr = 100, uint8_t fc = 3, const char* nick = "NewReg") {
  TRegList regs;
  AddRegisters(regs, "ttyUSB0", 1, fc, addr, nick, t, {}, otLoByteFirst, otLoRegFirst, 1, 1, 1);
  return regs[0];
}

TEST(RowTextTest, Headers) {
  EXPECT_EQ(PortHeaderText("ttyUSB0"), " ttyUSB0      ");
  EXPECT_EQ(PortHeaderText("averyverylongname"), " averyverylongname   ");
  EXPECT_EQ(SlaveHeaderText(1, 3), " ID:1   FC:3  ");
  EXPECT_EQ(SlaveHeaderText(247, 20), " ID:247 FC:20 ");

  // Same port and slave, two function codes: one port header, two slave headers.
  TRegList regs;
  AddRegisters(regs, "a", 1, 3, 0, "", rtDec16, {}, otLoByteFirst, otLoRegFirst, 0, 0, 2);
  AddRegisters(regs, "a", 1, 4, 0, "", rtDec16, {}, otLoByteFirst, otLoRegFirst, 0, 0, 1);
  AddRegisters(regs, "b", 1, 4, 0, "", rtDec16, {}, otLoByteFirst, otLoRegFirst, 0, 0, 1);
  const bool port[] = {true, false, false, true};
  const bool slave[] = {true, false, true, true};
  for (size_t i = 0; i < regs.size(); ++i) {
    EXPECT_EQ(NeedsPortHeader(regs, i), port[i]) << i;
    EXPECT_EQ(NeedsSlaveHeader(regs, i), slave[i]) << i;
  }
}

TEST(RowTextTest, AddressFormats) {
  struct Case { uint32_t addr; uint8_t fc; const char* nick; TDispAddr da; const char* text; };
  const Case cases[] = {
      {100, 3, "NewReg", daDec, "[00100D]"},
      {100, 3, "NewReg", daHex, "[0064H]"},
      {0x1ABCD, 3, "NewReg", daHex, "[ABCDH]"},  // only the low 16 bits are an address
      {FileRecordAddr(3, 7), 20, "x", daDec, "[F00003D  00007D]"},
      {FileRecordAddr(3, 7), 20, "x", daHex, "[F0003H 0007H]"},
      {100, 3, "NewReg", daNickName, "<NewReg    >"},
      {100, 20, "NewReg", daNickName, "<NewReg    >"},
      {100, 3, "Temperature1", daNickName, "<Temperature1>"},  // not cut
      {100, 3, "温度", daNickName, "<温度        >"},
      {100, 3, "NewReg", daRef, "[40101]"},
      {FileRecordAddr(3, 7), 20, "x", daRef, "[F00003D  00007D]"},  // a record has no reference
  };
  for (const Case& c : cases) EXPECT_EQ(AddrText(Reg(rtDec16, c.addr, c.fc, c.nick), c.da), c.text);
}

// The reference a device manual prints: the table's digit, then address + 1 in four digits, five
// once it passes 9999.
TEST(RowTextTest, ReferenceNumbers) {
  struct Case { uint8_t fc; uint32_t addr; const char* ref; };
  const Case cases[] = {
      {1, 0, "00001"},     {2, 0, "10001"},      {4, 0, "30001"},      {3, 0, "40001"},
      {3, 99, "40100"},    {3, 9998, "49999"},   {3, 9999, "410000"},  {4, 9999, "310000"},
      {1, 12344, "012345"}, {2, 65535, "165536"}, {3, 65535, "465536"},
      {3, 0x10000 + 5, "40006"},  // only the low 16 bits are an address
      {20, 5, ""},          {6, 5, ""},           // no table of its own
  };
  for (const Case& c : cases) EXPECT_EQ(RefAddrText(c.fc, c.addr), c.ref) << int(c.fc) << ' ' << c.addr;
}

TEST(RowTextTest, FreshMark) {
  EXPECT_EQ(FreshMark(MsBefore(0), kNow), "*");
  EXPECT_EQ(FreshMark(MsBefore(30), kNow), "*");
  EXPECT_EQ(FreshMark(MsBefore(99), kNow), "*");
  EXPECT_EQ(FreshMark(MsBefore(100), kNow), " ");
  EXPECT_EQ(FreshMark(MsBefore(5000), kNow), " ");
}

TEST(RowTextTest, ValueTextOfEveryFamilyAndWidth) {
  const auto f32 = [](float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return TWords{uint16_t(b), uint16_t(b >> 16), 0, 0};
  };
  const auto f64 = [](double d) {
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return U64ToWords(b);
  };
  struct Case { TRegType t; TWords w; const char* text; };
  const Case cases[] = {
      {rtBin16, {0x8001}, "1000000000000001  "},
      {rtBin32, {0x0001, 0x8000}, "10000000000000000000000000000001  "},
      {rtBin64, {1, 0, 0, 0x8000},
       "1000000000000000000000000000000000000000000000000000000000000001  "},
      {rtDec16, {1234}, "1234   "},
      {rtDec16, {65535}, "65535  "},
      {rtDec32, {0xFFFF, 0xFFFF}, "4294967295  "},
      {rtDec32, {7, 0}, "7           "},
      {rtDec64, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, "18446744073709551615  "},  // 20 digits
      {rtDec64, {5, 0, 0, 0}, "5                    "},
      {rtInt16, {0xFFFF}, "-1      "},
      {rtInt16, {0x8000}, "-32768  "},
      {rtInt32, {0xFFFE, 0xFFFF}, "-2           "},
      {rtInt64, {0, 0, 0, 0x8000}, "-9223372036854775808  "},
      {rtInt64, {42, 0, 0, 0}, "42                    "},
      {rtHex16, {1234}, " 04D2"},
      {rtHex32, {0x5678, 0x1234}, " 12345678"},
      {rtHex64, {0x4444, 0x3333, 0x2222, 0x1111}, " 1111222233334444"},
      {rtBoolean, {0}, "0  "},
      {rtBoolean, {0xFF00}, "1  "},
      {rtFloat32, {0x0000, 0x3F80}, "1"},
      {rtFloat32, f32(-2.5f), "-2.5"},
      {rtFloat32, f32(0.1f), "0.100000001490116"},  // widened to double
      {rtFloat64, f64(3.14159265358979), "3.14159265358979"},
      {rtFloat64, f64(0.1 + 0.2), "0.3"},
      {rtFloat64, f64(123456789012345.0), "123456789012345"},
      {rtFloat64, f64(1e15), "1E15"},
      {rtFloat64, f64(0.00001), "0.00001"},
      {rtFloat64, f64(-1.5e-7), "-1.5E-7"},
      {rtFloat64, f64(0.0), "0"},
      {rtFloat64, {0, 0, 0, 0x7FF8}, "Nan"},
      {rtFloat64, {0, 0, 0, 0xFFF0}, "-Inf"},
      {rtUserBit16, {1}, "No Valid"},
      {rtUserValue64, {1, 2, 3, 4}, "No Valid"},
      {TRegType(40), {1}, "No Valid"},
      // BCD: the number its digits spell; a digit above 9 shows the hexadecimal digits and "?".
      {rtBcd16, {0x0042}, "42     "},
      {rtBcd16, {0x9999}, "9999   "},
      {rtBcd16, {0x0A42}, "0A42?  "},
      {rtBcd32, {0x5678, 0x1234}, "12345678   "},
      {rtBcd32, {0x0000, 0x0000}, "0          "},
      {rtBcd32, {0x567F, 0x1234}, "1234567F?  "},
      // Strings: the register's high byte first, trailing NULs and blanks dropped, UTF-8.
      {rtString4, {0x4142, 0x4344, 0x2000, 0x0000}, "ABCD  "},
      {rtString4, {0x4120, 0x4200, 0, 0}, "A B  "},              // a blank inside stays
      {rtString4, {0x3000, 0x0031, 0, 0}, "0\\x00\\x001  "},      // NULs inside, written out
      {rtString4, {0xE6B8, 0xA9E5, 0xBAA6, 0}, "温度  "},        // UTF-8
      {rtString4, {0x41FF, 0, 0, 0}, "A\uFFFD  "},                 // not UTF-8: the replacement character
      {rtString4, {0x411B, 0x5B32, 0x4A00, 0}, "A\\x1b[2J  "},   // control characters written out
      {rtString16,
       {0x4142, 0x4344, 0x4546, 0x4748, 0x494A, 0x4B4C, 0x4D4E, 0x4F50, 0x5152, 0x5354, 0x5556, 0x5758, 0x595A, 0x3031, 0x3233, 0x3435},
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345  "},  // all sixteen registers
  };
  for (const Case& c : cases) EXPECT_EQ(ValueText(c.t, c.w).toStdString(), c.text) << c.t;
}

// Seconds since 1970 in UTC, shown as the local date-time they are.
TEST(RowTextTest, UnixTimeIsLocal) {
  const QDateTime local(QDate(2024, 3, 9), QTime(14, 5, 6));
  const auto s = uint32_t(local.toSecsSinceEpoch());
  EXPECT_EQ(ValueText(rtUnixTime32, {uint16_t(s), uint16_t(s >> 16)}), "2024-03-09 14:05:06  ");
  const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0).toLocalTime();
  EXPECT_EQ(ValueText(rtUnixTime32, {0, 0}), epoch.toString("yyyy-MM-dd HH:mm:ss") + "  ");
}

TEST(RowTextTest, StatusTexts) {
  const std::pair<uint32_t, const char*> cases[] = {
      {0, "初始化"},          {1, "响应超时"},        {3, "非法功能"},      {4, "非法地址"},
      {5, "非法数据"},        {6, "设备故障"},        {7, "指令处理中"},    {8, "设备忙"},
      {10, "内存校验错误"},   {12, "路径不可用"},     {13, "目标无响应"},
      {9, "非法故障代码:0x09"}, {11, "非法故障代码:0x0B"}, {257, "非法故障代码:0x101"},
  };
  for (const auto& [status, text] : cases) EXPECT_EQ(StatusText(status), text) << status;
}

// Whole rows as the list writes them: address text followed by the value part.
// Scale, offset and unit: the number families show value × scale + offset with the unit, the
// others ignore them; with only a unit the value stays exact; the tooltip keeps the raw value.
TEST(RowTextTest, ScaledValueTexts) {
  const auto f32 = [](float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return TWords{uint16_t(b), uint16_t(b >> 16), 0, 0};
  };
  struct Case {
    TRegType t;
    double scale, offset;
    const char* unit;
    TWords w;
    const char* text;  // RowValueText, trimmed
    const char* tip;   // RawValueTip once shown
  };
  const Case cases[] = {
      {rtDec16, 0.1, 0, "°C", {123}, "12.3 °C", "原始值: 123"},
      {rtDec16, 1, 0, "", {123}, "123", ""},  // nothing set: the plain value, no tooltip
      {rtDec16, 1, -40, "", {100}, "60", "原始值: 100"},
      {rtInt16, 0.01, 0, "bar", {uint16_t(-250)}, "-2.5 bar", "原始值: -250"},
      {rtInt32, 1, 0, "kWh", {0xD2, 0x0150}, "22020306 kWh", "原始值: 22020306"},
      // Six significant digits, or every digit of the whole part.
      {rtDec32, 1.0 / 3, 0, "", {10, 0}, "3.33333", "原始值: 10"},
      {rtDec32, 0.5, 0, "", {0x4B5F, 0x4C}, "2500016", "原始值: 5000031"},
      {rtDec64, 1, 0, "Wh", {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, "18446744073709551615 Wh",
       "原始值: 18446744073709551615"},
      {rtFloat32, 10, 0.5, "%", f32(1.25f), "13 %", "原始值: 1.25"},
      {rtBcd16, 0.1, 0, "V", {0x2301}, "230.1 V", "原始值: 2301"},
      {rtBcd16, 0.1, 0, "V", {0x23A1}, "23A1?", "原始值: 23A1?"},  // no number: shown as it is
      // Not numbers: scale, offset and unit change nothing.
      {rtHex16, 0.1, 1, "x", {0x00FF}, "00FF", ""},
      {rtBin16, 0.1, 1, "x", {1}, "0000000000000001", ""},
      {rtBoolean, 0.1, 1, "x", {1}, "1", ""},
  };
  for (const Case& c : cases) {
    TViewReg r = Reg(c.t);
    r.Scale = c.scale;
    r.Offset = c.offset;
    r.Unit = QString::fromUtf8(c.unit);
    EXPECT_EQ(RowValueText(r, c.w).trimmed(), QString::fromUtf8(c.text)) << c.text;
    r.Words = c.w;
    EXPECT_EQ(RawValueTip(r), QString::fromUtf8(c.tip)) << c.text;
    r.ValueInvalid = true;
    EXPECT_EQ(RawValueTip(r), QString()) << c.text;
  }
  EXPECT_EQ(ScaledNumberText(0.000123456789), "0.000123457");
  EXPECT_EQ(ScaledNumberText(-1234567.89), "-1234568");
}

// The texts of a scale, offset and unit: the shortest exact text, and the dialogs' checks.
TEST(RowTextTest, ScalingTextsAndChecks) {
  for (double v : {0.1, -40.0, 1e-7, 1.0 / 3, 123456789.125, -0.0})
    EXPECT_EQ(ParseReal(RealText(v)), v) << RealText(v).toStdString();
  EXPECT_EQ(RealText(0.1), "0.1");
  EXPECT_EQ(RealText(-40), "-40");
  for (const char* bad : {"", " 1", "+1", "1,5", "0x10", "inf", "nan", "1e999", "1.5x", "１"})
    EXPECT_FALSE(ParseReal(QString::fromUtf8(bad))) << bad;

  struct Case {
    const char *scale, *offset, *unit;
    ScalingFault fault;
  };
  const Case cases[] = {
      {"0.1", "-40", "°C", ScalingFault::None},
      {" 2 ", " 0 ", "", ScalingFault::None},
      {"", "0", "", ScalingFault::ScaleNotNumber},
      {"0", "x", "", ScalingFault::ScaleZero},  // the first fault is named
      {"-0", "0", "", ScalingFault::ScaleZero},
      {"1", "1.2.3", "", ScalingFault::OffsetNotNumber},
      {"1", "0", "kilowatt·h", ScalingFault::None},  // ten characters
      {"1", "0", "kilowatt-hr", ScalingFault::UnitTooLong},
  };
  for (const Case& c : cases) {
    TScaling out{7, 7, "keep"};
    EXPECT_EQ(CheckScaling(c.scale, c.offset, QString::fromUtf8(c.unit), out), c.fault) << c.scale;
    if (c.fault != ScalingFault::None) {
      EXPECT_EQ(out.Unit, "keep") << c.scale;
    }
  }
  TScaling out;
  ASSERT_EQ(CheckScaling(" 0.1", "-40 ", "°C", out), ScalingFault::None);
  EXPECT_EQ(out.Scale, 0.1);
  EXPECT_EQ(out.Offset, -40.0);
  EXPECT_EQ(out.Unit, "°C");
}

// The memo gives a row's last text back only while its scale, offset and unit are the same.
TEST(RowTextTest, MemoFormatsAgainWhenScalingChanges) {
  TViewReg r = Reg(rtDec16);
  TRowReading reading{false, true, {123}, TRowReading::AllOk(), MsBefore(500)};
  TRowTextMemo memo;
  EXPECT_EQ(memo.Format(0, r, reading, daDec, kNow).Text, "[00100D]   123    ");
  const char* const want[] = {"[00100D]   12.3", "[00100D]   13.3", "[00100D]   13.3 °C"};
  const std::function<void(TViewReg&)> change[] = {[](TViewReg& x) { x.Scale = 0.1; },
                                                  [](TViewReg& x) { x.Offset = 1; },
                                                  [](TViewReg& x) { x.Unit = "°C"; }};
  for (size_t k = 0; k < std::size(want); ++k) {
    change[k](r);
    EXPECT_EQ(memo.Format(0, r, reading, daDec, kNow).Text, QString::fromUtf8(want[k]));
  }
  EXPECT_EQ(memo.Formatted(), 4u);
}

TEST(RowTextTest, CompleteRows) {
  TViewReg dec = Reg(rtDec16);
  TViewReg hex = Reg(rtHex16);
  TViewReg ruled = Reg(rtDec16);
  ruled.Rules.Enabled = ruled.Rules.Started = true;
  ruled.Rules.DispString = "HIGH";
  TViewReg notStarted = ruled;
  notStarted.Rules.Started = false;
  TViewReg swapped = Reg(rtHex32);
  swapped.ByteOrder = otHiByteFirst;
  swapped.RegOrder = otHiRegFirst;
  TViewReg scaled = Reg(rtDec16);
  scaled.Scale = 0.1;
  scaled.Unit = "°C";

  struct Case {
    const TViewReg* reg;
    TDispAddr da;
    TRowReading in;
    const char* text;
    TWords words;
    bool invalid, poll;
  };
  const Case cases[] = {
      {&dec, daDec, {false, true, {1234}, {2, 2, 2, 2}, MsBefore(500)}, "[00100D]   1234   ", {1234}, false, false},
      {&dec, daDec, {false, true, {1234}, {2, 2, 2, 2}, MsBefore(30)}, "[00100D]*  1234   ", {1234}, false, false},
      {&hex, daHex, {false, true, {1234}, {2, 2, 2, 2}, MsBefore(500)}, "[0064H]    04D2", {1234}, false, false},
      {&ruled, daDec, {false, true, {1}, {2, 2, 2, 2}, MsBefore(500)}, "[00100D] R HIGH", {1}, false, false},
      {&scaled, daRef, {false, true, {123}, {2, 2, 2, 2}, MsBefore(500)}, "[40101]   12.3 °C", {123}, false, false},
      {&notStarted, daDec, {false, true, {1}, {2, 2, 2, 2}, MsBefore(500)}, "[00100D]   1      ", {1}, false, false},
      {&swapped, daDec, {false, true, {0x1234, 0x5678}, {2, 2, 2, 2}, MsBefore(500)},
       "[00100D]    34127856", {0x7856, 0x3412}, false, false},
      {&dec, daDec, {false, true, {7}, {1, 2, 2, 2}, MsBefore(500)}, "[00100D]响应超时", {}, true, false},
      {&swapped, daDec, {false, true, {7, 8}, {2, 1, 2, 2}, MsBefore(500)}, "[00100D]响应超时", {}, true, false},
      {&swapped, daDec, {false, true, {7, 8}, {0, 2, 2, 2}, MsBefore(500)}, "[00100D]初始化", {}, true, false},
      {&dec, daDec, {false, true, {7}, {4, 2, 2, 2}, MsBefore(500)}, "[00100D]非法地址", {}, true, false},
      {&dec, daNickName, {true, true, {}, {2, 2, 2, 2}, 0}, "<NewReg    >读取失败", {}, true, true},
      {&dec, daDec, {true, false, {}, {2, 2, 2, 2}, 0}, "[00100D]ttyUSB0不存在", {}, true, false},
  };
  for (const Case& c : cases) {
    const TRowValue v = RowValue(*c.reg, c.in, kNow);
    EXPECT_EQ(AddrText(*c.reg, c.da) + v.Text, QString::fromUtf8(c.text));
    EXPECT_EQ(v.Words, c.words) << c.text;
    EXPECT_EQ(v.ValueInvalid, c.invalid) << c.text;
    EXPECT_EQ(v.NeedsPolling, c.poll) << c.text;
  }
}

}  // namespace
}  // namespace vx
