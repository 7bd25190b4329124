// Register value access: windows and dialogs read and write the raw words of a register
// definition through these functions, which find the engine by the definition's port name.
// Words are in address order; callers apply byte and register order with ApplyOrders.
// Results: true on failure, false on success.
#pragma once

#include <cstdint>

#include "base/clock.h"
#include "model/reg_orders.h"
#include "model/view_reg.h"

namespace vx {

// Values[k], Statuses[k] for register Addr + k, k < Count. Time ends as the update time of the last
// register found. True when the port is missing, Count is 0 or any register is not in the engine;
// the outputs of the registers that were found are valid.
bool GetRegValues(uint16_t Count, uint16_t* Values, uint32_t* Statuses, TDateTime& Time,
                  const TViewReg& Reg);
// The same at a time now the caller read once for a whole pass (the list reads every drawn row).
bool GetRegValues(uint16_t Count, uint16_t* Values, uint32_t* Statuses, TDateTime& Time,
                  const TViewReg& Reg, TDateTime now);

// History of a 16-, 32- or 64-bit quantity at Addr, newest first, GetPortHistorySize entries;
// the register at Addr is the least significant. True (Values untouched) when the port is missing.
bool GetRegHistory16(const QString& PortName, uint8_t ID, uint8_t FC, uint32_t Addr, uint64_t* Values);
bool GetRegHistory32(const QString& PortName, uint8_t ID, uint8_t FC, uint32_t Addr, uint64_t* Values);
bool GetRegHistory64(const QString& PortName, uint8_t ID, uint8_t FC, uint32_t Addr, uint64_t* Values);
// When each of those samples was taken, in the same order; 0 where no sample was taken yet.
bool GetRegHistoryTimes(const QString& PortName, uint8_t ID, uint8_t FC, uint32_t Addr, TDateTime* Times);

// Call while Reg is still in its window: stops polling each of its addresses that at most one open
// window (the one holding Reg) covers.
void RemoveViewReg(const TViewReg& Reg);

// Queue writes to slave ID at Addr (function 21: file and record); Reg's read code plays no part.
// True when the port is missing or not everything could be queued.
bool WriteRegCoil(uint8_t Value, const TViewReg& Reg);                             // FC 5
bool WriteRegCoils(uint16_t Count, const uint8_t* Values, const TViewReg& Reg);    // FC 15
bool WriteRegSingle(uint16_t Value, const TViewReg& Reg);                          // FC 6
bool WriteRegMulti(uint16_t Count, const uint16_t* Values, const TViewReg& Reg);   // FC 16
bool WriteRegFile(uint16_t Count, const uint16_t* Values, const TViewReg& Reg);    // FC 21

// A row's new value as its write dialog writes it with no box ticked: Value is least significant
// word first before the orders (as CheckWriteValue gives it); a coil with function 5, a file record
// with 21, one register with 6, more with 16. True when nothing could be queued.
bool WriteRowValue(const TWords& Value, const TViewReg& Reg);
// The function WriteRowValue writes the row with, and how many requests it takes (one per
// register unless the row writes many at once).
uint8_t RowWriteFunction(const TViewReg& Reg);
int RowWriteRequests(const TViewReg& Reg);

}  // namespace vx
