// Texts of a bus scan's findings.
#include "model/scan_text.h"

#include "model/row_text.h"

namespace vx {

QString ScanSettingText(const ScanSetting& s) {
  switch (s.type) {
    case mtTCP: return QStringLiteral("Modbus TCP");
    case mtRTUoverTCP: return QStringLiteral("RTU over TCP");
    default: break;
  }
  static const char kParity[] = {'N', 'O', 'E'};
  // Parity 0, 1 and 2 give N, O and E; any other value shows '?' rather than reading past the
  // table.
  const char parity = s.line.parity < 3 ? kParity[s.line.parity] : '?';
  // Data bits are always written as 8: speed 19200, parity 2, stops 1 on RTU give "19200 8E1 RTU".
  return QStringLiteral("%1 8%2%3 %4")
      .arg(s.line.speed)
      .arg(QLatin1Char(parity))
      .arg(s.line.stops)
      .arg(s.type == mtASCII ? QStringLiteral("ASCII") : QStringLiteral("RTU"));
}

QString ScanAnswerText(const ScanSlave& s, TextFor For) {
  // The function code is padded to two digits: 3 gives "03: ".
  const QString fc = QStringLiteral("%1: ").arg(s.fc, 2, 10, QLatin1Char('0'));
  if (s.status != stOk) return fc + StatusText(s.status, For);
  // The value is shown in four hex digits and in decimal: 4660 gives "0x1234 (4660)".
  return fc + QStringLiteral("0x%1 (%2)").arg(s.value, 4, 16, QLatin1Char('0')).arg(s.value);
}

// One decimal: 12.34 gives "12.3 ms".
QString ScanTimeText(double ms) { return QString::number(ms, 'f', 1) + QStringLiteral(" ms"); }

}  // namespace vx
