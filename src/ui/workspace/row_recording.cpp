// Recording a window's rows to CSV: the rows read as the list reads them, formatted as the
// command-line poller's CSV records, appended per sample, rotated when the settings ask.
#include "ui/workspace/row_recording.h"

#include <QFile>
#include <QFileInfo>

#include "model/row_text.h"
#include "model/sample_format.h"
#include "registry/row_reader.h"

namespace vx {

namespace {

// "dir/plant.csv" + "tag" → "dir/plant-tag.csv"; a name without an extension gets "-tag" at its
// end.
QString WithTag(const QString& path, const QString& tag) {
  const qsizetype slash = path.lastIndexOf(u'/');
  const qsizetype dot = path.lastIndexOf(u'.');
  // A dot that opens the file name (".csv") starts no extension.
  if (dot <= slash + 1) return path + u'-' + tag;
  return path.left(dot) + u'-' + tag + path.mid(dot);
}

}  // namespace

TRotationStep DecideRotation(const RecordSettings& settings, qint64 fileSize, qint64 sampleBytes,
                             QDate lastDate, QDate sampleDate) {
  switch (settings.Rotation) {
    case TRecordRotation::None:
      break;
    case TRecordRotation::BySize: {
      const qint64 limit = qint64(settings.RotateMB) * 1024 * 1024;
      // An empty file takes the sample whatever its size: moving it aside would gain nothing.
      return {settings.Path, fileSize > 0 && fileSize + sampleBytes > limit};
    }
    case TRecordRotation::ByDay:
      return {DayFilePath(settings.Path, sampleDate), lastDate.isValid() && lastDate != sampleDate};
  }
  return {settings.Path, false};
}

QString DayFilePath(const QString& base, QDate date) {
  return WithTag(base, date.toString(QStringLiteral("yyyy-MM-dd")));
}

QString RotatedFilePath(const QString& base, const QDateTime& at,
                        const std::function<bool(const QString&)>& exists) {
  const QString stamp = at.toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString path = WithTag(base, stamp);
  for (int n = 1; exists(path); ++n) path = WithTag(base, stamp + u'-' + QString::number(n));
  return path;
}

bool RowRecorder::Append(const TRegList& regs, TDateTime now) {
  const TSampleTime time = SampleTime(now);
  QString out;
  for (const TViewReg& reg : regs) {
    if (settings_.SelectedOnly && !reg.Selected) continue;
    const TRowReading reading = ReadRow(reg, now);
    out += SampleLine(TSampleFormat::Csv, time,
                      MakeSampleRow(reg, reading, RowValue(reg, reading, now)));
  }
  if (out.isEmpty()) return true;  // no row to record: nothing to write, nothing failed
  QByteArray bytes = out.toUtf8();

  const QDateTime at = FromDateTime(now);
  // Only a size rotation looks at the file's size: one stat per sample, and none otherwise.
  const qint64 size =
      settings_.Rotation == TRecordRotation::BySize ? QFileInfo(settings_.Path).size() : 0;
  const TRotationStep step = DecideRotation(settings_, size, bytes.size(), lastDate_, at.date());
  if (step.Rotate && settings_.Rotation == TRecordRotation::BySize) {
    QFile full(step.Path);
    // QFile::rename refuses a name that exists, so a file that appeared meanwhile is kept too.
    if (!full.rename(
            RotatedFilePath(step.Path, at, [](const QString& p) { return QFile::exists(p); }))) {
      error_ = full.errorString();
      return false;
    }
  }

  // Opened anew for each sample: an open descriptor would keep writing into a folder that is gone.
  QFile file(step.Path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
    error_ = file.errorString();
    return false;
  }
  if (file.size() == 0) bytes.prepend(SampleHeader(TSampleFormat::Csv).toUtf8());
  const bool whole = file.write(bytes) == bytes.size() && file.flush();
  if (!whole) error_ = file.errorString();
  file.close();
  if (whole) lastDate_ = at.date();
  return whole;
}

}  // namespace vx
