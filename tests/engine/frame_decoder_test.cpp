// The traffic decoder as a table of frames over RTU, ASCII and Modbus TCP: requests and replies,
// good and exception, bad checksum, too short, no frame at all, an unknown function, a reply from
// another slave; and the words the decoded log prints for them.
#include <gtest/gtest.h>

#include <QByteArray>
#include <optional>
#include <vector>

#include "engine/frame_codec.h"
#include "engine/frame_decoder.h"
#include "engine/traffic_log.h"
#include "engine/traffic_text.h"

namespace vx {
namespace {

// Views the array's bytes as unsigned without copying, so the span is only valid while that
// QByteArray lives and is not modified.
std::span<const uint8_t> Bytes(const QByteArray& a) {
  return {reinterpret_cast<const uint8_t*>(a.constData()), size_t(a.size())};
}

// Appends the Modbus RTU CRC low byte first, then high byte: the read request 010300000002 gets C4
// 0B, so its CRC value is 0x0BC4.
QByteArray Rtu(const char* hex) {
  QByteArray b = QByteArray::fromHex(hex);
  const uint16_t crc = CheckSum_mb_rtu(Bytes(b).data(), int(b.size()));
  b.append(char(crc & 0xFF)).append(char(crc >> 8));
  return b;
}

// Flipping the lowest bit of the last byte, the CRC's high byte, keeps the length and every other
// byte intact, so only the checksum check can fail.
QByteArray BadCrc(const char* hex) {
  QByteArray b = Rtu(hex);
  b[b.size() - 1] = char(b[b.size() - 1] ^ 1);
  return b;
}

// Builds an ASCII frame: a colon, then the uppercase hex of the bytes followed by their LRC as two
// more hex characters, then CR LF.
QByteArray Ascii(const char* hex) {
  const QByteArray b = QByteArray::fromHex(hex);
  const uint8_t lrc = LrcOfBytes(Bytes(b).data(), int(b.size()));
  return ':' + (b.toHex() + QByteArray(1, char(lrc)).toHex()).toUpper() + "\r\n";
}

// The six-byte MBAP header carries the transaction ID big-endian in bytes 0-1, a zero protocol ID
// and a length counting unit plus PDU; only the length's low byte is set, so this serves payloads
// up to 255 bytes. Mbap(7, "01030000000A") gives 000700000006 followed by those six bytes.
QByteArray Mbap(uint16_t tid, const char* hex) {
  const QByteArray b = QByteArray::fromHex(hex);
  QByteArray h(6, '\0');
  h[0] = char(tid >> 8);
  h[1] = char(tid);
  h[5] = char(b.size());
  return h + b;
}

// One expected decode; every field after form is compared only when form is kFrame.
struct Case {
  const char* what;
  TMbType type;
  bool sent;
  QByteArray wire;
  QByteArray request;  // binary, for replies
  FrameForm form;
  FrameCheck check;
  int slave;
  int fc;
  const char* function;  // nullptr: unknown
  int exceptionCode;     // 0: none
  // The expected start address and quantity; nullopt means the decoder must report no range.
  std::optional<std::pair<uint32_t, uint16_t>> range;
  // Only this many values are compared, while valueTotal is the decoder's full count: the
  // ten-register reply checks four of ten.
  std::vector<uint16_t> values;  // the first ones kept
  int valueTotal;
  bool answers;
  bool otherSlave;
};

// Lets gtest print a failing parameter as its description rather than as the raw bytes of the
// struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

std::vector<Case> Cases() {
  const QByteArray read10 = QByteArray::fromHex("01030000000A");
  // Replies addressed by this request read from 0x0064, which is why they expect range {100, 2}.
  // In the coils case, request 01010013000A means address 19 and quantity 10, and reply byte CD
  // read least significant bit first gives 1, 0, 1, 1.
  const QByteArray read2 = QByteArray::fromHex("010300640002");
  return {
      {"RTU read request", mtRTU, true, Rtu("01030000000A"), {}, FrameForm::kFrame,
       FrameCheck::kGood, 1, 3, "Read Holding Registers", 0, {{0, 10}}, {}, 0, false, false},
      {"RTU read reply, addressed by its request", mtRTU, false, Rtu("010304000100FF"), read2,
       FrameForm::kFrame, FrameCheck::kGood, 1, 3, "Read Holding Registers", 0, {{100, 2}},
       {1, 255}, 2, true, false},
      {"RTU reply of ten registers keeps four", mtRTU, false,
       Rtu("010314000100020003000400050006000700080009000A"), read10, FrameForm::kFrame,
       FrameCheck::kGood, 1, 3, "Read Holding Registers", 0, {{0, 10}}, {1, 2, 3, 4}, 10, true,
       false},
      {"RTU exception", mtRTU, false, Rtu("018302"), read10, FrameForm::kFrame, FrameCheck::kGood,
       1, 3, "Read Holding Registers", 2, {{0, 10}}, {}, 0, true, false},
      // Shown as it came, but it answers nothing.
      {"RTU bad CRC", mtRTU, false, BadCrc("010304000100FF"), read2, FrameForm::kFrame,
       FrameCheck::kBad, 1, 3, "Read Holding Registers", 0, {{100, 2}}, {1, 255}, 2, false, false},
      {"RTU too short", mtRTU, false, QByteArray::fromHex("0103"), read2, FrameForm::kShort,
       FrameCheck::kBad, 0, 0, nullptr, 0, {}, {}, 0, false, false},
      {"RTU unknown function", mtRTU, false, Rtu("0141AA"), {}, FrameForm::kFrame,
       FrameCheck::kGood, 1, 0x41, nullptr, 0, {}, {}, 0, false, false},
      {"RTU reply from another slave", mtRTU, false, Rtu("0203020007"),
       QByteArray::fromHex("010300000001"), FrameForm::kFrame, FrameCheck::kGood, 2, 3,
       "Read Holding Registers", 0, {{0, 1}}, {7}, 1, false, true},
      {"RTU coils reply, bits by the request's quantity", mtRTU, false, Rtu("010102CD01"),
       QByteArray::fromHex("01010013000A"), FrameForm::kFrame, FrameCheck::kGood, 1, 1,
       "Read Coils", 0, {{19, 10}}, {1, 0, 1, 1}, 10, true, false},
      {"RTU write of ten coils", mtRTU, true, Rtu("010F0013000A02CD01"), {}, FrameForm::kFrame,
       FrameCheck::kGood, 1, 15, "Write Multiple Coils", 0, {{19, 10}}, {1, 0, 1, 1}, 10, false,
       false},
      {"RTU write single coil on", mtRTU, true, Rtu("010500ACFF00"), {}, FrameForm::kFrame,
       FrameCheck::kGood, 1, 5, "Write Single Coil", 0, {{172, 1}}, {1}, 1, false, false},
      {"ASCII read request", mtASCII, true, Ascii("110300000002"), {}, FrameForm::kFrame,
       FrameCheck::kGood, 17, 3, "Read Holding Registers", 0, {{0, 2}}, {}, 0, false, false},
      {"ASCII bad LRC", mtASCII, false, ":0103020007F4\r\n", QByteArray::fromHex("010300000001"),
       FrameForm::kFrame, FrameCheck::kBad, 1, 3, "Read Holding Registers", 0, {{0, 1}}, {7}, 1,
       false, false},
      {"ASCII exception", mtASCII, false, Ascii("018404"), QByteArray::fromHex("010400000001"),
       FrameForm::kFrame, FrameCheck::kGood, 1, 4, "Read Input Registers", 4, {{0, 1}}, {}, 0,
       true, false},
      {"ASCII without a colon", mtASCII, false, "hello\r\n", {}, FrameForm::kNoFrame,
       FrameCheck::kNone, 0, 0, nullptr, 0, {}, {}, 0, false, false},
      {"TCP read request", mtTCP, true, Mbap(7, "01030000000A"), {}, FrameForm::kFrame,
       FrameCheck::kNone, 1, 3, "Read Holding Registers", 0, {{0, 10}}, {}, 0, false, false},
      {"TCP exception", mtTCP, false, Mbap(7, "018301"), read10, FrameForm::kFrame,
       FrameCheck::kNone, 1, 3, "Read Holding Registers", 1, {{0, 10}}, {}, 0, true, false},
      {"TCP header with a wrong length", mtTCP, false, Mbap(7, "01030000000A").left(9), {},
       FrameForm::kNoFrame, FrameCheck::kNone, 0, 0, nullptr, 0, {}, {}, 0, false, false},
      {"RTU over TCP frames like RTU", mtRTUoverTCP, false, BadCrc("018302"), read10,
       FrameForm::kFrame, FrameCheck::kBad, 1, 3, "Read Holding Registers", 2, {{0, 10}}, {}, 0,
       false, false},
  };
}

class FrameDecoder : public ::testing::TestWithParam<Case> {};

TEST_P(FrameDecoder, SaysWhatTheFrameHolds) {
  const Case& c = GetParam();
  // Sent frames carry an empty request, so the decoder gets an empty span to match against.
  const DecodedFrame f = DecodeTrafficFrame(c.type, c.sent, Bytes(c.wire), Bytes(c.request));
  EXPECT_EQ(f.form, c.form);
  // Short and non-frame cases leave slave, function and range unchecked.
  if (c.form != FrameForm::kFrame) return;
  EXPECT_EQ(f.check, c.check);
  EXPECT_EQ(f.slave, c.slave);
  EXPECT_EQ(f.fc, c.fc);
  if (c.function) {
    ASSERT_NE(f.row, nullptr) << c.function;
    EXPECT_STREQ(f.row->name, c.function);
  } else {
    EXPECT_EQ(f.row, nullptr);
  }
  EXPECT_EQ(f.exception, c.exceptionCode != 0);
  EXPECT_EQ(f.exceptionCode, c.exceptionCode);
  EXPECT_EQ(f.hasRange, c.range.has_value());
  // Addresses are compared only when both sides report a range, so a missing range fails once, at
  // hasRange, instead of reading unset fields.
  if (c.range && f.hasRange) {
    EXPECT_EQ(f.addr, c.range->first);
    EXPECT_EQ(f.quantity, c.range->second);
  }
  EXPECT_EQ(f.valueTotal, c.valueTotal);
  for (size_t k = 0; k < c.values.size(); ++k) EXPECT_EQ(f.values[k], c.values[k]) << k;
  EXPECT_EQ(f.answers, c.answers);
  EXPECT_EQ(f.otherSlave, c.otherSlave);
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameDecoder, ::testing::ValuesIn(Cases()),
                         [](const auto& info) {
                           // Test names keep only alphanumeric characters of the description,
                           // since gtest parameter names may not contain spaces or punctuation:
                           // "RTU bad CRC" becomes RTUbadCRC.
                           std::string name;
                           for (const char* p = info.param.what; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

TrafficRow Row(TrafficKind kind, TMbType type, const QByteArray& wire, const QByteArray& request,
               double responseMs) {
  TrafficEvent e;
  e.kind = kind;
  // TDateTime counts days, so 0.5 is noon and 35 ms adds 35 / 86,400,000 of a day.
  e.time = 0.5 + 35.0 / 86400000.0;  // 12:00:00.035
  e.port = "pts/3";
  e.type = type;
  e.wire = wire;
  e.request = request;
  e.responseMs = responseMs;
  return DecodeTrafficEvent(e);
}

TEST(TrafficText, NamesEverythingTheRowHolds) {
  const QByteArray read2 = QByteArray::fromHex("010300640002");
  EXPECT_EQ(TrafficRowText(Row(TrafficKind::kSent, mtRTU, Rtu("010300640002"), {}, -1)),
            "[12:00:00.035][pts/3][T] 从站1 功能03 Read Holding Registers 地址100 数量2 CRC正确");
  // A response time of 34.6 ms prints as 35 ms, and the -1 used for sent rows prints no response
  // time at all.
  EXPECT_EQ(TrafficRowText(Row(TrafficKind::kReceived, mtRTU, Rtu("010304000100FF"), read2, 34.6)),
            "[12:00:00.035][pts/3][R] 从站1 功能03 Read Holding Registers 地址100 数量2 值 1 255 "
            "CRC正确 响应35ms");
  EXPECT_EQ(TrafficRowText(Row(TrafficKind::kReceived, mtASCII, Ascii("018302"), read2, 20)),
            "[12:00:00.035][pts/3][R] 从站1 功能83 Read Holding Registers 地址100 数量2 异常02 "
            "Illegal Data Address LRC正确 响应20ms");
  EXPECT_EQ(TrafficRowText(Row(TrafficKind::kTimeout, mtTCP, {}, read2, -1)),
            "[12:00:00.035][pts/3][超时] 从站1 功能03 Read Holding Registers 地址100 数量2 无应答");
  // A slave-2 reply to a slave-1 request still shows its values and a good CRC, and is named as
  // coming from a slave other than the one asked.
  EXPECT_EQ(TrafficRowText(Row(TrafficKind::kReceived, mtRTU, Rtu("0203020007"), read2, 12)),
            "[12:00:00.035][pts/3][R] 从站2 功能03 Read Holding Registers 地址100 数量2 值 7 "
            "CRC正确 非所请求的从站1 响应12ms");
  // Three 'x' bytes (0x78) are too few for an MBAP frame; the first two still read as transaction
  // 0x7878 = 30840, and the row gives the byte count instead of a decode.
  EXPECT_EQ(TrafficRowText(Row(TrafficKind::kReceived, mtTCP, QByteArray(3, 'x'), {}, -1)),
            "[12:00:00.035][pts/3][R] 事务30840 非有效帧(3字节)");
}

TEST(TrafficText, ErrorsAreWhatGoesWrong) {
  const QByteArray read2 = QByteArray::fromHex("010300640002");
  // Sent requests and good replies are not errors; bad checksums, exceptions, replies from another
  // slave, unframeable bytes and timeouts are.
  EXPECT_FALSE(IsErrorRow(Row(TrafficKind::kSent, mtRTU, Rtu("010300640002"), {}, -1)));
  EXPECT_FALSE(IsErrorRow(Row(TrafficKind::kReceived, mtRTU, Rtu("010304000100FF"), read2, 5)));
  EXPECT_TRUE(IsErrorRow(Row(TrafficKind::kReceived, mtRTU, BadCrc("010304000100FF"), read2, 5)));
  EXPECT_TRUE(IsErrorRow(Row(TrafficKind::kReceived, mtRTU, Rtu("018302"), read2, 5)));
  EXPECT_TRUE(IsErrorRow(Row(TrafficKind::kReceived, mtRTU, Rtu("0203020007"), read2, 5)));
  // Two bytes are shorter than any RTU frame, so they are not a frame at all.
  EXPECT_TRUE(IsErrorRow(Row(TrafficKind::kReceived, mtRTU, "\x55\xAA", read2, 5)));
  EXPECT_TRUE(IsErrorRow(Row(TrafficKind::kTimeout, mtRTU, {}, read2, -1)));
}

TEST(TrafficLogRows, KeepsTheNewestWithinItsBound) {
  // The second argument bounds the rows kept; older rows are evicted as new ones arrive.
  TrafficLog log(nullptr, 3);
  int added = 0;
  // rowAdded fires for every event, including those evicted later, so five signals arrive for
  // three kept rows.
  QObject::connect(&log, &TrafficLog::rowAdded, [&added] { ++added; });
  for (int i = 0; i < 5; ++i) {
    TrafficEvent e;
    e.kind = TrafficKind::kSent;
    e.wire = Rtu("010300000001");
    // Overwriting the address's low byte after the CRC was appended leaves only event 0 with a
    // matching checksum; the three kept rows are events 2, 3 and 4, oldest first.
    e.wire[3] = char(i);
    log.AddEvent(e);
  }
  EXPECT_EQ(added, 5);
  ASSERT_EQ(log.Rows().size(), 3u);
  // The two oldest events, addresses 0 and 1, were evicted to stay within the bound of 3.
  EXPECT_EQ(log.Dropped(), 2);
  EXPECT_EQ(log.Rows().front().frame.addr, 2u);
  EXPECT_EQ(log.Rows().front().frame.check, FrameCheck::kBad);  // the CRC was of address 0
}

}  // namespace
}  // namespace vx
