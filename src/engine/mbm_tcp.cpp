// The receive side of a stream port (a TCP connection). TCP delivers the bytes in order and intact
// but keeps no message boundaries, so each reply ends the moment its length is complete, as the
// port's backend sizes it (the MBAP length field for Modbus TCP, the function code and byte count
// for RTU over TCP, as fast end of frame does on a serial line), and goes through the same
// DealFrame as a serial block. No receive tick paces a stream port: the next request follows
// ScanDelay after the reply.
//
// Modbus TCP stamps every request with a new transaction ID, and a reply is taken only when it
// repeats the ID and unit of the request outstanding: a late reply can never be stored for a later
// request, and no quiet line is needed between requests. RTU over TCP has no such ID and keeps the
// serial line's guard.
#include <QTimer>
#include <algorithm>

#include "engine/mbm.h"

namespace vx {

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
    FastEndFrames();
  }
  if (budget <= 0 && !netReadPosted_) {
    netReadPosted_ = true;
    QTimer::singleShot(0, this, [this] { NetReadable(); });
  }
}

// The receive tick of a stream port: reads what the ready signal left, and counts the silent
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

}  // namespace vx
