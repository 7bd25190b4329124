// HOST:PORT device names of network ports.
#include "engine/net_address.h"

namespace vx {

std::optional<HostPort> ParseHostPort(const QString& text, QString* why) {
  const auto fail = [why](const char* rule) -> std::optional<HostPort> {
    if (why) *why = QString::fromUtf8(rule);
    return std::nullopt;
  };
  const char* const form = "a network device is HOST:PORT, such as 192.168.1.20:502 or [::1]:1502";
  // Splitting at the last colon keeps an IPv6 host's own colons in the host: "[::1]:1502" splits
  // at index 5 into "[::1]" and "1502".
  const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
  if (colon < 0) return fail(form);
  QString host = text.left(colon);
  const QString port = text.mid(colon + 1);
  // Brackets are removed only as a matching pair around the whole host; an unbracketed "::1:502"
  // leaves host "::1" and fails on its colon.
  if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
    host = host.mid(1, host.size() - 2);
  else if (host.contains(QLatin1Char(':')) || host.contains(QLatin1Char('[')) ||
           host.contains(QLatin1Char(']')))
    // An IPv6 address needs its brackets to tell the port from it.
    return fail("an IPv6 address of a network device is written in brackets, such as [::1]:1502");
  // Reached by ":502" and also by "[]:502", whose brackets enclose nothing.
  if (host.isEmpty())
    return fail("a network device names its host before the port, such as 192.168.1.20:502");
  for (QChar c : host)
    if (c.isSpace() || c == QLatin1Char('/'))
      return fail("the host of a network device holds no blank and no \"/\"");
  const char* const portRule =
      "the port of a network device is a number from 1 to 65535, such as 192.168.1.20:502";
  // At most five digits are checked before toInt, so no digit string can overflow it; a sign or
  // blank fails the digit test.
  if (port.isEmpty() || port.size() > 5) return fail(portRule);
  for (QChar c : port)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return fail(portRule);
  const int p = port.toInt();
  // "0" and "70000" pass the digit checks and fail here.
  if (p < 1 || p > 65535) return fail(portRule);
  return HostPort{host, static_cast<uint16_t>(p)};
}

}  // namespace vx
