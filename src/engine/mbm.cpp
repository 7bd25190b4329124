// TMBm construction, poll table, history rings, write queue and serial settings.
// The request cycle itself is in mbm_cycle.cpp.
#include "engine/mbm.h"

#include <algorithm>

#include "engine/frame_codec.h"
#include "engine/port_device.h"
#include "engine/transport_backend.h"

namespace vx {

TMBm::TMBm(std::unique_ptr<SerialDevice> device)
    : TMBm(std::make_unique<PortDevice>(DeviceMaker(), std::move(device))) {}

TMBm::TMBm(DeviceMaker make) : TMBm(std::make_unique<PortDevice>(std::move(make))) {}

TMBm::TMBm(std::unique_ptr<PortDevice> device)
    : device_(std::move(device)), backend_(&BackendFor(protocolType_)) {
  // A reply on a stream is complete when its length is there: it is dealt with on arrival.
  device_->SetReadyHandler([this] {
    if (backend_->stream) NetReadable();
  });
  device_->SetLinkHandler([this](bool up) { LinkChanged(up); });
  // Timer events arrive on the thread that owns the engine: the GUI thread.
  rxTimer_.setInterval(29);
  rxDealTimer_.setInterval(10);
  scanTimer_.setInterval(10);
  rxTimeOutTimer_.setInterval(3000);
  for (QTimer* t : {&rxTimer_, &rxDealTimer_, &scanTimer_, &rxTimeOutTimer_})
    t->setTimerType(Qt::PreciseTimer);
  connect(&rxTimer_, &QTimer::timeout, this, &TMBm::RxTick);
  connect(&rxDealTimer_, &QTimer::timeout, this, &TMBm::DealFrame);
  connect(&scanTimer_, &QTimer::timeout, this, &TMBm::ScanTick);
  connect(&rxTimeOutTimer_, &QTimer::timeout, this, &TMBm::RxTimeOutTick);
  // A coarse timer: waiting for a device costs one open attempt every two seconds and nothing else.
  reconnectTimer_.setInterval(kReconnectInterval);
  reconnectTimer_.setTimerType(Qt::CoarseTimer);
  connect(&reconnectTimer_, &QTimer::timeout, this, &TMBm::ReconnectTick);
  silenceTimer_.setSingleShot(true);
  silenceTimer_.setTimerType(Qt::PreciseTimer);
  connect(&silenceTimer_, &QTimer::timeout, this, &TMBm::FastSilence);
  pauseTimer_.setSingleShot(true);
  pauseTimer_.setTimerType(Qt::PreciseTimer);
  connect(&pauseTimer_, &QTimer::timeout, this, [this] {
    if (poll_ && IsOpen()) ScanTick();
  });
}

TMBm::~TMBm() {
  for (QTimer* t : {&rxTimer_, &rxDealTimer_, &scanTimer_, &rxTimeOutTimer_, &reconnectTimer_})
    t->stop();
  rxNotifier_.reset();  // before its descriptor closes
  silenceTimer_.stop();
  pauseTimer_.stop();
  device_->Close();
}

// ---- Lookups ---------------------------------------------------------------------------------

int TMBm::FindGroup(uint8_t ID, uint8_t FC) const {
  for (size_t i = 0; i < pollTable_.size(); ++i)
    if (pollTable_[i].ID == ID && pollTable_[i].FC == FC) return static_cast<int>(i);
  return -1;
}

int TMBm::FindItem(const TPollGroup& g, uint32_t Addr) const {
  auto it = std::lower_bound(g.Items.begin(), g.Items.end(), Addr,
                             [](const TPollItem& item, uint32_t a) { return item.Addr < a; });
  return (it != g.Items.end() && it->Addr == Addr) ? static_cast<int>(it - g.Items.begin()) : -1;
}

int TMBm::FindRing(uint8_t ID, uint8_t FC, uint32_t Addr) const {
  // Rings are usually created in address order and a reply stores consecutive addresses, so the
  // search starts just after the ring found last and wraps around.
  const size_t n = historyTable_.size();
  for (size_t k = 0; k < n; ++k) {
    const size_t i = (ringHint_ + k) % n;
    const THistoryRing& r = historyTable_[i];
    if (r.ID == ID && r.FC == FC && r.Addr == Addr) {
      ringHint_ = i + 1;
      return static_cast<int>(i);
    }
  }
  return -1;
}

// ---- Poll table ------------------------------------------------------------------------------

void TMBm::AddItems(uint8_t ID, uint8_t FC, uint32_t Addr, uint16_t Count, bool MultiRd,
                    bool MultiWr, const QString& NickName, bool Enabled) {
  int gi = FindGroup(ID, FC);
  if (gi < 0) {
    auto pos = std::find_if(pollTable_.begin(), pollTable_.end(), [&](const TPollGroup& g) {
      return g.ID > ID || (g.ID == ID && g.FC > FC);
    });
    TPollGroup g;
    g.ID = ID;
    g.FC = FC;
    const auto inserted = pollTable_.insert(pos, g);
    gi = static_cast<int>(inserted - pollTable_.begin());
    // Keep the scan on the group it was at.
    if (gi <= scanGroup_ && pollTable_.size() > 1) ++scanGroup_;
  }
  TPollGroup& g = pollTable_[gi];
  for (uint32_t k = 0; k < Count; ++k) {
    const uint32_t a = Addr + k;
    TPollItem item;
    item.Addr = a;
    item.NickName = NickName;
    item.MultiRd = MultiRd;
    item.MultiWr = MultiWr;
    item.Enabled = Enabled;
    auto it = std::lower_bound(g.Items.begin(), g.Items.end(), a,
                               [](const TPollItem& i, uint32_t v) { return i.Addr < v; });
    if (it != g.Items.end() && it->Addr == a) {
      *it = item;
    } else {
      const int idx = static_cast<int>(it - g.Items.begin());
      g.Items.insert(it, item);
      if (gi == scanGroup_ && idx < scanItem_) ++scanItem_;
    }
    CreateHistory(ID, FC, a, Enabled);
  }
  requestsPerCycle_ = -1;
}

void TMBm::RemoveItems(uint8_t ID, uint8_t FC, uint32_t Addr, uint16_t Count) {
  scanGroup_ = 0;
  scanItem_ = 0;
  requestsPerCycle_ = -1;
  const int gi = FindGroup(ID, FC);
  if (gi < 0) return;
  std::vector<TPollItem>& items = pollTable_[gi].Items;
  for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i) {
    // Distance from Addr in 32-bit arithmetic, as AddItems counts: a range that wrapped past the
    // last address when it was added is removed whole by the same arguments.
    if (items[i].Addr - Addr < Count) {
      const int ri = FindRing(ID, FC, items[i].Addr);
      if (ri >= 0) historyTable_.erase(historyTable_.begin() + ri);
      items.erase(items.begin() + i);
    }
  }
}

bool TMBm::ItemExists(uint8_t ID, uint8_t FC, uint32_t Addr) const {
  const int gi = FindGroup(ID, FC);
  return gi >= 0 && FindItem(pollTable_[gi], Addr) >= 0;
}

bool TMBm::GetItem(uint8_t ID, uint8_t FC, uint32_t Addr, uint16_t& Value, uint32_t& Status,
                   TDateTime& Time) const {
  return GetItem(ID, FC, Addr, Value, Status, Time, Now());
}

bool TMBm::GetItem(uint8_t ID, uint8_t FC, uint32_t Addr, uint16_t& Value, uint32_t& Status,
                   TDateTime& Time, TDateTime now) const {
  const int gi = FindGroup(ID, FC);
  if (gi < 0 || pollTable_[gi].Items.empty()) return true;
  Time = now;
  const int ii = FindItem(pollTable_[gi], Addr);
  if (ii < 0) return true;
  const TPollItem& item = pollTable_[gi].Items[ii];
  Value = item.Value;
  Status = item.Status;
  Time = std::min(now, item.UpdateTime);
  if (Status >= stOk && (now - item.UpdateTime) * kMsPerDay > FreshnessBoundMs()) Status = stTimeOut;
  return false;
}

bool TMBm::GetItemFlags(uint8_t ID, uint8_t FC, uint32_t Addr, bool& MultiRd, bool& MultiWr) const {
  const int gi = FindGroup(ID, FC);
  if (gi < 0) return true;
  const int ii = FindItem(pollTable_[gi], Addr);
  if (ii < 0) return true;
  MultiRd = pollTable_[gi].Items[ii].MultiRd;
  MultiWr = pollTable_[gi].Items[ii].MultiWr;
  return false;
}

void TMBm::StoreItem(uint8_t ID, uint8_t FC, uint32_t Addr, uint16_t Value, uint32_t Status) {
  StoreAt(ID, FC, Addr, Value, Status, Now());
}

// The group an answer of function FC reaches: the read's own, also for its exception (FC + 128).
TPollGroup* TMBm::GroupFor(uint8_t ID, uint8_t FC) {
  for (TPollGroup& g : pollTable_)
    if (g.ID == ID && (g.FC == FC || g.FC + 128 == FC)) return &g;
  return nullptr;
}

void TMBm::StoreInto(TPollItem& item, uint8_t ID, uint8_t FC, uint16_t Value, uint32_t Status,
                     TDateTime now) {
  PushHistory(ID, FC, item.Addr, item.Value, now);
  item.Value = Value;
  item.UpdateTime = now;
  item.Status = Status;
}

// One reply stores many items: the clock is read once for all of them.
void TMBm::StoreAt(uint8_t ID, uint8_t FC, uint32_t Addr, uint16_t Value, uint32_t Status,
                   TDateTime now) {
  TPollGroup* group = GroupFor(ID, FC);
  if (!group) return;
  const int ii = FindItem(*group, Addr);
  if (ii >= 0) StoreInto(group->Items[size_t(ii)], ID, FC, Value, Status, now);
}

void TMBm::StoreRange(uint8_t ID, uint8_t FC, uint32_t Addr, uint16_t Count, const uint16_t* Values,
                      uint32_t Status) {
  const TDateTime now = Now();
  TPollGroup* group = GroupFor(ID, FC);
  if (!group) return;
  std::vector<TPollItem>& items = group->Items;
  // A reply covers consecutive addresses, which are consecutive items as a rule: each is looked
  // for just after the one before it, and searched for only where there is a gap.
  int ii = -1;
  for (uint32_t k = 0; k < Count; ++k) {
    const uint32_t a = Addr + k;
    if (ii >= 0 && size_t(ii) + 1 < items.size() && items[size_t(ii) + 1].Addr == a)
      ++ii;
    else
      ii = FindItem(*group, a);
    if (ii >= 0) StoreInto(items[size_t(ii)], ID, FC, Values[k], Status, now);
  }
}

// ---- History ---------------------------------------------------------------------------------

void TMBm::CreateHistory(uint8_t ID, uint8_t FC, uint32_t Addr, bool Enabled) {
  const int ri = FindRing(ID, FC, Addr);
  if (ri >= 0) {
    THistoryRing& r = historyTable_[ri];
    r.Enabled = Enabled;
    std::fill(r.Samples.begin(), r.Samples.end(), THistorySample{});
    r.Head = 0;
    return;
  }
  THistoryRing r;
  r.ID = ID;
  r.FC = FC;
  r.Addr = Addr;
  r.Enabled = Enabled;
  r.Samples.assign(historyRecSize_, THistorySample{});
  historyTable_.push_back(std::move(r));
}

void TMBm::PushHistory(uint8_t ID, uint8_t FC, uint32_t Addr, uint16_t Value, TDateTime now) {
  const int ri = FindRing(ID, FC, Addr);
  if (ri < 0) return;
  THistoryRing& r = historyTable_[ri];
  if (!r.Enabled || r.Samples.empty()) return;
  r.Samples[r.Head] = {Value, now};
  r.Head = (r.Head + 1) % static_cast<int32_t>(r.Samples.size());
}

void TMBm::ReadRing(uint8_t ID, uint8_t FC, uint32_t Addr, uint64_t* Out) const {
  const int n = historyRecSize_;
  std::fill(Out, Out + n, 0);
  const int ri = FindRing(ID, FC, Addr);
  if (ri < 0) return;
  const THistoryRing& r = historyTable_[ri];
  const int len = static_cast<int>(r.Samples.size());
  for (int j = 0; j < std::min(n, len); ++j)
    Out[j] = r.Samples[((r.Head - 1 - j) % len + len) % len].Value;
}

void TMBm::ReadHistoryTimes(uint8_t ID, uint8_t FC, uint32_t Addr, TDateTime* Times) const {
  const int n = historyRecSize_;
  std::fill(Times, Times + n, TDateTime(0));
  const int ri = FindRing(ID, FC, Addr);
  if (ri < 0) return;
  const THistoryRing& r = historyTable_[ri];
  const int len = static_cast<int>(r.Samples.size());
  for (int j = 0; j < std::min(n, len); ++j)
    Times[j] = r.Samples[((r.Head - 1 - j) % len + len) % len].Time;
}

void TMBm::ReadHistory16(uint8_t ID, uint8_t FC, uint32_t Addr, uint64_t* Values) const {
  ReadRing(ID, FC, Addr, Values);
}

void TMBm::ReadHistory32(uint8_t ID, uint8_t FC, uint32_t Addr, uint64_t* Values) const {
  std::vector<uint64_t> hi(historyRecSize_);
  ReadRing(ID, FC, Addr, Values);
  ReadRing(ID, FC, Addr + 1, hi.data());
  for (int i = 0; i < historyRecSize_; ++i) Values[i] |= hi[i] << 16;
}

void TMBm::ReadHistory64(uint8_t ID, uint8_t FC, uint32_t Addr, uint64_t* Values) const {
  std::vector<uint64_t> part(historyRecSize_);
  ReadRing(ID, FC, Addr, Values);
  for (uint32_t k = 1; k < 4; ++k) {
    ReadRing(ID, FC, Addr + k, part.data());
    for (int i = 0; i < historyRecSize_; ++i) Values[i] |= part[i] << (16 * k);
  }
}

void TMBm::SetHistoryRecSize(uint16_t N) {
  if (N == historyRecSize_) return;
  historyRecSize_ = N;
  for (THistoryRing& r : historyTable_) {
    r.Samples.assign(N, THistorySample{});
    r.Head = 0;
  }
}

void TMBm::ClearCounters() {
  cntSendBytes_ = cntSendFrames_ = cntRecvBytes_ = cntRecvFrames_ = 0;
  cntRetries_ = cntEchoes_ = 0;
  watch_.Clear();
}

// ---- Write queue -----------------------------------------------------------------------------

bool TMBm::QueueFrame(const uint8_t* bin, int n) {
  // A closed port sends nothing: a write queued there would be reported as done and never go out.
  // Nor does a network port whose connection is down: the write fails now, and never goes out
  // later, when nobody waits for it any more.
  if (!IsOpen() || !LinkReady()) return true;
  for (TWriteSlot& slot : writeQueue_) {
    if (slot.Pending) continue;
    const int len = backend_->encode(0, bin, n, slot.Data.data(), kWriteSlotSize);
    if (len == 0) return true;
    slot.Len = static_cast<uint16_t>(len);
    slot.Pending = true;
    ++pendingWrites_;
    requestsPerCycle_ = -1;
    ResumeScan();
    return false;
  }
  return true;
}

void TMBm::DropQueuedWrites() {
  for (TWriteSlot& slot : writeQueue_) slot = TWriteSlot{};
  pendingWrites_ = 0;
  requestsPerCycle_ = -1;
}

void TMBm::MarkAllTimedOut() {
  const TDateTime now = Now();
  for (TPollGroup& g : pollTable_)
    for (TPollItem& item : g.Items) {
      item.Value = 0;
      item.Status = stTimeOut;
      item.UpdateTime = now;
    }
}

namespace {
// A write whose addresses would run past 0xFFFF (record 0xFFFF for files) is refused whole: split
// into single requests, its tail would wrap to address 0 and change registers nobody addressed.
bool RunsPastLastAddress(uint32_t Addr, uint16_t Count) {
  return (Addr & 0xFFFF) + static_cast<uint32_t>(Count) > 0x10000;
}
}  // namespace

// Values per request for a multi-write: the function's limit, lowered so the framed request still
// fits one write slot (ASCII doubles every byte).
int TMBm::WriteChunk(const FunctionCodeRow& row) const {
  int q = row.maxWrite;
  while (q > 1 && backend_->wireLength(RequestBytes(row, q)) > kWriteSlotSize) --q;
  return q;
}

bool TMBm::WriteRequest(uint8_t ID, uint8_t FC, uint32_t Addr, uint16_t Count,
                        const uint16_t* Values, bool MultiWr) {
  const FunctionCodeRow* row = FindFunctionCode(FC);
  if (!row || row->access != FcAccess::kWrite || RunsPastLastAddress(Addr, Count)) return true;
  const int chunk = MultiWr ? WriteChunk(*row) : 1;
  uint8_t bin[kWriteSlotSize];
  for (int k = 0; k < Count; k += chunk) {
    const int q = std::min(chunk, Count - k);
    // Within the file of a file record: the record alone counts on, as checked above.
    const RequestFields f{.addr = Addr + uint32_t(k), .values = {Values + k, size_t(q)}};
    const int n = vx::BuildRequest(bin, ID, FC, f);
    if (QueueFrame(bin, n)) return true;
  }
  return false;
}

bool TMBm::Transact(uint8_t ID, uint8_t FC, std::span<const uint8_t> Data) {
  const FunctionCodeRow* row = FindFunctionCode(FC);
  if (!row || row->access == FcAccess::kNotServed || Data.size() > size_t(kMaxPduSize - 1))
    return true;
  uint8_t bin[1 + kMaxPduSize];
  bin[0] = ID;
  bin[1] = FC;
  std::copy(Data.begin(), Data.end(), bin + 2);
  const int n = 2 + static_cast<int>(Data.size());
  // A request its own rule does not size would be cut wrongly by the slave, and its answer could
  // never be matched.
  if (FrameLength(row->request, {bin, size_t(n)}) != n) return true;
  return QueueFrame(bin, n);
}

bool TMBm::WriteCoil(uint8_t ID, uint32_t Addr, uint16_t Count, const uint8_t* Values) {
  const std::vector<uint16_t> bits(Values, Values + Count);
  return WriteRequest(ID, 0x05, Addr, Count, bits.data(), false);
}

bool TMBm::WriteCoils(uint8_t ID, uint32_t Addr, uint16_t Count, const uint8_t* Values,
                      bool MultiWr) {
  const std::vector<uint16_t> bits(Values, Values + Count);
  return WriteRequest(ID, 0x0F, Addr, Count, bits.data(), MultiWr);
}

bool TMBm::WriteRegister(uint8_t ID, uint32_t Addr, uint16_t Count, const uint16_t* Values) {
  return WriteRequest(ID, 0x06, Addr, Count, Values, false);
}

bool TMBm::WriteRegisters(uint8_t ID, uint32_t Addr, uint16_t Count, const uint16_t* Values,
                          bool MultiWr) {
  return WriteRequest(ID, 0x10, Addr, Count, Values, MultiWr);
}

bool TMBm::WriteFileRecord(uint8_t ID, uint32_t Addr, uint16_t Count, const uint16_t* Values,
                           bool MultiWr) {
  return WriteRequest(ID, 0x15, Addr, Count, Values, MultiWr);
}

// ---- Serial line -----------------------------------------------------------------------------

bool TMBm::OpenPort() {
  settings_.network = backend_->stream;
  if (device_->Open(serialPort_, settings_)) return true;
  linkDownSince_ = Now();
  linkDownMarked_ = false;
  reconnectTimer_.stop();
  rxTimer_.start();
  StartFastRead();
  LineOpened();
  return false;
}

void TMBm::ClosePort() {
  StopFastRead();
  if (IsOpen()) device_->Close();
  rxTimer_.stop();
  SetPoll(false);  // opens the device again, with the settings it has now
  // Whether or not that worked, polling is off; a caller switches it on again.
  poll_ = false;
  scanTimer_.stop();
  if (!IsOpen()) StopClosedPort();
}

void TMBm::StopClosedPort() {
  rxTimeOutTimer_.stop();
  rxDealTimer_.stop();
  busy_ = false;
  guard_ = false;
  rxCount_ = 0;
  DropQueuedWrites();
  // The last values came from a line that is gone: rows show that nothing answers any more.
  MarkAllTimedOut();
}

bool TMBm::LinkReady() const { return device_->Ready(); }
QString TMBm::LinkError() const { return device_->LastError(); }

// A network port's connection came up or went down. Down: its values are no longer what the
// device says, at once; the request outstanding and the writes waiting are lost with it. Up:
// whatever arrives before the first request is nobody's answer.
void TMBm::LinkChanged(bool up) {
  rxTimeOutTimer_.stop();
  silenceTimer_.stop();
  busy_ = false;
  guard_ = false;
  rxCount_ = 0;
  if (up) {
    LineOpened();  // a gateway's open delay counts from its connection
    device_->DiscardInput();
    AppendNote(QStringLiteral("连接已建立"));
    ResumeScan();
    return;
  }
  DropQueuedWrites();
  MarkAllTimedOut();
  linkDownSince_ = Now();
  linkDownMarked_ = true;
  AppendNote(QStringLiteral("连接已断开，正在重新连接"));
}

void TMBm::SetPoll(bool v) {
  if (!v && reconnectTimer_.isActive()) {
    reconnectTimer_.stop();
    poll_ = false;
  }
  if (!IsOpen() && OpenPort()) return;
  rxCount_ = 0;
  poll_ = v;
  if (v)
    scanTimer_.start();
  else
    scanTimer_.stop();
}

// The device went away under the open port (an adapter pulled out, the other side of a pseudo
// terminal closed). The port closes as one whose device would not open again; a polling port keeps
// its Poll and looks for the same name every ReconnectInterval, with the settings it has then.
void TMBm::DeviceGone() {
  StopFastRead();
  device_->Close();
  rxTimer_.stop();
  scanTimer_.stop();
  StopClosedPort();
  if (!poll_) {
    AppendNote(QStringLiteral("设备已断开"));
    return;
  }
  reconnectTimer_.start();
  AppendNote(QStringLiteral("设备已断开，每 %1 秒尝试重新打开")
                 .arg(QString::number(reconnectTimer_.interval() / 1000.0)));
}

void TMBm::ReconnectTick() {
  if (OpenPort()) return;  // not back yet; failed attempts are not logged, one line said it all
  AppendNote(QStringLiteral("设备已重新打开，继续轮询"));
  SetPoll(true);
}

void TMBm::ReopenIfOpen() {
  if (!IsOpen()) return;
  // ClosePort ends with SetPoll(false), which opens a closed port again with the new settings; a
  // device that refuses leaves the port closed.
  ClosePort();
}

void TMBm::SetType(TMbType t) {
  protocolType_ = t;
  backend_ = &BackendFor(t);
}

void TMBm::SetProtocolType(TMbType t) {
  const bool transportChanges = BackendFor(t).stream != backend_->stream;
  SetType(t);
  if (transportChanges) ReopenIfOpen();
}

const TcpDevice* TMBm::Tcp() const { return device_->Tcp(); }

void TMBm::SetSerialPort(const QString& v) {
  serialPort_ = v;
  ReopenIfOpen();
}
void TMBm::SetSerialSpeed(uint32_t v) {
  settings_.speed = v;
  ReopenIfOpen();
}
void TMBm::SetSerialBits(uint8_t v) {
  settings_.bits = v;
  ReopenIfOpen();
}
void TMBm::SetSerialParity(uint8_t v) {
  settings_.parity = v;
  ReopenIfOpen();
}
void TMBm::SetSerialStops(uint8_t v) {
  settings_.stops = v;
  ReopenIfOpen();
}

// One change of settings, one reopen: a network port reconnects once, not once per field.
bool TMBm::SetLine(const QString& port, const LineSettings& s, TMbType type) {
  const bool same = port == serialPort_ && s.speed == settings_.speed && s.bits == settings_.bits &&
                    s.parity == settings_.parity && s.stops == settings_.stops &&
                    type == protocolType_;
  serialPort_ = port;
  settings_.speed = s.speed;
  settings_.bits = s.bits;
  settings_.parity = s.parity;
  settings_.stops = s.stops;
  SetType(type);
  if (same || !IsOpen()) return false;
  ReopenIfOpen();
  return !IsOpen();
}

}  // namespace vx
