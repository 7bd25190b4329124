// Request framing on the slave side of the line.
#include "sim/request_framer.h"

#include <algorithm>

#include "engine/frame_codec.h"

namespace vx::sim {
namespace {

// The longest request frames: slave ID and the largest PDU, with their checksum and framing.
constexpr int kMaxRtu = WireLength(mtRTU, 1 + kMaxPduSize);      // 256 bytes
constexpr int kMaxAscii = WireLength(mtASCII, 1 + kMaxPduSize);  // ':' + 2 × 255 + CR LF
// Longest request of an unknown layout that is looked for by its CRC; every hunt position costs
// a CRC per candidate length, so noise stays cheap.
constexpr int kMaxHunt = 32;

}  // namespace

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

int RequestFramer::HuntLength() const {
  const int limit = std::min<int>(int(buf_.size()), kMaxHunt);
  for (int n = 4; n <= limit; ++n)
    if (CheckFrame(mtRTU, buf_.data(), n)) return n;
  return -1;
}

size_t RequestFramer::FrameBehind() const {
  const size_t limit = std::min<size_t>(buf_.size(), kMaxHunt);
  for (size_t i = 1; i < limit; ++i) {
    const std::span<const uint8_t> rest(buf_.data() + i, buf_.size() - i);
    const int len = RtuRequestLength(rest);
    if (len > 0 && len <= kMaxRtu && size_t(len) <= rest.size() && CheckFrame(mtRTU, rest.data(), len))
      return i;
  }
  return 0;
}

bool RequestFramer::NextRtu(RequestFrame& out) {
  while (buf_.size() >= 4) {
    int len = RtuRequestLength(buf_);
    if (len == -1) len = HuntLength();
    size_t garbage = 0;
    if (len == -1) {
      // An unknown layout without a good CRC so far: wait for more, unless a complete request is
      // already visible behind it or the hunt has run out of room.
      if (buf_.size() >= size_t(kMaxHunt)) {
        garbage = 1;
      } else {
        garbage = FrameBehind();
        if (garbage == 0) return false;
      }
    } else {
      if (len == 0 || int(buf_.size()) < len) return false;
      if (len <= kMaxRtu && CheckFrame(mtRTU, buf_.data(), len)) {
        resyncing_ = false;
        out.wire.assign(buf_.begin(), buf_.begin() + len);
        out.binary.assign(buf_.begin(), buf_.begin() + len - 2);
        out.checksum_ok = true;
        buf_.erase(buf_.begin(), buf_.begin() + len);
        return true;
      }
      // A bad CRC: the frame may have started later than we thought; move on by one byte.
      garbage = 1;
    }
    const bool report = !resyncing_;
    if (report) {
      const size_t shown = len > 0 ? std::min<size_t>(len, buf_.size()) : garbage;
      out.wire.assign(buf_.begin(), buf_.begin() + shown);
      out.binary.clear();
      out.checksum_ok = false;
    }
    resyncing_ = true;
    buf_.erase(buf_.begin(), buf_.begin() + garbage);
    if (report) return true;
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
