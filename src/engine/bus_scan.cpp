// The bus scan's state machine, top to bottom: open a setting, probe each ID (holding register,
// then input register after an exception), read and examine what comes back, time out, retry once
// after a spoiled answer, ask a slave found who it is when the plan says so, move on.
#include "engine/bus_scan.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <cmath>

#include "engine/device_query.h"
#include "engine/frame_codec.h"
#include "engine/function_codes.h"
#include "engine/line_timing.h"
#include "engine/transport_backend.h"

namespace vx {
namespace {

// What a slave may take to start its answer plus what a USB adapter may hold it back (an FTDI
// chip's latency timer is 16 ms): added to the characters' own time on the line.
constexpr double kTurnRoundMs = 25;
// Bytes of a one-register read request and of its answer, slave ID through last data byte.
constexpr int kProbeRequestBytes = 6;
constexpr int kProbeReplyBytes = 5;
// Bytes read from the device per turn of the event loop.
constexpr int kReadChunk = 512;

}  // namespace

BusScan::BusScan(std::unique_ptr<SerialDevice> device, QObject* parent)
    : QObject(parent), device_(std::move(device)) {
  qRegisterMetaType<ScanSlave>();
  timeout_.setSingleShot(true);
  timeout_.setTimerType(Qt::PreciseTimer);
  connect(&timeout_, &QTimer::timeout, this, &BusScan::TimedOut);
  readTick_.setInterval(2);
  readTick_.setTimerType(Qt::PreciseTimer);
  connect(&readTick_, &QTimer::timeout, this, &BusScan::Readable);
  connectWait_.setSingleShot(true);
  connect(&connectWait_, &QTimer::timeout, this, [this] {
    const QString why = device_->LastError();
    Finish("cannot connect to " + plan_.device + ": " +
           (why.isEmpty() ? QStringLiteral("no connection within the time allowed") : why));
  });
  device_->SetReadyHandler([this] {
    if (running_ && !connectWait_.isActive()) Readable();
  });
  device_->SetLinkHandler([this](bool up) {
    if (up && running_ && connectWait_.isActive()) Connected();
  });
}

BusScan::~BusScan() {
  StopReading();
  device_->Close();
}

std::vector<ScanSetting> BusScan::Sweep(const ScanPlan& plan) {
  std::vector<ScanSetting> out;
  if (IsNetworkType(plan.type)) {
    ScanSetting s;
    s.type = plan.type;
    s.line.network = true;
    out.push_back(s);
    return out;
  }
  for (uint32_t baud : plan.bauds)
    for (uint8_t parity : plan.parities)
      for (uint8_t stops : plan.stops) {
        ScanSetting s;
        s.type = plan.type;
        s.line.speed = baud;
        s.line.parity = parity;
        s.line.stops = stops;
        out.push_back(s);
      }
  return out;
}

int BusScan::ProbeTimeoutMs(const ScanSetting& s) {
  if (IsNetworkType(s.type)) return kNetworkProbeTimeoutMs;
  const uint32_t rate = EffectiveRate(s.line.speed);
  const int chars = WireLength(s.type, kProbeRequestBytes) + WireLength(s.type, kProbeReplyBytes);
  const double us = chars * CharTimeUs(rate) + 2 * FrameSilenceUs(rate);
  return std::min(kMaxProbeTimeoutMs, int(std::ceil(us / 1000 + kTurnRoundMs)));
}

void BusScan::Start(const ScanPlan& plan) {
  Stop();
  plan_ = plan;
  settings_ = Sweep(plan);
  const int ids = plan.lastId >= plan.firstId ? plan.lastId - plan.firstId + 1 : 0;
  total_ = int(settings_.size()) * ids;
  done_ = 0;
  settingIndex_ = 0;
  error_.clear();
  openFailed_ = false;
  running_ = true;
  if (ids == 0) settings_.clear();
  // The first step runs from the event loop, so the caller's code after Start() sees the scan
  // running and every signal comes after it.
  QTimer::singleShot(0, this, [this, run = ++run_] {
    if (running_ && run == run_) OpenSetting();
  });
}

void BusScan::Stop() {
  if (running_) Finish({});
}

void BusScan::OpenSetting() {
  StopReading();
  device_->Close();
  if (settingIndex_ >= settings_.size()) {
    Finish({});
    return;
  }
  const ScanSetting& s = settings_[settingIndex_];
  backend_ = &BackendFor(s.type);
  timeoutMs_ = plan_.timeoutMs > 0 ? plan_.timeoutMs : ProbeTimeoutMs(s);
  nextId_ = plan_.firstId;
  probe_ = {};
  previous_ = {};
  if (device_->Open(plan_.device, s.line)) {
    const QString why = device_->LastError();
    openFailed_ = true;
    // A message for the screen; the command-line tool installs no translation and prints it as is.
    Finish(QCoreApplication::translate("vx::BusScan", "端口打开异常!Port:") + plan_.device +
           (why.isEmpty() ? "" : " (" + why + ")"));
    return;
  }
  if (!device_->Ready()) {
    connectWait_.start(kConnectTimeoutMs);
    return;
  }
  Connected();
}

void BusScan::Connected() {
  connectWait_.stop();
  StartReading();
  NextId();
}

void BusScan::NextId() {
  if (!running_) return;
  if (nextId_ > plan_.lastId) {
    ++settingIndex_;
    OpenSetting();
    return;
  }
  probe_.id = uint8_t(nextId_++);
  retried_ = false;
  holdingException_.clear();
  Send(3);
}

void BusScan::Send(uint8_t fc) {
  uint8_t bin[16];
  const int n = BuildReadRequest(bin, probe_.id, fc, 0, 1);
  probe_.fc = fc;
  SendRequest(std::vector<uint8_t>(bin, bin + n), timeoutMs_);
}

// Sends `request` (binary form) as the probe now outstanding, awaited for `timeoutMs`.
void BusScan::SendRequest(std::vector<uint8_t> request, int timeoutMs) {
  probe_.tid = ++tid_;
  probe_.request = std::move(request);
  uint8_t wire[2 * kMaxBinaryFrame + 16];  // room for the ASCII form of the longest request
  const int len = backend_->encode(probe_.tid, probe_.request.data(), int(probe_.request.size()),
                                   wire, int(sizeof wire));
  // On a line, what waits at a send came before the request and cannot be its answer; a late
  // answer to the probe before is read (and taken) before the next goes out, in TimedOut.
  if (!backend_->cutByLength) device_->DiscardInput();
  rx_.clear();
  spoiled_ = false;
  ++sends_;
  device_->Write(wire, len);
  probe_.sent.start();
  if (device_->Gone()) {
    Finish(QStringLiteral("the device went away: ") + plan_.device);
    return;
  }
  timeout_.start(timeoutMs);
}

void BusScan::Readable() {
  if (!running_ || !backend_) return;
  uint8_t buf[kReadChunk];
  bool got = false;
  for (;;) {
    const int n = device_->Read(buf, kReadChunk);
    if (n <= 0) break;
    got = true;
    rx_.insert(rx_.end(), buf, buf + n);
    if (n < kReadChunk) break;
  }
  if (!got && device_->Gone()) {
    Finish(QStringLiteral("the device went away: ") + plan_.device);
    return;
  }
  if (got) Examine();
}

// Cuts the received bytes into frames by their length and looks at each: the awaited answer, a
// late answer to the probe before, or something spoiled.
void BusScan::Examine() {
  while (running_ && !rx_.empty()) {
    const int need = backend_->replyLength(rx_.data(), int(rx_.size()));
    if (need < 0) {
      // Bytes that cannot be sized: nothing after them can be found either.
      spoiled_ = true;
      rx_.clear();
      return;
    }
    if (need == 0 || int(rx_.size()) < need) return;  // the rest is still coming
    const std::vector<uint8_t> frame(rx_.begin(), rx_.begin() + need);
    rx_.erase(rx_.begin(), rx_.begin() + need);
    std::vector<uint8_t> payload(size_t(need), 0);
    const int len = backend_->decode(frame.data(), need, payload.data());
    if (len < 2) {
      spoiled_ = true;
      continue;
    }
    payload.resize(size_t(len));
    if (backend_->answers(frame, payload, probe_.tid, probe_.request)) {
      Answered(payload);
      return;
    }
    if (previous_.id != 0 && backend_->answers(frame, payload, previous_.tid, previous_.request)) {
      // The slave before was there but slower than the wait: it is found, the wait grows, and the
      // request now outstanding, which its answer may have run into, goes again.
      emit found(Slave(previous_.id, previous_.fc, payload, previous_.sent.nsecsElapsed() / 1e6));
      previous_ = {};
      timeoutMs_ = std::min(kMaxProbeTimeoutMs, std::max(timeoutMs_, timeoutMs_ * 2));
      const int wait = int(timeout_.interval());
      timeout_.stop();
      if (probe_.fc == 3 || probe_.fc == 4)
        Send(probe_.fc);  // with the wait just grown
      else
        SendRequest(probe_.request, wait);
      return;
    }
    spoiled_ = true;
  }
}

void BusScan::Answered(const std::vector<uint8_t>& payload) {
  timeout_.stop();
  previous_ = {};
  if (probe_.fc == 0x2B || probe_.fc == 0x11) return IdentityAnswered(payload);
  const double ms = probe_.sent.nsecsElapsed() / 1e6;
  const bool exception = payload[1] & 0x80;
  if (probe_.fc == 3 && exception) {
    // There, but without holding register 0: its input register may say more.
    holdingException_ = payload;
    holdingMs_ = ms;
    retried_ = false;
    Send(4);
    return;
  }
  if (probe_.fc == 4 && exception)
    Present(3, holdingException_, holdingMs_);
  else
    Present(probe_.fc, payload, ms);
}

// The slave of the probe is there: reported now, or once it has said who it is.
void BusScan::Present(uint8_t fc, const std::vector<uint8_t>& payload, double ms) {
  present_ = Slave(probe_.id, fc, payload, ms);
  if (!plan_.identity) return Conclude();
  AskIdentity(0x2B);
}

void BusScan::AskIdentity(uint8_t fc) {
  probe_.fc = fc;
  retried_ = false;
  const QByteArray r = fc == 0x2B ? QueryRequest(probe_.id, 0x2B, {.sub = kDeviceIdBasic})
                                  : QueryRequest(probe_.id, 0x11, {});
  // The answer may be as long as a frame gets, not one register: its characters are added.
  const ScanSetting& s = settings_[settingIndex_];
  const int longest = IsNetworkType(s.type)
                          ? 0
                          : int(std::ceil(WireLength(s.type, 1 + kMaxPduSize) *
                                          CharTimeUs(EffectiveRate(s.line.speed)) / 1000));
  SendRequest(std::vector<uint8_t>(r.begin(), r.end()), timeoutMs_ + longest);
}

void BusScan::IdentityAnswered(const std::vector<uint8_t>& payload) {
  if (probe_.fc == 0x2B) {
    if (const auto d = DecodeDeviceIdentification(payload)) {
      QStringList parts;
      for (const DeviceIdObject& o : d->objects)
        if (o.id <= 1) parts << QString::fromUtf8(o.value.data(), qsizetype(o.value.size()));
      present_.identity = parts.join(QLatin1Char(' '));
    }
    if (present_.identity.isEmpty()) return AskIdentity(0x11);
  } else if (const auto id = DecodeServerId(payload)) {
    // The usual layout: the server ID, the run indicator (00 or FF), then text of the device's
    // choosing; only that text names it.
    auto from =
        std::find_if(id->begin(), id->end(), [](uint8_t b) { return b == 0x00 || b == 0xFF; });
    from = from == id->end() ? id->begin() : from + 1;
    QString text;
    for (auto b = from; b != id->end(); ++b)
      if (*b >= 0x20 && *b < 0x7F) text += QChar(*b);
    present_.identity = text.trimmed();
  }
  Conclude();
}

void BusScan::Conclude() {
  emit found(present_);
  FinishId();
}

void BusScan::TimedOut() {
  // An answer that came within the wait but was not read yet is still the answer.
  const uint64_t sends = sends_;
  Readable();
  if (!running_ || sends_ != sends) return;
  if ((spoiled_ || !rx_.empty()) && !retried_) {
    retried_ = true;
    SendRequest(probe_.request, int(timeout_.interval()));
    return;
  }
  // A slave that will not say who it is is still there.
  if (probe_.fc == 0x2B) return AskIdentity(0x11);
  if (probe_.fc == 0x11) return Conclude();
  if (probe_.fc == 4) {
    previous_ = {};
    return Present(3, holdingException_, holdingMs_);
  }
  previous_ = probe_;  // silent: its answer may still come, late
  FinishId();
}

void BusScan::FinishId() {
  ++done_;
  emit progress(done_, total_);
  NextId();
}

ScanSlave BusScan::Slave(uint8_t id, uint8_t fc, const std::vector<uint8_t>& payload,
                         double ms) const {
  ScanSlave s;
  s.id = id;
  s.setting = settings_[settingIndex_];
  s.fc = fc;
  s.reply = QByteArray(reinterpret_cast<const char*>(payload.data()), qsizetype(payload.size()));
  if (payload.size() >= 3 && (payload[1] & 0x80)) {
    s.status = stOk + payload[2];
  } else if (payload.size() >= 5) {
    s.status = stOk;
    s.value = uint16_t(payload[3] << 8 | payload[4]);
  }
  s.responseMs = ms;
  return s;
}

void BusScan::Finish(const QString& error) {
  running_ = false;
  timeout_.stop();
  connectWait_.stop();
  StopReading();
  device_->Close();
  error_ = error;
  emit finished();
}

void BusScan::StartReading() {
  const int fd = device_->NotifyHandle();
  if (fd >= 0) {
    notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &BusScan::Readable);
  } else {
    readTick_.start();
  }
}

// Before the descriptor closes: a notifier must never watch a closed (or reused) descriptor.
void BusScan::StopReading() {
  readTick_.stop();
  if (notifier_) {
    notifier_->setEnabled(false);
    notifier_->disconnect(this);
    // It may be the notifier whose signal is being delivered right now.
    notifier_.release()->deleteLater();
  }
}

}  // namespace vx
