// Temporary stand-in for the engine's frame codec until the engine library is merged; only the
// functions the simulator calls. Deleted once veltrapax_engine exists.
#include "engine/frame_codec.h"

namespace vx {

// Modbus RTU CRC-16: it starts at 0xFFFF and, for each bit of each byte, shifts right and folds in
// 0xA001 whenever a 1 falls out; n of 0 returns 0xFFFF unchanged.
uint16_t CheckSum_mb_rtu(const uint8_t* buf, int n) {
  uint16_t crc = 0xFFFF;
  for (int i = 0; i < n; ++i) {
    crc ^= buf[i];
    for (int b = 0; b < 8; ++b) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

uint8_t LrcOfBytes(const uint8_t* buf, int n) {
  uint8_t sum = 0;
  for (int i = 0; i < n; ++i) sum = uint8_t(sum + buf[i]);
  // This is the two's complement of the byte sum, so the data plus this byte sum to 0 mod 256; for
  // 01 03 the sum is 0x04 and the result is 0xFC.
  return uint8_t(-sum);
}

int HexNibble(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

int EncodeFrame(TMbType type, const uint8_t* bin, int n, uint8_t* out, int cap) {
  if (WireLength(type, n) > cap) return 0;
  if (type == mtRTU) {
    for (int i = 0; i < n; ++i) out[i] = bin[i];
    uint16_t crc = CheckSum_mb_rtu(bin, n);
    // The low CRC byte goes on the wire first, then the high byte.
    out[n] = uint8_t(crc);
    out[n + 1] = uint8_t(crc >> 8);
    return n + 2;
  }
  static const char hex[] = "0123456789ABCDEF";
  int k = 0;
  out[k++] = ':';
  // Each byte becomes two uppercase hex digits, high nibble first, so 0x3A gives '3' then 'A'.
  auto put = [&](uint8_t b) { out[k++] = hex[b >> 4]; out[k++] = hex[b & 15]; };
  for (int i = 0; i < n; ++i) put(bin[i]);
  put(LrcOfBytes(bin, n));
  out[k++] = '\r';
  out[k++] = '\n';
  return k;
}

int DecodeFrame(TMbType type, const uint8_t* raw, int n, uint8_t* frame, int cap) {
  if (type == mtRTU) {
    if (n > cap) return -1;
    for (int i = 0; i < n; ++i) frame[i] = raw[i];
    return n;
  }
  if (n < 1 || raw[0] != ':') return -1;
  int len = 0;
  for (int i = 1; i + 1 < n; i += 2) {
    // Parsing stops at the CR of the trailer, and the LRC pair before it stays in the output as
    // the last byte, which CheckFrame then tests against the rest.
    if (raw[i] == '\r') break;
    int hi = HexNibble(raw[i]), lo = HexNibble(raw[i + 1]);
    if (hi < 0 || lo < 0 || len >= cap) return -1;
    frame[len++] = uint8_t(hi << 4 | lo);
  }
  return len;
}

bool CheckFrame(TMbType type, const uint8_t* frame, int len) {
  len %= 256;
  if (len == 0) return false;
  if (type == mtRTU) {
    if (len < 3) return false;
    uint16_t crc = CheckSum_mb_rtu(frame, len - 2);
    return frame[len - 2] == uint8_t(crc) && frame[len - 1] == uint8_t(crc >> 8);
  }
  return frame[len - 1] == LrcOfBytes(frame, len - 1);
}

}  // namespace vx
