// Shared dialog window set-up and placement.
#include "ui/dialogs/dialog_frame.h"

#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QStyle>

namespace vx {

void SetUpDialogWindow(QDialog* dialog, const QString& caption) {
  dialog->setWindowTitle(caption);
  dialog->setModal(false);
  dialog->setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint |
                         Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  QFont font(QStringLiteral("Monospace"));
  font.setStyleHint(QFont::Monospace);
  font.setPixelSize(12);
  dialog->setFont(font);
}

void CentreDialogOver(QWidget* dialog, const QWidget* window) {
  if (!window) return;
  dialog->move(window->x() + window->width() / 2 - dialog->width() / 2,
               window->y() + window->height() / 2 - dialog->height() / 2);
}

void ShowCentredOver(QWidget* dialog, const QWidget* window) {
  dialog->show();
  CentreDialogOver(dialog, window);
  dialog->raise();
  dialog->activateWindow();
}

QIcon ImageListIcon(int index) {
  QStyle* style = QApplication::style();
  switch (index) {
    case 0:
      return style->standardIcon(QStyle::SP_FileDialogNewFolder);  // add
    case 1:
      return style->standardIcon(QStyle::SP_FileDialogDetailedView);  // modify
    case 2:
      return style->standardIcon(QStyle::SP_TrashIcon);  // delete
    case 6:
      return style->standardIcon(QStyle::SP_MediaPlay);  // enable
    case 7:
      return style->standardIcon(QStyle::SP_MediaStop);  // disable
    default:
      return QIcon();
  }
}

void DropDownComboBox::showPopup() {
  emit droppingDown();
  QComboBox::showPopup();
}

}  // namespace vx
