// Everything that knows the bytes on the wire: RTU and ASCII framing, their checksums, the layout
// of every request, and the checks and decoding of replies. Pure functions, no engine state, so
// the master, the simulator and the fuzzers share one codec.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/hex_digits.h"
#include "engine/function_codes.h"
#include "engine/mb_types.h"

namespace vx {

// Largest binary frame (slave ID through checksum) that a reply may have; longer ones fail: the
// slave ID, the largest PDU and one checksum byte (the longest read reply, 255 bytes in RTU too).
constexpr int kMaxBinaryFrame = 1 + kMaxPduSize + 1;

// CRC-16 of the Modbus serial line (init 0xFFFF, reflected polynomial 0xA001); sent low byte first.
uint16_t CheckSum_mb_rtu(const uint8_t* buf, int n);

// LRC of an ASCII frame's text from position 1 (after ':') to n - 1, pairs read as hex bytes.
// An empty text (n == 0) is a caller's fault and is reported through a warning box.
uint8_t CheckSum_mb_ascii(const uint8_t* text, int n);

// LRC over binary bytes: two's complement of their 8-bit sum.
uint8_t LrcOfBytes(const uint8_t* buf, int n);

// Frames `bin` (slave ID through last data byte) for the wire: RTU appends the CRC, ASCII writes
// ':' hex LRC CR LF, Modbus TCP puts an MBAP header with transaction ID 0 in front (the sender
// stamps the ID). Returns the number of bytes written to `out`, or 0 if it would not fit `cap`.
int EncodeFrame(TMbType type, const uint8_t* bin, int n, uint8_t* out, int cap);

// Wire length of a frame whose binary part has n bytes (Modbus TCP: the MBAP header replaces the
// slave ID, which becomes its unit ID).
constexpr int WireLength(TMbType type, int n) {
  switch (WireFraming(type)) {
    case mtRTU: return n + 2;
    case mtTCP: return n + 6;
    default: return 1 + 2 * n + 2 + 2;
  }
}

// Decodes received bytes into the binary frame (RTU: a copy; ASCII: ':' then hex pairs up to a
// closing CR LF or the end of the text, the LRC byte included). Returns the frame length, or -1
// when the text is not a valid ASCII frame (no ':' or a character without a hex value where a
// digit belongs; Modbus TCP: exactly one whole MBAP frame, unit ID through last data byte). Never
// writes more than `cap` bytes: longer input yields -1.
int DecodeFrame(TMbType type, const uint8_t* raw, int n, uint8_t* frame, int cap);

// True when the binary frame's checksum is right (CRC for RTU, LRC byte for ASCII). Frames over
// 255 bytes fail.
bool CheckFrame(TMbType type, const uint8_t* frame, int len);

// Length of the frame without its checksum: len - 2 for RTU, len - 1 for ASCII.
// Modbus TCP frames carry no checksum.
inline int PayloadLength(TMbType type, int len) {
  const TMbType f = WireFraming(type);
  return len - (f == mtTCP ? 0 : f == mtRTU ? 2 : 1);
}

// Wire length of the RTU request that starts `buf` (CRC included), by the request length rule of
// its function code: > 0 when known, 0 when more bytes are needed to tell, -1 for a function code
// without a row (the simulator then recognises such a request by the first prefix of up to 32 bytes
// that ends in a good CRC).
int RtuRequestLength(std::span<const uint8_t> buf);

// Wire length of the RTU reply that starts `buf`, by the reply length rule of its function code
// or its exception form: > 0 when known, 0 when more bytes are needed to tell, -1 for a function
// whose replies this master never asks for (garbage, as far as it is concerned).
int RtuReplyLength(std::span<const uint8_t> buf);

// Wire length of the reply that starts the received bytes, for either framing (ASCII: ':' through
// CR LF). Same results as RtuReplyLength; ASCII text that does not start with ':' gives -1.
int ReplyWireLength(TMbType type, const uint8_t* raw, int n);

// What a request says beyond its slave and function; the row of its code lays it out.
struct RequestFields {
  uint32_t addr = 0;      // the first address (file records: file << 16 | record; the FIFO's
                          // pointer address; device identification: the object ID)
  uint16_t quantity = 0;  // items a read asks for; a write's quantity is that of its values
  std::span<const uint16_t> values{};  // what a write writes (coils: 0 off, anything else on;
                                       // mask write: AND then OR mask; diagnostics: its word)
  uint16_t writeAddr = 0;  // function 23: where its values go
  uint16_t sub = 0;        // diagnostics: the sub-function; device identification: the read code
};

// Bytes of the binary request (no checksum) of `row` that reads or writes `quantity` items.
int RequestBytes(const FunctionCodeRow& row, int quantity);

// The binary request (slave ID through last data byte, no checksum) of function `fc`, laid out as
// its row's address and data layout say. Returns the bytes written to `out` (RequestBytes of
// them), 0 for a code the master does not send or a request without the values its data takes.
int BuildRequest(uint8_t* out, uint8_t id, uint8_t fc, const RequestFields& f);

// Binary request layouts (no checksum) of single codes, as BuildRequest lays them out. Each
// returns the number of bytes written to `out`. `fc` is a read of address and quantity.
int BuildReadRequest(uint8_t* out, uint8_t id, uint8_t fc, uint16_t start, uint16_t quantity);
int BuildReadFileRequest(uint8_t* out, uint8_t id, uint16_t file, uint16_t record, uint16_t length);
// The read of `quantity` items from `addr` (file records: file << 16 | record) in the layout of
// read function `fc`; 0 for a code that is no read. out must hold 10 bytes.
int BuildPollRequest(uint8_t* out, uint8_t id, uint8_t fc, uint32_t addr, uint16_t quantity);
int BuildWriteSingleCoil(uint8_t* out, uint8_t id, uint16_t addr, bool on);
int BuildWriteSingleRegister(uint8_t* out, uint8_t id, uint16_t addr, uint16_t value);
// out must hold 7 + (values.size() + 7) / 8 bytes.
int BuildWriteCoils(uint8_t* out, uint8_t id, uint16_t addr, std::span<const uint8_t> values);
// out must hold 7 + 2 * values.size() bytes.
int BuildWriteRegisters(uint8_t* out, uint8_t id, uint16_t addr, std::span<const uint16_t> values);
// out must hold 10 + 2 * values.size() bytes.
int BuildWriteFileRecord(uint8_t* out, uint8_t id, uint16_t file, uint16_t record,
                         std::span<const uint16_t> values);

// The items a read request covers, from its address layout: the first address (file records:
// file << 16 | record) and the quantity. False for a request of no read function or one too short
// for its layout.
bool ReadRequestRange(std::span<const uint8_t> request, uint32_t& addr, uint16_t& quantity);

// What a checked reply means for the poll table, given the request it answers.
struct ReplyStore {
  bool answers = false;  // the frame answers the request
  bool store = false;    // the answer changes items (reads and their exceptions)
  uint8_t id = 0;
  uint8_t fc = 0;                // the request's read function code
  uint32_t addr = 0;             // first address (function 20: file << 16 | record)
  uint16_t count = 0;            // addresses covered by the request
  uint32_t status = stOk;        // stOk, or 2 + exception code
  std::vector<uint16_t> values;  // count values in address order (empty for an exception)
};

// Whether `payload` (a checked frame without its checksum) answers `request` (the binary form of
// the last request sent): same slave, the request's function code or its exception, and then as
// the code's row says: for reads exactly the byte count the requested quantity takes, matching the
// frame's length (function 23: twice its read quantity); for writes the echo of the address and
// value or quantity written (functions 21 and 22: of the whole request); for the other queries the
// length their byte counts or object list give, with the echo of the diagnostics sub-function or
// of the MEI type and read code. A code whose row awaits no reply (or that has no row) is never
// answered.
bool ReplyAnswersRequest(std::span<const uint8_t> payload, std::span<const uint8_t> request);

// Interprets a checked reply against the request it answers. Writes and their exceptions store
// nothing; so does any frame that does not answer the request.
ReplyStore InterpretReply(std::span<const uint8_t> payload, std::span<const uint8_t> request);

}  // namespace vx
