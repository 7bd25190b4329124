// The program end to end over a pseudo terminal: a port and registers added through the dialogs
// poll the simulated slave and show its values in the list; the window saved and loaded into a
// new window shows the same rows polling, and keeps polling after the first window closes.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>

#include "base/user_message.h"
#include "registry/port_registry.h"
#include "sim/pty_slave.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/dialogs/form_add_reg.h"
#include "ui/dialogs/form_port.h"
#include "ui/workspace/app_start.h"
#include "ui/workspace/form_ctrl.h"
#include "ui/workspace/form_view.h"
#include "ui/workspace/workspace_context.h"
#include "wait.h"

namespace vx {
namespace {

QStringList RowTexts(const TFormView* v) {
  QStringList rows;
  for (const ListItem& it : v->LastLayout().Items)
    if (it.Kind == ListItemKind::Row) rows << it.Text;
  return rows;
}

// Rows without their freshness mark, which depends on when the window painted.
QStringList Steady(QStringList rows) {
  for (QString& r : rows) {
    const int mark = r.indexOf(']') + 1;
    if (mark > 0 && mark < r.size() && r[mark] == '*') r[mark] = ' ';
  }
  return rows;
}

void Choose(QComboBox* box, const QString& text) {
  int i = box->findText(text);
  ASSERT_GE(i, 0) << text.toStdString();
  box->setCurrentIndex(i);
  emit box->activated(i);  // as a user's choice, so the dialog's handlers run
}

TEST(EndToEnd, DialogsAddPortAndRegistersThenSaveAndLoadIntoANewWindow) {
  std::vector<UserMessage> messages;
  SetMessageHandler([&](const UserMessage& m) {
    messages.push_back(m);
    return m.buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
  });
  sim::PtySlave slave(mtRTU);
  ASSERT_FALSE(slave.Open()) << slave.ErrorString().toStdString();
  slave.Data(1).SetHolding(0, 1234);
  slave.Data(1).SetHolding(1, 0xFFFF);
  slave.Data(1).SetHolding(2, 0x0000);  // 2.5 as float, low word first
  slave.Data(1).SetHolding(3, 0x4020);
  const QString device = slave.DeviceName();

  WorkspaceContext workspace;
  const StartedForms forms = CreateForms(workspace, ProgramForms());
  TFormView* w1 = forms.FirstView;

  // Port dialog: pick the simulator's device and add the port. The scan offers pts/0..15 only, so
  // a higher pseudo-terminal number is put into the list as the scan would have offered it.
  w1->MenuItem_SetPortClick();
  TFormPort* port = FormPort();
  ASSERT_TRUE(port->isVisible());
  port->ComboBox_ComPortDropDown();
  if (port->ComboBox_ComPort->findText(device) < 0) port->ComboBox_ComPort->addItem(device);
  port->ComboBox_ComPort->setCurrentIndex(port->ComboBox_ComPort->findText(device));
  port->Button_PortListAddClick();
  ASSERT_EQ(FindPort(device), 0);
  ASSERT_TRUE(Ports()[0]->GetPoll());
  port->Button_OKClick();

  // Add dialog: two Dec16 at 0 (1234, 65535), then an Int16 at 1 and a Float32 at 2.
  auto add = [&](const char* type, const char* addr, const char* count) {
    w1->MenuItem_AddRegClick();
    TFormAddReg* dlg = w1->findChild<TFormAddReg*>();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(dlg->isVisible());
    dlg->ComboBox_PortDropDown();
    ASSERT_GE(dlg->ComboBox_Port->count(), 1);
    dlg->ComboBox_Port->setCurrentIndex(0);
    Choose(dlg->ComboBox_FC, "03");
    Choose(dlg->ComboBox_Type, type);
    dlg->Edit_Addr->setText(addr);
    dlg->Edit_Num->setText(count);
    dlg->Button_OKClick();
    EXPECT_FALSE(dlg->isVisible());
  };
  add("Dec16", "0", "2");
  add("Int16", "1", "1");
  add("Float32", "2", "1");
  ASSERT_EQ(w1->RegList().size(), 4u);

  const QStringList want = {"[00000D]   1234   ", "[00001D]   65535  ", "[00001D]   -1      ",
                            "[00002D]   2.5"};
  EXPECT_TRUE(test::WaitFor([&] { return Steady(RowTexts(w1)) == want; }, 10000))
      << RowTexts(w1).join('|').toStdString();

  // Save the window, open a second one and load the file into it.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath("plant.qcf");
  TFormView::RunFileDialog() = [&](QFileDialog*) { return file; };
  w1->MenuItem_FileSaveCFGClick();
  ASSERT_TRUE(QFileInfo::exists(file));
  TFormView* w2 = w1->MenuItem_NewWindowClick();
  EXPECT_EQ(w2->State().Tag, 2);
  messages.clear();
  w2->MenuItem_FileOpenCFGClick();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "端口\"" + device + "\"已存在，将沿用现有参数。");
  ASSERT_EQ(w2->RegList().size(), 4u);
  EXPECT_TRUE(test::WaitFor([&] { return Steady(RowTexts(w2)) == want; }, 10000))
      << RowTexts(w2).join('|').toStdString();

  // Closing the first window leaves the second polling the same registers.
  w1->CloseWindow();
  EXPECT_FALSE(workspace.FormCtrl->IsClosed());
  slave.Data(1).SetHolding(0, 4321);
  EXPECT_TRUE(test::WaitFor([&] { return RowTexts(w2).value(0).endsWith("4321   "); }, 10000))
      << RowTexts(w2).join('|').toStdString();

  DestroyForms(workspace);
  EXPECT_TRUE(Ports().empty());  // the engines went with the forms
}

}  // namespace
}  // namespace vx
