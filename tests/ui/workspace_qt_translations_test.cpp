// Qt's own texts in Chinese: the standard buttons and the file dialogs, when Debian's catalogue is
// installed; without it the program runs on in English.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>

#include "ui/workspace/qt_translations.h"

namespace vx {
namespace {

// Checks that Qt's standard texts come out in Chinese once InstallQtTranslations loads
// qtbase_zh_CN.qm from QtTranslationsDir, and that a folder without the catalogue yields no
// translator and leaves English. The first test skips when the catalogue is absent, and removes
// its translator at the end so later tests see Qt's own texts.
TEST(QtTranslations, StandardDialogsSpeakChineseWhenTheCatalogueIsInstalled) {
  const QString file = QtTranslationsDir() + QStringLiteral("/qtbase_zh_CN.qm");
  if (!QFile::exists(file))
    GTEST_SKIP() << qPrintable(file) << " is missing: install the Debian package "
                 << "qt6-translations-l10n";
  QTranslator* translator = InstallQtTranslations();
  ASSERT_NE(translator, nullptr);

  QMessageBox box;
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok);
  QFileDialog files;
  // Only Qt's own dialog builds the look-in label and button box, so findChild can reach them by
  // object name.
  files.setOption(QFileDialog::DontUseNativeDialog);
  auto* lookIn = files.findChild<QLabel*>(QStringLiteral("lookInLabel"));
  auto* buttons = files.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  ASSERT_TRUE(lookIn && buttons);
  const std::pair<QString, QString> texts[] = {
      {box.button(QMessageBox::Yes)->text(), QStringLiteral("是(&Y)")},
      {box.button(QMessageBox::No)->text(), QStringLiteral("否(&N)")},
      {box.button(QMessageBox::Ok)->text(), QStringLiteral("确定")},
      {lookIn->text(), QStringLiteral("查找范围：")},
      {buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消")},
  };
  for (const auto& [shown, chinese] : texts) EXPECT_EQ(shown, chinese);

  // Without this removal, the English expected in AMissingCatalogueLeavesQtsOwnTexts would come
  // back translated.
  QCoreApplication::removeTranslator(translator);
  delete translator;
}

TEST(QtTranslations, AMissingCatalogueLeavesQtsOwnTexts) {
  QTemporaryDir empty;
  // An empty temporary folder holds no catalogue, so nothing is installed.
  EXPECT_EQ(InstallQtTranslations(empty.path()), nullptr);
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
}

}  // namespace
}  // namespace vx
