// The bus scan: which slave IDs answer on a line, and at which line setting. For every setting of a
// sweep (bit rate x parity x stop bits on a serial line, the one connection on a network) and every
// ID of a range, a read of one holding register is sent; a slave that answers it with an exception
// is asked for one input register too. Any answer, exceptions included, shows a slave is there.
// Event-driven on the caller's event loop, never blocking; it talks through a device of its own
// (made by the same factory as the ports' devices), not through a polling engine.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/mb_types.h"
#include "engine/serial_line.h"

class QSocketNotifier;

namespace vx {

struct TransportBackend;

// One line setting of the sweep: the framing and, on a serial line, the rate, parity and stop bits
// (8 data bits always: Modbus RTU knows no other size).
struct ScanSetting {
  TMbType type = mtRTU;
  LineSettings line;
};

// What to scan.
struct ScanPlan {
  QString device;  // a name under /dev ("pts/7", "ttyUSB0") or HOST:PORT for the network types
  TMbType type = mtRTU;
  std::vector<uint32_t> bauds{9600};
  std::vector<uint8_t> parities{0};  // 0 none, 1 odd, 2 even (as LineSettings)
  std::vector<uint8_t> stops{1};
  uint8_t firstId = 1;
  uint8_t lastId = 247;
  // The wait for an answer to each request; 0: computed from the line rate (ProbeTimeoutMs).
  int timeoutMs = 0;
  // Ask each slave found for its identity before reporting it.
  bool identity = false;
};

// A slave that answered.
struct ScanSlave {
  uint8_t id = 0;
  ScanSetting setting;
  uint8_t fc = 3;          // the read whose answer is reported: 3, or 4 when only that had a value
  uint32_t status = stOk;  // stOk, or 2 + exception code
  uint16_t value = 0;      // register 0's value when status is stOk
  QByteArray reply;        // the answer's payload (slave ID through last data byte)
  double responseMs = 0;   // from the request's last byte written to the answer's last read
  // With the plan's identity step: the vendor and product code the slave gave (43/14), or the
  // printable part of its server ID (17); empty when it gave neither (or was found only late).
  QString identity;
};

class BusScan : public QObject {
  Q_OBJECT

 public:
  // The scan's wait grows up to this when slaves prove slower than the computed wait.
  static constexpr int kMaxProbeTimeoutMs = 1000;
  // A network port's wait for an answer, there being no line rate to compute it from: a gateway
  // in front of a serial line answers a one-register read within this at 9600 baud.
  static constexpr int kNetworkProbeTimeoutMs = 200;
  // How long a network port may take to connect before the scan gives up.
  static constexpr int kConnectTimeoutMs = 3000;

  explicit BusScan(std::unique_ptr<SerialDevice> device, QObject* parent = nullptr);
  ~BusScan() override;

  // Starts the scan of `plan`; a scan still running is stopped first. Everything that follows is
  // reported by signals, finished() included (also for a device that cannot be opened).
  void Start(const ScanPlan& plan);
  // Stops at once: the device closes and finished() follows before this returns.
  void Stop();
  bool Running() const { return running_; }
  // Why the last scan ended early (device not opened, connection failed, device gone); empty when
  // it ran to its end or was stopped.
  QString Error() const { return error_; }
  // The last scan ended because its device could not be opened (rather than connected or kept).
  bool OpenFailed() const { return openFailed_; }
  // The current wait for an answer (it grows when a late answer shows the line is slower).
  int TimeoutMs() const { return timeoutMs_; }

  // The settings a plan sweeps, in scan order: rates outermost, then parity, then stop bits.
  static std::vector<ScanSetting> Sweep(const ScanPlan& plan);
  // The wait for the answer to a one-register read at `s`: request and reply characters at the
  // line rate, a frame silence after each, and what a slave and a USB adapter take to turn round
  // (about 50 ms at 9600 baud in RTU).
  static int ProbeTimeoutMs(const ScanSetting& s);

 signals:
  void found(const vx::ScanSlave& slave);
  // IDs done over all settings, of settings x IDs.
  void progress(int done, int total);
  void finished();

 private:
  struct Probe {
    uint8_t id = 0;
    uint8_t fc = 0;  // 3 or 4 while looking for the slave; 43 or 17 while asking who it is
    uint16_t tid = 0;
    std::vector<uint8_t> request;  // binary form
    QElapsedTimer sent;
  };

  void OpenSetting();
  void Connected();
  void NextId();
  void Send(uint8_t fc);
  void SendRequest(std::vector<uint8_t> request, int timeoutMs);
  void Present(uint8_t fc, const std::vector<uint8_t>& payload, double ms);
  void AskIdentity(uint8_t fc);
  void IdentityAnswered(const std::vector<uint8_t>& payload);
  void Conclude();
  void Readable();
  void Examine();
  void Answered(const std::vector<uint8_t>& payload);
  void TimedOut();
  void FinishId();
  ScanSlave Slave(uint8_t id, uint8_t fc, const std::vector<uint8_t>& payload, double ms) const;
  void Finish(const QString& error);
  void StartReading();
  void StopReading();

  std::unique_ptr<SerialDevice> device_;
  const TransportBackend* backend_ = nullptr;
  ScanPlan plan_;
  std::vector<ScanSetting> settings_;
  size_t settingIndex_ = 0;
  int nextId_ = 0;  // the ID the next NextId() probes
  int done_ = 0;
  int total_ = 0;
  bool running_ = false;
  unsigned run_ = 0;    // counts Start() calls: a first step queued by an earlier one is dropped
  uint64_t sends_ = 0;  // requests written: tells whether a step has already moved on
  QString error_;
  bool openFailed_ = false;
  int timeoutMs_ = 0;

  Probe probe_;
  Probe previous_;        // the probe before, whose answer may still come late
  bool retried_ = false;  // the probe was already sent again after a spoiled answer
  bool spoiled_ = false;  // bytes came that were no answer (partial, bad check, garbage)
  std::vector<uint8_t> holdingException_;  // the exception answer to the holding-register read
  double holdingMs_ = 0;
  ScanSlave present_;  // the slave found, while its identity is asked
  uint16_t tid_ = 0;
  std::vector<uint8_t> rx_;

  QTimer timeout_;
  QTimer readTick_;  // reads devices that cannot say when bytes arrive
  QTimer connectWait_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace vx

Q_DECLARE_METATYPE(vx::ScanSlave)
