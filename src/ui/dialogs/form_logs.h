// TFormLogs: the traffic log window, showing the program-wide list of log lines live, with buttons
// to clear it and to save it to a plain text file. There is one for the whole program, made at
// start-up: every engine writes into the one list it shows, and every workspace window places and
// toggles that same window with its tool button.
//
// At the fastest cycle several ports add well over a hundred lines a second, and a device gone
// wrong can send many thousands a second. The window does no work per line: a short timer,
// started by the first new line, brings its list up to date in one step per batch, and the list
// draws only the rows in sight (log_view.h). While closed it does nothing; shown again, it catches
// up in one step. The log keeps its newest lines within bounds (LineList); how many it dropped is
// shown beside the buttons.
//
// Beside the raw lines ("原始") the window has a decoded view ("解析"): the same traffic in words,
// with timeouts and diagnosis hints, filtered by port, by slave and to errors only ("仅错误").
// The raw view stays as it is.
#pragma once

#include <QTimer>
#include <QWidget>

#include "base/clock.h"
#include "engine/line_sink.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QWidget;

namespace vx {

class DecodedLines;
class TLogView;
class TrafficLog;

// The proposed file name of a saved log: local date and time "yyyymmddhhnnss" and ".log".
QString LogFileName(TDateTime t);

// The notice of lines the log dropped: "已丢弃 N 行".
QString DroppedText(qint64 dropped);

class TFormLogs : public QWidget {
  Q_OBJECT
 public:
  // Shows `lines` and `traffic` (the program's raw and decoded traffic logs unless a test gives
  // its own).
  explicit TFormLogs(QWidget* owner = nullptr, LineList* lines = nullptr,
                     TrafficLog* traffic = nullptr);

  // How long a new line may wait before it is shown.
  static constexpr int kBatchMs = 100;

  QPushButton* Button_Clear = nullptr;
  QPushButton* Button_SaveTo = nullptr;
  QLabel* Label_Dropped = nullptr;  // hidden while the log has dropped nothing
  TLogView* Memo_Log = nullptr;
  QFileDialog* SaveDialog1 = nullptr;
  // The two views, raw first; the filter row shows with the decoded view only.
  QPushButton* Button_Raw = nullptr;
  QPushButton* Button_Decoded = nullptr;
  QStackedWidget* Stack_Views = nullptr;
  TLogView* Memo_Decoded = nullptr;
  QWidget* Panel_Filter = nullptr;
  QComboBox* Combo_Port = nullptr;  // "全部端口", then every port seen in the traffic
  QSpinBox* Spin_Slave = nullptr;   // -1 shows "全部从站"
  QCheckBox* Check_Errors = nullptr;

  // Shows the decoded view (true) or the raw one.
  void ShowDecoded(bool decoded);
  bool DecodedShown() const;
  const DecodedLines& Decoded() const { return *decoded_; }

  // Empties the log: the list and what is shown.
  void Button_ClearClick();
  // Asks for a file under the proposed name, tells the user the name and writes the log there one
  // line per line; a file that cannot be written is reported and the log stays as it is.
  void Button_SaveToClick();

  // Shows the waiting lines now rather than at the next batch.
  void FlushLines();

 signals:
  // Shown (FormShow) or closed (FormClose): the workspace windows set their ToolButton_Log down or
  // up to match.
  void visibilityChanged(bool shown);

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void LineAdded();
  void ShowDropped();
  void FilterChanged();
  void FollowDecoded();

  LineList* lines_;
  TrafficLog* traffic_;
  DecodedLines* decoded_;
  QTimer batch_;
};

}  // namespace vx
