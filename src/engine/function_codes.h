// The Modbus function codes, one row each: what the code does, the table it works on, how many
// items one request may carry, how long its request and reply are, where a request keeps its
// addresses and what it carries after them, and how a reply is tied to its request. The codec, the request cycle, the simulator,
// the .qcf reader, the register dialogs, the command-line tool and the fuzzers all read these rows:
// a code is added or changed here, and a code without a row is unknown to every one of them.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace vx {

// The largest PDU (function code and data): with the slave ID and the CRC a serial frame stays
// within 256 bytes, and Modbus TCP keeps the same PDU.
constexpr int kMaxPduSize = 253;

enum class FcAccess : uint8_t {
  kRead,       // polled: the reply carries values for the poll table
  kWrite,      // queued by a write: the reply only acknowledges it
  kQuery,      // asked once on demand (TMBm::Transact): the answer goes to whoever asked and
               // never into the poll table; diagnostics, identity, mask and read/write requests
  kNotServed,  // neither sent by the master nor served by the simulator; only its request length
               // is known, so that the simulator can cut such a request out of the stream and
               // answer "illegal function"
};

enum class FcTable : uint8_t {
  kNoTable,
  kCoils,
  kDiscreteInputs,
  kHoldingRegisters,
  kInputRegisters,
  kFileRecords,
};

// Where a request keeps its addresses.
enum class FcLayout : uint8_t {
  kNoAddress,
  kAddressQuantity,  // address at 2, quantity at 4 (multiple writes: byte count at 6, then data)
  kAddressValue,     // address at 2, the one value at 4
  kFileRecord,       // byte count at 2, then sub-requests of reference type 6, file, record and
                     // length (writes: followed by the records); the master sends one
  kSubFunction,      // a sub-function at 2 (diagnostics), its data word at 4
  kAddressOnly,      // one address at 2 and nothing more (the FIFO's pointer address)
  kAddressMasks,     // address at 2, then the AND mask at 4 and the OR mask at 6
  kReadWrite,        // read address at 2, read quantity at 4, write address at 6, write quantity
                     // at 8, byte count at 10, then the words written
  kMeiDeviceId,      // MEI type 14 at 2, the read device ID code at 3, the object ID at 4
};

// What a request carries after its addresses.
enum class FcData : uint8_t {
  kNone,        // nothing: a read
  kCoilValue,   // one coil as a value: 0xFF00 on, 0x0000 off
  kWordValue,   // one register value
  kPackedBits,  // a byte count, then the coils eight to a byte, the first in bit 0
  kWords,       // the registers; a byte count before them, except for file records, where the
                // sub-request's own byte count at 2 covers them
  kMasks,       // two words: the AND mask, then the OR mask
};

// How a reply from the request's slave, with the request's function code, is known to answer it.
// An exception reply (code | 0x80 and a non-zero exception code) answers any request.
enum class FcMatch : uint8_t {
  kNever,      // no reply to such a request is awaited: whatever comes is no answer
  kByteCount,  // a read: exactly the byte count the requested quantity takes, filling the frame
  kEchoHead,   // a write: the echo of its address and value or quantity, nothing more
  kEchoWhole,  // a write: the whole request comes back
  kLength,     // exactly the length its reply rule gives, byte counts and all, filling the frame
  kEchoSub,    // diagnostics: the sub-function echoed in a reply as long as the request; sub-functions
               // 0 (return query data), 1 (restart) and 10 (clear counters) echo the whole request
  kMeiEcho,    // device identification: MEI type 14 and the read device ID code echoed, the object
               // list filling the frame exactly
};

// The length of a frame from the slave ID through its last data byte (no checksum, no MBAP
// header), as its first bytes tell it: fixed, or a byte count at offset `at` plus `base` bytes.
// Two more kinds: a 16-bit byte count at `at` and `at` + 1 (the FIFO queue), and the object list of
// a device identification, whose number of objects is at `at` and whose objects (ID, length,
// value) start at `base`.
struct FcLength {
  enum Kind : uint8_t { kUnknown, kFixed, kByteCount, kWordCount, kObjects };
  Kind kind = kUnknown;
  uint8_t at = 0;
  uint8_t base = 0;
};
constexpr FcLength Fixed(uint8_t n) { return {FcLength::kFixed, 0, n}; }
constexpr FcLength CountAt(uint8_t at, uint8_t base) { return {FcLength::kByteCount, at, base}; }
constexpr FcLength WordCountAt(uint8_t at, uint8_t base) { return {FcLength::kWordCount, at, base}; }
constexpr FcLength ObjectList(uint8_t at, uint8_t base) { return {FcLength::kObjects, at, base}; }
constexpr FcLength kUnknownLength{};

// An exception reply: slave ID, code | 0x80, exception code.
constexpr int kExceptionLength = 3;

struct FunctionCodeRow {
  uint8_t code;
  const char* name;
  FcAccess access;
  FcTable table;
  uint16_t maxRead;   // items one request may read (0: it reads none)
  uint16_t maxWrite;  // items one request may write (0: it writes none)
  FcLength request;
  FcLength reply;     // the normal reply
  FcLayout layout;
  FcData data;
  FcMatch match;
};

// The rows, by code: name, access, table, maximum read and write quantity, request and reply
// length, address layout, data layout, match. File records: a read's response data length (0x07-0xF5) takes
// 2 + 2 x length, a write's request data length (0x09-0xFB) 7 + 2 x length.
inline constexpr auto kFunctionCodes = [] {
  using enum FcAccess;
  using enum FcTable;
  using enum FcLayout;
  using enum FcData;
  using enum FcMatch;
  // clang-format off
  return std::to_array<FunctionCodeRow>({
    {1,  "Read Coils",                       kRead,      kCoils,            2000, 0,    Fixed(6),        CountAt(2, 3),  kAddressQuantity, kNone,       kByteCount},
    {2,  "Read Discrete Inputs",             kRead,      kDiscreteInputs,   2000, 0,    Fixed(6),        CountAt(2, 3),  kAddressQuantity, kNone,       kByteCount},
    {3,  "Read Holding Registers",           kRead,      kHoldingRegisters, 125,  0,    Fixed(6),        CountAt(2, 3),  kAddressQuantity, kNone,       kByteCount},
    {4,  "Read Input Registers",             kRead,      kInputRegisters,   125,  0,    Fixed(6),        CountAt(2, 3),  kAddressQuantity, kNone,       kByteCount},
    {5,  "Write Single Coil",                kWrite,     kCoils,            0,    1,    Fixed(6),        Fixed(6),       kAddressValue,    kCoilValue,  kEchoHead},
    {6,  "Write Single Register",            kWrite,     kHoldingRegisters, 0,    1,    Fixed(6),        Fixed(6),       kAddressValue,    kWordValue,  kEchoHead},
    {7,  "Read Exception Status",            kQuery,     kNoTable,          0,    0,    Fixed(2),        Fixed(3),       kNoAddress,       kNone,       kLength},
    // Every sub-function carries one data word here, as all but 0 (return query data) must; the
    // master sends 0 with one word too, so request and reply keep a fixed length.
    {8,  "Diagnostics",                      kQuery,     kNoTable,          0,    0,    Fixed(6),        Fixed(6),       kSubFunction,     kWordValue,  kEchoSub},
    {11, "Get Comm Event Counter",           kQuery,     kNoTable,          0,    0,    Fixed(2),        Fixed(6),       kNoAddress,       kNone,       kLength},
    {12, "Get Comm Event Log",               kQuery,     kNoTable,          0,    0,    Fixed(2),        CountAt(2, 3),  kNoAddress,       kNone,       kLength},
    {15, "Write Multiple Coils",             kWrite,     kCoils,            0,    1968, CountAt(6, 7),   Fixed(6),       kAddressQuantity, kPackedBits, kEchoHead},
    {16, "Write Multiple Registers",         kWrite,     kHoldingRegisters, 0,    123,  CountAt(6, 7),   Fixed(6),       kAddressQuantity, kWords,      kEchoHead},
    {17, "Report Server ID",                 kQuery,     kNoTable,          0,    0,    Fixed(2),        CountAt(2, 3),  kNoAddress,       kNone,       kLength},
    {20, "Read File Record",                 kRead,      kFileRecords,      121,  0,    CountAt(2, 3),   CountAt(2, 3),  kFileRecord,      kNone,       kByteCount},
    // 121 records, not the 122 a PDU holds: the answer echoes the whole request, and a frame
    // longer than kMaxBinaryFrame (255 bytes) is no frame to this master.
    {21, "Write File Record",                kWrite,     kFileRecords,      0,    121,  CountAt(2, 3),   CountAt(2, 3),  kFileRecord,      kWords,      kEchoWhole},
    {22, "Mask Write Register",              kQuery,     kHoldingRegisters, 0,    1,    Fixed(8),        Fixed(8),       kAddressMasks,    kMasks,      kEchoWhole},
    {23, "Read/Write Multiple Registers",    kQuery,     kHoldingRegisters, 125,  121,  CountAt(10, 11), CountAt(2, 3),  kReadWrite,       kWords,      kByteCount},
    // The answer: a 16-bit byte count, the FIFO count, then at most 31 registers.
    {24, "Read FIFO Queue",                  kQuery,     kHoldingRegisters, 31,   0,    Fixed(4),        WordCountAt(2, 4), kAddressOnly,  kNone,       kLength},
    // MEI type 14 only: the answer is MEI type, code, conformity, more follows, next object ID,
    // the number of objects (at 7), then the objects.
    {43, "Read Device Identification",       kQuery,     kNoTable,          0,    0,    Fixed(5),        ObjectList(7, 8), kMeiDeviceId,   kNone,       kMeiEcho},
  });
  // clang-format on
}();

namespace fc_detail {
// Row index by code, -1 where no row: a reply is looked up on every receive.
constexpr std::array<int8_t, 256> MakeIndex() {
  std::array<int8_t, 256> index{};
  index.fill(-1);
  for (size_t i = 0; i < kFunctionCodes.size(); ++i) index[kFunctionCodes[i].code] = int8_t(i);
  return index;
}
inline constexpr std::array<int8_t, 256> kIndex = MakeIndex();

constexpr bool EachCodeOnce() {
  for (size_t i = 0; i < kFunctionCodes.size(); ++i) {
    const uint8_t code = kFunctionCodes[i].code;
    if (code == 0 || (code & 0x80) || kIndex[code] != int8_t(i)) return false;
  }
  return true;
}
// A row the master sends or the simulator serves says everything the codec needs: without a reply
// length or a match its replies would be garbage, or taken as the answer to anything.
constexpr bool ServedRowsComplete() {
  for (const FunctionCodeRow& row : kFunctionCodes) {
    if (row.request.kind == FcLength::kUnknown) return false;
    const bool served = row.access != FcAccess::kNotServed;
    if (served != (row.reply.kind != FcLength::kUnknown) || served != (row.match != FcMatch::kNever))
      return false;
    // A query's rule says what its answer is; a byte count answers a read of a quantity.
    if (row.match == FcMatch::kByteCount && row.maxRead == 0) return false;
    if ((row.match == FcMatch::kMeiEcho) != (row.reply.kind == FcLength::kObjects)) return false;
    // What a query writes needs a place in its request.
    if (row.access == FcAccess::kQuery) {
      if ((row.maxWrite > 0 || row.layout == FcLayout::kSubFunction) != (row.data != FcData::kNone))
        return false;
      continue;
    }
    // Polled and queued rows work on a table by address.
    if (served != (row.layout != FcLayout::kNoAddress) || served != (row.table != FcTable::kNoTable))
      return false;
    if (row.access == FcAccess::kRead && (row.maxRead == 0 || row.match != FcMatch::kByteCount))
      return false;
    if (row.access == FcAccess::kWrite && row.maxWrite == 0) return false;
    // A write carries its values; a read or a code never sent carries none.
    if ((row.access == FcAccess::kWrite) != (row.data != FcData::kNone)) return false;
    const bool single = row.data == FcData::kCoilValue || row.data == FcData::kWordValue;
    if (single != (row.layout == FcLayout::kAddressValue) || (single && row.maxWrite != 1))
      return false;
  }
  return true;
}
static_assert(EachCodeOnce(), "one row per function code, codes 1 to 127");
static_assert(ServedRowsComplete(),
              "a served code needs its lengths, layouts, table, limit and match");

constexpr size_t CountAccess(FcAccess access) {
  size_t n = 0;
  for (const FunctionCodeRow& row : kFunctionCodes) n += row.access == access;
  return n;
}
template <FcAccess access>
constexpr auto CodesOf() {
  std::array<uint8_t, CountAccess(access)> codes{};
  size_t k = 0;
  for (const FunctionCodeRow& row : kFunctionCodes)
    if (row.access == access) codes[k++] = row.code;
  return codes;
}
}  // namespace fc_detail

// The row of `code`, or nullptr for a code this program does not know.
constexpr const FunctionCodeRow* FindFunctionCode(uint8_t code) {
  const int i = fc_detail::kIndex[code];
  return i < 0 ? nullptr : &kFunctionCodes[i];
}

constexpr bool IsReadFunction(uint8_t code) {
  const FunctionCodeRow* row = FindFunctionCode(code);
  return row && row->access == FcAccess::kRead;
}
constexpr bool IsWriteFunction(uint8_t code) {
  const FunctionCodeRow* row = FindFunctionCode(code);
  return row && row->access == FcAccess::kWrite;
}
// Asked once on demand, never polled (TMBm::Transact).
constexpr bool IsQueryFunction(uint8_t code) {
  const FunctionCodeRow* row = FindFunctionCode(code);
  return row && row->access == FcAccess::kQuery;
}
// Served: read, written or asked by the master, executed by the simulator.
constexpr bool IsServedFunction(uint8_t code) {
  const FunctionCodeRow* row = FindFunctionCode(code);
  return row && row->access != FcAccess::kNotServed;
}

// A request that may go out again when no answer came: reads, and writes that leave the same
// state however often they arrive (5, 6, 15, 16, 21, 22, 23). Never diagnostics (8 may restart the
// device), a FIFO read (24 may take the queue) or anything asked once.
constexpr bool SafeToRepeat(uint8_t code) {
  const FunctionCodeRow* row = FindFunctionCode(code);
  if (!row) return false;
  return row->access == FcAccess::kRead || row->access == FcAccess::kWrite || code == 22 ||
         code == 23;
}

// The normal answer to a request of `code` may be the request itself, byte for byte (single
// writes, whole echoes, diagnostics): its first bytes back tell nothing about a line's echo.
constexpr bool AnswerMayEqualRequest(uint8_t code) {
  const FunctionCodeRow* row = FindFunctionCode(code);
  if (!row) return true;
  return row->match == FcMatch::kEchoWhole || row->match == FcMatch::kEchoSub ||
         (row->match == FcMatch::kEchoHead && row->request.kind == FcLength::kFixed);
}

// Items one request of `code` may read or write; 0 for a code that does not.
constexpr int ReadLimit(uint8_t code) {
  const FunctionCodeRow* row = FindFunctionCode(code);
  return row ? row->maxRead : 0;
}
constexpr int WriteLimit(uint8_t code) {
  const FunctionCodeRow* row = FindFunctionCode(code);
  return row ? row->maxWrite : 0;
}

constexpr bool IsBitTable(FcTable table) {
  return table == FcTable::kCoils || table == FcTable::kDiscreteInputs;
}

// Addressed by file and record (kept as file << 16 | record) rather than by a 16-bit address.
constexpr bool IsFileRecordFunction(uint8_t code) {
  const FunctionCodeRow* row = FindFunctionCode(code);
  return row && row->layout == FcLayout::kFileRecord;
}

// The codes a poll may use, the codes a write may use and the codes asked on demand, in table
// order (the register dialogs list the reads so).
inline constexpr auto kReadFunctionCodes = fc_detail::CodesOf<FcAccess::kRead>();
inline constexpr auto kWriteFunctionCodes = fc_detail::CodesOf<FcAccess::kWrite>();
inline constexpr auto kQueryFunctionCodes = fc_detail::CodesOf<FcAccess::kQuery>();

// The length of the frame that starts `head` under `rule` (slave ID through the last data byte):
// > 0 when known, 0 when more bytes are needed to tell, -1 when the rule is unknown.
// An object list is walked object by object; its length may exceed any frame (the caller's
// frame limits refuse it).
int FrameLength(const FcLength& rule, std::span<const uint8_t> head);

// Bytes of data (after the byte count) that the answer to a read of `quantity` items carries:
// packed bits, 16-bit words, or for file records a sub-response of length, reference type and
// words (function 23: the words read).
int ReadReplyDataBytes(const FunctionCodeRow& row, int quantity);

}  // namespace vx
