// Register list operations.
#include "model/reg_list.h"

namespace vx {

// The rule is copied from the template, but Started and DispString are reset, so a new entry shows
// no rule text (RuleTextShown needs both) until its own rule runs.
void AppendRegister(TRegList& Regs, const QString& PortName, uint8_t ID, uint8_t FC, uint32_t Addr,
                    const QString& NickName, TRegType RegType, const TRules& Rules,
                    TByteOrder ByteOrder, TRegOrder RegOrder, bool MultiRd, bool MultiWr) {
  TViewReg r;
  r.PortName = PortName;
  r.ID = ID;
  r.FC = FC;
  r.Addr = Addr;
  r.NickName = NickName;
  r.RegType = RegType;
  r.Rules = Rules;
  r.Rules.Started = false;
  r.Rules.DispString.clear();
  r.ByteOrder = ByteOrder;
  r.RegOrder = RegOrder;
  r.MultiRd = MultiRd;
  r.MultiWr = MultiWr;
  Regs.push_back(std::move(r));
}

void AddRegisters(TRegList& Regs, const QString& PortName, uint8_t ID, uint8_t FC, uint32_t Addr,
                  const QString& NickName, TRegType RegType, const TRules& Rules,
                  TByteOrder ByteOrder, TRegOrder RegOrder, bool MultiRd, bool MultiWr,
                  uint32_t Num) {
  // The step is the type's width, so consecutive entries never overlap. Example: Float32 (width
  // 2), Addr 100, Num 3 gives addresses 100, 102 and 104.
  const uint32_t step = static_cast<uint32_t>(RegWidth(RegType));
  for (uint32_t i = 0; i < Num; ++i)
    AppendRegister(Regs, PortName, ID, FC, Addr + i * step, NickName, RegType, Rules, ByteOrder,
                   RegOrder, MultiRd, MultiWr);
}

bool FindIdentical(const TRegList& Regs, const QString& PortName, uint8_t ID, uint8_t FC,
                   uint32_t Addr, TRegType RegType, TByteOrder ByteOrder, TRegOrder RegOrder,
                   bool MultiRd, bool MultiWr) {
  // NickName and Rules are not compared, so two entries that differ only in those count as
  // identical.
  for (const TViewReg& r : Regs)
    if (r.PortName == PortName && r.ID == ID && r.FC == FC && r.Addr == Addr &&
        r.RegType == RegType && r.ByteOrder == ByteOrder && r.RegOrder == RegOrder &&
        r.MultiRd == MultiRd && r.MultiWr == MultiWr)
      return true;
  return false;
}

bool CoversAddress(const TRegList& Regs, const QString& PortName, uint8_t ID, uint8_t FC,
                   uint32_t Address) {
  for (const TViewReg& r : Regs) {
    // The port, slave and function code must all match before the span test applies.
    if (r.PortName != PortName || r.ID != ID || r.FC != FC) continue;
    // 64-bit so that an entry at the top of the address space does not wrap around.
    const uint64_t end = uint64_t(r.Addr) + uint64_t(RegWidth(r.RegType));
    // Example: a Float64 entry at 10 spans four registers and covers 10 through 13; address 14
    // fails the test.
    if (r.Addr <= Address && Address < end) return true;
  }
  return false;
}

}  // namespace vx
