// The MQTT bridge's topics and answers.
#include "app/cli/mqtt_topic.h"

#include <QStringList>

#include "model/sample_format.h"

namespace vx {

namespace {

// A plain decimal within 0..max: no sign, no blank, no leading zero, nothing after it.
std::optional<uint64_t> PlainNumber(const QString& text, uint64_t max) {
  // The ten-digit cap is enough for 4294967295, the largest max given here, and it keeps v far
  // below uint64 overflow before the range check. A lone "0" passes, but "08" is refused.
  if (text.isEmpty() || text.size() > 10 || (text.size() > 1 && text[0] == u'0')) return {};
  uint64_t v = 0;
  for (QChar c : text) {
    if (c < u'0' || c > u'9') return {};
    // Digits accumulate left to right: "502" gives 5, then 50, then 502.
    v = v * 10 + uint64_t(c.unicode() - u'0');
  }
  if (v > max) return {};
  return v;
}

}  // namespace

std::optional<MqttUrl> ParseMqttUrl(const QString& url, QString& error) {
  MqttUrl u;
  QString rest;
  // Only these two schemes are accepted. mqtts also moves the default port to 8883, which is used
  // unless a port follows.
  if (url.startsWith(QLatin1String("mqtt://"))) {
    rest = url.mid(7);
  } else if (url.startsWith(QLatin1String("mqtts://"))) {
    rest = url.mid(8);
    u.tls = true;
    u.port = 8883;
  } else {
    error = QStringLiteral("--mqtt takes mqtt://HOST[:PORT] or mqtts://HOST[:PORT]");
    return {};
  }
  if (rest.endsWith(u'/')) rest.chop(1);
  QString portText;
  // Bracketed IPv6: "[::1]:1884" gives host "::1" and port text "1884".
  if (rest.startsWith(u'[')) {
    const int close = rest.indexOf(u']');
    if (close < 0) {
      error = QStringLiteral("--mqtt: an IPv6 address needs its closing ]");
      return {};
    }
    u.host = rest.mid(1, close - 1);
    const QString after = rest.mid(close + 1);
    if (!after.isEmpty()) {
      if (!after.startsWith(u':')) {
        error = QStringLiteral("--mqtt: only :PORT may follow the host");
        return {};
      }
      portText = after.mid(1);
      // A colon with nothing after it still goes through the port check and fails there, instead
      // of keeping the default port.
      if (portText.isEmpty()) portText = QStringLiteral("x");
    }
  } else {
    // The last colon splits host from port: "broker:1884" gives "broker" and "1884". An
    // unbracketed IPv6 address is cut at its last colon.
    const int colon = rest.lastIndexOf(u':');
    u.host = colon < 0 ? rest : rest.left(colon);
    if (colon >= 0) portText = colon + 1 < rest.size() ? rest.mid(colon + 1) : QStringLiteral("x");
  }
  // Any '@' (user info) or '/' (a path) left in the host refuses the URL.
  if (u.host.isEmpty() || u.host.contains(u'/') || u.host.contains(u'@')) {
    error = QStringLiteral("--mqtt needs a host name or address");
    return {};
  }
  if (!portText.isEmpty()) {
    const auto p = PlainNumber(portText, 65535);
    if (!p || *p == 0) {
      error = QStringLiteral("--mqtt: the port is a number from 1 to 65535");
      return {};
    }
    u.port = int(*p);
  }
  return u;
}

QString TopicLevel(const QString& portName) {
  QString out;
  out.reserve(portName.size());
  for (QChar c : portName)
    out += (c == u'/' || c == u'+' || c == u'#' || c.unicode() < 0x20 || c.unicode() == 0x7F)
               ? QChar(u'_')
               : c;
  // Trimming: "/dev/ttyUSB0" becomes "_dev_ttyUSB0", then "dev_ttyUSB0". A name of only '_' after
  // mapping yields "_".
  qsizetype first = 0;
  qsizetype last = out.size();
  while (first < last && out[first] == u'_') ++first;
  while (last > first && out[last - 1] == u'_') --last;
  return first == last ? QStringLiteral("_") : out.mid(first, last - first);
}

QString RowTopic(const QString& prefix, const TViewReg& reg) {
  return prefix + u'/' + TopicLevel(reg.PortName) + u'/' + QString::number(reg.ID) + u'/' +
         QString::number(reg.FC) + u'/' + QString::number(reg.Addr);
}

QString StatusTopic(const QString& prefix) { return prefix + QStringLiteral("/status"); }

QString SetFilter(const QString& prefix) { return prefix + QStringLiteral("/+/+/+/+/set"); }

std::optional<SetTopic> ParseSetTopic(const QString& prefix, const QString& topic) {
  // The prefix must be followed by '/', so a topic that only begins with the prefix text does not
  // match.
  if (!topic.startsWith(prefix + u'/')) return {};
  // split keeps empty pieces, so "a//b" gives an empty level, which is refused below.
  const QStringList levels = topic.mid(prefix.size() + 1).split(u'/');
  if (levels.size() != 5 || levels[4] != QLatin1String("set") || levels[0].isEmpty()) return {};
  const auto id = PlainNumber(levels[1], 255);
  const auto fc = PlainNumber(levels[2], 255);
  const auto addr = PlainNumber(levels[3], 0xFFFFFFFFu);
  if (!id || !fc || !addr) return {};
  return SetTopic{levels[0], uint8_t(*id), uint8_t(*fc), uint32_t(*addr)};
}

std::optional<QString> ResultTopic(const QString& setTopic) {
  if (!setTopic.endsWith(QLatin1String("/set"))) return {};
  // Only the three letters "set" are removed, keeping the slash: ".../set" becomes ".../result".
  return setTopic.left(setTopic.size() - 3) + QStringLiteral("result");
}

QString ResultPayload(TWriteResult result, const QString& message) {
  // The indices follow TWriteResult's order, Ok = 0 through Timeout = 4. A new enumerator needs
  // its name here.
  static const char* const kNames[] = {"ok", "refused", "invalid", "exception", "timeout"};
  return QStringLiteral("{\"result\":\"%1\",\"message\":%2}")
      .arg(QLatin1String(kNames[int(result)]), JsonText(message));
}

}  // namespace vx
