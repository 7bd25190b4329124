// A workspace window's recording: its dialog, its start and stop, the mark in the caption, and
// the samples taken at the refresh or on a timer of their own.
#include "base/user_message.h"
#include "ui/workspace/form_view.h"
#include "ui/workspace/record_dialog.h"

namespace vx {

void TFormView::MenuItem_RecordClick() {
  if (!RecordDialog) {
    RecordDialog = new TFormRecord(
        this, [this](const RecordSettings& s) { return StartRecording(s); },
        [this] { StopRecording(); });
    connect(&Timer_Record, &QTimer::timeout, this, &TFormView::RecordSample);
    Timer_Record.setObjectName(QStringLiteral("Timer_Record"));
  }
  RecordDialog->ShowRecording(Recording());
  RecordDialog->show();
  RecordDialog->raise();
}

bool TFormView::StartRecording(const RecordSettings& settings) {
  StopRecording();
  recorder_ = std::make_unique<RowRecorder>(settings);
  RecordSample();  // the first sample at once: a file that cannot be written is told now
  if (!recorder_) return false;
  if (settings.IntervalMs > 0) Timer_Record.start(settings.IntervalMs);
  setWindowTitle(Caption() + tr(" [记录中]"));
  if (RecordDialog) RecordDialog->ShowRecording(true);
  return true;
}

void TFormView::StopRecording() {
  Timer_Record.stop();
  recorder_.reset();
  setWindowTitle(Caption());
  if (RecordDialog) RecordDialog->ShowRecording(false);
}

void TFormView::RecordSample() {
  if (!recorder_ || recorder_->Append(Regs, Now())) return;
  const QString text = tr("记录失败，已停止记录!") + recorder_->Settings().Path +
                       u'\n' + recorder_->ErrorString();
  StopRecording();
  ShowError(text, this);
}

}  // namespace vx
