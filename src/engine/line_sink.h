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

// A growing list of lines that announces each new one.
class LineList : public QObject, public LineSink {
  Q_OBJECT
 public:
  using QObject::QObject;
  void AddLine(const QString& line) override {
    lines_.append(line);
    emit lineAdded(line);
  }
  const QStringList& Lines() const { return lines_; }
  void Clear() {
    lines_.clear();
    emit cleared();
  }

 signals:
  void lineAdded(const QString& line);
  void cleared();

 private:
  QStringList lines_;
};

}  // namespace vx
