// The device name of a network port: HOST:PORT, with an IPv6 address in brackets ("[::1]:1502").
// The name is kept as the user typed it; this only splits and checks it.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace vx {

struct HostPort {
  QString host;  // brackets of an IPv6 address removed
  uint16_t port = 0;
};

// The host and port of "host:port" or "[ipv6]:port"; nothing when the text is not of that form
// (no host, a port outside 1-65535, spaces, an unbracketed IPv6 address). Then *why, when given,
// says in a few English words what a device name must be ("a network device is HOST:PORT, ..."),
// for a reader that quotes the text after it.
std::optional<HostPort> ParseHostPort(const QString& text, QString* why = nullptr);

}  // namespace vx
