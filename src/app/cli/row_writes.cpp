// Following the bridge's writes on the polling engines.
#include "app/cli/row_writes.h"

#include <QDateTime>
#include <QTimer>

#include "engine/mb_types.h"
#include "engine/mbm.h"
#include "model/row_text.h"
#include "registry/port_registry.h"
#include "registry/reg_access.h"

namespace vx {

namespace {
// The deadline only guards against a write the engine never ends (its port closed under it): the
// engine itself ends every request sent with its answer or its timeout.
constexpr int kDeadlineCheckMs = 500;
}  // namespace

RowWrites::RowWrites() {
  auto* timer = new QTimer(&guard_);
  timer->setInterval(kDeadlineCheckMs);
  QObject::connect(timer, &QTimer::timeout, this, [this] { CheckDeadlines(); });
  timer->start();
}

RowWrites::~RowWrites() {
  for (auto& [m, e] : engines_) {
    QObject::disconnect(e.answered);
    QObject::disconnect(e.sent);
  }
}

size_t RowWrites::Pending() const {
  size_t n = 0;
  for (const auto& [m, e] : engines_) n += e.writes.size();
  return n;
}

bool RowWrites::Start(const TViewReg& reg, const TWords& value, Done done) {
  const int32_t index = FindPort(reg.PortName);
  if (index < 0) return true;
  TMBm* m = Ports()[size_t(index)];
  if (WriteRowValue(value, reg)) return true;
  Engine& e = engines_[m];
  if (!e.answered) {
    e.answered = QObject::connect(m, &TMBm::requestAnswered, this,
                                  [this, m](const QByteArray& request, const QByteArray& reply) {
                                    Answered(m, request, reply);
                                  });
    e.sent = QObject::connect(m, &TMBm::frameSent, this, [this, m] { FrameSent(m); });
  }
  Write w;
  w.id = reg.ID;
  w.fc = RowWriteFunction(reg);
  w.requests = RowWriteRequests(reg);
  // Every request may wait out its timeout and the guard after a late answer.
  w.deadline = QDateTime::currentMSecsSinceEpoch() + 2000 + TMBm::kMaxLateGuardMs +
               qint64(w.requests) * (2 * qint64(m->RxTimeOut()) + m->ScanDelay());
  w.done = std::move(done);
  e.writes.push_back(std::move(w));
  return false;
}

static bool Matches(const QByteArray& request, uint8_t id, uint8_t fc) {
  return request.size() >= 2 && uint8_t(request[0]) == id && uint8_t(request[1]) == fc;
}

void RowWrites::Answered(TMBm* m, const QByteArray& request, const QByteArray& reply) {
  auto it = engines_.find(m);
  if (it == engines_.end() || it->second.writes.empty()) return;
  Write& w = it->second.writes.front();
  if (!Matches(request, w.id, w.fc)) return;
  w.sent = false;
  if (reply.size() >= 3 && (uint8_t(reply[1]) & 0x80)) {
    Finish(m, TWriteResult::Exception, StatusText(stOk + uint8_t(reply[2])));
    return;
  }
  if (--w.requests <= 0) Finish(m, TWriteResult::Ok, QStringLiteral("written"));
}

void RowWrites::FrameSent(TMBm* m) {
  auto it = engines_.find(m);
  if (it == engines_.end() || it->second.writes.empty()) return;
  // The engine sends its next frame once the last request is answered or timed out: a request of
  // ours still sent and unanswered timed out.
  if (it->second.writes.front().sent) {
    Finish(m, TWriteResult::Timeout, StatusText(stTimeOut));
    if (it->second.writes.empty()) return;
  }
  Write& w = it->second.writes.front();
  const QByteArray last(reinterpret_cast<const char*>(m->LastRequest()), m->LastRequestLen());
  if (Matches(last, w.id, w.fc)) w.sent = true;
}

void RowWrites::CheckDeadlines() {
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  for (auto& [m, e] : engines_)
    while (!e.writes.empty() && e.writes.front().deadline < now)
      Finish(m, TWriteResult::Timeout, StatusText(stTimeOut));
}

void RowWrites::Finish(TMBm* m, TWriteResult result, const QString& message) {
  std::deque<Write>& writes = engines_[m].writes;
  Write w = std::move(writes.front());
  writes.pop_front();
  if (w.done) w.done(result, message);
}

}  // namespace vx
