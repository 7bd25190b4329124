// The "功能" menu end to end over a pseudo terminal: the file-record dialog reads a simulated
// slave's records in requests as long as function 20 allows, saves them, loads a changed file and
// writes it back with function 21, and says why when it cannot (no port, a closed port, an
// exception, no answer); the device information dialog shows the slave's identity and counters.
// Ports are made with AddPort, as the port dialog makes them, and polled as the user opens them.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <functional>

#include "dialogs_support.h"
#include "registry/port_registry.h"
#include "sim/pty_slave.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/dialogs/form_device_info.h"
#include "ui/dialogs/form_edit_file.h"
#include "ui/workspace/app_start.h"
#include "ui/workspace/form_ctrl.h"
#include "ui/workspace/form_view.h"
#include "ui/workspace/workspace_context.h"
#include "wait.h"
#include "window_parts.h"

namespace vx {
namespace {

using test::WaitFor;

class FuncMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(slave_.Open()) << slave_.ErrorString().toStdString();
    forms_ = CreateForms(workspace_, ProgramForms());
    ASSERT_EQ(AddPort(slave_.DeviceName(), 9600, 8, 0, 1, "", mtRTU, 0, 300, 20, 100), 0);
    port_ = Ports()[0];
    port_->SetPoll(true);
    ASSERT_TRUE(port_->GetPoll());
  }
  void TearDown() override { DestroyForms(workspace_); }

  TFormEditFile* FileDialog() {
    test::Action(forms_.FirstView, "MenuItem_EditFile")->trigger();
    auto* d = workspace_.FormCtrl->findChild<TFormEditFile*>();
    EXPECT_TRUE(d && d->isVisible());
    return d;
  }

  // Requests of function `fc` the slave received.
  int RequestsOf(uint8_t fc) const {
    int n = 0;
    for (const sim::RequestFrame& r : slave_.Requests())
      if (r.binary.size() > 1 && r.binary[1] == fc) ++n;
    return n;
  }

  test::Messages messages_;
  sim::PtySlave slave_{mtRTU};
  WorkspaceContext workspace_;
  StartedForms forms_;
  TMBm* port_ = nullptr;
};

QByteArray FileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(FuncMenu, FileRecordsAreReadSavedLoadedAndWrittenBack) {
  // More records than one request of function 20 carries, so the read is split.
  constexpr int kCount = 200;
  for (int r = 0; r < kCount; ++r)
    slave_.Data(1).SetFileRecord(1, uint16_t(r), uint16_t(0x0100 * r + 7));
  TFormEditFile* d = FileDialog();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->ComboBox_Port->currentText(), slave_.DeviceName());
  d->Edit_Addr->setText("0");
  d->Edit_Addr2->setText(QString::number(kCount - 1));
  d->BitBtn1->click();
  EXPECT_TRUE(d->Transferring());
  EXPECT_FALSE(d->BitBtn2->isEnabled());  // one transfer at a time
  ASSERT_TRUE(WaitFor([&] { return !d->Transferring(); }, 20000));
  EXPECT_EQ(messages_.Texts(), QStringList{});
  ASSERT_EQ(d->Records().size(), size_t(kCount));
  for (int r = 0; r < kCount; ++r)
    EXPECT_EQ(d->Records()[size_t(r)], uint16_t(0x0100 * r + 7)) << r;
  EXPECT_EQ(d->ProgressBar1->value(), kCount);
  EXPECT_EQ(d->Edit_Num->text(), QString::number(kCount));
  EXPECT_GE(RequestsOf(0x14), 2);

  // Saved high byte first, or low byte first when the bytes are exchanged.
  QTemporaryDir dir;
  const QString saved = dir.filePath("records.bin"), swapped = dir.filePath("swapped.bin");
  QString answer;
  FileDialogRunner() = [&](QFileDialog*) { return answer; };
  answer = saved;
  d->BitBtn4->click();
  answer = swapped;
  d->CheckBox_ByteOrder->setChecked(true);
  d->BitBtn4->click();
  d->CheckBox_ByteOrder->setChecked(false);
  const QByteArray bytes = FileBytes(saved);
  ASSERT_EQ(bytes.size(), 2 * kCount);
  EXPECT_EQ(bytes.left(6), QByteArray::fromHex("000701070207"));
  EXPECT_EQ(FileBytes(swapped).left(6), QByteArray::fromHex("070007010702"));

  // A changed file, loaded and written from record 10: the slave holds it afterwards.
  const QString changed = dir.filePath("changed.bin");
  QByteArray edited;
  for (int r = 0; r < 150; ++r) edited += QByteArray::fromHex(QByteArray::number(0xA000 + r, 16));
  {
    QFile f(changed);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(edited);
  }
  answer = changed;
  d->Edit_Addr->setText("10");
  d->BitBtn3->click();
  ASSERT_EQ(d->Records().size(), 150u);
  EXPECT_EQ(d->Records()[1], 0xA001);
  EXPECT_EQ(d->Edit_Addr2->text(), "159");
  d->BitBtn2->click();
  ASSERT_TRUE(WaitFor([&] { return !d->Transferring(); }, 20000));
  EXPECT_EQ(messages_.Texts(), QStringList{});
  EXPECT_EQ(slave_.Data(1).FileRecord(1, 9), 0x0907);  // before the range: as it was
  for (int r = 0; r < 150; ++r)
    EXPECT_EQ(slave_.Data(1).FileRecord(1, uint16_t(10 + r)), 0xA000 + r) << r;
  EXPECT_GE(RequestsOf(0x15), 2);
}

TEST_F(FuncMenu, FileRecordDialogSaysWhyNothingWasRead) {
  struct Case {
    const char* what;
    std::function<void(TFormEditFile*)> arrange;
    QString message;
  };
  const Case cases[] = {
      {"the slave refuses records past its file",
       [&](TFormEditFile*) { slave_.Data(1).SetFileLimits(1, 50); }, "读取失败: 非法地址"},
      {"the slave does not answer", [&](TFormEditFile*) { slave_.Faults().no_reply = true; },
       "读取失败: 响应超时"},
      {"the port is not open", [&](TFormEditFile*) { port_->SetPoll(false); }, "端口未打开"},
      {"no port chosen", [&](TFormEditFile* d) { d->ComboBox_Port->setCurrentIndex(-1); },
       "请选择端口"},
  };
  TFormEditFile* d = FileDialog();
  ASSERT_NE(d, nullptr);
  d->Edit_Addr->setText("0");
  d->Edit_Addr2->setText("99");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages_.Clear();
    c.arrange(d);
    d->BitBtn1->click();
    ASSERT_TRUE(WaitFor([&] { return !d->Transferring(); }, 20000));
    EXPECT_EQ(messages_.Texts(), QStringList{c.message});
    EXPECT_TRUE(d->Records().empty());
    EXPECT_TRUE(d->BitBtn1->isEnabled());
  }
}

TEST_F(FuncMenu, DeviceInfoShowsTheSelectedSlavesIdentityAndCounters) {
  // Two slaves on the line; the row selected names the second.
  slave_.SetIds({1, 5});
  TFormView* v = forms_.FirstView;
  TViewReg row;
  row.PortName = slave_.DeviceName();
  row.ID = 5;
  row.FC = 3;
  row.Selected = true;
  v->RegList().push_back(row);
  test::Action(v, "MenuItem_DeviceInfo")->trigger();
  auto* info = workspace_.FormCtrl->findChild<TFormDeviceInfo*>();
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->isVisible());
  EXPECT_EQ(info->Port(), slave_.DeviceName());
  EXPECT_EQ(info->Id(), 5);
  const auto value = [](QTableWidget* g, const QString& name) {
    for (int r = 0; r < g->rowCount(); ++r)
      if (g->item(r, 0) && g->item(r, 0)->text() == name && g->item(r, 1))
        return g->item(r, 1)->text();
    return QString();
  };
  ASSERT_TRUE(WaitFor([&] { return !value(info->Grid_Identity, "VendorName").isEmpty(); }, 10000));
  EXPECT_EQ(value(info->Grid_Identity, "VendorName"), "Veltrapax");
  EXPECT_EQ(value(info->Grid_Identity, "ProductCode"), "VX-SIM");
  ASSERT_TRUE(WaitFor([&] { return !value(info->Grid_Counters, "字符溢出数").isEmpty(); }, 10000));
  EXPECT_TRUE(info->Label_CountersState->text().isEmpty());
  const QString before = value(info->Grid_Counters, "从站报文数");
  EXPECT_GT(before.toInt(), 0);
  for (const sim::RequestFrame& r : slave_.Requests()) EXPECT_EQ(r.binary.at(0), 5);

  // Refreshed: the counters have grown with the requests since.
  info->Button_RefreshCounters->click();
  ASSERT_TRUE(WaitFor([&] { return !value(info->Grid_Counters, "字符溢出数").isEmpty(); }, 10000));
  EXPECT_GT(value(info->Grid_Counters, "从站报文数").toInt(), before.toInt());

  // A slave that gives no identification objects answers with its server ID instead; a silent
  // one is said to be so.
  slave_.Faults().exceptions.push_back({.fc = 0x2B, .code = 1});
  info->Button_RefreshIdentity->click();
  ASSERT_TRUE(
      WaitFor([&] { return !value(info->Grid_Identity, "服务器ID文本").isEmpty(); }, 10000));
  EXPECT_TRUE(value(info->Grid_Identity, "服务器ID文本").contains("Veltrapax simulator"));
  slave_.Faults().no_reply = true;
  info->Button_RefreshIdentity->click();
  ASSERT_TRUE(
      WaitFor([&] { return info->Label_IdentityState->text() == "读取失败: 响应超时"; }, 10000));
  EXPECT_EQ(info->Grid_Identity->rowCount(), 0);
  EXPECT_EQ(messages_.Texts(), QStringList{});
}

}  // namespace
}  // namespace vx
