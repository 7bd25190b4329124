// The simulated slave as a network server on 127.0.0.1: Modbus TCP (MBAP header, the reply
// repeating the request's transaction ID) or RTU frames over TCP, as a serial-to-Ethernet gateway
// passes them. The same slave tables, faults and demo mode as the pseudo-terminal slave; several
// masters may be connected at once.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <map>
#include <memory>
#include <vector>

#include "engine/mb_types.h"
#include "sim/pty_slave.h"

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace vx::sim {

class TcpSlave : public QObject {
  Q_OBJECT

 public:
  // type is mtTCP or mtRTUoverTCP.
  explicit TcpSlave(TMbType type = mtTCP, QObject* parent = nullptr);
  ~TcpSlave() override;

  // Listens on 127.0.0.1:port (0: a free port the system picks). True on failure, with the reason
  // in ErrorString().
  bool Listen(uint16_t port = 0);
  uint16_t Port() const;
  QString ErrorString() const { return error_; }
  TMbType Type() const { return type_; }

  // A server that drops its connections (a gateway restarting): every connected master is cut
  // off; the server keeps listening. Replies not yet written are dropped.
  void CloseConnections();
  // Stops listening and closes every connection: a server that is no longer there.
  void Stop();
  int Connections() const { return int(clients_.size()); }

  void SetIds(std::vector<uint8_t> ids) { ids_ = std::move(ids); }
  const std::vector<uint8_t>& Ids() const { return ids_; }
  bool Serves(uint8_t id) const;
  SlaveData& Data(uint8_t id = 1);
  FaultSettings& Faults() { return faults_; }
  void ReplyFromIdOnce(uint8_t id) { wrong_id_ = id; }

  void SetDemo(bool on, int interval_ms = 500);

  int RequestCount() const { return request_count_; }
  int ReplyCount() const { return reply_count_; }
  // Bytes sent back by the echo fault (RTU over TCP only).
  int EchoedBytes() const { return echoed_bytes_; }
  // Requests ignored by wake_delay_ms, counted from each connection.
  int IgnoredCount() const { return ignored_count_; }

 signals:
  // A request arrived (binary form: unit/slave ID through last data byte), before it is executed:
  // a slot may change the faults for this very request.
  void requestReceived(const QByteArray& binary);
  void replySent(const QByteArray& wire);

 private:
  struct Client {
    QTcpSocket* socket = nullptr;
    QByteArray rx;
    std::unique_ptr<RequestFramer> framer;  // RTU over TCP
    QElapsedTimer connected;                // wake_delay_ms counts from here
  };
  void OnConnection();
  void OnReadable(QTcpSocket* socket);
  void Handle(QTcpSocket* socket, uint16_t tid, const std::vector<uint8_t>& binary);
  void Reply(QTcpSocket* socket, uint16_t tid, std::vector<uint8_t> binary);

  TMbType type_;
  QTcpServer* server_ = nullptr;
  std::map<QTcpSocket*, Client> clients_;
  QString error_;
  unsigned generation_ = 0;  // bumped when connections are cut: late replies are dropped

  std::vector<uint8_t> ids_{1};
  std::map<uint8_t, std::unique_ptr<SlaveData>> data_;
  FaultSettings faults_;
  int wrong_id_ = -1;
  QTimer* demo_timer_ = nullptr;
  uint32_t demo_tick_ = 0;
  int request_count_ = 0;
  int reply_count_ = 0;
  int echoed_bytes_ = 0;
  int ignored_count_ = 0;
};

}  // namespace vx::sim
