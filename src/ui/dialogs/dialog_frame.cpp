// Shared dialog window set-up and placement.
#include "ui/dialogs/dialog_frame.h"

#include "base/test_seams.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFont>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>

namespace vx {
namespace {

// Owned by its field, so it goes with it.
class EnterCheck : public QObject {
 public:
  // The field is the parent, so this filter is deleted together with the field and needs no other
  // owner.
  EnterCheck(QLineEdit* edit, std::function<bool()> check)
      : QObject(edit), check_(std::move(check)) {
    edit->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // Returning true swallows Return or Enter while the check fails, so the key reaches neither
      // the field nor the dialog's default button; any other key goes on as usual.
      if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !check_()) return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<bool()> check_;
};

}  // namespace

void SetUpDialogWindow(QDialog* dialog, const QString& caption) {
  dialog->setWindowTitle(caption);
  // Non-modal, so the main window stays usable while the dialog is open and kept on top.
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
  // Centres on the window's current geometry, e.g. window x 100 and width 800 with dialog width
  // 200 gives x = 100 + 400 - 100 = 400; no window means the dialog stays where it is.
  dialog->move(window->x() + window->width() / 2 - dialog->width() / 2,
               window->y() + window->height() / 2 - dialog->height() / 2);
}

void ShowCentredOver(QWidget* dialog, const QWidget* window) {
  // Shown before centring so the move uses the size the dialog has once shown.
  dialog->show();
  CentreDialogOver(dialog, window);
  dialog->raise();
  dialog->activateWindow();
}

void CheckBeforeEnter(QLineEdit* edit, std::function<bool()> check) {
  // Not leaked: the field becomes its parent in the constructor.
  new EnterCheck(edit, std::move(check));
}

void CloseOwnedWindows(QWidget* owner) {
  // Collected first: closing a dialog may delete it and the windows it owns.
  QList<QPointer<QWidget>> windows;
  for (QWidget* w : owner->findChildren<QWidget*>())
    if (w->isWindow() && w->isVisible()) windows.append(w);
  // A QPointer turns null when an earlier close deleted this window, and the second visibility
  // test skips windows already closed with their owner.
  for (const QPointer<QWidget>& w : windows)
    if (w && w->isVisible()) w->close();
}

// Global because every file dialog of the program runs through it; tests answer in its place.
std::function<QString(QFileDialog*)>& FileDialogRunner() {
  static std::function<QString(QFileDialog*)> run = [](QFileDialog* d) {
    // The first chosen file, or an empty string when the dialog is cancelled.
    return d->exec() == QDialog::Accepted ? d->selectedFiles().value(0) : QString();
  };
  return run;
}
namespace {
[[maybe_unused]] const bool kFileDialogSeam = RegisterSeam("file dialog runner", &FileDialogRunner);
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
    case 3:
      return style->standardIcon(QStyle::SP_DialogResetButton);  // clear
    case 4:
      return style->standardIcon(QStyle::SP_DialogSaveButton);  // save
    case 6:
      return style->standardIcon(QStyle::SP_MediaPlay);  // enable
    case 7:
      return style->standardIcon(QStyle::SP_MediaStop);  // disable
    // Index 5 and any unlisted index give an empty icon.
    default:
      return QIcon();
  }
}

void DropDownComboBox::showPopup() {
  // Emitted first, so slots run before the list opens.
  emit droppingDown();
  QComboBox::showPopup();
}

}  // namespace vx
