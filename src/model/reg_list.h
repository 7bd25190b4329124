// Operations on a window's register list: appending definitions and the two searches that the add
// dialog and register deletion use.
#pragma once

#include <QString>
#include <cstdint>

#include "model/view_reg.h"

namespace vx {

// Appends one entry with exactly these values; Words zero, ValueInvalid and Selected false, both
// style colours clDefault, and the rule as given but not started and without display text.
void AppendRegister(TRegList& Regs, const QString& PortName, uint8_t ID, uint8_t FC, uint32_t Addr,
                    const QString& NickName, TRegType RegType, const TRules& Rules,
                    TByteOrder ByteOrder, TRegOrder RegOrder, bool MultiRd, bool MultiWr);

// Appends Num entries; entry i gets address Addr + i * RegWidth(RegType). Does not touch engines.
void AddRegisters(TRegList& Regs, const QString& PortName, uint8_t ID, uint8_t FC, uint32_t Addr,
                  const QString& NickName, TRegType RegType, const TRules& Rules,
                  TByteOrder ByteOrder, TRegOrder RegOrder, bool MultiRd, bool MultiWr,
                  uint32_t Num);

// True when the list holds an entry equal in these nine fields.
bool FindIdentical(const TRegList& Regs, const QString& PortName, uint8_t ID, uint8_t FC,
                   uint32_t Addr, TRegType RegType, TByteOrder ByteOrder, TRegOrder RegOrder,
                   bool MultiRd, bool MultiWr);

// True when an entry of that port, slave and function code spans the address:
// Addr <= address < Addr + RegWidth(RegType).
bool CoversAddress(const TRegList& Regs, const QString& PortName, uint8_t ID, uint8_t FC,
                   uint32_t Address);

// Function code 20 addresses carry the file number in the high half, the record in the low half.
constexpr uint32_t FileRecordAddr(uint32_t File, uint32_t Record) {
  return File * 65536u + (Record & 0xFFFFu);
}

}  // namespace vx
