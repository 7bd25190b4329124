// The line options of the one-slave commands and the engine session they talk through.
#include "app/cli/line_session.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include "base/terminal_text.h"
#include "engine/mbm.h"
#include "engine/net_address.h"

namespace vx {

// "0x" or "0X" selects hexadecimal for the rest, anything else decimal. "0x10" gives 16, "010"
// gives 10, and "0x" alone leaves an empty string that fails to parse; a parsed value outside
// lo..hi is also nullopt.
std::optional<qlonglong> CliNumber(const QString& text, qlonglong lo, qlonglong hi) {
  bool ok = false;
  const qlonglong v = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                          ? text.mid(2).toLongLong(&ok, 16)
                          : text.toLongLong(&ok, 10);
  if (!ok || v < lo || v > hi) return std::nullopt;
  return v;
}

void CliPrint(FILE* to, const QString& s) {
  // The text is escaped before the newline is added, so the newline itself stays a real line
  // break. The flush lets the lines reach a pipe at once and keeps their order with stderr.
  std::fputs((EscapeForTerminal(s) + QLatin1Char('\n')).toUtf8().constData(), to);
  std::fflush(to);
}

int TakeLineOption(const QStringList& args, int& i, LineOptions& o, QString& error, bool dataBits) {
  const QString& a = args[i];
  const auto fail = [&error](const QString& why) {
    error = why;
    return -1;
  };
  // The extras options go first; their result, taken (1) or refused (-1), is passed on as it is.
  if (const int taken = TakeLineExtrasOption(args, i, o.extras, error)) return taken;
  if (a == QLatin1String("--ascii") || a == QLatin1String("--tcp") ||
      a == QLatin1String("--rtu-over-tcp")) {
    const TMbType t = a == QLatin1String("--ascii") ? mtASCII
                      : a == QLatin1String("--tcp") ? mtTCP
                                                    : mtRTUoverTCP;
    // framing starts as mtRTU, so the first of these flags sets it and repeating the same flag is
    // accepted. "--tcp --ascii" is refused.
    if (o.framing != mtRTU && o.framing != t)
      return fail("--ascii, --tcp and --rtu-over-tcp exclude each other");
    o.framing = t;
    return 1;
  }
  if (a == QLatin1String("--fast")) {
    o.fast = true;
    return 1;
  }
  // `--data` counts as data bits only when the command does not use it for its own bytes.
  const bool bits = a == QLatin1String("--data-bits") || (dataBits && a == QLatin1String("--data"));
  static const QStringList kValued = {"--id", "--baud", "--parity", "--stop", "--timeout"};
  // An unknown argument returns 0 without moving `i`.
  if (!bits && !kValued.contains(a)) return 0;
  if (i + 1 >= args.size()) return fail(a + " needs a value");
  const QString v = args[++i];
  const auto bad = [&](const QString& what) {
    return fail(a + " takes " + what + ", not \"" + v + "\"");
  };
  if (a == "--id") {
    const auto n = CliNumber(v, 1, 247);
    if (!n) return bad("a slave ID from 1 to 247");
    o.id = int(*n);
  } else if (a == "--baud") {
    const auto n = CliNumber(v, 1, 4000000);
    if (!n) return bad("a bit rate");
    o.line.speed = uint32_t(*n);
  } else if (a == "--parity") {
    const QString p = v.toUpper();
    if (p != "N" && p != "E" && p != "O") return bad("N, E or O");
    // The parity is stored as N=0, O=1, E=2.
    o.line.parity = p == "N" ? 0 : (p == "O" ? 1 : 2);
  } else if (bits) {
    if (v != "7" && v != "8") return bad("7 or 8");
    o.line.bits = uint8_t(v.toInt());
  } else if (a == "--stop") {
    if (v != "1" && v != "2") return bad("1 or 2");
    o.line.stops = uint8_t(v.toInt());
  } else {
    // Every other option has been ruled out by this point, so this branch is --timeout.
    const auto n = CliNumber(v, kRxTimeOutRangeMs.lo, kRxTimeOutRangeMs.hi);
    if (!n)
      return bad(QStringLiteral("milliseconds from %1 to %2")
                     .arg(kRxTimeOutRangeMs.lo)
                     .arg(kRxTimeOutRangeMs.hi));
    o.timeoutMs = int(*n);
  }
  return 1;
}

bool TakeDevice(const QString& arg, LineOptions& o) {
  // Only the first positional argument becomes the device; a second returns false and is left for
  // the caller. "/dev/ttyUSB0" is stored as "ttyUSB0".
  if (!o.device.isEmpty()) return false;
  o.device = arg.startsWith(QLatin1String("/dev/")) ? arg.mid(5) : arg;
  return true;
}

bool CheckDevice(const LineOptions& o, QString& error) {
  if (o.device.isEmpty()) {
    error = "no device given";
    return true;
  }
  if (IsNetworkType(o.framing) && !ParseHostPort(o.device)) {
    error = "a network device is HOST:PORT, such as 192.168.1.20:502 or [::1]:1502, not \"" +
            o.device + "\"";
    return true;
  }
  return false;
}

QString LineOptionsHelp(bool dataBits) {
  return QStringLiteral(
             "  --ascii              Modbus ASCII framing (default RTU)\n"
             "  --tcp                Modbus TCP to HOST:PORT; N is the unit ID\n"
             "  --rtu-over-tcp       RTU frames over a TCP connection to HOST:PORT (a serial "
             "gateway)\n"
             "  --baud B --parity N|E|O %1 7|8 --stop 1|2    the line (default 9600 N 8 1)\n"
             "  --timeout MS         wait at most MS ms for the answer (%2-%3, default %4)\n"
             "  --fast               end the answer as soon as it is complete (fast end of "
             "frame)\n")
             .arg(dataBits ? "--data" : "--data-bits")
             .arg(kRxTimeOutRangeMs.lo)
             .arg(kRxTimeOutRangeMs.hi)
             .arg(kDefaultRxTimeOutMs) +
         LineExtrasOptionsHelp();
}

std::optional<QByteArray> ParseHexBytes(const QString& text) {
  QString digits = text;
  digits.remove(QLatin1Char(' '));
  // Only spaces are removed, so a tab fails the digit test. "0A B" becomes "0AB", three digits,
  // and is refused. Empty text gives an empty QByteArray, not nullopt.
  if (digits.size() % 2) return std::nullopt;
  for (QChar c : digits)
    if (!isxdigit(c.unicode() < 128 ? c.toLatin1() : 'x')) return std::nullopt;
  return QByteArray::fromHex(digits.toLatin1());
}

QString HexText(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ').toUpper()); }

// The engine is only configured here; nothing opens the port until Open. The traffic log is a
// member that the engine writes through a pointer. engine_ is declared after traffic_, so it is
// destroyed first.
LineSession::LineSession(const LineOptions& o) : options_(o), engine_(std::make_unique<TMBm>()) {
  TMBm& m = *engine_;
  m.SetSerialPort(o.device);
  m.SetSerialSpeed(o.line.speed);
  m.SetSerialBits(o.line.bits);
  m.SetSerialParity(o.line.parity);
  m.SetSerialStops(o.line.stops);
  m.SetProtocolType(o.framing);
  m.SetRxTimeOut(uint32_t(o.timeoutMs));
  m.SetScanDelay(10);
  m.SetFastFrame(o.fast);
  LineExtras extras;
  o.extras.ApplyTo(extras);
  m.SetExtras(extras);
  m.SetLogLines(&traffic_);
}

// Polling is switched off before the engine is destroyed.
LineSession::~LineSession() { engine_->SetPoll(false); }

int LineSession::Open() {
  TMBm& m = *engine_;
  m.SetPoll(true);
  // SetPoll(true) is what opens the port; GetPoll still false means it did not open, and the exit
  // status is 2.
  if (!m.GetPoll()) {
    CliPrint(stderr, QStringLiteral("端口打开异常!Port:") + options_.device);
    return 2;
  }
  // A network port takes its request only once connected: wait for that within the timeout, and
  // say why when it does not come (refused, no route, a name that does not resolve).
  QTimer wake;
  // The 10 ms timer makes WaitForMoreEvents return regularly, so the link state and the deadline
  // are checked again even when no other event arrives.
  wake.start(10);
  QDeadlineTimer connectBy(options_.timeoutMs);
  while (!m.LinkReady() && !connectBy.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  if (!m.LinkReady()) {
    const QString why = m.LinkError();
    CliPrint(stdout,
             "cannot connect to " + options_.device + ": " +
                 (why.isEmpty() ? QStringLiteral("no connection within the timeout") : why));
    // Polling is switched off so that nothing goes on trying after the failed connection.
    m.SetPoll(false);
    return 1;
  }
  return 0;
}

std::optional<QByteArray> LineSession::Ask(const std::function<bool(TMBm&)>& queue, bool& refused) {
  TMBm& m = *engine_;
  std::optional<QByteArray> reply;
  // Only the engine's own match of an answer to the request it sent counts: any other block is
  // logged and leaves the request waiting until its timeout.
  const QMetaObject::Connection c = QObject::connect(
      &m, &TMBm::requestAnswered, [&](const QByteArray&, const QByteArray& r) { reply = r; });
  // The send counter taken before queueing is how the wait below knows this request has gone out
  // at least once.
  const uint32_t sentBefore = m.CntSendFrames();
  refused = queue(m);
  // The engine ends the request with its answer or its last timeout; the deadline only guards
  // that (the guard after an earlier timeout may hold each attempt back for a while, the open
  // delay the first).
  QTimer wake;
  wake.start(10);
  const LineExtras& x = m.Extras();
  // Example: retries 2, timeout 1000 ms, gap 50 ms, open delay 0 gives 3 × (2000 + 50) = 6150 ms
  // plus kMaxLateGuardMs plus 2000 ms.
  QDeadlineTimer deadline((1 + x.retries) * (2 * options_.timeoutMs + int(x.gapMs)) +
                          int(x.openDelayMs) + int(TMBm::kMaxLateGuardMs) + 2000);
  // The wait ends on a refusal, on a matched answer, or once a frame was sent and the engine is
  // neither busy nor due to retry (the request ended without an answer). The deadline only bounds
  // this.
  while (!refused && !reply && !(m.CntSendFrames() > sentBefore && !m.Busy() && !m.RetryDue()) &&
         !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  // The lambda holds a reference to the local `reply`, so it must be disconnected before
  // returning.
  QObject::disconnect(c);
  return reply;
}

void LineSession::PrintTraffic() {
  const QStringList lines = traffic_.Lines();
  // printed_ counts the lines already shown, so each call prints only the lines added since the
  // previous call.
  for (qsizetype k = printed_; k < lines.size(); ++k) CliPrint(stdout, lines[k]);
  printed_ = lines.size();
}

}  // namespace vx
