// TIOCSRS485 on a terminal descriptor.
#include "engine/rs485_mode.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

namespace vx {

QString ApplyRs485(int fd, const Rs485Settings& s) {
  // Zero-initialised, so passing settings with enabled false sends all flags and delays as zero,
  // which switches the mode off.
  serial_rs485 conf{};
  if (s.enabled) {
    conf.flags = SER_RS485_ENABLED;
    if (s.rtsOnSend) conf.flags |= SER_RS485_RTS_ON_SEND;
    if (s.rtsAfterSend) conf.flags |= SER_RS485_RTS_AFTER_SEND;
    conf.delay_rts_before_send = s.delayBeforeMs;
    conf.delay_rts_after_send = s.delayAfterMs;
  }
  if (ioctl(fd, TIOCSRS485, &conf) == 0) return {};
  // errno is read at once, before any other call can overwrite the ioctl's failure reason.
  return QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace vx
