// veltrapax-sim: a Modbus slave on a pseudo terminal (or a loopback TCP server) for trying the
// master without hardware. Prints the device name to open as its first line, then serves until
// SIGINT or SIGTERM.
#include <signal.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <cstdio>

#include "engine/function_codes.h"
#include "sim/demo_map.h"
#include "sim/pty_slave.h"
#include "sim/tcp_slave.h"

namespace {

// This is a self-pipe for signals: the handler writes one byte to the write end, and the event
// loop, watching the read end, quits; both ends stay -1 until pipe() succeeds.
int g_signal_pipe[2] = {-1, -1};

void OnSignal(int) {
  const char c = 1;
  // The handler does nothing but write one byte, and the result of that write is discarded.
  [[maybe_unused]] ssize_t r = write(g_signal_pipe[1], &c, 1);
}

// Every command-line error ends the program here, with exit status 2 and the message on stderr.
[[noreturn]] void Fail(const QString& text) {
  std::fprintf(stderr, "veltrapax-sim: %s\n", qPrintable(text));
  std::exit(2);
}

// Both bounds are inclusive; text that is not a number, or that lies outside lo..hi, ends the
// program with the option's name in the message.
long ParseNumber(const QString& option, const QString& text, long lo, long hi) {
  bool ok = false;
  const long v = text.trimmed().toLong(&ok, 0);  // decimal, or 0x hexadecimal
  if (!ok || v < lo || v > hi)
    Fail(QStringLiteral("--%1: '%2' is not a number from %3 to %4").arg(option, text).arg(lo).arg(hi));
  return v;
}

vx::sim::ExceptionRule ParseException(const QString& text) {
  // FROM-TO[:CODE]
  const QStringList code_split = text.split(':');
  // For "10-20:3" the split gives ["10-20", "3"] and the range ["10", "20"]; "1-2-3" and "5" fail
  // the size checks, and a negative bound cannot be written because '-' is the separator.
  const QStringList range = code_split[0].split('-');
  if (code_split.size() > 2 || range.size() != 2)
    Fail(QStringLiteral("--exception: '%1' is not FROM-TO[:CODE]").arg(text));
  vx::sim::ExceptionRule rule;
  rule.from = uint16_t(ParseNumber("exception", range[0], 0, 65535));
  rule.to = uint16_t(ParseNumber("exception", range[1], 0, 65535));
  if (rule.from > rule.to) Fail(QStringLiteral("--exception: '%1' has FROM above TO").arg(text));
  // Without a :CODE part, rule.code keeps the default value ExceptionRule gives it.
  if (code_split.size() == 2) rule.code = uint8_t(ParseNumber("exception", code_split[1], 1, 255));
  return rule;
}

// "1, 2, 3, ...": the codes the function-code table says are served, in its order.
QString ServedFunctions() {
  QStringList codes;
  for (const vx::FunctionCodeRow& row : vx::kFunctionCodes)
    if (vx::IsServedFunction(row.code)) codes << QString::number(row.code);
  return codes.join(QStringLiteral(", "));
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("veltrapax-sim");

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Modbus slave simulator on a pseudo terminal. Prints the device name a master "
                     "should open (for example pts/7) as the first line of its output, then serves "
                     "requests (functions %1) until interrupted.\n\n")
              .arg(ServedFunctions()) +
      QString::fromLatin1(vx::sim::kDemoMapText));
  parser.addHelpOption();
  // Options with a third field (the value name) need a value; the others are plain flags that are
  // read with isSet.
  parser.addOptions({
      {"ascii", "Modbus ASCII framing (default RTU)."},
      {"id", "Serve slave ID N (1-247); repeat for several. Default 1.", "N"},
      {"demo", "Load the demo map and move its input registers every 500 ms."},
      {"delay", "Reply MS milliseconds after each request.", "MS"},
      {"pace", "Behave like a line at BAUD: a reply starts 3.5 character times after the request "
               "would have ended and goes out at 11 bits a byte.", "BAUD"},
      {"baud", "Answer only while the master's side of the pty is set to BAUD (default: any).",
       "BAUD"},
      {"parity", "Answer only at parity N, E or O (default: any).", "P"},
      {"stop", "Answer only at 1 or 2 stop bits (default: any).", "S"},
      {"no-reply", "Never reply (requests are not executed either)."},
      {"bad-crc", "Spoil the checksum of every reply."},
      {"split", "Write the first K bytes of a reply, pause MS milliseconds, then the rest.", "K:MS"},
      {"stray", "Write N stray zero bytes just before every reply.", "N"},
      {"short-reply", "Answer register reads with one register fewer than asked."},
      {"exception", "Reads touching addresses FROM-TO get exception CODE (default 2); repeatable.",
       "FROM-TO[:CODE]"},
      {"echo", "Echo every byte received at once, before any reply (an RS-485 adapter that hears "
               "its own transmitter); also with --rtu-over-tcp (a serial gateway on such a line)."},
      {"drop-every", "Ignore every N-th request (not executed, not answered).", "N"},
      {"min-gap", "Ignore a request that arrives less than MS ms after the last byte of the last "
                  "reply.", "MS"},
      {"wake-delay", "Ignore requests that arrive within MS ms after a master opened the device "
                     "(with --tcp or --rtu-over-tcp: after each connection).",
       "MS"},
      {"link", "Also keep a symbolic link PATH to the device (it follows the device when --unplug "
               "brings it back on another pty; removed on exit).", "PATH"},
      {"unplug", "Act as an adapter pulled out and plugged back: every UP ms of service the "
                 "device vanishes for DOWN ms and comes back on a new pseudo terminal.", "UP:DOWN"},
      {"tcp", "Serve Modbus TCP on 127.0.0.1:PORT instead of a pseudo terminal (0: any free port); "
              "the first line printed is then HOST:PORT.", "PORT"},
      {"rtu-over-tcp", "Serve RTU frames over TCP on 127.0.0.1:PORT, as a serial-to-Ethernet "
                       "gateway does.", "PORT"},
  });
  // A parse error, such as an unknown option or a missing value, ends the program with the
  // parser's own message.
  if (!parser.parse(app.arguments())) Fail(parser.errorText() + " (see --help)");
  // showHelp prints the help text and exits the process, so nothing after this line runs for
  // --help.
  if (parser.isSet("help")) parser.showHelp(0);
  // The program takes no positional arguments, and the error names the first one found.
  if (!parser.positionalArguments().isEmpty())
    Fail(QStringLiteral("unexpected argument '%1' (see --help)").arg(parser.positionalArguments()[0]));

  // All the combination checks come before anything is built, so a bad command line opens no
  // device or port.
  const bool tcp = parser.isSet("tcp"), rtuOverTcp = parser.isSet("rtu-over-tcp");
  if (tcp && rtuOverTcp) Fail(QStringLiteral("--tcp and --rtu-over-tcp exclude each other"));
  if ((tcp || rtuOverTcp) && parser.isSet("ascii"))
    Fail(QStringLiteral("--ascii is for a pseudo terminal, not with --tcp or --rtu-over-tcp"));
  if ((tcp || rtuOverTcp) && (parser.isSet("baud") || parser.isSet("parity") || parser.isSet("stop")))
    Fail(QStringLiteral("--baud, --parity and --stop are for a pseudo terminal, not a TCP server"));
  if ((tcp || rtuOverTcp) && (parser.isSet("link") || parser.isSet("unplug")))
    Fail(QStringLiteral("--link and --unplug are for a pseudo terminal, not a TCP server"));
  // --echo is refused only for Modbus TCP; RTU over TCP accepts it.
  if (tcp && parser.isSet("echo"))
    Fail(QStringLiteral("--echo is for a pseudo terminal or --rtu-over-tcp, not Modbus TCP"));
  if ((tcp || rtuOverTcp) && (parser.isSet("drop-every") || parser.isSet("min-gap")))
    Fail(QStringLiteral("--drop-every and --min-gap are for a pseudo terminal, not a TCP server"));

  // The pty slave is built in every mode; in TCP mode it only holds the slave IDs and fault
  // settings, which are copied into the server below.
  vx::sim::PtySlave sim(parser.isSet("ascii") ? vx::mtASCII : vx::mtRTU);
  std::vector<uint8_t> ids;
  for (const QString& v : parser.values("id")) ids.push_back(uint8_t(ParseNumber("id", v, 1, 247)));
  // Without --id, the slave keeps its own default ID list.
  if (!ids.empty()) sim.SetIds(ids);
  // f is a reference, so the assignments below change the slave's own fault settings.
  vx::sim::FaultSettings& f = sim.Faults();
  if (parser.isSet("delay")) f.delay_ms = int(ParseNumber("delay", parser.value("delay"), 0, 600000));
  if (parser.isSet("pace")) sim.SetPace(uint32_t(ParseNumber("pace", parser.value("pace"), 50, 4000000)));
  // A field left at zero means that line setting is not checked, and the device answers at any
  // value of it.
  vx::sim::LineFilter line;
  if (parser.isSet("baud")) line.speed = uint32_t(ParseNumber("baud", parser.value("baud"), 50, 4000000));
  if (parser.isSet("parity")) {
    const QString p = parser.value("parity").toUpper();
    if (p != "N" && p != "E" && p != "O") Fail(QStringLiteral("--parity: '%1' is not N, E or O").arg(p));
    // The parity is stored as the ASCII letter 'N', 'E' or 'O', which is the form the line check
    // compares against.
    line.parity = uint8_t(p[0].toLatin1());
  }
  if (parser.isSet("stop")) line.stops = uint8_t(ParseNumber("stop", parser.value("stop"), 1, 2));
  sim.SetLineFilter(line);
  f.no_reply = parser.isSet("no-reply");
  f.short_reply = parser.isSet("short-reply");
  f.bad_checksum = parser.isSet("bad-crc");
  if (parser.isSet("split")) {
    const QStringList parts = parser.value("split").split(':');
    if (parts.size() != 2) Fail(QStringLiteral("--split: '%1' is not K:MS").arg(parser.value("split")));
    // K runs from 1 to 600; if the split point is not below the reply's length, the reply is sent
    // whole.
    f.split_at = int(ParseNumber("split", parts[0], 1, 600));
    f.split_pause_ms = int(ParseNumber("split", parts[1], 0, 600000));
  }
  if (parser.isSet("stray")) f.stray_bytes = int(ParseNumber("stray", parser.value("stray"), 0, 255));
  for (const QString& v : parser.values("exception")) f.exceptions.push_back(ParseException(v));
  f.echo = parser.isSet("echo");
  if (parser.isSet("drop-every"))
    f.drop_every = int(ParseNumber("drop-every", parser.value("drop-every"), 1, 1000000));
  if (parser.isSet("min-gap")) f.min_gap_ms = int(ParseNumber("min-gap", parser.value("min-gap"), 0, 600000));
  if (parser.isSet("wake-delay"))
    f.wake_delay_ms = int(ParseNumber("wake-delay", parser.value("wake-delay"), 0, 600000));
  // Both stay 0 unless --unplug is given, and that keeps the unplug timer from ever starting.
  int unplug_up = 0, unplug_down = 0;
  if (parser.isSet("unplug")) {
    const QStringList parts = parser.value("unplug").split(':');
    if (parts.size() != 2) Fail(QStringLiteral("--unplug: '%1' is not UP:DOWN").arg(parser.value("unplug")));
    unplug_up = int(ParseNumber("unplug", parts[0], 1, 86400000));
    unplug_down = int(ParseNumber("unplug", parts[1], 1, 86400000));
  }

  // Signals end the event loop through a pipe, so the link is removed and the pty closed cleanly.
  // Installed before the device name is printed: a script may signal as soon as it has read it.
  if (pipe(g_signal_pipe) != 0) Fail(QStringLiteral("pipe: %1").arg(strerror(errno)));
  // A byte on the read end fires activated, which quits the event loop, so app.exec() returns and
  // main ends normally.
  QSocketNotifier quit_notifier(g_signal_pipe[0], QSocketNotifier::Read);
  QObject::connect(&quit_notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
  // The struct is zero-initialised, so it has no flags and an empty mask; SIGINT and SIGTERM share
  // the one handler.
  struct sigaction sa{};
  sa.sa_handler = OnSignal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);

  if (tcp || rtuOverTcp) {
    const QString option = tcp ? "tcp" : "rtu-over-tcp";
    // Port 0 passes the range check and asks for any free port, which is why Port() is printed
    // below rather than the parsed value.
    const auto port = uint16_t(ParseNumber(option, parser.value(option), 0, 65535));
    vx::sim::TcpSlave server(tcp ? vx::mtTCP : vx::mtRTUoverTCP);
    server.SetIds(sim.Ids());
    // The whole fault block is copied once, so any setting made after this line would not reach
    // the server.
    server.Faults() = sim.Faults();
    // A true return from Listen is treated as failure, as with Open.
    if (server.Listen(port)) Fail(QStringLiteral("--%1: %2").arg(option, server.ErrorString()));
    if (parser.isSet("demo")) server.SetDemo(true);
    std::printf("127.0.0.1:%u\n", unsigned(server.Port()));
    // stdout is flushed at once because it may be a pipe to a script waiting for this first line.
    std::fflush(stdout);
    QStringList id_text;
    for (uint8_t id : server.Ids()) id_text << QString::number(id);
    std::fprintf(stderr, "veltrapax-sim: serving slave ID %s in %s on 127.0.0.1:%u%s\n",
                 qPrintable(id_text.join(", ")), tcp ? "Modbus TCP" : "RTU over TCP",
                 unsigned(server.Port()), parser.isSet("demo") ? " (demo)" : "");
    // The server lives in this block, so the event loop runs inside it and the server stays alive
    // until exec returns.
    return app.exec();
  }

  // Open returns true on failure, with the reason available from ErrorString.
  if (sim.Open()) Fail(sim.ErrorString());
  // SetDemo loads the demo map into every served ID and starts its step timer.
  if (parser.isSet("demo")) sim.SetDemo(true);
  // The simulator removes the link when it ends, also after a signal.
  if (parser.isSet("link") && sim.SetLink(parser.value("link")))
    Fail(QStringLiteral("--link: ") + sim.ErrorString());

  // The device goes, and comes back UP ms after each return; the first line printed stays the
  // first device's name, later ones are reported on stderr (a fixed name is what --link is for).
  QTimer unplug_timer;
  // The timer is single-shot so that UP is measured from each return: the replugged handler
  // restarts it, and it never runs while the device is gone.
  unplug_timer.setSingleShot(true);
  QObject::connect(&unplug_timer, &QTimer::timeout, &sim, [&] {
    std::fprintf(stderr, "veltrapax-sim: unplugged for %d ms\n", unplug_down);
    // UnplugFor closes the device and its link at once, then tries Open again after DOWN ms and
    // reports the result through replugged.
    sim.UnplugFor(unplug_down);
  });
  QObject::connect(&sim, &vx::sim::PtySlave::replugged, &app, [&](bool ok) {
    // ok is false when Open failed on the way back, and the program then ends with status 2.
    if (!ok) {
      std::fprintf(stderr, "veltrapax-sim: cannot plug back in: %s\n", qPrintable(sim.ErrorString()));
      app.exit(2);
      return;
    }
    std::fprintf(stderr, "veltrapax-sim: plugged back in on %s\n", qPrintable(sim.DevicePath()));
    unplug_timer.start(unplug_up);
  });
  // unplug_up is at least 1 only when --unplug was given, so the first cycle starts only then.
  if (unplug_up > 0) unplug_timer.start(unplug_up);

  // DeviceName drops a leading "/dev/", so a path such as /dev/pts/7 prints as pts/7.
  std::printf("%s\n", qPrintable(sim.DeviceName()));
  std::fflush(stdout);
  QStringList id_text;
  for (uint8_t id : sim.Ids()) id_text << QString::number(id);
  // The status line goes to stderr so that stdout carries only the device name.
  std::fprintf(stderr, "veltrapax-sim: serving slave ID %s in %s on %s%s\n", qPrintable(id_text.join(", ")),
               sim.Type() == vx::mtRTU ? "RTU" : "ASCII", qPrintable(sim.DevicePath()),
               parser.isSet("demo") ? " (demo)" : "");

  return app.exec();
}
