// Recording a window's rows: one CSV record per row per sample, appended to a file that is opened,
// written and closed again for every sample, so that a crash loses at most the sample being
// written and a folder that vanished or a full disk shows up at the next sample. On request the
// recording rotates: by size (the full file is moved aside under the time of the rotation) or by
// day (one file per local date); which file a sample goes to is decided by a pure function.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>

#include "base/clock.h"
#include "model/view_reg.h"

namespace vx {

enum class TRecordRotation { None, BySize, ByDay };

// What the user chose in the recording dialog.
struct RecordSettings {
  QString Path;               // the chosen file: the live file, or the base of the day files
  int IntervalMs = 0;         // 0: at every refresh of the window
  bool SelectedOnly = false;  // only the rows selected at the sample, else all of them
  TRecordRotation Rotation = TRecordRotation::None;
  int RotateMB = 10;  // BySize: the file is moved aside before it would pass this (MiB)
};

// Where one sample goes.
struct TRotationStep {
  QString Path;         // the file the sample is appended to
  bool Rotate = false;  // BySize: move that file aside first; ByDay: the date changed, a new file
  bool operator==(const TRotationStep&) const = default;
};

// The decision for one sample of `sampleBytes` bytes of records: `fileSize` is the size of the
// chosen file now (0 when it is not there), `lastDate` the local date of the previous sample of
// this recording (invalid before the first) and `sampleDate` this sample's. A sample is never
// split: it goes whole to one file, even when alone it is larger than the limit.
TRotationStep DecideRotation(const RecordSettings& settings, qint64 fileSize, qint64 sampleBytes,
                             QDate lastDate, QDate sampleDate);

// "plant.csv" → "plant-2026-03-04.csv": the file of one day.
QString DayFilePath(const QString& base, QDate date);
// "plant.csv" → "plant-20260304-081500.csv", the name a full file is moved to at `at`; "-1", "-2"…
// is added when a file of that name `exists` already, so no file is ever replaced.
QString RotatedFilePath(const QString& base, const QDateTime& at,
                        const std::function<bool(const QString&)>& exists);

class RowRecorder {
 public:
  explicit RowRecorder(RecordSettings settings) : settings_(std::move(settings)) {}
  const RecordSettings& Settings() const { return settings_; }

  // Appends the records of `regs` as they read at `now` (the header first when the file is new or
  // empty), rotating first when the settings ask. Reads only: no row and no engine changes. False
  // when the file could not be written whole or a full file not moved aside; ErrorString() says
  // why.
  bool Append(const TRegList& regs, TDateTime now);
  const QString& ErrorString() const { return error_; }

 private:
  RecordSettings settings_;
  QString error_;
  QDate lastDate_;  // of the previous sample: a day file changes when the date does
};

}  // namespace vx
