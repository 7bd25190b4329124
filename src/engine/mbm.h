// TMBm: the Modbus master engine of one port (a serial line, or a TCP connection for Modbus TCP and
// RTU over TCP). It owns the poll table with the last value and status of every polled address,
// the history rings, the write queue, the device and the timer-driven request cycle that keeps one
// request outstanding at a time.
#pragma once

#include <QMetaMethod>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/line_extras.h"
#include "engine/line_sink.h"
#include "engine/mb_types.h"
#include "engine/port_device.h"
#include "engine/serial_line.h"
#include "engine/tcp_device.h"
#include "engine/traffic_log.h"
#include "engine/traffic_watch.h"

namespace vx {

struct FunctionCodeRow;
struct TransportBackend;

class TMBm : public QObject {
  Q_OBJECT

 public:
  static constexpr int kRxBufSize = 1000;
  static constexpr int kRxReadChunk = 100;
  static constexpr int kTxBufSize = kWriteSlotSize;  // every queued frame fits the transmit buffer
  static constexpr int kLastRequestSize = 256;
  // How often a polling port whose device went away tries to open the same name again.
  static constexpr int kReconnectInterval = 2000;
  // Bytes read in one turn of the event loop at most: a peer that sends without pause cannot keep
  // the window from painting or answering the user; the rest waits for the next turn.
  static constexpr int kMaxReadPerTurn = 4096;
  // The most a learned late answer may hold the line before the next request (see LateGuardMs).
  static constexpr uint32_t kMaxLateGuardMs = 10000;

  // A null device means the POSIX serial line; a network protocol runs over the program's TCP
  // connection. Whoever creates an engine owns it alone (the port registry, for the program's
  // ports); it takes no Qt parent that could destroy it a second time.
  explicit TMBm(std::unique_ptr<SerialDevice> device = nullptr);
  // Every device, serial or network, from the maker, made when the port first opens on it.
  explicit TMBm(DeviceMaker make);
  ~TMBm() override;  // closes the device

  // ---- Poll table --------------------------------------------------------------------------
  void AddItems(uint8_t ID, uint8_t FC, uint32_t Addr, uint16_t Count, bool MultiRd, bool MultiWr,
                const QString& NickName, bool Enabled);
  void RemoveItems(uint8_t ID, uint8_t FC, uint32_t Addr, uint16_t Count);
  bool ItemExists(uint8_t ID, uint8_t FC, uint32_t Addr) const;
  // False when found. Time: now when the group has items, then the earlier of now and UpdateTime.
  // A value older than FreshnessBoundMs() reads with the status stTimeOut, whatever it was.
  bool GetItem(uint8_t ID, uint8_t FC, uint32_t Addr, uint16_t& Value, uint32_t& Status,
               TDateTime& Time) const;
  // The same with the time now given: a caller reading many items in one pass reads the clock once.
  bool GetItem(uint8_t ID, uint8_t FC, uint32_t Addr, uint16_t& Value, uint32_t& Status,
               TDateTime& Time, TDateTime now) const;
  bool GetItemFlags(uint8_t ID, uint8_t FC, uint32_t Addr, bool& MultiRd, bool& MultiWr) const;
  // Fill HistoryRecSize() entries, newest first; the register at Addr is the least significant.
  void ReadHistory16(uint8_t ID, uint8_t FC, uint32_t Addr, uint64_t* Values) const;
  void ReadHistory32(uint8_t ID, uint8_t FC, uint32_t Addr, uint64_t* Values) const;
  void ReadHistory64(uint8_t ID, uint8_t FC, uint32_t Addr, uint64_t* Values) const;
  // The times of those samples, as the register at Addr took them; 0 for a slot no sample filled.
  void ReadHistoryTimes(uint8_t ID, uint8_t FC, uint32_t Addr, TDateTime* Times) const;
  uint16_t HistoryRecSize() const { return historyRecSize_; }
  void SetHistoryRecSize(uint16_t N);
  // The four counters, and the per-slave counters and hints of Watch().
  void ClearCounters();

  // How long an answer keeps its values good. Past it a row shows "no answer" even when no request
  // could be sent at all (a chattering line, a connection that hangs): see mbm_fresh.cpp.
  uint32_t FreshnessBoundMs() const;
  // Requests one round over the poll table takes, as BuildRequest merges them.
  int RequestsPerCycle() const;

  const std::vector<TPollGroup>& PollTable() const { return pollTable_; }
  const std::vector<THistoryRing>& HistoryTable() const { return historyTable_; }

  // Stores a value into an item (replies, timeouts); an exception FC reaches the group FC - 128.
  void StoreItem(uint8_t ID, uint8_t FC, uint32_t Addr, uint16_t Value, uint32_t Status);
  void StoreRange(uint8_t ID, uint8_t FC, uint32_t Addr, uint16_t Count, const uint16_t* Values,
                  uint32_t Status);

  // ---- Write queue (true when the write could not be queued completely, or the port is closed)
  // Count values from Addr (file records: file << 16 | record) with write function FC, laid out
  // by its row: one request per value, or with MultiWr as few as the function's limit and a
  // write slot allow. Coils are 0 (off) or anything else (on). The entries below are this with
  // their function.
  bool WriteRequest(uint8_t ID, uint8_t FC, uint32_t Addr, uint16_t Count, const uint16_t* Values,
                    bool MultiWr);
  bool WriteCoil(uint8_t ID, uint32_t Addr, uint16_t Count, const uint8_t* Values);
  bool WriteCoils(uint8_t ID, uint32_t Addr, uint16_t Count, const uint8_t* Values, bool MultiWr);
  bool WriteRegister(uint8_t ID, uint32_t Addr, uint16_t Count, const uint16_t* Values);
  bool WriteRegisters(uint8_t ID, uint32_t Addr, uint16_t Count, const uint16_t* Values,
                      bool MultiWr);
  bool WriteFileRecord(uint8_t ID, uint32_t Addr, uint16_t Count, const uint16_t* Values,
                       bool MultiWr);
  const std::array<TWriteSlot, kWriteQueueSlots>& WriteQueue() const { return writeQueue_; }
  // One request of any served function FC with `Data` after the function code (as BuildRequest
  // lays it out), queued like a write and answered through requestAnswered; a request that
  // times out ends with Busy() false and no answer. True when the code is unknown or not served,
  // the data is not as long as the code's request takes, or it could not be queued.
  bool Transact(uint8_t ID, uint8_t FC, std::span<const uint8_t> Data);

  // ---- Serial line -------------------------------------------------------------------------
  bool OpenPort();  // true on failure
  // Closes the device and stops polling. A port left closed (its device would not open again)
  // drops its queued writes and shows every item as not answered instead of its last value.
  void ClosePort();
  int Handle() const { return device_->Handle(); }
  bool IsOpen() const { return Handle() > 0; }
  // True while what is written reaches the device (a network port: its connection is up).
  bool LinkReady() const;
  // Why the link is not ready ("Connection refused"), when the device can tell.
  QString LinkError() const;
  // Switching polling off also ends the wait for a device that went away.
  void SetPoll(bool v);
  bool GetPoll() const { return poll_; }
  // True while a polling port waits for its vanished device to come back under the same name.
  bool Reconnecting() const { return reconnectTimer_.isActive(); }
  uint32_t ReconnectInterval() const { return reconnectTimer_.interval(); }
  void SetReconnectInterval(uint32_t ms) { reconnectTimer_.setInterval(static_cast<int>(ms)); }

  const QString& SerialPort() const { return serialPort_; }
  uint32_t SerialSpeed() const { return settings_.speed; }
  uint8_t SerialBits() const { return settings_.bits; }
  uint8_t SerialParity() const { return settings_.parity; }
  uint8_t SerialStops() const { return settings_.stops; }
  void SetSerialPort(const QString& v);
  void SetSerialSpeed(uint32_t v);
  void SetSerialBits(uint8_t v);
  void SetSerialParity(uint8_t v);
  void SetSerialStops(uint8_t v);
  // The device name, its line settings (the network flag is taken from the protocol) and the
  // protocol at once. An open port closes and opens again once with all of them, polling off, as
  // each setter above would do on its own; unchanged values or a closed port open nothing. True
  // when an open port did not open again.
  bool SetLine(const QString& port, const LineSettings& s, TMbType type);

  TMbType ProtocolType() const { return protocolType_; }
  // A change between a serial and a network protocol reopens an open port on the other transport.
  void SetProtocolType(TMbType t);
  // The TCP connection of a network port, or null before the port first opened on one.
  const TcpDevice* Tcp() const;
  const QString& NickName() const { return nickName_; }
  void SetNickName(const QString& n) { nickName_ = n; }
  void SetLogLines(LineSink* sink) { logLines_ = sink; }
  LineSink* LogLines() const { return logLines_; }
  // Where the engine hands each frame, timeout and hint as an event to be decoded (the decoded
  // log), beside the raw line; none by default. The engine does not own it.
  void SetTrafficSink(TrafficSink* sink) { trafficSink_ = sink; }
  TrafficSink* Traffic() const { return trafficSink_; }
  // Per-slave counters and diagnosis hints of this port.
  const TrafficWatch& Watch() const { return watch_; }

  // ---- Timers ------------------------------------------------------------------------------
  uint32_t RxInterval() const { return rxTimer_.interval(); }
  uint32_t RxDealInterval() const { return rxDealTimer_.interval(); }
  uint32_t RxTimeOut() const { return rxTimeOutTimer_.interval(); }
  uint32_t ScanDelay() const { return scanTimer_.interval(); }
  void SetRxTimeOut(uint32_t ms) { rxTimeOutTimer_.setInterval(static_cast<int>(ms)); }
  void SetScanDelay(uint32_t ms) { scanTimer_.setInterval(static_cast<int>(ms)); }
  bool RxEn() const { return rxTimer_.isActive(); }
  bool RxDealEn() const { return rxDealTimer_.isActive(); }
  bool RxTimeOutEn() const { return rxTimeOutTimer_.isActive(); }
  bool ScanDelayEn() const { return scanTimer_.isActive(); }

  // ---- Fast end of frame (off by default) ----------------------------------------------------
  // On: bytes are read the moment they arrive, a reply ends as soon as its length (from function
  // code, byte count or exception form) is complete, and the next request follows ScanDelay after
  // it. Bytes that cannot be sized end at a silence of FrameSilenceUs(), at most one receive tick.
  // Reply matching, the guard and every check stay as they are. Off: the receive tick's timing.
  // Network ports always end a reply by its length: a TCP stream has no line timing to keep.
  void SetFastFrame(bool on);
  bool FastFrame() const { return fastFrame_; }
  // True while the engine watches the line's descriptor for arriving bytes (fast mode, open).
  bool FastReadWatching() const { return rxNotifier_ != nullptr; }
  // The silence, in whole milliseconds, that ends bytes of unknown length in fast mode.
  int FastSilenceMs() const;
  // Reads whatever has arrived and ends every reply it completes (the descriptor's notifier; tests
  // with a device that has no descriptor call it by hand).
  void FastReadable();

  // ---- A real RS-485 line (mbm_line_extras.cpp; the defaults change nothing) ----------------
  const LineExtras& Extras() const { return extras_; }
  // Takes effect at once: an open serial line is switched into (or out of) RS-485 mode again, and
  // the pauses hold from the next request on.
  void SetExtras(const LineExtras& e);
  // Auto echo mode has seen the line echo a request (and removes echoes from then on).
  bool EchoDetected() const { return echoSeen_; }
  // An unanswered request waits to be sent again (RxTimeOut came, retries were left).
  bool RetryDue() const { return retryDue_; }
  // The next request waits for the open delay or the gap to pass.
  bool Pausing() const { return pauseTimer_.isActive(); }

  // ---- Counters ----------------------------------------------------------------------------
  uint32_t CntSendBytes() const { return cntSendBytes_; }
  uint32_t CntSendFrames() const { return cntSendFrames_; }
  uint32_t CntRecvBytes() const { return cntRecvBytes_; }
  uint32_t CntRecvFrames() const { return cntRecvFrames_; }
  // Requests sent again because no answer came, and echoes of requests removed from the input.
  uint32_t CntRetries() const { return cntRetries_; }
  uint32_t CntEchoes() const { return cntEchoes_; }

  // ---- The request cycle (timer events; public so tests and benchmarks can drive them) ------
  void RxTick();
  void DealFrame();
  void ScanTick();
  void RxTimeOutTick();
  // One attempt to open a vanished device again; on success polling resumes.
  void ReconnectTick();
  // Fills buf (kTxBufSize bytes) with the next frame to send; returns its length, 0 for none.
  int BuildRequest(uint8_t* buf);
  void SendFrame(const uint8_t* buf, int len);
  // Stores the values of the checked payload in Frame/FrameLen when it answers the last request
  // sent; returns false (and stores nothing) for any other payload.
  bool ProcessReply();
  // True while the engine waits for the line to fall silent before it sends again: after a
  // timeout or a block that was not the awaited reply, a late answer to an earlier request could
  // otherwise arrive while the next request of the same shape is outstanding and be taken for it.
  bool Guarding() const { return guard_; }
  // Silent receive ticks that end the guard: RxTimeOut's worth, and never fewer than two.
  int GuardTicks() const;
  // The longest the guard waits for silence: a line that never falls silent gets its next request
  // after this many ms all the same (its noise logged and counted), so it shows timeouts and bad
  // frames, never a silent stop with the last values kept.
  uint32_t GuardCeilingMs() const;
  // How long after a request this line has been seen to answer when it answers too late for its
  // timeout; no request goes out before that time has passed since the last one. Grows with
  // every late answer seen (up to kMaxLateGuardMs) and shrinks slowly with answers in time.
  uint32_t LateGuardMs() const { return lateGuardMs_; }
  // Feeds received bytes as the receive tick would (tests and benchmarks without a device).
  void InjectReceived(const uint8_t* data, int n);

  bool Busy() const { return busy_; }
  int32_t ScanGroup() const { return scanGroup_; }
  int32_t ScanItem() const { return scanItem_; }
  const uint8_t* LastRequest() const { return lastRequest_.data(); }
  uint16_t LastRequestLen() const { return lastRequestLen_; }

 signals:
  // A frame was handed to the device (wire bytes).
  void frameSent(const QByteArray& wire);
  // A received block was processed; valid is true when it passed the checksum.
  void blockProcessed(const QByteArray& raw, bool valid);
  // The outstanding request got its own answer: `request` and `reply` in binary form (slave or
  // unit ID, function code, data; no checksum, no MBAP header). The one acknowledgement of a write.
  void requestAnswered(const QByteArray& request, const QByteArray& reply);

 private:
  explicit TMBm(std::unique_ptr<PortDevice> device);

  int FindGroup(uint8_t ID, uint8_t FC) const;
  int FindItem(const TPollGroup& g, uint32_t Addr) const;
  int FindRing(uint8_t ID, uint8_t FC, uint32_t Addr) const;
  void CreateHistory(uint8_t ID, uint8_t FC, uint32_t Addr, bool Enabled);
  void PushHistory(uint8_t ID, uint8_t FC, uint32_t Addr, uint16_t Value, TDateTime now);
  void StoreAt(uint8_t ID, uint8_t FC, uint32_t Addr, uint16_t Value, uint32_t Status,
               TDateTime now);
  TPollGroup* GroupFor(uint8_t ID, uint8_t FC);
  void StoreInto(TPollItem& item, uint8_t ID, uint8_t FC, uint16_t Value, uint32_t Status,
                 TDateTime now);
  // True when something listens to the signal: its bytes are copied only then.
  template <typename Signal>
  bool Heard(Signal signal) const {
    return isSignalConnected(QMetaMethod::fromSignal(signal));
  }
  void ReadRing(uint8_t ID, uint8_t FC, uint32_t Addr, uint64_t* Out) const;
  bool QueueFrame(const uint8_t* bin, int n);
  int WriteChunk(const FunctionCodeRow& row) const;
  void ReopenIfOpen();
  void StopClosedPort();
  void DeviceGone();
  void StartGuard();
  bool GuardOver() const;
  // Starts the scan timer when a request may go out: polling, nothing outstanding, guard over.
  void ResumeScan();
  // Counts bytes read from the device and adds them to the receive buffer.
  void TakeIn(const uint8_t* data, int n);
  void AppendReceived(const uint8_t* data, int n);
  // A valid frame that is not the awaited answer: if it answers a recent request that timed out,
  // it shows how late this line answers.
  void LearnLateness(const uint8_t* payload, int len);
  void LinkChanged(bool up);
  // Every item shows "no answer" with value 0 (a port that closed, a connection that dropped).
  void MarkAllTimedOut();
  void DropQueuedWrites();
  void NetReadable();
  void NetRxTick();
  // Keeps the request just sent among the recent ones, with its time.
  void RememberSent();
  // The outstanding request got its answer (`reply`: binary, no checksum).
  void RequestAnswered(const uint8_t* reply, int len);
  void AppendLog(const char* dir, const uint8_t* bytes, int n);
  void AppendNote(const QString& text);
  // A diagnosis hint: a line of its own in the log ("[提示] "), and an event for the decoded log.
  void GiveHint(const std::optional<HintNote>& hint);
  void AddTraffic(TrafficKind kind, const QByteArray& wire, const QByteArray& request,
                  double responseMs);
  void FastRxTick();
  void FastEndFrames();
  void FastSilence();
  void DealHead(int n);
  void StartFastRead();
  void StopFastRead();
  // Stores the protocol and chooses its framing backend.
  void SetType(TMbType t);
  // The RS-485 line settings at work (mbm_line_extras.cpp), hooked into the cycle where named.
  void LineOpened();                              // OpenPort, once the device is open
  void ApplyRs485Mode();
  void ExpectEcho(const uint8_t* wire, int len);  // SendFrame, after the write
  void EatEcho();                                 // TakeIn, after the bytes are in RxBuf
  bool EchoHeld() const;                          // FastEndFrames: an echo's head, rest to come
  bool RetryLater();                              // RxTimeOutTick: true when sent again instead
  int RetryFrame(uint8_t* buf);                   // ScanTick: the request to send again, or 0
  bool PauseHolds();                              // ScanTick: true while a pause holds the line

  std::unique_ptr<PortDevice> device_;
  std::vector<TPollGroup> pollTable_;
  TMbType protocolType_ = mtRTU;
  const TransportBackend* backend_;  // the framing of protocolType_
  std::vector<THistoryRing> historyTable_;
  uint16_t historyRecSize_ = 100;
  std::array<TWriteSlot, kWriteQueueSlots> writeQueue_{};
  int32_t scanGroup_ = 0;
  int32_t scanItem_ = 0;
  QTimer rxTimer_;
  QTimer rxDealTimer_;
  QTimer rxTimeOutTimer_;
  QTimer scanTimer_;
  QTimer reconnectTimer_;
  std::array<uint8_t, kRxBufSize> rxBuf_{};
  uint16_t rxCount_ = 0;
  std::array<uint8_t, kRxBufSize> frame_{};  // the payload of the block being dealt with
  uint16_t frameLen_ = 0;
  bool poll_ = false;
  QString serialPort_;
  LineSettings settings_;
  uint32_t cntSendBytes_ = 0;
  uint32_t cntSendFrames_ = 0;
  uint32_t cntRecvBytes_ = 0;
  uint32_t cntRecvFrames_ = 0;
  std::array<uint8_t, kLastRequestSize> lastRequest_{};
  uint16_t lastRequestLen_ = 0;
  uint16_t lastTid_ = 0;  // transaction ID of the last request sent (stamped by Modbus TCP)
  bool busy_ = false;
  bool guard_ = false;
  int silentTicks_ = 0;  // receive ticks in a row that read nothing
  QString nickName_;
  LineSink* logLines_ = nullptr;
  TrafficSink* trafficSink_ = nullptr;
  TrafficWatch watch_;
  mutable size_t ringHint_ = 0;
  bool fastFrame_ = false;
  bool rxSinceTick_ = false;  // fast mode: bytes arrived since the last receive tick
  std::unique_ptr<QSocketNotifier> rxNotifier_;
  QTimer silenceTimer_;
  bool netReadPosted_ = false;  // a network read continues in the next turn of the event loop
  TDateTime guardSince_ = 0;    // when the current guard began
  TDateTime lastSendTime_ = 0;
  uint32_t lateGuardMs_ = 0;
  // The last requests sent and whether each got its answer, for telling how late a line answers.
  struct SentRequest {
    std::array<uint8_t, kLastRequestSize> bin{};
    uint16_t len = 0;
    TDateTime time = 0;
    bool answered = true;
  };
  std::array<SentRequest, 4> recent_{};
  size_t recentNext_ = 0;
  int pendingWrites_ = 0;
  TDateTime linkDownSince_ = 0;  // when the port opened or its connection last went down
  bool linkDownMarked_ = false;  // its rows were marked as not answered since
  mutable int requestsPerCycle_ = -1;  // -1: count again
  LineExtras extras_;
  uint32_t cntRetries_ = 0;
  uint32_t cntEchoes_ = 0;
  std::array<uint8_t, kTxBufSize> echo_{};  // the wire bytes of the last send, as an echo repeats
  uint16_t echoLen_ = 0;
  bool echoWait_ = false;  // the bytes after the last send may still be its echo
  bool echoSeen_ = false;  // auto mode: this line echoes
  int retriesLeft_ = 0;    // of the request outstanding
  bool retryDue_ = false;
  TDateTime openedAt_ = 0;  // when the device last opened
  TDateTime lastRxAt_ = 0;  // when bytes last arrived (kept only while a gap is set)
  QTimer pauseTimer_;       // the rest of a pause, then the scan tick
  bool rs485Told_ = false;  // a refusal of RS-485 mode was reported for these settings
  bool rs485Set_ = false;   // this engine switched the driver into RS-485 mode
};

}  // namespace vx
