// Modbus RTU / ASCII framing, request layouts and reply interpretation.
#include "engine/frame_codec.h"

#include <algorithm>

#include "base/user_message.h"
#include "engine/mbap_codec.h"

namespace vx {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v & 0xFF);
}

uint16_t Get16(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] << 8 | b[at + 1]);
}

bool IsRead(uint8_t fc) { return fc >= 1 && fc <= 4; }

// Bytes of data a complete answer to a read of `quantity` items carries.
int ExpectedDataBytes(uint8_t fc, uint16_t quantity) {
  return fc <= 2 ? (quantity + 7) / 8 : 2 * quantity;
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

int HexNibble(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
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

int BuildReadRequest(uint8_t* out, uint8_t id, uint8_t fc, uint16_t start, uint16_t quantity) {
  out[0] = id;
  out[1] = fc;
  Put16(out + 2, start);
  Put16(out + 4, quantity);
  return 6;
}

int BuildReadFileRequest(uint8_t* out, uint8_t id, uint16_t file, uint16_t record,
                         uint16_t length) {
  out[0] = id;
  out[1] = 0x14;
  out[2] = 0x07;
  out[3] = 0x06;
  Put16(out + 4, file);
  Put16(out + 6, record);
  Put16(out + 8, length);
  return 10;
}

int BuildWriteSingleCoil(uint8_t* out, uint8_t id, uint16_t addr, bool on) {
  out[0] = id;
  out[1] = 0x05;
  Put16(out + 2, addr);
  out[4] = on ? 0xFF : 0x00;
  out[5] = 0x00;
  return 6;
}

int BuildWriteSingleRegister(uint8_t* out, uint8_t id, uint16_t addr, uint16_t value) {
  out[0] = id;
  out[1] = 0x06;
  Put16(out + 2, addr);
  Put16(out + 4, value);
  return 6;
}

int BuildWriteCoils(uint8_t* out, uint8_t id, uint16_t addr, std::span<const uint8_t> values) {
  const int q = static_cast<int>(values.size());
  const int nbytes = (q + 7) / 8;
  out[0] = id;
  out[1] = 0x0F;
  Put16(out + 2, addr);
  Put16(out + 4, static_cast<uint16_t>(q));
  out[6] = static_cast<uint8_t>(nbytes);
  for (int i = 0; i < nbytes; ++i) out[7 + i] = 0;
  for (int k = 0; k < q; ++k)
    if (values[k]) out[7 + k / 8] |= static_cast<uint8_t>(1u << (k % 8));
  return 7 + nbytes;
}

int BuildWriteRegisters(uint8_t* out, uint8_t id, uint16_t addr, std::span<const uint16_t> values) {
  const int q = static_cast<int>(values.size());
  out[0] = id;
  out[1] = 0x10;
  Put16(out + 2, addr);
  Put16(out + 4, static_cast<uint16_t>(q));
  out[6] = static_cast<uint8_t>(2 * q);
  for (int k = 0; k < q; ++k) Put16(out + 7 + 2 * k, values[k]);
  return 7 + 2 * q;
}

int BuildWriteFileRecord(uint8_t* out, uint8_t id, uint16_t file, uint16_t record,
                         std::span<const uint16_t> values) {
  const int q = static_cast<int>(values.size());
  out[0] = id;
  out[1] = 0x15;
  out[2] = static_cast<uint8_t>(7 + 2 * q);
  out[3] = 0x06;
  Put16(out + 4, file);
  Put16(out + 6, record);
  Put16(out + 8, static_cast<uint16_t>(q));
  for (int k = 0; k < q; ++k) Put16(out + 10 + 2 * k, values[k]);
  return 10 + 2 * q;
}

int RtuRequestLength(std::span<const uint8_t> buf) {
  if (buf.size() < 2) return 0;
  switch (buf[1]) {
    case 1: case 2: case 3: case 4: case 5: case 6:
      return 8;
    case 15: case 16:  // byte count at offset 6
      return buf.size() < 7 ? 0 : 9 + buf[6];
    case 20: case 21:  // byte count (request data length) at offset 2
      return buf.size() < 3 ? 0 : 5 + buf[2];
    // Functions this slave does not implement but whose requests it must still cut out of the
    // stream to answer "illegal function".
    case 7: case 11: case 12: case 17:
      return 4;
    case 24:
      return 6;
    case 43:
      return 7;
    case 8:
      return 8;
    case 22:
      return 10;
    case 23:  // byte count at offset 10
      return buf.size() < 11 ? 0 : 13 + buf[10];
    default:
      return -1;
  }
}
int RtuReplyLength(std::span<const uint8_t> buf) {
  if (buf.size() < 2) return 0;
  if (buf[1] & 0x80) return 5;  // ID, FC | 0x80, exception code, CRC
  switch (buf[1]) {
    case 1: case 2: case 3: case 4:  // byte count at offset 2
    case 20: case 21:                // response data length at offset 2
      return buf.size() < 3 ? 0 : 5 + buf[2];
    case 5: case 6: case 15: case 16:  // echo of address and value or quantity
      return 8;
    default:
      return -1;
  }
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

bool ReplyAnswersRequest(std::span<const uint8_t> p, std::span<const uint8_t> req) {
  if (p.size() < 2 || req.size() < 6) return false;
  if (p[0] != req[0]) return false;
  const uint8_t fc = req[1];
  // Exception: ID, FC | 0x80, code. Code 0 is no exception at all and would read as "good".
  if (p[1] == (fc | 0x80)) return p.size() == 3 && p[2] != 0;
  if (p[1] != fc) return false;
  if (IsRead(fc)) {
    if (p.size() < 3) return false;
    const int count = p[2];
    // A reply carries no address: only its exact length ties it to the request it answers.
    return static_cast<int>(p.size()) == 3 + count && count == ExpectedDataBytes(fc, Get16(req, 4));
  }
  if (fc == 20) {
    if (req.size() < 10 || p.size() < 5) return false;
    const int dataLen = p[2];  // file response length + reference type + the records
    return static_cast<int>(p.size()) == 3 + dataLen && dataLen == 2 + 2 * Get16(req, 8) &&
           p[3] == dataLen - 1 && p[4] == 0x06;
  }
  switch (fc) {
    // A write is acknowledged only by the echo of what it wrote: address and value (5, 6), or
    // address and quantity (15, 16). Any other echo is another request's answer.
    case 5: case 6: case 15: case 16:
      return p.size() == 6 && std::equal(p.begin() + 2, p.end(), req.begin() + 2);
    case 21:  // the whole request comes back
      return std::equal(p.begin(), p.end(), req.begin(), req.end());
    default:
      return true;
  }
}

ReplyStore InterpretReply(std::span<const uint8_t> p, std::span<const uint8_t> req) {
  ReplyStore r;
  if (!ReplyAnswersRequest(p, req)) return r;
  r.answers = true;
  const uint8_t fc = req[1];
  if (!IsRead(fc) && fc != 20) return r;  // writes and their exceptions store nothing
  r.id = req[0];
  r.fc = fc;
  if (fc == 20) {
    r.addr = static_cast<uint32_t>(Get16(req, 4)) << 16 | Get16(req, 6);
    r.count = Get16(req, 8);
  } else {
    r.addr = Get16(req, 2);
    r.count = Get16(req, 4);
  }
  r.store = true;
  if (p[1] & 0x80) {
    r.status = stOk + p[2];
    return r;
  }
  if (fc <= 2) {
    r.values.resize(r.count);
    for (int k = 0; k < r.count; ++k) r.values[k] = (p[3 + k / 8] >> (k % 8)) & 1;
  } else if (fc <= 4) {
    const int words = p[2] / 2;
    r.values.resize(words);
    for (int k = 0; k < words; ++k) r.values[k] = Get16(p, 3 + 2 * k);
  } else {
    const int words = (p[2] - 1) / 2;
    r.values.resize(words);
    for (int k = 0; k < words; ++k) r.values[k] = Get16(p, 5 + 2 * k);
  }
  return r;
}

}  // namespace vx
