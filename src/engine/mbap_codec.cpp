// MBAP header encoding, stream cutting and reply matching for Modbus TCP.
#include "engine/mbap_codec.h"

#include "engine/frame_codec.h"

namespace vx {

// Nothing is written when it fails. Example: n = 6 gives a 12-byte frame whose length field is 6,
// counting unit ID through the last data byte.
int EncodeMbap(uint16_t tid, const uint8_t* bin, int n, uint8_t* out, int cap) {
  if (n < kMbapMinLength || n > kMbapMaxLength || n + 6 > cap) return 0;
  out[0] = static_cast<uint8_t>(tid >> 8);
  out[1] = static_cast<uint8_t>(tid & 0xFF);
  out[2] = 0;
  out[3] = 0;
  out[4] = static_cast<uint8_t>(n >> 8);
  out[5] = static_cast<uint8_t>(n & 0xFF);
  for (int i = 0; i < n; ++i) out[6 + i] = bin[i];
  return n + 6;
}

MbapHead CutMbap(const uint8_t* raw, int n) {
  MbapHead h;
  // The protocol ID is judged as soon as it is there, so a stream of garbage is refused early.
  if (n >= 4 && (raw[2] != 0 || raw[3] != 0)) {
    h.cut = MbapCut::kBroken;
    return h;
  }
  // A zero protocol ID in fewer than seven bytes waits as kNeedMore, since the unit ID has not
  // arrived.
  if (n < kMbapHeaderSize) return h;
  const int length = raw[4] << 8 | raw[5];
  if (length < kMbapMinLength || length > kMbapMaxLength) {
    h.cut = MbapCut::kBroken;
    return h;
  }
  h.tid = static_cast<uint16_t>(raw[0] << 8 | raw[1]);
  h.unit = raw[6];
  // tid and unit are already filled while kNeedMore waits; length 6 needs 12 bytes.
  if (n < 6 + length) return h;
  h.cut = MbapCut::kFrame;
  h.size = 6 + length;
  return h;
}

int DecodeMbap(const uint8_t* raw, int n, uint8_t* frame, int cap) {
  const MbapHead h = CutMbap(raw, n);
  // Trailing bytes or a second joined frame make size differ from n and are refused.
  if (h.cut != MbapCut::kFrame || h.size != n || n - 6 > cap) return -1;
  for (int i = 6; i < n; ++i) frame[i - 6] = raw[i];
  return n - 6;
}

bool MbapAnswers(std::span<const uint8_t> reply, uint16_t tid, std::span<const uint8_t> request) {
  const MbapHead h = CutMbap(reply.data(), static_cast<int>(reply.size()));
  if (h.cut != MbapCut::kFrame || h.size != static_cast<int>(reply.size())) return false;
  // subspan(6) starts at the unit ID, so the reply compares in the same binary form as the
  // request.
  if (h.tid != tid || request.empty() || h.unit != request[0]) return false;
  return ReplyAnswersRequest(reply.subspan(6), request);
}

}  // namespace vx
