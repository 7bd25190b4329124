// The worked example file: one port, two registers, a window at 198/283, 360 x 507.
#pragma once

#include <QByteArray>
#include <QStringList>

namespace vx::test {

// Laid out as the strict reader expects: the port count at 4, one port section from 5, the
// register count at 18, register sections from 19 and 32, then "[Form]" at 45.
inline QStringList ExampleLines() {
  return {"[veltrapax]", "1.0.0.1", "20261216093015", "[Port]", "1",
          "[Port0]", "ttyUSB0", "PLC", "9600", "8", "1", "0", "100", "50", "3000", "0", "0",
          "[View]", "2",
          "[View0]", "1", "3", "0", "NewReg", "ttyUSB0", "3", "0", "0", "1", "1", "0", "",
          "[View1]", "1", "3", "10", "Temp", "ttyUSB0", "13", "0", "0", "1", "1", "0", "",
          "[Form]", "198", "283", "360", "507"};
}

// Every line, the last one included, gets eol appended after its UTF-8 text.
inline QByteArray JoinLines(const QStringList& lines, const char* eol = "\n") {
  QByteArray out;
  for (const QString& l : lines) out += l.toUtf8() + eol;
  return out;
}

}  // namespace vx::test
