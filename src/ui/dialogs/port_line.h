// The one-line summary of a port shown in the port dialog's list, and the entry of a port in the
// register dialogs' port lists. Monospace fields so that the columns line up.
#pragma once

#include <QString>
#include <cstdint>

#include "engine/mb_types.h"

namespace vx {

class TMBm;

struct PortSummary {
  QString nickName;
  QString device;
  uint32_t speed = 0;
  uint8_t bits = 8;
  uint8_t parity = 0;
  uint8_t stops = 1;
  TMbType protocol = mtRTU;
  bool poll = false;
};

PortSummary SummaryOf(const TMBm& port);

// "NewSerial  ttyUSB0  9600    8N1  RTU   Master Run ": remark, device ("empty" when none), bit
// rate, data bits, parity letter, stop bits, framing, role and whether it polls.
QString PortListLine(const PortSummary& p);

// "ttyUSB0    NewSerial       ": device and remark, as the register dialogs list a port.
QString PortEntryText(const QString& device, const QString& nickName);

}  // namespace vx
