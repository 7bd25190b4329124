// The demo set-up of scripts/run.sh --demo: the configuration scripts/demo-config.sh writes for the
// simulator's demo slave loads into a window and every row shows a live value.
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

TEST(Demo, DemoConfigurationShowsLiveValues) {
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
  const QString file = dir.filePath("demo.qcf");
  QProcess script;
  script.setStandardOutputFile(file);
  script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  script.start("bash", {SourceDir() + "/scripts/demo-config.sh", slave.DeviceName()});
  ASSERT_TRUE(script.waitForFinished(10000));
  ASSERT_EQ(script.exitCode(), 0);

  WorkspaceContext workspace;
  const StartedForms forms = CreateForms(workspace, ProgramForms());
  TFormView* v = forms.FirstView;
  v->LoadConfigFile(file);
  EXPECT_TRUE(messages.empty()) << messages.front().toStdString();  // port opened, file fine
  ASSERT_EQ(v->RegList().size(), 9u);

  auto rows = [&] {
    QStringList out;
    for (const ListItem& it : v->LastLayout().Items)
      if (it.Kind == ListItemKind::Row) out << it.Text;
    return out;
  };
  auto allLive = [&] {
    const QStringList r = rows();
    if (r.size() != 9) return false;
    for (const QString& t : r) {
      const qsizetype at = t.indexOf(']') + 1;
      if (at <= 0 || at >= t.size() || (t[at] != ' ' && t[at] != '*')) return false;  // a status text instead of a value
    }
    return true;
  };
  EXPECT_TRUE(test::WaitFor(allLive, 10000)) << rows().join('|').toStdString();
  EXPECT_TRUE(rows().value(0).endsWith("1234   "));
  EXPECT_TRUE(rows().value(3).contains("123456789"));

  DestroyForms(workspace);
}

}  // namespace
}  // namespace vx
