// The desktop program in English: with the English catalogue installed the menus, the list's
// status texts, the statistics window's hints and the port dialog speak English (screenshots workspace_list_en.png and
// dialogs_port_en.png beside the test program), while what a window writes to files keeps the
// Chinese; "设置" > "语言 / Language" is remembered in the settings file.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "dialogs_support.h"
#include "fake_device.h"
#include "fake_lines.h"
#include "model/sample_format.h"
#include "registry/port_registry.h"
#include "registry/row_reader.h"
#include "ui/dialogs/form_info.h"
#include "ui/dialogs/form_port.h"
#include "ui/workspace/form_view.h"
#include "ui/workspace/help_page.h"
#include "ui/workspace/ui_language.h"
#include "ui/workspace/workspace_context.h"
#include "window_parts.h"

namespace vx {
namespace {

TViewReg Reg(const QString& port, uint8_t fc, uint32_t addr) {
  TViewReg r;
  r.PortName = port;
  r.ID = 1;
  r.FC = fc;
  r.Addr = addr;
  return r;
}

bool SaveShot(QWidget& w, const char* name) {
  const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(name);
  std::cout << "screenshot: " << path.toStdString() << "\n";
  return w.grab().toImage().save(path);
}

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(settingsDir_.isValid());
    // Never the user's own settings file.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
  }
  void TearDown() override { ClearPorts(); }

  test::FakeLines lines_;
  QTemporaryDir settingsDir_;
  WorkspaceContext workspace_;
};

// The program switched to English, as a start-up with the language chosen does it.
class English : public Settings {
 protected:
  void SetUp() override {
    Settings::SetUp();
    ASSERT_TRUE(InstallUiLanguage(true)) << "the embedded :/i18n/veltrapax_en.qm did not load";
    ASSERT_TRUE(EnglishInUse());
  }
};

TEST_F(English, MenusAndListStatusesSpeakEnglishWhileRecordsKeepChinese) {
  const int32_t index = AddPort("pts/3", 9600, 8, 0, 1, "", mtRTU, 0, 1000, 50, 10);
  TMBm* port = Ports()[static_cast<size_t>(index)];
  const uint16_t holding[2] = {1234, 42};
  port->AddItems(1, 3, 0, 2, true, true, "", true);
  port->StoreRange(1, 3, 0, 2, holding, stOk);
  port->AddItems(1, 4, 0, 1, true, true, "", true);
  port->StoreItem(1, 4, 0, 0, stTimeOut);
  TFormView v(workspace_);
  v.RegList() = {Reg("pts/3", 3, 0), Reg("pts/3", 3, 1), Reg("pts/3", 4, 0), Reg("ttyUSB7", 3, 0)};
  v.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));

  const std::pair<const char*, const char*> menus[] = {
      {"MenuItem_File", "File"},         {"MenuItem_Set", "Settings"},
      {"MenuItem_Func", "Functions"},    {"MenuItem_Window", "Window"},
      {"MenuItem_Help", "Help"},         {"MenuItem_SetDisp", "Display Mode"},
      {"MenuItem_Language", "语言 / Language"}};
  for (const auto& [name, text] : menus) {
    ASSERT_TRUE(test::Menu(&v, name)) << name;
    EXPECT_EQ(test::Menu(&v, name)->title(), QString::fromUtf8(text)) << name;
  }
  const std::pair<const char*, const char*> actions[] = {
      {"MenuItem_FileOpenCFG", "Open Configuration..."}, {"MenuItem_SetPort", "Ports..."},
      {"MenuItem_FastFrame", "Fast Frame Detection"},    {"MenuItem_NewWindow", "New Window"},
      {"MenuItem_HelpHelp", "Help..."},                  {"MenuItem_LanguageZh", "中文"},
      {"MenuItem_LanguageEn", "English"}};
  for (const auto& [name, text] : actions) {
    ASSERT_TRUE(test::Action(&v, name)) << name;
    EXPECT_EQ(test::Action(&v, name)->text(), QString::fromUtf8(text)) << name;
  }
  EXPECT_TRUE(test::Action(&v, "MenuItem_LanguageEn")->isChecked());
  EXPECT_EQ(test::Button(&v, "ToolButton_AddReg")->toolTip(), QStringLiteral("Add registers"));

  // The list: a status and a missing port in English, values as they are.
  ASSERT_TRUE(QTest::qWaitFor([&] { return v.LastLayout().Items.size() >= 6; }, 5000));
  QStringList rows;
  for (const ListItem& it : v.LastLayout().Items)
    if (it.Kind == ListItemKind::Row) rows << it.Text.trimmed();
  EXPECT_TRUE(rows.contains(QStringLiteral("[00000D]Timeout"))) << rows.join(u'|').toStdString();
  EXPECT_TRUE(rows.contains(QStringLiteral("[00000D]ttyUSB7 does not exist")))
      << rows.join(u'|').toStdString();
  EXPECT_TRUE(SaveShot(v, "workspace_list_en.png"));

  // What a recording writes for the same row stays Chinese, as the command-line tool prints it.
  const TViewReg& timedOut = v.RegList()[2];
  const TRowReading reading = ReadRow(timedOut, Now());
  EXPECT_EQ(MakeSampleRow(timedOut, reading, RowValue(timedOut, reading, Now())).Status,
            QStringLiteral("响应超时"));
  EXPECT_EQ(StatusText(stTimeOut), QStringLiteral("响应超时"));
  EXPECT_EQ(StatusText(stTimeOut, TextFor::Screen), QStringLiteral("Timeout"));
}

TEST_F(English, PortDialogSpeaksEnglish) {
  AddPort("pts/3", 9600, 8, 0, 1, "NewSerial", mtRTU, 0, 1000, 50, 100);
  QWidget window;
  window.setGeometry(100, 100, 507, 360);
  window.show();
  TFormPort dialog;
  dialog.ShowFor(&window);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  dialog.ListBox_PortList->setCurrentRow(0);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Port"));
  EXPECT_EQ(dialog.Button_PortListEdit->text(), QStringLiteral("Apply"));
  EXPECT_EQ(dialog.Button_PortListDel->text(), QStringLiteral("Delete"));
  EXPECT_EQ(dialog.Button_PortListAdd->text(), QStringLiteral("Add"));
  QStringList groups;
  for (const QGroupBox* g : dialog.findChildren<QGroupBox*>()) groups << g->title();
  for (const char* title : {"Ports:", "Protocol:", "Line:"})
    EXPECT_TRUE(groups.contains(QString::fromLatin1(title))) << title << " in " << groups.join(u'|').toStdString();
  EXPECT_TRUE(SaveShot(dialog, "dialogs_port_en.png"));
}

// A line's hint in the statistics window speaks English with its numbers filled in; the log keeps
// the line as written, in the program's own words.
TEST_F(English, StatisticsHintSpeaksEnglishWhileTheLogKeepsChinese) {
  TMBm* m = Ports()[size_t(AddPort("pts/3", 9600, 8, 0, 1, "", mtRTU, 0, 1000, 50, 10))];
  const QByteArray ask = test::WithCrc(QByteArray::fromHex("020300000001"));
  const QByteArray noise = QByteArray::fromHex("55AA1337");
  for (int i = 0; i < 3; ++i) {
    m->SendFrame(reinterpret_cast<const uint8_t*>(ask.data()), int(ask.size()));
    m->InjectReceived(reinterpret_cast<const uint8_t*>(noise.data()), int(noise.size()));
    m->DealFrame();
  }
  QStringList hints;
  for (const InfoText& t : LayoutInfo(Ports(), 14, 7))
    if (t.Text.startsWith(QStringLiteral("[pts/3] "))) hints << t.Text;
  ASSERT_EQ(hints.size(), 1) << hints.join(u'|').toStdString();
  EXPECT_TRUE(hints[0].startsWith(QStringLiteral(
      "[pts/3] Hint: Baud rate, parity or protocol may not match: 3 blocks in a row")))
      << hints[0].toStdString();
  EXPECT_EQ(ProgramLog().Lines().filter(QStringLiteral("可能波特率、校验位或协议不匹配：已连续 3 次")).size(), 1)
      << ProgramLog().Lines().join(u'\n').toStdString();
}

TEST_F(English, HelpOpensTheEnglishGuide) {
  QUrl opened;
  OpenHelpUrl() = [&](const QUrl& url) {
    opened = url;
    return true;
  };
  test::Messages messages;
  TFormView v(workspace_);
  test::Action(&v, "MenuItem_HelpHelp")->trigger();
  EXPECT_TRUE(messages.shown.empty()) << messages.Last().toStdString();
  EXPECT_TRUE(opened.toLocalFile().endsWith(QStringLiteral("/guide/index.en.html")))
      << opened.toString().toStdString();
  EXPECT_TRUE(QFile::exists(opened.toLocalFile()));
}

TEST_F(Settings, LanguagePickedIsRememberedForTheNextStart) {
  EXPECT_EQ(SavedUiLanguage(), UiLanguage::Auto);
  test::Messages messages;
  TFormView v(workspace_);
  // This run is Chinese: that is the item checked, whatever is picked until the next start.
  EXPECT_TRUE(test::Action(&v, "MenuItem_LanguageZh")->isChecked());
  test::Action(&v, "MenuItem_LanguageEn")->trigger();
  EXPECT_EQ(SavedUiLanguage(), UiLanguage::English);
  ASSERT_EQ(messages.shown.size(), 1u);
  // Said in both languages: the user may read only the one just picked.
  EXPECT_TRUE(messages.Last().contains(QStringLiteral("重新启动")));
  EXPECT_TRUE(messages.Last().contains(QStringLiteral("started again")));

  const QString file = ProgramSettings()->fileName();
  EXPECT_TRUE(file.startsWith(settingsDir_.path()));
  ProgramSettings()->sync();
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral("[UI]\nLanguage=en"))) << text.toStdString();

  test::Action(&v, "MenuItem_LanguageZh")->trigger();
  EXPECT_EQ(SavedUiLanguage(), UiLanguage::Chinese);
  // The next start reads what was saved; a value the program does not know counts as no choice.
  ProgramSettings()->setValue(QLatin1String(kLanguageKey), QStringLiteral("fr"));
  EXPECT_EQ(SavedUiLanguage(), UiLanguage::Auto);
}

TEST(UiLanguageChoice, ThePickWinsElseTheDesktopsFirstMessageLanguage) {
  const struct {
    UiLanguage chosen;
    QStringList desktop;
    bool english;
  } cases[] = {
      {UiLanguage::Auto, {"en_US"}, true},          {UiLanguage::Auto, {"en-GB", "zh-CN"}, true},
      {UiLanguage::Auto, {"zh-CN", "en-US"}, false}, {UiLanguage::Auto, {"C"}, false},
      {UiLanguage::Auto, {}, false},                 {UiLanguage::Auto, {"de_DE"}, false},
      {UiLanguage::Chinese, {"en_US"}, false},       {UiLanguage::English, {"zh_CN"}, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UsesEnglish(c.chosen, c.desktop), c.english)
        << int(c.chosen) << " " << c.desktop.join(u',').toStdString();
}

}  // namespace
}  // namespace vx
