// HOST:PORT device names of network ports.
#include "engine/net_address.h"

namespace vx {

std::optional<HostPort> ParseHostPort(const QString& text) {
  const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
  if (colon <= 0) return std::nullopt;
  QString host = text.left(colon);
  const QString port = text.mid(colon + 1);
  if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
    host = host.mid(1, host.size() - 2);
  else if (host.contains(QLatin1Char(':')) || host.contains(QLatin1Char('[')) ||
           host.contains(QLatin1Char(']')))
    return std::nullopt;  // an IPv6 address needs its brackets to tell the port from it
  if (host.isEmpty() || port.isEmpty() || port.size() > 5) return std::nullopt;
  for (QChar c : host)
    if (c.isSpace() || c == QLatin1Char('/')) return std::nullopt;
  for (QChar c : port)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  const int p = port.toInt();
  if (p < 1 || p > 65535) return std::nullopt;
  return HostPort{host, static_cast<uint16_t>(p)};
}

}  // namespace vx
