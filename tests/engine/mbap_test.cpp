// Modbus TCP framing: the MBAP header on requests, cutting frames out of a byte stream that splits
// and joins them at will, and which replies answer a request (transaction, unit, protocol, length).
#include <gtest/gtest.h>

#include "engine/frame_codec.h"
#include "engine/mbap_codec.h"
#include "fake_device.h"

namespace vx {
namespace {

using test::Hex;

const uint8_t* U8(const QByteArray& b) { return reinterpret_cast<const uint8_t*>(b.data()); }
std::span<const uint8_t> Span(const QByteArray& b) { return {U8(b), size_t(b.size())}; }

TEST(Mbap, EncodeFramesRequestsWithTheirHeader) {
  uint8_t bin[16], out[32];
  const int n = BuildReadRequest(bin, 0x11, 3, 0x6B, 3);
  const int len = EncodeMbap(0x0001, bin, n, out, sizeof out);
  EXPECT_EQ(QByteArray(reinterpret_cast<char*>(out), len), Hex("000100000006" "1103006B0003"));
  // The engine's framing writes transaction 0 for the sender to stamp; no checksum is added.
  EXPECT_EQ(EncodeFrame(mtTCP, bin, n, out, sizeof out), 12);
  EXPECT_EQ(QByteArray(reinterpret_cast<char*>(out), 4), Hex("00000000"));
  EXPECT_EQ(WireLength(mtTCP, n), 12);
  EXPECT_EQ(WireLength(mtRTUoverTCP, n), WireLength(mtRTU, n));
  EXPECT_EQ(EncodeMbap(1, bin, n, out, 11), 0);  // does not fit
  EXPECT_EQ(EncodeMbap(1, bin, 1, out, sizeof out), 0);  // a unit ID alone is no request
}

struct CutCase {
  const char* what;
  const char* stream;  // hex
  MbapCut cut;
  int size;
};

TEST(Mbap, CutTheStartOfAStream) {
  const CutCase cases[] = {
      {"whole frame", "000700000005" "0103020011", MbapCut::kFrame, 11},
      {"split inside the header", "00070000", MbapCut::kNeedMore, 0},
      {"split inside the data", "000700000005" "010302", MbapCut::kNeedMore, 0},
      {"length beyond the bytes received", "000700000009" "0103020011", MbapCut::kNeedMore, 0},
      {"joined to the next frame", "000700000005" "0103020011" "000800000005", MbapCut::kFrame, 11},
      {"wrong protocol ID seen early", "00070001", MbapCut::kBroken, 0},
      {"length below unit and function", "000700000001" "01", MbapCut::kBroken, 0},
      {"length above the largest PDU", "0007000000FF" "01", MbapCut::kBroken, 0},
  };
  for (const CutCase& c : cases) {
    const QByteArray s = Hex(c.stream);
    const MbapHead h = CutMbap(U8(s), int(s.size()));
    EXPECT_EQ(h.cut, c.cut) << c.what;
    EXPECT_EQ(h.size, c.size) << c.what;
  }
}

TEST(Mbap, DecodeTakesExactlyOneFrame) {
  uint8_t bin[300];
  const QByteArray one = Hex("000700000005" "0103020011");
  EXPECT_EQ(DecodeFrame(mtTCP, U8(one), int(one.size()), bin, sizeof bin), 5);
  EXPECT_EQ(QByteArray(reinterpret_cast<char*>(bin), 5), Hex("0103020011"));
  const QByteArray two = one + one;
  EXPECT_EQ(DecodeFrame(mtTCP, U8(two), int(two.size()), bin, sizeof bin), -1);
  EXPECT_EQ(DecodeFrame(mtTCP, U8(one), int(one.size()), bin, 4), -1);
}

struct AnswerCase {
  const char* what;
  const char* reply;  // hex, one MBAP frame
  bool answers;
};

TEST(Mbap, OnlyTheAwaitedReplyAnswers) {
  // Transaction 7 read two holding registers from unit 1.
  const QByteArray request = Hex("010300000002");
  const AnswerCase cases[] = {
      {"the reply", "000700000007" "01030400110022", true},
      {"the exception", "000700000003" "018302", true},
      {"wrong transaction ID", "000600000007" "01030400110022", false},
      {"wrong unit", "000700000007" "02030400110022", false},
      {"wrong protocol ID", "000700010007" "01030400110022", false},
      {"length beyond the frame", "000700000009" "01030400110022", false},
      {"length short of the frame", "000700000005" "01030400110022", false},
      {"one register short", "000700000005" "010302", false},
      {"another function", "000700000007" "01040400110022", false},
  };
  for (const AnswerCase& c : cases)
    EXPECT_EQ(MbapAnswers(Span(Hex(c.reply)), 7, Span(request)), c.answers) << c.what;
}

}  // namespace
}  // namespace vx
