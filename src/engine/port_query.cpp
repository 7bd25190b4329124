// A request of our own in a port's queue: it is ours on the line from the moment the engine sends
// exactly it, and over when the engine matches its answer or stops being busy without one.
#include "engine/port_query.h"

#include <span>

#include "engine/mbm.h"

namespace vx {

PortQuery::PortQuery(QObject* parent) : QObject(parent) {
  // Busy() has no signal of its own; the engine's timeout is tens of milliseconds at the least.
  tick_.setInterval(10);
  connect(&tick_, &QTimer::timeout, this, &PortQuery::Check);
}

bool PortQuery::Ask(TMBm* port, const QByteArray& request) {
  Cancel();
  if (!port || request.size() < 2) return true;
  const auto* b = reinterpret_cast<const uint8_t*>(request.constData());
  const std::span<const uint8_t> data(b + 2, size_t(request.size() - 2));
  if (port->Transact(b[0], b[1], data)) return true;
  port_ = port;
  request_ = request;
  sent_ = false;
  // The request may wait behind a poll and a guard after an earlier timeout; past this the port
  // has dropped it (closed, device gone).
  deadline_.setRemainingTime(2 * qint64(port->RxTimeOut()) + TMBm::kMaxLateGuardMs + 2000);
  onAnswer_ = connect(port, &TMBm::requestAnswered, this,
                      [this](const QByteArray& req, const QByteArray& reply) {
                        if (sent_ && req == request_) Finish(true, reply);
                      });
  onSent_ = connect(port, &TMBm::frameSent, this, [this] {
    // A poll sent after ours means ours ended unanswered.
    const QByteArray last(reinterpret_cast<const char*>(port_->LastRequest()),
                          port_->LastRequestLen());
    if (sent_ && last != request_) return Finish(false, {});
    if (last == request_) sent_ = true;
  });
  tick_.start();
  return false;
}

void PortQuery::Cancel() {
  ++run_;
  disconnect(onAnswer_);
  disconnect(onSent_);
  tick_.stop();
  port_ = nullptr;
}

void PortQuery::Check() {
  if (!port_ || deadline_.hasExpired() || (sent_ && !port_->Busy())) Finish(false, {});
}

void PortQuery::Finish(bool answered, const QByteArray& reply) {
  Cancel();
  // Reported from the event loop, not from inside the engine's send or receive step: a receiver
  // may well ask the next question at once.
  QMetaObject::invokeMethod(
      this,
      [this, answered, reply, run = run_] {
        if (run != run_) return;  // cancelled, or another request asked, meanwhile
        if (answered)
          emit this->answered(reply);
        else
          emit timedOut();
      },
      Qt::QueuedConnection);
}

}  // namespace vx
