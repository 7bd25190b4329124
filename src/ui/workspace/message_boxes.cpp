// Qt message boxes for the user-message seam: caption, text, icon and button set as given.
#include "ui/workspace/message_boxes.h"

#include <QApplication>
#include <QMessageBox>

#include "base/user_message.h"

namespace vx {

// The active window alone is not enough: a field check that runs because the user clicked into
// another window raises its warning after that other window became active, and right after a file
// dialog closes no window may be active yet.
QWidget* MessageBoxParent(const UserMessage& m) {
  if (const auto* w = qobject_cast<const QWidget*>(m.origin)) {
    QWidget* window = const_cast<QWidget*>(w)->window();
    if (window->isVisible()) return window;
  }
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

void InstallMessageBoxes() {
  SetMessageHandler([](const UserMessage& m) {
    QMessageBox box(MessageBoxParent(m));
    box.setWindowTitle(m.caption);
    box.setText(m.text);
    switch (m.icon) {
      case MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
      case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
      case MsgIcon::Info: box.setIcon(QMessageBox::Information); break;
      case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    }
    if (m.buttons == MsgButtons::YesNo) {
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      box.setDefaultButton(QMessageBox::Yes);
      box.setEscapeButton(QMessageBox::No);
      return box.exec() == QMessageBox::Yes ? MsgAnswer::Yes : MsgAnswer::No;
    }
    if (m.buttons == MsgButtons::YesNoCancel) {
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      box.setDefaultButton(QMessageBox::Yes);
      box.setEscapeButton(QMessageBox::Cancel);
      const int answer = box.exec();
      return answer == QMessageBox::Yes  ? MsgAnswer::Yes
             : answer == QMessageBox::No ? MsgAnswer::No
                                         : MsgAnswer::Cancel;
    }
    if (m.buttons == MsgButtons::Yes) {
      box.setStandardButtons(QMessageBox::Yes);
      box.exec();
      return MsgAnswer::Yes;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return MsgAnswer::Ok;
  });
}

}  // namespace vx
