// Frame codec: wire vectors of every request layout, checksums, decoding, and which replies count
// as answers to a request.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/user_message.h"
#include "engine/frame_codec.h"
#include "engine/function_codes.h"
#include "engine/mbm.h"
#include "engine/null_device.h"
#include "fake_device.h"

namespace vx {
namespace {

using test::Hex;

QByteArray Encode(TMbType type, const uint8_t* bin, int n) {
  uint8_t out[600];
  const int len = EncodeFrame(type, bin, n, out, sizeof out);
  return QByteArray(reinterpret_cast<const char*>(out), len);
}

TEST(FrameCodec, RequestVectors) {
  uint8_t bin[32];
  EXPECT_EQ(Encode(mtRTU, bin, BuildReadRequest(bin, 1, 3, 0, 10)), Hex("01030000000AC5CD"));
  EXPECT_EQ(Encode(mtASCII, bin, BuildReadRequest(bin, 1, 3, 0, 10)),
            QByteArray(":01030000000AF2\r\n"));
  EXPECT_EQ(Encode(mtRTU, bin, BuildWriteSingleCoil(bin, 0x11, 0x00AC, true)),
            Hex("110500ACFF004E8B"));
  EXPECT_EQ(Encode(mtRTU, bin, BuildReadFileRequest(bin, 1, 4, 1, 2)),
            Hex("0114070600040001" "0002D8E5"));
  const uint8_t coils[10] = {1, 0, 1, 1, 0, 0, 1, 1, 1, 0};
  const int n15 = BuildWriteCoils(bin, 1, 0x13, coils);
  EXPECT_EQ(QByteArray(reinterpret_cast<char*>(bin), n15), Hex("010F0013000A02CD01"));
  const uint16_t regs[2] = {0x000A, 0x0102};
  const int n16 = BuildWriteRegisters(bin, 1, 1, regs);
  EXPECT_EQ(QByteArray(reinterpret_cast<char*>(bin), n16), Hex("011000010002040" "00A0102"));
  const int n21 = BuildWriteFileRecord(bin, 1, 4, 7, regs);
  EXPECT_EQ(QByteArray(reinterpret_cast<char*>(bin), n21), Hex("01150B060004000700020" "00A0102"));
}

// One builder lays out every code the master sends, from its row's address and data layout; what
// it builds is as long as the row's request length rule says.
TEST(FrameCodec, BuildRequestFollowsTheRowOfEveryServedCode) {
  const uint16_t one = 0xABCD, regs[2] = {0x000A, 0x0102}, masks[2] = {0x0F0F, 0x00F0};
  const uint16_t coils[10] = {1, 0, 1, 1, 0, 0, 1, 1, 1, 0};
  struct Case {
    uint8_t fc;
    RequestFields fields;
    const char* bin;
  };
  const Case cases[] = {
      {1, {.addr = 0x13, .quantity = 37}, "010100130025"},
      {2, {.addr = 0xC4, .quantity = 22}, "010200C40016"},
      {3, {.addr = 0x6B, .quantity = 3}, "0103006B0003"},
      {4, {.addr = 0x08, .quantity = 1}, "010400080001"},
      {5, {.addr = 0xAC, .values = {&one, 1}}, "010500ACFF00"},
      {5, {.addr = 0xAC, .values = {coils + 1, 1}}, "010500AC0000"},
      {6, {.addr = 0x01, .values = {&one, 1}}, "01060001ABCD"},
      {15, {.addr = 0x13, .values = coils}, "010F0013000A02CD01"},
      {16, {.addr = 0x01, .values = regs}, "01100001000204000A0102"},
      {20, {.addr = 4u << 16 | 1, .quantity = 2}, "01140706000400010002"},
      {21, {.addr = 4u << 16 | 7, .values = regs}, "01150B0600040007000200" "0A0102"},
      {7, {}, "0107"},
      {8, {.values = {&one, 1}, .sub = 0}, "01080000ABCD"},
      {8, {.values = {coils + 1, 1}, .sub = 11}, "0108000B0000"},
      {11, {}, "010B"},
      {12, {}, "010C"},
      {17, {}, "0111"},
      {22, {.addr = 4, .values = masks}, "011600040F0F00F0"},
      {23, {.addr = 3, .quantity = 6, .values = regs, .writeAddr = 14}, "0117000300060" "00E000204000A0102"},
      {24, {.addr = 0x04DE}, "011804DE"},
      {43, {.addr = 0, .sub = 1}, "012B0E0100"},
      {43, {.addr = 0x81, .sub = 4}, "012B0E0481"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "function " << int(c.fc));
    uint8_t bin[64];
    const int n = BuildRequest(bin, 1, c.fc, c.fields);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(bin), n), Hex(c.bin));
    const int items = c.fields.values.empty() ? c.fields.quantity : int(c.fields.values.size());
    EXPECT_EQ(n, RequestBytes(*FindFunctionCode(c.fc), items));
    const QByteArray wire = Encode(mtRTU, bin, n);
    const std::span<const uint8_t> framed(reinterpret_cast<const uint8_t*>(wire.data()),
                                          size_t(wire.size()));
    EXPECT_EQ(RtuRequestLength(framed), wire.size());
  }
  // A code without a row has no layout, and a request needs the values its data takes: a single
  // write its value, diagnostics its word, a mask write both masks, 23 what it writes.
  uint8_t bin[64];
  EXPECT_EQ(BuildRequest(bin, 1, 99, {.quantity = 1}), 0);
  EXPECT_EQ(BuildRequest(bin, 1, 6, {.addr = 1}), 0);
  EXPECT_EQ(BuildRequest(bin, 1, 8, {.sub = 11}), 0);
  EXPECT_EQ(BuildRequest(bin, 1, 22, {.addr = 1, .values = {&one, 1}}), 0);
  EXPECT_EQ(BuildRequest(bin, 1, 23, {.addr = 1, .quantity = 2}), 0);
}

TEST(FrameCodec, WireLengthsMatchTheLayouts) {
  uint8_t bin[300];
  const uint16_t regs[4] = {1, 2, 3, 4};
  for (TMbType t : {mtRTU, mtASCII}) {
    const bool rtu = t == mtRTU;
    EXPECT_EQ(Encode(t, bin, BuildReadRequest(bin, 1, 4, 0, 1)).size(), rtu ? 8 : 17);
    EXPECT_EQ(Encode(t, bin, BuildReadFileRequest(bin, 1, 1, 0, 1)).size(), rtu ? 12 : 25);
    EXPECT_EQ(Encode(t, bin, BuildWriteRegisters(bin, 1, 0, regs)).size(), rtu ? 9 + 8 : 19 + 16);
    EXPECT_EQ(Encode(t, bin, BuildWriteFileRecord(bin, 1, 1, 0, regs)).size(),
              rtu ? 12 + 8 : 25 + 16);
  }
}

// The fast end of frame knows a reply is complete from these lengths alone.
TEST(FrameCodec, ReplyLengthFromFunctionCodeByteCountOrException) {
  struct {
    TMbType type;
    QByteArray head;
    int len;
  } cases[] = {
      {mtRTU, Hex(""), 0},         {mtRTU, Hex("01"), 0},          // function code not there yet
      {mtRTU, Hex("0103"), 0},     {mtRTU, Hex("010314"), 25},     // byte count of 10 registers
      {mtRTU, Hex("010102"), 7},   {mtRTU, Hex("0102FA"), 255},    // coils, a count at the limit
      {mtRTU, Hex("0104"), 0},     {mtRTU, Hex("010400"), 5},
      {mtRTU, Hex("0183"), 5},     {mtRTU, Hex("0190"), 5},        // exception form, any function
      {mtRTU, Hex("0105"), 8},     {mtRTU, Hex("0106"), 8},        // echoes
      {mtRTU, Hex("010F"), 8},     {mtRTU, Hex("0110"), 8},
      {mtRTU, Hex("011406"), 11},  {mtRTU, Hex("01150B"), 16},     // file records
      {mtRTU, Hex("0141"), -1},    {mtRTU, Hex("0100"), -1},       // not a reply this master awaits
      {mtRTU, Hex("0107"), 5},     {mtRTU, Hex("0108"), 8},        // exception status, diagnostics
      {mtRTU, Hex("0111"), 0},     {mtRTU, Hex("011105"), 10},     // server ID: its byte count
      {mtRTU, Hex("011800"), 0},   {mtRTU, Hex("01180008"), 14},   // FIFO: a 16-bit byte count
      {mtRTU, Hex("01180108"), 270},                               // longer than any frame
      // Device identification: walked object by object, the last object's length decides.
      {mtRTU, Hex("012B0E01010000"), 0},
      {mtRTU, Hex("012B0E0101000000"), 10},
      {mtRTU, Hex("012B0E010100000200"), 0},
      {mtRTU, Hex("012B0E01010000020003"), 0},
      {mtRTU, Hex("012B0E0101000002000341424301"), 0},
      {mtRTU, Hex("012B0E010100000200034142430100"), 17},
      {mtASCII, QByteArray(""), 0}, {mtASCII, QByteArray(":0103"), 0},
      {mtASCII, QByteArray(":0103\r"), 0}, {mtASCII, QByteArray(":01030200"), 0},
      {mtASCII, QByteArray(":010302002AD0\r\n:01"), 15},          // the first frame only
      {mtASCII, QByteArray("x:01\r\n"), -1},
      // RTU over TCP frames as RTU; Modbus TCP by its MBAP length.
      {mtRTUoverTCP, Hex("010314"), 25}, {mtRTUoverTCP, Hex("0183"), 5},
      {mtTCP, Hex("0001000000"), 0},      {mtTCP, Hex("000100000005010302"), 11},
      {mtTCP, Hex("000100070005"), -1},   // protocol ID not 0
  };
  for (const auto& c : cases) {
    const auto* raw = reinterpret_cast<const uint8_t*>(c.head.constData());
    EXPECT_EQ(ReplyWireLength(c.type, raw, int(c.head.size())), c.len) << c.head.toHex().data();
  }
}

TEST(FrameCodec, CheckFrameAcceptsOnlyIntactFrames) {
  const QByteArray good = Hex("01030000000AC5CD");
  EXPECT_TRUE(CheckFrame(mtRTU, reinterpret_cast<const uint8_t*>(good.data()), good.size()));
  QByteArray bad = good;
  bad[7] = static_cast<char>(bad[7] ^ 1);
  EXPECT_FALSE(CheckFrame(mtRTU, reinterpret_cast<const uint8_t*>(bad.data()), bad.size()));
  EXPECT_FALSE(CheckFrame(mtRTU, reinterpret_cast<const uint8_t*>(good.data()), 0));

  // A frame of 256 bytes reads as length 0 and fails even with a right CRC.
  std::vector<uint8_t> big(256, 0x11);
  const uint16_t crc = CheckSum_mb_rtu(big.data(), 254);
  big[254] = crc & 0xFF;
  big[255] = crc >> 8;
  EXPECT_FALSE(CheckFrame(mtRTU, big.data(), 256));
  EXPECT_TRUE(CheckFrame(mtRTU, big.data() + 1, 255) == (CheckSum_mb_rtu(big.data() + 1, 253) ==
                                                          (big[254] | big[255] << 8)));

  const uint8_t ascii[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xF2};
  EXPECT_TRUE(CheckFrame(mtASCII, ascii, 7));
  EXPECT_FALSE(CheckFrame(mtASCII, ascii, 6));

  // A good frame followed by 256 more bytes is no frame, whatever its first bytes check to.
  for (TMbType t : {mtRTU, mtASCII}) {
    std::vector<uint8_t> block(7 + 256, 0x5A);
    const uint8_t reply[] = {0x01, 0x03, 0x02, 0x00, 0x2A};
    std::copy(reply, reply + 5, block.begin());
    if (t == mtRTU) {
      const uint16_t c = CheckSum_mb_rtu(reply, 5);
      block[5] = c & 0xFF;
      block[6] = c >> 8;
    } else {
      block[5] = LrcOfBytes(reply, 5);
      block.erase(block.begin() + 6);
    }
    const int len = t == mtRTU ? 7 : 6;
    ASSERT_TRUE(CheckFrame(t, block.data(), len));
    EXPECT_FALSE(CheckFrame(t, block.data(), len + 256)) << t;
  }
}

TEST(FrameCodec, AsciiDecoding) {
  struct Case {
    const char* text;
    int len;  // -1: not a frame
  };
  const Case cases[] = {
      {":01030000000AF2\r\n", 7},
      {":01030000000af2\r\n", 7},  // lower-case digits are read too
      {":01030000000AF2", 7},      // the end of the text ends the frame
      {"01030000000AF2\r\n", -1},  // no colon
      {":0103G000000AF2\r\n", -1}, // not a digit
      {":0103000000AF2\r\n", -1},  // odd number of digits
      {":\r\n", 0},
      {":01030000000AF2\n", -1},                       // LF alone does not end a frame
      {":01030000000AF2\r", -1},                       // nor CR alone
      {":01030000000AF2\rXY\r\n", -1},                 // CR inside the frame
      {":01030000000AF2\r\n:01030000000AF2\r\n", -1},  // two frames joined
      {":01030000000AF2\r\n\xFF", -1},                // a stray byte after the end
  };
  for (const Case& c : cases) {
    uint8_t frame[64];
    const int n = DecodeFrame(mtASCII, reinterpret_cast<const uint8_t*>(c.text),
                              static_cast<int>(strlen(c.text)), frame, sizeof frame);
    EXPECT_EQ(n, c.len) << c.text;
  }
  uint8_t tiny[2];
  EXPECT_EQ(DecodeFrame(mtASCII, reinterpret_cast<const uint8_t*>(":010300"), 7, tiny, 2), -1);
}

TEST(FrameCodec, EmptyAsciiChecksumWarns) {
  QStringList shown;
  auto old = SetMessageHandler([&](const UserMessage& m) {
    shown << m.caption + "|" + m.text;
    return MsgAnswer::Ok;
  });
  CheckSum_mb_ascii(nullptr, 0);
  SetMessageHandler(old);
  EXPECT_EQ(shown, QStringList{"Warning|CheckSum_mb_ascii字符串不能为空"});
}

// Which checked replies answer a request: only those from the same slave, for the same function
// (or its exception), with data that fits the request and the frame.
TEST(FrameCodec, ReplyMatching) {
  const QByteArray read5 = Hex("0103000A0005");   // slave 1, FC 3, from 10, 5 registers
  const QByteArray coils10 = Hex("01010000000A");  // slave 1, FC 1, 10 coils
  const QByteArray file2 = Hex("01140706000400010002");
  const QByteArray write6 = Hex("010600010007");
  struct Case {
    const char* what;
    QByteArray request;
    QByteArray reply;  // without checksum
    bool answers;
  };
  const Case cases[] = {
      {"full register reply", read5, Hex("01030A00010002000300040005"), true},
      {"short register reply", read5, Hex("0103040001000200"), false},  // length/count disagree
      {"fewer registers", read5, Hex("010304" "00010002"), false},
      {"more registers than asked", read5, Hex("01030C000100020003000400050006"), false},
      {"odd byte count", read5, Hex("010303000100"), false},
      {"other slave", read5, Hex("02030A00010002000300040005"), false},
      {"other function", read5, Hex("01040A00010002000300040005"), false},
      {"exception", read5, Hex("018302"), true},
      {"exception code 0", read5, Hex("018300"), false},
      {"exception with extra byte", read5, Hex("01830200"), false},
      {"coils", coils10, Hex("010102CD01"), true},
      {"coils, a byte too many", coils10, Hex("010103CD0100"), false},
      {"file record", file2, Hex("0114060506" "00010002"), true},
      {"file record too many", file2, Hex("0114080706" "000100020003"), false},
      {"file record too few", file2, Hex("0114040306" "0001"), false},
      {"file record bad ref type", file2, Hex("0114060507" "00010002"), false},
      {"write echo", write6, Hex("010600010007"), true},
      {"read reply to a write", write6, Hex("01030200AA"), false},
      // A write is acknowledged only by the echo of what it wrote.
      {"echo of another address", write6, Hex("010600110007"), false},
      {"echo of another value", write6, Hex("01060001BEEF"), false},
      {"echo cut short", write6, Hex("0106000100"), false},
      {"echo with a byte more", write6, Hex("01060001000700"), false},
      {"coil echo", Hex("01050003FF00"), Hex("01050003FF00"), true},
      {"coil echo, other state", Hex("01050003FF00"), Hex("010500030000"), false},
      {"multiple registers echo", Hex("0110000A00020412345678"), Hex("0110000A0002"), true},
      {"multiple registers, other quantity", Hex("0110000A00020412345678"), Hex("0110000A0001"),
       false},
      {"multiple coils, other address", Hex("010F000400010101"), Hex("010F00050001"), false},
      {"write exception", write6, Hex("018602"), true},
      {"file record write echo", Hex("01150906000200030001ABCD"), Hex("01150906000200030001ABCD"),
       true},
      {"file record write, other value", Hex("01150906000200030001ABCD"),
       Hex("01150906000200030001ABCE"), false},
      {"exception status", Hex("0107"), Hex("01076D"), true},
      {"exception status, a byte more", Hex("0107"), Hex("01076D00"), false},
      {"request cut short is never answered", Hex("0103000A00"), Hex("01030200AA"), false},
      {"loopback echo", Hex("01080000A537"), Hex("01080000A537"), true},
      {"loopback, other data", Hex("01080000A537"), Hex("01080000A538"), false},
      {"counter of its sub-function", Hex("0108000B0000"), Hex("0108000B0017"), true},
      {"counter of another sub-function", Hex("0108000B0000"), Hex("0108000C0017"), false},
      {"clear counters, other data", Hex("0108000A0000"), Hex("0108000A0001"), false},
      {"event counter", Hex("010B"), Hex("010B00000108"), true},
      {"event counter cut short", Hex("010B"), Hex("010B000001"), false},
      {"event log", Hex("010C"), Hex("010C08000000010002" "2040"), true},
      {"event log, count past the frame", Hex("010C"), Hex("010C09000000010002" "2040"), false},
      {"server ID", Hex("0111"), Hex("01110256FF"), true},
      {"server ID, count short of the frame", Hex("0111"), Hex("01110156FF"), false},
      {"mask write echo", Hex("011600040F0F00F0"), Hex("011600040F0F00F0"), true},
      {"mask write, other mask", Hex("011600040F0F00F0"), Hex("011600040F0F00F1"), false},
      {"read/write", Hex("0117000300020005000102" "1234"), Hex("01170400010002"), true},
      {"read/write, count of the write", Hex("01170003000100050002040001" "0002"),
       Hex("01170400010002"), false},
      {"FIFO", Hex("011804DE"), Hex("01180006000201B81284"), true},
      {"FIFO, byte count past the frame", Hex("011804DE"), Hex("01180008000201B81284"), false},
      {"identification", Hex("012B0E0100"), Hex("012B0E01810000010003414243"), true},
      {"identification, other read code", Hex("012B0E0100"), Hex("012B0E02810000010003414243"),
       false},
      {"identification, other MEI type", Hex("012B0E0100"), Hex("012B0D01810000010003414243"),
       false},
      {"identification, object past the frame", Hex("012B0E0100"),
       Hex("012B0E01810000010004414243"), false},
      {"identification, one object fewer than said", Hex("012B0E0100"),
       Hex("012B0E01810000020003414243"), false},
  };
  for (const Case& c : cases) {
    const auto* q = reinterpret_cast<const uint8_t*>(c.request.data());
    const auto* p = reinterpret_cast<const uint8_t*>(c.reply.data());
    EXPECT_EQ(ReplyAnswersRequest({p, size_t(c.reply.size())}, {q, size_t(c.request.size())}),
              c.answers)
        << c.what;
  }
}

TEST(FrameCodec, InterpretedValues) {
  const QByteArray req = Hex("01010013000A");  // 10 coils from 0x13
  const QByteArray reply = Hex("010102CD01");
  ReplyStore r = InterpretReply({reinterpret_cast<const uint8_t*>(reply.data()), 5},
                                {reinterpret_cast<const uint8_t*>(req.data()), 6});
  ASSERT_TRUE(r.store);
  EXPECT_EQ(r.addr, 0x13u);
  EXPECT_EQ(r.values, (std::vector<uint16_t>{1, 0, 1, 1, 0, 0, 1, 1, 1, 0}));

  const QByteArray freq = Hex("01140706000400010002");
  const QByteArray frep = Hex("011406050612345678");
  r = InterpretReply({reinterpret_cast<const uint8_t*>(frep.data()), size_t(frep.size())},
                     {reinterpret_cast<const uint8_t*>(freq.data()), size_t(freq.size())});
  ASSERT_TRUE(r.store);
  EXPECT_EQ(r.addr, (4u << 16) | 1u);
  EXPECT_EQ(r.values, (std::vector<uint16_t>{0x1234, 0x5678}));
}

// Writes are queued on an open port only.
void OpenOn(TMBm& m) {
  m.SetSerialPort("pts/1");
  ASSERT_FALSE(m.OpenPort());
}

// The function-code table against the wire. For every code served, a request and its reply as
// they go over the line: the framing tells their lengths from their first bytes, never a wrong one;
// the reply answers that request and neither a neighbour's nor a longer one; only reads store.
struct WireCase {
  uint8_t fc;
  const char* request;  // binary, no checksum
  const char* reply;
};
const WireCase kWireCases[] = {
    {1, "01 01 00 13 00 0A", "01 01 02 CD 01"},
    {2, "01 02 00 00 00 03", "01 02 01 02"},
    {3, "01 03 00 0A 00 02", "01 03 04 00 01 00 02"},
    {4, "11 04 00 05 00 01", "11 04 02 7F FF"},
    {5, "01 05 00 AC FF 00", "01 05 00 AC FF 00"},
    {6, "01 06 00 01 00 03", "01 06 00 01 00 03"},
    {15, "01 0F 00 13 00 0A 02 CD 01", "01 0F 00 13 00 0A"},
    {16, "01 10 00 01 00 02 04 00 0A 01 02", "01 10 00 01 00 02"},
    {20, "01 14 07 06 00 04 00 01 00 02", "01 14 06 05 06 11 11 22 22"},
    {21, "01 15 0B 06 00 04 00 07 00 02 00 05 00 06", "01 15 0B 06 00 04 00 07 00 02 00 05 00 06"},
    {7, "01 07", "01 07 6D"},
    {8, "01 08 00 0B 00 00", "01 08 00 0B 00 2A"},
    {11, "01 0B", "01 0B FF FF 01 08"},
    {12, "01 0C", "01 0C 08 00 00 01 08 01 21 20 00"},
    {17, "01 11", "01 11 03 56 FF 41"},
    {22, "01 16 00 04 00 F2 00 25", "01 16 00 04 00 F2 00 25"},
    {23, "01 17 00 03 00 02 00 0E 00 01 02 00 FF", "01 17 04 00 FE 0A CD"},
    {24, "01 18 04 DE", "01 18 00 06 00 02 01 B8 12 84"},
    {43, "01 2B 0E 01 00", "01 2B 0E 01 01 FF 02 02 00 03 41 42 43 01 02 56 58"},
};

std::span<const uint8_t> Bytes(const QByteArray& b) {
  return {reinterpret_cast<const uint8_t*>(b.data()), size_t(b.size())};
}

// Every prefix of the framed bytes: the length is unknown yet (0) or the whole frame's.
void ExpectLengthFromEveryPrefix(const QByteArray& wire, int (*length)(std::span<const uint8_t>),
                                 const char* what) {
  for (qsizetype k = 2; k <= wire.size(); ++k) {
    const int n = length(Bytes(wire.left(k)));
    EXPECT_TRUE(n == 0 || n == wire.size()) << what << " prefix " << k << ": " << n;
  }
  EXPECT_EQ(length(Bytes(wire)), wire.size()) << what;
}

TEST(FunctionCodeTable, EveryServedCodeAgainstTheWire) {
  for (const FunctionCodeRow& row : kFunctionCodes) {
    if (!IsServedFunction(row.code)) continue;
    const auto c = std::find_if(std::begin(kWireCases), std::end(kWireCases),
                                [&](const WireCase& w) { return w.fc == row.code; });
    ASSERT_NE(c, std::end(kWireCases)) << "no wire case for function " << int(row.code);
  }
  for (const WireCase& c : kWireCases) {
    SCOPED_TRACE(testing::Message() << "function " << int(c.fc));
    const FunctionCodeRow* row = FindFunctionCode(c.fc);
    ASSERT_NE(row, nullptr);
    const QByteArray req = Hex(c.request), rep = Hex(c.reply);
    ASSERT_EQ(uint8_t(req[1]), c.fc);

    ExpectLengthFromEveryPrefix(Encode(mtRTU, Bytes(req).data(), int(req.size())),
                                RtuRequestLength, "request");
    ExpectLengthFromEveryPrefix(Encode(mtRTU, Bytes(rep).data(), int(rep.size())), RtuReplyLength,
                                "reply");
    for (TMbType t : {mtASCII, mtTCP, mtRTUoverTCP}) {
      const QByteArray wire = Encode(t, Bytes(rep).data(), int(rep.size()));
      EXPECT_EQ(ReplyWireLength(t, Bytes(wire).data(), int(wire.size())), wire.size()) << t;
    }

    EXPECT_TRUE(ReplyAnswersRequest(Bytes(rep), Bytes(req)));
    QByteArray exception = req.left(1);
    exception.append(char(c.fc | 0x80)).append('\x02');
    EXPECT_TRUE(ReplyAnswersRequest(Bytes(exception), Bytes(req)));
    QByteArray otherSlave = rep;
    otherSlave[0] = char(rep[0] + 1);
    EXPECT_FALSE(ReplyAnswersRequest(Bytes(otherSlave), Bytes(req)));
    // One data byte more, its byte count (if it has one) raised to fit: too long for what was
    // asked, unless the answer's length is the slave's own to choose (an event log, a server ID).
    QByteArray longer = rep + Hex("00");
    if (row->reply.kind == FcLength::kByteCount)
      longer[row->reply.at] = char(longer[row->reply.at] + 1);
    const bool slaveChoosesLength =
        row->match == FcMatch::kLength && row->reply.kind == FcLength::kByteCount;
    EXPECT_EQ(ReplyAnswersRequest(Bytes(longer), Bytes(req)), slaveChoosesLength);

    const ReplyStore r = InterpretReply(Bytes(rep), Bytes(req));
    EXPECT_TRUE(r.answers);
    EXPECT_EQ(r.store, IsReadFunction(c.fc));
    if (r.store) {
      uint32_t addr = 0;
      uint16_t quantity = 0;
      ASSERT_TRUE(ReadRequestRange(Bytes(req), addr, quantity));
      EXPECT_EQ(r.values.size(), quantity);
      EXPECT_EQ(r.addr, addr);
    }
  }
}

// What the simulator must still cut out of the stream to refuse, and nothing the master awaits:
// the codes not served, and codes without a row.
TEST(FunctionCodeTable, CodesNotServed) {
  for (const FunctionCodeRow& row : kFunctionCodes) {
    if (row.access != FcAccess::kNotServed) continue;
    SCOPED_TRACE(testing::Message() << "function " << int(row.code));
    EXPECT_FALSE(IsReadFunction(row.code) || IsWriteFunction(row.code));
    EXPECT_NE(row.request.kind, FcLength::kUnknown);
    // A request of its layout, byte counts 0: cut at its length from its first bytes.
    QByteArray req(64, '\0');
    req[0] = 1;
    req[1] = char(row.code);
    req.truncate(FrameLength(row.request, Bytes(req)));
    ExpectLengthFromEveryPrefix(Encode(mtRTU, Bytes(req).data(), int(req.size())),
                                RtuRequestLength, "request");
    const QByteArray head = Hex("01").append(char(row.code)).append(QByteArray(8, '\x02'));
    EXPECT_EQ(RtuReplyLength(Bytes(head)), -1);
    // A frame of its code after such a request is no answer: the master never sent one.
    QByteArray padded = req.leftJustified(6, '\0');
    EXPECT_FALSE(ReplyAnswersRequest(Bytes(padded), Bytes(padded)));
    EXPECT_FALSE(InterpretReply(Bytes(padded), Bytes(padded)).store);
  }
  for (uint8_t code : {0x00, 0x41, 0x7F}) {
    ASSERT_EQ(FindFunctionCode(code), nullptr);
    const QByteArray head = Hex("01").append(char(code)).append(QByteArray(12, '\x02'));
    EXPECT_EQ(RtuRequestLength(Bytes(head)), -1) << int(code);
    EXPECT_EQ(RtuReplyLength(Bytes(head)), -1) << int(code);
    EXPECT_FALSE(ReplyAnswersRequest(Bytes(head.left(6)), Bytes(head.left(6)))) << int(code);
  }
}

// The quantity limits: a request at a function's limit and its reply fit the largest PDU; the
// master merges a poll up to the limit and no further, and splits a multiple write there.
TEST(FunctionCodeTable, QuantityLimits) {
  for (uint8_t fc : kReadFunctionCodes) {
    SCOPED_TRACE(testing::Message() << "function " << int(fc));
    const FunctionCodeRow& row = *FindFunctionCode(fc);
    const int limit = ReadLimit(fc);
    ASSERT_GT(limit, 0);
    EXPECT_LE(2 + ReadReplyDataBytes(row, limit), kMaxPduSize);
    EXPECT_LE(ReadReplyDataBytes(row, limit), 255);

    TMBm m(std::make_unique<NullSerialDevice>());
    const uint32_t first = IsFileRecordFunction(fc) ? 4u << 16 : 0u;
    m.AddItems(1, fc, first, uint16_t(limit + 1), true, false, "", true);
    uint8_t tx[TMBm::kTxBufSize], bin[16];
    int n = m.BuildRequest(tx);
    ASSERT_GT(n, 2);
    uint32_t addr = 0;
    uint16_t quantity = 0;
    ASSERT_TRUE(ReadRequestRange({tx, size_t(n - 2)}, addr, quantity));
    EXPECT_EQ(quantity, limit);
    EXPECT_EQ(addr, first);
    n = BuildPollRequest(bin, 1, fc, first + uint32_t(limit), 1);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(tx), m.BuildRequest(tx) - 2),
              QByteArray(reinterpret_cast<char*>(bin), n));
  }

  for (uint8_t fc : kWriteFunctionCodes) {
    SCOPED_TRACE(testing::Message() << "function " << int(fc));
    const int limit = WriteLimit(fc);
    ASSERT_GT(limit, 0);
    test::FakeLine line;
    TMBm m(std::make_unique<test::FakeDevice>(&line));
    OpenOn(m);
    const std::vector<uint16_t> words(size_t(limit) + 1, 1);
    const std::vector<uint8_t> bits(size_t(limit) + 1, 1);
    const uint16_t count = uint16_t(limit + 1);
    switch (fc) {
      case 5: ASSERT_FALSE(m.WriteCoil(1, 0, count, bits.data())); break;
      case 6: ASSERT_FALSE(m.WriteRegister(1, 0, count, words.data())); break;
      case 15: ASSERT_FALSE(m.WriteCoils(1, 0, count, bits.data(), true)); break;
      case 16: ASSERT_FALSE(m.WriteRegisters(1, 0, count, words.data(), true)); break;
      case 21: ASSERT_FALSE(m.WriteFileRecord(1, 4u << 16, count, words.data(), true)); break;
      default: FAIL() << "no write of this function here";
    }
    // The first request: the function's limit, and within the largest PDU.
    const TWriteSlot& slot = m.WriteQueue()[0];
    const QByteArray first(reinterpret_cast<const char*>(slot.Data.data()), slot.Len - 2);
    EXPECT_LE(first.size() - 1, kMaxPduSize);
    EXPECT_EQ(RtuRequestLength(Bytes(first)), slot.Len);
    if (fc == 5 || fc == 6) continue;  // one item a request, whatever was asked
    const int at = IsFileRecordFunction(fc) ? 8 : 4;
    EXPECT_EQ(uint8_t(first[1]), fc);
    EXPECT_EQ(uint8_t(first[at]) << 8 | uint8_t(first[at + 1]), limit);
  }
}

// Write queue: frames fixed at queuing time in the port's framing, chunked by MultiWr.
TEST(WriteQueue, MultiWriteIsOneRequestOtherwiseOnePerRegister) {
  test::FakeLine line;
  TMBm m(std::make_unique<test::FakeDevice>(&line));
  OpenOn(m);
  const uint16_t v[2] = {0x1234, 0x5678};
  EXPECT_FALSE(m.WriteRegisters(1, 100, 2, v, true));
  EXPECT_FALSE(m.WriteRegisters(1, 100, 2, v, false));
  auto frame = [&](int slot) {
    const TWriteSlot& s = m.WriteQueue()[slot];
    return QByteArray(reinterpret_cast<const char*>(s.Data.data()), s.Len - 2);
  };
  EXPECT_EQ(frame(0), Hex("01100064000204" "12345678"));
  EXPECT_EQ(frame(1), Hex("0110006400010212" "34"));
  EXPECT_EQ(frame(2), Hex("0110006500010256" "78"));
  EXPECT_FALSE(m.WriteQueue()[3].Pending);
}

// The one write entry queues only write functions of the table.
TEST(WriteQueue, WriteRequestTakesOnlyWriteFunctions) {
  test::FakeLine line;
  TMBm m(std::make_unique<test::FakeDevice>(&line));
  OpenOn(m);
  const uint16_t v[2] = {7, 8};
  for (uint8_t fc : {3, 20, 23, 99}) EXPECT_TRUE(m.WriteRequest(1, fc, 0, 2, v, true)) << int(fc);
  EXPECT_FALSE(m.WriteQueue()[0].Pending);
  EXPECT_FALSE(m.WriteRequest(1, 16, 0, 2, v, true));
  const TWriteSlot& s = m.WriteQueue()[0];
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(s.Data.data()), s.Len - 2),
            Hex("0110000000020400070008"));
}

// The one-shot entry queues any served code whose data is as long as its request takes, and its
// answer comes back through requestAnswered as a write's does.
TEST(WriteQueue, TransactQueuesRequestsOfTheirRowsLengthAndHearsTheAnswer) {
  test::FakeLine line;
  TMBm m(std::make_unique<test::FakeDevice>(&line));
  OpenOn(m);
  struct Case {
    uint8_t fc;
    const char* data;
    bool refused;
  };
  const Case cases[] = {
      {0x2B, "0E0100", false}, {0x2B, "0E01", true},   {0x11, "", false},
      {0x11, "00", true},      {0x03, "00000001", false}, {0x41, "", true},
      {0x17, "0000000100000001020001", false},  {0x17, "00000001000000010200", true},
  };
  int queued = 0;
  for (const Case& c : cases) {
    const QByteArray data = Hex(c.data);
    EXPECT_EQ(m.Transact(7, c.fc, Bytes(data)), c.refused) << int(c.fc) << " " << c.data;
    if (c.refused) continue;
    const TWriteSlot& s = m.WriteQueue()[size_t(queued++)];
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(s.Data.data()), s.Len - 2),
              QByteArray(1, '\x07').append(char(c.fc)).append(data));
  }
  QByteArray request, answer;
  QObject::connect(&m, &TMBm::requestAnswered, [&](const QByteArray& q, const QByteArray& a) {
    request = q;
    answer = a;
  });
  m.ScanTick();
  ASSERT_EQ(line.written.size(), 1u);
  const QByteArray reply = Hex("072B0E0183000001000141");
  const QByteArray wire = Encode(mtRTU, Bytes(reply).data(), int(reply.size()));
  m.InjectReceived(Bytes(wire).data(), int(wire.size()));
  m.DealFrame();
  EXPECT_EQ(request, Hex("072B0E0100"));
  EXPECT_EQ(answer, reply);
  EXPECT_FALSE(m.Busy());
}

TEST(WriteQueue, FullQueueRefusesAndKeepsOrder) {
  test::FakeLine line;
  TMBm m(std::make_unique<test::FakeDevice>(&line));
  OpenOn(m);
  for (int i = 0; i < kWriteQueueSlots; ++i) {
    const uint16_t v = static_cast<uint16_t>(i);
    ASSERT_FALSE(m.WriteRegister(1, 0, 1, &v)) << i;
  }
  const uint16_t extra = 999;
  EXPECT_TRUE(m.WriteRegister(1, 0, 1, &extra));
  uint8_t buf[TMBm::kTxBufSize];
  for (int i = 0; i < kWriteQueueSlots; ++i) {
    const int n = m.BuildRequest(buf);
    ASSERT_EQ(n, 8);
    EXPECT_EQ(buf[4] << 8 | buf[5], i);
  }
  EXPECT_EQ(m.BuildRequest(buf), 0);  // empty poll table, empty queue
}

// Addresses end at 0xFFFF (records at 0xFFFF within a file): a write that would run past the end
// is refused whole instead of wrapping its tail to address 0.
TEST(WriteQueue, WritesPastTheLastAddressAreRefused) {
  const uint16_t regs[2] = {1, 2};
  const uint8_t coils[2] = {1, 1};
  struct Case {
    const char* what;
    std::function<bool(TMBm&)> write;
    bool refused;
  };
  const Case cases[] = {
      {"coils", [&](TMBm& m) { return m.WriteCoil(1, 0xFFFF, 2, coils); }, true},
      {"multi coils", [&](TMBm& m) { return m.WriteCoils(1, 0xFFFF, 2, coils, false); }, true},
      {"register", [&](TMBm& m) { return m.WriteRegister(1, 0xFFFF, 2, regs); }, true},
      {"registers", [&](TMBm& m) { return m.WriteRegisters(1, 0xFFFF, 2, regs, false); }, true},
      {"multi registers", [&](TMBm& m) { return m.WriteRegisters(1, 0xFFFF, 2, regs, true); }, true},
      {"file record", [&](TMBm& m) { return m.WriteFileRecord(1, 0x0004FFFF, 2, regs, false); },
       true},
      {"last register", [&](TMBm& m) { return m.WriteRegisters(1, 0xFFFE, 2, regs, false); }, false},
      {"last record", [&](TMBm& m) { return m.WriteFileRecord(1, 0x0004FFFE, 2, regs, true); },
       false},
  };
  for (const Case& c : cases) {
    test::FakeLine line;
    TMBm m(std::make_unique<test::FakeDevice>(&line));
  OpenOn(m);
    EXPECT_EQ(c.write(m), c.refused) << c.what;
    int pending = 0;
    for (const TWriteSlot& s : m.WriteQueue()) pending += s.Pending;
    EXPECT_EQ(pending == 0, c.refused) << c.what;
    for (const TWriteSlot& s : m.WriteQueue()) {
      if (!s.Pending || s.Data[1] == 0x15) continue;
      EXPECT_NE(s.Data[2] << 8 | s.Data[3], 0) << c.what;
    }
  }
}

// A file record write is answered by its own echo: every request of it is a frame this master
// accepts back (it used to split 122 records into a 256-byte frame whose echo always failed).
TEST(WriteQueue, FileRecordWritesAreEchoedAsFramesTheMasterAccepts) {
  test::FakeLine line;
  TMBm m(std::make_unique<test::FakeDevice>(&line));
  OpenOn(m);
  std::vector<uint16_t> v(200, 0x1234);
  EXPECT_FALSE(m.WriteFileRecord(1, 3u << 16, 200, v.data(), true));
  int records = 0;
  for (const TWriteSlot& s : m.WriteQueue()) {
    if (!s.Pending) continue;
    EXPECT_TRUE(CheckFrame(mtRTU, s.Data.data(), s.Len)) << s.Len;
    records += s.Data[8] << 8 | s.Data[9];
  }
  EXPECT_EQ(records, 200);
}

TEST(WriteQueue, AsciiMultiWriteStillFitsASlot) {
  test::FakeLine line;
  TMBm m(std::make_unique<test::FakeDevice>(&line));
  OpenOn(m);
  m.SetProtocolType(mtASCII);
  std::vector<uint16_t> v(123, 0xABCD);
  EXPECT_FALSE(m.WriteRegisters(1, 0, 123, v.data(), true));
  int frames = 0, registers = 0;
  for (const TWriteSlot& s : m.WriteQueue()) {
    if (!s.Pending) continue;
    ++frames;
    uint8_t bin[200];
    const int n = DecodeFrame(mtASCII, s.Data.data(), s.Len, bin, sizeof bin);
    ASSERT_GT(n, 7);
    EXPECT_TRUE(CheckFrame(mtASCII, bin, n));
    registers += bin[4] << 8 | bin[5];
  }
  EXPECT_GT(frames, 1);
  EXPECT_EQ(registers, 123);
}

}  // namespace
}  // namespace vx
