// The request cycle of TMBm: scan tick -> BuildRequest -> SendFrame; receive ticks collect a
// reply until a tick finds the line silent; DealFrame checks and stores it; the response timeout
// marks a request's items when no reply came. One request is outstanding at a time (Busy).
#include <algorithm>

#include "engine/frame_codec.h"
#include "engine/mbm.h"

namespace vx {
namespace {

int ReadLimit(uint8_t fc) {
  switch (fc) {
    case 1:
    case 2:
      return kMaxReadCoils;
    case 20:
      return kMaxReadFileRecords;
    default:
      return kMaxReadRegisters;
  }
}

bool IsReadRequest(uint8_t fc) { return (fc >= 1 && fc <= 4) || fc == 20; }

}  // namespace

QString TMBm::LogPrefix(const char* dir) const {
  return FromDateTime(Now()).toString(QStringLiteral("[hh:mm:ss.zzz]")) + QLatin1Char('[') +
         serialPort_ + QLatin1Char(']') + QLatin1String(dir);
}

QString TMBm::FrameText(const uint8_t* bytes, int n) const {
  QString text;
  if (protocolType_ == mtRTU) {
    text =
        QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), n).toHex().toUpper());
  } else {
    text.reserve(n);
    for (int i = 0; i < n; ++i)
      if (bytes[i] != '\r' && bytes[i] != '\n')
        text.append(QLatin1Char(static_cast<char>(bytes[i])));
  }
  return text;
}

void TMBm::AppendLog(const QString& line) {
  if (logLines_) logLines_->AddLine(line);
}

void TMBm::InjectReceived(const uint8_t* data, int n) {
  const int room = kRxBufSize - rxCount_;
  const int take = std::min(n, room);  // bytes beyond the buffer are dropped
  std::copy(data, data + take, rxBuf_.begin() + rxCount_);
  rxCount_ = static_cast<uint16_t>(rxCount_ + take);
}

void TMBm::RxTick() {
  uint8_t buf[kRxReadChunk];
  const int n = device_->Read(buf, kRxReadChunk);
  if (n > 0) {
    InjectReceived(buf, n);
    return;
  }
  // A silent tick ends the reply. One to three bytes are too short for any frame: they stay and
  // precede whatever arrives next.
  if (rxCount_ > 3) {
    rxDealTimer_.start();
    DealFrame();
  }
}

void TMBm::DealFrame() {
  rxDealTimer_.stop();
  cntRecvBytes_ += rxCount_;
  const int len = DecodeFrame(protocolType_, rxBuf_.data(), rxCount_, frame_.data(), kRxBufSize);
  frameLen_ = static_cast<uint16_t>(len > 0 ? len : 0);
  if (logLines_) AppendLog(LogPrefix("[R] ") + FrameText(rxBuf_.data(), rxCount_));
  const QByteArray raw(reinterpret_cast<const char*>(rxBuf_.data()), rxCount_);
  rxCount_ = 0;
  const bool valid = frameLen_ > 0 && CheckFrame(protocolType_, frame_.data(), frameLen_);
  // A checked frame that does not answer the last request (a late reply to an earlier one, another
  // slave's frame) is treated like a frame that fails its check: logged and counted in bytes only.
  if (valid && ProcessReply()) ++cntRecvFrames_;
  frameLen_ = 0;
  busy_ = false;
  emit blockProcessed(raw, valid);
}

bool TMBm::ProcessReply() {
  const int payloadLen = PayloadLength(protocolType_, frameLen_);
  if (payloadLen < 2) return false;
  const ReplyStore r =
      InterpretReply(std::span<const uint8_t>(frame_.data(), payloadLen),
                     std::span<const uint8_t>(lastRequest_.data(), lastRequestLen_));
  if (!r.answers) return false;
  if (!r.store) return true;  // a write acknowledged: nothing to store
  std::vector<uint16_t> values(r.count, 0);
  if (r.status != stOk) {
    // Stored under the exception's own code: it reaches the request's group but leaves no sample
    // in the history, which holds values the slave actually reported.
    StoreRange(r.id, static_cast<uint8_t>(r.fc | 0x80), r.addr, r.count, values.data(), r.status);
    return true;
  }
  const uint16_t got = static_cast<uint16_t>(std::min<size_t>(r.values.size(), r.count));
  StoreRange(r.id, r.fc, r.addr, got, r.values.data(), stOk);
  // Addresses the reply carried no value for are never shown as good: they read as not answered.
  if (got < r.count)
    StoreRange(r.id, r.fc, r.addr + got, static_cast<uint16_t>(r.count - got), values.data(),
               stTimeOut);
  return true;
}

void TMBm::ScanTick() {
  if (busy_) return;
  rxTimeOutTimer_.stop();
  uint8_t tx[kTxBufSize];
  const int len = BuildRequest(tx);
  if (len > 0 && IsOpen()) {
    SendFrame(tx, len);
    rxTimeOutTimer_.start();
  }
}

int TMBm::BuildRequest(uint8_t* buf) {
  for (TWriteSlot& slot : writeQueue_) {
    if (!slot.Pending) continue;
    std::copy(slot.Data.begin(), slot.Data.begin() + slot.Len, buf);
    const int len = slot.Len;
    slot.Pending = false;
    slot.Data.fill(0);
    return len;
  }

  // Only groups of a read function are polled: a "read" built for any other code (a table loaded
  // from a file may hold one) would go out as a write or diagnostic request on every visit.
  const int groups = static_cast<int>(pollTable_.size());
  size_t total = 0;
  for (const TPollGroup& g : pollTable_)
    if (IsReadRequest(g.FC)) total += g.Items.size();
  if (total == 0) return 0;

  int g = (scanGroup_ >= 0 && scanGroup_ < groups) ? scanGroup_ : 0;
  int s = (g == scanGroup_ && scanItem_ >= 0) ? scanItem_ : 0;
  bool found = false;
  for (size_t looked = 0; looked < total;) {
    if (s >= static_cast<int>(pollTable_[g].Items.size()) || !IsReadRequest(pollTable_[g].FC)) {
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
  const int limit = ReadLimit(group.FC);
  int quantity = 1;
  int j = s + 1;
  for (; j < static_cast<int>(group.Items.size()) && quantity < limit; ++j) {
    const TPollItem& item = group.Items[j];
    if ((item.Addr & 0xFFFF) != start + quantity || (item.Addr >> 16) != file || !item.Enabled ||
        !item.MultiRd)
      break;
    ++quantity;
  }
  scanGroup_ = g;
  scanItem_ = j;

  uint8_t bin[16];
  const int n =
      group.FC == 20
          ? BuildReadFileRequest(bin, group.ID, static_cast<uint16_t>(file),
                                 static_cast<uint16_t>(start), static_cast<uint16_t>(quantity))
          : BuildReadRequest(bin, group.ID, group.FC, static_cast<uint16_t>(start),
                             static_cast<uint16_t>(quantity));
  return EncodeFrame(protocolType_, bin, n, buf, kTxBufSize);
}

void TMBm::SendFrame(const uint8_t* buf, int len) {
  busy_ = true;
  if (protocolType_ == mtRTU) {
    lastRequestLen_ = static_cast<uint16_t>(std::max(0, std::min(len - 2, kLastRequestSize)));
    std::copy(buf, buf + lastRequestLen_, lastRequest_.begin());
  } else {
    // Binary form of the characters, LRC excluded.
    const int n = DecodeFrame(mtASCII, buf, len, lastRequest_.data(), kLastRequestSize);
    lastRequestLen_ = static_cast<uint16_t>(n > 1 ? n - 1 : 0);
  }
  cntSendBytes_ += static_cast<uint32_t>(len);
  ++cntSendFrames_;
  device_->Write(buf, len);
  if (logLines_) AppendLog(LogPrefix("[T] ") + FrameText(buf, len));
  emit frameSent(QByteArray(reinterpret_cast<const char*>(buf), len));
}

void TMBm::RxTimeOutTick() {
  if (!busy_) {
    rxTimeOutTimer_.stop();
    return;
  }
  busy_ = false;
  const uint8_t* req = lastRequest_.data();
  if (lastRequestLen_ >= 6 && IsReadRequest(req[1])) {
    const uint8_t fc = req[1];
    uint32_t addr;
    uint16_t quantity;
    if (fc == 20 && lastRequestLen_ >= 10) {
      addr = static_cast<uint32_t>(req[4] << 8 | req[5]) << 16 | (req[6] << 8 | req[7]);
      quantity = static_cast<uint16_t>(req[8] << 8 | req[9]);
    } else {
      addr = static_cast<uint32_t>(req[2] << 8 | req[3]);
      quantity = static_cast<uint16_t>(req[4] << 8 | req[5]);
    }
    const std::vector<uint16_t> zeros(quantity, 0);
    StoreRange(req[0], fc, addr, quantity, zeros.data(), stTimeOut);
  }
  rxTimeOutTimer_.stop();
}

}  // namespace vx
