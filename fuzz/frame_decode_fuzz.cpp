// Arbitrary bytes through the pure codec as every framing backend reads them: sizing the start of
// the bytes, decoding and checking them as one block, matching the payload against a request taken
// from the input, and the reply interpretation.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/frame_codec.h"
#include "engine/transport_backend.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 10) return 0;
  const std::span<const uint8_t> request(data, 10);
  const uint8_t* raw = data + 10;
  const int n = static_cast<int>(std::min<size_t>(size - 10, 1000));
  uint8_t payload[1000];
  for (vx::TMbType t : {vx::mtRTU, vx::mtASCII, vx::mtTCP, vx::mtRTUoverTCP}) {
    const vx::TransportBackend& b = vx::BackendFor(t);
    if (b.replyLength(raw, n) < -1) __builtin_trap();
    const int len = b.decode(raw, n, payload);
    if (len > n || len == 0 || len > vx::kMaxBinaryFrame) __builtin_trap();
    if (len < 0) continue;
    const std::span<const uint8_t> p(payload, static_cast<size_t>(len));
    const uint16_t tid = static_cast<uint16_t>(data[0] << 8 | data[1]);
    const bool answers = b.answers({raw, static_cast<size_t>(n)}, p, tid, request);
    if (len < 2) continue;
    const vx::ReplyStore r = vx::InterpretReply(p, request);
    if (answers && !r.answers) __builtin_trap();
    if (r.store && r.values.size() > r.count && r.status == vx::stOk) __builtin_trap();
  }
  return 0;
}
