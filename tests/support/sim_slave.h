// The simulated slave on the line of any of the four transports, so one test runs over all of
// them: a pseudo terminal for RTU and ASCII, a loopback TCP server for Modbus TCP and RTU over TCP.
// The same tables, faults and request log either way. Header-only; for test programs that link
// the simulator, and needs a running Qt event loop.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "engine/mb_types.h"
#include "sim/pty_slave.h"
#include "sim/tcp_slave.h"

namespace vx::test {

class SimSlave {
 public:
  explicit SimSlave(TMbType type) {
    if (IsNetworkType(type))
      tcp_ = std::make_unique<sim::TcpSlave>(type);
    else
      pty_ = std::make_unique<sim::PtySlave>(type);
    // Recorded here rather than read from the simulator: only the pseudo terminal keeps a log.
    const auto record = [this](const QByteArray& binary) { requests_.push_back(binary); };
    if (tcp_)
      QObject::connect(tcp_.get(), &sim::TcpSlave::requestReceived, record);
    else
      QObject::connect(pty_.get(), &sim::PtySlave::requestReceived, record);
  }

  // Opens the pseudo terminal or listens on a free loopback port. True on failure.
  bool Start() { return tcp_ ? tcp_->Listen() : pty_->Open(); }
  QString ErrorString() const { return tcp_ ? tcp_->ErrorString() : pty_->ErrorString(); }
  // What a port opens, as a user would type it: "pts/7" or "127.0.0.1:PORT".
  QString Device() const {
    return tcp_ ? QStringLiteral("127.0.0.1:%1").arg(tcp_->Port()) : pty_->DeviceName();
  }

  sim::SlaveData& Data(uint8_t id = 1) { return tcp_ ? tcp_->Data(id) : pty_->Data(id); }
  sim::FaultSettings& Faults() { return tcp_ ? tcp_->Faults() : pty_->Faults(); }
  void SetIds(std::vector<uint8_t> ids) {
    if (tcp_)
      tcp_->SetIds(std::move(ids));
    else
      pty_->SetIds(std::move(ids));
  }
  void ReplyFromIdOnce(uint8_t id) {
    if (tcp_)
      tcp_->ReplyFromIdOnce(id);
    else
      pty_->ReplyFromIdOnce(id);
  }

  // Every request with a good frame, in its binary form (slave ID through the last data byte), in
  // the order it arrived.
  const std::vector<QByteArray>& Requests() const { return requests_; }
  int RequestCount() const { return int(requests_.size()); }
  // Replies completely written.
  int ReplyCount() const { return tcp_ ? tcp_->ReplyCount() : pty_->ReplyCount(); }

  // Calls f(binary) for every request as it arrives, before it is executed: f may change the
  // faults for that very request.
  template <typename F>
  void OnRequest(F f) {
    if (tcp_)
      QObject::connect(tcp_.get(), &sim::TcpSlave::requestReceived, tcp_.get(), f);
    else
      QObject::connect(pty_.get(), &sim::PtySlave::requestReceived, pty_.get(), f);
  }

 private:
  std::unique_ptr<sim::PtySlave> pty_;
  std::unique_ptr<sim::TcpSlave> tcp_;
  std::vector<QByteArray> requests_;
};

}  // namespace vx::test
