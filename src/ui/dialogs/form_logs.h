// TFormLogs: the traffic log window, showing the program-wide list of log lines live, with buttons
// to clear it and to save it to a plain text file. There is one for the whole program, made at
// start-up: every engine writes into the one list it shows, and every workspace window places and
// toggles that same window with its tool button.
//
// At the fastest cycle several ports add well over a hundred lines a second. The window does not
// touch the text widget per line: new lines wait in a batch that a short timer appends in one call.
// The text widget keeps at most as many lines as the list does, so it shows exactly the list. It
// follows the list while hidden too: a batch costs little, whereas loading a full list into the
// widget when the window is shown again stalls the program for a second or more.
#pragma once

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "base/clock.h"
#include "engine/line_sink.h"

class QFileDialog;
class QPlainTextEdit;
class QPushButton;

namespace vx {

// The proposed file name of a saved log: local date and time "yyyymmddhhnnss" and ".log".
QString LogFileName(TDateTime t);

class TFormLogs : public QWidget {
  Q_OBJECT
 public:
  // Shows `lines` (the program's traffic log unless a test gives its own).
  explicit TFormLogs(QWidget* owner = nullptr, LineList* lines = nullptr);

  // How long a new line may wait before it is shown.
  static constexpr int kBatchMs = 100;

  QPushButton* Button_Clear = nullptr;
  QPushButton* Button_SaveTo = nullptr;
  QPlainTextEdit* Memo_Log = nullptr;
  QFileDialog* SaveDialog1 = nullptr;

  // Empties the log: the list and what is shown.
  void Button_ClearClick();
  // Asks for a file under the proposed name, tells the user the name and writes the log there one
  // line per line; a file that cannot be written is reported and the log stays as it is.
  void Button_SaveToClick();

  // Appends the waiting lines now rather than at the next batch.
  void FlushLines();

 signals:
  // Shown (FormShow) or closed (FormClose): the workspace windows set their ToolButton_Log down or
  // up to match.
  void visibilityChanged(bool shown);

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void LineAdded(const QString& line);
  void Cleared();
  void Reload();

  LineList* lines_;
  QStringList pending_;
  QTimer batch_;
};

}  // namespace vx
