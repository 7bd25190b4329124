// Switching a serial line into the kernel's RS-485 mode (TIOCSRS485): the driver raises and drops
// RTS around each transmission, with the delays asked. Drivers without it (a pseudo terminal, most
// USB adapters without a transceiver) refuse; the caller says so once and keeps the line as it is.
#pragma once

#include <QString>

#include "engine/line_extras.h"

namespace vx {

// Applies `s` to the open terminal `fd` (s.enabled false switches the mode off). Empty when the
// driver took it, else the system's reason ("Inappropriate ioctl for device").
QString ApplyRs485(int fd, const Rs485Settings& s);

}  // namespace vx
