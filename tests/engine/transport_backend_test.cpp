// The framing backends, one row per transport: a request framed for the wire and read back, its
// reply cut from a stream that hands it over in pieces and joined to the next frame, a damaged
// reply refused, and a well-formed reply that is not the awaited answer refused.
#include <gtest/gtest.h>

#include "engine/transport_backend.h"
#include "fake_device.h"

namespace vx {
namespace {

using test::Hex;

const uint8_t* U8(const QByteArray& b) { return reinterpret_cast<const uint8_t*>(b.data()); }
std::span<const uint8_t> Span(const QByteArray& b) { return {U8(b), size_t(b.size())}; }

// Read two holding registers from 0 of slave 1, sent as transaction 7; the answer holds 1 and 2.
const QByteArray kRequest = Hex("010300000002");
const QByteArray kPayload = Hex("01030400010002");
constexpr uint16_t kTid = 7;

struct BackendCase {
  TMbType type;
  QByteArray request;  // kRequest on the wire
  QByteArray reply;    // kPayload on the wire, answering it
  QByteArray damaged;  // the reply with one byte changed: no frame at all
  QByteArray other;    // a whole frame that answers some other request
};

void PrintTo(const BackendCase& c, std::ostream* os) { *os << "type " << int(c.type); }

const BackendCase kCases[] = {
    {mtRTU, Hex("010300000002C40B"), Hex("010304000100022A32"), Hex("010304000100022A33"),
     Hex("010302002A399B")},  // a late answer to a read of one register
    {mtASCII, ":010300000002FA\r\n", ":01030400010002F5\r\n", ":01030400010002F6\r\n",
     ":010302002AD0\r\n"},
    // The late answer has the awaited bytes but the transaction before.
    {mtTCP, Hex("000700000006010300000002"), Hex("00070000000701030400010002"),
     Hex("00070001000701030400010002"), Hex("00060000000701030400010002")},
    {mtRTUoverTCP, Hex("010300000002C40B"), Hex("010304000100022A32"), Hex("010304000100022A33"),
     Hex("020304000100021932")},  // another slave's answer
};

class BackendTest : public ::testing::TestWithParam<BackendCase> {};

TEST_P(BackendTest, RequestIsFramedAndReadBack) {
  const BackendCase& c = GetParam();
  const TransportBackend& b = BackendFor(c.type);
  EXPECT_EQ(b.type, c.type);
  uint8_t out[64], bin[64];
  const int n = b.encode(kTid, U8(kRequest), int(kRequest.size()), out, sizeof out);
  EXPECT_EQ(QByteArray(reinterpret_cast<char*>(out), n), c.request);
  EXPECT_EQ(n, b.wireLength(int(kRequest.size())));
  EXPECT_EQ(b.encode(kTid, U8(kRequest), int(kRequest.size()), out, n - 1), 0);  // does not fit
  const int back = b.requestOf(U8(c.request), int(c.request.size()), bin, sizeof bin);
  EXPECT_EQ(QByteArray(reinterpret_cast<char*>(bin), back), kRequest);
}

TEST_P(BackendTest, ReplyIsCutFromAStreamInPieces) {
  const BackendCase& c = GetParam();
  const TransportBackend& b = BackendFor(c.type);
  const QByteArray stream = c.reply + c.other;
  // However little of it has come, the reply is sized right or awaits more bytes.
  for (int k = 1; k < c.reply.size(); ++k) {
    const int need = b.replyLength(U8(stream), k);
    EXPECT_TRUE(need == 0 || need == c.reply.size()) << k << " bytes: " << need;
  }
  for (int k = int(c.reply.size()); k <= stream.size(); ++k)
    EXPECT_EQ(b.replyLength(U8(stream), k), c.reply.size()) << k << " bytes";
  uint8_t payload[64];
  const int n = b.decode(U8(c.reply), int(c.reply.size()), payload);
  ASSERT_GT(n, 0);
  EXPECT_EQ(QByteArray(reinterpret_cast<char*>(payload), n), kPayload);
  EXPECT_TRUE(b.answers(Span(c.reply), {payload, size_t(n)}, kTid, Span(kRequest)));
  // The frame that follows is cut whole from what is left.
  const QByteArray rest = stream.mid(c.reply.size());
  EXPECT_EQ(b.replyLength(U8(rest), int(rest.size())), c.other.size());
}

TEST_P(BackendTest, DamagedAndOtherRepliesAreRefused) {
  const BackendCase& c = GetParam();
  const TransportBackend& b = BackendFor(c.type);
  uint8_t payload[64];
  // Damaged: a checksum that fails, or a header that says the stream is no Modbus TCP.
  const bool sized = b.replyLength(U8(c.damaged), int(c.damaged.size())) > 0;
  EXPECT_FALSE(sized && b.decode(U8(c.damaged), int(c.damaged.size()), payload) > 0);
  // Another request's answer is a good frame, and no answer to this one.
  const int n = b.decode(U8(c.other), int(c.other.size()), payload);
  ASSERT_GT(n, 0);
  EXPECT_FALSE(b.answers(Span(c.other), {payload, size_t(n)}, kTid, Span(kRequest)));
}

std::string TypeName(const ::testing::TestParamInfo<BackendCase>& info) {
  static const char* const kNames[] = {"RTU", "ASCII", "TCP", "RTUoverTCP"};
  return kNames[info.param.type];
}

INSTANTIATE_TEST_SUITE_P(Transports, BackendTest, ::testing::ValuesIn(kCases), TypeName);

}  // namespace
}  // namespace vx
