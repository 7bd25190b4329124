// "记录": the small dialog of a window's recording. The file is chosen through the program's file
// dialog runner; the interval is every refresh or every N ms; the rows are all or the selected
// ones; the recording rotates by size, by day or not at all. Start and stop are the window's: the
// dialog asks for them and shows which one applies.
#pragma once

#include <QDialog>
#include <functional>

#include "ui/workspace/row_recording.h"

class QButtonGroup;
class QFileDialog;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace vx {

class TFormRecord : public QDialog {
  Q_OBJECT
 public:
  // `start` begins a recording with the settings shown (true when it began), `stop` ends it.
  TFormRecord(QWidget* parent, std::function<bool(const RecordSettings&)> start,
              std::function<void()> stop);

  // The settings as the dialog shows them now.
  RecordSettings Settings() const;
  // Shows whether a recording runs: the settings are fixed meanwhile, and only "停止" applies.
  void ShowRecording(bool recording);

 private:
  void ChooseFile();
  void StartClick();

  std::function<bool(const RecordSettings&)> start_;
  std::function<void()> stop_;
  QLineEdit* Edit_File = nullptr;
  QPushButton* Button_File = nullptr;
  QRadioButton* Radio_EveryRefresh = nullptr;
  QRadioButton* Radio_EveryMs = nullptr;
  QSpinBox* SpinBox_Ms = nullptr;
  QRadioButton* Radio_AllRows = nullptr;
  QRadioButton* Radio_SelectedRows = nullptr;
  QRadioButton* Radio_RotateNone = nullptr;
  QRadioButton* Radio_RotateSize = nullptr;
  QSpinBox* SpinBox_RotateMB = nullptr;
  QRadioButton* Radio_RotateDay = nullptr;
  QPushButton* Button_Start = nullptr;
  QPushButton* Button_Stop = nullptr;
  QFileDialog* RecordFile1 = nullptr;
};

}  // namespace vx
