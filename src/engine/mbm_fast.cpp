// The fast end of frame of TMBm: instead of waiting for a silent receive tick, the engine reads the
// line the moment bytes arrive, ends a reply as soon as the length its function code, byte count or
// exception form announces is complete, and sends the next request ScanDelay after it.
//
// Bytes that cannot be sized (noise, a function this master never asks for) end at the line's
// frame silence, never later than one receive tick. A sized reply whose rest is late waits one
// receive tick of silence, as in the tick mode: USB adapters hand bytes over in bursts, and a
// frame cut at 1.75 ms would be lost on them. Every block still goes through DealFrame, so the
// checks, the reply matching, the guard and the log are those of the tick mode.
#include <algorithm>
#include <cstring>

#include "engine/frame_codec.h"
#include "engine/mbm.h"
#include "engine/transport_backend.h"

namespace vx {

void TMBm::SetFastFrame(bool on) {
  if (on == fastFrame_) return;
  fastFrame_ = on;
  rxSinceTick_ = false;
  if (on) {
    StartFastRead();
    return;
  }
  StopFastRead();
  // Back to the beat of the scan timer, which fast mode stops while a request is outstanding.
  if (poll_ && !scanTimer_.isActive()) scanTimer_.start();
}

int TMBm::FastSilenceMs() const {
  return backend_->unsizedSilenceMs(settings_.speed, rxTimer_.interval());
}

void TMBm::StartFastRead() {
  if (!fastFrame_ || backend_->stream || !IsOpen() || rxNotifier_) return;
  const int fd = device_->NotifyHandle();
  if (fd < 0) return;  // no descriptor to watch: the receive tick reads
  rxNotifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  connect(rxNotifier_.get(), &QSocketNotifier::activated, this, &TMBm::FastReadable);
}

// Before the descriptor closes: a notifier must never watch a closed (or reused) descriptor.
void TMBm::StopFastRead() {
  if (rxNotifier_) {
    rxNotifier_->setEnabled(false);
    rxNotifier_->disconnect(this);
    // It may be the notifier whose signal is being delivered right now (a read that found the
    // device gone): deleted once that delivery is over.
    rxNotifier_.release()->deleteLater();
  }
  silenceTimer_.stop();
}

void TMBm::FastReadable() {
  uint8_t buf[kRxReadChunk];
  bool got = false;
  // At most kMaxReadPerTurn bytes: the notifier fires again in the next turn for the rest.
  for (int budget = kMaxReadPerTurn; budget > 0;) {
    const int n = device_->Read(buf, std::min(budget, kRxReadChunk));
    if (n <= 0) break;
    got = true;
    budget -= n;
    rxSinceTick_ = true;
    TakeIn(buf, n);
    FastEndFrames();
    if (n < kRxReadChunk || !IsOpen()) break;
  }
  if (got) return;
  if (device_->Gone()) {
    DeviceGone();
    return;
  }
  // Readable with nothing to read: rest until the next receive tick rather than spin on it.
  if (rxNotifier_) rxNotifier_->setEnabled(false);
}

// Ends every reply the received bytes complete, on a serial line in fast mode and on any stream.
void TMBm::FastEndFrames() {
  // The head of the request's echo: sized as a reply it would be cut wrongly. It waits for its
  // rest, or ends at a receive tick's silence as any block.
  if (EchoHeld()) {
    silenceTimer_.start(std::max(1, rxTimer_.interval()));
    return;
  }
  for (;;) {
    const int need = backend_->replyLength(rxBuf_.data(), rxCount_);
    if (need > 0 && rxCount_ >= need) {
      DealHead(need);
      continue;
    }
    // Bytes that cannot be sized on a stream cut by length: where a next frame would start cannot
    // be known, so they go as one bad block with all that waits behind them.
    if (need < 0 && backend_->cutByLength) {
      device_->DiscardInput();
      DealFrame();
      continue;
    }
    if (rxCount_ == 0) {
      silenceTimer_.stop();
      // The line is free: the next request goes out ScanDelay from now.
      ResumeScan();
      return;
    }
    // Longer than any frame: a line that never falls silent would otherwise hold them for ever.
    if (rxCount_ > backend_->wireLength(kMaxBinaryFrame)) {
      DealFrame();
      continue;
    }
    // Bytes left over: what follows a complete reply at once, or the start of a frame still
    // coming. Nothing is sent until they have ended as a block of their own; on a stream cut by
    // length only the frame's rest ends it, however late.
    if (backend_->cutByLength) return;
    silenceTimer_.start(need < 0 ? FastSilenceMs() : std::max(1, rxTimer_.interval()));
    return;
  }
}

// Ends the first n received bytes as one block; what follows stays for the next one.
void TMBm::DealHead(int n) {
  const int rest = rxCount_ - n;
  uint8_t tail[kRxBufSize];
  std::memcpy(tail, rxBuf_.data() + n, static_cast<size_t>(rest));
  rxCount_ = static_cast<uint16_t>(n);
  DealFrame();
  AppendReceived(tail, rest);
}

void TMBm::FastSilence() {
  // One to three bytes are too short for any frame: as in the tick mode they stay and precede
  // whatever arrives next.
  if (rxCount_ > 3) DealFrame();
  ResumeScan();
}

// The receive tick of fast mode reads nothing new as a rule (the notifier did), but it still
// counts the silent ticks that end the guard, notices a device that went away, and sends again
// when a timeout or the guard left the line free without a reply to start the scan.
void TMBm::FastRxTick() {
  FastReadable();
  if (!IsOpen()) return;  // the device went away
  if (rxNotifier_) rxNotifier_->setEnabled(true);
  if (rxSinceTick_) {
    rxSinceTick_ = false;
    silentTicks_ = 0;
  } else if (silentTicks_ < INT32_MAX) {
    ++silentTicks_;
  }
  if (device_->Gone()) {
    DeviceGone();
    return;
  }
  ResumeScan();
}

}  // namespace vx
