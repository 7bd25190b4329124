// Recording a window's rows: one CSV record per row per sample, appended to a file that is opened,
// written and closed again for every sample, so that a crash loses at most the sample being
// written and a folder that vanished or a full disk shows up at the next sample.
#pragma once

#include <QString>

#include "base/clock.h"
#include "model/view_reg.h"

namespace vx {

// What the user chose in the recording dialog.
struct RecordSettings {
  QString Path;
  int IntervalMs = 0;         // 0: at every refresh of the window
  bool SelectedOnly = false;  // only the rows selected at the sample, else all of them
};

class RowRecorder {
 public:
  explicit RowRecorder(RecordSettings settings) : settings_(std::move(settings)) {}
  const RecordSettings& Settings() const { return settings_; }

  // Appends the records of `regs` as they read at `now` (the header first when the file is new or
  // empty). Reads only: no row and no engine changes. False when the file could not be written
  // whole; ErrorString() says why.
  bool Append(const TRegList& regs, TDateTime now);
  const QString& ErrorString() const { return error_; }

 private:
  RecordSettings settings_;
  QString error_;
};

}  // namespace vx
