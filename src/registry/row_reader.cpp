// Reading rows for display, and what showing a row does to it and its engine.
#include "registry/row_reader.h"

#include <algorithm>

#include "model/reg_orders.h"
#include "registry/port_registry.h"
#include "registry/reg_access.h"

namespace vx {
namespace {

// The engine step of showing a row: one that reads nothing although its port exists gets polled.
void Register(const TViewReg& Reg) {
  const int32_t port = FindPort(Reg.PortName);
  if (port < 0) return;
  // Asks the engine to poll RegWidth addresses from Addr, with the row's multi-read and
  // multi-write settings and its nickname.
  Ports()[size_t(port)]->AddItems(Reg.ID, Reg.FC, Reg.Addr, uint16_t(RegWidth(Reg.RegType)),
                                  Reg.MultiRd, Reg.MultiWr, Reg.NickName, true);
}

}  // namespace

TRowReading ReadRow(const TViewReg& Reg, TDateTime now) {
  TRowReading in;
  // NotAvailable takes GetRegValues' failure flag; Words and Statuses receive one entry per
  // register of the row's width.
  in.NotAvailable = GetRegValues(uint16_t(RegWidth(Reg.RegType)), in.Words.data(),
                                 in.Statuses.data(), in.Time, Reg, now);
  // Only a failed read asks which of the two failures it was; a row that reads is the common case.
  in.PortExists = in.NotAvailable && FindPort(Reg.PortName) >= 0;
  return in;
}

void ReadRows(const TRegList& regs, int first, int count, TDispAddr dispAddr, TDateTime now,
              TRowTextMemo& memo, TShownRows& out) {
  const int size = static_cast<int>(regs.size());
  // The memo is trimmed to the list's size before any row is formatted.
  memo.Trim(regs.size());
  first = std::max(first, 0);
  // end is first plus count clamped to the rows left: size 10, first 8, count 5 gives end 10, and
  // a first of 12 gives end 12 and no rows.
  const int end = first + std::clamp(count, 0, std::max(size - first, 0));
  out.First = first;
  // Resizing instead of clearing lets out keep its storage from call to call.
  out.Rows.resize(size_t(std::max(end - first, 0)));
  for (int i = first; i < end; ++i) {
    const TViewReg& r = regs[size_t(i)];
    TShownRow& s = out.Rows[size_t(i - first)];
    s.PortName = r.PortName;
    s.ID = r.ID;
    s.FC = r.FC;
    // Both header flags depend on the row's neighbours, so they are worked out on the whole list,
    // not just on the rows read.
    s.PortHeader = NeedsPortHeader(regs, size_t(i));
    s.SlaveHeader = NeedsSlaveHeader(regs, size_t(i));
    s.Style = r.Style;
    s.Selected = r.Selected;
    s.Reading = ReadRow(r, now);
    // The text and the ordered value both come from the memo's row for index i, made against the
    // same reading and time.
    const TRowTextMemo::Row& text = memo.Format(size_t(i), r, s.Reading, dispAddr, now);
    s.Text = text.Text;
    s.Words = text.Value.Words;
    s.ValueInvalid = text.Value.ValueInvalid;
    s.NeedsPolling = text.Value.NeedsPolling;
  }
}

void KeepShownRows(TRegList& regs, const TShownRows& rows, int shown) {
  // shown cannot exceed the rows that were read.
  shown = std::min(shown, static_cast<int>(rows.Rows.size()));
  for (int k = 0; k < shown; ++k) {
    const size_t i = size_t(rows.First + k);
    // Stops if regs has shrunk since ReadRows, so no entry past its end is written.
    if (i >= regs.size()) break;
    const TShownRow& s = rows.Rows[size_t(k)];
    TViewReg& r = regs[i];
    r.Words = s.Words;
    r.ValueInvalid = s.ValueInvalid;
    // Registration happens here and not in ReadRows, so reading stays free of effects on the
    // engine.
    if (s.NeedsPolling) Register(r);
  }
}

std::optional<TChartRow> ReadChartRow(const TRegList& regs, int index) {
  if (index < 0 || index >= static_cast<int>(regs.size())) return std::nullopt;
  TChartRow c;
  c.Reg = regs[size_t(index)];
  const TViewReg& r = c.Reg;
  const int32_t n = GetPortHistorySize(r.PortName);
  // A history size of zero or less returns the row with empty History and Times.
  if (n <= 0) return c;
  c.History.assign(size_t(n), 0);
  // Width 1 reads 16-bit history, width 2 reads 32-bit, and any other width reads 64-bit; a
  // missing port leaves the zeros set by assign.
  switch (RegWidth(r.RegType)) {
    case 1:
      GetRegHistory16(r.PortName, r.ID, r.FC, r.Addr, c.History.data());
      break;
    case 2:
      GetRegHistory32(r.PortName, r.ID, r.FC, r.Addr, c.History.data());
      break;
    default:
      GetRegHistory64(r.PortName, r.ID, r.FC, r.Addr, c.History.data());
      break;
  }
  c.Times.assign(size_t(n), 0);
  GetRegHistoryTimes(r.PortName, r.ID, r.FC, r.Addr, c.Times.data());
  return c;
}

TRowValue RefreshRowValue(TViewReg& Reg, TDateTime now) {
  // These are the steps ReadRows and KeepShownRows take for one row: read, interpret, register
  // when the engine does not poll it yet, then store words and validity.
  const TRowValue v = RowValue(Reg, ReadRow(Reg, now), now);
  if (v.NeedsPolling) Register(Reg);
  Reg.Words = v.Words;
  Reg.ValueInvalid = v.ValueInvalid;
  return v;
}

QString RefreshRow(TViewReg& Reg, TDispAddr DispAddr) {
  // The value part is made at the clock's current time through RefreshRowValue's default.
  return AddrText(Reg, DispAddr) + RefreshRowValue(Reg).Text;
}

}  // namespace vx
