// The window's "帮助" menu and the hidden "文件读写": the guide opened at the address its setting
// names or, without one, at the guide the build ships; a missing page or a refused link told in a
// message; the about box and the file-record dialog shown over the window.
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "base/user_message.h"
#include "config/config_file.h"
#include "ui/dialogs/form_about.h"
#include "ui/dialogs/form_edit_file.h"
#include "ui/widgets/url_label.h"
#include "ui/workspace/app_start.h"
#include "ui/workspace/form_ctrl.h"
#include "ui/workspace/form_view.h"
#include "ui/workspace/help_page.h"
#include "ui/workspace/workspace_context.h"
#include "window_parts.h"

namespace vx {
namespace {

// The program started as the desktop starts it, its settings in a folder of the test's own, links
// and messages recorded.
class HelpMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(settingsDir_.isValid());
    // Never the user's own settings file; every test of this program points the path anew.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
    OpenHelpUrl() = [this](const QUrl& u) {
      opened_ << u;
      return openerWorks_;
    };
    SetMessageHandler([this](const UserMessage& m) {
      messages_.push_back(m);
      return MsgAnswer::Ok;
    });
    started_ = CreateForms(workspace_, ProgramForms());
  }
  void TearDown() override { DestroyForms(workspace_); }

  static void SetHelpSetting(const QString& v) {
    if (v.isNull()) ProgramSettings()->remove(QLatin1String(kHelpUrlKey));
    else ProgramSettings()->setValue(QLatin1String(kHelpUrlKey), v);
  }
  QString WriteFile(const QString& name) {
    const QString path = settingsDir_.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html></html>");
    return path;
  }

  QTemporaryDir settingsDir_;
  QList<QUrl> opened_;
  bool openerWorks_ = true;
  std::vector<UserMessage> messages_;
  WorkspaceContext workspace_;  // outlives the forms: TearDown ends them
  StartedForms started_;
};

TEST_F(HelpMenu, WithoutASettingOpensTheGuideTheBuildShips) {
  SetHelpSetting(QString());
  const QUrl guide = DefaultHelpUrl();
  ASSERT_TRUE(guide.isLocalFile());
  EXPECT_TRUE(guide.toLocalFile().endsWith("/share/doc/veltrapax/guide/index.html"));
  QFile page(guide.toLocalFile());
  ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << qPrintable(guide.toLocalFile());
  const QString html = QString::fromUtf8(page.readAll());
  for (const char* topic : {"veltrapax-sim", "端口...", "添加...", "曲线", "日志", "规则",
                            "保存配置文件...", "veltrapax-cli"})
    EXPECT_TRUE(html.contains(QString::fromUtf8(topic))) << topic;

  EXPECT_TRUE(test::Action(started_.FirstView, "MenuItem_HelpHelp")->isEnabled());
  test::Action(started_.FirstView, "MenuItem_HelpHelp")->trigger();
  EXPECT_EQ(opened_, QList<QUrl>{guide});
  EXPECT_TRUE(messages_.empty());
}

TEST_F(HelpMenu, OpensTheAddressItsSettingNamesOrSaysWhyItCannot) {
  const QString page = WriteFile("guide.html");
  const QString missing = settingsDir_.filePath("gone/index.html");
  struct Case {
    QString setting;
    bool openerWorks;
    QUrl opened;        // empty: nothing handed to the desktop
    QString message;    // a part of the error message; empty: none
  } cases[] = {
      {"https://example.com/veltrapax/guide.html", true,
       QUrl("https://example.com/veltrapax/guide.html"), {}},
      {QUrl::fromLocalFile(page).toString(), true, QUrl::fromLocalFile(page), {}},
      {page, true, QUrl::fromLocalFile(page), {}},  // a plain path is a file
      {"  " + page + " ", true, QUrl::fromLocalFile(page), {}},
      {missing, true, {}, "找不到帮助页面：" + missing},
      {QUrl::fromLocalFile(missing).toString(), true, {}, "找不到帮助页面：" + missing},
      {"guide/index.html", true, {}, "帮助页面的地址无效：guide/index.html"},
      {page, false, QUrl::fromLocalFile(page), "无法在浏览器中打开帮助页面："},
  };
  for (const Case& c : cases) {
    SetHelpSetting(c.setting);
    openerWorks_ = c.openerWorks;
    opened_.clear();
    messages_.clear();
    test::Action(started_.FirstView, "MenuItem_HelpHelp")->trigger();
    EXPECT_EQ(opened_, c.opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{c.opened})
        << qPrintable(c.setting);
    if (c.message.isEmpty()) {
      EXPECT_TRUE(messages_.empty()) << qPrintable(c.setting);
      continue;
    }
    ASSERT_EQ(messages_.size(), 1u) << qPrintable(c.setting);
    const UserMessage& m = messages_[0];
    EXPECT_EQ(m.caption, "Error");
    EXPECT_EQ(m.icon, MsgIcon::Error);
    EXPECT_EQ(m.origin, started_.FirstView);
    EXPECT_TRUE(m.text.contains(c.message)) << qPrintable(m.text);
    // The message names where the address is set.
    EXPECT_TRUE(m.text.contains(ProgramSettings()->fileName())) << qPrintable(m.text);
    EXPECT_TRUE(m.text.contains(kHelpUrlKey)) << qPrintable(m.text);
  }
}

TEST_F(HelpMenu, AboutShowsTheBoxOverTheWindowWithTheGuideAsItsLink) {
  const QString page = WriteFile("mine.html");
  SetHelpSetting(page);
  auto* about = workspace_.FormCtrl->findChild<TFormAbout*>();
  ASSERT_NE(about, nullptr);
  EXPECT_FALSE(about->isVisible());
  TFormView* v = started_.FirstView;
  test::Action(v, "MenuItem_About")->trigger();
  ASSERT_TRUE(about->isVisible());
  EXPECT_EQ(about->Label2->text(), ProgramFileVersion());
  EXPECT_EQ(about->UrlLabel1->URL(), QUrl::fromLocalFile(page).toString());
  EXPECT_EQ(about->pos(), QPoint(v->x() + v->width() / 2 - about->width() / 2,
                                 v->y() + v->height() / 2 - about->height() / 2));
}

TEST_F(HelpMenu, FileRecordItemShowsTheOneDialogWhichKeepsItsFields) {
  auto* dlg = workspace_.FormCtrl->findChild<TFormEditFile*>();
  ASSERT_NE(dlg, nullptr);
  EXPECT_FALSE(dlg->isVisible());
  TFormView* v = started_.FirstView;
  test::Action(v, "MenuItem_EditFile")->trigger();
  ASSERT_TRUE(dlg->isVisible());
  EXPECT_FALSE(dlg->isModal());
  dlg->Edit_ID->setText("9");
  dlg->close();
  test::Action(v, "MenuItem_EditFile")->trigger();
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(dlg->Edit_ID->text(), "9");
}

}  // namespace
}  // namespace vx
