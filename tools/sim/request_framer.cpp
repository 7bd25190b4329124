// Request framing on the slave side of the line.
#include "sim/request_framer.h"

#include <algorithm>

#include "engine/frame_codec.h"

namespace vx::sim {
namespace {

constexpr int kMaxRtu = 256;     // a Modbus serial frame is at most 256 bytes
constexpr int kMaxAscii = 513;   // ':' + 2 × 255 + CR LF

}  // namespace

int RtuRequestLength(std::span<const uint8_t> buf) {
  if (buf.size() < 2) return 0;
  switch (buf[1]) {
    case 1: case 2: case 3: case 4: case 5: case 6:
      return 8;
    case 15: case 16:  // byte count at offset 6
      return buf.size() < 7 ? 0 : 9 + buf[6];
    case 20: case 21:  // byte count (request data length) at offset 2
      return buf.size() < 3 ? 0 : 5 + buf[2];
    default:
      return -1;
  }
}

void RequestFramer::SetType(TMbType type) {
  type_ = type;
  Clear();
}

void RequestFramer::Push(std::span<const uint8_t> bytes) {
  buf_.insert(buf_.end(), bytes.begin(), bytes.end());
}

void RequestFramer::Clear() {
  buf_.clear();
  resyncing_ = false;
}

bool RequestFramer::Next(RequestFrame& out) {
  return type_ == mtRTU ? NextRtu(out) : NextAscii(out);
}

bool RequestFramer::NextRtu(RequestFrame& out) {
  while (buf_.size() >= 4) {
    int len = RtuRequestLength(buf_);
    if (len == -1) {
      // Unknown layout: the shortest prefix with a good CRC is the frame (it gets "illegal
      // function"); without one the first byte is garbage.
      const int limit = std::min<int>(int(buf_.size()), kMaxRtu);
      for (int n = 4; n <= limit && len < 0; ++n)
        if (CheckFrame(mtRTU, buf_.data(), n)) len = n;
      if (len < 0) {
        buf_.erase(buf_.begin());
        continue;
      }
    }
    if (len == 0 || int(buf_.size()) < len) return false;
    const bool ok = len <= kMaxRtu && CheckFrame(mtRTU, buf_.data(), len);
    if (!ok) {
      // Resynchronise: the frame may have started later than we thought.
      const bool report = !resyncing_;
      if (report) out = {{buf_.begin(), buf_.begin() + std::min<int>(len, int(buf_.size()))}, {}, false};
      resyncing_ = true;
      buf_.erase(buf_.begin());
      if (report) return true;
      continue;
    }
    resyncing_ = false;
    out.wire.assign(buf_.begin(), buf_.begin() + len);
    out.binary.assign(buf_.begin(), buf_.begin() + len - 2);
    out.checksum_ok = true;
    buf_.erase(buf_.begin(), buf_.begin() + len);
    return true;
  }
  return false;
}

bool RequestFramer::NextAscii(RequestFrame& out) {
  for (;;) {
    // Everything before the last ':' that is not followed by a complete line is noise.
    size_t colon = 0;
    while (colon < buf_.size() && buf_[colon] != ':') ++colon;
    buf_.erase(buf_.begin(), buf_.begin() + colon);
    if (buf_.empty()) return false;
    size_t end = 1;
    while (end < buf_.size() && buf_[end] != '\n' && buf_[end] != ':') ++end;
    if (end == buf_.size()) {
      if (buf_.size() > size_t(kMaxAscii)) buf_.erase(buf_.begin());  // no end in sight
      return false;
    }
    if (buf_[end] == ':') {  // a new frame began before this one ended
      buf_.erase(buf_.begin(), buf_.begin() + end);
      continue;
    }
    out.wire.assign(buf_.begin(), buf_.begin() + end + 1);
    buf_.erase(buf_.begin(), buf_.begin() + end + 1);
    const size_t text = out.wire.size();
    uint8_t bin[kMaxRtu];
    const bool ended_crlf = text >= 3 && out.wire[text - 2] == '\r';
    const int n = ended_crlf ? DecodeFrame(mtASCII, out.wire.data(), int(text), bin, sizeof bin) : -1;
    out.checksum_ok = n >= 3 && (text - 3) % 2 == 0 && CheckFrame(mtASCII, bin, n);
    out.binary.clear();
    if (out.checksum_ok) out.binary.assign(bin, bin + n - 1);
    return true;
  }
}

}  // namespace vx::sim
