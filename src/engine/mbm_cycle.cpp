// The request cycle of TMBm: scan tick -> BuildRequest -> SendFrame; receive ticks collect a
// reply until a tick finds the line silent; DealFrame checks and stores it; the response timeout
// marks a request's items when no reply came. One request is outstanding at a time (Busy).
//
// A read reply carries no address, so the engine ties a reply to its request by timing and shape
// alone. Only a block that passes every check and answers the outstanding request ends the wait;
// after a timeout or any other block the line must fall silent (the guard) before the next
// request goes out, and input waiting at a send is discarded, so a late or stray answer can never
// be taken for the reply to a later request of the same shape.
//
// The scan timer runs only while a request may go out: it stops at every scan tick and is started
// again (ResumeScan) when the line is free, so the next request follows ScanDelay after the last
// one ended, whatever the framing, and a ScanDelay of 0 costs nothing while a request waits.
#include <algorithm>

#include "engine/frame_codec.h"
#include "engine/log_stamp.h"
#include "engine/mbm.h"
#include "engine/transport_backend.h"

namespace vx {
namespace {

// The items one read request takes from index s of a group: s itself and those after it that
// continue its addresses, may be merged and are enabled, up to the function's limit.
int RunLength(const TPollGroup& group, size_t s) {
  const uint32_t start = group.Items[s].Addr & 0xFFFF;
  const uint32_t file = group.Items[s].Addr >> 16;
  const int limit = ReadLimit(group.FC);
  int quantity = 1;
  for (size_t j = s + 1; j < group.Items.size() && quantity < limit; ++j) {
    const TPollItem& item = group.Items[j];
    if ((item.Addr & 0xFFFF) != start + uint32_t(quantity) || (item.Addr >> 16) != file ||
        !item.Enabled || !item.MultiRd)
      break;
    ++quantity;
  }
  return quantity;
}

}  // namespace

// "[hh:nn:ss.zzz][port][T] " + the frame (upper-case hex, ASCII text without CR and LF). Built
// by hand into one string: a line is written for every frame on the line, and must cost less than
// the transaction it records.
void TMBm::AppendLog(const char* dir, const uint8_t* bytes, int n) {
  if (!logLines_) return;
  QString line = LogHead(Now(), serialPort_, 4 + 2 * n);
  line.append(QLatin1String(dir));
  if (!backend_->textLog) {
    for (int i = 0; i < n; ++i)
      line.append(QLatin1Char(kHexDigits[bytes[i] >> 4]))
          .append(QLatin1Char(kHexDigits[bytes[i] & 15]));
  } else {
    for (int i = 0; i < n; ++i)
      if (bytes[i] != '\r' && bytes[i] != '\n') line.append(QLatin1Char(char(bytes[i])));
  }
  logLines_->AddLine(line);
}

// What happened to the line itself, in the same log as its traffic: "[hh:nn:ss.zzz][port] text".
void TMBm::AppendNote(const QString& text) {
  if (!logLines_) return;
  QString line = LogHead(Now(), serialPort_, 1 + text.size());
  line.append(QLatin1Char(' ')).append(text);
  logLines_->AddLine(line);
}

void TMBm::GiveHint(const std::optional<HintNote>& hint) {
  if (!hint) return;
  if (logLines_) {
    QString line = LogHead(Now(), serialPort_, 6 + hint->text.size());
    line.append(QStringLiteral("[提示] ")).append(hint->text);
    logLines_->AddLine(line);
  }
  if (!trafficSink_) return;
  TrafficEvent e;
  e.kind = TrafficKind::kHint;
  e.time = Now();
  e.port = serialPort_;
  e.type = protocolType_;
  e.text = hint->text;
  trafficSink_->AddEvent(e);
}

void TMBm::AddTraffic(TrafficKind kind, const QByteArray& wire, const QByteArray& request,
                      double responseMs) {
  if (!trafficSink_) return;
  TrafficEvent e;
  e.kind = kind;
  e.time = Now();
  e.port = serialPort_;
  e.type = protocolType_;
  e.wire = wire;
  e.request = request;
  e.responseMs = responseMs;
  trafficSink_->AddEvent(e);
}

void TMBm::InjectReceived(const uint8_t* data, int n) { TakeIn(data, n); }

// Every byte the device delivered counts, whether or not it ends up in a frame: the statistics
// show what the line carries.
void TMBm::TakeIn(const uint8_t* data, int n) {
  if (n <= 0) return;
  cntRecvBytes_ += static_cast<uint32_t>(n);
  AppendReceived(data, n);
  if (extras_.gapMs > 0) lastRxAt_ = Now();
  EatEcho();
}

void TMBm::AppendReceived(const uint8_t* data, int n) {
  const int room = kRxBufSize - rxCount_;
  const int take = std::clamp(n, 0, room);  // bytes beyond the buffer are dropped
  std::copy(data, data + take, rxBuf_.begin() + rxCount_);
  rxCount_ = static_cast<uint16_t>(rxCount_ + take);
}

int TMBm::GuardTicks() const {
  const int tick = std::max(1, rxTimer_.interval());
  return std::max(2, (rxTimeOutTimer_.interval() + tick - 1) / tick);
}

void TMBm::RxTick() {
  if (backend_->stream) return NetRxTick();
  if (fastFrame_) return FastRxTick();
  uint8_t buf[kRxReadChunk];
  const int n = device_->Read(buf, kRxReadChunk);
  if (n > 0) {
    TakeIn(buf, n);
    silentTicks_ = 0;
    // Longer than any frame: a line that never falls silent. Its bytes end as a block of their
    // own (logged, a bad frame) instead of filling the buffer unseen.
    if (rxCount_ > backend_->wireLength(kMaxBinaryFrame)) DealFrame();
  } else {
    if (silentTicks_ < INT32_MAX) ++silentTicks_;
    // A silent tick ends the reply. One to three bytes are too short for any frame: they stay and
    // precede whatever arrives next.
    if (rxCount_ > 3) {
      rxDealTimer_.start();
      DealFrame();
    }
    if (device_->Gone()) return DeviceGone();
  }
  ResumeScan();
}

// One received block, whatever the transport: a serial block that a silence or its length ended,
// or a frame cut from a stream.
void TMBm::DealFrame() {
  rxDealTimer_.stop();
  echoWait_ = false;  // whatever came back has ended: an echo not complete by now is none
  const int len = backend_->decode(rxBuf_.data(), rxCount_, frame_.data());
  frameLen_ = static_cast<uint16_t>(len > 0 ? len : 0);
  AppendLog("[R] ", rxBuf_.data(), rxCount_);
  // The block and the request it may answer, as they are now: answering may queue and send.
  const QByteArray raw(reinterpret_cast<const char*>(rxBuf_.data()), rxCount_);
  const bool waited = busy_;
  const QByteArray request =
      waited ? QByteArray(reinterpret_cast<const char*>(lastRequest_.data()), lastRequestLen_)
             : QByteArray();
  const double responseMs = waited ? (Now() - lastSendTime_) * kMsPerDay : -1;
  const bool valid = frameLen_ > 0;
  if (valid) ++cntRecvFrames_;  // a statistic of the line: every frame with a good checksum
  // Only the awaited reply ends the wait. Anything else (noise, a broken or foreign frame, a late
  // answer to an earlier request) stores nothing and leaves the request to its own reply or its
  // timeout, and the next request waits for the line to fall silent where the backend asks so.
  const bool awaited = valid && busy_ &&
                       backend_->answers({rxBuf_.data(), rxCount_}, {frame_.data(), frameLen_},
                                         lastTid_, {lastRequest_.data(), lastRequestLen_});
  rxCount_ = 0;
  const QByteArray payload(reinterpret_cast<const char*>(frame_.data()), frameLen_);
  // In the decoded log as in the raw one, the block comes before what it leads to.
  AddTraffic(TrafficKind::kReceived, raw, request, responseMs);
  const bool answered = awaited && ProcessReply();
  if (answered) {
    busy_ = false;
  } else {
    if (valid) LearnLateness(frame_.data(), frameLen_);
    StartGuard();
  }
  frameLen_ = 0;
  const auto bytes = [](const QByteArray& a) {
    return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(a.constData()),
                                    size_t(a.size()));
  };
  GiveHint(watch_.Received(bytes(raw), bytes(payload), bytes(request), answered, responseMs));
  emit blockProcessed(Heard(&TMBm::blockProcessed) ? raw : QByteArray(), valid);
  if (answered) ResumeScan();
}

bool TMBm::ProcessReply() {
  const int payloadLen = frameLen_;
  if (payloadLen < 2) return false;
  const ReplyStore r =
      InterpretReply(std::span<const uint8_t>(frame_.data(), payloadLen),
                     std::span<const uint8_t>(lastRequest_.data(), lastRequestLen_));
  if (!r.answers) return false;
  RequestAnswered(frame_.data(), payloadLen);
  if (!r.store) return true;  // a write acknowledged: nothing to store
  if (r.status != stOk) {
    // Stored under the exception's own code: it reaches the request's group but leaves no sample
    // in the history, which holds values the slave actually reported.
    const std::vector<uint16_t> zeros(r.count, 0);
    StoreRange(r.id, static_cast<uint8_t>(r.fc | 0x80), r.addr, r.count, zeros.data(), r.status);
    return true;
  }
  StoreRange(r.id, r.fc, r.addr, r.count, r.values.data(), stOk);
  return true;
}

void TMBm::ScanTick() {
  scanTimer_.stop();  // started again by ResumeScan once the line is free
  if (busy_) return;
  rxTimeOutTimer_.stop();
  // After a timeout or a stray block: nothing goes out until the line has been quiet long enough
  // for any late answer to have arrived (and been dropped).
  if (guard_) {
    if (!GuardOver()) return;
    if (silentTicks_ < GuardTicks())
      AppendNote(QStringLiteral("线路未静默，等待 %1 ms 后照常发送").arg(GuardCeilingMs()));
    guard_ = false;
  }
  // A network port sends nothing before its connection is up (the receive tick tries again).
  // Its rows say so once a request would have timed out, as they would on a silent line.
  if (!LinkReady()) {
    if (!linkDownMarked_ && (Now() - linkDownSince_) * kMsPerDay >= RxTimeOut()) {
      linkDownMarked_ = true;
      MarkAllTimedOut();
    }
    return;
  }
  if (PauseHolds()) return;
  uint8_t tx[kTxBufSize];
  int len = RetryFrame(tx);
  if (len == 0) len = BuildRequest(tx);
  if (len > 0 && IsOpen()) {
    SendFrame(tx, len);
    rxTimeOutTimer_.start();
    if (device_->Gone()) DeviceGone();  // the write found the device gone
  }
}

int TMBm::BuildRequest(uint8_t* buf) {
  for (TWriteSlot& slot : writeQueue_) {
    if (!slot.Pending) continue;
    std::copy(slot.Data.begin(), slot.Data.begin() + slot.Len, buf);
    const int len = slot.Len;
    slot.Pending = false;
    slot.Data.fill(0);
    if (pendingWrites_ > 0) --pendingWrites_;
    return len;
  }

  // Only groups of a read function are polled: a "read" built for any other code (a table loaded
  // from a file may hold one) would go out as a write or diagnostic request on every visit.
  const int groups = static_cast<int>(pollTable_.size());
  size_t total = 0;
  for (const TPollGroup& g : pollTable_)
    if (IsReadFunction(g.FC)) total += g.Items.size();
  if (total == 0) return 0;

  int g = (scanGroup_ >= 0 && scanGroup_ < groups) ? scanGroup_ : 0;
  int s = (g == scanGroup_ && scanItem_ >= 0) ? scanItem_ : 0;
  bool found = false;
  for (size_t looked = 0; looked < total;) {
    if (s >= static_cast<int>(pollTable_[g].Items.size()) || !IsReadFunction(pollTable_[g].FC)) {
      g = (g + 1) % groups;
      s = 0;
      continue;
    }
    if (pollTable_[g].Items[s].Enabled) {
      found = true;
      break;
    }
    ++s;
    ++looked;
  }
  if (!found) return 0;

  const TPollGroup& group = pollTable_[g];
  const uint32_t start = group.Items[s].Addr & 0xFFFF;
  const uint32_t file = group.Items[s].Addr >> 16;
  const int quantity = RunLength(group, size_t(s));
  scanGroup_ = g;
  scanItem_ = s + quantity;

  uint8_t bin[16];
  const int n = BuildPollRequest(bin, group.ID, group.FC, file << 16 | start,
                                 static_cast<uint16_t>(quantity));
  return backend_->encode(0, bin, n, buf, kTxBufSize);
}

int TMBm::RequestsPerCycle() const {
  if (requestsPerCycle_ < 0) {
    int n = 0;
    for (const TPollGroup& g : pollTable_) {
      if (!IsReadFunction(g.FC)) continue;
      for (size_t s = 0; s < g.Items.size();) {
        if (!g.Items[s].Enabled) {
          ++s;
          continue;
        }
        ++n;
        s += size_t(RunLength(g, s));
      }
    }
    requestsPerCycle_ = n;
  }
  return requestsPerCycle_ + pendingWrites_;
}

// `buf` is a request framed for the wire (a poll or a queued write). What goes out is its binary
// form framed again as this send's transaction; bytes with no binary form go out as they are, and
// only their timeout ends the wait.
void TMBm::SendFrame(const uint8_t* buf, int len) {
  // What is waiting in the input now was sent before this request and can never be its reply;
  // a stream cut by length keeps it, being perhaps the start of a frame.
  if (!backend_->cutByLength) {
    device_->DiscardInput();
    rxCount_ = 0;
  }
  guard_ = false;
  busy_ = true;
  // The binary form is what the reply is checked against and what the timeout marks.
  lastRequestLen_ =
      static_cast<uint16_t>(backend_->requestOf(buf, len, lastRequest_.data(), kLastRequestSize));
  ++lastTid_;
  uint8_t tx[kTxBufSize];
  const int n = backend_->encode(lastTid_, lastRequest_.data(), lastRequestLen_, tx, kTxBufSize);
  if (n > 0) {
    buf = tx;
    len = n;
  }
  RememberSent();
  cntSendBytes_ += static_cast<uint32_t>(len);
  ++cntSendFrames_;
  device_->Write(buf, len);
  ExpectEcho(buf, len);
  AppendLog("[T] ", buf, len);
  watch_.Sent({buf, size_t(len)}, {lastRequest_.data(), lastRequestLen_});
  const bool heard = Heard(&TMBm::frameSent);
  if (!heard && !trafficSink_) return;
  const QByteArray wire(reinterpret_cast<const char*>(buf), len);
  AddTraffic(TrafficKind::kSent, wire, QByteArray(), -1);
  if (heard) emit frameSent(wire);
}

void TMBm::RxTimeOutTick() {
  if (!busy_) {
    rxTimeOutTimer_.stop();
    return;
  }
  busy_ = false;
  StartGuard();
  if (RetryLater()) {  // sent again once the guard lets it; its items keep their status till then
    rxTimeOutTimer_.stop();
    ResumeScan();
    return;
  }
  const std::span<const uint8_t> req(lastRequest_.data(), lastRequestLen_);
  watch_.TimedOut(req);
  if (trafficSink_)
    AddTraffic(TrafficKind::kTimeout, QByteArray(),
               QByteArray(reinterpret_cast<const char*>(req.data()), qsizetype(req.size())), -1);
  uint32_t addr = 0;
  uint16_t quantity = 0;
  if (ReadRequestRange(req, addr, quantity)) {
    const std::vector<uint16_t> zeros(quantity, 0);
    StoreRange(req[0], req[1], addr, quantity, zeros.data(), stTimeOut);
  }
  rxTimeOutTimer_.stop();
  ResumeScan();  // at once where no guard holds the line (Modbus TCP)
}

}  // namespace vx
