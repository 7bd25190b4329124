// The lines of the log window's decoded view: the rows of the decoded traffic log that pass the
// filter (a port, a slave, errors only), each as its text, in a line list the log view draws.
// A new row costs one test and, when it passes, one text; a new filter builds the list again from
// the rows the log holds. The list keeps as many lines as the log keeps rows. While nobody looks
// (not live) rows only make their port known: the list is built again when it is looked at.
#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include "engine/line_sink.h"
#include "engine/traffic_log.h"

namespace vx {

struct TrafficFilter {
  QString port;     // empty: every port
  int slave = -1;   // -1: every slave
  bool errorsOnly = false;
  // A hint concerns its whole port: it passes whatever slave is picked.
  bool Passes(const TrafficRow& row) const;
};

class DecodedLines : public QObject {
  Q_OBJECT
 public:
  explicit DecodedLines(const TrafficLog* log, QObject* parent = nullptr);

  void SetFilter(const TrafficFilter& filter);
  // Live: the list follows the log row by row. Going live builds it from the log first.
  void SetLive(bool live);
  bool Live() const { return live_; }
  const TrafficFilter& Filter() const { return filter_; }
  const LineList& Lines() const { return lines_; }
  // The ports seen in the traffic, in the order they first appeared.
  const QStringList& PortsSeen() const { return ports_; }

 signals:
  void portSeen(const QString& port);

 private:
  void Add(const TrafficRow& row);
  void Rebuild();

  const TrafficLog* log_;
  TrafficFilter filter_;
  LineList lines_;
  QStringList ports_;
  QSet<QString> known_;
  bool live_ = true;
};

}  // namespace vx
