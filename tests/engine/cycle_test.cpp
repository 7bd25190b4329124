// The request cycle driven tick by tick on a scripted device: merging and splitting of poll
// requests, round robin, writes first, replies, exceptions, timeouts, late and foreign replies,
// reception split over ticks, counters and log lines.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "engine/frame_codec.h"
#include "engine/mbm.h"
#include "fake_device.h"

namespace vx {
namespace {

using test::Hex;

QByteArray WithCrc(const QByteArray& bin) {
  const uint16_t crc = CheckSum_mb_rtu(reinterpret_cast<const uint8_t*>(bin.data()), bin.size());
  QByteArray f = bin;
  f.append(static_cast<char>(crc & 0xFF)).append(static_cast<char>(crc >> 8));
  return f;
}

class CycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_.SetSerialPort("pts/99");
    m_.SetLogLines(&log_);
    m_.SetPoll(true);
  }
  // Sends the next request, returns its binary form (no checksum), or empty when nothing was sent.
  QByteArray Send() {
    const size_t before = line_.written.size();
    m_.ScanTick();
    if (line_.written.size() == before) return {};
    const QByteArray& w = line_.written.back();
    if (m_.ProtocolType() == mtRTU) return w.left(w.size() - 2);
    uint8_t bin[300];
    const int n = DecodeFrame(mtASCII, reinterpret_cast<const uint8_t*>(w.data()), w.size(), bin,
                              sizeof bin);
    return QByteArray(reinterpret_cast<char*>(bin), n - 1);
  }
  // Delivers bytes as they arrive in one receive tick, then a silent tick ends the block.
  void Receive(const QByteArray& bytes) {
    line_.reads.push_back(bytes);
    m_.RxTick();
    m_.RxTick();
  }
  uint32_t Status(uint8_t id, uint8_t fc, uint32_t a, uint16_t* value = nullptr) {
    uint16_t v = 0xFFFF;
    uint32_t s = 99;
    TDateTime t = 0;
    EXPECT_FALSE(m_.GetItem(id, fc, a, v, s, t));
    if (value) *value = v;
    return s;
  }
  test::FakeLine line_;
  TMBm m_{nullptr, std::make_unique<test::FakeDevice>(&line_)};
  LineList log_;
};

TEST_F(CycleTest, EmptyTableSendsNothing) {
  EXPECT_TRUE(m_.GetPoll());
  EXPECT_TRUE(Send().isEmpty());
  EXPECT_FALSE(m_.Busy());
}

struct MergeCase {
  const char* what;
  std::vector<std::tuple<int, int, int, int, bool>> adds;  // id, fc, addr, count, multiRd
  int clearMultiRdAt;                                      // -1: none
  std::vector<QByteArray> expected;                        // requests in order
};

void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.what; }

class MergeTest : public CycleTest, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(MergeTest, RequestsInOrder) {
  const MergeCase& c = GetParam();
  for (auto [id, fc, addr, count, rd] : c.adds) m_.AddItems(id, fc, addr, count, rd, false, "", true);
  if (c.clearMultiRdAt >= 0) m_.AddItems(1, 3, c.clearMultiRdAt, 1, false, false, "", true);
  for (const QByteArray& want : c.expected) {
    EXPECT_EQ(Send().toHex(), want.toHex()) << c.what;
    m_.RxTimeOutTick();  // no reply: clears Busy
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cycle, MergeTest,
    ::testing::Values(
        MergeCase{"ten registers", {{1, 3, 0, 10, true}}, -1,
                  {Hex("01030000000A"), Hex("01030000000A")}},
        MergeCase{"MultiRd cleared at 5", {{1, 3, 0, 10, true}}, 5,
                  {Hex("010300000005"), Hex("010300050005"), Hex("010300000005")}},
        MergeCase{"130 registers", {{1, 3, 0, 130, true}}, -1,
                  {Hex("01030000007D"), Hex("0103007D0005")}},
        MergeCase{"gap", {{1, 3, 0, 3, true}, {1, 3, 10, 1, true}}, -1,
                  {Hex("010300000003"), Hex("0103000A0001"), Hex("010300000003")}},
        MergeCase{"2001 coils", {{1, 1, 0, 2001, true}}, -1,
                  {Hex("0101000007D0"), Hex("010107D00001")}},
        MergeCase{"round robin", {{1, 3, 0, 2, true}, {2, 3, 0, 2, true}}, -1,
                  {Hex("010300000002"), Hex("020300000002"), Hex("010300000002")}},
        MergeCase{"file records",
                  {{1, 20, (4 << 16) | 1, 2, true}, {1, 20, (5 << 16) | 3, 1, true}}, -1,
                  {Hex("01140706000400010002"), Hex("01140706000500030001")}},
        MergeCase{"file record merge limit", {{1, 20, 0, 130, true}}, -1,
                  {Hex("01140706000000000079"), Hex("01140706000000790009")}}),
    [](const ::testing::TestParamInfo<MergeCase>& info) {
      std::string name = info.param.what;
      for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST_F(CycleTest, QueuedWriteGoesOutBeforeTheNextPoll) {
  m_.AddItems(1, 3, 0, 1, true, false, "", true);
  EXPECT_EQ(Send(), Hex("010300000001"));
  const uint16_t v = 0x55;
  m_.WriteRegister(1, 7, 1, &v);
  EXPECT_TRUE(Send().isEmpty());  // still waiting for the reply
  Receive(WithCrc(Hex("0103020011")));
  EXPECT_EQ(Send(), Hex("010600070055"));
  Receive(WithCrc(Hex("010600070055")));
  EXPECT_EQ(Send(), Hex("010300000001"));
}

TEST_F(CycleTest, ReplyStoresValuesCountsAndLogs) {
  m_.AddItems(1, 3, 10, 5, true, false, "", true);
  ASSERT_EQ(Send(), Hex("0103000A0005"));
  EXPECT_TRUE(m_.Busy());
  const QByteArray reply = WithCrc(Hex("01030A00010002000300040005"));
  Receive(reply);
  EXPECT_FALSE(m_.Busy());
  for (int k = 0; k < 5; ++k) {
    uint16_t v;
    EXPECT_EQ(Status(1, 3, 10 + k, &v), stOk);
    EXPECT_EQ(v, k + 1);
  }
  EXPECT_EQ(m_.CntSendFrames(), 1u);
  EXPECT_EQ(m_.CntSendBytes(), 8u);
  EXPECT_EQ(m_.CntRecvFrames(), 1u);
  EXPECT_EQ(m_.CntRecvBytes(), static_cast<uint32_t>(reply.size()));
  ASSERT_EQ(log_.Lines().size(), 2);
  const QRegularExpression t(R"(^\[\d\d:\d\d:\d\d\.\d\d\d\]\[pts/99\]\[T\] 0103000A0005[0-9A-F]{4}$)");
  EXPECT_TRUE(t.match(log_.Lines()[0]).hasMatch()) << log_.Lines()[0].toStdString();
  EXPECT_TRUE(log_.Lines()[1].endsWith("[pts/99][R] " + QString(reply.toHex().toUpper())));
  m_.ClearCounters();
  EXPECT_EQ(m_.CntSendBytes() + m_.CntSendFrames() + m_.CntRecvBytes() + m_.CntRecvFrames(), 0u);
}

TEST_F(CycleTest, ExceptionReplySetsStatusAndZero) {
  m_.AddItems(1, 3, 10, 5, true, false, "", true);
  const uint16_t ones[5] = {1, 1, 1, 1, 1};
  m_.StoreRange(1, 3, 10, 5, ones, stOk);
  ASSERT_EQ(Send(), Hex("0103000A0005"));
  Receive(Hex("018302C0F1"));
  for (int k = 0; k < 5; ++k) {
    uint16_t v;
    EXPECT_EQ(Status(1, 3, 10 + k, &v), 4u);
    EXPECT_EQ(v, 0);
  }
  // The exception adds no sample: the newest is still the 0 that the first store replaced.
  std::vector<uint64_t> h(m_.HistoryRecSize());
  m_.ReadHistory16(1, 3, 10, h.data());
  EXPECT_EQ(h[0], 0u);
  EXPECT_EQ(h[1], 0u);
}

// Groups whose function is not a read are never polled: the frame would be a write or a
// diagnostic request.
TEST_F(CycleTest, OnlyReadFunctionsArePolled) {
  for (uint8_t fc : {5, 6, 8, 15, 16, 21}) m_.AddItems(1, fc, 1, 2, true, false, "", true);
  EXPECT_TRUE(Send().isEmpty());
  EXPECT_FALSE(m_.Busy());
  m_.AddItems(2, 4, 7, 1, true, false, "", true);
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(Send(), Hex("020400070001"));
    m_.RxTimeOutTick();
  }
}

TEST_F(CycleTest, TimeoutThenLateReply) {
  m_.AddItems(1, 4, 0, 2, true, false, "", true);
  ASSERT_EQ(Send(), Hex("010400000002"));
  m_.RxTimeOutTick();
  EXPECT_EQ(Status(1, 4, 0), stTimeOut);
  EXPECT_EQ(Status(1, 4, 1), stTimeOut);
  Receive(WithCrc(Hex("01040400070008")));  // late, but it answers the last request sent
  uint16_t v;
  EXPECT_EQ(Status(1, 4, 1, &v), stOk);
  EXPECT_EQ(v, 8);
}

TEST_F(CycleTest, WriteTimeoutChangesNoItem) {
  m_.AddItems(1, 3, 0, 1, true, false, "", true);
  const uint16_t v = 1;
  m_.WriteRegister(1, 0, 1, &v);
  ASSERT_EQ(Send(), Hex("010600000001"));
  m_.RxTimeOutTick();
  EXPECT_EQ(Status(1, 3, 0), stInit);
}

// Frames that do not answer the outstanding request end it but store nothing.
TEST_F(CycleTest, ForeignAndBrokenFramesStoreNothing) {
  m_.AddItems(1, 3, 0, 2, true, false, "", true);
  m_.AddItems(2, 3, 0, 2, true, false, "", true);
  const QByteArray foreign[] = {
      WithCrc(Hex("02030400AA00BB")),      // another slave's reply
      WithCrc(Hex("01040400AA00BB")),      // another function
      WithCrc(Hex("01030200AA")),          // one register of the two asked
      Hex("01030400AA00BB0000"),           // bad CRC
      Hex("FF") + WithCrc(Hex("01030400AA00BB")),  // stray byte before the reply
      WithCrc(Hex("01030400AA00BB")) + WithCrc(Hex("01030400AA00BB")),  // two frames joined
  };
  ASSERT_EQ(Send(), Hex("010300000002"));
  uint32_t frames = 0;
  for (const QByteArray& f : foreign) {
    Receive(f);
    const bool partial = f == foreign[2];
    EXPECT_EQ(Status(1, 3, 1), partial ? stTimeOut : stInit) << f.toHex().toStdString();
    if (partial) {
      EXPECT_EQ(Status(1, 3, 0), stOk);
      ++frames;
      m_.AddItems(1, 3, 0, 2, true, false, "", true);  // reset to stInit for the next case
    }
    EXPECT_EQ(m_.CntRecvFrames(), frames);
  }
  EXPECT_EQ(Status(2, 3, 0), stInit);
  EXPECT_EQ(log_.Lines().filter("[R] ").size(), 6);
}

TEST_F(CycleTest, ReceptionAcrossTicks) {
  m_.AddItems(1, 3, 0, 2, true, false, "", true);
  const QByteArray reply = WithCrc(Hex("01030400AA00BB"));
  ASSERT_EQ(Send(), Hex("010300000002"));
  // Bytes arriving in consecutive ticks are one frame.
  line_.reads.push_back(reply.left(4));
  m_.RxTick();
  line_.reads.push_back(reply.mid(4));
  m_.RxTick();
  m_.RxTick();
  EXPECT_EQ(Status(1, 3, 1), stOk);
  EXPECT_EQ(m_.CntRecvFrames(), 1u);

  // A whole silent tick in the middle splits it into two blocks that both fail.
  m_.AddItems(1, 3, 0, 2, true, false, "", true);
  ASSERT_EQ(Send(), Hex("010300000002"));
  Receive(reply.left(4));
  Receive(reply.mid(4));
  EXPECT_EQ(Status(1, 3, 1), stInit);
  EXPECT_EQ(m_.CntRecvFrames(), 1u);

  // One to three bytes wait for more instead of ending the block.
  ASSERT_FALSE(Send().isEmpty());
  const uint32_t before = m_.CntRecvBytes();
  Receive(Hex("0103"));
  EXPECT_TRUE(m_.Busy());
  EXPECT_EQ(m_.CntRecvBytes(), before);
}

TEST_F(CycleTest, AsciiFraming) {
  m_.SetProtocolType(mtASCII);
  m_.AddItems(1, 3, 0, 10, true, false, "", true);
  ASSERT_EQ(line_.written.size(), 0u);
  ASSERT_EQ(Send(), Hex("01030000000A"));
  EXPECT_EQ(line_.written.back(), QByteArray(":01030000000AF2\r\n"));
  EXPECT_TRUE(log_.Lines().back().endsWith("[T] :01030000000AF2"));
  EXPECT_EQ(m_.CntSendBytes(), 17u);
  // A reply with two of the ten registers: the other eight read as not answered.
  uint8_t bin[16] = {0x01, 0x03, 0x04, 0x00, 0x11, 0x00, 0x22};
  bin[7] = LrcOfBytes(bin, 7);
  uint8_t wire[64];
  const int n = EncodeFrame(mtASCII, bin, 7, wire, sizeof wire);
  Receive(QByteArray(reinterpret_cast<char*>(wire), n));
  uint16_t v;
  EXPECT_EQ(Status(1, 3, 1, &v), stOk);
  EXPECT_EQ(v, 0x22);
  EXPECT_EQ(Status(1, 3, 2), stTimeOut);
  EXPECT_EQ(Status(1, 3, 9), stTimeOut);
}

TEST_F(CycleTest, SettingChangeReopensAndStopsPolling) {
  EXPECT_EQ(line_.opens, 1);
  m_.SetPoll(true);  // already open: no reopen
  EXPECT_EQ(line_.opens, 1);
  m_.SetSerialSpeed(115200);
  EXPECT_EQ(line_.opens, 2);
  EXPECT_TRUE(m_.IsOpen());
  EXPECT_TRUE(m_.RxEn());
  EXPECT_FALSE(m_.GetPoll());
  EXPECT_FALSE(m_.ScanDelayEn());
  EXPECT_EQ(line_.settings.speed, 115200u);
}

TEST(CycleOpen, UnopenableDeviceLeavesPollOff) {
  test::FakeLine line;
  line.refuseOpen = true;
  TMBm m(nullptr, std::make_unique<test::FakeDevice>(&line));
  m.SetSerialPort("ttyUSB9");
  m.AddItems(1, 3, 0, 1, true, false, "", true);
  m.SetPoll(true);
  EXPECT_FALSE(m.GetPoll());
  EXPECT_FALSE(m.ScanDelayEn());
  m.ScanTick();
  EXPECT_TRUE(line.written.empty());
}

}  // namespace
}  // namespace vx
