// The receive side of a network port. TCP delivers the bytes in order and intact but keeps no
// message boundaries, so each reply ends the moment its length is complete: by the MBAP length
// field for Modbus TCP, by the function code and byte count for RTU over TCP (as fast end of
// frame does on a serial line). No receive tick paces a network port: the next request follows
// ScanDelay after the reply.
//
// Modbus TCP stamps every request with a new transaction ID, and a reply is taken only when it
// repeats the ID and unit of the request outstanding: a late reply can never be stored for a later
// request, and no quiet line is needed between requests. RTU over TCP has no such ID and keeps the
// serial line's guard.
#include <QTimer>
#include <algorithm>

#include "engine/frame_codec.h"
#include "engine/mbap_codec.h"
#include "engine/mbm.h"

namespace vx {

void TMBm::SendMbap(const uint8_t* buf, int len) {
  uint8_t tx[kTxBufSize];
  len = std::min(len, kTxBufSize);
  std::copy(buf, buf + len, tx);
  ++lastTid_;
  tx[0] = static_cast<uint8_t>(lastTid_ >> 8);
  tx[1] = static_cast<uint8_t>(lastTid_ & 0xFF);
  // The binary form (unit ID onwards) is what the reply checks and the timeout compare with.
  lastRequestLen_ = static_cast<uint16_t>(std::clamp(len - 6, 0, kLastRequestSize));
  std::copy(tx + 6, tx + 6 + lastRequestLen_, lastRequest_.begin());
  RememberSent();
  // Bytes already received stay: they may be the start of a frame, and the stream must stay cut
  // at frame boundaries.
  guard_ = false;
  busy_ = true;
  cntSendBytes_ += static_cast<uint32_t>(len);
  ++cntSendFrames_;
  device_->Write(tx, len);
  AppendLog("[T] ", tx, len);
  if (Heard(&TMBm::frameSent)) emit frameSent(QByteArray(reinterpret_cast<const char*>(tx), len));
}

// Reads what has arrived, at most kMaxReadPerTurn bytes in one turn of the event loop: a peer that
// floods the connection leaves the window free to paint and answer between turns.
void TMBm::NetReadable() {
  netReadPosted_ = false;
  uint8_t buf[kRxReadChunk];
  int budget = kMaxReadPerTurn;
  int n;
  while (budget > 0 && (n = device_->Read(buf, std::min(budget, kRxReadChunk))) > 0) {
    budget -= n;
    rxSinceTick_ = true;
    TakeIn(buf, n);
    if (protocolType_ == mtTCP)
      CutMbapFrames();
    else
      FastEndFrames();
  }
  if (budget <= 0 && !netReadPosted_) {
    netReadPosted_ = true;
    QTimer::singleShot(0, this, [this] { NetReadable(); });
  }
}

// The receive tick of a network port: reads what the ready signal left, and counts the silent
// ticks that end RTU over TCP's guard.
void TMBm::NetRxTick() {
  NetReadable();
  if (rxSinceTick_) {
    rxSinceTick_ = false;
    silentTicks_ = 0;
  } else if (silentTicks_ < INT32_MAX) {
    ++silentTicks_;
  }
  ResumeScan();
}

void TMBm::CutMbapFrames() {
  int at = 0;
  for (;;) {
    const MbapHead h = CutMbap(rxBuf_.data() + at, rxCount_ - at);
    if (h.cut == MbapCut::kNeedMore) break;
    if (h.cut == MbapCut::kBroken) {
      // Not Modbus TCP: where a next frame would start cannot be known, so all of it goes.
      const int rest = rxCount_ - at;
      AppendLog("[R] ", rxBuf_.data() + at, rest);
      const QByteArray raw(reinterpret_cast<const char*>(rxBuf_.data() + at), rest);
      at = rxCount_;
      device_->DiscardInput();
      emit blockProcessed(raw, false);
      break;
    }
    DealMbapFrame(rxBuf_.data() + at, h.size);
    at += h.size;
  }
  std::copy(rxBuf_.begin() + at, rxBuf_.begin() + rxCount_, rxBuf_.begin());
  rxCount_ = static_cast<uint16_t>(rxCount_ - at);
}

void TMBm::DealMbapFrame(const uint8_t* raw, int len) {
  ++cntRecvFrames_;  // every whole frame, as a serial port counts every good checksum
  AppendLog("[R] ", raw, len);
  const QByteArray block =
      Heard(&TMBm::blockProcessed) ? QByteArray(reinterpret_cast<const char*>(raw), len) : QByteArray();
  bool answered = false;
  if (busy_ && MbapAnswers({raw, size_t(len)}, lastTid_, {lastRequest_.data(), lastRequestLen_})) {
    frameLen_ = static_cast<uint16_t>(len - 6);
    std::copy(raw + 6, raw + len, frame_.begin());
    answered = ProcessReply();
    frameLen_ = 0;
  }
  // Anything else (a late reply, another unit's) stores nothing and leaves the request waiting.
  if (answered) busy_ = false;
  emit blockProcessed(block, true);
  if (answered) ResumeScan();
}

}  // namespace vx
