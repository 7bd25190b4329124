// What every command that talks to one slave shares: the device, slave ID, framing, line, timeout,
// fast end of frame and RS-485 line options, their help, and an engine of its own on that line that sends one
// request at a time and waits for the slave's own answer or the timeout.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

#include "app/cli/line_extras_options.h"
#include "engine/line_sink.h"
#include "engine/mb_types.h"
#include "engine/port_limits.h"
#include "engine/serial_line.h"

namespace vx {

class TMBm;

struct LineOptions {
  QString device;  // under /dev ("pts/3"), or HOST:PORT for the network framings
  int id = -1;     // the slave (unit) ID, 1-247; -1 until given
  TMbType framing = mtRTU;
  LineSettings line;
  int timeoutMs = kDefaultRxTimeOutMs;
  bool fast = false;
  LineExtrasOptions extras;
};

// A number in decimal or 0x hexadecimal within lo..hi.
std::optional<qlonglong> CliNumber(const QString& text, qlonglong lo, qlonglong hi);

// Prints one line with control characters escaped.
void CliPrint(FILE* to, const QString& s);

// Takes args[i] when it is a line option, with its value (i is left on the value): 1 taken,
// 0 not a line option, -1 refused with the reason in `error`. `--data` names the data bits
// unless the command uses it for bytes of its own (dataBits false); `--data-bits` always does.
int TakeLineOption(const QStringList& args, int& i, LineOptions& o, QString& error,
                   bool dataBits = true);

// Takes args[i] as the device when none is given yet: true when taken.
bool TakeDevice(const QString& arg, LineOptions& o);

// After parsing: the device is given, as HOST:PORT for a network framing. False when all is well,
// else true with the reason.
bool CheckDevice(const LineOptions& o, QString& error);

// The help lines of the line options (`--data` spelt as TakeLineOption reads it).
QString LineOptionsHelp(bool dataBits = true);

// Bytes written as hex digit pairs, spaces allowed ("0A0B", "0a 0b"); nullopt for anything else.
std::optional<QByteArray> ParseHexBytes(const QString& text);

// A whole number of at least `minimum` (milliseconds, seconds) into `out`; true when the text is
// none, leaving `out` as it was.
inline bool ParseMs(const QString& text, int minimum, int& out) {
  bool ok = false;
  const int v = text.toInt(&ok);
  if (!ok || v < minimum) return true;
  out = v;
  return false;
}
// Bytes as upper-case hex pairs separated by spaces.
QString HexText(const QByteArray& bytes);

class LineSession {
 public:
  explicit LineSession(const LineOptions& o);
  ~LineSession();

  // Opens the port and, on a network, waits within the timeout for the connection. Returns 0 when
  // ready; otherwise prints why and returns the exit status: 2 the port does not open, 1 no
  // connection.
  int Open();

  TMBm& Engine() { return *engine_; }

  // Queues one request through `queue` (true: refused) and waits for the engine's own match of an
  // answer to it (transaction and unit ID on Modbus TCP; slave, function and the row's rule on the
  // serial framings). The answer in binary form (slave ID, function code, data), or nullopt when
  // the request timed out; `refused` says the request was not queued at all.
  std::optional<QByteArray> Ask(const std::function<bool(TMBm&)>& queue, bool& refused);

  // Prints the traffic logged since the last call on standard output, as the log window shows it.
  void PrintTraffic();

 private:
  LineOptions options_;
  LineList traffic_;
  qsizetype printed_ = 0;
  std::unique_ptr<TMBm> engine_;
};

}  // namespace vx
