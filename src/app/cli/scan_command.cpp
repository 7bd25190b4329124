// The scan command: parse the sweep, run the bus scan on a device from the ports' factory, print
// each slave as it answers, and the progress on a terminal.
#include "app/cli/scan_command.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <cstdio>
#include <optional>

#include "base/terminal_text.h"
#include "engine/bus_scan.h"
#include "engine/net_address.h"
#include "engine/port_limits.h"
#include "model/scan_text.h"
#include "registry/port_registry.h"

namespace vx {
namespace {

// %1-%2 the timeout's range.
const char* const kScanUsage =
    "usage: veltrapax-cli scan DEVICE [--ids FROM-TO] [--bauds B,B,...] [--parity N,E,O]\n"
    "         [--stop 1,2] [--ascii | --tcp | --rtu-over-tcp] [--timeout MS] [--identity]\n"
    "  Asks every slave ID of the range on DEVICE (a name under /dev such as ttyUSB0 or pts/3;\n"
    "  HOST:PORT with --tcp and --rtu-over-tcp) for holding register 0, and for input register 0\n"
    "  after an exception, at every combination of rate, parity and stop bits, and prints each\n"
    "  slave that answers (an exception counts) with its line setting, its answer and the time\n"
    "  it took. Progress goes to standard error when that is a terminal.\n"
    "  --ids FROM-TO        slave IDs to ask (default 1-247); one ID: --ids N\n"
    "  --bauds B,...        rates to try (default 9600,19200,38400,115200)\n"
    "  --parity N,E,O       parities to try (default N)\n"
    "  --stop 1,2           stop bits to try (default 1)\n"
    "  --ascii              Modbus ASCII framing (default RTU)\n"
    "  --tcp                Modbus TCP to HOST:PORT (no line setting to sweep)\n"
    "  --rtu-over-tcp       RTU frames over a TCP connection to HOST:PORT (a serial gateway)\n"
    "  --timeout MS         wait MS ms for each answer (%1-%2; default from the line rate,\n"
    "                       about 50 ms at 9600 baud; it grows when a slave answers late)\n"
    "  --identity           ask each slave found who it is (device identification, basic\n"
    "                       category, else report server ID) and print its vendor and product\n"
    "  exit status: 0 some slave answered, 1 none did or no connection,\n"
    "               2 a bad argument or a device that cannot be opened\n";

void Print(FILE* to, const QString& s) {
  // Each line is passed through EscapeForTerminal before printing, then flushed at once so results
  // and the progress line on standard error appear in order.
  std::fputs((EscapeForTerminal(s) + QLatin1Char('\n')).toUtf8().constData(), to);
  std::fflush(to);
}

std::optional<long> Number(const QString& text, long lo, long hi) {
  bool ok = false;
  // Only decimal is read, with surrounding spaces trimmed: "0x10" or an out-of-range value gives
  // nullopt.
  const long v = text.trimmed().toLong(&ok, 10);
  if (!ok || v < lo || v > hi) return std::nullopt;
  return v;
}

// False on success.
bool ParseOptions(const QStringList& args, ScanPlan& plan, QString& error) {
  // fail stores the reason and returns true, matching this function's "false on success".
  const auto fail = [&error](const QString& why) {
    error = why;
    return true;
  };
  // The defaults are set first. A list option clears its list before filling it, so a repeated
  // option replaces the earlier one.
  plan.bauds = {9600, 19200, 38400, 115200};
  plan.parities = {0};
  plan.stops = {1};
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == "--ascii" || a == "--tcp" || a == "--rtu-over-tcp") {
      const TMbType t = a == "--ascii" ? mtASCII : a == "--tcp" ? mtTCP : mtRTUoverTCP;
      // Giving the same framing twice is accepted; two different ones are refused.
      if (plan.type != mtRTU && plan.type != t)
        return fail("--ascii, --tcp and --rtu-over-tcp exclude each other");
      plan.type = t;
      continue;
    }
    if (a == "--identity") {
      plan.identity = true;
      continue;
    }
    if (a.startsWith(QLatin1Char('-'))) {
      static const QStringList kValued = {"--ids", "--bauds", "--parity", "--stop", "--timeout"};
      if (!kValued.contains(a)) return fail("unknown option " + a);
      if (i + 1 >= args.size()) return fail(a + " needs a value");
      const QString v = args[++i];
      const auto bad = [&](const QString& what) {
        return fail(a + " takes " + what + ", not \"" + v + "\"");
      };
      const QStringList parts = v.split(QLatin1Char(','));
      if (a == "--ids") {
        // One number without a dash sets both ends, so "5" asks only ID 5. Three or more parts, or
        // "10-3" with FROM above TO, are refused.
        const QStringList range = v.split(QLatin1Char('-'));
        const auto from = range.size() <= 2 ? Number(range[0], 1, 247) : std::nullopt;
        const auto to = range.size() == 2 ? Number(range[1], 1, 247) : from;
        if (!from || !to || *from > *to) return bad("slave IDs FROM-TO within 1-247");
        plan.firstId = uint8_t(*from);
        plan.lastId = uint8_t(*to);
      } else if (a == "--bauds") {
        plan.bauds.clear();
        for (const QString& p : parts) {
          const auto n = Number(p, 50, 4000000);
          if (!n) return bad("bit rates separated by commas");
          plan.bauds.push_back(uint32_t(*n));
        }
      } else if (a == "--parity") {
        plan.parities.clear();
        for (const QString& p : parts) {
          const QString u = p.trimmed().toUpper();
          if (u != "N" && u != "E" && u != "O") return bad("N, E or O, separated by commas");
          // N is stored as 0, O as 1 and E as 2.
          plan.parities.push_back(u == "N" ? 0 : u == "O" ? 1 : 2);
        }
      } else if (a == "--stop") {
        plan.stops.clear();
        for (const QString& p : parts) {
          const auto n = Number(p, 1, 2);
          if (!n) return bad("1 or 2, separated by commas");
          plan.stops.push_back(uint8_t(*n));
        }
      } else {
        // The remaining valued option is --timeout, bounded by the ports' receive timeout range.
        const auto n = Number(v, kRxTimeOutRangeMs.lo, kRxTimeOutRangeMs.hi);
        if (!n)
          return bad(QStringLiteral("milliseconds from %1 to %2")
                         .arg(kRxTimeOutRangeMs.lo)
                         .arg(kRxTimeOutRangeMs.hi));
        plan.timeoutMs = int(*n);
      }
      continue;
    }
    // Only one positional argument is accepted. A leading /dev/ is removed, so /dev/ttyUSB0 and
    // ttyUSB0 name the same device.
    if (!plan.device.isEmpty())
      return fail("one device only, got \"" + plan.device + "\" and \"" + a + "\"");
    plan.device = a.startsWith(QLatin1String("/dev/")) ? a.mid(5) : a;
  }
  if (plan.device.isEmpty()) return fail("no device given");
  // Only network framings are checked here, and they need HOST:PORT that ParseHostPort accepts;
  // serial names are left to the device.
  if (IsNetworkType(plan.type) && !ParseHostPort(plan.device))
    return fail("a network device is HOST:PORT, such as 192.168.1.20:502 or [::1]:1502, not \"" +
                plan.device + "\"");
  return false;
}

}  // namespace

QString ScanUsage() {
  // The timeout range in the usage text comes from the same constants the parser checks.
  return QString::fromLatin1(kScanUsage).arg(kRxTimeOutRangeMs.lo).arg(kRxTimeOutRangeMs.hi);
}

int ScanMain(const QStringList& args) {
  // --help or -h anywhere prints the usage to standard output and exits 0 before anything else is
  // parsed.
  if (args.contains("--help") || args.contains("-h")) {
    std::fputs(ScanUsage().toUtf8().constData(), stdout);
    return 0;
  }
  ScanPlan plan;
  QString error;
  if (ParseOptions(args, plan, error)) {
    Print(stderr, "veltrapax-cli scan: " + error);
    std::fputs(ScanUsage().toUtf8().constData(), stderr);
    return 2;
  }

  // Progress is drawn only when standard error is a terminal, so redirected output gets results
  // alone.
  const bool terminal = isatty(fileno(stderr));
  bool progressShown = false;
  int found = 0;
  bool finished = false;
  // The device comes from the same factory the ports use.
  BusScan scan(NewPortDevice(plan.device));
  QObject::connect(&scan, &BusScan::found, [&](const ScanSlave& s) {
    // A carriage return and an erase-line sequence clear the progress line, so the result line
    // starts at column 0.
    if (progressShown) std::fputs("\r\033[K", stderr);  // the progress line gives way
    ++found;
    QString line =
        QStringLiteral("ID %1  %2  %3  %4")
            .arg(s.id)
            .arg(ScanSettingText(s.setting), ScanAnswerText(s), ScanTimeText(s.responseMs));
    if (!s.identity.isEmpty()) line += QStringLiteral("  ") + s.identity;
    Print(stdout, line);
  });
  QObject::connect(&scan, &BusScan::progress, [&](int done, int total) {
    if (!terminal) return;
    // The progress line has no newline and redraws itself in place after the carriage return.
    std::fprintf(stderr, "\rscanning: %d/%d IDs, %d found", done, total, found);
    std::fflush(stderr);
    progressShown = true;
  });
  QObject::connect(&scan, &BusScan::finished, [&] { finished = true; });
  scan.Start(plan);
  // Events are handled until BusScan signals finished. WaitForMoreEvents blocks instead of
  // spinning between answers.
  while (!finished)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  if (progressShown) std::fputs("\r\033[K", stderr);

  // Only a device that could not be opened exits 2. Other errors are printed, and the exit status
  // then depends on whether any slave answered.
  if (!scan.Error().isEmpty()) {
    Print(stderr, scan.Error());
    if (scan.OpenFailed()) return 2;
  }
  if (found == 0) Print(stdout, QStringLiteral("no slave answered"));
  return found > 0 ? 0 : 1;
}

}  // namespace vx
