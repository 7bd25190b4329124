// Executes Modbus requests on a slave's memory. The order of the checks follows the application
// protocol: function code, then quantity and layout (illegal data value), then address range.
#include "sim/request_handler.h"

#include <algorithm>

namespace vx::sim {
namespace {

uint16_t Be16(std::span<const uint8_t> r, size_t at) { return uint16_t(r[at] << 8 | r[at + 1]); }

void PutBe16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}

std::vector<uint8_t> Exception(std::span<const uint8_t> r, uint8_t code) {
  return {r[0], uint8_t(r[1] | 0x80), code};
}

// The exception code of the first rule that covers function fc at first .. first + count - 1, or 0.
uint8_t RuleCode(std::span<const ExceptionRule> rules, uint8_t fc, int first, int count) {
  for (const ExceptionRule& rule : rules) {
    bool fc_match = rule.fc == 0 ? IsReadFunction(fc) : rule.fc == fc;
    if (fc_match && first <= rule.to && first + count - 1 >= rule.from) return rule.code;
  }
  return 0;
}

// The slave's table for a row's table of words or bits (file records are kept apart).
Table TableOf(const FunctionCodeRow& row) {
  switch (row.table) {
    case FcTable::kCoils: return Table::Coils;
    case FcTable::kDiscreteInputs: return Table::DiscreteInputs;
    case FcTable::kInputRegisters: return Table::InputRegisters;
    default: return Table::HoldingRegisters;
  }
}

bool Bit(const SlaveData& d, Table t, uint16_t a) {
  return t == Table::Coils ? d.Coil(a) : d.DiscreteInput(a);
}
uint16_t Word(const SlaveData& d, Table t, uint16_t a) {
  return t == Table::HoldingRegisters ? d.Holding(a) : d.Input(a);
}

std::vector<uint8_t> ReadTable(SlaveData& d, const FunctionCodeRow& row,
                               std::span<const uint8_t> r, std::span<const ExceptionRule> rules) {
  const uint8_t fc = r[1];
  const Table table = TableOf(row);
  if (int(r.size()) != FrameLength(row.request, r)) return Exception(r, kIllegalDataValue);
  const int start = Be16(r, 2), qty = Be16(r, 4);
  if (qty < 1 || qty > row.maxRead) return Exception(r, kIllegalDataValue);
  if (!d.InRange(table, start, qty)) return Exception(r, kIllegalDataAddress);
  if (uint8_t code = RuleCode(rules, fc, start, qty)) return Exception(r, code);
  const int n = ReadReplyDataBytes(row, qty);
  std::vector<uint8_t> out{r[0], fc, uint8_t(n)};
  if (IsBitTable(row.table)) {
    out.resize(3 + n, 0);
    for (int k = 0; k < qty; ++k)
      if (Bit(d, table, uint16_t(start + k))) out[3 + k / 8] |= uint8_t(1 << (k % 8));
  } else {
    for (int k = 0; k < qty; ++k) PutBe16(out, Word(d, table, uint16_t(start + k)));
  }
  return out;
}

std::vector<uint8_t> WriteSingle(SlaveData& d, const FunctionCodeRow& row,
                                 std::span<const uint8_t> r, std::span<const ExceptionRule> rules) {
  const uint8_t fc = r[1];
  const bool bits = IsBitTable(row.table);
  if (int(r.size()) != FrameLength(row.request, r)) return Exception(r, kIllegalDataValue);
  const uint16_t addr = Be16(r, 2), value = Be16(r, 4);
  if (bits && value != 0xFF00 && value != 0x0000) return Exception(r, kIllegalDataValue);
  if (!d.InRange(TableOf(row), addr, 1)) return Exception(r, kIllegalDataAddress);
  if (uint8_t code = RuleCode(rules, fc, addr, 1)) return Exception(r, code);
  if (bits)
    d.SetCoil(addr, value == 0xFF00);
  else
    d.SetHolding(addr, value);
  return {r.begin(), r.end()};
}

std::vector<uint8_t> WriteMultiple(SlaveData& d, const FunctionCodeRow& row,
                                   std::span<const uint8_t> r,
                                   std::span<const ExceptionRule> rules) {
  const uint8_t fc = r[1];
  const bool bits = IsBitTable(row.table);
  if (r.size() < 7) return Exception(r, kIllegalDataValue);
  const int start = Be16(r, 2), qty = Be16(r, 4), n = r[6];
  const int want_n = bits ? (qty + 7) / 8 : 2 * qty;
  if (qty < 1 || qty > row.maxWrite || n != want_n || int(r.size()) != FrameLength(row.request, r))
    return Exception(r, kIllegalDataValue);
  if (!d.InRange(TableOf(row), start, qty)) return Exception(r, kIllegalDataAddress);
  if (uint8_t code = RuleCode(rules, fc, start, qty)) return Exception(r, code);
  for (int k = 0; k < qty; ++k) {
    const uint16_t a = uint16_t(start + k);
    if (bits)
      d.SetCoil(a, (r[7 + k / 8] >> (k % 8)) & 1);
    else
      d.SetHolding(a, Be16(r, 7 + 2 * k));
  }
  std::vector<uint8_t> out(r.begin(), r.begin() + 6);
  return out;
}

// Function 20: one or more sub-requests of 7 bytes (reference type 6, file, record, length).
std::vector<uint8_t> ReadFile(SlaveData& d, std::span<const uint8_t> r,
                              std::span<const ExceptionRule> rules) {
  if (r.size() < 3) return Exception(r, kIllegalDataValue);
  const int n = r[2];
  if (n < 7 || n > 0xF5 || n % 7 != 0 || int(r.size()) != 3 + n)
    return Exception(r, kIllegalDataValue);
  int resp_len = 0;
  for (int at = 3; at < 3 + n; at += 7) {
    const int file = Be16(r, at + 1), record = Be16(r, at + 3), len = Be16(r, at + 5);
    if (r[at] != 6 || len < 1 || !d.FileRangeOk(file, record, len))
      return Exception(r, kIllegalDataAddress);
    if (uint8_t code = RuleCode(rules, r[1], record, len)) return Exception(r, code);
    resp_len += 2 + 2 * len;
  }
  // The reply's PDU (function code, length byte, data) must stay within the largest PDU.
  if (resp_len > kMaxPduSize - 2) return Exception(r, kIllegalDataValue);
  std::vector<uint8_t> out{r[0], r[1], uint8_t(resp_len)};
  for (int at = 3; at < 3 + n; at += 7) {
    const int file = Be16(r, at + 1), record = Be16(r, at + 3), len = Be16(r, at + 5);
    out.push_back(uint8_t(1 + 2 * len));
    out.push_back(6);
    for (int k = 0; k < len; ++k) PutBe16(out, d.FileRecord(uint16_t(file), uint16_t(record + k)));
  }
  return out;
}

// Function 21: sub-requests of reference type 6, file, record, length L and L values. Every
// sub-request is checked before any is written, so a refused request changes nothing.
std::vector<uint8_t> WriteFile(SlaveData& d, std::span<const uint8_t> r,
                               std::span<const ExceptionRule> rules) {
  if (r.size() < 3) return Exception(r, kIllegalDataValue);
  const int n = r[2];
  if (n < 9 || n > 0xFB || int(r.size()) != 3 + n) return Exception(r, kIllegalDataValue);
  for (int pass = 0; pass < 2; ++pass) {
    int at = 3;
    while (at < 3 + n) {
      if (at + 7 > 3 + n) return Exception(r, kIllegalDataValue);
      const int file = Be16(r, at + 1), record = Be16(r, at + 3), len = Be16(r, at + 5);
      if (at + 7 + 2 * len > 3 + n) return Exception(r, kIllegalDataValue);
      if (pass == 0) {
        if (r[at] != 6 || len < 1 || !d.FileRangeOk(file, record, len))
          return Exception(r, kIllegalDataAddress);
        if (uint8_t code = RuleCode(rules, r[1], record, len)) return Exception(r, code);
      } else {
        for (int k = 0; k < len; ++k)
          d.SetFileRecord(uint16_t(file), uint16_t(record + k), Be16(r, at + 7 + 2 * k));
      }
      at += 7 + 2 * len;
    }
  }
  return {r.begin(), r.end()};
}

// ---- Queries: what a device tells about itself, and the register operations asked on demand ---

// The length its row gives, or an illegal data value.
bool SizedAsItsRow(const FunctionCodeRow& row, std::span<const uint8_t> r) {
  return int(r.size()) == FrameLength(row.request, r);
}

void ClearComm(CommCounters& c, bool keepLog) {
  std::deque<uint8_t> events;
  if (keepLog) events = std::move(c.events);
  c = CommCounters{};
  c.events = std::move(events);
}

std::vector<uint8_t> Diagnostics(SlaveData& d, std::span<const uint8_t> r) {
  const uint16_t sub = Be16(r, 2), word = Be16(r, 4);
  CommCounters& c = d.Comm();
  const uint16_t counters[] = {c.busMessages,    c.busErrors,  c.exceptions, c.serverMessages,
                               c.noResponse,     c.nak,        c.busy,       c.overruns};
  std::vector<uint8_t> out{r[0], r[1], r[2], r[3]};
  switch (sub) {
    case 0:  // return query data
      return {r.begin(), r.end()};
    case 1:  // restart communications: FF00 clears the event log too
      if (word != 0x0000 && word != 0xFF00) return Exception(r, kIllegalDataValue);
      ClearComm(c, word == 0x0000);
      c.events.push_front(0x00);  // the restart event
      return {r.begin(), r.end()};
    case 2:
      if (word != 0) return Exception(r, kIllegalDataValue);
      PutBe16(out, c.diagnosticRegister);
      return out;
    case 10:
      if (word != 0) return Exception(r, kIllegalDataValue);
      ClearComm(c, true);
      return {r.begin(), r.end()};
    default:
      if (sub < 11 || sub > 18) return Exception(r, kIllegalFunction);
      if (word != 0) return Exception(r, kIllegalDataValue);
      PutBe16(out, counters[sub - 11]);
      return out;
  }
}

std::vector<uint8_t> MaskWrite(SlaveData& d, std::span<const uint8_t> r,
                               std::span<const ExceptionRule> rules) {
  const uint16_t addr = Be16(r, 2), andMask = Be16(r, 4), orMask = Be16(r, 6);
  if (!d.InRange(Table::HoldingRegisters, addr, 1)) return Exception(r, kIllegalDataAddress);
  if (uint8_t code = RuleCode(rules, r[1], addr, 1)) return Exception(r, code);
  d.SetHolding(addr, uint16_t((d.Holding(addr) & andMask) | (orMask & ~andMask)));
  return {r.begin(), r.end()};
}

// Function 23: the write is done before the read, so a read of the written registers returns
// the new values.
std::vector<uint8_t> ReadWriteRegisters(SlaveData& d, const FunctionCodeRow& row,
                                        std::span<const uint8_t> r,
                                        std::span<const ExceptionRule> rules) {
  if (r.size() < 11) return Exception(r, kIllegalDataValue);
  const int readAt = Be16(r, 2), readQty = Be16(r, 4), writeAt = Be16(r, 6), writeQty = Be16(r, 8);
  if (readQty < 1 || readQty > row.maxRead || writeQty < 1 || writeQty > row.maxWrite ||
      r[10] != 2 * writeQty || !SizedAsItsRow(row, r))
    return Exception(r, kIllegalDataValue);
  if (!d.InRange(Table::HoldingRegisters, readAt, readQty) ||
      !d.InRange(Table::HoldingRegisters, writeAt, writeQty))
    return Exception(r, kIllegalDataAddress);
  if (uint8_t code = RuleCode(rules, r[1], writeAt, writeQty)) return Exception(r, code);
  if (uint8_t code = RuleCode(rules, r[1], readAt, readQty)) return Exception(r, code);
  for (int k = 0; k < writeQty; ++k) d.SetHolding(uint16_t(writeAt + k), Be16(r, 11 + 2 * k));
  std::vector<uint8_t> out{r[0], r[1], uint8_t(2 * readQty)};
  for (int k = 0; k < readQty; ++k) PutBe16(out, d.Holding(uint16_t(readAt + k)));
  return out;
}

std::vector<uint8_t> ReadFifo(const SlaveData& d, const FunctionCodeRow& row,
                              std::span<const uint8_t> r) {
  const std::vector<uint16_t>* fifo = d.Fifo(Be16(r, 2));
  if (!fifo) return Exception(r, kIllegalDataAddress);
  if (int(fifo->size()) > row.maxRead) return Exception(r, kIllegalDataValue);
  std::vector<uint8_t> out{r[0], r[1]};
  PutBe16(out, uint16_t(2 + 2 * fifo->size()));
  PutBe16(out, uint16_t(fifo->size()));
  for (uint16_t v : *fifo) PutBe16(out, v);
  return out;
}

// Function 43, MEI type 14. Stream access (codes 1-3) lists the objects of the category from the
// object asked for (an unknown one restarts at 0), as many as one answer holds; "more follows"
// and the next object ID tell the master where to ask again. Code 4 returns one object. A rule of
// function 43 refuses the requests that start at the object IDs it covers.
std::vector<uint8_t> ReadDeviceId(const SlaveData& d, std::span<const uint8_t> r,
                                  std::span<const ExceptionRule> rules) {
  // A device with no identity does not have the function at all, as most small devices.
  if (r[2] != 0x0E || d.IdentityObjects().empty()) return Exception(r, kIllegalFunction);
  const uint8_t code = r[3], first = r[4];
  if (code < 1 || code > 4) return Exception(r, kIllegalDataValue);
  if (uint8_t e = RuleCode(rules, r[1], first, 1)) return Exception(r, e);
  const std::map<uint8_t, std::string>& objects = d.IdentityObjects();
  // Basic, regular and extended objects, individual access to any of them.
  constexpr uint8_t kConformity = 0x83;
  std::vector<uint8_t> out{r[0], r[1], 0x0E, code, kConformity, 0x00, 0x00, 0x00};
  const auto put = [&out](uint8_t id, const std::string& value) {
    const size_t n = std::min<size_t>(value.size(), 255);
    out.push_back(id);
    out.push_back(uint8_t(n));
    out.insert(out.end(), value.begin(), value.begin() + std::ptrdiff_t(n));
    ++out[7];
  };
  if (code == 4) {
    const auto it = objects.find(first);
    if (it == objects.end()) return Exception(r, kIllegalDataAddress);
    put(it->first, it->second);
    return out;
  }
  const uint8_t last = code == 1 ? 0x02 : code == 2 ? 0x7F : 0xFF;
  const uint8_t start = first <= last && objects.count(first) ? first : 0;
  // The answer stays a frame the master accepts: the slave ID and the PDU within 255 bytes with
  // the checksum.
  const size_t room = size_t(kMaxPduSize);
  for (auto it = objects.lower_bound(start); it != objects.end() && it->first <= last; ++it) {
    const size_t size = 2 + std::min<size_t>(it->second.size(), 255);
    if (out.size() + size > room && out[7] > 0) {
      out[5] = 0xFF;
      out[6] = it->first;
      break;
    }
    put(it->first, it->second);
  }
  return out;
}

std::vector<uint8_t> Query(SlaveData& d, const FunctionCodeRow& row, std::span<const uint8_t> r,
                           std::span<const ExceptionRule> rules) {
  if (row.code != 23 && !SizedAsItsRow(row, r)) return Exception(r, kIllegalDataValue);
  const CommCounters& c = d.Comm();
  switch (row.code) {
    case 7: return {r[0], r[1], d.ExceptionStatus()};
    case 8: return Diagnostics(d, r);
    case 11: {
      std::vector<uint8_t> out{r[0], r[1], 0x00, 0x00};  // status: not busy
      PutBe16(out, c.eventCount);
      return out;
    }
    case 12: {
      std::vector<uint8_t> out{r[0], r[1], uint8_t(6 + c.events.size()), 0x00, 0x00};
      PutBe16(out, c.eventCount);
      PutBe16(out, c.busMessages);
      out.insert(out.end(), c.events.begin(), c.events.end());
      return out;
    }
    case 17: {
      const std::vector<uint8_t>& id = d.ServerIdReport();
      const size_t n = std::min<size_t>(id.size(), size_t(kMaxPduSize - 2));
      std::vector<uint8_t> out{r[0], r[1], uint8_t(n)};
      out.insert(out.end(), id.begin(), id.begin() + std::ptrdiff_t(n));
      return out;
    }
    case 22: return MaskWrite(d, r, rules);
    case 23: return ReadWriteRegisters(d, row, r, rules);
    case 24: return ReadFifo(d, row, r);
    case 43: return ReadDeviceId(d, r, rules);
    default: return Exception(r, kIllegalFunction);
  }
}

// The request in the counters and the event log: a receive event for every message, a send event
// for every answer (its bits say which exception went out).
void CountRequest(CommCounters& c, std::span<const uint8_t> r) {
  ++c.busMessages;
  ++c.serverMessages;
  if (r[0] == 0) ++c.noResponse;
  c.events.push_front(uint8_t(0x80 | (r[0] == 0 ? 0x40 : 0)));
}
void CountReply(CommCounters& c, std::span<const uint8_t> r, const std::vector<uint8_t>& reply) {
  uint8_t sent = 0x40;
  if (reply.size() == 3 && (reply[1] & 0x80)) {
    ++c.exceptions;
    const uint8_t e = reply[2];
    sent |= e <= 3 ? 0x01 : e == 4 ? 0x02 : e <= 6 ? 0x04 : e == 7 ? 0x08 : 0x00;
  } else if (r[1] != 11 && r[1] != 12) {
    ++c.eventCount;
  }
  if (r[0] != 0) c.events.push_front(sent);
  if (c.events.size() > CommCounters::kMaxEvents) c.events.resize(CommCounters::kMaxEvents);
}

}  // namespace

namespace {

std::vector<uint8_t> Execute(SlaveData& data, std::span<const uint8_t> request,
                             std::span<const ExceptionRule> rules) {
  const FunctionCodeRow* row = FindFunctionCode(request[1]);
  if (!row || !IsServedFunction(row->code)) return Exception(request, kIllegalFunction);
  if (row->access == FcAccess::kQuery) return Query(data, *row, request, rules);
  // Each shape of request has its handler; the row says which shape a code has.
  const bool read = row->access == FcAccess::kRead;
  switch (row->layout) {
    case FcLayout::kAddressQuantity:
      return read ? ReadTable(data, *row, request, rules)
                  : WriteMultiple(data, *row, request, rules);
    case FcLayout::kAddressValue:
      if (!read) return WriteSingle(data, *row, request, rules);
      break;
    case FcLayout::kFileRecord:
      return read ? ReadFile(data, request, rules) : WriteFile(data, request, rules);
    default:
      break;
  }
  return Exception(request, kIllegalFunction);
}

}  // namespace

std::vector<uint8_t> HandleRequest(SlaveData& data, std::span<const uint8_t> request,
                                   std::span<const ExceptionRule> rules) {
  if (request.size() < 2) return {};
  CountRequest(data.Comm(), request);
  std::vector<uint8_t> reply = Execute(data, request, rules);
  CountReply(data.Comm(), request, reply);
  return reply;
}

}  // namespace vx::sim
