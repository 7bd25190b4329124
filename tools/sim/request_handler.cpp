// Executes Modbus requests on a slave's memory. The order of the checks follows the application
// protocol: function code, then quantity and layout (illegal data value), then address range.
#include "sim/request_handler.h"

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

}  // namespace

std::vector<uint8_t> HandleRequest(SlaveData& data, std::span<const uint8_t> request,
                                   std::span<const ExceptionRule> rules) {
  if (request.size() < 2) return {};
  const FunctionCodeRow* row = FindFunctionCode(request[1]);
  if (!row || !IsServedFunction(row->code)) return Exception(request, kIllegalFunction);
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

}  // namespace vx::sim
