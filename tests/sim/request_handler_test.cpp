// The slave's answer to each request: every function code, its limits and exception replies, the
// effect of writes on the slave's memory, and deliberate exception rules.
#include "sim/request_handler.h"

#include <gtest/gtest.h>

#include <functional>

#include "hex.h"

namespace vx::sim {
namespace {

using test::Hex;
using test::ToHex;

SlaveData Sample() {
  SlaveData d;
  d.SetHolding(0, 0x0102);
  d.SetHolding(1, 0xABCD);
  d.SetSize(Table::HoldingRegisters, 200);
  d.SetInput(5, 0x7FFF);
  for (int a : {0, 2, 3, 9}) d.SetCoil(a, true);
  d.SetDiscreteInput(1, true);
  d.SetFileRecord(4, 1, 0x1111);
  d.SetFileRecord(4, 2, 0x2222);
  return d;
}

struct Case {
  const char* name;
  const char* request;
  const char* reply;
  std::function<bool(const SlaveData&)> effect = nullptr;  // what the request must leave behind
  std::vector<ExceptionRule> rules = {};
};

const Case kCases[] = {
    // Reads.
    {"read coils", "01 01 00 00 00 0A", "01 01 02 0D 02"},
    {"read discrete inputs", "01 02 00 00 00 03", "01 02 01 02"},
    {"read holding", "01 03 00 00 00 02", "01 03 04 01 02 AB CD"},
    {"read input", "11 04 00 05 00 01", "11 04 02 7F FF"},
    {"last legal holding", "01 03 00 C7 00 01", "01 03 02 00 00"},
    {"holding past size", "01 03 00 C7 00 02", "01 83 02"},
    {"range past 65535", "01 04 FF FF 00 02", "01 84 02"},
    {"quantity 0", "01 03 00 00 00 00", "01 83 03"},
    {"quantity 0 beats bad address", "01 03 FF FF 00 00", "01 83 03"},
    {"request too long", "01 03 00 00 00 01 00", "01 83 03"},
    {"request too short", "01 04 00 00", "01 84 03"},
    // Unsupported functions.
    {"function 7", "01 07", "01 87 01"},
    {"function 43", "01 2B 0E 01 00", "01 AB 01"},
    // Single writes.
    {"write coil on", "01 05 00 AC FF 00", "01 05 00 AC FF 00",
     [](const SlaveData& d) { return d.Coil(0xAC); }},
    {"write coil off", "01 05 00 00 00 00", "01 05 00 00 00 00",
     [](const SlaveData& d) { return !d.Coil(0); }},
    {"write coil bad value", "01 05 00 01 12 34", "01 85 03",
     [](const SlaveData& d) { return !d.Coil(1); }},
    {"write register", "01 06 00 01 00 03", "01 06 00 01 00 03",
     [](const SlaveData& d) { return d.Holding(1) == 3; }},
    {"write register past size", "01 06 00 C8 00 01", "01 86 02"},
    // Multiple writes.
    {"write coils", "01 0F 00 10 00 0A 02 CD 01", "01 0F 00 10 00 0A",
     [](const SlaveData& d) {
       const bool want[10] = {1, 0, 1, 1, 0, 0, 1, 1, 1, 0};
       for (int k = 0; k < 10; ++k)
         if (d.Coil(16 + k) != want[k]) return false;
       return !d.Coil(26);
     }},
    {"write coils byte count short", "01 0F 00 10 00 0A 01 CD", "01 8F 03",
     [](const SlaveData& d) { return !d.Coil(16); }},
    {"write registers", "01 10 00 01 00 02 04 00 0A 01 02", "01 10 00 01 00 02",
     [](const SlaveData& d) { return d.Holding(1) == 0x000A && d.Holding(2) == 0x0102; }},
    {"write registers byte count odd", "01 10 00 01 00 02 03 00 0A 01", "01 90 03",
     [](const SlaveData& d) { return d.Holding(1) == 0xABCD; }},
    {"write registers past size", "01 10 00 C7 00 02 04 00 01 00 02", "01 90 02",
     [](const SlaveData& d) { return d.Holding(199) == 0; }},
    // File records.
    {"read file record", "01 14 07 06 00 04 00 01 00 02", "01 14 06 05 06 11 11 22 22"},
    {"read two file sub-requests", "01 14 0E 06 00 04 00 01 00 01 06 00 04 00 02 00 01",
     "01 14 08 03 06 11 11 03 06 22 22"},
    {"read file 0", "01 14 07 06 00 00 00 01 00 01", "01 94 02"},
    {"read record past 9999", "01 14 07 06 00 04 27 0F 00 02", "01 94 02"},
    {"read file bad reference type", "01 14 07 07 00 04 00 01 00 01", "01 94 02"},
    {"read file bad byte count", "01 14 08 06 00 04 00 01 00 01 00", "01 94 03"},
    {"write file record", "01 15 0B 06 00 04 00 07 00 02 00 05 00 06",
     "01 15 0B 06 00 04 00 07 00 02 00 05 00 06",
     [](const SlaveData& d) { return d.FileRecord(4, 7) == 5 && d.FileRecord(4, 8) == 6; }},
    {"write file record length beyond data", "01 15 0B 06 00 04 00 07 00 03 00 05 00 06", "01 95 03",
     [](const SlaveData& d) { return d.FileRecord(4, 7) == 0; }},
    {"write file second sub-request bad: nothing written",
     "01 15 12 06 00 04 00 07 00 01 00 05 06 00 00 00 07 00 01 00 06", "01 95 02",
     [](const SlaveData& d) { return d.FileRecord(4, 7) == 0; }},
    // Deliberate exception rules: fc 0 covers every read, a numbered rule its function only.
    {"read beside rule", "01 03 00 05 00 05", "01 03 0A 00 00 00 00 00 00 00 00 00 00", nullptr,
     {{0, 10, 19, 4}}},
    {"read overlapping rule", "01 03 00 05 00 06", "01 83 04", nullptr, {{0, 10, 19, 4}}},
    {"coil read inside rule", "01 01 00 13 00 01", "01 81 04", nullptr, {{0, 10, 19, 4}}},
    {"file read inside rule", "01 14 07 06 00 04 00 0C 00 01", "01 94 04", nullptr, {{0, 10, 19, 4}}},
    {"read rule spares writes", "01 06 00 0A 00 01", "01 06 00 0A 00 01", nullptr, {{0, 10, 19, 4}}},
    {"write rule refuses before writing", "01 06 00 1E 00 01", "01 86 02",
     [](const SlaveData& d) { return d.Holding(30) == 0; }, {{6, 30, 30, 2}}},
    {"write rule spares other functions", "01 03 00 1E 00 01", "01 03 02 00 00", nullptr,
     {{6, 30, 30, 2}}},
};

TEST(RequestHandler, AnswersEveryCase) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SlaveData d = Sample();
    const std::vector<uint8_t> reply = HandleRequest(d, Hex(c.request), c.rules);
    EXPECT_EQ(ToHex(reply), ToHex(Hex(c.reply)));
    if (c.effect) {
      EXPECT_TRUE(c.effect(d));
    }
  }
}

// Quantity limits: the largest legal quantity is served, one more is an illegal data value.
TEST(RequestHandler, QuantityLimits) {
  struct Limit { uint8_t fc; int max; };
  for (Limit l : {Limit{1, 2000}, Limit{2, 2000}, Limit{3, 125}, Limit{4, 125}, Limit{15, 1968},
                  Limit{16, 123}}) {
    for (int qty : {l.max, l.max + 1}) {
      SCOPED_TRACE(testing::Message() << "fc " << int(l.fc) << " quantity " << qty);
      std::vector<uint8_t> req{1, l.fc, 0, 0, uint8_t(qty >> 8), uint8_t(qty)};
      if (l.fc == 15 || l.fc == 16) {
        const int n = l.fc == 15 ? (qty + 7) / 8 : 2 * qty;
        req.push_back(uint8_t(n));
        req.resize(req.size() + n, 0);
      }
      SlaveData d;
      const std::vector<uint8_t> reply = HandleRequest(d, req);
      if (qty == l.max) {
        ASSERT_GE(reply.size(), 3u);
        EXPECT_EQ(reply[1], l.fc);
        if (l.fc <= 4) {
          EXPECT_EQ(reply.size(), 3u + reply[2]);
        }
      } else {
        EXPECT_EQ(ToHex(reply), ToHex(std::vector<uint8_t>{1, uint8_t(l.fc | 0x80), 3}));
      }
    }
  }
}

TEST(RequestHandler, WritesThenReadsBack) {
  SlaveData d;
  HandleRequest(d, Hex("07 10 01 00 00 03 06 12 34 56 78 9A BC"));
  EXPECT_EQ(ToHex(HandleRequest(d, Hex("07 03 01 00 00 03"))), "07 03 06 12 34 56 78 9A BC");
  HandleRequest(d, Hex("07 0F 00 00 00 03 01 05"));
  EXPECT_EQ(ToHex(HandleRequest(d, Hex("07 01 00 00 00 03"))), "07 01 01 05");
  HandleRequest(d, Hex("07 15 09 06 00 02 00 00 00 01 BE EF"));
  EXPECT_EQ(ToHex(HandleRequest(d, Hex("07 14 07 06 00 02 00 00 00 01"))), "07 14 04 03 06 BE EF");
}

}  // namespace
}  // namespace vx::sim
