// The write dialogs' text checks as one table: the message each text gets, whether it may be
// written and the words it becomes; and the present value shown for editing.
#include <gtest/gtest.h>

#include <QDateTime>

#include "model/row_text.h"
#include "model/write_checks.h"

namespace vx {
namespace {

struct CheckCase {
  TWriteText family;
  int regs;
  const char* text;
  const char* message;  // UTF-8
  bool valid;
  uint64_t value;  // the words, least significant first, read as one number (valid texts)
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << '"' << c.text << "\" (" << c.regs << " reg)"; }

class WriteCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(WriteCheckTest, MessageValidityAndWords) {
  const CheckCase& c = GetParam();
  const TWriteCheck r = CheckWriteText(c.family, QString::fromUtf8(c.text), c.regs);
  EXPECT_EQ(r.Message.toStdString(), c.message);
  EXPECT_EQ(r.Valid, c.valid);
  if (c.valid) {
    EXPECT_EQ(WordsToU64(r.Words), c.value);
  }
}

using F = TWriteText;
INSTANTIATE_TEST_SUITE_P(
    Texts, WriteCheckTest,
    ::testing::Values(
        // Unsigned.
        CheckCase{F::Dec, 1, "65535", "FFFFH", true, 0xFFFF},
        CheckCase{F::Dec, 1, "1234", "04D2H", true, 1234},
        CheckCase{F::Dec, 1, "65536", "值太大;", false, 0},
        CheckCase{F::Dec, 1, "123456", "值字符长度太长;", false, 0},
        CheckCase{F::Dec, 1, "12a", "仅允许输入0～9", false, 0},
        CheckCase{F::Dec, 1, "", "值不允许为空;", false, 0},
        CheckCase{F::Dec, 1, "1234567a", "值字符长度太长;", false, 0},  // the last failing test speaks
        CheckCase{F::Dec, 2, "4294967295", "FFFFFFFFH", true, 0xFFFFFFFF},
        CheckCase{F::Dec, 2, "4294967296", "值太大;", false, 0},
        CheckCase{F::Dec, 4, "18446744073709551615", "FFFFFFFFFFFFFFFFH", true, ~uint64_t(0)},
        CheckCase{F::Dec, 4, "18446744073709551616", "值太大;", false, 0},
        // Signed: the whole two's-complement range of the width.
        CheckCase{F::Int, 1, "-1", "FFFFH", true, 0xFFFF},
        CheckCase{F::Int, 1, "-32767", "8001H", true, 0x8001},
        CheckCase{F::Int, 1, "-32768", "8000H", true, 0x8000},
        CheckCase{F::Int, 1, "-32769", "值太大;", false, 0},
        CheckCase{F::Int, 1, "32768", "值太大;", false, 0},
        CheckCase{F::Int, 1, "1-2", "仅允许输入0～9,-", false, 0},
        CheckCase{F::Int, 1, "-", "值不允许为空;", false, 0},
        CheckCase{F::Int, 1, "-123456", "值字符长度太长;", false, 0},
        CheckCase{F::Int, 2, "-2147483648", "80000000H", true, 0x80000000},
        CheckCase{F::Int, 2, "2147483648", "值太大;", false, 0},
        CheckCase{F::Int, 4, "-9223372036854775808", "8000000000000000H", true, 0x8000000000000000},
        CheckCase{F::Int, 4, "9223372036854775808", "值太大;", false, 0},
        // Hexadecimal.
        CheckCase{F::Hex, 2, "abcd", "ABCDH", true, 0xABCD},
        CheckCase{F::Hex, 2, "ABC", "字符必须成对出现;", false, 0},
        CheckCase{F::Hex, 2, "0123456789", "值字符长度太长;", false, 0},
        CheckCase{F::Hex, 2, "12G4", "仅允许输入0～9,A～F;", false, 0},
        CheckCase{F::Hex, 2, "", "值不允许为空;", false, 0},
        CheckCase{F::Hex, 4, "0123456789ABCDEF", "0123456789ABCDEFH", true, 0x0123456789ABCDEF},
        // Float.
        CheckCase{F::Float, 2, "3.5", "40600000H", true, 0x40600000},
        CheckCase{F::Float, 2, "1.2.3", "输入不合适;", false, 0},
        CheckCase{F::Float, 2, "3000000000", "值太大;", false, 0},
        CheckCase{F::Float, 2, "-100", "C2C80000H", true, 0xC2C80000},
        CheckCase{F::Float, 2, "1e5", "仅允许输入0～9 - . ", false, 0},
        CheckCase{F::Float, 2, ".5", "仅允许输入0～9 - . ", false, 0},
        CheckCase{F::Float, 2, "-.", "值不允许为空;", false, 0},
        CheckCase{F::Float, 2, "-2147483648", "CF000000H", true, 0xCF000000},
        CheckCase{F::Float, 2, "-3000000000", "值太大;", false, 0},  // no minus infinity
        CheckCase{F::Float, 4, "-1", "BFF0000000000000H", true, 0xBFF0000000000000},
        CheckCase{F::Float, 4, "-10000000000000000000", "值太大;", false, 0},
        // BCD: decimal digits, four bits each; the echo is the packed digits.
        CheckCase{F::Bcd, 1, "1234", "1234H", true, 0x1234},
        CheckCase{F::Bcd, 1, "9999", "9999H", true, 0x9999},
        CheckCase{F::Bcd, 1, "7", "0007H", true, 0x0007},
        CheckCase{F::Bcd, 1, "10000", "值字符长度太长;", false, 0},
        CheckCase{F::Bcd, 1, "12a", "仅允许输入0～9", false, 0},
        CheckCase{F::Bcd, 1, "", "值不允许为空;", false, 0},
        CheckCase{F::Bcd, 2, "12345678", "12345678H", true, 0x12345678},
        CheckCase{F::Bcd, 2, "123456789", "值字符长度太长;", false, 0},
        // Unix time: seconds, or a local date-time (its seconds depend on the zone: see below).
        CheckCase{F::Time, 2, "0", "00000000H", true, 0},
        CheckCase{F::Time, 2, "4294967295", "FFFFFFFFH", true, 0xFFFFFFFF},
        CheckCase{F::Time, 2, "4294967296", "值太大;", false, 0},
        CheckCase{F::Time, 2, "2024-13-01 00:00:00", "输入不合适;", false, 0},
        CheckCase{F::Time, 2, "2024-01-01", "输入不合适;", false, 0},
        CheckCase{F::Time, 2, "1969-12-31 00:00:00", "输入不合适;", false, 0},  // before 1970 in every zone
        CheckCase{F::Time, 2, "2024/01/01", "仅允许输入0～9 - : ", false, 0},
        CheckCase{F::Time, 2, "", "值不允许为空;", false, 0},
        // Strings: UTF-8 bytes from the first register's high byte, NUL-padded; too many bytes refused.
        CheckCase{F::String, 4, "ABC", "3/8字节", true, 0x0000000043004142},
        CheckCase{F::String, 4, "", "0/8字节", true, 0},
        CheckCase{F::String, 4, "ABCDEFGH", "8/8字节", true, 0x4748454643444142},
        CheckCase{F::String, 4, "ABCDEFGHI", "值字符长度太长;", false, 0},
        CheckCase{F::String, 4, "温度x", "7/8字节", true, 0x7800BAA6A9E5E6B8},  // bytes, not characters
        CheckCase{F::String, 4, "温度xyz", "值字符长度太长;", false, 0}));

// A valid text written through the row's orders and read back through them, as the list reads the
// registers it wrote, shows as the text again: the write checks and the list agree on every order.
TEST(WriteCheckRoundTrip, NewTypesThroughEveryOrder) {
  const QDateTime local(QDate(2030, 6, 1), QTime(8, 30, 0));
  struct Case { TRegType type; const char* text; const char* shown; };
  const Case cases[] = {
      {rtBcd16, "907", "907"},
      {rtBcd32, "87654321", "87654321"},
      {rtUnixTime32, "2030-06-01 08:30:00", "2030-06-01 08:30:00"},
      {rtUnixTime32, "0", nullptr},  // seconds: shown as the date-time they are
      {rtString4, "Pump 1", "Pump 1"},
      {rtString8, "温度传感器", "温度传感器"},
      {rtString16, "0123456789abcdef0123456789ABCDEF", "0123456789abcdef0123456789ABCDEF"},
  };
  for (const Case& c : cases) {
    TWriteText family;
    ASSERT_TRUE(WriteTextOf(c.type, family)) << c.type;
    const int width = RegWidth(c.type);
    const TWriteCheck check = CheckWriteText(family, QString::fromUtf8(c.text), width);
    ASSERT_TRUE(check.Valid) << c.text << ": " << check.Message.toStdString();
    const QString shown = c.shown ? QString::fromUtf8(c.shown)
                                  : QDateTime::fromSecsSinceEpoch(0).toString("yyyy-MM-dd HH:mm:ss");
    for (TByteOrder bo : {otLoByteFirst, otHiByteFirst})
      for (TRegOrder ro : {otLoRegFirst, otHiRegFirst, otPairsSwapped, otWordsSwapped}) {
        const TWords wire = ApplyOrders(check.Words, bo, ro, c.type);
        const TWords read = ApplyOrders(wire, bo, ro, c.type);
        EXPECT_EQ(ValueText(c.type, read).trimmed(), shown) << c.text << ' ' << bo << ro;
        EXPECT_EQ(WriteValueText(family, read, width), shown) << c.text << ' ' << bo << ro;
      }
  }
  // A BCD register whose digits are no number gives the dialog nothing to start from.
  EXPECT_EQ(WriteValueText(F::Bcd, {0x12A4}, 1), "");
  // The date-time written is that local time's seconds.
  const TWriteCheck t = CheckWriteText(F::Time, "2030-06-01 08:30:00", 2);
  EXPECT_EQ(WordsToU64(t.Words), uint64_t(local.toSecsSinceEpoch()));
  // A string's high byte goes first on the wire unless the bytes are swapped.
  const TWords plain = CheckWriteText(F::String, "AB", 4).Words;
  EXPECT_EQ(ApplyOrders(plain, otLoByteFirst, otLoRegFirst, rtString4)[0], 0x4142);
  EXPECT_EQ(ApplyOrders(plain, otHiByteFirst, otLoRegFirst, rtString4)[0], 0x4241);
}

TEST(WriteValueText, PresentValues) {
  EXPECT_EQ(WriteValueText(F::Dec, {1, 2, 3, 4}, 4), "1125912791875585");  // all four words
  EXPECT_EQ(WriteValueText(F::Dec, {0xFFFF, 0xFFFF, 9, 9}, 2), "4294967295");
  EXPECT_EQ(WriteValueText(F::Int, {0xFFFF, 0, 0, 0}, 1), "-1");
  EXPECT_EQ(WriteValueText(F::Int, {0, 0x8000, 0, 0}, 2), "-2147483648");
  EXPECT_EQ(WriteValueText(F::Hex, {0x5678, 0x1234, 0, 0}, 2), "12345678");
  EXPECT_EQ(WriteValueText(F::Float, {0x0FD0, 0x4049, 0, 0}, 2), "3.14159");  // single digits
  EXPECT_EQ(WriteValueText(F::Float, {0, 0, 0, 0x3FF8}, 4), "1.5");
  EXPECT_EQ(WriteValueText(F::Float, {1, 0, 0, 0}, 1), "");
  // What is shown checks as valid and gives back the words it came from.
  const TWriteCheck back = CheckWriteText(F::Float, WriteValueText(F::Float, {0x0FD0, 0x4049}, 2), 2);
  EXPECT_TRUE(back.Valid);
  EXPECT_EQ(back.Words[0], 0x0FD0);
  EXPECT_EQ(back.Words[1], 0x4049);
}

TEST(WriteValueText, FamiliesOfTheDisplayTypes) {
  TWriteText f;
  EXPECT_TRUE(WriteTextOf(rtDec32, f) && f == F::Dec);
  EXPECT_TRUE(WriteTextOf(rtInt16, f) && f == F::Int);
  EXPECT_TRUE(WriteTextOf(rtHex64, f) && f == F::Hex);
  EXPECT_TRUE(WriteTextOf(rtFloat64, f) && f == F::Float);
  EXPECT_TRUE(WriteTextOf(rtBcd32, f) && f == F::Bcd);
  EXPECT_TRUE(WriteTextOf(rtUnixTime32, f) && f == F::Time);
  EXPECT_TRUE(WriteTextOf(rtString16, f) && f == F::String);
  for (TRegType t : {rtBin16, rtBoolean, rtUserBit16, rtUserValue64}) EXPECT_FALSE(WriteTextOf(t, f)) << t;
}

}  // namespace
}  // namespace vx
