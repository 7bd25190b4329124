// Cutting the master's byte stream into requests: RTU lengths by function code, resynchronisation
// after garbage or a bad CRC, ASCII lines between ':' and CR LF, and survival of random bytes.
#include "sim/request_framer.h"

#include <gtest/gtest.h>

#include <random>
#include <string_view>

#include "engine/frame_codec.h"
#include "engine/function_codes.h"
#include "hex.h"
#include "sim/request_handler.h"

namespace vx::sim {
namespace {

using test::Hex;
using test::ToHex;
using namespace std::literals;

std::vector<uint8_t> Rtu(const char* binary) {
  std::vector<uint8_t> b = Hex(binary);
  std::vector<uint8_t> out(b.size() + 2);
  EncodeFrame(mtRTU, b.data(), int(b.size()), out.data(), int(out.size()));
  return out;
}

// Pushes the stream in pieces of `step` bytes and returns every frame that comes out, good ones as
// their binary form, bad ones as "bad".
std::vector<std::string> Frames(RequestFramer& f, const std::vector<uint8_t>& stream, size_t step) {
  std::vector<std::string> out;
  for (size_t at = 0; at < stream.size(); at += step) {
    f.Push({stream.data() + at, std::min(step, stream.size() - at)});
    RequestFrame fr;
    while (f.Next(fr)) out.push_back(fr.checksum_ok ? ToHex(fr.binary) : "bad");
  }
  return out;
}

TEST(RequestFramer, RtuLengthFromFunctionCode) {
  struct { const char* head; int len; } cases[] = {
      {"01", 0},                       // function code not there yet
      {"01 03", 8}, {"01 01", 8}, {"01 05", 8}, {"01 06", 8},
      {"01 0F 00 00 00 0A", 0},        // byte count not there yet
      {"01 0F 00 00 00 0A 02", 11},
      {"01 10 00 00 00 02 04", 13},
      {"01 14", 0}, {"01 14 07", 12},  // function 20: byte count at offset 2
      {"01 15 0B", 16},
      {"01 07", 4}, {"01 2B", 7}, {"01 17 00 00 00 01 00 00 00 01", 0}, {"01 17 00 00 00 01 00 00 00 01 02", 15},
      {"01 41", -1}, {"01 00", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(RtuRequestLength(Hex(c.head)), c.len) << c.head;
}

TEST(RequestFramer, RtuStreams) {
  auto cat = [](std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> s;
    for (const auto& p : parts) s.insert(s.end(), p.begin(), p.end());
    return s;
  };
  const auto read = Rtu("01 03 00 00 00 0A");
  const auto write16 = Rtu("01 10 00 01 00 02 04 00 0A 01 02");
  const auto odd = Rtu("01 07");
  const auto unknown = Rtu("01 41 00 01 02");
  auto bad = read;
  bad.back() ^= 1;
  struct Case {
    const char* name;
    std::vector<uint8_t> stream;
    std::vector<std::string> frames;
  } cases[] = {
      {"two frames back to back", cat({read, write16}),
       {"01 03 00 00 00 0A", "01 10 00 01 00 02 04 00 0A 01 02"}},
      {"unsupported function cut by its length", cat({odd, read}), {"01 07", "01 03 00 00 00 0A"}},
      {"unknown function found by its CRC", cat({unknown, read}), {"01 41 00 01 02", "01 03 00 00 00 0A"}},
      {"garbage before a frame", cat({Hex("FF 00 13"), read}), {"bad", "01 03 00 00 00 0A"}},
      {"bad CRC reported once, next frame found", cat({bad, read}), {"bad", "01 03 00 00 00 0A"}},
  };
  for (const Case& c : cases) {
    for (size_t step : {size_t(1), size_t(3), c.stream.size()}) {
      SCOPED_TRACE(testing::Message() << c.name << ", pieces of " << step);
      RequestFramer f(mtRTU);
      EXPECT_EQ(Frames(f, c.stream, step), c.frames);
    }
  }
}

// Every function of the table: its request is cut from the stream by the length its row gives
// (byte counts 0 here), whatever follows it at once; one the table marks as not served is refused
// as "illegal function".
TEST(RequestFramer, CodesNotServedAreCutAndRefused) {
  const auto read = Rtu("01 03 00 00 00 0A");
  for (const FunctionCodeRow& row : kFunctionCodes) {
    std::vector<uint8_t> req(64, 0);
    req[0] = 1;
    req[1] = row.code;
    req.resize(size_t(FrameLength(row.request, req)));
    std::vector<uint8_t> stream(req.size() + 2);
    EncodeFrame(mtRTU, req.data(), int(req.size()), stream.data(), int(stream.size()));
    stream.insert(stream.end(), read.begin(), read.end());
    for (size_t step : {size_t(1), stream.size()}) {
      SCOPED_TRACE(testing::Message() << "function " << int(row.code) << ", pieces of " << step);
      RequestFramer f(mtRTU);
      EXPECT_EQ(Frames(f, stream, step),
                (std::vector<std::string>{ToHex(req), "01 03 00 00 00 0A"}));
      if (row.access != FcAccess::kNotServed) continue;
      SlaveData d;
      EXPECT_EQ(ToHex(HandleRequest(d, req)),
                ToHex(std::vector<uint8_t>{1, uint8_t(row.code | 0x80), kIllegalFunction}));
    }
  }
}

TEST(RequestFramer, AsciiStreams) {
  struct Case {
    const char* name;
    std::string_view stream;
    std::vector<std::string> frames;
  } cases[] = {
      {"one frame", ":01030000000AF2\r\n"sv, {"01 03 00 00 00 0A"}},
      {"lower-case digits", ":01030000000af2\r\n"sv, {"01 03 00 00 00 0A"}},
      {"noise before the colon", "\0zz:01030000000AF2\r\n"sv, {"01 03 00 00 00 0A"}},
      {"bad LRC", ":01030000000AF3\r\n"sv, {"bad"}},
      {"odd digit count", ":01030000000AF\r\n"sv, {"bad"}},
      {"non-hex digit", ":0103000G000AF2\r\n"sv, {"bad"}},
      {"LF without CR", ":01030000000AF2\n"sv, {"bad"}},
      {"frame restarted by a colon", ":0103:01030000000AF2\r\n"sv, {"01 03 00 00 00 0A"}},
      {"two frames", ":01030000000AF2\r\n:010600010003F5\r\n"sv,
       {"01 03 00 00 00 0A", "01 06 00 01 00 03"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RequestFramer f(mtASCII);
    EXPECT_EQ(Frames(f, {c.stream.begin(), c.stream.end()}, 2), c.frames);
  }
}

// Random bytes never crash the framer or hang it, and a good frame after them still comes out once
// the owner clears the partial frame (as it does after a silence).
TEST(RequestFramer, SurvivesRandomBytes) {
  std::mt19937 rng(7);
  for (TMbType type : {mtRTU, mtASCII}) {
    RequestFramer f(type);
    for (int round = 0; round < 50; ++round) {
      std::vector<uint8_t> noise(rng() % 400);
      for (auto& b : noise) b = uint8_t(rng());
      if (type == mtASCII)  // bias towards the framing characters
        for (auto& b : noise)
          if (b % 5 == 0) b = uint8_t(":0A\r\n"[rng() % 5]);
      Frames(f, noise, 1 + rng() % 64);
    }
    f.Clear();
    const std::vector<uint8_t> good =
        type == mtRTU ? Rtu("01 03 00 00 00 0A") : Hex("3A 30 31 30 33 30 30 30 30 30 30 30 41 46 32 0D 0A");
    EXPECT_EQ(Frames(f, good, good.size()), std::vector<std::string>{"01 03 00 00 00 0A"});
  }
}

}  // namespace
}  // namespace vx::sim
