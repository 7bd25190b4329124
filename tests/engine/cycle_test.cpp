// The request cycle driven tick by tick on a scripted device: merging and splitting of poll
// requests, round robin, writes first, replies, exceptions, timeouts, late and foreign replies,
// the quiet line required after them, reception split over ticks, counters and log lines, and a
// port whose device will not open again.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "engine/frame_codec.h"
#include "engine/mbm.h"
#include "fake_device.h"

namespace vx {
namespace {

using test::Hex;
using test::WithCrc;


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
  // Silent receive ticks until the guard after a timeout or a stray block has passed.
  void Quiet() {
    for (int i = 0; i < m_.GuardTicks(); ++i) m_.RxTick();
  }
  void TimeOut() {
    m_.RxTimeOutTick();
    Quiet();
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
  TMBm m_{std::make_unique<test::FakeDevice>(&line_)};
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
    TimeOut();  // no reply: clears Busy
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
    TimeOut();
  }
}

// A reply after the timeout answers nothing that is outstanding: it is logged and counted, stores
// nothing, and the next request waits until the line has been quiet for the guard time.
TEST_F(CycleTest, LateReplyIsDroppedAndTheLineMustFallQuiet) {
  m_.SetRxTimeOut(100);
  EXPECT_EQ(m_.GuardTicks(), 4);  // ceil(100 / 29)
  m_.AddItems(1, 4, 0, 2, true, false, "", true);
  m_.AddItems(1, 4, 10, 2, true, false, "", true);
  ASSERT_EQ(Send(), Hex("010400000002"));
  m_.RxTimeOutTick();
  EXPECT_EQ(Status(1, 4, 0), stTimeOut);
  EXPECT_TRUE(m_.Guarding());
  EXPECT_TRUE(Send().isEmpty());  // the line has not been quiet yet
  m_.RxTick();
  m_.RxTick();
  Receive(WithCrc(Hex("01040400070008")));  // the late answer to 0-1
  EXPECT_EQ(Status(1, 4, 1), stTimeOut);
  EXPECT_EQ(m_.CntRecvFrames(), 1u);  // a good frame on the line all the same
  for (int i = 0; i < m_.GuardTicks(); ++i) {
    EXPECT_TRUE(Send().isEmpty()) << "after " << i << " quiet ticks";
    m_.RxTick();
  }
  ASSERT_EQ(Send(), Hex("0104000A0002"));
  EXPECT_FALSE(m_.Guarding());
  Receive(WithCrc(Hex("01040400110012")));
  uint16_t v;
  EXPECT_EQ(Status(1, 4, 11, &v), stOk);
  EXPECT_EQ(v, 0x12);
  EXPECT_FALSE(m_.Busy());
  EXPECT_FALSE(Send().isEmpty());  // an answered request needs no quiet line
}

// Input that was waiting when a request goes out is discarded: it cannot be that request's reply.
TEST_F(CycleTest, InputWaitingAtASendIsDiscarded) {
  m_.AddItems(1, 3, 0, 1, true, false, "", true);
  const int before = line_.discards;
  ASSERT_FALSE(Send().isEmpty());
  EXPECT_EQ(line_.discards, before + 1);
  Receive(Hex("0103"));  // a fragment waits in the buffer for more
  m_.RxTimeOutTick();
  Quiet();
  ASSERT_FALSE(Send().isEmpty());
  Receive(WithCrc(Hex("0103020042")));  // without the fragment in front: a good reply
  uint16_t v;
  EXPECT_EQ(Status(1, 3, 0, &v), stOk);
  EXPECT_EQ(v, 0x42);
}

TEST_F(CycleTest, WriteTimeoutChangesNoItem) {
  m_.AddItems(1, 3, 0, 1, true, false, "", true);
  const uint16_t v = 1;
  m_.WriteRegister(1, 0, 1, &v);
  ASSERT_EQ(Send(), Hex("010600000001"));
  m_.RxTimeOutTick();
  EXPECT_EQ(Status(1, 3, 0), stInit);
}

// Frames that do not answer the outstanding request store nothing and do not end the wait: the
// request still gets its own reply or its timeout. Frames with a good checksum count on the line.
TEST_F(CycleTest, ForeignAndBrokenFramesStoreNothing) {
  m_.AddItems(1, 3, 0, 2, true, false, "", true);
  m_.AddItems(2, 3, 0, 2, true, false, "", true);
  struct Case {
    const char* what;
    QByteArray bytes;
    bool goodChecksum;
  };
  const Case cases[] = {
      {"another slave's reply", WithCrc(Hex("02030400AA00BB")), true},
      {"another function", WithCrc(Hex("01040400AA00BB")), true},
      {"one register of the two asked", WithCrc(Hex("01030200AA")), true},
      {"three registers for two", WithCrc(Hex("01030600AA00BB00CC")), true},
      {"byte count one short", WithCrc(Hex("01030300AA00")), true},
      {"bad CRC", Hex("01030400AA00BB0000"), false},
      {"stray byte before the reply", Hex("FF") + WithCrc(Hex("01030400AA00BB")), false},
      {"two frames joined", WithCrc(Hex("01030400AA00BB")) + WithCrc(Hex("01030400AA00BB")), false},
  };
  ASSERT_EQ(Send(), Hex("010300000002"));
  uint32_t frames = 0;
  for (const Case& c : cases) {
    Receive(c.bytes);
    frames += c.goodChecksum;
    EXPECT_EQ(Status(1, 3, 0), stInit) << c.what;
    EXPECT_EQ(Status(1, 3, 1), stInit) << c.what;
    EXPECT_TRUE(m_.Busy()) << c.what;
    EXPECT_EQ(m_.CntRecvFrames(), frames) << c.what;
  }
  EXPECT_EQ(Status(2, 3, 0), stInit);
  EXPECT_EQ(log_.Lines().filter("[R] ").size(), 8);
  // The real reply still ends the wait.
  Receive(WithCrc(Hex("01030400AA00BB")));
  uint16_t v;
  EXPECT_EQ(Status(1, 3, 1, &v), stOk);
  EXPECT_EQ(v, 0xBB);
  EXPECT_FALSE(m_.Busy());
}

// A slave whose every answer is spoilt shows its rows as not answered within the timeout.
TEST_F(CycleTest, AllRepliesCorruptedTimeOut) {
  m_.AddItems(1, 3, 0, 2, true, false, "", true);
  const uint16_t good[2] = {5, 6};
  m_.StoreRange(1, 3, 0, 2, good, stOk);
  ASSERT_FALSE(Send().isEmpty());
  Receive(Hex("01030400050006FFFF"));
  EXPECT_EQ(Status(1, 3, 0), stOk);  // its earlier value until the timeout
  m_.RxTimeOutTick();
  EXPECT_EQ(Status(1, 3, 0), stTimeOut);
  EXPECT_EQ(Status(1, 3, 1), stTimeOut);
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
  TimeOut();
  ASSERT_FALSE(Send().isEmpty());
  const uint32_t before = m_.CntRecvBytes();
  Receive(Hex("0103"));
  EXPECT_TRUE(m_.Busy());
  EXPECT_EQ(m_.CntRecvBytes(), before + 2);  // counted as they arrive, frame or not
}

TEST_F(CycleTest, AsciiFraming) {
  m_.SetProtocolType(mtASCII);
  m_.AddItems(1, 3, 0, 10, true, false, "", true);
  ASSERT_EQ(line_.written.size(), 0u);
  ASSERT_EQ(Send(), Hex("01030000000A"));
  EXPECT_EQ(line_.written.back(), QByteArray(":01030000000AF2\r\n"));
  EXPECT_TRUE(log_.Lines().back().endsWith("[T] :01030000000AF2"));
  EXPECT_EQ(m_.CntSendBytes(), 17u);
  // A reply with two of the ten registers answers nothing; the whole one does.
  auto reply = [&](int registers) {
    uint8_t bin[32] = {0x01, 0x03, uint8_t(2 * registers)};
    for (int k = 0; k < registers; ++k) bin[4 + 2 * k] = uint8_t(0x11 * (k + 1));
    uint8_t wire[80];
    const int n = EncodeFrame(mtASCII, bin, 3 + 2 * registers, wire, sizeof wire);
    Receive(QByteArray(reinterpret_cast<char*>(wire), n));
  };
  reply(2);
  EXPECT_EQ(Status(1, 3, 1), stInit);
  EXPECT_TRUE(m_.Busy());
  reply(10);
  uint16_t v;
  EXPECT_EQ(Status(1, 3, 1, &v), stOk);
  EXPECT_EQ(v, 0x22);
  EXPECT_EQ(Status(1, 3, 9, &v), stOk);
  EXPECT_EQ(v, 0xAA);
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

// The device is gone when a setting change reopens it: the port polls nothing, refuses writes,
// drops what was queued and shows its rows as not answered; opening it again resumes polling.
TEST_F(CycleTest, FailedReopenStopsThePort) {
  m_.AddItems(1, 3, 0, 2, true, false, "", true);
  const uint16_t good[2] = {5, 6};
  m_.StoreRange(1, 3, 0, 2, good, stOk);
  const uint16_t v = 9;
  ASSERT_FALSE(m_.WriteRegister(1, 7, 1, &v));
  line_.refuseOpen = true;
  m_.SetSerialSpeed(19200);
  EXPECT_FALSE(m_.IsOpen());
  EXPECT_FALSE(m_.GetPoll());
  EXPECT_FALSE(m_.ScanDelayEn());
  EXPECT_FALSE(m_.RxEn());
  EXPECT_EQ(Status(1, 3, 0), stTimeOut);
  EXPECT_EQ(Status(1, 3, 1), stTimeOut);
  EXPECT_TRUE(m_.WriteRegister(1, 7, 1, &v)) << "a closed port accepted a write";
  for (const TWriteSlot& slot : m_.WriteQueue()) EXPECT_FALSE(slot.Pending);
  const size_t written = line_.written.size();
  m_.ScanTick();
  EXPECT_EQ(line_.written.size(), written);

  line_.refuseOpen = false;
  m_.SetPoll(true);
  EXPECT_TRUE(m_.GetPoll());
  EXPECT_EQ(Send(), Hex("010300000002"));
  EXPECT_EQ(line_.settings.speed, 19200u);
}

// The program-wide traffic log keeps the newest lines only: a port at its fastest cycle would
// otherwise add some 400 MB a day.
TEST(TrafficLog, KeepsTheNewestLines) {
  LineList log;
  EXPECT_EQ(log.MaxLines(), 100000);
  QStringList announced;
  QObject::connect(&log, &LineList::lineAdded, [&](const QString& l) { announced << l; });
  for (int i = 0; i < 100005; ++i) log.AddLine(QString::number(i));
  ASSERT_EQ(log.Lines().size(), 100000);
  EXPECT_EQ(log.Lines().first(), "5");
  EXPECT_EQ(log.Lines().last(), "100004");
  EXPECT_EQ(log.Dropped(), 5);
  EXPECT_EQ(announced.size(), 100005);
}

// Both bounds of the log, each dropping the oldest lines and counting them; the line just written
// is always kept.
struct BoundCase {
  const char* what;
  qsizetype maxLines;
  qsizetype maxBytes;
  std::vector<QString> add;
  QStringList kept;
  qint64 dropped;
};

TEST(TrafficLog, KeepsTheNewestLinesWithinBothBoundsAndCountsWhatItDrops) {
  const QString big(10, u'x');  // 20 bytes
  const std::vector<BoundCase> cases = {
      {"within both", 3, 100, {"aa", "bb"}, {"aa", "bb"}, 0},
      {"line bound", 3, 100, {"a", "b", "c", "d", "e"}, {"c", "d", "e"}, 2},
      {"byte bound: 4 bytes a line, 12 fit", 100, 12, {"aa", "bb", "cc", "dd"}, {"bb", "cc", "dd"},
       1},
      {"byte bound exactly met", 100, 8, {"aa", "bb"}, {"aa", "bb"}, 0},
      {"a long line pushes out several short", 100, 22, {"a", "b", "c", big}, {"c", big}, 2},
      {"a line over the byte bound alone is kept", 100, 8, {"a", "b", big}, {big}, 2},
      {"each bound in turn", 3, 6, {"a", "bb", "c", "d", "e", "f"}, {"d", "e", "f"}, 3},
  };
  for (const BoundCase& c : cases) {
    LineList log(nullptr, c.maxLines, c.maxBytes);
    for (const QString& l : c.add) log.AddLine(l);
    EXPECT_EQ(log.Lines(), c.kept) << c.what;
    EXPECT_EQ(log.Dropped(), c.dropped) << c.what;
    qsizetype bytes = 0;
    for (const QString& l : c.kept) bytes += 2 * l.size();
    EXPECT_EQ(log.Bytes(), bytes) << c.what;
  }
}

TEST(TrafficLog, ClearForgetsTheLinesTheirBytesAndTheDroppedCount) {
  LineList log(nullptr, 2, 100);
  int cleared = 0;
  QObject::connect(&log, &LineList::cleared, [&] { ++cleared; });
  for (const char* l : {"a", "b", "c"}) log.AddLine(l);
  ASSERT_EQ(log.Dropped(), 1);
  log.Clear();
  EXPECT_EQ(cleared, 1);
  EXPECT_TRUE(log.Lines().isEmpty());
  EXPECT_EQ(log.Bytes(), 0);
  EXPECT_EQ(log.Dropped(), 0);
  // The bounds start afresh: two lines fit again before anything is dropped.
  log.AddLine("d");
  log.AddLine("e");
  EXPECT_EQ(log.Dropped(), 0);
}

TEST(CycleOpen, UnopenableDeviceLeavesPollOff) {
  test::FakeLine line;
  line.refuseOpen = true;
  TMBm m(std::make_unique<test::FakeDevice>(&line));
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
