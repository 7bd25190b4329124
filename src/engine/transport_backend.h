// One framing backend per transport: what the request cycle needs to know about a port's wire and
// nothing else. A row of facts and functions per TMbType (RTU, ASCII, Modbus TCP, RTU over TCP), so
// the cycle calls its port's row and never asks which transport it speaks. The functions are thin:
// the bytes themselves are the codec's (frame_codec.h, mbap_codec.h).
#pragma once

#include <cstdint>
#include <span>

#include "engine/mb_types.h"

namespace vx {

struct TransportBackend {
  TMbType type;

  // A byte stream over a TCP connection: replies end by their length the moment it is complete,
  // no receive tick paces the port, and the device's ready handler says when bytes are there.
  bool stream;
  // A late reply cannot be told from the awaited one by its bytes, so the line must fall silent
  // after a timeout or a stray block before the next request (the guard), and a late answer
  // teaches how long this line takes. Not Modbus TCP: transaction IDs tell a late reply apart.
  bool quietLine;
  // Frames are cut from the stream by their length alone and nothing can find the next frame
  // after a wrong one (Modbus TCP): input waiting at a send is kept, being perhaps the start of a
  // frame; a frame's rest is waited for however late it comes; bytes that cannot be sized go,
  // with all that follows them. Otherwise input waiting at a send is discarded (it was sent
  // before the request and can never be its reply) and a silence ends any block.
  bool cutByLength;
  // The log shows the frame's characters (ASCII) rather than its bytes in hex.
  bool textLog;

  // Wire length of a frame whose binary part (slave ID through last data byte) has n bytes.
  int (*wireLength)(int n);
  // Frames a binary request for the wire; Modbus TCP stamps transaction `tid` (the others ignore
  // it). Returns the bytes written to `out`, 0 when it would not fit `cap`.
  int (*encode)(uint16_t tid, const uint8_t* bin, int n, uint8_t* out, int cap);
  // The binary form (slave ID through last data byte) of a request as sent, in at most `cap`
  // bytes; 0 when the bytes are no request of this framing.
  int (*requestOf)(const uint8_t* wire, int len, uint8_t* bin, int cap);
  // Wire length of the reply that starts `raw`: > 0 when known, 0 when more bytes must come to
  // tell, -1 when the bytes cannot be sized (garbage to this master).
  int (*replyLength)(const uint8_t* raw, int n);
  // Decodes and checks one received block into its payload (slave or unit ID through last data
  // byte, no checksum, no header). Returns the payload length, -1 for a block that is no valid
  // frame. `payload` holds at least n bytes.
  int (*decode)(const uint8_t* raw, int n, uint8_t* payload);
  // True when the checked block `raw` with payload `payload` answers `request` (binary form),
  // sent as transaction `tid`.
  bool (*answers)(std::span<const uint8_t> raw, std::span<const uint8_t> payload, uint16_t tid,
                  std::span<const uint8_t> request);
  // The silence, in whole ms, that ends bytes which cannot be sized: the line's frame silence at
  // `speed` baud within one receive tick of `tickMs`, or at once on a stream that has no line.
  int (*unsizedSilenceMs)(uint32_t speed, int tickMs);
};

// The row of transport `type`.
const TransportBackend& BackendFor(TMbType type);

}  // namespace vx
