// The slaves a benchmark row polls, each a process of its own as a real device would be, so the
// master's CPU time is the master's alone: our simulator on a pseudo terminal (optionally paced
// like a line) or on a loopback TCP port, and an independent libmodbus slave on a socat pty pair
// or on a loopback TCP port.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/mb_types.h"

namespace vx::bench {

enum class PeerKind {
  SimPty,
  LibmodbusPty,
  SimTcp,
  SimRtuOverTcp,
  LibmodbusTcp,
  LibmodbusRtuOverTcp,
};

// The protocol a master speaks to the peer.
TMbType PeerProtocol(PeerKind kind);
// Short text for labels: "sim pty", "libmodbus socat pty", "sim tcp", ...
std::string PeerText(PeerKind kind);

class Peer {
 public:
  Peer() = default;
  ~Peer();  // stops every process it started
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  // Starts the slave (pace: the simulator's --pace, pty only; 0 for none). True on failure, the
  // reason in Error().
  bool Start(PeerKind kind, uint32_t pace = 0);
  const std::string& Error() const { return error_; }

  PeerKind Kind() const { return kind_; }
  // The name a user gives the port: "pts/7" or "127.0.0.1:40123".
  const QString& PortName() const { return portName_; }
  // The device path a libmodbus master opens ("/dev/pts/7"); empty for a TCP peer.
  QString DevicePath() const;
  // The loopback TCP port of a TCP peer, 0 for a pty.
  uint16_t TcpPort() const { return tcpPort_; }

  // Replies the libmodbus slave has sent so far, or -1 (the simulator does not count for us, or
  // no answer within a second).
  long Replies();

 private:
  bool StartSim(const QStringList& args);
  bool StartLibmodbus(const QStringList& args);
  bool Fail(const std::string& why);

  PeerKind kind_ = PeerKind::SimPty;
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<QProcess> socat_;
  std::unique_ptr<QProcess> slave_;
  QString portName_;
  uint16_t tcpPort_ = 0;
  std::string error_;
};

}  // namespace vx::bench
