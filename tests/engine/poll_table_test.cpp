// Poll table and history rings: ordering, re-registration, removal, exception stores, history reads.
#include <gtest/gtest.h>

#include "base/clock.h"
#include "engine/mbm.h"
#include "fake_device.h"

namespace vx {
namespace {

class PollTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every time the engine reads from the clock comes from now_, so stored times are exact and a
    // test moves time only by changing now_.
    SetClockForTesting([this] { return now_; });
  }
  // Lists (ID, FC) of each group in table order, so a test can check how groups are sorted.
  std::vector<std::pair<int, int>> Keys() const {
    std::vector<std::pair<int, int>> k;
    for (const TPollGroup& g : m_.PollTable()) k.emplace_back(g.ID, g.FC);
    return k;
  }
  // Lists the item addresses of the group at that table index, in stored order; the index must
  // exist.
  std::vector<uint32_t> Addrs(int group) const {
    std::vector<uint32_t> a;
    for (const TPollItem& i : m_.PollTable()[group].Items) a.push_back(i.Addr);
    return a;
  }
  test::FakeLine line_;
  // line_ is declared first, so it is built before the FakeDevice that is given its address.
  TMBm m_{std::make_unique<test::FakeDevice>(&line_)};
  TDateTime now_ = 45000.5;
};

TEST_F(PollTableTest, GroupsSortedByIdThenFunction) {
  // The groups are added out of order; the expected table sorts by ID, then by function: (1,3),
  // (5,3), (5,4).
  m_.AddItems(5, 4, 0, 1, true, false, "a", true);
  m_.AddItems(5, 3, 0, 1, true, false, "b", true);
  m_.AddItems(1, 3, 0, 1, true, false, "c", true);
  EXPECT_EQ(Keys(), (std::vector<std::pair<int, int>>{{1, 3}, {5, 3}, {5, 4}}));
}

TEST_F(PollTableTest, ItemsSortedAndReRegistrationResets) {
  m_.AddItems(1, 3, 20, 1, true, false, "", true);
  // A run of three from 10 adds 10, 11 and 12, which are merged in ascending order ahead of the
  // earlier 20.
  m_.AddItems(1, 3, 10, 3, true, false, "", true);
  EXPECT_EQ(Addrs(0), (std::vector<uint32_t>{10, 11, 12, 20}));

  const uint16_t v[3] = {7, 8, 9};
  // Storing twice leaves item 11 with a value and a non-zero previous value in its history, so the
  // later reset has something to clear.
  m_.StoreRange(1, 3, 10, 3, v, stOk);
  m_.StoreRange(1, 3, 10, 3, v, stOk);
  // Adding an address that already exists, with new flags, resets its value, status, time and
  // history.
  m_.AddItems(1, 3, 11, 1, false, true, "again", true);
  uint16_t value = 1;
  uint32_t status = 9;
  TDateTime t = -1;
  EXPECT_FALSE(m_.GetItem(1, 3, 11, value, status, t));
  EXPECT_EQ(value, 0);
  EXPECT_EQ(status, stInit);
  EXPECT_EQ(t, 0);
  // Filled with 1 so that a 0 read back proves the history was cleared.
  std::vector<uint64_t> h(m_.HistoryRecSize(), 1);
  m_.ReadHistory16(1, 3, 11, h.data());
  EXPECT_EQ(h[0], 0u);  // history cleared
  bool rd = true, wr = false;
  EXPECT_FALSE(m_.GetItemFlags(1, 3, 11, rd, wr));
  EXPECT_FALSE(rd);
  EXPECT_TRUE(wr);
}

TEST_F(PollTableTest, RemovingAllItemsKeepsTheEmptyGroup) {
  m_.AddItems(1, 3, 0, 5, true, false, "", true);
  m_.AddItems(1, 3, 100, 1, true, false, "", true);
  m_.RemoveItems(1, 3, 0, 5);
  m_.RemoveItems(1, 3, 100, 1);
  m_.RemoveItems(9, 9, 0, 1);  // unknown key: ignored
  ASSERT_EQ(m_.PollTable().size(), 1u);
  EXPECT_TRUE(m_.PollTable()[0].Items.empty());
  EXPECT_TRUE(m_.HistoryTable().empty());
  uint16_t v;
  uint32_t s;
  TDateTime t = 0;
  // GetItem returns true when the item is not found, even though its group remains.
  EXPECT_TRUE(m_.GetItem(1, 3, 0, v, s, t));
  EXPECT_FALSE(m_.ItemExists(1, 3, 0));
}

// A range that wraps past the last 32-bit address is added and removed as the same items.
TEST_F(PollTableTest, WrappedRangeIsRemovedWhole) {
  // Two items from 0xFFFFFFFF wrap to address 0, which then sorts first.
  m_.AddItems(1, 20, 0xFFFFFFFF, 2, true, false, "", true);
  m_.AddItems(1, 20, 5, 1, true, false, "", true);
  EXPECT_EQ(Addrs(0), (std::vector<uint32_t>{0, 5, 0xFFFFFFFF}));
  m_.RemoveItems(1, 20, 0xFFFFFFFF, 2);
  EXPECT_EQ(Addrs(0), (std::vector<uint32_t>{5}));
  ASSERT_EQ(m_.HistoryTable().size(), 1u);
  EXPECT_EQ(m_.HistoryTable()[0].Addr, 5u);
}

TEST_F(PollTableTest, ExceptionStoreReachesTheGroupWithoutHistory) {
  m_.AddItems(1, 3, 10, 5, true, false, "", true);
  const uint16_t ones[5] = {1, 1, 1, 1, 1};
  m_.StoreRange(1, 3, 10, 5, ones, stOk);
  const uint16_t zeros[5] = {};
  // The function code 0x83 is stored into the group with FC 3, and each item's status becomes 4.
  m_.StoreRange(1, 0x83, 10, 5, zeros, 2 + 2);
  for (uint32_t a = 10; a < 15; ++a) {
    uint16_t v = 9;
    uint32_t s = 0;
    TDateTime t = 0;
    ASSERT_FALSE(m_.GetItem(1, 3, a, v, s, t));
    EXPECT_EQ(v, 0);
    EXPECT_EQ(s, 4u);
  }
  std::vector<uint64_t> h(m_.HistoryRecSize());
  m_.ReadHistory16(1, 3, 10, h.data());
  EXPECT_EQ(h[0], 0u);  // only the first store (previous value 0) was recorded
  EXPECT_EQ(h[1], 0u);
}

TEST_F(PollTableTest, HistoryHoldsPreviousValuesNewestFirst) {
  // Each item's ring now holds three entries.
  m_.SetHistoryRecSize(3);
  m_.AddItems(1, 3, 0, 1, true, false, "", true);
  m_.AddItems(1, 3, 256 + 1, 1, true, false, "", true);
  // Each store pushes the value it replaces, so 0, 1, 2 and 3 are pushed; the ring keeps the
  // newest three: 3, 2, 1.
  for (uint16_t v : {1, 2, 3, 4}) m_.StoreItem(1, 3, 0, v, stOk);
  uint64_t h[3];
  m_.ReadHistory16(1, 3, 0, h);
  EXPECT_EQ(std::vector<uint64_t>(h, h + 3), (std::vector<uint64_t>{3, 2, 1}));
  m_.ReadHistory16(1, 3, 257, h);  // a separate ring
  EXPECT_EQ(std::vector<uint64_t>(h, h + 3), (std::vector<uint64_t>{0, 0, 0}));
}

TEST_F(PollTableTest, WideHistoryPutsTheLowAddressLowest) {
  m_.SetHistoryRecSize(4);
  m_.AddItems(1, 3, 50, 4, true, false, "", true);
  const uint16_t parts[4] = {0x1111, 0x2222, 0x3333, 0x4444};
  // Round one pushes 0; rounds two to five push the previous parts, and four entries push that 0
  // out of the ring.
  for (int round = 0; round < 5; ++round) m_.StoreRange(1, 3, 50, 4, parts, stOk);
  uint64_t h[4];
  // The 64-bit read joins addresses 50 to 53, with 50 as the lowest 16 bits.
  m_.ReadHistory64(1, 3, 50, h);
  for (uint64_t v : h) EXPECT_EQ(v, 0x4444333322221111ull);
  // Address 51 gives the low half and 52 the high half, so the value is 0x33332222.
  m_.ReadHistory32(1, 3, 51, h);
  for (uint64_t v : h) EXPECT_EQ(v, 0x33332222ull);
}

TEST_F(PollTableTest, GetItemTimes) {
  m_.AddItems(1, 4, 0, 2, true, false, "", true);
  uint16_t v;
  uint32_t s = 7;
  TDateTime t = -1;
  // Before any store, an item has status stInit and time 0.
  ASSERT_FALSE(m_.GetItem(1, 4, 0, v, s, t));
  EXPECT_EQ(s, stInit);
  EXPECT_EQ(t, 0);
  // The store is stamped 45000.5; moving now_ afterwards shows that GetItem returns the store
  // time, not the current time.
  m_.StoreItem(1, 4, 1, 5, stOk);
  now_ += 1.0 / 24;
  ASSERT_FALSE(m_.GetItem(1, 4, 1, v, s, t));
  EXPECT_DOUBLE_EQ(t, 45000.5);
  // Missing item of an existing group: not found, Time set to now.
  EXPECT_TRUE(m_.GetItem(1, 4, 9, v, s, t));
  EXPECT_DOUBLE_EQ(t, now_);
  // The group is matched on the function code exactly.
  EXPECT_TRUE(m_.GetItem(1, 0x84, 1, v, s, t));
}

}  // namespace
}  // namespace vx
