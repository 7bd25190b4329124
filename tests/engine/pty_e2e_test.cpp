// The engine over real pseudo terminals against the simulated slave, in what a serial line alone
// does: how requests are merged and split, how a broken reply is dropped, and how the engine lives
// through a vanishing device. What every transport does alike: tests/registry/transport_e2e_test.cpp.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "engine/frame_codec.h"
#include "engine/mbm.h"
#include "sim/pty_slave.h"
#include "wait.h"

namespace vx {
namespace {

using test::WaitFor;

struct Item {
  uint16_t value = 0;
  uint32_t status = 99;
};

class PtyEngineTest : public ::testing::TestWithParam<TMbType> {
 protected:
  void SetUp() override {
    sim_ = std::make_unique<sim::PtySlave>(GetParam());
    ASSERT_FALSE(sim_->Open()) << sim_->ErrorString().toStdString();
    m_.SetSerialPort(sim_->DeviceName());
    m_.SetProtocolType(GetParam());
    m_.SetRxTimeOut(400);
    m_.SetScanDelay(10);
    m_.SetLogLines(&log_);
  }
  void Start() {
    m_.SetPoll(true);
    ASSERT_TRUE(m_.GetPoll());
  }
  Item Get(uint8_t id, uint8_t fc, uint32_t addr) {
    Item it;
    TDateTime t = 0;
    m_.GetItem(id, fc, addr, it.value, it.status, t);
    return it;
  }
  bool AllOk(uint8_t id, uint8_t fc, uint32_t from, int count) {
    for (int k = 0; k < count; ++k)
      if (Get(id, fc, from + k).status != stOk) return false;
    return true;
  }
  // (slave, function, start, quantity) of every read the simulator received, in order.
  std::vector<std::array<int, 4>> Reads(size_t max) {
    std::vector<std::array<int, 4>> r;
    for (const sim::RequestFrame& f : sim_->Requests()) {
      const auto& b = f.binary;
      if (b.size() >= 6 && b[1] >= 1 && b[1] <= 4)
        r.push_back({b[0], b[1], b[2] << 8 | b[3], b[4] << 8 | b[5]});
      if (r.size() == max) break;
    }
    return r;
  }
  std::unique_ptr<sim::PtySlave> sim_;
  TMBm m_;
  LineList log_;
};

TEST_P(PtyEngineTest, MergesSplitsAndReadsValues) {
  for (int a = 0; a < 130; ++a) sim_->Data(1).SetHolding(a, static_cast<uint16_t>(a * 3));
  m_.AddItems(1, 3, 0, 130, true, false, "", true);
  m_.AddItems(1, 3, 200, 10, true, false, "", true);
  m_.AddItems(1, 3, 205, 1, false, false, "", true);  // starts a request of its own
  Start();
  ASSERT_TRUE(WaitFor([&] { return Reads(4).size() == 4; }));
  EXPECT_EQ(Reads(4), (std::vector<std::array<int, 4>>{
                          {1, 3, 0, 125}, {1, 3, 125, 5}, {1, 3, 200, 5}, {1, 3, 205, 5}}));
  ASSERT_TRUE(WaitFor([&] { return AllOk(1, 3, 0, 130) && AllOk(1, 3, 200, 10); }));
  EXPECT_EQ(Get(1, 3, 129).value, 387);
  EXPECT_EQ(Get(1, 3, 42).value, 126);
}

// A group's runs are read one after the other; then the scan moves on to the next group.
TEST_P(PtyEngineTest, CoilLimitAndRoundRobin) {
  sim_->SetIds({1, 2});
  sim_->Data(1).SetCoil(2000, true);
  sim_->Data(2).SetInput(7, 0xBEEF);
  m_.AddItems(1, 1, 0, 2001, true, false, "", true);
  m_.AddItems(2, 4, 7, 1, true, false, "", true);
  Start();
  ASSERT_TRUE(WaitFor([&] { return Reads(4).size() == 4; }));
  EXPECT_EQ(Reads(4), (std::vector<std::array<int, 4>>{
                          {1, 1, 0, 2000}, {1, 1, 2000, 1}, {2, 4, 7, 1}, {1, 1, 0, 2000}}));
  ASSERT_TRUE(WaitFor([&] { return Get(1, 1, 2000).value == 1 && Get(2, 4, 7).value == 0xBEEF; }));
  EXPECT_EQ(Get(1, 1, 1999).status, stOk);
}

TEST_P(PtyEngineTest, BrokenRepliesStoreNothing) {
  m_.SetScanDelay(100000);  // one request at a time, sent by hand
  sim_->Data(1).SetHolding(0, 5);
  m_.AddItems(1, 3, 0, 2, true, false, "", true);
  Start();
  // Sends one request (once the line is quiet enough to send) and waits until the reply, every
  // part of it, has been dealt with and the request is over.
  auto transaction = [&] {
    const int replies = sim_->ReplyCount();
    const uint32_t bytes = m_.CntRecvBytes();
    const uint32_t sent = m_.CntSendFrames();
    return WaitFor([&] {
             if (m_.CntSendFrames() == sent) m_.ScanTick();
             return m_.CntSendFrames() > sent;
           }) &&
           WaitFor([&] {
             return sim_->ReplyCount() > replies && !m_.Busy() &&
                    m_.CntRecvBytes() >= bytes + static_cast<uint32_t>(sim_->LastReply().size());
           });
  };
  struct Spoil {
    const char* what;
    std::function<void(sim::FaultSettings&)> set;
  };
  const Spoil spoils[] = {
      {"bad checksum", [](sim::FaultSettings& f) { f.bad_checksum = true; }},
      {"split by a pause", [](sim::FaultSettings& f) { f.split_at = 4; f.split_pause_ms = 150; }},
      {"stray byte", [](sim::FaultSettings& f) { f.stray_bytes = 1; f.stray_value = 0x5A; }},
  };
  for (const Spoil& s : spoils) {
    sim_->ResetFaults();
    s.set(sim_->Faults());
    ASSERT_TRUE(transaction()) << s.what;
    // Nothing stored; the request ended by its timeout.
    EXPECT_EQ(Get(1, 3, 0).status, stTimeOut) << s.what;
    EXPECT_EQ(m_.CntRecvFrames(), 0u) << s.what;
  }
  // A pause shorter than a receive tick keeps the reply in one piece.
  sim_->ResetFaults();
  sim_->Faults().split_at = 4;
  sim_->Faults().split_pause_ms = 2;
  ASSERT_TRUE(transaction());
  EXPECT_EQ(Get(1, 3, 0).status, stOk);
  EXPECT_EQ(Get(1, 3, 0).value, 5);
}

// A vanished device shows as timeouts; the port stops writing into it and waits for it to come
// back, polling still switched on (the return itself: pty_replug_test.cpp).
TEST_P(PtyEngineTest, VanishedDeviceShowsAsTimeouts) {
  m_.SetRxTimeOut(100);
  m_.AddItems(1, 3, 0, 2, true, false, "", true);
  Start();
  ASSERT_TRUE(WaitFor([&] { return AllOk(1, 3, 0, 2); }));
  sim_->CloseMaster();
  ASSERT_TRUE(WaitFor([&] { return Get(1, 3, 0).status == stTimeOut; }));
  ASSERT_TRUE(WaitFor([&] { return !m_.IsOpen(); }));
  EXPECT_EQ(Get(1, 3, 1).status, stTimeOut);
  EXPECT_TRUE(m_.Reconnecting());
  EXPECT_TRUE(m_.GetPoll());
}

INSTANTIATE_TEST_SUITE_P(Framing, PtyEngineTest, ::testing::Values(mtRTU, mtASCII),
                         [](const auto& info) { return info.param == mtRTU ? "RTU" : "ASCII"; });

// Two replies arriving back to back in one burst are one block that fails its check. The test
// plays the slave itself on the pty so both frames go out in a single write.
TEST(PtyEngineConcatenated, TwoFramesInOneBurstAreDropped) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(master, 0);
  grantpt(master);
  unlockpt(master);
  TMBm m;
  m.SetSerialPort(QString::fromLocal8Bit(ptsname(master)).mid(5));
  m.SetRxTimeOut(2000);
  m.AddItems(1, 3, 0, 1, true, false, "", true);
  m.SetPoll(true);
  ASSERT_TRUE(m.GetPoll());
  uint8_t req[64];
  ASSERT_TRUE(WaitFor([&] { return read(master, req, sizeof req) == 8; }));
  uint8_t one[] = {0x01, 0x03, 0x02, 0x00, 0x2A, 0, 0};
  const uint16_t crc = CheckSum_mb_rtu(one, 5);
  one[5] = crc & 0xFF;
  one[6] = crc >> 8;
  uint8_t two[14];
  std::copy(one, one + 7, two);
  std::copy(one, one + 7, two + 7);
  ASSERT_EQ(write(master, two, sizeof two), 14);
  ASSERT_TRUE(WaitFor([&] { return m.CntRecvBytes() == 14; }));
  uint16_t v;
  uint32_t s = 99;
  TDateTime t;
  m.GetItem(1, 3, 0, v, s, t);
  EXPECT_EQ(s, stInit);
  EXPECT_EQ(m.CntRecvFrames(), 0u);
  m.SetPoll(false);
  close(master);
}

}  // namespace
}  // namespace vx
