// Qt message boxes for the user-message seam: caption, text, icon and button set as given.
#include "ui/workspace/message_boxes.h"

#include <QApplication>
#include <QMessageBox>

#include "base/user_message.h"

namespace vx {

void InstallMessageBoxes() {
  SetMessageHandler([](const UserMessage& m) {
    QMessageBox box(QApplication::activeWindow());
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
