// Arbitrary bytes through the pure codec: decoding in both framings, the checksum check and the
// reply interpretation against a request taken from the input.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/frame_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 10) return 0;
  const std::span<const uint8_t> request(data, 10);
  const uint8_t* raw = data + 10;
  const int n = static_cast<int>(std::min<size_t>(size - 10, 1000));
  uint8_t frame[1000];
  for (vx::TMbType t : {vx::mtRTU, vx::mtASCII}) {
    const int len = vx::DecodeFrame(t, raw, n, frame, sizeof frame);
    if (len <= 0) continue;
    if (!vx::CheckFrame(t, frame, len)) continue;
    const int payload = vx::PayloadLength(t, len);
    if (payload < 2) continue;
    const vx::ReplyStore r = vx::InterpretReply({frame, static_cast<size_t>(payload)}, request);
    if (r.store && r.values.size() > r.count && r.status == vx::stOk) __builtin_trap();
  }
  return 0;
}
