// The decoders of the on-demand answers: what a good answer says, and that an answer whose counts
// disagree with each other or with its length (cut short, padded, lying) is refused, never read
// past its end.
#include "engine/reply_decoders.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include "fake_device.h"

namespace vx {
namespace {

using test::Hex;

// Views the array's bytes in place, with no copy, so the span is valid only while that QByteArray
// lives. Each call here passes a temporary that outlives the decoder call, which ends within the
// same full expression.
std::span<const uint8_t> Bytes(const QByteArray& b) {
  return {reinterpret_cast<const uint8_t*>(b.data()), size_t(b.size())};
}

TEST(ReplyDecoders, DeviceIdentification) {
  const auto d =
      DecodeDeviceIdentification(Bytes(Hex("012B0E0383FF810200034142430101"
                                           "58")));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->readCode, 3);
  EXPECT_EQ(d->conformity, 0x83);
  EXPECT_TRUE(d->moreFollows);
  EXPECT_EQ(d->nextObjectId, 0x81);
  ASSERT_EQ(d->objects.size(), 2u);
  EXPECT_EQ(d->objects[0].id, 0);
  EXPECT_EQ(d->objects[0].value, "ABC");
  EXPECT_EQ(d->objects[1].id, 1);
  EXPECT_EQ(d->objects[1].value, "X");
  // Known object ids map to their names, and an id with no name falls back to "object 0x" plus its
  // hex value, as the 0x80 case shows.
  EXPECT_EQ(DeviceIdObjectName(0), "VendorName");
  EXPECT_EQ(DeviceIdObjectName(6), "UserApplicationName");
  EXPECT_EQ(DeviceIdObjectName(0x80), "object 0x80");
}

// Answers each decoder must refuse.
TEST(ReplyDecoders, InconsistentAnswersAreRefused) {
  // `what` names the fault and is streamed as the failure message, so a refused case that was
  // wrongly accepted is reported by its description.
  struct Case {
    const char* what;
    const char* reply;
  };
  const Case identity[] = {
      {"header cut short", "012B0E0183FF81"},
      {"object length past the end", "012B0E018300000100054142"},
      {"more objects said than sent", "012B0E01830000030003414243"},
      {"a byte after the last object", "012B0E0183000001000341424300"},
      {"object count 255, no objects", "012B0E01830000FF"},
      {"more follows neither 00 nor FF", "012B0E0183010001000141"},
      {"MEI type 13", "012B0D0183000001000141"},
      {"exception", "01AB02"},
  };
  // Each row is one good answer with one field broken, so a decoder that accepts any of them is
  // trusting a count or a header it never checked against the length.
  for (const Case& c : identity)
    EXPECT_FALSE(DecodeDeviceIdentification(Bytes(Hex(c.reply)))) << c.what;
  const Case fifo[] = {
      {"byte count not 2 + 2 x count", "01180008000201B81284"},
      {"byte count past the frame", "01180006000201B8"},
      {"byte count high byte", "01180106000201B81284"},
      {"cut before the count", "01180006"},
  };
  for (const Case& c : fifo) EXPECT_FALSE(DecodeFifoQueue(Bytes(Hex(c.reply)))) << c.what;
  // The counts here agree: 0x42 = 66 = 2 + 2 × 32, and 64 bytes follow. The refusal therefore
  // comes from the register count of 32 itself, not from any mismatch.
  EXPECT_FALSE(DecodeFifoQueue(Bytes(Hex("011800420020") + QByteArray(64, '\1'))))
      << "32 registers, counts that agree";
  const Case log[] = {
      {"count below the three words",
       "010C0500000000"
       "00"},
      {"count past the frame", "010C0800000001000220"},
      {"more than 64 events", "010C47000000000000"},
  };
  for (const Case& c : log) EXPECT_FALSE(DecodeCommEventLog(Bytes(Hex(c.reply)))) << c.what;
  // A count of zero is refused, so an empty server ID is not read as a valid answer.
  EXPECT_FALSE(DecodeServerId(Bytes(Hex("011100")))) << "no server ID at all";
  EXPECT_FALSE(DecodeServerId(Bytes(Hex("01110356FF")))) << "count past the frame";
  EXPECT_FALSE(DecodeCommEventCounter(Bytes(Hex("010B000000")))) << "cut short";
  EXPECT_FALSE(DecodeDiagnostics(Bytes(Hex("0108000B00")))) << "cut short";
  EXPECT_FALSE(DecodeExceptionStatus(Bytes(Hex("01876D")))) << "other function";
  EXPECT_FALSE(DecodeRegisterWords(Bytes(Hex("0117030001")))) << "odd count";
  // The high bit set on function 0x17 marks a Modbus exception reply, which must not decode as
  // register words.
  EXPECT_FALSE(DecodeRegisterWords(Bytes(Hex("01970203")))) << "exception";
  const Case file[] = {
      {"sub-response length past the byte count", "011406060612341234"},
      {"reference type other than 6", "01140403050001"},
      {"half a record", "011403020612"},
      {"byte count past the frame", "0114060506123412"},
      {"exception", "019402"},
  };
  for (const Case& c : file) EXPECT_FALSE(DecodeFileRecord(Bytes(Hex(c.reply)))) << c.what;
}

TEST(ReplyDecoders, GoodAnswers) {
  EXPECT_EQ(DecodeFifoQueue(Bytes(Hex("01180006000201B81284"))),
            (std::vector<uint16_t>{0x01B8, 0x1284}));
  // A byte count of 2 with a register count of 0 yields an empty vector, not a refusal, so an
  // empty queue stays distinct from a bad answer.
  EXPECT_EQ(DecodeFifoQueue(Bytes(Hex("011800020000"))), std::vector<uint16_t>{});
  const auto log =
      DecodeCommEventLog(Bytes(Hex("010C08FFFF0108012120"
                                   "00")));
  ASSERT_TRUE(log);
  EXPECT_EQ(log->status, 0xFFFF);
  EXPECT_EQ(log->eventCount, 0x0108);
  EXPECT_EQ(log->messageCount, 0x0121);
  EXPECT_EQ(log->events, (std::vector<uint8_t>{0x20, 0x00}));
  const auto counter = DecodeCommEventCounter(Bytes(Hex("010BFFFF0108")));
  ASSERT_TRUE(counter);
  EXPECT_EQ(counter->status, 0xFFFF);
  EXPECT_EQ(counter->eventCount, 0x0108);
  EXPECT_EQ(DecodeServerId(Bytes(Hex("01110356FF41"))), (std::vector<uint8_t>{0x56, 0xFF, 0x41}));
  const auto diag = DecodeDiagnostics(Bytes(Hex("0108000B002A")));
  ASSERT_TRUE(diag);
  EXPECT_EQ(diag->sub, 11);
  EXPECT_EQ(diag->data, 42);
  EXPECT_STREQ(DiagnosticsSubName(11), "bus message count");
  // An unknown sub-function gives an empty string rather than a null pointer, which EXPECT_STREQ
  // compares directly.
  EXPECT_STREQ(DiagnosticsSubName(99), "");
  EXPECT_EQ(DecodeExceptionStatus(Bytes(Hex("01076D"))), 0x6D);
  EXPECT_EQ(DecodeRegisterWords(Bytes(Hex("01170400FE0ACD"))),
            (std::vector<uint16_t>{0x00FE, 0x0ACD}));
  EXPECT_EQ(DecodeFileRecord(Bytes(Hex("01140605060DFE0020"))),
            (std::vector<uint16_t>{0x0DFE, 0x0020}));
}

// Every prefix of good answers, and every byte changed: nothing reads past the end (the address
// sanitizer build watches), and a prefix is never taken for the whole.
TEST(ReplyDecoders, PrefixesAndChangedBytesAreSafe) {
  // These are the same good answers the earlier tests decode, so any failure below comes from
  // cutting or changing bytes, not from the answers themselves.
  const QByteArray answers[] = {Hex("012B0E0383FF810200034142430101"
                                    "58"),
                                Hex("01180006000201B81284"),
                                Hex("010C08FFFF0108012120"
                                    "00"),
                                Hex("01110356FF41"),
                                Hex("01140605060DFE0020")};
  for (const QByteArray& a : answers) {
    // k runs from 0 to size − 1, so every strict prefix is tried, the empty one included, but the
    // whole answer never is.
    for (qsizetype k = 0; k < a.size(); ++k) {
      const QByteArray cut = a.left(k);
      // Each prefix goes to all five decoders, not only its own. A cut answer of one kind must not
      // pass as a whole answer of another kind either.
      EXPECT_FALSE(DecodeDeviceIdentification(Bytes(cut)) || DecodeFifoQueue(Bytes(cut)) ||
                   DecodeCommEventLog(Bytes(cut)) || DecodeServerId(Bytes(cut)) ||
                   DecodeFileRecord(Bytes(cut)))
          << a.toHex().data() << " cut at " << k;
      // Overwriting byte k with 0x00, 0x7F or 0xFF can turn a count into nonsense. The results are
      // ignored; the check is only that no decoder reads outside the buffer, under the sanitizer.
      for (int v : {0x00, 0x7F, 0xFF}) {
        QByteArray changed = a;
        changed[k] = char(v);
        DecodeDeviceIdentification(Bytes(changed));
        DecodeFifoQueue(Bytes(changed));
        DecodeCommEventLog(Bytes(changed));
        DecodeServerId(Bytes(changed));
        DecodeFileRecord(Bytes(changed));
      }
    }
  }
}

}  // namespace
}  // namespace vx
