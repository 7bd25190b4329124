// The traffic decoder: the port's framing unwraps the bytes, the function-code row lays out what
// follows the function code.
#include "engine/frame_decoder.h"

#include <algorithm>

#include "engine/frame_codec.h"
#include "engine/mbap_codec.h"

namespace vx {
namespace {

using Bytes = std::span<const uint8_t>;

uint16_t Get16(Bytes b, size_t at) { return static_cast<uint16_t>(b[at] << 8 | b[at + 1]); }

// `count` registers from byte `from`, as many as the frame really holds.
void TakeWords(DecodedFrame& d, Bytes p, size_t from, int count) {
  d.bits = false;
  const int held = p.size() > from ? int((p.size() - from) / 2) : 0;
  d.valueTotal = static_cast<uint16_t>(std::clamp(count, 0, held));
  for (int k = 0; k < d.valueTotal && k < kDecodedValues; ++k)
    d.values[size_t(k)] = Get16(p, from + 2 * size_t(k));
}

// `count` bits packed eight to a byte from byte `from`, the first in bit 0.
void TakeBits(DecodedFrame& d, Bytes p, size_t from, int count) {
  d.bits = true;
  const int held = p.size() > from ? int(p.size() - from) * 8 : 0;
  d.valueTotal = static_cast<uint16_t>(std::clamp(count, 0, held));
  for (int k = 0; k < d.valueTotal && k < kDecodedValues; ++k)
    d.values[size_t(k)] = (p[from + size_t(k / 8)] >> (k % 8)) & 1;
}

void TakeRange(DecodedFrame& d, uint32_t addr, uint16_t quantity) {
  d.hasRange = true;
  d.addr = addr;
  d.quantity = quantity;
}

// A request laid out as its row says: addresses, and the values a write carries. `withValues`
// false takes the addresses only (the request of a reply).
void TakeRequest(DecodedFrame& d, const FunctionCodeRow& row, Bytes p, bool withValues) {
  switch (row.layout) {
    case FcLayout::kAddressQuantity:
      if (p.size() < 6) return;
      TakeRange(d, Get16(p, 2), Get16(p, 4));
      if (!withValues) return;
      if (row.data == FcData::kPackedBits) TakeBits(d, p, 7, d.quantity);
      if (row.data == FcData::kWords) TakeWords(d, p, 7, d.quantity);
      return;
    case FcLayout::kAddressValue:
      if (p.size() < 6) return;
      TakeRange(d, Get16(p, 2), 1);
      if (!withValues) return;
      d.valueTotal = 1;
      d.bits = row.data == FcData::kCoilValue;
      d.values[0] = d.bits ? uint16_t(Get16(p, 4) == 0xFF00) : Get16(p, 4);
      return;
    case FcLayout::kFileRecord:
      if (p.size() < 10) return;
      TakeRange(d, uint32_t(Get16(p, 4)) << 16 | Get16(p, 6), Get16(p, 8));
      if (withValues && row.data == FcData::kWords) TakeWords(d, p, 10, d.quantity);
      return;
    case FcLayout::kAddressOnly:
      if (p.size() >= 4) TakeRange(d, Get16(p, 2), 0);
      return;
    case FcLayout::kAddressMasks:
      if (p.size() < 4) return;
      TakeRange(d, Get16(p, 2), 1);
      if (withValues) TakeWords(d, p, 4, 2);
      return;
    case FcLayout::kReadWrite:
      if (p.size() < 6) return;
      TakeRange(d, Get16(p, 2), Get16(p, 4));
      if (withValues && p.size() >= 10) TakeWords(d, p, 11, Get16(p, 8));
      return;
    case FcLayout::kSubFunction:  // the sub-function and its data word
      if (withValues) TakeWords(d, p, 2, 2);
      return;
    case FcLayout::kNoAddress:
    case FcLayout::kMeiDeviceId:
      return;
  }
}

// A normal reply: the values it carries, and its addresses from its own bytes (a write's echo)
// or from the request it answers (a read).
void TakeReply(DecodedFrame& d, const FunctionCodeRow& row, Bytes p, Bytes request) {
  const bool requestOfCode = request.size() >= 2 && request[1] == row.code;
  if (requestOfCode) TakeRequest(d, row, request, false);
  switch (row.match) {
    case FcMatch::kEchoHead:
      d.hasRange = false;
      TakeRequest(d, row, p, row.layout == FcLayout::kAddressValue);
      return;
    case FcMatch::kEchoWhole:
      d.hasRange = false;
      TakeRequest(d, row, p, true);
      return;
    case FcMatch::kByteCount: {
      if (p.size() < 3) return;
      const int count = p[2];
      if (row.layout == FcLayout::kFileRecord) {
        // The one sub-response: its length byte, reference type 6, then the words.
        if (p.size() >= 4) TakeWords(d, p, 5, std::max(0, p[3] - 1) / 2);
      } else if (IsBitTable(row.table)) {
        TakeBits(d, p, 3, requestOfCode && d.hasRange ? d.quantity : count * 8);
      } else {
        TakeWords(d, p, 3, count / 2);
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace

DecodedFrame DecodeTrafficFrame(TMbType type, bool sent, Bytes wire, Bytes request) {
  DecodedFrame d;
  const int n = static_cast<int>(std::min<size_t>(wire.size(), 4096));
  // ASCII decodes to at most half its characters; the other framings to no more than they are.
  uint8_t bin[4096];
  const int len = DecodeFrame(type, wire.data(), n, bin, int(sizeof bin));
  if (len < 0) {
    // A Modbus TCP frame cut short still shows its header's transaction and unit.
    if (WireFraming(type) == mtTCP && n >= 2) {
      d.hasTid = true;
      d.tid = Get16(wire, 0);
    }
    return d;
  }
  int payload = len;
  switch (WireFraming(type)) {
    case mtTCP:
      d.hasTid = true;
      d.tid = Get16(wire, 0);
      break;
    case mtRTU:
      payload = len - 2;
      d.check = CheckFrame(type, bin, len) ? FrameCheck::kGood : FrameCheck::kBad;
      break;
    default:
      payload = len - 1;
      d.check = CheckFrame(type, bin, len) ? FrameCheck::kGood : FrameCheck::kBad;
      break;
  }
  if (payload < 2) {
    d.form = FrameForm::kShort;
    return d;
  }
  d.form = FrameForm::kFrame;
  const Bytes p(bin, size_t(payload));
  d.slave = p[0];
  d.exception = (p[1] & 0x80) != 0;
  d.fc = p[1] & 0x7F;
  d.row = FindFunctionCode(d.fc);
  // A frame whose checksum fails answers nothing, whatever its bytes say.
  if (!sent && request.size() >= 2 && d.check != FrameCheck::kBad) {
    d.answers = ReplyAnswersRequest(p, request);
    d.otherSlave = !d.answers && p[0] != request[0] && (p[1] & 0x7F) == request[1];
  }
  if (d.exception) {
    if (p.size() >= 3) d.exceptionCode = p[2];
    if (d.row && request.size() >= 2 && request[1] == d.fc) TakeRequest(d, *d.row, request, false);
    return d;
  }
  if (!d.row) return d;
  if (sent)
    TakeRequest(d, *d.row, p, true);
  else
    TakeReply(d, *d.row, p, request);
  return d;
}

}  // namespace vx
