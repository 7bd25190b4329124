// What a real RS-485 line asks of TMBm beyond the request cycle of mbm_cycle.cpp, hooked into it at
// named points: the adapter's echo of each request is removed before the answer is looked for, an
// unanswered request is sent again (through the guard, as any request after a timeout), the first
// request waits for a device that needs time after the line opens, and every request keeps a least
// silence after the last answer. With the default settings none of it does anything.
//
// Pauses are counted on the program's clock (Now()), which counts whole milliseconds: a pause
// waits one millisecond more than asked, so that a device measuring it finely never sees it short.
#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/user_message.h"
#include "engine/function_codes.h"
#include "engine/mbm.h"
#include "engine/rs485_mode.h"
#include "engine/transport_backend.h"

namespace vx {

void TMBm::SetExtras(const LineExtras& e) {
  const bool rs485Changed = !(e.rs485 == extras_.rs485);
  if (e.echo != extras_.echo) echoSeen_ = false;
  extras_ = e;
  extras_.retries = uint8_t(std::clamp<int64_t>(e.retries, kRetriesRange.lo, kRetriesRange.hi));
  extras_.openDelayMs = uint32_t(std::min<int64_t>(e.openDelayMs, kOpenDelayRangeMs.hi));
  extras_.gapMs = uint32_t(std::min<int64_t>(e.gapMs, kGapRangeMs.hi));
  if (rs485Changed) {
    rs485Told_ = false;
    if (IsOpen()) ApplyRs485Mode();
  }
}

void TMBm::LineOpened() {
  openedAt_ = Now();
  echoWait_ = false;
  retryDue_ = false;
  ApplyRs485Mode();
}

// A driver that refuses the mode is said once per setting; the line works on without it (an
// adapter that switches direction by itself needs none).
void TMBm::ApplyRs485Mode() {
  if (backend_->stream || !IsOpen()) return;
  const int fd = device_->NotifyHandle();
  if (fd < 0) return;  // a device without a terminal descriptor has no driver to ask
  // Never asked for: the driver's mode is left as the system set it. Asked for before: switched
  // off again.
  if (!extras_.rs485.enabled && !rs485Set_) return;
  const QString why = ApplyRs485(fd, extras_.rs485);
  rs485Set_ = why.isEmpty() && extras_.rs485.enabled;
  if (why.isEmpty() || !extras_.rs485.enabled || rs485Told_) return;
  rs485Told_ = true;
  const char* text = QT_TRANSLATE_NOOP(
      "vx::TMBm", "端口 %1 的驱动不支持 RS-485 模式（%2），方向控制未启用，端口照常工作");
  // The traffic log keeps its Chinese line; the message speaks the program's language.
  AppendNote(QString::fromUtf8(text).arg(serialPort_, why));
  ShowWarning(QCoreApplication::translate("vx::TMBm", text).arg(serialPort_, why));
}

void TMBm::ExpectEcho(const uint8_t* wire, int len) {
  echoWait_ = false;
  if (extras_.echo == EchoMode::Off || backend_->cutByLength || len <= 0 || len > kTxBufSize)
    return;
  // Until auto mode has seen an echo, a request whose answer may be itself tells nothing.
  if (extras_.echo == EchoMode::Auto && !echoSeen_ &&
      (lastRequestLen_ < 2 || AnswerMayEqualRequest(lastRequest_[1])))
    return;
  std::memcpy(echo_.data(), wire, size_t(len));
  echoLen_ = uint16_t(len);
  echoWait_ = true;
}

// Only the whole request, byte for byte, at the head of what came back is an echo. A shorter or
// different one stays where it is and fails as any bad block would: eating it could hide a fault
// of the line, or swallow the start of an answer.
void TMBm::EatEcho() {
  if (!echoWait_) return;
  const int have = std::min<int>(rxCount_, echoLen_);
  if (std::memcmp(rxBuf_.data(), echo_.data(), size_t(have)) != 0) {
    echoWait_ = false;
    return;
  }
  if (rxCount_ < echoLen_) return;  // the rest of it is still coming
  echoWait_ = false;
  std::memmove(rxBuf_.data(), rxBuf_.data() + echoLen_, size_t(rxCount_ - echoLen_));
  rxCount_ = uint16_t(rxCount_ - echoLen_);
  ++cntEchoes_;
  if (extras_.echo == EchoMode::Auto && !echoSeen_) {
    echoSeen_ = true;
    AppendNote(QStringLiteral("检测到本地回显，此后自动去除请求的回显"));
  }
}

bool TMBm::EchoHeld() const { return echoWait_ && rxCount_ > 0 && rxCount_ < echoLen_; }

bool TMBm::RetryLater() {
  if (retriesLeft_ <= 0 || lastRequestLen_ < 2 || !SafeToRepeat(lastRequest_[1]) || !IsOpen())
    return false;
  --retriesLeft_;
  ++cntRetries_;
  retryDue_ = true;
  AppendNote(QStringLiteral("无应答，重发请求（第 %1/%2 次重试）")
                 .arg(extras_.retries - retriesLeft_)
                 .arg(extras_.retries));
  return true;
}

int TMBm::RetryFrame(uint8_t* buf) {
  if (!retryDue_) {
    retriesLeft_ = extras_.retries;  // a new request: its own retries
    return 0;
  }
  retryDue_ = false;
  if (lastRequestLen_ == 0) return 0;
  return backend_->encode(0, lastRequest_.data(), lastRequestLen_, buf, kTxBufSize);
}

bool TMBm::PauseHolds() {
  if (extras_.openDelayMs == 0 && extras_.gapMs == 0) return false;
  const TDateTime now = Now();
  double wait = 0;
  if (extras_.openDelayMs > 0)
    wait = extras_.openDelayMs + 1 - (now - openedAt_) * kMsPerDay;
  if (extras_.gapMs > 0 && lastRxAt_ > 0)
    wait = std::max(wait, extras_.gapMs + 1 - (now - lastRxAt_) * kMsPerDay);
  if (wait <= 0) return false;
  pauseTimer_.start(int(std::ceil(wait)));
  return true;
}

}  // namespace vx
