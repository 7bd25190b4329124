// A configuration file for the command-line tests: the simulator's port, short intervals so the
// tests run fast, and the registers a test lists.
#pragma once

#include <QFile>
#include <QString>

#include "config/qcf_file.h"

namespace vx::test {

// One port section for `device`, 9600 8N1, scan delay 10 ms, timeout 300 ms.
inline TQcfPort SimPortSection(const QString& device) {
  TQcfPort p;
  p.SerialPort = device;
  p.NickName = "sim";
  p.SerialSpeed = 9600;
  p.SerialBits = 8;
  p.SerialStops = 1;
  p.HistoryRecSize = 10;
  p.ScanDelay = 10;
  p.RxTimeOut = 300;
  return p;
}

// Writes the file with the given port sections and registers; false when it cannot be written.
inline bool WriteQcf(const QString& path, const std::vector<TQcfPort>& ports,
                     const std::vector<TQcfReg>& regs) {
  TQcfFile f;
  f.Version = "1.0.0.1";
  f.SavedAt = "20260101000000";
  f.Ports = ports;
  f.Regs = regs;
  f.Form = {10, 10, 300, 400};
  QFile out(path);
  return out.open(QIODevice::WriteOnly) && out.write(FormatQcf(f)) > 0;
}

}  // namespace vx::test
