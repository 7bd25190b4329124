// Arbitrary bytes as a Modbus TCP stream: frames are cut off its start one after another, each is
// decoded and matched against a request taken from the input, as the master does on a connection.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/frame_codec.h"
#include "engine/mbap_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  const uint16_t tid = static_cast<uint16_t>(data[0] << 8 | data[1]);
  const std::span<const uint8_t> request(data + 2, 6);
  const uint8_t* raw = data + 8;
  int n = static_cast<int>(std::min<size_t>(size - 8, 4000));
  uint8_t bin[vx::kMaxMbapFrame];
  while (n > 0) {
    const vx::MbapHead h = vx::CutMbap(raw, n);
    if (h.cut != vx::MbapCut::kFrame) break;
    if (h.size < 8 || h.size > n || h.size > vx::kMaxMbapFrame) __builtin_trap();
    const int len = vx::DecodeFrame(vx::mtTCP, raw, h.size, bin, sizeof bin);
    if (len != h.size - 6 || bin[0] != h.unit) __builtin_trap();
    if (vx::MbapAnswers({raw, size_t(h.size)}, tid, request)) {
      const vx::ReplyStore r = vx::InterpretReply({bin, size_t(len)}, request);
      if (!r.answers || (r.store && r.status == vx::stOk && r.values.size() > r.count))
        __builtin_trap();
    }
    raw += h.size;
    n -= h.size;
  }
  return 0;
}
