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

// The newest lines, announcing each new one. At the fastest cycle a port writes some 35 lines a
// second, so the list keeps the newest kMaxLines and drops the oldest: about a day's traffic of a
// busy port, a bounded amount of memory for a program that runs for months.
class LineList : public QObject, public LineSink {
  Q_OBJECT
 public:
  static constexpr qsizetype kMaxLines = 100000;

  explicit LineList(QObject* parent = nullptr, qsizetype maxLines = kMaxLines)
      : QObject(parent), maxLines_(maxLines < 1 ? 1 : maxLines) {}
  void AddLine(const QString& line) override {
    // Dropping from the front of a QList moves no element: the list just starts later.
    if (lines_.size() >= maxLines_) lines_.removeFirst();
    lines_.append(line);
    emit lineAdded(line);
  }
  const QStringList& Lines() const { return lines_; }
  qsizetype MaxLines() const { return maxLines_; }
  void Clear() {
    lines_.clear();
    emit cleared();
  }

 signals:
  void lineAdded(const QString& line);
  void cleared();

 private:
  QStringList lines_;
  qsizetype maxLines_;
};

}  // namespace vx
