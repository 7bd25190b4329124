// A Modbus slave device on a pseudo terminal, driven entirely by the caller's Qt event loop: the
// master opens DeviceName() like any serial port. Serves one or more slave IDs in RTU or ASCII
// framing and can misbehave on purpose (late, missing, corrupted, split or noisy replies,
// exception replies, a vanishing device) so the master's error paths can be exercised.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/mb_types.h"
#include "sim/request_framer.h"
#include "sim/request_handler.h"
#include "sim/slave_data.h"

class QSocketNotifier;
class QTimer;

namespace vx::sim {

// How replies are spoiled. All fields may change at any time; they apply to the next request.
struct FaultSettings {
  int delay_ms = 0;           // reply this long after the request
  bool no_reply = false;      // requests are neither executed nor answered
  bool bad_checksum = false;  // flip a bit of the checksum (RTU: bit 0 of the last byte)
  int split_at = 0;           // > 0: write the first split_at bytes, pause, then the rest
  int split_pause_ms = 0;
  int stray_bytes = 0;        // bytes of stray_value written just before the reply, same write
  uint8_t stray_value = 0x00;
  bool short_reply = false;   // a read of registers is answered with one register fewer
  std::vector<ExceptionRule> exceptions;  // first matching rule wins
  // The troubles of real RS-485 lines. A request these ignore is neither executed nor answered.
  bool echo = false;     // every byte received goes back at once, before any reply: an adapter
                         // that hears its own transmitter
  int drop_every = 0;    // > 0: every drop_every-th request for a served ID is ignored
  int min_gap_ms = 0;    // a request arriving sooner than this after the last reply's last byte
  int wake_delay_ms = 0; // a request arriving within this long after a master opened the device
};

// The line setting a slave listens at. A master whose side of the pty is set otherwise gets no
// answer, as a slave on a real line hears only garbage then. 0 in a field: any.
struct LineFilter {
  uint32_t speed = 0;
  uint8_t parity = 0;  // 'N', 'E' or 'O'; 0: any
  uint8_t stops = 0;   // 1 or 2; 0: any
};

class PtySlave : public QObject {
  Q_OBJECT

 public:
  explicit PtySlave(TMbType type = mtRTU, QObject* parent = nullptr);
  ~PtySlave() override;

  // Creates the pseudo-terminal pair in raw mode and starts serving. True on failure, with the
  // reason in ErrorString().
  bool Open();
  bool IsOpen() const { return master_fd_ >= 0; }
  QString ErrorString() const { return error_; }
  // The name a master opens, relative to /dev/ ("pts/7"), and the full path ("/dev/pts/7").
  QString DeviceName() const;
  QString DevicePath() const { return path_; }

  // A device that disappears: closes the simulator's side (the master's end is hung up and its
  // node goes away, with the link if one is kept); pending replies are dropped.
  void CloseMaster();
  // An adapter pulled out and plugged back: CloseMaster now, then after ms a new pseudo terminal
  // (often under another pts number; the link follows it). replugged() reports the outcome.
  void UnplugFor(int ms);

  // Keeps a symbolic link at `path` pointing at the current device, as /dev/serial/by-id/ names
  // do: made at every Open, removed when the device closes and when the simulator ends. A link
  // left by an earlier run is replaced, anything else at `path` is not. True on failure (the
  // reason in ErrorString()); an empty path stops keeping a link.
  bool SetLink(const QString& path);
  QString Link() const { return link_; }

  // Writes bytes onto the line as they are (line noise, a frame of the test's own making).
  void WriteRaw(const QByteArray& bytes) { WriteAll(bytes); }

  TMbType Type() const { return type_; }
  void SetType(TMbType type);

  // Slave IDs that are answered (default {1}). A broadcast (ID 0) write is executed on all of
  // them without a reply; requests for any other ID are ignored.
  void SetIds(std::vector<uint8_t> ids);
  const std::vector<uint8_t>& Ids() const { return ids_; }
  bool Serves(uint8_t id) const;
  // The memory of slave `id`, created on first use (that alone does not make the ID answered).
  SlaveData& Data(uint8_t id = 1);

  FaultSettings& Faults() { return faults_; }
  void ResetFaults() { faults_ = {}; wrong_id_ = -1; }
  // The next reply carries slave ID `id` instead of the requested one (checksum made to match).
  void ReplyFromIdOnce(uint8_t id) { wrong_id_ = id; }

  // Demo mode: loads the demo map into every served slave and moves its input registers every
  // interval_ms. DemoTick() takes one step by hand.
  void SetDemo(bool on, int interval_ms = 500);
  void DemoTick();

  // A line's timing on the pty: each request is taken to arrive at `baud` (11 bits a byte), and its
  // reply starts 3.5 character times after it and goes out byte by byte at that rate. 0: at once.
  void SetPace(uint32_t baud) { pace_baud_ = baud; }
  uint32_t Pace() const { return pace_baud_; }

  // Answers only while the master's side is set to `filter` (read from the pty at each request).
  void SetLineFilter(const LineFilter& filter) { filter_ = filter; }
  // True when the master's side of the pty is set as the filter asks.
  bool LineMatches() const;
  // Requests left unanswered because the master's line setting was another.
  int WrongLineCount() const { return wrong_line_count_; }
  // Requests ignored by drop_every, min_gap_ms and wake_delay_ms, and bytes echoed.
  int IgnoredCount() const { return ignored_count_; }
  int EchoedBytes() const { return echoed_bytes_; }

  // Silence after which a partial RTU request is discarded (default 20 ms).
  void SetResyncGapMs(int ms) { gap_ms_ = ms; }

  // What arrived: good frames for any slave ID (the log keeps the last 1000), bad checksums.
  int RequestCount() const { return request_count_; }
  int BadFrameCount() const { return bad_frame_count_; }
  const std::vector<RequestFrame>& Requests() const { return requests_; }
  QByteArray LastRequest() const;  // binary form of the last good frame, empty if none
  // What was sent: replies completely written, and the wire bytes of the last one (stray bytes,
  // spoiled checksum and both parts of a split included).
  int ReplyCount() const { return reply_count_; }
  QByteArray LastReply() const { return last_reply_; }
  void ClearLog();

 signals:
  // A frame with a good checksum arrived (binary form: slave ID through last data byte). Emitted
  // before the request is executed: a slot may change the faults for this very request, or close
  // the device, which then does not answer it.
  void requestReceived(const QByteArray& binary);
  // A frame with a bad checksum arrived; it gets no reply.
  void badFrameReceived(const QByteArray& wire);
  // The last byte of a reply has been written.
  void replySent(const QByteArray& wire);
  // The device of UnplugFor is back (ok), or could not be made again (reason in ErrorString()).
  void replugged(bool ok);

 private:
  void OnReadable();
  void HandleFrame(const RequestFrame& frame);
  void SendReply(std::vector<uint8_t> binary);
  void WriteAll(const QByteArray& bytes);
  void SendPaced(const QByteArray& wire, qint64 start_ns, std::function<void()> finish);
  void PaceTick();
  // True when a line fault (drop_every, min_gap_ms, wake_delay_ms) ignores this request; counted.
  bool LineFaultIgnores();
  void WatchOpens();
  void OnOpened();
  void CloseFds();
  bool MakeLink();
  void RemoveLink();

  TMbType type_;
  int master_fd_ = -1;
  int slave_fd_ = -1;  // kept open so a master closing its side causes no hangup on ours
  QString path_;
  QString link_;
  QString error_;
  QSocketNotifier* notifier_ = nullptr;
  RequestFramer framer_;
  QElapsedTimer last_rx_;
  int gap_ms_ = 20;
  unsigned generation_ = 0;  // bumped on close: replies scheduled before then are dropped

  std::vector<uint8_t> ids_{1};
  std::map<uint8_t, std::unique_ptr<SlaveData>> data_;
  FaultSettings faults_;
  int wrong_id_ = -1;

  uint32_t pace_baud_ = 0;
  int request_wire_len_ = 0;  // of the request being answered
  QTimer* pace_timer_ = nullptr;
  QElapsedTimer pace_clock_;
  QByteArray paced_;        // the reply going out at the line's rate
  qint64 paced_start_ns_ = 0;  // on pace_clock_: when its first byte starts
  int paced_written_ = 0;
  std::function<void()> paced_finish_;

  QTimer* demo_timer_ = nullptr;
  uint32_t demo_tick_ = 0;

  int request_count_ = 0;
  int bad_frame_count_ = 0;
  int wrong_line_count_ = 0;
  int ignored_count_ = 0;
  int echoed_bytes_ = 0;
  int drop_counter_ = 0;   // served requests seen, for drop_every
  QElapsedTimer last_answer_;  // since the last byte of the last reply
  // A master opening the device: inotify reports every open of the pty's node, which is the
  // moment a real line (or a gateway's connection) comes up for the device behind it.
  int open_watch_fd_ = -1;
  QSocketNotifier* open_notifier_ = nullptr;
  QElapsedTimer opened_;
  LineFilter filter_;
  int reply_count_ = 0;
  std::vector<RequestFrame> requests_;
  QByteArray last_reply_;
};

}  // namespace vx::sim
