// The write dialogs' text checks as one table: the message each text gets, whether it may be
// written and the words it becomes; and the present value shown for editing.
#include <gtest/gtest.h>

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
        CheckCase{F::Float, 4, "-10000000000000000000", "值太大;", false, 0}));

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
  for (TRegType t : {rtBin16, rtBoolean, rtUserBit16, rtUserValue64}) EXPECT_FALSE(WriteTextOf(t, f)) << t;
}

}  // namespace
}  // namespace vx
