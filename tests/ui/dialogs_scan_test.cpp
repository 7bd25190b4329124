// The bus scan dialog against the simulator over a pseudo terminal: the list it fills while the
// window stays live, the port and rows "添加到窗口" adds through the registry, the refusal of a
// device that a port has open, and the fields it refuses.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "dialogs_support.h"
#include "sim/pty_slave.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/dialogs/form_scan.h"

namespace vx {
namespace {

// Fixture for every test: the simulated RTU line answers at IDs 2 and 5 only. The form scans IDs 1
// to 6 at 9600 and 19200 baud with a 100 ms timeout, so each test passes in the line settings and
// the ID range together.
class ScanDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // Open reports success by returning false; on failure the simulator's error text is printed
    // with the assertion.
    ASSERT_FALSE(sim.Open()) << sim.ErrorString().toStdString();
    sim.SetIds({2, 5});
    sim.Data(2).SetHolding(0, 0x0102);
    sim.Data(5).SetHolding(0, 0x0506);
    // The slaves answer only at 19200 even parity with one stop bit, so the 9600 passes find
    // nobody and the found list shows only this setting.
    sim.SetLineFilter({19200, 'E', 1});
    // "添加到窗口" appends its rows to this list, which the first test counts afterwards.
    form.SetTarget(&regs);
    form.ComboBox_Device->setEditText(sim.DeviceName());
    form.Edit_IdFrom->setText("1");
    form.Edit_IdTo->setText("6");
    form.Edit_Bauds->setText("9600,19200");
    form.CheckBox_ParityE->setChecked(true);
    form.Edit_Timeout->setText("100");
  }
  void TearDown() override { ClearPorts(); }

  // Collects column `c` of every top-level row of the found list, top to bottom; the list is empty
  // when nothing was found.
  QStringList Column(int c) const {
    QStringList out;
    for (int i = 0; i < form.List_Found->topLevelItemCount(); ++i)
      out << form.List_Found->topLevelItem(i)->text(c);
    return out;
  }

  // Declared before the form, so the message handler is installed before the form exists and stays
  // installed until after the form is gone.
  test::Messages msgs;
  sim::PtySlave sim{mtRTU};
  TRegList regs;
  TFormScan form;
};

TEST_F(ScanDialog, FindsTheSlavesAndAddsAPortAndTheirRows) {
  EXPECT_FALSE(form.Button_Add->isEnabled());
  QTest::mouseClick(form.Button_Start, Qt::LeftButton);
  // The click returns with the scan under way: the window's event loop runs it.
  EXPECT_TRUE(form.Scanning());
  EXPECT_TRUE(form.Button_Stop->isEnabled());
  EXPECT_FALSE(form.Button_Start->isEnabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Scanning(); }, 60000));
  EXPECT_EQ(Column(0), (QStringList{"2", "5"}));
  EXPECT_EQ(Column(1), (QStringList{"19200 8E1 RTU", "19200 8E1 RTU"}));
  // Register 0 of each slave, read with function 3, is shown in hex and decimal, e.g. 0x0102 is
  // 258.
  EXPECT_EQ(Column(2), (QStringList{"03: 0x0102 (258)", "03: 0x0506 (1286)"}));
  EXPECT_EQ(Column(4), (QStringList{"", ""}));  // nobody was asked who it is
  EXPECT_EQ(form.ProgressBar_Scan->value(), form.ProgressBar_Scan->maximum());
  // 24 steps in all: the six addresses 1 to 6, each tried at four line settings.
  EXPECT_EQ(form.ProgressBar_Scan->maximum(), 4 * 6);
  EXPECT_TRUE(msgs.shown.empty());

  ASSERT_TRUE(form.Button_Add->isEnabled());
  QTest::mouseClick(form.Button_Add, Qt::LeftButton);
  const int32_t port = FindPort(sim.DeviceName());
  ASSERT_GE(port, 0);
  TMBm* m = Ports()[size_t(port)];
  EXPECT_EQ(m->SerialSpeed(), 19200u);
  EXPECT_EQ(m->SerialParity(), 2);
  EXPECT_EQ(m->SerialStops(), 1);
  EXPECT_EQ(m->ProtocolType(), mtRTU);
  ASSERT_EQ(regs.size(), 2u);
  for (size_t i = 0; i < regs.size(); ++i) {
    EXPECT_EQ(regs[i].PortName, sim.DeviceName());
    EXPECT_EQ(regs[i].ID, i == 0 ? 2 : 5);
    EXPECT_EQ(regs[i].FC, 3);
    EXPECT_EQ(regs[i].Addr, 0u);
  }
  // The new port polls the rows at the setting found: the slaves' values arrive.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    uint16_t v = 0;
    uint32_t status = 0;
    TDateTime t = 0;
    m->GetItem(5, 3, 0, v, status, t);
    return status == stOk && v == 0x0506;
  }, 10000));

  // Now the device is a polling port's: another scan of it is refused.
  QTest::mouseClick(form.Button_Start, Qt::LeftButton);
  // The refusal happens within the click: no scan starts, and the message names the device.
  EXPECT_FALSE(form.Scanning());
  EXPECT_EQ(msgs.Last(), "端口正在使用，请先停止该端口再扫描!Port:" + sim.DeviceName());
}

TEST_F(ScanDialog, IdentityBoxNamesEachSlaveFound) {
  form.Edit_Bauds->setText("19200");
  form.CheckBox_Identity->setChecked(true);
  QTest::mouseClick(form.Button_Start, Qt::LeftButton);
  EXPECT_FALSE(form.CheckBox_Identity->isEnabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Scanning(); }, 60000));
  EXPECT_EQ(Column(0), (QStringList{"2", "5"}));
  EXPECT_EQ(Column(4), (QStringList{"Veltrapax VX-SIM", "Veltrapax VX-SIM"}));
  EXPECT_TRUE(msgs.shown.empty());
}

TEST_F(ScanDialog, StopEndsTheScan) {
  form.Edit_IdTo->setText("247");
  QTest::mouseClick(form.Button_Start, Qt::LeftButton);
  // Waits until at least one step is done, so that Stop meets a scan that is running; the range up
  // to 247 keeps the scan from finishing first.
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.ProgressBar_Scan->value() >= 1; }));
  QTest::mouseClick(form.Button_Stop, Qt::LeftButton);
  EXPECT_FALSE(form.Scanning());
  EXPECT_TRUE(form.Button_Start->isEnabled());
  // A progress bar short of its maximum shows that the scan ended early rather than ran out.
  EXPECT_LT(form.ProgressBar_Scan->value(), form.ProgressBar_Scan->maximum());
}

TEST_F(ScanDialog, RefusesFieldsThatMakeNoScan) {
  // Each case spoils one field of an otherwise valid form and names the one message the start must
  // show.
  struct Case {
    std::function<void(TFormScan&)> set;
    const char* message;
  };
  const Case cases[] = {
      {[](TFormScan& f) { f.ComboBox_Device->setEditText(""); }, "请选择端口"},
      {[](TFormScan& f) { f.Edit_IdFrom->setText("0"); }, "从站地址范围为1~247"},
      {[](TFormScan& f) {
         f.Edit_IdFrom->setText("9");
         f.Edit_IdTo->setText("3");
       },
       "从站地址范围为1~247"},
      {[](TFormScan& f) { f.Edit_Bauds->setText("9600,fast"); }, "波特率格式错误: fast"},
      {[](TFormScan& f) {
         f.CheckBox_ParityN->setChecked(false);
         f.CheckBox_ParityE->setChecked(false);
       },
       "请至少选择一个波特率、一种校验和一种停止位"},
      {[](TFormScan& f) { f.Edit_Timeout->setText("5"); }, "响应超时范围为10~10000"},
      {[](TFormScan& f) {
         // With the TCP protocol the device must read as host:port, so a name without a colon is
         // refused.
         f.ComboBox_Protocol->setCurrentIndex(mtTCP);
         f.ComboBox_Device->setEditText("no-port-here");
       },
       "网络端口的格式为 主机:端口，例如 192.168.1.20:502"},
  };
  for (const Case& c : cases) {
    // A new form for each case keeps changes from one case out of the next. The device is set to
    // the simulator's name, so the spoiled field is the only fault.
    TFormScan f;
    f.ComboBox_Device->setEditText(sim.DeviceName());
    c.set(f);
    // Clearing the messages first leaves Texts with only what this case's start shows.
    msgs.Clear();
    // The slot is called directly; the messages that come back must be this case's message and
    // nothing else.
    f.Button_StartClick();
    EXPECT_FALSE(f.Scanning()) << c.message;
    EXPECT_EQ(msgs.Texts(), QStringList{QString::fromUtf8(c.message)});
  }
}

}  // namespace
}  // namespace vx
