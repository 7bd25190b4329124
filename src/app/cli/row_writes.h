// Writes of the MQTT bridge on the polling engines, each followed to its end: the slave's
// acknowledgement, its exception, or no answer. The write goes out through the registry as the
// row's write dialog sends it; what the slave answered is the engine's own match of the answer.
#pragma once

#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <map>

#include "app/cli/mqtt_topic.h"
#include "model/reg_orders.h"
#include "model/view_reg.h"

namespace vx {

class TMBm;

class RowWrites : public QObject {
  Q_OBJECT

 public:
  using Done = std::function<void(TWriteResult result, const QString& message)>;

  RowWrites();
  ~RowWrites() override;

  // Queues the value (words as CheckWriteValue gives them) for the row; `done` is called once,
  // later, with the outcome. True, with nothing queued and `done` not called, when the row's port
  // is missing, closed or its write queue full.
  bool Start(const TViewReg& reg, const TWords& value, Done done);

  // Writes still waiting for their end.
  size_t Pending() const;

 private:
  struct Write {
    uint8_t id = 0;
    uint8_t fc = 0;
    int requests = 0;     // still to be answered
    bool sent = false;    // its current request is on the line
    qint64 deadline = 0;  // ms since the epoch: the guard should the engine never end it
    Done done;
  };
  struct Engine {
    std::deque<Write> writes;
    QMetaObject::Connection answered, sent;
  };

  void Answered(TMBm* m, const QByteArray& request, const QByteArray& reply);
  void FrameSent(TMBm* m);
  void CheckDeadlines();
  void Finish(TMBm* m, TWriteResult result, const QString& message);

  std::map<TMBm*, Engine> engines_;
  QObject guard_;
};

}  // namespace vx
