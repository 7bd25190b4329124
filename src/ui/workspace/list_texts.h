// The texts of one list line: address part, freshness mark, formatted value, status text and the
// two group headers. Kept with the list until the register model offers the same texts.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "base/clock.h"
#include "model/view_reg.h"
#include "ui/workspace/display_modes.h"

namespace vx::listtext {

QString AddrText(const TViewReg& r, TDispAddr da);
// "*" while the values are younger than 100 ms, else a blank.
QString FreshMark(TDateTime now, TDateTime time);
// The value of ordered words (w0 least significant) formatted by the type's family and width.
QString ValueText(TRegType t, const std::array<uint16_t, 4>& w);
QString StatusText(uint32_t status);
QString PortHeaderText(const QString& portName);
QString SlaveHeaderText(uint8_t id, uint8_t fc);
// Byte order, then register order, of the words read in address order.
std::array<uint16_t, 4> ApplyOrders(std::array<uint16_t, 4> w, TByteOrder bo, TRegOrder ro,
                                    TRegType t);

}  // namespace vx::listtext
