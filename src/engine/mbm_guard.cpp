// When TMBm may send its next request, and how long an answer keeps its values good.
//
// The rule: a value is shown as good only while an answer that matched its request carried it
// recently enough. "Recently enough" is FreshnessBoundMs(): one whole round of the port's
// requests, each taking the longest a request can take while the device still answers (its
// timeout, the longest guard after it and the scan delay, as often as it may be sent). A value
// older than that did not come from the device as it is now, whatever kept the engine from asking
// again: a line that never falls silent, a connection that hangs, a fault of the cycle itself.
//
// The guard holds the line after a timeout or a stray block until it falls silent, so that a late
// answer cannot be taken for the next request's. It has a ceiling (a line that never falls silent
// still gets its requests, and shows timeouts and bad frames), and it learns: an answer seen after
// its request timed out tells how late this line answers, and no request goes out before that
// long after the last one.
#include <algorithm>

#include "engine/frame_codec.h"
#include "engine/line_timing.h"
#include "engine/mbm.h"
#include "engine/transport_backend.h"

namespace vx {
namespace {
double MsSince(TDateTime then, TDateTime now) { return (now - then) * kMsPerDay; }
}  // namespace

uint32_t TMBm::FreshnessBoundMs() const {
  const uint64_t tick = uint64_t(std::max(1, rxTimer_.interval()));
  // Each attempt of a request that is sent again may take as long as the first, and every
  // attempt waits out the gap after the last answer.
  const uint64_t gap = extras_.gapMs > 0 ? extras_.gapMs + 1 : 0;  // as PauseHolds waits it
  const uint64_t attempt = uint64_t(RxTimeOut()) + GuardCeilingMs() + lateGuardMs_ + gap;
  const uint64_t perRequest = attempt * (1 + uint64_t(extras_.retries)) + ScanDelay() + 2 * tick;
  const uint64_t requests = uint64_t(std::max(1, RequestsPerCycle()));
  return uint32_t(std::min<uint64_t>(requests * perRequest, UINT32_MAX));
}

uint32_t TMBm::GuardCeilingMs() const {
  return uint32_t(GuardTicks() * std::max(1, rxTimer_.interval())) + RxTimeOut();
}

void TMBm::StartGuard() {
  // Modbus TCP needs no quiet line: transaction IDs tell a late reply from the awaited one.
  if (!backend_->quietLine) return;
  // The ceiling counts from the first block of a noisy stretch, not from the latest one.
  if (!guard_) guardSince_ = Now();
  guard_ = true;
  silentTicks_ = 0;
}

bool TMBm::GuardOver() const {
  const TDateTime now = Now();
  if (MsSince(lastSendTime_, now) < lateGuardMs_) return false;
  return silentTicks_ >= GuardTicks() || MsSince(guardSince_, now) >= GuardCeilingMs();
}

void TMBm::ResumeScan() {
  if (!poll_ || busy_ || scanTimer_.isActive() || silenceTimer_.isActive() ||
      pauseTimer_.isActive())
    return;
  if (guard_ && !GuardOver()) return;
  scanTimer_.start();
}

void TMBm::RememberSent() {
  const TDateTime now = Now();
  lastSendTime_ = now;
  SentRequest& r = recent_[recentNext_];
  recentNext_ = (recentNext_ + 1) % recent_.size();
  r.len = lastRequestLen_;
  std::copy(lastRequest_.begin(), lastRequest_.begin() + lastRequestLen_, r.bin.begin());
  r.time = now;
  r.answered = false;
}

void TMBm::RequestAnswered(const uint8_t* reply, int len) {
  recent_[(recentNext_ + recent_.size() - 1) % recent_.size()].answered = true;
  // An answer in time: the line may have recovered, so the learned lateness fades, slowly, lest
  // one good answer among late ones open the door to a misplaced reply.
  lateGuardMs_ -= std::min(lateGuardMs_, lateGuardMs_ / 16 + 1);
  if (!Heard(&TMBm::requestAnswered)) return;
  emit requestAnswered(
      QByteArray(reinterpret_cast<const char*>(lastRequest_.data()), lastRequestLen_),
      QByteArray(reinterpret_cast<const char*>(reply), len));
}

void TMBm::LearnLateness(const uint8_t* payload, int len) {
  if (len < 2) return;
  const TDateTime now = Now();
  const size_t n = recent_.size();
  // Newest first; the request still outstanding had its chance to match in ProcessReply.
  for (size_t k = busy_ ? 2 : 1; k <= n; ++k) {
    SentRequest& r = recent_[(recentNext_ + n - k) % n];
    if (r.answered || r.len == 0) continue;
    if (!ReplyAnswersRequest({payload, size_t(len)}, {r.bin.data(), r.len})) continue;
    r.answered = true;
    const double late = MsSince(r.time, now);
    // Within its timeout the silence after it covers an answer already: only later ones teach.
    if (late <= RxTimeOut()) return;
    GiveHint(watch_.Late(late, RxTimeOut()));
    // Modbus TCP tells a late answer by its transaction ID: it needs no wait before the next.
    if (!backend_->quietLine) return;
    const uint32_t tick = uint32_t(std::max(1, rxTimer_.interval()));
    const uint32_t wanted =
        uint32_t(std::min<double>(late + late / 4 + tick, double(kMaxLateGuardMs)));
    if (wanted > lateGuardMs_) {
      lateGuardMs_ = wanted;
      AppendNote(QStringLiteral("应答迟到 %1 ms（超时 %2 ms），此后每次请求前至少等待 %3 ms")
                     .arg(qRound(late))
                     .arg(RxTimeOut())
                     .arg(lateGuardMs_));
    }
    return;
  }
}

}  // namespace vx
