// Cuts the byte stream a master sends into request frames. RTU knows each request's length from
// its function code and resynchronises byte by byte after a bad checksum; ASCII runs from ':' to
// CR LF. Frames come out in binary form (slave ID, function code, data) with their wire bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/frame_codec.h"
#include "engine/mb_types.h"

namespace vx::sim {

// Request lengths are facts of the protocol and live with the codec.
using vx::RtuRequestLength;

struct RequestFrame {
  std::vector<uint8_t> wire;    // the bytes as received
  std::vector<uint8_t> binary;  // slave ID through last data byte, checksum removed
  bool checksum_ok = false;
};

class RequestFramer {
 public:
  explicit RequestFramer(TMbType type = mtRTU) : type_(type) {}

  void SetType(TMbType type);
  TMbType Type() const { return type_; }

  void Push(std::span<const uint8_t> bytes);
  // Takes the next complete frame out of the buffer. Frames with a bad checksum come out too
  // (checksum_ok false), once per position where one was expected, so callers can count them.
  bool Next(RequestFrame& out);
  // Drops a partial frame (the owner calls this after a silence inside a frame).
  void Clear();
  bool Pending() const { return !buf_.empty(); }

 private:
  bool NextRtu(RequestFrame& out);
  bool NextAscii(RequestFrame& out);
  int HuntLength() const;
  size_t FrameBehind() const;

  TMbType type_;
  std::vector<uint8_t> buf_;
  bool resyncing_ = false;  // after a bad RTU frame: stay quiet until the next good one
};

}  // namespace vx::sim
