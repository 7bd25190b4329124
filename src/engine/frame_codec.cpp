// Modbus RTU / ASCII framing, request layouts and reply interpretation.
#include "engine/frame_codec.h"

#include <algorithm>

#include "base/user_message.h"
#include "engine/mbap_codec.h"

namespace vx {
namespace {

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v & 0xFF);
}

uint16_t Get16(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] << 8 | b[at + 1]);
}

}  // namespace

uint16_t CheckSum_mb_rtu(const uint8_t* buf, int n) {
  uint16_t crc = 0xFFFF;
  for (int i = 0; i < n; ++i) {
    crc ^= buf[i];
    for (int b = 0; b < 8; ++b)
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

uint8_t LrcOfBytes(const uint8_t* buf, int n) {
  uint8_t sum = 0;
  for (int i = 0; i < n; ++i) sum = static_cast<uint8_t>(sum + buf[i]);
  return static_cast<uint8_t>(-sum);
}

uint8_t CheckSum_mb_ascii(const uint8_t* text, int n) {
  if (n <= 0) {
    ShowWarning(QStringLiteral("CheckSum_mb_ascii字符串不能为空"));
    return 0;
  }
  uint8_t sum = 0;
  for (int i = 1; i + 1 < n; i += 2) {
    const int hi = HexNibble(text[i]);
    const int lo = HexNibble(text[i + 1]);
    sum = static_cast<uint8_t>(sum + ((hi < 0 ? 0 : hi) << 4 | (lo < 0 ? 0 : lo)));
  }
  return static_cast<uint8_t>(-sum);
}

int EncodeFrame(TMbType type, const uint8_t* bin, int n, uint8_t* out, int cap) {
  if (n <= 0 || WireLength(type, n) > cap) return 0;
  type = WireFraming(type);
  if (type == mtTCP) return EncodeMbap(0, bin, n, out, cap);
  if (type == mtRTU) {
    for (int i = 0; i < n; ++i) out[i] = bin[i];
    const uint16_t crc = CheckSum_mb_rtu(bin, n);
    out[n] = static_cast<uint8_t>(crc & 0xFF);
    out[n + 1] = static_cast<uint8_t>(crc >> 8);
    return n + 2;
  }
  int k = 0;
  out[k++] = ':';
  for (int i = 0; i < n; ++i) {
    out[k++] = kHexDigits[bin[i] >> 4];
    out[k++] = kHexDigits[bin[i] & 0x0F];
  }
  const uint8_t lrc = CheckSum_mb_ascii(out, k);
  out[k++] = kHexDigits[lrc >> 4];
  out[k++] = kHexDigits[lrc & 0x0F];
  out[k++] = '\r';
  out[k++] = '\n';
  return k;
}

int DecodeFrame(TMbType type, const uint8_t* raw, int n, uint8_t* frame, int cap) {
  type = WireFraming(type);
  if (type == mtTCP) return DecodeMbap(raw, n, frame, cap);
  if (type == mtRTU) {
    if (n > cap) return -1;
    for (int i = 0; i < n; ++i) frame[i] = raw[i];
    return n;
  }
  if (n < 1 || raw[0] != ':') return -1;
  // CR LF ends the frame and must end the text: a lone CR or LF is a character without a hex value,
  // and anything after CR LF (a second frame, stray bytes) makes the block no valid frame.
  int end = n;
  if (n >= 3 && raw[n - 2] == '\r' && raw[n - 1] == '\n') end = n - 2;
  const int digits = end - 1;
  if (digits % 2 != 0 || digits / 2 > cap) return -1;
  int len = 0;
  for (int i = 1; i < end; i += 2) {
    const int hi = HexNibble(raw[i]);
    const int lo = HexNibble(raw[i + 1]);
    if (hi < 0 || lo < 0) return -1;
    frame[len++] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return len;
}

bool CheckFrame(TMbType type, const uint8_t* frame, int len) {
  // Longer blocks fail outright: checking only their first len mod 256 bytes would accept a frame
  // followed by 256 bytes of anything.
  if (len > kMaxBinaryFrame) return false;
  type = WireFraming(type);
  if (type == mtTCP) return len >= 2;  // the MBAP header was checked when the frame was cut out
  if (type == mtRTU) {
    if (len < 3) return false;
    const uint16_t crc = CheckSum_mb_rtu(frame, len - 2);
    return frame[len - 2] == (crc & 0xFF) && frame[len - 1] == (crc >> 8);
  }
  if (len < 2) return false;
  return frame[len - 1] == LrcOfBytes(frame, len - 1);
}

namespace {

// Bytes of a request's addresses (after slave and function) and of the data after them.
int AddressBytes(FcLayout layout) {
  switch (layout) {
    case FcLayout::kAddressQuantity: return 4;
    case FcLayout::kAddressValue: return 2;
    case FcLayout::kFileRecord: return 8;  // byte count, reference type, file, record, length
    case FcLayout::kSubFunction:
    case FcLayout::kAddressOnly:
    case FcLayout::kAddressMasks: return 2;
    case FcLayout::kReadWrite: return 8;
    case FcLayout::kMeiDeviceId: return 3;
    default: return 0;
  }
}
int DataBytes(const FunctionCodeRow& row, int quantity) {
  switch (row.data) {
    case FcData::kCoilValue:
    case FcData::kWordValue: return 2;
    case FcData::kPackedBits: return 1 + (quantity + 7) / 8;
    case FcData::kWords: return (row.layout == FcLayout::kFileRecord ? 0 : 1) + 2 * quantity;
    case FcData::kMasks: return 4;
    default: return 0;
  }
}

}  // namespace

int RequestBytes(const FunctionCodeRow& row, int quantity) {
  return 2 + AddressBytes(row.layout) + DataBytes(row, quantity);
}

int BuildRequest(uint8_t* out, uint8_t id, uint8_t fc, const RequestFields& f) {
  const FunctionCodeRow* row = FindFunctionCode(fc);
  if (!row || row->access == FcAccess::kNotServed) return 0;
  const bool writes = row->data != FcData::kNone;
  if (writes && f.values.empty()) return 0;
  if (row->data == FcData::kMasks && f.values.size() != 2) return 0;
  const int q = writes ? static_cast<int>(f.values.size()) : f.quantity;
  const uint16_t first = static_cast<uint16_t>(f.addr & 0xFFFF);
  out[0] = id;
  out[1] = fc;
  int k = 2;
  switch (row->layout) {
    case FcLayout::kAddressQuantity:
      Put16(out + 2, first);
      Put16(out + 4, static_cast<uint16_t>(q));
      k = 6;
      break;
    case FcLayout::kAddressValue:
    case FcLayout::kAddressOnly:
    case FcLayout::kAddressMasks:
      Put16(out + 2, first);
      k = 4;
      break;
    case FcLayout::kSubFunction:
      Put16(out + 2, f.sub);
      k = 4;
      break;
    case FcLayout::kReadWrite:
      Put16(out + 2, first);
      Put16(out + 4, f.quantity);
      Put16(out + 6, f.writeAddr);
      Put16(out + 8, static_cast<uint16_t>(q));
      k = 10;
      break;
    case FcLayout::kMeiDeviceId:
      out[2] = 0x0E;
      out[3] = static_cast<uint8_t>(f.sub);
      out[4] = static_cast<uint8_t>(first);
      k = 5;
      break;
    case FcLayout::kNoAddress:
      break;
    case FcLayout::kFileRecord:
      // One sub-request: its length in bytes, reference type 6, file, record, length.
      out[2] = static_cast<uint8_t>(RequestBytes(*row, q) - 3);
      out[3] = 0x06;
      Put16(out + 4, static_cast<uint16_t>(f.addr >> 16));
      Put16(out + 6, first);
      Put16(out + 8, static_cast<uint16_t>(q));
      k = 10;
      break;
  }
  switch (row->data) {
    case FcData::kCoilValue:
      out[k++] = f.values[0] ? 0xFF : 0x00;
      out[k++] = 0x00;
      break;
    case FcData::kWordValue:
      Put16(out + k, f.values[0]);
      k += 2;
      break;
    case FcData::kPackedBits: {
      const int nbytes = (q + 7) / 8;
      out[k++] = static_cast<uint8_t>(nbytes);
      std::fill(out + k, out + k + nbytes, uint8_t{0});
      for (int i = 0; i < q; ++i)
        if (f.values[i]) out[k + i / 8] |= static_cast<uint8_t>(1u << (i % 8));
      k += nbytes;
      break;
    }
    case FcData::kWords:
      if (row->layout != FcLayout::kFileRecord) out[k++] = static_cast<uint8_t>(2 * q);
      for (int i = 0; i < q; ++i, k += 2) Put16(out + k, f.values[i]);
      break;
    case FcData::kMasks:
      Put16(out + k, f.values[0]);
      Put16(out + k + 2, f.values[1]);
      k += 4;
      break;
    default:
      break;
  }
  return k;
}

int BuildReadRequest(uint8_t* out, uint8_t id, uint8_t fc, uint16_t start, uint16_t quantity) {
  return BuildRequest(out, id, fc, {.addr = start, .quantity = quantity});
}

int BuildReadFileRequest(uint8_t* out, uint8_t id, uint16_t file, uint16_t record,
                         uint16_t length) {
  return BuildRequest(out, id, 0x14, {.addr = uint32_t{file} << 16 | record, .quantity = length});
}

int BuildPollRequest(uint8_t* out, uint8_t id, uint8_t fc, uint32_t addr, uint16_t quantity) {
  if (!IsReadFunction(fc)) return 0;
  return BuildRequest(out, id, fc, {.addr = addr, .quantity = quantity});
}

int BuildWriteSingleCoil(uint8_t* out, uint8_t id, uint16_t addr, bool on) {
  const uint16_t value = on;
  return BuildRequest(out, id, 0x05, {.addr = addr, .values = {&value, 1}});
}

int BuildWriteSingleRegister(uint8_t* out, uint8_t id, uint16_t addr, uint16_t value) {
  return BuildRequest(out, id, 0x06, {.addr = addr, .values = {&value, 1}});
}

int BuildWriteCoils(uint8_t* out, uint8_t id, uint16_t addr, std::span<const uint8_t> values) {
  const std::vector<uint16_t> bits(values.begin(), values.end());
  return BuildRequest(out, id, 0x0F, {.addr = addr, .values = bits});
}

int BuildWriteRegisters(uint8_t* out, uint8_t id, uint16_t addr, std::span<const uint16_t> values) {
  return BuildRequest(out, id, 0x10, {.addr = addr, .values = values});
}

int BuildWriteFileRecord(uint8_t* out, uint8_t id, uint16_t file, uint16_t record,
                         std::span<const uint16_t> values) {
  return BuildRequest(out, id, 0x15, {.addr = uint32_t{file} << 16 | record, .values = values});
}

// A checksum of two bytes follows what the rule measures.
int RtuRequestLength(std::span<const uint8_t> buf) {
  if (buf.size() < 2) return 0;
  const FunctionCodeRow* row = FindFunctionCode(buf[1]);
  const int n = row ? FrameLength(row->request, buf) : -1;
  return n > 0 ? n + 2 : n;
}

int RtuReplyLength(std::span<const uint8_t> buf) {
  if (buf.size() < 2) return 0;
  if (buf[1] & 0x80) return kExceptionLength + 2;  // any function: its exception form
  const FunctionCodeRow* row = FindFunctionCode(buf[1]);
  const int n = row ? FrameLength(row->reply, buf) : -1;
  return n > 0 ? n + 2 : n;
}

int ReplyWireLength(TMbType type, const uint8_t* raw, int n) {
  type = WireFraming(type);  // RTU over TCP frames exactly as RTU
  if (type == mtRTU) return RtuReplyLength(std::span<const uint8_t>(raw, size_t(n)));
  if (type == mtTCP) {
    if (n < 6) return 0;
    const int length = raw[4] << 8 | raw[5];
    if (raw[2] != 0 || raw[3] != 0 || length < kMbapMinLength || length > kMbapMaxLength) return -1;
    return 6 + length;
  }
  // ASCII frames carry their own end: ':' through CR LF.
  if (n < 1) return 0;
  if (raw[0] != ':') return -1;
  for (int i = 1; i + 1 < n; ++i)
    if (raw[i] == '\r' && raw[i + 1] == '\n') return i + 2;
  return 0;
}

bool ReadRequestRange(std::span<const uint8_t> req, uint32_t& addr, uint16_t& quantity) {
  if (req.size() < 2 || !IsReadFunction(req[1])) return false;
  switch (FindFunctionCode(req[1])->layout) {
    case FcLayout::kAddressQuantity:
      if (req.size() < 6) return false;
      addr = Get16(req, 2);
      quantity = Get16(req, 4);
      return true;
    case FcLayout::kFileRecord:  // the master's one sub-request
      if (req.size() < 10) return false;
      addr = static_cast<uint32_t>(Get16(req, 4)) << 16 | Get16(req, 6);
      quantity = Get16(req, 8);
      return true;
    default:
      return false;
  }
}

namespace {

// Items a request asks to read, from its layout: its quantity, or -1 when it reads none.
int ReadQuantity(const FunctionCodeRow& row, std::span<const uint8_t> req) {
  uint32_t addr = 0;
  uint16_t quantity = 0;
  if (row.layout == FcLayout::kReadWrite) return req.size() < 6 ? -1 : Get16(req, 4);
  return ReadRequestRange(req, addr, quantity) ? quantity : -1;
}

// The diagnostics sub-functions whose answer is the echo of the whole request.
bool EchoesWholeRequest(uint16_t sub) { return sub == 0 || sub == 1 || sub == 10; }

}  // namespace

bool ReplyAnswersRequest(std::span<const uint8_t> p, std::span<const uint8_t> req) {
  if (p.size() < 2 || req.size() < 2) return false;
  if (p[0] != req[0]) return false;
  const uint8_t fc = req[1];
  // Exception: ID, FC | 0x80, code. Code 0 is no exception at all and would read as "good".
  if (p[1] == (fc | 0x80)) return p.size() == size_t(kExceptionLength) && p[2] != 0;
  if (p[1] != fc) return false;
  const FunctionCodeRow* row = FindFunctionCode(fc);
  // A request shorter than its row's rule was never sent by this master: nothing answers it.
  if (!row || FrameLength(row->request, req) != static_cast<int>(req.size())) return false;
  const auto fills = [&] { return FrameLength(row->reply, p) == static_cast<int>(p.size()); };
  switch (row->match) {
    case FcMatch::kByteCount: {
      const int quantity = ReadQuantity(*row, req);
      if (p.size() < 3 || quantity < 0) return false;
      const int count = p[2];
      // A reply carries no address: only its exact length ties it to the request it answers.
      if (static_cast<int>(p.size()) != 3 + count || count != ReadReplyDataBytes(*row, quantity))
        return false;
      // File records: one sub-response of the records' length and reference type 6.
      return row->layout != FcLayout::kFileRecord || (p[3] == count - 1 && p[4] == 0x06);
    }
    // A write is acknowledged only by the echo of what it wrote: address and value, or address
    // and quantity. Any other echo is another request's answer.
    case FcMatch::kEchoHead:
      return p.size() == 6 && std::equal(p.begin() + 2, p.end(), req.begin() + 2);
    case FcMatch::kEchoWhole:
      return std::equal(p.begin(), p.end(), req.begin(), req.end());
    case FcMatch::kLength:
      return fills();
    case FcMatch::kEchoSub: {
      if (p.size() != req.size() || Get16(p, 2) != Get16(req, 2)) return false;
      return !EchoesWholeRequest(Get16(req, 2)) || std::equal(p.begin(), p.end(), req.begin());
    }
    case FcMatch::kMeiEcho:
      return p.size() >= 8 && p[2] == 0x0E && p[2] == req[2] && p[3] == req[3] && fills();
    default:
      // No reply to such a request is awaited: whatever comes is no answer, so a code added to
      // the table without its matching rule can never pass a stray frame as one.
      return false;
  }
}

ReplyStore InterpretReply(std::span<const uint8_t> p, std::span<const uint8_t> req) {
  ReplyStore r;
  if (!ReplyAnswersRequest(p, req)) return r;
  r.answers = true;
  const uint8_t fc = req[1];
  // Writes and their exceptions store nothing.
  if (!ReadRequestRange(req, r.addr, r.count)) return r;
  r.id = req[0];
  r.fc = fc;
  r.store = true;
  if (p[1] & 0x80) {
    r.status = stOk + p[2];
    return r;
  }
  const FunctionCodeRow& row = *FindFunctionCode(fc);
  if (IsBitTable(row.table)) {
    r.values.resize(r.count);
    for (int k = 0; k < r.count; ++k) r.values[k] = (p[3 + k / 8] >> (k % 8)) & 1;
    return r;
  }
  // Words follow the byte count, or for file records the sub-response's length and type.
  const int at = row.layout == FcLayout::kFileRecord ? 5 : 3;
  const int words = (static_cast<int>(p.size()) - at) / 2;
  r.values.resize(words);
  for (int k = 0; k < words; ++k) r.values[k] = Get16(p, at + 2 * k);
  return r;
}

}  // namespace vx
