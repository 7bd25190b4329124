// Where engines append their traffic log lines. The engine does not own the sink; the program keeps
// one list that the log window shows.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace vx {

class LineSink {
 public:
  virtual ~LineSink() = default;
  virtual void AddLine(const QString& line) = 0;
};

// The newest lines, announcing each new one. The list is bounded twice, and drops its oldest lines
// to stay within both, counting them:
// - kMaxLines: at the fastest cycle a port writes some 35 lines a second, so 100,000 lines are
//   about a day's traffic of a busy port, and a bounded amount of memory for a program that runs
//   for months.
// - kMaxBytes: the text of the lines (UTF-16, as held). An ordinary line of 50 to 70 characters
//   takes 100 to 140 bytes, so 100,000 of them stay under 16 MiB and the line bound governs; but a
//   reply of 125 registers makes a line of some 550 characters (1.1 KB), and a device flooding
//   such frames would otherwise hold 110 MB. The line bound also bounds what each line costs
//   beside its text (the string's header and the list's slot, some 50 bytes).
class LineList : public QObject, public LineSink {
  Q_OBJECT
 public:
  static constexpr qsizetype kMaxLines = 100000;
  static constexpr qsizetype kMaxBytes = qsizetype(16) << 20;

  explicit LineList(QObject* parent = nullptr, qsizetype maxLines = kMaxLines,
                    qsizetype maxBytes = kMaxBytes)
      : QObject(parent), maxLines_(maxLines < 1 ? 1 : maxLines), maxBytes_(maxBytes) {}

  // Keeps the newest line even when it alone is over the byte bound: the list is never left
  // without the line that was just written.
  void AddLine(const QString& line) override {
    const qsizetype bytes = BytesOf(line);
    // Dropping from the front of a QList moves no element: the list just starts later.
    while (!lines_.isEmpty() && (lines_.size() >= maxLines_ || bytes_ + bytes > maxBytes_)) {
      bytes_ -= BytesOf(lines_.constFirst());
      lines_.removeFirst();
      ++dropped_;
    }
    lines_.append(line);
    bytes_ += bytes;
    emit lineAdded(line);
  }
  const QStringList& Lines() const { return lines_; }
  qsizetype MaxLines() const { return maxLines_; }
  qsizetype MaxBytes() const { return maxBytes_; }
  // The text the list holds, in bytes, as the byte bound counts it.
  qsizetype Bytes() const { return bytes_; }
  // Lines dropped from the front to stay within the bounds since the list was made or cleared.
  // Lines()[i] is thus the (Dropped() + i)-th line written since then.
  qint64 Dropped() const { return dropped_; }
  void Clear() {
    lines_.clear();
    bytes_ = 0;
    dropped_ = 0;
    emit cleared();
  }

  static qsizetype BytesOf(const QString& line) { return line.size() * qsizetype(sizeof(QChar)); }

 signals:
  void lineAdded(const QString& line);
  void cleared();

 private:
  QStringList lines_;
  qsizetype maxLines_;
  qsizetype maxBytes_;
  qsizetype bytes_ = 0;
  qint64 dropped_ = 0;
};

}  // namespace vx
