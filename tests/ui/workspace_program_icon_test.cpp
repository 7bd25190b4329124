// The program icon embedded in the program: every size rendered from the SVG is there, each sharp
// at its own size, and it becomes the icon of windows and dialogs that have none of their own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>

#include "ui/workspace/program_icon.h"

namespace vx {
namespace {

TEST(ProgramIcon, EverySizeIsEmbeddedAndDialogsShowIt) {
  const QIcon icon = ProgramIcon();
  ASSERT_FALSE(icon.isNull()) << "the icon resource is not linked into the program";
  const QList<QSize> sizes = icon.availableSizes();
  for (int side : {16, 24, 32, 48, 64, 128, 256}) {
    EXPECT_TRUE(sizes.contains(QSize(side, side))) << side << " px missing";
    // Drawn from the file of that size, not scaled from another one.
    EXPECT_EQ(icon.pixmap(side).size(), QSize(side, side));
  }

  const QIcon before = QApplication::windowIcon();
  InstallProgramIcon();
  QDialog dialog;
  EXPECT_EQ(dialog.windowIcon().availableSizes(), sizes);
  QApplication::setWindowIcon(before);
}

}  // namespace
}  // namespace vx
