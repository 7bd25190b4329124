// The decoded traffic of every port: one row per frame sent, block received, request timed out
// and diagnosis hint, each decoded once when it happens. Engines hand their events to a
// TrafficSink beside the raw log lines they write (which stay as they are); the program keeps one
// TrafficLog that the log window's decoded view and `poll --traffic=decoded` read.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <deque>

#include "base/clock.h"
#include "engine/frame_decoder.h"
#include "engine/mb_types.h"

namespace vx {

enum class TrafficKind : uint8_t { kSent, kReceived, kTimeout, kHint };

struct TrafficEvent {
  TrafficKind kind = TrafficKind::kSent;
  TDateTime time = 0;
  QString port;
  TMbType type = mtRTU;
  QByteArray wire;     // kSent, kReceived: the bytes as they went over the line
  QByteArray request;  // kReceived, kTimeout: the binary request that was outstanding, if any
  double responseMs = -1;  // kReceived: ms since that request was sent; -1 when none waited
  QString text;            // kHint: what to check
};

class TrafficSink {
 public:
  virtual ~TrafficSink() = default;
  virtual void AddEvent(const TrafficEvent& e) = 0;
};

struct TrafficRow {
  TrafficEvent event;
  DecodedFrame frame;  // kSent and kReceived
};

// Decodes an event into its row.
TrafficRow DecodeTrafficEvent(const TrafficEvent& e);

// True for what someone looking for trouble wants to see: a block that is no good frame or not
// the answer awaited, an exception, a timeout, a hint.
bool IsErrorRow(const TrafficRow& r);

// The newest rows, bounded like the raw log's lines but by row count alone: a row holds its wire
// bytes (at most a frame's worth, the rest of a flood is in the raw log) and a small fixed part.
class TrafficLog : public QObject, public TrafficSink {
  Q_OBJECT
 public:
  static constexpr size_t kMaxRows = 20000;

  explicit TrafficLog(QObject* parent = nullptr, size_t maxRows = kMaxRows)
      : QObject(parent), maxRows_(maxRows < 1 ? 1 : maxRows) {}

  void AddEvent(const TrafficEvent& e) override;
  const std::deque<TrafficRow>& Rows() const { return rows_; }
  size_t MaxRows() const { return maxRows_; }
  qint64 Dropped() const { return dropped_; }
  void Clear();

 signals:
  void rowAdded(const vx::TrafficRow& row);
  void cleared();

 private:
  std::deque<TrafficRow> rows_;
  size_t maxRows_;
  qint64 dropped_ = 0;
};

}  // namespace vx
