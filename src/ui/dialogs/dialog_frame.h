// What the program's dialogs share: a non-modal window that stays on top with a fixed border and
// the 12 px "Monospace" font, placed with its centre on the window that opened it, closed by Esc
// (QDialog's own Esc handling).
#pragma once

#include <QComboBox>
#include <QIcon>
#include <QString>

class QDialog;
class QWidget;

namespace vx {

void SetUpDialogWindow(QDialog* dialog, const QString& caption);

// left = window left + window width / 2 - dialog width / 2; top likewise.
void CentreDialogOver(QWidget* dialog, const QWidget* window);

// Shows a non-modal dialog centred over the window and brings it to the front.
void ShowCentredOver(QWidget* dialog, const QWidget* window);

// The button images of the workspace window's 16 px image list, by their index there.
QIcon ImageListIcon(int index);

// A drop-down list that announces each time it is about to open, so its items can be refreshed.
class DropDownComboBox : public QComboBox {
  Q_OBJECT
 public:
  using QComboBox::QComboBox;
  void showPopup() override;

 signals:
  void droppingDown();
};

}  // namespace vx
