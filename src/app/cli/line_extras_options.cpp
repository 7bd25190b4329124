// Parsing of the RS-485 line options.
#include "app/cli/line_extras_options.h"

namespace vx {
namespace {

// Parses plain decimal only, through QString::toInt, and accepts the value only when `r.Holds` it;
// text that is not a whole number, such as "5ms" or "", gives nullopt the same way an out-of-range
// number does.
std::optional<int> Number(const QString& text, const PortRange& r) {
  bool ok = false;
  const int v = text.toInt(&ok);
  if (!ok || !r.Holds(v)) return std::nullopt;
  return v;
}

// "off", or a comma list of rts-on-send, rts-after-send, before=MS and after=MS ("on": the usual
// RTS on send alone). Neither level named: RTS on send.
std::optional<Rs485Settings> ParseRs485(const QString& text) {
  Rs485Settings s;
  // "off" must be the whole text: it returns the settings as default-constructed, and
  // "off,before=5" is refused by the loop instead.
  if (text == QLatin1String("off")) return s;
  s.enabled = true;
  s.rtsOnSend = false;
  bool levelGiven = false;
  for (const QString& part : text.split(QLatin1Char(','))) {
    // "on" only enables direction control, so "on,rts-after-send" leaves RTS on send off.
    if (part == QLatin1String("on")) {
      continue;
    } else if (part == QLatin1String("rts-on-send")) {
      // The chained assignment sets the level and marks that a level was named.
      s.rtsOnSend = levelGiven = true;
    } else if (part == QLatin1String("rts-after-send")) {
      s.rtsAfterSend = levelGiven = true;
    } else if (part.startsWith(QLatin1String("before=")) || part.startsWith(QLatin1String("after="))) {
      // The text after the first '=' is the delay: "before=" gives an empty number, and the whole
      // option is refused.
      const auto ms = Number(part.section(QLatin1Char('='), 1), kRs485DelayRangeMs);
      if (!ms) return std::nullopt;
      (part.startsWith(QLatin1String("before=")) ? s.delayBeforeMs : s.delayAfterMs) = uint32_t(*ms);
    } else {
      // Any other part refuses the whole text, including the empty part that QString::split keeps
      // from "rts-on-send," or "a,,b".
      return std::nullopt;
    }
  }
  if (!levelGiven) s.rtsOnSend = true;
  return s;
}

}  // namespace

// Only the options given overwrite their fields, so one set of options can be laid over settings
// that differ per port. The narrowing casts are within range when the values came through
// TakeLineExtrasOption's range checks.
void LineExtrasOptions::ApplyTo(LineExtras& e) const {
  if (echo) e.echo = *echo;
  if (rs485) e.rs485 = *rs485;
  if (retries) e.retries = uint8_t(*retries);
  if (openDelayMs) e.openDelayMs = uint32_t(*openDelayMs);
  if (gapMs) e.gapMs = uint32_t(*gapMs);
}

int TakeLineExtrasOption(const QStringList& args, int& i, LineExtrasOptions& o, QString& error) {
  static const QStringList kOptions = {"--echo", "--rs485", "--retries", "--open-delay", "--gap"};
  const QString& a = args[i];
  if (!kOptions.contains(a)) return 0;
  // A missing value leaves `i` on the option itself.
  if (i + 1 >= args.size()) {
    error = a + " needs a value";
    return -1;
  }
  // `i` now rests on the value, so the caller's next step passes over it.
  const QString v = args[++i];
  const auto bad = [&](const QString& what) {
    error = a + " takes " + what + ", not \"" + v + "\"";
    return -1;
  };
  const auto range = [](const PortRange& r) {
    return QStringLiteral("%1 to %2").arg(r.lo).arg(r.hi);
  };
  if (a == "--echo") {
    const int m = EchoModeFromName(v.toLatin1().constData());
    if (m < 0) return bad("on, off or auto");
    o.echo = EchoMode(m);
  } else if (a == "--rs485") {
    o.rs485 = ParseRs485(v);
    if (!o.rs485)
      return bad("off, or rts-on-send, rts-after-send, before=MS, after=MS joined by commas (MS " +
                 range(kRs485DelayRangeMs) + ")");
  } else if (a == "--retries") {
    if (!(o.retries = Number(v, kRetriesRange))) return bad(range(kRetriesRange));
  } else if (a == "--open-delay") {
    if (!(o.openDelayMs = Number(v, kOpenDelayRangeMs)))
      return bad("milliseconds from " + range(kOpenDelayRangeMs));
  } else if (!(o.gapMs = Number(v, kGapRangeMs))) {
    return bad("milliseconds from " + range(kGapRangeMs));
  }
  return 1;
}

QString LineExtrasOptionsHelp() {
  return QStringLiteral(
      "  --echo on|off|auto   the adapter's echo of each request: removed (on), kept (off,\n"
      "                       default) or removed once seen (auto)\n"
      "  --rs485 MODE         kernel RS-485 direction control: off, on, or rts-on-send,\n"
      "                       rts-after-send, before=MS, after=MS joined by commas (the RTS\n"
      "                       level while and after sending, delays 0-100 ms around a send)\n"
      "  --retries N          send an unanswered request again up to N times (0-5, default 0;\n"
      "                       writes only for functions 5, 6, 15, 16, 21, 22, 23)\n"
      "  --open-delay MS      wait MS ms after the line opens before the first request (0-10000)\n"
      "  --gap MS             at least MS ms of silence after an answer before the next request\n"
      "                       (0-1000)\n");
}

}  // namespace vx
