// One request at a time through a port's own engine, for the dialogs that ask a device something
// on demand (file records, identity, counters): queued with TMBm::Transact beside whatever the port
// polls, and reported by a signal when its own answer came or its wait ended. Never blocks.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <vector>

namespace vx {

class TMBm;

class PortQuery : public QObject {
  Q_OBJECT

 public:
  explicit PortQuery(QObject* parent = nullptr);

  // Queues `request` (binary form: slave ID, function code, data) on `port`. True when it could not
  // be queued (port closed, unknown code, a request the code's layout does not size); nothing is
  // reported then. A request still running is forgotten first.
  bool Ask(TMBm* port, const QByteArray& request);
  bool Running() const { return port_ != nullptr; }
  // Forgets the request running: no signal follows for it.
  void Cancel();

 signals:
  // Its own answer, in binary form; an exception answer comes here too.
  void answered(const QByteArray& reply);
  // No answer within the port's timeout, or the port closed before the request went out.
  void timedOut();

 private:
  void Check();
  void Finish(bool answered, const QByteArray& reply);

  QPointer<TMBm> port_;
  QByteArray request_;
  bool sent_ = false;
  unsigned run_ = 0;  // counts requests and cancels: a result queued for an older one is dropped
  QDeadlineTimer deadline_;
  QTimer tick_;
  QMetaObject::Connection onAnswer_, onSent_;
};

}  // namespace vx
