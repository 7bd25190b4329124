// Port list lines.
#include "ui/dialogs/port_line.h"

#include "engine/mbm.h"

namespace vx {
namespace {
// Left-justified in at least `width` characters, then one blank; longer texts are not cut.
QString Column(const QString& s, int width) { return s.leftJustified(width, u' ') + u' '; }

// 0, 1 and 2 give N, O and E. Any other value gives an empty text, so the data and stop bits run
// together in the list line, as "81".
QString ParityLetter(uint8_t parity) {
  switch (parity) {
    case 0:
      return QStringLiteral("N");
    case 1:
      return QStringLiteral("O");
    case 2:
      return QStringLiteral("E");
    default:
      return QString();
  }
}

// Each text ends in a blank so that the role stands apart. Three are six characters, but "RTU/TCP
// " is eight, so its lines run two columns longer.
QString FramingText(TMbType t) {
  switch (t) {
    case mtRTU:
      return QStringLiteral("RTU   ");
    case mtASCII:
      return QStringLiteral("ASCII ");
    case mtTCP:
      return QStringLiteral("TCP   ");
    case mtRTUoverTCP:
      return QStringLiteral("RTU/TCP ");
  }
  return QString();
}
}  // namespace

PortSummary SummaryOf(const TMBm& port) {
  PortSummary s;
  s.nickName = port.NickName();
  s.device = port.SerialPort();
  s.speed = port.SerialSpeed();
  s.bits = port.SerialBits();
  s.parity = port.SerialParity();
  s.stops = port.SerialStops();
  s.protocol = port.ProtocolType();
  s.poll = port.GetPoll();
  return s;
}

// When the fields fit, both branches start the framing at column 33: the remark takes 10 + 1, then
// either the serial fields take 9 + 8 + 3 + 2 = 22 or the network device takes 21 + 1 = 22.
QString PortListLine(const PortSummary& p) {
  // A network port has no line settings: HOST:PORT takes their columns.
  if (IsNetworkType(p.protocol))
    return Column(p.nickName, 10) + Column(p.device, 21) + FramingText(p.protocol) +
           QStringLiteral("Master ") + (p.poll ? QStringLiteral("Run ") : QStringLiteral("Stop"));
  return Column(p.nickName, 10) +
         Column(p.device.isEmpty() ? QStringLiteral("empty") : p.device, 8) +
         Column(QString::number(p.speed), 7) + QString::number(p.bits) + ParityLetter(p.parity) +
         QString::number(p.stops) + QStringLiteral("  ") + FramingText(p.protocol) +
         QStringLiteral("Master ") + (p.poll ? QStringLiteral("Run ") : QStringLiteral("Stop"));
}

// The device is padded to 11 characters and the remark to 16; longer texts are never cut.
QString PortEntryText(const QString& device, const QString& nickName) {
  return Column(device, 10) + Column(nickName, 15);
}

}  // namespace vx
