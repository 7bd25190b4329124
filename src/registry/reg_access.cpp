// Register value access over the port registry.
#include "registry/reg_access.h"

#include "engine/function_codes.h"
#include "model/reg_list.h"
#include "registry/port_registry.h"
#include "registry/view_lists.h"

namespace vx {
namespace {
// A negative index from FindPort means no port of that name, returned as nullptr so that every
// caller tests one pointer.
TMBm* PortOf(const QString& name) {
  const int32_t i = FindPort(name);
  return i < 0 ? nullptr : Ports()[size_t(i)];
}
}  // namespace

bool GetRegValues(uint16_t Count, uint16_t* Values, uint32_t* Statuses, TDateTime& Time,
                  const TViewReg& Reg) {
  // The clock is read here for a single read; a pass over many rows uses the overload below so
  // that all rows share one time.
  return GetRegValues(Count, Values, Statuses, Time, Reg, Now());
}

bool GetRegValues(uint16_t Count, uint16_t* Values, uint32_t* Statuses, TDateTime& Time,
                  const TViewReg& Reg, TDateTime now) {
  TMBm* m = PortOf(Reg.PortName);
  // A missing port and a zero Count both return true before anything is written, so Values,
  // Statuses and Time keep what the caller put there.
  if (!m || Count == 0) return true;
  bool failed = false;
  // The loop goes on after a miss: one register the engine lacks marks the whole read failed, but
  // the later registers are still read into their slots.
  for (uint16_t k = 0; k < Count; ++k)
    if (m->GetItem(Reg.ID, Reg.FC, Reg.Addr + k, Values[k], Statuses[k], Time, now)) failed = true;
  return failed;
}

bool GetRegHistory16(const QString& PortName, uint8_t ID, uint8_t FC, uint32_t Addr, uint64_t* Values) {
  TMBm* m = PortOf(PortName);
  if (!m) return true;
  // Once the port is found the call reports success; only a missing port counts as failure here.
  m->ReadHistory16(ID, FC, Addr, Values);
  return false;
}

bool GetRegHistory32(const QString& PortName, uint8_t ID, uint8_t FC, uint32_t Addr, uint64_t* Values) {
  TMBm* m = PortOf(PortName);
  if (!m) return true;
  m->ReadHistory32(ID, FC, Addr, Values);
  return false;
}

bool GetRegHistoryTimes(const QString& PortName, uint8_t ID, uint8_t FC, uint32_t Addr, TDateTime* Times) {
  TMBm* m = PortOf(PortName);
  if (!m) return true;
  m->ReadHistoryTimes(ID, FC, Addr, Times);
  return false;
}

bool GetRegHistory64(const QString& PortName, uint8_t ID, uint8_t FC, uint32_t Addr, uint64_t* Values) {
  TMBm* m = PortOf(PortName);
  if (!m) return true;
  m->ReadHistory64(ID, FC, Addr, Values);
  return false;
}

void RemoveViewReg(const TViewReg& Reg) {
  // Each address the row spans is decided on its own, since a row in another window may share only
  // some of them; a two-register row at 100 checks 100 and 101.
  const int n = RegWidth(Reg.RegType);
  for (int k = 0; k < n; ++k) {
    const uint32_t a = Reg.Addr + uint32_t(k);
    int windows = 0;
    // The count includes Reg's own window, so a result of 1 means no other window covers this
    // port, slave, function and address.
    for (const TRegList* regs : ViewRegLists())
      if (CoversAddress(*regs, Reg.PortName, Reg.ID, Reg.FC, a)) ++windows;
    // Only then does the engine drop the address, one at a time; with two or more covering windows
    // it keeps polling.
    if (windows <= 1)
      if (TMBm* m = PortOf(Reg.PortName)) m->RemoveItems(Reg.ID, Reg.FC, a, 1);
  }
}

bool WriteRegCoil(uint8_t Value, const TViewReg& Reg) {
  TMBm* m = PortOf(Reg.PortName);
  // !m short-circuits, so a missing port yields true without touching any engine; otherwise the
  // engine's own result is passed on.
  return !m || m->WriteCoil(Reg.ID, Reg.Addr, 1, &Value);
}

bool WriteRegCoils(uint16_t Count, const uint8_t* Values, const TViewReg& Reg) {
  TMBm* m = PortOf(Reg.PortName);
  return !m || m->WriteCoils(Reg.ID, Reg.Addr, Count, Values, Reg.MultiWr);
}

bool WriteRegSingle(uint16_t Value, const TViewReg& Reg) {
  TMBm* m = PortOf(Reg.PortName);
  return !m || m->WriteRegister(Reg.ID, Reg.Addr, 1, &Value);
}

bool WriteRegMulti(uint16_t Count, const uint16_t* Values, const TViewReg& Reg) {
  TMBm* m = PortOf(Reg.PortName);
  return !m || m->WriteRegisters(Reg.ID, Reg.Addr, Count, Values, Reg.MultiWr);
}

bool WriteRegFile(uint16_t Count, const uint16_t* Values, const TViewReg& Reg) {
  TMBm* m = PortOf(Reg.PortName);
  return !m || m->WriteFileRecord(Reg.ID, Reg.Addr, Count, Values, Reg.MultiWr);
}

uint8_t RowWriteFunction(const TViewReg& Reg) {
  // The coil test comes first, so a coil row writes with function 5 whatever its read function is;
  // file record functions come next.
  if (IsCoilType(Reg.RegType)) return 5;
  if (IsFileRecordFunction(Reg.FC)) return 21;
  // A row two registers wide gets 16, a one-register row gets 6.
  return RegWidth(Reg.RegType) > 1 ? 16 : 6;
}

int RowWriteRequests(const TViewReg& Reg) {
  const uint8_t fc = RowWriteFunction(Reg);
  // Functions 5 and 6 are one request each, and with MultiWr all registers go in one request;
  // otherwise each register is a request, so width 4 with function 16 and no MultiWr gives 4.
  return fc == 5 || fc == 6 || Reg.MultiWr ? 1 : RegWidth(Reg.RegType);
}

bool WriteRowValue(const TWords& Value, const TViewReg& Reg) {
  const auto n = static_cast<uint16_t>(RegWidth(Reg.RegType));
  // The orders are applied before the switch; the coil case does not use them and reads the
  // unordered Value[0].
  const TWords words = ApplyOrders(Value, Reg.ByteOrder, Reg.RegOrder, Reg.RegType);
  switch (RowWriteFunction(Reg)) {
    // Any nonzero first word sets the coil.
    case 5: return WriteRegCoil(Value[0] != 0 ? 1 : 0, Reg);
    case 21: return WriteRegFile(n, words.data(), Reg);
    case 16: return WriteRegMulti(n, words.data(), Reg);
    // Function 6 writes only the first ordered word.
    default: return WriteRegSingle(words[0], Reg);
  }
}

}  // namespace vx
