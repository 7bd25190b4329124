// Recording a window's rows to CSV: the rows read as the list reads them, formatted as the
// command-line poller's CSV records, appended per sample.
#include "ui/workspace/row_recording.h"

#include <QFile>
#include <QFileInfo>

#include "model/row_text.h"
#include "model/sample_format.h"
#include "registry/row_reader.h"

namespace vx {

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
  // Opened anew for each sample: an open descriptor would keep writing into a folder that is gone.
  QFile file(settings_.Path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
    error_ = file.errorString();
    return false;
  }
  if (file.size() == 0) out.prepend(SampleHeader(TSampleFormat::Csv));
  const QByteArray bytes = out.toUtf8();
  const bool whole = file.write(bytes) == bytes.size() && file.flush();
  if (!whole) error_ = file.errorString();
  file.close();
  return whole;
}

}  // namespace vx
