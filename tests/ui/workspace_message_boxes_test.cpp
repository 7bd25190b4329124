// The desktop's message boxes: a box is shown over the window that raised it, whichever window is
// active, and centred on it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "base/user_message.h"
#include "ui/workspace/message_boxes.h"

namespace vx {
namespace {

struct SeenBox {
  QWidget* parent = nullptr;
  QRect geometry;
  QString text;
};

// Runs `raise`, which shows a modal box; a timer records the box once it is up and answers it with
// `answer` (accepting it when none is given).
SeenBox Raise(const std::function<void()>& raise,
              const std::function<void(QMessageBox*)>& answer = {}) {
  SeenBox seen;
  QTimer poll;
  int ticks = 0;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box && box->isVisible()) {
      seen = {box->parentWidget(), box->frameGeometry(), box->text()};
      if (answer)
        answer(box);
      else
        box->accept();
    } else if (modal && ++ticks > 1000) {
      modal->close();  // never wait for ever on a box that is not ours
    }
  });
  poll.start(5);
  raise();
  return seen;
}

class MessageBoxes : public ::testing::Test {
 protected:
  MessageBoxes() {
    InstallMessageBoxes();
    window1.setGeometry(10, 10, 300, 200);
    window2.setGeometry(420, 300, 360, 260);
    window1.show();
    window2.show();
    dialog.setGeometry(450, 330, 300, 200);
    dialog.show();
    // The user has gone back to window 1: it is the active window when the warning comes.
    window1.activateWindow();
  }

  QWidget window1;
  QWidget window2;
  QDialog dialog{&window2};  // window 2's dialog
  QLineEdit* field = new QLineEdit(&dialog);
};

TEST_F(MessageBoxes, BoxIsCentredOnTheDialogThatRaisedIt) {
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window1));
  const SeenBox seen = Raise([&] { ShowWarning(QStringLiteral("Addr范围为0~65535"), field); });
  EXPECT_EQ(seen.text, "Addr范围为0~65535");
  EXPECT_EQ(seen.parent, &dialog);
  const QPoint off = seen.geometry.center() - dialog.frameGeometry().center();
  EXPECT_LE(off.manhattanLength(), 2) << off.x() << "," << off.y();
}

TEST_F(MessageBoxes, WithoutAnOriginTheActiveWindowHoldsTheBox) {
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window1));
  EXPECT_EQ(Raise([] { ShowWarning(QStringLiteral("x")); }).parent, &window1);
  // An origin no longer on screen gives way to the active window too.
  dialog.hide();
  window1.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window1));
  EXPECT_EQ(Raise([&] { ShowWarning(QStringLiteral("x"), field); }).parent, &window1);
}

// A question that can be cancelled offers Yes, No and Cancel; each gives its answer, and Escape
// cancels.
TEST_F(MessageBoxes, YesNoCancelAnswersWithTheButtonPressed) {
  const struct {
    QMessageBox::StandardButton press;  // NoButton: Escape
    MsgAnswer answer;
  } cases[] = {{QMessageBox::Yes, MsgAnswer::Yes},
               {QMessageBox::No, MsgAnswer::No},
               {QMessageBox::Cancel, MsgAnswer::Cancel},
               {QMessageBox::NoButton, MsgAnswer::Cancel}};
  for (const auto& c : cases) {
    MsgAnswer got = MsgAnswer::Ok;
    QMessageBox::StandardButtons offered;
    const SeenBox seen =
        Raise([&] { got = AskYesNoCancel(QStringLiteral("窗口设置已修改，是否保存？"), &window2); },
              [&](QMessageBox* box) {
                offered = box->standardButtons();
                if (c.press == QMessageBox::NoButton)
                  QTest::keyClick(box, Qt::Key_Escape);
                else
                  box->button(c.press)->click();
              });
    EXPECT_EQ(seen.text, "窗口设置已修改，是否保存？");
    EXPECT_EQ(offered, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(got, c.answer) << int(c.press);
  }
}

}  // namespace
}  // namespace vx
