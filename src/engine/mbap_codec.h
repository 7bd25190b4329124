// Modbus TCP framing: the MBAP header (transaction ID, protocol ID 0, length, unit ID) in front of
// a request or reply, cutting whole frames out of a TCP byte stream, and matching a reply to its
// request by transaction and unit ID. Pure functions shared by the master, the simulator and the
// fuzzers, beside the RTU and ASCII framing of frame_codec.h.
#pragma once

#include <cstdint>
#include <span>

#include "engine/function_codes.h"

namespace vx {

constexpr int kMbapHeaderSize = 7;  // transaction 2, protocol 2, length 2, unit ID 1
constexpr int kMbapMinLength = 2;   // the length field counts the unit ID and at least a function
constexpr int kMbapMaxLength = 1 + kMaxPduSize;  // unit ID + the largest PDU
constexpr int kMaxMbapFrame = 6 + kMbapMaxLength;

// Puts the header for transaction `tid` in front of `bin` (unit ID through last data byte).
// Returns the frame length, or 0 when it would not fit `cap` or n is outside the length range.
int EncodeMbap(uint16_t tid, const uint8_t* bin, int n, uint8_t* out, int cap);

// What the start of a received byte stream holds. TCP keeps no message boundaries: a frame may
// arrive in pieces or joined to the next one, so the length field alone says where it ends.
enum class MbapCut {
  kNeedMore,  // the header or the frame is not complete yet
  kFrame,     // a whole frame of `size` bytes starts the stream
  kBroken,    // not Modbus TCP (protocol ID not 0, length out of range): the stream cannot resync
};
struct MbapHead {
  MbapCut cut = MbapCut::kNeedMore;
  int size = 0;  // kFrame: bytes of the frame, header included
  uint16_t tid = 0;
  uint8_t unit = 0;
};
MbapHead CutMbap(const uint8_t* raw, int n);

// The binary frame (unit ID through last data byte) of exactly one whole MBAP frame; -1 when raw
// is anything else or the result would not fit `cap`.
int DecodeMbap(const uint8_t* raw, int n, uint8_t* frame, int cap);

// True when `reply` (one whole MBAP frame) answers the request sent as transaction `tid` with
// binary form `request` (unit ID, function code, data): the same transaction ID, protocol 0, the
// request's unit ID, and a PDU that answers the request's (see ReplyAnswersRequest).
bool MbapAnswers(std::span<const uint8_t> reply, uint16_t tid, std::span<const uint8_t> request);

}  // namespace vx
