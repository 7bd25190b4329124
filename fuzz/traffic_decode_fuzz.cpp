// Arbitrary bytes through the traffic decoder and the decoded log's words, as every framing reads
// them, sent or received, with a request taken from the input: whatever the line carried, the
// decoded view must show a row and never read outside the bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/frame_decoder.h"
#include "engine/traffic_log.h"
#include "engine/traffic_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte says how long the request is; the rest is the frame.
  const size_t reqLen = std::min<size_t>(data[0] % 16, size - 1);
  const std::span<const uint8_t> request(data + 1, reqLen);
  const std::span<const uint8_t> wire(data + 1 + reqLen, size - 1 - reqLen);
  for (vx::TMbType t : {vx::mtRTU, vx::mtASCII, vx::mtTCP, vx::mtRTUoverTCP}) {
    for (bool sent : {false, true}) {
      const vx::DecodedFrame f = vx::DecodeTrafficFrame(t, sent, wire, request);
      if (f.form == vx::FrameForm::kFrame && f.row && f.row->code != f.fc) __builtin_trap();
      if (f.answers && (sent || f.check == vx::FrameCheck::kBad || f.otherSlave)) __builtin_trap();
      vx::TrafficEvent e;
      e.kind = sent ? vx::TrafficKind::kSent : vx::TrafficKind::kReceived;
      e.type = t;
      e.wire = QByteArray(reinterpret_cast<const char*>(wire.data()), qsizetype(wire.size()));
      e.request = QByteArray(reinterpret_cast<const char*>(request.data()), qsizetype(reqLen));
      e.responseMs = 12;
      if (vx::TrafficRowText(vx::DecodeTrafficEvent(e)).isEmpty()) __builtin_trap();
    }
  }
  // A timeout row decodes the request alone.
  vx::TrafficEvent timeout;
  timeout.kind = vx::TrafficKind::kTimeout;
  timeout.request = QByteArray(reinterpret_cast<const char*>(wire.data()),
                               qsizetype(std::min<size_t>(wire.size(), 256)));
  if (vx::TrafficRowText(vx::DecodeTrafficEvent(timeout)).isEmpty()) __builtin_trap();
  return 0;
}
