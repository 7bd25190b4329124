// The demo set-up of scripts/run.sh --demo: the configurations scripts/demo-config.sh writes for the
// simulator's demo slave open in two windows, with live values, a rule and a chart.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "base/user_message.h"
#include "sim/pty_slave.h"
#include "ui/workspace/app_start.h"
#include "ui/workspace/form_view.h"
#include "ui/workspace/workspace_context.h"
#include "wait.h"

namespace vx {
namespace {

// The top of the source tree, two folders above this file.
QString SourceDir() { return QStringLiteral(VELTRAPAX_SOURCE_DIR); }

// The configuration demo-config.sh writes for `slave` (with `extra` arguments) as a file in `dir`.
QString DemoFile(const QTemporaryDir& dir, const sim::PtySlave& slave, const QString& name,
                 const QStringList& extra = {}) {
  const QString file = dir.filePath(name);
  QProcess script;
  script.setStandardOutputFile(file);
  script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  script.start("bash", QStringList{SourceDir() + "/scripts/demo-config.sh", slave.DeviceName()} + extra);
  EXPECT_TRUE(script.waitForFinished(10000));
  EXPECT_EQ(script.exitCode(), 0);
  return file;
}

// The demo opens two windows: every kind of row the demo slave serves, each with a live value, the
// sine's row coloured by its rule while the sine is high; and a chart of the sine.
TEST(Demo, DemoConfigurationsShowEveryKindOfRowARuleAndAChart) {
  std::vector<QString> messages;
  SetMessageHandler([&](const UserMessage& m) {
    messages.push_back(m.text);
    return MsgAnswer::Yes;
  });
  sim::PtySlave slave(mtRTU);
  ASSERT_FALSE(slave.Open()) << slave.ErrorString().toStdString();
  slave.SetDemo(true);

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString list = DemoFile(dir, slave, "demo.qcf");
  const QString chart = DemoFile(dir, slave, "demo-chart.qcf", {"--chart"});

  WorkspaceContext workspace;
  const StartedForms forms = CreateForms(workspace, ProgramForms());
  OpenCommandLineFile(forms.FirstView, {list, chart});
  ASSERT_TRUE(test::WaitFor([&] { return workspace.Views.size() == 2; }));
  TFormView* v = workspace.Views[0];
  TFormView* c = workspace.Views[1];
  EXPECT_TRUE(test::WaitFor([&] { return v->RegList().size() == 14u && c->RegList().size() == 1u; }));
  EXPECT_TRUE(messages.empty()) << messages.front().toStdString();  // port opened, files fine
  EXPECT_EQ(c->State().DispMode, dmChartLine);

  auto rows = [&] {
    QStringList out;
    for (const ListItem& it : v->LastLayout().Items)
      if (it.Kind == ListItemKind::Row) out << it.Text;
    return out;
  };
  auto allLive = [&] {
    const QStringList r = rows();
    if (r.size() != 14) return false;
    for (const QString& t : r) {
      const qsizetype at = t.indexOf(']') + 1;
      if (at <= 0 || at >= t.size() || (t[at] != ' ' && t[at] != '*')) return false;  // a status text instead of a value
    }
    return true;
  };
  EXPECT_TRUE(test::WaitFor(allLive, 10000)) << rows().join('|').toStdString();
  const QStringList r = rows();
  EXPECT_TRUE(r.value(0).endsWith("1234   "));
  EXPECT_TRUE(r.value(5).contains("123456789"));
  EXPECT_TRUE(r.value(6).contains("Veltrapax"));
  EXPECT_TRUE(r.value(13).contains("1003"));

  // The sine passes 5000 within its first half period: its row turns red on yellow.
  const int sine = 8;
  constexpr TColor kYellow = 0x00FFFF;  // the rule language's clYellow
  ASSERT_EQ(v->RegList()[sine].NickName, "Sine");
  EXPECT_TRUE(v->RegList()[sine].Rules.Enabled);
  EXPECT_TRUE(test::WaitFor([&] { return v->RegList()[sine].Style.BrushColor == kYellow; }, 15000));

  DestroyForms(workspace);
}

}  // namespace
}  // namespace vx
