// The simulated slave on a TCP server: cuts requests out of each connection's stream, answers them
// through the request handler and applies the configured faults on the way out.
#include "sim/tcp_slave.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "engine/frame_codec.h"
#include "engine/mbap_codec.h"
#include "sim/demo_map.h"

namespace vx::sim {

TcpSlave::TcpSlave(TMbType type, QObject* parent)
    : QObject(parent), type_(type), server_(new QTcpServer(this)) {
  // Each batch of waiting connections is picked up by OnConnection; the server is a child of this
  // object and goes with it.
  connect(server_, &QTcpServer::newConnection, this, &TcpSlave::OnConnection);
}

TcpSlave::~TcpSlave() { Stop(); }

bool TcpSlave::Listen(uint16_t port) {
  // Loopback only: the simulator is for trying a master on this machine, never a service.
  if (!server_->listen(QHostAddress::LocalHost, port)) {
    error_ = server_->errorString();
    // Failure is reported as true, as the header promises, and the reason stays in error_ for
    // ErrorString().
    return true;
  }
  return false;
}

uint16_t TcpSlave::Port() const { return server_->serverPort(); }

void TcpSlave::CloseConnections() {
  // Bumping the generation tells delayed replies and any read loop still running that their
  // connection is gone.
  ++generation_;
  // Taken out of the map first: a socket's disconnected() must not find itself half removed.
  auto clients = std::move(clients_);
  clients_.clear();
  for (auto& [socket, client] : clients) {
    // Detaching first keeps the disconnected() handler from erasing and deleting the socket a
    // second time.
    socket->disconnect(this);
    socket->close();
    socket->deleteLater();
  }
}

void TcpSlave::Stop() {
  server_->close();
  CloseConnections();
}

bool TcpSlave::Serves(uint8_t id) const {
  for (uint8_t s : ids_)
    if (s == id) return true;
  return false;
}

SlaveData& TcpSlave::Data(uint8_t id) {
  auto& slot = data_[id];
  if (!slot) slot = std::make_unique<SlaveData>();
  return *slot;
}

void TcpSlave::SetDemo(bool on, int interval_ms) {
  if (!on) {
    delete demo_timer_;
    demo_timer_ = nullptr;
    return;
  }
  demo_tick_ = 0;
  for (uint8_t id : ids_) LoadDemoValues(Data(id));
  if (!demo_timer_) {
    demo_timer_ = new QTimer(this);
    connect(demo_timer_, &QTimer::timeout, this, [this] {
      ++demo_tick_;
      for (uint8_t id : ids_) StepDemo(Data(id), demo_tick_);
    });
  }
  demo_timer_->start(interval_ms);
}

void TcpSlave::OnConnection() {
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    Client& c = clients_[socket];
    c.socket = socket;
    c.connected.start();
    // Only RTU over TCP needs a framer; Modbus TCP frames are cut from rx by their MBAP length.
    if (type_ != mtTCP) c.framer = std::make_unique<RequestFramer>(mtRTU);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadable(socket); });
    // Erasing destroys the client's buffer and framer; the socket is deleted later because its own
    // signal is still running.
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
      clients_.erase(socket);
      socket->deleteLater();
    });
  }
}

void TcpSlave::OnReadable(QTcpSocket* socket) {
  auto it = clients_.find(socket);
  if (it == clients_.end()) return;
  const QByteArray bytes = socket->readAll();
  // Handle emits requestReceived, whose slot may call CloseConnections and destroy the client
  // under this loop, so the generation is checked after each request.
  const unsigned gen = generation_;
  if (type_ != mtTCP) {
    // A serial gateway on a two-wire line hears its own transmitter and passes the request back.
    if (faults_.echo) {
      socket->write(bytes);
      echoed_bytes_ += int(bytes.size());
    }
    RequestFramer& framer = *it->second.framer;
    framer.Push({reinterpret_cast<const uint8_t*>(bytes.data()), size_t(bytes.size())});
    RequestFrame frame;
    while (framer.Next(frame)) {
      // Frames with a bad checksum get no reply; RTU carries no transaction ID, so 0 is passed.
      if (frame.checksum_ok) Handle(socket, 0, frame.binary);
      if (gen != generation_) return;  // a slot cut the connections
    }
    return;
  }
  QByteArray& rx = it->second.rx;
  rx.append(bytes);
  for (;;) {
    const MbapHead h = CutMbap(reinterpret_cast<const uint8_t*>(rx.data()), int(rx.size()));
    if (h.cut == MbapCut::kNeedMore) return;
    if (h.cut == MbapCut::kBroken) {
      // Not Modbus TCP: a server cannot find the next frame in such a stream and hangs up.
      socket->disconnectFromHost();
      return;
    }
    // The binary form starts after the six MBAP bytes, at the unit ID; h.size is both its end and
    // the count removed, so it is the whole frame length.
    const std::vector<uint8_t> binary(rx.begin() + 6, rx.begin() + h.size);
    rx.remove(0, h.size);
    Handle(socket, h.tid, binary);
    if (gen != generation_) return;
  }
}

void TcpSlave::Handle(QTcpSocket* socket, uint16_t tid, const std::vector<uint8_t>& binary) {
  ++request_count_;
  emit requestReceived(QByteArray(reinterpret_cast<const char*>(binary.data()),
                                  qsizetype(binary.size())));
  // Each request is counted and signalled before these checks, so an unanswered one still shows
  // up; the client check catches a slot that cut the connection.
  if (!clients_.count(socket) || binary.size() < 2 || faults_.no_reply) return;
  const uint8_t id = binary[0];
  // A broadcast runs on every served slave's memory and is never answered; read functions sent to
  // ID 0 are dropped.
  if (id == 0) {
    if (IsWriteFunction(binary[1]))
      for (uint8_t served : ids_) HandleRequest(Data(served), binary, faults_.exceptions);
    return;
  }
  if (!Serves(id)) return;
  // A gateway still starting up after the connection passes nothing on.
  const QElapsedTimer& since = clients_.at(socket).connected;
  // With wake_delay_ms 200, requests arriving within 200,000,000 ns of the connection being
  // accepted are counted and dropped.
  if (faults_.wake_delay_ms > 0 && since.nsecsElapsed() < qint64(faults_.wake_delay_ms) * 1000000) {
    ++ignored_count_;
    return;
  }
  Reply(socket, tid, HandleRequest(Data(id), binary, faults_.exceptions));
}

void TcpSlave::Reply(QTcpSocket* socket, uint16_t tid, std::vector<uint8_t> binary) {
  if (binary.empty()) return;
  if (wrong_id_ >= 0) {
    binary[0] = uint8_t(wrong_id_);
    wrong_id_ = -1;
  }
  // A holding or input read of at least two registers loses its last one: byte count 6 in a 9-byte
  // reply becomes count 4 in 7 bytes.
  if (faults_.short_reply && binary.size() >= 5 && (binary[1] == 3 || binary[1] == 4) &&
      binary[2] >= 4) {
    binary[2] = uint8_t(binary[2] - 2);
    binary.resize(binary.size() - 2);
  }
  uint8_t out[600];
  const int n = type_ == mtTCP ? EncodeMbap(tid, binary.data(), int(binary.size()), out, sizeof out)
                               : EncodeFrame(mtRTU, binary.data(), int(binary.size()), out, sizeof out);
  if (n <= 0) return;
  // Modbus TCP has no checksum to spoil.
  if (faults_.bad_checksum && type_ != mtTCP) out[n - 1] ^= 0x01;
  QByteArray wire(faults_.stray_bytes > 0 ? faults_.stray_bytes : 0, char(faults_.stray_value));
  wire.append(reinterpret_cast<const char*>(out), n);

  const unsigned gen = generation_;
  // The QPointer turns null if the socket is deleted before a delayed send runs.
  const QPointer<QTcpSocket> target(socket);
  const int split = faults_.split_at, pause = faults_.split_pause_ms;
  auto write = [this, gen, target](const QByteArray& bytes) {
    // A false return skips finish, so reply_count_ and replySent cover only replies written to a
    // live client of the same generation.
    if (gen != generation_ || !target || !clients_.count(target.data())) return false;
    target->write(bytes);
    target->flush();
    return true;
  };
  auto finish = [this, wire] {
    ++reply_count_;
    emit replySent(wire);
  };
  auto send = [this, wire, split, pause, write, finish] {
    // With split_at 3 and an 8-byte wire, 3 bytes go now and 5 after split_pause_ms; a split at or
    // past the end sends everything at once.
    if (split > 0 && split < wire.size()) {
      if (!write(wire.left(split))) return;
      QTimer::singleShot(pause, this, [wire, split, write, finish] {
        if (write(wire.mid(split))) finish();
      });
      return;
    }
    if (write(wire)) finish();
  };
  // delay_ms comes before the first write, and a split pause is added on top of it.
  if (faults_.delay_ms > 0)
    QTimer::singleShot(faults_.delay_ms, this, send);
  else
    send();
}

}  // namespace vx::sim
