// What the program's dialogs share: a non-modal window that stays on top with a fixed border and
// the 12 px "Monospace" font, placed with its centre on the window that opened it, closed by Esc
// (QDialog's own Esc handling).
#pragma once

#include <QComboBox>
#include <QIcon>
#include <QString>
#include <functional>

class QDialog;
class QFileDialog;
class QLineEdit;
class QWidget;

namespace vx {

void SetUpDialogWindow(QDialog* dialog, const QString& caption);

// left = window left + window width / 2 - dialog width / 2; top likewise.
void CentreDialogOver(QWidget* dialog, const QWidget* window);

// Shows a non-modal dialog centred over the window and brings it to the front.
void ShowCentredOver(QWidget* dialog, const QWidget* window);

// Enter in a checked field runs the field's check before the dialog sees the key. The check warns
// and puts the field's default back when it refuses (returning false); the key then stops there,
// so the default button never runs on a value the user did not choose. When the check passes the
// key goes on as usual.
void CheckBeforeEnter(QLineEdit* edit, std::function<bool()> check);

// Closes every window that `owner` owns, directly or through another owned window (its dialogs,
// their rule editors), so none of them outlives its owner's close on screen.
void CloseOwnedWindows(QWidget* owner);

// Runs a file dialog and returns the chosen file, empty when cancelled: the program's one way of
// asking for a file, which tests replace.
std::function<QString(QFileDialog*)>& FileDialogRunner();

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
