// Register value access: reads, history, removal across windows, the write frames queued, and
// reading a row for display.
#include <gtest/gtest.h>

#include "fake_lines.h"
#include "model/reg_list.h"
#include "registry/port_registry.h"
#include "registry/reg_access.h"
#include "registry/reg_removal.h"
#include "registry/row_reader.h"
#include "registry/view_lists.h"
#include "base/clock.h"

namespace vx {
namespace {

// Builds one row through AddRegisters, with a count of 1, into a throwaway list and returns a copy
// of that row. Only the port, slave id, function code, address, type and multi-write flag vary
// between calls.
TViewReg Reg(const char* port, uint8_t id, uint8_t fc, uint32_t addr, TRegType t, bool multiWr = false) {
  TRegList l;
  AddRegisters(l, port, id, fc, addr, "r", t, {}, otLoByteFirst, otLoRegFirst, true, multiWr, 1);
  return l[0];
}

class RegAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument keeps four history records per register, which is why the history buffers
    // below hold four values.
    ASSERT_EQ(AddPort("ttyS0", 9600, 8, 0, 1, "", mtRTU, 0, 1000, 10, 4), 0);
    // The registry owns the engine. Any ClearPorts or RemovePort leaves this pointer dangling
    // until it is read again from Ports().
    m = Ports()[0];
  }
  void TearDown() override { ClearPorts(); }
  // The pending write frames in queue order, as hex.
  QStringList Frames() const {
    QStringList out;
    // Slots that are no longer pending are skipped, and only the first Len bytes of each are
    // shown. This gives the exact upper-case, space-separated hex that the write cases expect.
    for (const TWriteSlot& s : m->WriteQueue())
      if (s.Pending)
        out << QByteArray(reinterpret_cast<const char*>(s.Data.data()), s.Len).toHex(' ').toUpper();
    return out;
  }
  test::FakeLines lines_;
  TMBm* m = nullptr;
};

TEST_F(RegAccessTest, GetRegValuesReportsMissingRegistersButFillsTheFoundOnes) {
  m->AddItems(1, 3, 100, 1, true, true, "", true);
  const uint16_t v = 1234;
  m->StoreRange(1, 3, 100, 1, &v, stOk);

  uint16_t values[4] = {9, 9, 9, 9};
  uint32_t statuses[4] = {9, 9, 9, 9};
  TDateTime t = 0;
  // An rtDec32 at 100 spans 100 and 101, and only 100 was added. The call therefore reports true
  // for the missing register, but still fills slot 0 and the time from the one it found.
  EXPECT_TRUE(GetRegValues(2, values, statuses, t, Reg("ttyS0", 1, 3, 100, rtDec32)));
  EXPECT_EQ(values[0], 1234);
  EXPECT_EQ(statuses[0], stOk);
  EXPECT_GT(t, 0);

  EXPECT_FALSE(GetRegValues(1, values, statuses, t, Reg("ttyS0", 1, 3, 100, rtDec16)));
  // A count of zero is also expected to report true.
  EXPECT_TRUE(GetRegValues(0, values, statuses, t, Reg("ttyS0", 1, 3, 100, rtDec16)));

  // A port that is gone: true, outputs untouched.
  uint16_t v2[4] = {7, 7, 7, 7};
  uint32_t s2[4] = {7, 7, 7, 7};
  TDateTime t2 = 5;
  // GetRegValues looks the port up by name on each call, so after removal it finds nothing and
  // leaves every output as it was.
  RemovePort(0);
  EXPECT_TRUE(GetRegValues(1, v2, s2, t2, Reg("ttyS0", 1, 3, 100, rtDec16)));
  EXPECT_EQ(v2[0], 7);
  EXPECT_EQ(s2[0], 7u);
  EXPECT_EQ(t2, 5);
}

TEST_F(RegAccessTest, HistoryPutsTheRegisterAtAddrLowest) {
  m->AddItems(1, 3, 10, 2, true, true, "", true);
  const uint16_t first[2] = {0x1111, 0x2222}, second[2] = {0, 0};
  m->StoreRange(1, 3, 10, 2, first, stOk);
  // After the second store, the first pair is the newest history record.
  m->StoreRange(1, 3, 10, 2, second, stOk);  // pushes the first values into history
  uint64_t h[4] = {};
  EXPECT_FALSE(GetRegHistory32("ttyS0", 1, 3, 10, h));
  // The register at the requested address is the low half: 0x1111 from address 10 sits below
  // 0x2222 from address 11.
  EXPECT_EQ(h[0], 0x22221111u);
  EXPECT_FALSE(GetRegHistory16("ttyS0", 1, 3, 11, h));
  EXPECT_EQ(h[0], 0x2222u);
  uint64_t untouched[4] = {42, 42, 42, 42};
  EXPECT_TRUE(GetRegHistory64("nope", 1, 3, 10, untouched));
  EXPECT_EQ(untouched[0], 42u);
}

// RemoveViewReg counts windows, not definitions, and keeps what another window still shows.
TEST_F(RegAccessTest, RemoveViewRegKeepsAddressesOtherWindowsShow) {
  struct Case {
    const char* name;
    TRegList other;        // the second window's definitions
    std::vector<uint32_t> remaining;  // items of group (1, 3) after removing the float at 20
  };
  const TRegList none;
  const TRegList dec21{Reg("ttyS0", 1, 3, 21, rtDec16)};
  const TRegList otherPort{Reg("ttyS9", 1, 3, 21, rtDec16)};
  const TRegList otherFc{Reg("ttyS0", 1, 4, 20, rtDec32)};
  const Case cases[] = {
      {"alone", none, {19, 22}},
      {"another window shows 21", dec21, {19, 21, 22}},
      {"same address on another port", otherPort, {19, 22}},
      {"same address with another function code", otherFc, {19, 22}},
  };
  for (const Case& c : cases) {
    // Each case starts from the same four items, 19 to 22, because the float at 20 covers 20 and
    // 21.
    m->RemoveItems(1, 3, 0, 100);
    m->AddItems(1, 3, 19, 4, true, true, "", true);
    TRegList w1{Reg("ttyS0", 1, 3, 20, rtFloat32)};
    TRegList w2 = c.other;
    // The view list is set directly, so each case sees exactly these two windows.
    ViewRegLists() = {&w1, &w2};
    RemoveViewReg(w1[0]);
    std::vector<uint32_t> items;
    for (const TPollGroup& g : m->PollTable())
      if (g.ID == 1 && g.FC == 3)
        for (const TPollItem& it : g.Items) items.push_back(it.Addr);
    EXPECT_EQ(items, c.remaining) << c.name;
  }
  // Two definitions in the same window count once: the address goes.
  TRegList w{Reg("ttyS0", 1, 3, 19, rtDec16), Reg("ttyS0", 1, 3, 19, rtDec16)};
  ViewRegLists() = {&w};
  RemoveViewReg(w[0]);
  EXPECT_FALSE(m->ItemExists(1, 3, 19));
  // A missing port: nothing happens.
  RemoveViewReg(Reg("ttyS9", 1, 3, 22, rtDec16));
  EXPECT_TRUE(m->ItemExists(1, 3, 22));
}

TEST_F(RegAccessTest, DeletingSelectedRowsAndClosingAWindow) {
  m->AddItems(1, 3, 10, 3, true, true, "", true);
  TRegList w1{Reg("ttyS0", 1, 3, 10, rtDec16), Reg("ttyS0", 1, 3, 11, rtDec16),
              Reg("ttyS0", 1, 3, 12, rtDec16)};
  // Rows 10 and 12 are selected. Only 10 loses its item, because w2 still shows 12.
  w1[0].Selected = w1[2].Selected = true;
  TRegList w2{Reg("ttyS0", 1, 3, 12, rtDec16)};
  AddViewRegList(&w1);
  AddViewRegList(&w2);

  DeleteSelectedRegs(w1);
  ASSERT_EQ(w1.size(), 1u);
  EXPECT_EQ(w1[0].Addr, 11u);
  EXPECT_FALSE(m->ItemExists(1, 3, 10));
  EXPECT_TRUE(m->ItemExists(1, 3, 12));  // the other window still shows it

  // Releasing a window drops it from the view lists and frees the items that only it showed. Its
  // rows stay in the list, as the size check shows.
  ReleaseViewRegs(w2);
  EXPECT_FALSE(m->ItemExists(1, 3, 12));
  EXPECT_TRUE(m->ItemExists(1, 3, 11));
  EXPECT_EQ(w2.size(), 1u);
  EXPECT_EQ(ViewRegLists(), std::vector<TRegList*>{&w1});

  // Clearing empties the list itself and frees 11, which no other window shows any more.
  ClearViewRegs(w1);
  EXPECT_TRUE(w1.empty());
  EXPECT_FALSE(m->ItemExists(1, 3, 11));
}

TEST_F(RegAccessTest, WritesQueueTheFramesOfTheirFunctionCodes) {
  const uint16_t two[2] = {0x1234, 0x5678};
  const uint8_t coils[2] = {1, 0};
  struct Case { const char* name; std::function<bool()> write; QStringList frames; };
  const Case cases[] = {
      {"coil on", [] { return WriteRegCoil(1, Reg("ttyS0", 2, 1, 7, rtBoolean)); },
       {"02 05 00 07 FF 00 3D C8"}},
      {"coil any non-zero is on", [] { return WriteRegCoil(0x40, Reg("ttyS0", 2, 1, 7, rtBoolean)); },
       {"02 05 00 07 FF 00 3D C8"}},
      {"coil off", [] { return WriteRegCoil(0, Reg("ttyS0", 2, 1, 7, rtBoolean)); },
       {"02 05 00 07 00 00 7C 38"}},
      {"coils", [&] { return WriteRegCoils(1, coils, Reg("ttyS0", 1, 1, 0x13, rtBoolean)); },
       {"01 0F 00 13 00 01 01 01 6A 94"}},
      {"single", [] { return WriteRegSingle(3, Reg("ttyS0", 1, 3, 1, rtDec16)); },
       {"01 06 00 01 00 03 98 0B"}},
      {"multi, one request", [&] { return WriteRegMulti(2, two, Reg("ttyS0", 1, 3, 1, rtDec32, true)); },
       {"01 10 00 01 00 02 04 12 34 56 78 49 57"}},
      {"multi, one request per register",
       [&] { return WriteRegMulti(2, two, Reg("ttyS0", 1, 3, 1, rtDec32, false)); },
       {"01 10 00 01 00 01 02 12 34 AA F6", "01 10 00 02 00 01 02 56 78 98 30"}},
      {"file record", [&] { return WriteRegFile(2, two, Reg("ttyS0", 1, 20, FileRecordAddr(4, 7), rtDec32, true)); },
       {"01 15 0B 06 00 04 00 07 00 02 12 34 56 78 24 F2"}},
  };
  for (const Case& c : cases) {
    // Each case starts on a fresh port, so the queue holds only the frames of that one write. The
    // pointer m has to be fetched again because ClearPorts destroyed the old engine.
    ClearPorts();
    AddPort("ttyS0", 9600, 8, 0, 1, "", mtRTU, 0, 1000, 10, 4);
    m = Ports()[0];
    // OpenPort follows the same convention as the writes: false means it succeeded.
    ASSERT_FALSE(m->OpenPort());  // a closed port queues nothing
    EXPECT_FALSE(c.write()) << c.name;
    EXPECT_EQ(Frames(), c.frames) << c.name;
  }
  // No port: every write fails and nothing is queued anywhere.
  EXPECT_TRUE(WriteRegCoil(1, Reg("gone", 2, 1, 7, rtBoolean)));
  EXPECT_TRUE(WriteRegCoils(1, coils, Reg("gone", 2, 1, 7, rtBoolean)));
  EXPECT_TRUE(WriteRegSingle(1, Reg("gone", 2, 3, 7, rtDec16)));
  EXPECT_TRUE(WriteRegMulti(2, two, Reg("gone", 2, 3, 7, rtDec32)));
  EXPECT_TRUE(WriteRegFile(2, two, Reg("gone", 2, 20, 7, rtDec32)));
}

// A row read for display: missing port, unknown row (registered), waiting, value, failure.
TEST_F(RegAccessTest, RefreshRowRegistersAndFollowsTheEngine) {
  TDateTime now = 46000.5;
  // A fixed clock makes the freshness mark depend only on the explicit step below. TDateTime
  // counts in days.
  SetClockForTesting([&] { return now; });
  TViewReg row = Reg("ttyS0", 1, 3, 100, rtFloat32);
  row.RegOrder = otHiRegFirst;
  TViewReg lost = Reg("ttyS7", 1, 3, 100, rtDec16);

  // The address is shown in decimal with a D suffix for a missing port, and the row is marked
  // invalid.
  EXPECT_EQ(RefreshRow(lost, daDec), "[00100D]ttyS7不存在");
  EXPECT_TRUE(lost.ValueInvalid);

  // The first refresh of an unknown row registers both words of the float, 100 and 101, with reads
  // on and writes off. It shows the failure text, and the next refresh shows the initial-state
  // text.
  EXPECT_EQ(RefreshRow(row, daHex), "[0064H]读取失败");
  EXPECT_TRUE(m->ItemExists(1, 3, 100));
  EXPECT_TRUE(m->ItemExists(1, 3, 101));
  bool rd = false, wr = true;
  ASSERT_FALSE(m->GetItemFlags(1, 3, 100, rd, wr));
  EXPECT_TRUE(rd);
  EXPECT_FALSE(wr);
  EXPECT_EQ(RefreshRow(row, daHex), "[0064H]初始化");

  const uint16_t w[2] = {0x3F80, 0x0000};  // register order: high word first
  m->StoreRange(1, 3, 100, 2, w, stOk);
  row.Words = {9, 9, 9, 9};
  // With otHiRegFirst, the stored 0x3F80, 0x0000 is placed in Words low word first, giving
  // 0x3F800000, the IEEE float 1.0. The star marks a value that has just been stored.
  EXPECT_EQ(RefreshRow(row, daHex), "[0064H]*  1");
  EXPECT_EQ(row.Words, (TWords{0x0000, 0x3F80, 0, 0}));
  EXPECT_FALSE(row.ValueInvalid);
  // This advances the clock by 0.2 s, expressed in days. The same value now shows without the
  // star.
  now += 0.2 / 86400;
  EXPECT_EQ(RefreshRow(row, daHex), "[0064H]   1");

  // A status other than stOk on the second word alone fails the whole row, clears Words and marks
  // it invalid.
  m->StoreItem(1, 3, 101, 0, stOk + 2);
  EXPECT_EQ(RefreshRow(row, daHex), "[0064H]非法地址");
  EXPECT_EQ(row.Words, (TWords{0, 0, 0, 0}));
  EXPECT_TRUE(row.ValueInvalid);
}

}  // namespace
}  // namespace vx
