// The four framing backends, as rows over the codec's functions.
#include "engine/transport_backend.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/frame_codec.h"
#include "engine/line_timing.h"
#include "engine/mbap_codec.h"

namespace vx {
namespace {

template <TMbType T>
int Wire(int n) {
  return WireLength(T, n);
}

// RTU and ASCII have no transaction to stamp.
template <TMbType T>
int EncodeSerial(uint16_t, const uint8_t* bin, int n, uint8_t* out, int cap) {
  return EncodeFrame(T, bin, n, out, cap);
}

int EncodeTcp(uint16_t tid, const uint8_t* bin, int n, uint8_t* out, int cap) {
  return EncodeMbap(tid, bin, n, out, cap);
}

// The bytes between a header of `head` and a checksum of `tail` bytes.
template <int head, int tail>
int Strip(const uint8_t* wire, int len, uint8_t* bin, int cap) {
  const int n = std::clamp(len - head - tail, 0, cap);
  std::copy(wire + head, wire + head + n, bin);
  return n;
}

// The characters' binary form, LRC excluded.
int AsciiRequest(const uint8_t* wire, int len, uint8_t* bin, int cap) {
  const int n = DecodeFrame(mtASCII, wire, len, bin, cap);
  return n > 1 ? n - 1 : 0;
}

template <TMbType T>
int SerialReplyLength(const uint8_t* raw, int n) {
  return ReplyWireLength(T, raw, n);
}

int TcpReplyLength(const uint8_t* raw, int n) {
  const MbapHead h = CutMbap(raw, n);
  switch (h.cut) {
    case MbapCut::kFrame: return h.size;
    case MbapCut::kNeedMore: return 0;
    default: return -1;
  }
}

// The decoded frame is never longer than its raw bytes, so it fits in place of the payload.
template <TMbType T>
int Decode(const uint8_t* raw, int n, uint8_t* payload) {
  const int len = DecodeFrame(T, raw, n, payload, n);
  return len > 0 && CheckFrame(T, payload, len) ? PayloadLength(T, len) : -1;
}

// A serial reply carries no transaction: its slave, function and shape alone tie it to a request.
bool SerialAnswers(std::span<const uint8_t>, std::span<const uint8_t> payload, uint16_t,
                   std::span<const uint8_t> request) {
  return ReplyAnswersRequest(payload, request);
}

bool TcpAnswers(std::span<const uint8_t> raw, std::span<const uint8_t>, uint16_t tid,
                std::span<const uint8_t> request) {
  return MbapAnswers(raw, tid, request);
}

int LineSilenceMs(uint32_t speed, int tickMs) {
  const double ms = std::ceil(FrameSilenceUs(EffectiveRate(speed)) / 1000.0);
  return std::clamp(static_cast<int>(ms), 1, std::max(1, tickMs));
}

// Over TCP, bytes that cannot be sized have no line timing: they end at the next pause.
int StreamSilenceMs(uint32_t, int) { return 1; }

// clang-format off
constexpr std::array<TransportBackend, 4> kBackends{{
  // type          stream quietLine cutByLength textLog
  {mtRTU,          false, true,     false,      false,
   Wire<mtRTU>, EncodeSerial<mtRTU>, Strip<0, 2>, SerialReplyLength<mtRTU>, Decode<mtRTU>,
   SerialAnswers, LineSilenceMs},
  {mtASCII,        false, true,     false,      true,
   Wire<mtASCII>, EncodeSerial<mtASCII>, AsciiRequest, SerialReplyLength<mtASCII>,
   Decode<mtASCII>, SerialAnswers, LineSilenceMs},
  {mtTCP,          true,  false,    true,       false,
   Wire<mtTCP>, EncodeTcp, Strip<6, 0>, TcpReplyLength, Decode<mtTCP>, TcpAnswers,
   StreamSilenceMs},
  // Gateways pass RTU frames, CRC and all, over the connection.
  {mtRTUoverTCP,   true,  true,     false,      false,
   Wire<mtRTU>, EncodeSerial<mtRTU>, Strip<0, 2>, SerialReplyLength<mtRTU>, Decode<mtRTU>,
   SerialAnswers, StreamSilenceMs},
}};
// clang-format on

constexpr bool RowsInTypeOrder() {
  for (size_t i = 0; i < kBackends.size(); ++i)
    if (kBackends[i].type != TMbType(i) || kBackends[i].stream != IsNetworkType(TMbType(i)))
      return false;
  return true;
}
static_assert(RowsInTypeOrder(), "one row per TMbType, in its order; streams are the network types");

}  // namespace

// A type no row has (none is ever stored: files and dialogs check it) gets the default, RTU.
const TransportBackend& BackendFor(TMbType type) {
  const auto i = static_cast<size_t>(type);
  return i < kBackends.size() ? kBackends[i] : kBackends[0];
}

}  // namespace vx
