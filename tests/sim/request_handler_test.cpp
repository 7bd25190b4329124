// The slave's answer to each request: every function code, its limits and exception replies, the
// effect of writes on the slave's memory, and deliberate exception rules.
#include "sim/request_handler.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "hex.h"

namespace vx::sim {
namespace {

using test::Hex;
using test::ToHex;

// Fixture shared by the table cases, rebuilt per case: the holding table holds 200 registers, so
// 0x00C7 (199) is the last legal address, and coils 0, 2, 3 and 9 make a ten-coil read from 0
// answer 0x0D (bits 0, 2, 3) and 0x02 (bit 1 of the second byte is coil 9).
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
  d.SetExceptionStatus(0x6D);
  d.SetServerIdReport({0x11, 0xFF});
  d.SetFifo(0x04DE, {0x01B8, 0x1284});
  // Thirty-two queued values, one more than a FIFO answer may hold, so reading this queue must
  // fail with an illegal data value.
  d.SetFifo(0x0500, std::vector<uint16_t>(32, 1));
  // Cleared first so that only the four objects below exist: 0 to 2 answer the basic category and
  // 0x80 the extended one.
  d.ClearIdentity();
  d.SetIdentityObject(0, "AB");
  d.SetIdentityObject(1, "C");
  d.SetIdentityObject(2, "1");
  d.SetIdentityObject(0x80, "X");
  return d;
}

// One table row: request and reply are hex text starting at the unit address, with no CRC;
// `effect` is checked on the slave's data after the request, and `rules` go to HandleRequest with
// it.
struct Case {
  const char* name;
  const char* request;
  const char* reply;
  std::function<bool(const SlaveData&)> effect = nullptr;  // what the request must leave behind
  // As the rule cases use them, each rule reads {function (0 for every read), first address, last
  // address, exception code}.
  std::vector<ExceptionRule> rules = {};
};

// Replies with the function byte plus 0x80 are exceptions, with the standard codes: 01 illegal
// function, 02 illegal data address, 03 illegal data value, 04 server device failure. Rows with an
// effect also prove that a refused write changed nothing.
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
    {"function without a row", "01 41 00 00", "01 C1 01"},
    {"MEI type 13", "01 2B 0D 01 00", "01 AB 01"},
    // What the device tells about itself.
    {"exception status", "01 07", "01 07 6D"},
    {"loopback", "01 08 00 00 A5 37", "01 08 00 00 A5 37"},
    {"diagnostic register", "01 08 00 02 00 00", "01 08 00 02 00 00"},
    {"bus message count, this one included", "01 08 00 0B 00 00", "01 08 00 0B 00 01"},
    {"counter with data", "01 08 00 0B 00 01", "01 88 03"},
    {"sub-function not served", "01 08 00 14 00 00", "01 88 01"},
    {"restart with bad data", "01 08 00 01 12 34", "01 88 03"},
    {"clear counters", "01 08 00 0A 00 00", "01 08 00 0A 00 00",
     [](const SlaveData& d) { return d.Comm().busMessages == 0; }},
    {"event counter", "01 0B", "01 0B 00 00 00 00"},
    {"event log: the receive event of this request", "01 0C", "01 0C 07 00 00 00 00 00 01 80"},
    {"server ID", "01 11", "01 11 02 11 FF"},
    {"query with a byte more", "01 11 00", "01 91 03"},
    // Mask write and read/write registers.
    {"mask write", "01 16 00 00 FF 00 00 F0", "01 16 00 00 FF 00 00 F0",
     [](const SlaveData& d) { return d.Holding(0) == 0x01F0; }},
    {"mask write past size", "01 16 00 C8 FF 00 00 F0", "01 96 02"},
    {"read/write: written before read", "01 17 00 00 00 02 00 01 00 01 02 12 34",
     "01 17 04 01 02 12 34", [](const SlaveData& d) { return d.Holding(1) == 0x1234; }},
    {"read/write byte count not twice the quantity", "01 17 00 00 00 02 00 01 00 01 03 12 34 56",
     "01 97 03", [](const SlaveData& d) { return d.Holding(1) == 0xABCD; }},
    {"read/write read quantity 0", "01 17 00 00 00 00 00 01 00 01 02 12 34", "01 97 03"},
    {"read/write write past size", "01 17 00 00 00 01 00 C7 00 02 04 00 01 00 02", "01 97 02",
     [](const SlaveData& d) { return d.Holding(199) == 0; }},
    // FIFO queues.
    {"FIFO", "01 18 04 DE", "01 18 00 06 00 02 01 B8 12 84"},
    {"no FIFO there", "01 18 00 01", "01 98 02"},
    {"FIFO over 31", "01 18 05 00", "01 98 03"},
    // Device identification.
    {"basic identity", "01 2B 0E 01 00", "01 2B 0E 01 83 00 00 03 00 02 41 42 01 01 43 02 01 31"},
    {"from an unknown object: from 0", "01 2B 0E 01 07",
     "01 2B 0E 01 83 00 00 03 00 02 41 42 01 01 43 02 01 31"},
    {"extended from its first object", "01 2B 0E 03 80", "01 2B 0E 03 83 00 00 01 80 01 58"},
    {"one object", "01 2B 0E 04 01", "01 2B 0E 04 83 00 00 01 01 01 43"},
    {"one unknown object", "01 2B 0E 04 05", "01 AB 02"},
    {"read code 5", "01 2B 0E 05 00", "01 AB 03"},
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
       // 0xCD 0x01 read least significant bit first: 1,0,1,1,0,0,1,1 for coils 16 to 23, then 1,0
       // for coils 24 and 25.
       const bool want[10] = {1, 0, 1, 1, 0, 0, 1, 1, 1, 0};
       for (int k = 0; k < 10; ++k)
         if (d.Coil(16 + k) != want[k]) return false;
       // Coil 26 lies past the ten written, so the spare bits of the last byte must not be
       // written.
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

// Each case gets a fresh Sample(), so a write in one row never changes what a later row reads;
// SCOPED_TRACE names the failing row.
TEST(RequestHandler, AnswersEveryCase) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SlaveData d = Sample();
    // HandleRequest changes `d` in place, which is what the effect check then inspects.
    const std::vector<uint8_t> reply = HandleRequest(d, Hex(c.request), c.rules);
    EXPECT_EQ(ToHex(reply), ToHex(Hex(c.reply)));
    if (c.effect) {
      EXPECT_TRUE(c.effect(d));
    }
  }
}

// Quantity limits: the largest legal quantity is served, one more is an illegal data value.
TEST(RequestHandler, QuantityLimits) {
  // The largest legal quantity of each function: coils and discrete inputs 2000, registers 125,
  // multiple coils 1968, multiple registers 123.
  struct Limit { uint8_t fc; int max; };
  for (Limit l : {Limit{1, 2000}, Limit{2, 2000}, Limit{3, 125}, Limit{4, 125}, Limit{15, 1968},
                  Limit{16, 123}}) {
    for (int qty : {l.max, l.max + 1}) {
      SCOPED_TRACE(testing::Message() << "fc " << int(l.fc) << " quantity " << qty);
      // Start address 0, quantity big-endian; reads need nothing more.
      std::vector<uint8_t> req{1, l.fc, 0, 0, uint8_t(qty >> 8), uint8_t(qty)};
      if (l.fc == 15 || l.fc == 16) {
        // Writes carry a byte count and that many data bytes: 1968 coils need (1968+7)/8 = 246
        // bytes and 123 registers 246, so the count fits one byte even for max + 1 (247 and 248).
        const int n = l.fc == 15 ? (qty + 7) / 8 : 2 * qty;
        req.push_back(uint8_t(n));
        req.resize(req.size() + n, 0);
      }
      SlaveData d;
      const std::vector<uint8_t> reply = HandleRequest(d, req);
      if (qty == l.max) {
        ASSERT_GE(reply.size(), 3u);
        EXPECT_EQ(reply[1], l.fc);
        // A read answer is its byte count followed by exactly that many bytes; a write answer
        // echoes address and quantity, so only its function byte is checked.
        if (l.fc <= 4) {
          EXPECT_EQ(reply.size(), 3u + reply[2]);
        }
      } else {
        EXPECT_EQ(ToHex(reply), ToHex(std::vector<uint8_t>{1, uint8_t(l.fc | 0x80), 3}));
      }
    }
  }
}

// Each write is read back through its matching read, under unit 7, which every answer must echo.
TEST(RequestHandler, WritesThenReadsBack) {
  SlaveData d;
  HandleRequest(d, Hex("07 10 01 00 00 03 06 12 34 56 78 9A BC"));
  EXPECT_EQ(ToHex(HandleRequest(d, Hex("07 03 01 00 00 03"))), "07 03 06 12 34 56 78 9A BC");
  // Data 0x05 sets coils 0 and 2 and clears coil 1, so reading three coils gives 05 again.
  HandleRequest(d, Hex("07 0F 00 00 00 03 01 05"));
  EXPECT_EQ(ToHex(HandleRequest(d, Hex("07 01 00 00 00 03"))), "07 01 01 05");
  HandleRequest(d, Hex("07 15 09 06 00 02 00 00 00 01 BE EF"));
  EXPECT_EQ(ToHex(HandleRequest(d, Hex("07 14 07 06 00 02 00 00 00 01"))), "07 14 04 03 06 BE EF");
}

// The whole identity, asked for in one category: what one answer cannot hold follows in the next,
// from the object the answer names, and every answer stays a frame the master accepts.
TEST(RequestHandler, IdentityTooLongForOneAnswerContinues) {
  SlaveData d;
  // Eight extended objects of 60 characters each come to roughly 500 bytes, more than one PDU can
  // carry.
  for (uint8_t id = 0x80; id < 0x88; ++id) d.SetIdentityObject(id, std::string(60, char('a' + id - 0x80)));
  std::map<uint8_t, std::string> got;
  uint8_t next = 0;
  int answers = 0;
  // The cap of ten answers ends the loop even if "more follows" never clears.
  for (bool more = true; more && answers < 10; ++answers) {
    const std::vector<uint8_t> reply = HandleRequest(d, std::vector<uint8_t>{1, 0x2B, 0x0E, 3, next});
    ASSERT_GE(reply.size(), 8u);
    ASSERT_EQ(reply[1], 0x2B);
    EXPECT_LE(reply.size(), size_t(kMaxPduSize));
    // Answer layout: unit, 0x2B, 0x0E, read code, conformity, more follows (0xFF), next object id,
    // object count, then per object its id, length and bytes.
    more = reply[5] == 0xFF;
    size_t at = 8;
    for (int k = 0; k < reply[7]; ++k, at += 2 + reply[at + 1])
      got[reply[at]] = std::string(reply.begin() + long(at) + 2, reply.begin() + long(at) + 2 + reply[at + 1]);
    // The objects must fill the answer exactly, with nothing left after the last one.
    EXPECT_EQ(at, reply.size());
    if (more) {
      // The next object id must grow, or the following request would repeat objects without
      // progress.
      EXPECT_GT(reply[6], next);
      next = reply[6];
    }
  }
  EXPECT_GT(answers, 1);
  // Across all answers every object arrives once, with its full text.
  EXPECT_EQ(got, d.IdentityObjects());
  // A device without an identity has no such function.
  d.ClearIdentity();
  EXPECT_EQ(ToHex(HandleRequest(d, Hex("01 2B 0E 01 00"))), "01 AB 01");
}

// The counters and the event log follow the traffic: a read, an exception, a broadcast write.
TEST(RequestHandler, CountersAndEventLogFollowTheTraffic) {
  // Ten holding registers, so the read at 0x20 below fails with an illegal data address.
  SlaveData d;
  d.SetSize(Table::HoldingRegisters, 10);
  HandleRequest(d, Hex("01 03 00 00 00 01"));
  HandleRequest(d, Hex("01 03 00 20 00 01"));
  // Unit 0 is a broadcast: the write is carried out but not answered, which counts as a
  // no-response message.
  HandleRequest(d, Hex("00 06 00 01 00 05"));
  const CommCounters& c = d.Comm();
  EXPECT_EQ(c.busMessages, 3);
  EXPECT_EQ(c.serverMessages, 3);
  EXPECT_EQ(c.exceptions, 1);
  EXPECT_EQ(c.noResponse, 1);
  // Three messages, but the exception does not raise the event counter: only the answered read and
  // the broadcast do.
  EXPECT_EQ(c.eventCount, 2);
  // Newest first: the broadcast received (no answer), the exception sent and its request, the
  // answer sent and its request.
  EXPECT_EQ(std::vector<uint8_t>(c.events.begin(), c.events.end()),
            (std::vector<uint8_t>{0xC0, 0x41, 0x80, 0x40, 0x80}));
  // The event counter and log answer from them; asking them counts no event.
  EXPECT_EQ(ToHex(HandleRequest(d, Hex("01 0B"))), "01 0B 00 00 00 02");
  // Byte count 0x0E is six bytes of status and counters plus eight events; the message count of 5
  // includes the 0x0B request and this one, whose receive event (80) now leads the log, followed
  // by the send (40) and receive (80) of the 0x0B request.
  EXPECT_EQ(ToHex(HandleRequest(d, Hex("01 0C"))),
            "01 0C 0E 00 00 00 02 00 05 80 40 80 C0 41 80 40 80");
  // One hundred more requests are far more than the log keeps, so it stops growing at kMaxEvents.
  for (int k = 0; k < 100; ++k) HandleRequest(d, Hex("01 07"));
  EXPECT_EQ(c.events.size(), CommCounters::kMaxEvents);
  // A restart that clears the log leaves its own event alone in it.
  HandleRequest(d, Hex("01 08 00 01 FF 00"));
  // The restart resets the counters as well as the log.
  EXPECT_EQ(c.busMessages, 0);
  EXPECT_EQ(std::vector<uint8_t>(c.events.begin(), c.events.end()), (std::vector<uint8_t>{0x40, 0x00}));
}

}  // namespace
}  // namespace vx::sim
