// The poll command: one workspace window without a screen, or a source of records for other
// programs (CSV, JSON Lines, InfluxDB line protocol).
#include "app/cli/poll_command.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <optional>
#include <vector>

#include "app/cli/line_session.h"
#include "base/terminal_text.h"
#include "app/cli/line_extras_options.h"
#include "base/user_message.h"
#include "config/config_file.h"
#include "engine/traffic_text.h"
#include "model/sample_format.h"
#include "registry/port_registry.h"
#include "registry/row_reader.h"
#include "registry/view_lists.h"

namespace vx {

const char* const kPollUsage =
    "usage: veltrapax-cli poll FILE.qcf [--addr dec|hex|nick|ref] [--timeout MS] [--watch MS]\n"
    "                                   [--traffic[=decoded]] [--fast] [--scan-delay MS]\n"
    "                                   [--echo on|off|auto] [--rs485 MODE] [--retries N]\n"
    "                                   [--open-delay MS] [--gap MS]\n"
    "                                   [--format table|csv|jsonl|influx]\n"
    "                                   [--changes-only [--heartbeat S]]\n"
    "  Loads FILE.qcf as a workspace window would, polls its registers and prints the list:\n"
    "  one line per port header, slave header and register, in list order.\n"
    "  --addr F             address format: dec (default), hex, nick or ref (the reference a\n"
    "                       manual prints: 40001 for holding register 0; records stay decimal)\n"
    "  --timeout MS         wait at most MS ms for every register's first answer (default 5000)\n"
    "  --watch MS           print the list again every MS ms until interrupted\n"
    "  --traffic            print every frame sent and received (\"[T] \"/\"[R] \" lines) to\n"
    "                       standard error as it happens\n"
    "  --traffic=decoded    the same frames in words (slave, function, addresses, values,\n"
    "                       exception, checksum, response time), timeouts and diagnosis hints\n"
    "  --fast               fast end of frame: a reply ends as soon as it is complete\n"
    "  --scan-delay MS      every port's scan delay instead of the file's (0 or more; 0 sends\n"
    "                       each request as soon as the last is answered)\n"

    "  --format F           table (default): the list as above; csv (with a header line), jsonl\n"
    "                       (one JSON object a line) or influx (InfluxDB line protocol): one\n"
    "                       record per register per sample (time, port, id, fc, address,\n"
    "                       nickname, value, raw words in hex, status \"ok\" or the row's text),\n"
    "                       each sample written out whole as soon as it is read\n"
    "  --changes-only       (csv, jsonl, influx) a register's record only when its value or status\n"
    "                       differs from the last one printed\n"
    "  --heartbeat S        with --changes-only: every register's record again every S seconds\n"
    "  exit status: 0 every register shows a value, 1 some register shows a status or a failure\n"
    "               (with --watch: in the last list printed), 2 the file could not be loaded or\n"
    "               the arguments are wrong; with --watch and csv, jsonl or influx, 0 when\n"
    "               ended by SIGINT or SIGTERM (the records carry the statuses)\n";

namespace {

// The usage with the RS-485 line options, which poll lays over every port of the file.
QString PollUsage() {
  return QString::fromUtf8(kPollUsage) +
         QStringLiteral("  RS-485 line options, each in place of that setting of every port:\n") +
         LineExtrasOptionsHelp();
}

struct PollOptions {
  QString file;
  TDispAddr addr = daDec;
  int timeoutMs = 5000;
  int watchMs = 0;  // 0: print once
  bool traffic = false;
  bool decoded = false;  // --traffic=decoded
  bool fast = false;
  int scanDelayMs = -1;  // -1: the file's
  LineExtrasOptions extras;  // what is given replaces the file's setting on every port
  std::optional<TSampleFormat> records;  // none: the table
  bool changesOnly = false;
  int heartbeatS = 0;  // 0: none
};

void PrintErr(const QString& s) {
  std::fputs(s.toUtf8().constData(), stderr);
  std::fflush(stderr);
}

// Port names, remarks and messages quoting them come from the file (or the command line) and go
// out with the characters a terminal would act on written out; one text stays one line.
QString Line(const QString& text) { return EscapeForTerminal(text) + '\n'; }


bool ParseOptions(const QStringList& args, PollOptions& o, QString& error) {
  const auto fail = [&error](const QString& why) {
    error = why;
    return true;
  };
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == "--addr" || a == "--timeout" || a == "--watch" || a == "--scan-delay" ||
        a == "--format" || a == "--heartbeat") {
      if (i + 1 >= args.size()) return fail(a + " needs a value");
      const QString v = args[++i];
      if (a == "--addr") {
        if (v == "dec") o.addr = daDec;
        else if (v == "hex") o.addr = daHex;
        else if (v == "nick") o.addr = daNickName;
        else if (v == "ref") o.addr = daRef;
        else return fail("--addr takes dec, hex, nick or ref, not \"" + v + "\"");
      } else if (a == "--timeout") {
        if (ParseMs(v, 0, o.timeoutMs))
          return fail("--timeout takes milliseconds (0 or more), not \"" + v + "\"");
      } else if (a == "--format") {
        if (v == "table") o.records.reset();
        else if (v == "csv") o.records = TSampleFormat::Csv;
        else if (v == "jsonl") o.records = TSampleFormat::Jsonl;
        else if (v == "influx") o.records = TSampleFormat::Influx;
        else return fail("--format takes table, csv, jsonl or influx, not \"" + v + "\"");
      } else if (a == "--heartbeat") {
        if (ParseMs(v, 1, o.heartbeatS))
          return fail("--heartbeat takes seconds (1 or more), not \"" + v + "\"");
      } else if (a == "--scan-delay") {
        if (ParseMs(v, 0, o.scanDelayMs))
          return fail("--scan-delay takes milliseconds (0 or more), not \"" + v + "\"");
      } else if (ParseMs(v, 1, o.watchMs)) {
        return fail("--watch takes milliseconds (1 or more), not \"" + v + "\"");
      }
    } else if (a == "--traffic") {
      o.traffic = true;
    } else if (a == "--traffic=decoded") {
      o.decoded = true;
    } else if (a == "--fast") {
      o.fast = true;
    } else if (a == "--changes-only") {
      o.changesOnly = true;
    } else if (const int taken = TakeLineExtrasOption(args, i, o.extras, error)) {
      if (taken < 0) return true;
    } else if (a.startsWith("--")) {
      return fail("unknown option " + a);
    } else if (o.file.isEmpty()) {
      o.file = a;
    } else {
      return fail("only one file, got \"" + o.file + "\" and \"" + a + "\"");
    }
  }
  if (o.file.isEmpty()) return fail("no configuration file given");
  if (o.changesOnly && !o.records)
    return fail("--changes-only needs --format csv, jsonl or influx");
  if (o.heartbeatS > 0 && !o.changesOnly) return fail("--heartbeat needs --changes-only");
  return false;
}

// Global because a signal handler can reach nothing else.
volatile std::sig_atomic_t g_interrupted = 0;
void OnSignal(int) { g_interrupted = 1; }

// A row still waits while the engine has not answered for it yet.
bool Waiting(const TRowValue& v) {
  return v.NeedsPolling || v.Text == StatusText(stInit);
}

// Reads every row once, as a paint of the window would; true when some row still waits.
bool RefreshAll(TRegList& regs) {
  bool waiting = false;
  for (TViewReg& r : regs)
    if (Waiting(RefreshRowValue(r))) waiting = true;
  return waiting;
}

// Prints the list; returns the exit status it stands for.
int PrintList(TRegList& regs, TDispAddr addr) {
  QString out;
  bool allValues = true;
  for (size_t i = 0; i < regs.size(); ++i) {
    if (NeedsPortHeader(regs, i)) out += Line(PortHeaderText(regs[i].PortName));
    if (NeedsSlaveHeader(regs, i)) out += Line(SlaveHeaderText(regs[i].ID, regs[i].FC));
    out += Line(RefreshRow(regs[i], addr));
    if (regs[i].ValueInvalid) allValues = false;
  }
  std::fputs(out.toUtf8().constData(), stdout);
  std::fflush(stdout);
  return allValues ? 0 : 1;
}

// What the records printed so far said, for --changes-only and the CSV header.
struct RecordState {
  bool started = false;
  std::vector<std::pair<QString, QString>> last;  // per row: value, status
  TDateTime lastFull = 0;                         // when every row was printed last
};

// Reads every row once and prints the sample's records, all in one write so that whoever reads
// them never sees half a sample; returns the exit status the sample stands for.
int PrintRecords(TRegList& regs, const PollOptions& o, RecordState& st) {
  const TDateTime now = Now();
  const TSampleTime time = SampleTime(now);
  const bool all = !o.changesOnly || st.last.size() != regs.size() ||
                   (o.heartbeatS > 0 && (now - st.lastFull) * kMsPerDay >= o.heartbeatS * 1000.0);
  if (all) st.lastFull = now;
  st.last.resize(regs.size());
  QString out;
  if (!st.started) out += SampleHeader(*o.records);
  st.started = true;
  bool allValues = true;
  for (size_t i = 0; i < regs.size(); ++i) {
    // The raw words come from the reading; the refresh reads the same state of the engine again
    // (nothing runs in between) and does to the row what showing it does.
    const TRowReading reading = ReadRow(regs[i], now);
    const TRowValue value = RefreshRowValue(regs[i], now);
    if (value.ValueInvalid) allValues = false;
    const TSampleRow record = MakeSampleRow(regs[i], reading, value);
    std::pair<QString, QString>& last = st.last[i];
    if (!all && last.first == record.Value && last.second == record.Status) continue;
    last = {record.Value, record.Status};
    out += SampleLine(*o.records, time, record);
  }
  if (!out.isEmpty()) {
    std::fputs(out.toUtf8().constData(), stdout);
    std::fflush(stdout);
  }
  return allValues ? 0 : 1;
}

// Serves the engine timers for ms milliseconds or until interrupted. The process sleeps between
// events (processEvents with a time limit never waits, so it would spin a core for the whole
// watch); a 20 ms timer wakes it to look at the clock and the interrupt flag.
void RunFor(int ms) {
  QDeadlineTimer deadline(ms);
  QTimer wake;
  wake.start(20);
  while (!deadline.hasExpired() && !g_interrupted)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace

int PollMain(const QStringList& args) {
  if (args.contains("--help") || args.contains("-h")) {
    std::fputs(PollUsage().toUtf8().constData(), stdout);
    return 0;
  }
  PollOptions o;
  QString error;
  if (ParseOptions(args, o, error)) {
    PrintErr("veltrapax-cli poll: " + Line(error) + PollUsage());
    return 2;
  }

  // Messages are printed; a question (none is asked of an empty window) is answered No.
  SetMessageHandler([](const UserMessage& m) {
    PrintErr(Line(m.caption + ": " + m.text));
    return m.buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Ok;
  });

  // Frames from the line may carry anything: escaped like every other outside text.
  QMetaObject::Connection traffic;
  if (o.traffic)
    traffic = QObject::connect(&ProgramLog(), &LineList::lineAdded,
                               [](const QString& line) { PrintErr(Line(line)); });
  QMetaObject::Connection decoded;
  if (o.decoded)
    decoded = QObject::connect(&ProgramTraffic(), &TrafficLog::rowAdded,
                               [](const TrafficRow& row) { PrintErr(Line(TrafficRowText(row))); });

  SetPortsFastFrame(o.fast);
  TRegList regs;
  AddViewRegList(&regs);
  TFormGeometry form;
  QString why;
  if (LoadConfigFile(o.file, regs, form, {INT_MAX, INT_MAX}, &why)) {
    // The message names the faulty line only, as the window's box does; a terminal gets the reason.
    if (!why.isEmpty()) PrintErr(Line(why));
    RemoveViewRegList(&regs);
    QObject::disconnect(traffic);
    QObject::disconnect(decoded);
    SetMessageHandler({});
    return 2;
  }

  // The file's range stays the dialog's; here 0 is allowed, for measuring the line itself.
  if (o.scanDelayMs >= 0)
    for (TMBm* m : Ports()) m->SetScanDelay(uint32_t(o.scanDelayMs));
  for (TMBm* m : Ports()) {
    LineExtras extras = m->Extras();
    o.extras.ApplyTo(extras);
    m->SetExtras(extras);
  }

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  QDeadlineTimer deadline(o.timeoutMs);
  while (RefreshAll(regs) && !deadline.hasExpired() && !g_interrupted)
    RunFor(int(std::min<qint64>(deadline.remainingTime(), 20)));

  RecordState records;
  const auto print = [&] { return o.records ? PrintRecords(regs, o, records) : PrintList(regs, o.addr); };
  int status = print();
  while (o.watchMs > 0 && !g_interrupted) {
    RunFor(o.watchMs);
    if (g_interrupted) break;
    // The log has no reader here; dropping it keeps memory flat however long the watch runs.
    ProgramLog().Clear();
    ProgramTraffic().Clear();
    if (!o.records) std::fputs("\n", stdout);
    status = print();
  }
  // A stream of records asked to stop has done its job; each record carries its row's status.
  if (o.records && o.watchMs > 0 && g_interrupted) status = 0;

  RemoveViewRegList(&regs);
  ClearPorts();
  QObject::disconnect(traffic);
  QObject::disconnect(decoded);
  SetMessageHandler({});
  return status;
}

}  // namespace vx
