// The port settings dialog: device list, adding, loading, modifying, deleting and switching ports,
// field filters and range warnings, the discard warning and the close question, Enter and focus.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QSignalSpy>
#include <QTest>

#include "dialogs_support.h"
#include "fake_lines.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/dialogs/form_port.h"
#include "ui/dialogs/port_advanced.h"

namespace vx {
namespace {

using test::Pick;

// Typing into a field and leaving it.
void Enter(QLineEdit* e, const QString& text) {
  e->setText(text);
  emit e->editingFinished();
}

TViewReg OnPort(const QString& name) {
  TViewReg r;
  r.PortName = name;
  return r;
}

class PortDialog : public ::testing::Test {
 protected:
  void TearDown() override { ClearPorts(); }
  int AddTestPort(const QString& dev, uint32_t speed = 9600, const QString& nick = "P") {
    return AddPort(dev, speed, 8, 0, 1, nick, mtRTU, 0, 1000, 50, 100);
  }
  QStringList Lines() const {
    QStringList l;
    for (int i = 0; i < form.ListBox_PortList->count(); ++i)
      l << form.ListBox_PortList->item(i)->text();
    return l;
  }

  test::Messages msgs;
  test::FakeDevTree dev;
  TFormPort form;
};

TEST_F(PortDialog, AddWithNoDeviceWarns) {
  form.ComboBox_ComPortDropDown();
  EXPECT_EQ(form.ComboBox_ComPort->count(), 0);
  form.Button_PortListAddClick();
  EXPECT_EQ(msgs.Texts(), QStringList{"请选择需要打开的端口"});
  EXPECT_TRUE(Ports().empty());
}

TEST_F(PortDialog, AddPassesTheFieldsToANewEngineOnce) {
  dev.Add("ttyUSB0");
  QSignalSpy changed(&form, &TFormPort::portsChanged);
  form.ComboBox_ComPortDropDown();
  Pick(form.ComboBox_ComPort, "ttyUSB0");
  Pick(form.ComboBox_ComSpeed, "115200");
  Pick(form.ComboBox_ComBits, "7");
  Pick(form.ComboBox_ComParity, "EVE");
  Pick(form.ComboBox_ComStops, "2");
  Pick(form.ComboBox_Protocol, "Modbus ASCII");
  form.Edit_ProtocolResponseTimeOut->setText("2000");
  form.Edit_ProtocolDelayTime->setText("20");
  form.Edit_ExtHistoryRecSize->setText("250");
  form.Edit_ExtNickName->setText("Line1");
  EXPECT_TRUE(form.Modified());
  form.Button_PortListAddClick();

  ASSERT_EQ(Ports().size(), 1u);
  const TMBm& p = *Ports()[0];
  EXPECT_EQ(p.SerialPort(), "ttyUSB0");
  EXPECT_EQ(p.SerialSpeed(), 115200u);
  EXPECT_EQ(p.SerialBits(), 7);
  EXPECT_EQ(p.SerialParity(), 2);
  EXPECT_EQ(p.SerialStops(), 2);
  EXPECT_EQ(p.ProtocolType(), mtASCII);
  EXPECT_EQ(p.RxTimeOut(), 2000u);
  EXPECT_EQ(p.ScanDelay(), 20u);
  EXPECT_EQ(p.HistoryRecSize(), 250);
  EXPECT_EQ(p.NickName(), "Line1");
  // The device does not exist outside the fake tree, so the port stays listed but stopped.
  EXPECT_EQ(Lines(), QStringList{"Line1      ttyUSB0  115200  7E2  ASCII Master Stop"});
  EXPECT_FALSE(form.Modified());
  EXPECT_FALSE(form.Button_PortListEdit->isEnabled());
  EXPECT_EQ(changed.count(), 1);
  EXPECT_TRUE(msgs.shown.empty());

  form.Button_PortListAddClick();
  EXPECT_EQ(msgs.Texts(), QStringList{"端口ttyUSB0已打开，无法重复添加"});
  EXPECT_EQ(Ports().size(), 1u);
}

TEST_F(PortDialog, FiltersKeepDigitsAndLetters) {
  QLineEdit* timeOut = form.Edit_ProtocolResponseTimeOut;
  timeOut->clear();  // nothing left: the default comes back
  EXPECT_EQ(timeOut->text(), "1000");
  timeOut->selectAll();
  QTest::keyClicks(timeOut, "12a3");
  EXPECT_EQ(timeOut->text(), "123");
  form.Edit_ExtNickName->setText("my-port 1");
  EXPECT_EQ(form.Edit_ExtNickName->text(), "myport1");
  form.Edit_ExtNickName->setText("-");
  EXPECT_EQ(form.Edit_ExtNickName->text(), "NewSerial");
  EXPECT_TRUE(msgs.shown.empty());
}

TEST_F(PortDialog, RangeChecksWarnAndResetTheField) {
  struct Case {
    QLineEdit* edit;
    const char* text;
    const char* warning;  // nullptr: accepted
    const char* after;
  } cases[] = {
      {form.Edit_ProtocolDelayTime, "5", "范围为10~10000", "50"},
      {form.Edit_ProtocolDelayTime, "10", nullptr, "10"},
      {form.Edit_ProtocolResponseTimeOut, "10001", "范围为10~10000", "1000"},
      {form.Edit_ProtocolResponseTimeOut, "10000", nullptr, "10000"},
      {form.Edit_ExtHistoryRecSize, "0", "范围为1~10000", "100"},
      {form.Edit_ExtHistoryRecSize, "1", nullptr, "1"},
  };
  for (const Case& c : cases) {
    msgs.Clear();
    Enter(c.edit, c.text);
    EXPECT_EQ(msgs.Texts(), c.warning ? QStringList{c.warning} : QStringList{}) << c.text;
    EXPECT_EQ(c.edit->text(), c.after) << c.text;
  }
}

TEST_F(PortDialog, SelectingAPortLoadsItAndDiscardsPendingChanges) {
  AddTestPort("ttyUSB0", 9600, "First");
  const int second = AddPort("ttyACM1", 1200, 7, 1, 2, "Second", mtASCII, 0, 500, 30, 80);
  dev.Add("ttyACM1");
  form.ComboBox_ComPortDropDown();
  form.FormShow();

  form.ListBox_PortList->setCurrentRow(second);
  EXPECT_TRUE(msgs.shown.empty());
  EXPECT_EQ(form.ComboBox_ComPort->currentText(), "ttyACM1");
  EXPECT_EQ(form.ComboBox_ComSpeed->currentIndex(), -1);  // 1200 is not offered
  EXPECT_EQ(form.ComboBox_ComBits->currentText(), "7");
  EXPECT_EQ(form.ComboBox_ComParity->currentText(), "ODD");
  EXPECT_EQ(form.ComboBox_ComStops->currentText(), "2");
  EXPECT_EQ(form.ComboBox_Protocol->currentIndex(), int(mtASCII));
  EXPECT_EQ(form.Edit_ProtocolResponseTimeOut->text(), "500");
  EXPECT_EQ(form.Edit_ProtocolDelayTime->text(), "30");
  EXPECT_EQ(form.Edit_ExtHistoryRecSize->text(), "80");
  EXPECT_EQ(form.Edit_ExtNickName->text(), "Second");
  EXPECT_FALSE(form.Modified());
  EXPECT_FALSE(form.Button_PortListEdit->isEnabled());
  EXPECT_TRUE(form.Button_PortListDel->isEnabled());
  EXPECT_EQ(form.Button_PortListEn->text(), "启用");  // not polling

  form.Edit_ProtocolDelayTime->setText("99");
  EXPECT_TRUE(form.Modified());
  EXPECT_TRUE(form.Button_PortListEdit->isEnabled());

  form.ListBox_PortList->setCurrentRow(0);
  EXPECT_EQ(msgs.Texts(), QStringList{"修改已被丢弃，未保存"});
  EXPECT_EQ(form.Edit_ExtNickName->text(), "First");
  EXPECT_EQ(form.Edit_ProtocolDelayTime->text(), "50");
  // Its own device, though the scan does not offer it.
  EXPECT_EQ(form.ComboBox_ComPort->currentText(), "ttyUSB0");
  EXPECT_FALSE(form.Modified());
  EXPECT_FALSE(form.Button_PortListEdit->isEnabled());

  form.ListBox_PortList->clearSelection();
  for (QPushButton* b : {form.Button_PortListEdit, form.Button_PortListDel, form.Button_PortListEn})
    EXPECT_FALSE(b->isEnabled());
}

TEST_F(PortDialog, ModifyMovesTheWindowsRegistersWithThePort) {
  AddTestPort("ttyUSB0");
  AddTestPort("ttyACM1");
  TRegList window1{OnPort("ttyUSB0"), OnPort("ttyACM1")};
  TRegList window2{OnPort("ttyUSB0")};
  ViewRegLists() = {&window1, &window2};
  dev.Add("ttyUSB3");
  dev.Add("ttyACM1");
  form.ComboBox_ComPortDropDown();
  form.FormShow();

  form.ListBox_PortList->setCurrentRow(0);
  Pick(form.ComboBox_ComPort, "ttyUSB3");
  Pick(form.ComboBox_ComSpeed, "38400");
  form.Edit_ExtNickName->setText("Moved");
  form.Button_PortListEditClick();
  EXPECT_EQ(Ports()[0]->SerialPort(), "ttyUSB3");
  EXPECT_EQ(Ports()[0]->SerialSpeed(), 38400u);
  EXPECT_EQ(Ports()[0]->NickName(), "Moved");
  EXPECT_EQ(window1[0].PortName, "ttyUSB3");
  EXPECT_EQ(window1[1].PortName, "ttyACM1");
  EXPECT_EQ(window2[0].PortName, "ttyUSB3");
  EXPECT_FALSE(form.Modified());
  EXPECT_TRUE(msgs.shown.empty());

  // Unlike adding, modifying may give a port the device of another.
  form.ListBox_PortList->setCurrentRow(0);
  Pick(form.ComboBox_ComPort, "ttyACM1");
  form.Button_PortListEditClick();
  EXPECT_EQ(Ports()[0]->SerialPort(), "ttyACM1");
  EXPECT_EQ(Ports()[1]->SerialPort(), "ttyACM1");
  EXPECT_TRUE(msgs.shown.empty());
}

// "修改" applies every field in one step: an open port opens its device once for the whole change
// (a network port reconnects once), and a change of the remark alone opens nothing.
TEST_F(PortDialog, ModifyOpensTheDeviceOncePerChange) {
  test::FakeLines lines;
  dev.Add("ttyUSB0");
  dev.Add("ttyUSB3");
  AddTestPort("ttyUSB0");
  Ports()[0]->SetPoll(true);
  test::FakeLine& line = lines["ttyUSB0"];  // the engine keeps the line it was added on
  ASSERT_EQ(line.opens, 1);
  form.show();

  form.ListBox_PortList->setCurrentRow(0);
  Pick(form.ComboBox_ComPort, "ttyUSB3");
  Pick(form.ComboBox_ComSpeed, "19200");
  Pick(form.ComboBox_ComBits, "7");
  Pick(form.ComboBox_ComParity, "EVE");
  Pick(form.ComboBox_ComStops, "2");
  Pick(form.ComboBox_Protocol, "Modbus ASCII");
  form.Button_PortListEditClick();
  EXPECT_EQ(line.opens, 2);
  EXPECT_EQ(line.settings.speed, 19200u);
  EXPECT_EQ(line.settings.bits, 7);
  EXPECT_EQ(line.settings.parity, 2);
  EXPECT_EQ(line.settings.stops, 2);
  EXPECT_EQ(Ports()[0]->SerialPort(), "ttyUSB3");
  EXPECT_EQ(Ports()[0]->ProtocolType(), mtASCII);
  EXPECT_TRUE(Ports()[0]->GetPoll());
  EXPECT_TRUE(Lines()[0].endsWith("ASCII Master Run "));

  form.ListBox_PortList->setCurrentRow(0);
  form.Edit_ExtNickName->setText("Renamed");
  form.Button_PortListEditClick();
  EXPECT_EQ(line.opens, 2);
  EXPECT_EQ(Ports()[0]->NickName(), "Renamed");
  EXPECT_TRUE(Ports()[0]->GetPoll());
  EXPECT_TRUE(msgs.shown.empty());
}

// The device box takes a typed name, with or without "/dev/": a device the scan does not offer
// (a pseudo terminal here, ttyAMA0 on a Raspberry Pi) can be added. Only a terminal opens; a name
// reaching outside "/dev/" is no device.
TEST_F(PortDialog, ATypedDeviceIsAddedAndRunsOnlyWhenItIsATerminal) {
  test::Pty pty;
  ASSERT_FALSE(pty.Name().isEmpty());
  form.show();
  ASSERT_TRUE(form.ComboBox_ComPort->isEditable());
  EXPECT_EQ(form.ComboBox_ComPort->findText(pty.Name()), -1);  // not in the fake tree

  form.ComboBox_ComPort->setEditText(" /dev/" + pty.Name());
  form.Button_PortListAddClick();
  ASSERT_EQ(Ports().size(), 1u);
  EXPECT_EQ(Ports()[0]->SerialPort(), pty.Name());
  EXPECT_TRUE(Ports()[0]->GetPoll());

  form.ComboBox_ComPort->setEditText("null");  // /dev/null: a character device, no terminal
  form.Button_PortListAddClick();
  ASSERT_EQ(Ports().size(), 2u);
  EXPECT_FALSE(Ports()[1]->IsOpen());
  EXPECT_TRUE(Lines()[1].endsWith("Master Stop")) << qPrintable(Lines()[1]);
  EXPECT_TRUE(msgs.shown.empty());

  for (const char* outside : {"../tmp/x", "  "}) {
    msgs.Clear();
    form.ComboBox_ComPort->setEditText(outside);
    form.Button_PortListAddClick();
    EXPECT_EQ(msgs.Texts(), QStringList{"请选择需要打开的端口"}) << outside;
  }
  EXPECT_EQ(Ports().size(), 2u);
}

// Typing a device is a change like picking one, and a new scan keeps what was typed; devices the
// kernel lists past the fixed names are offered.
TEST_F(PortDialog, TypingIsAChangeThatARescanKeeps) {
  dev.Add("ttyAMA0");
  dev.AddSysTty("ttyAMA0", true);
  AddTestPort("ttyUSB0");
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  form.ComboBox_ComPortDropDown();
  EXPECT_GE(form.ComboBox_ComPort->findText("ttyAMA0"), 0);

  form.ListBox_PortList->setCurrentRow(0);
  ASSERT_FALSE(form.Modified());
  form.ComboBox_ComPort->setFocus();
  form.ComboBox_ComPort->lineEdit()->selectAll();
  QTest::keyClicks(form.ComboBox_ComPort, "ttySC3");
  EXPECT_EQ(form.ComboBox_ComPort->currentText(), "ttySC3");
  EXPECT_TRUE(form.Modified());
  EXPECT_TRUE(form.Button_PortListEdit->isEnabled());
  form.ComboBox_ComPortDropDown();
  EXPECT_EQ(form.ComboBox_ComPort->currentText(), "ttySC3");
  EXPECT_EQ(form.ComboBox_ComPort->findText("ttySC3"), -1);  // typing adds no item

  form.Button_PortListEditClick();
  EXPECT_EQ(Ports()[0]->SerialPort(), "ttySC3");
  EXPECT_TRUE(msgs.shown.empty());
}

// A typed HOST:PORT is seen whole: with the cursor at its end, its start is still in view.
TEST_F(PortDialog, TheDeviceBoxShowsAWholeAddress) {
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  Pick(form.ComboBox_Protocol, "Modbus TCP");
  QLineEdit* edit = form.ComboBox_ComPort->lineEdit();
  for (const char* address : {"127.0.0.1:16101", "255.255.255.255:65535"}) {
    edit->setText(address);
    edit->end(false);
    edit->repaint();  // the line edit scrolls its text when it paints
    const QPoint start(edit->contentsRect().left() + 1, edit->height() / 2);
    EXPECT_EQ(edit->cursorPositionAt(start), 0) << address;
  }
}

// Fresh from start-up, the device list never dropped down: a port line still loads its device,
// also one the machine no longer offers, so changing only the remark keeps the port where it is.
TEST_F(PortDialog, ModifyingOnlyTheRemarkKeepsTheDevice) {
  dev.Add("ttyUSB0");
  AddTestPort("ttyUSB0");
  AddTestPort("ttyACM7");  // its adapter is gone
  TRegList window{OnPort("ttyUSB0"), OnPort("ttyACM7")};
  ViewRegLists() = {&window};
  form.show();
  EXPECT_EQ(form.ComboBox_ComPort->count(), 1);
  EXPECT_EQ(form.ComboBox_ComPort->itemText(0), "ttyUSB0");
  const QString devices[] = {"ttyUSB0", "ttyACM7"};
  for (int row : {0, 1}) {
    form.ListBox_PortList->setCurrentRow(row);
    EXPECT_EQ(form.ComboBox_ComPort->currentText(), devices[row]);
    form.Edit_ExtNickName->setText("Renamed");
    form.Button_PortListEditClick();
    EXPECT_EQ(Ports()[row]->SerialPort(), devices[row]);
    EXPECT_EQ(Ports()[row]->NickName(), "Renamed");
    EXPECT_EQ(window[row].PortName, devices[row]);
  }
  EXPECT_TRUE(msgs.shown.empty());
}

// With no device shown, "修改" would rename the port and every register reading through it to "".
TEST_F(PortDialog, ModifyAndAddRefuseWithoutADevice) {
  AddTestPort("ttyUSB0");
  TRegList window{OnPort("ttyUSB0")};
  ViewRegLists() = {&window};
  form.show();
  form.ListBox_PortList->setCurrentRow(0);
  form.Button_OK1Click();  // no device
  form.Edit_ExtNickName->setText("X");
  form.Button_PortListEditClick();
  ASSERT_EQ(msgs.Texts(), QStringList{"请选择需要打开的端口"});
  EXPECT_EQ(msgs.shown[0].origin, &form);
  EXPECT_EQ(Ports()[0]->SerialPort(), "ttyUSB0");
  EXPECT_EQ(Ports()[0]->NickName(), "P");
  EXPECT_EQ(Ports()[0]->SerialSpeed(), 9600u);
  EXPECT_EQ(window[0].PortName, "ttyUSB0");
  EXPECT_TRUE(Lines()[0].startsWith("P          ttyUSB0  9600"));
  // The changes stay pending, to be applied once a device is chosen.
  EXPECT_TRUE(form.Modified());
  EXPECT_TRUE(form.Button_PortListEdit->isEnabled());

  msgs.Clear();
  form.Button_PortListAddClick();
  EXPECT_EQ(msgs.Texts(), QStringList{"请选择需要打开的端口"});
  EXPECT_EQ(Ports().size(), 1u);
}

// Enter in a number field that fails its check warns and puts the default back, and goes no
// further: "添加", the default button, does not run on the value put back.
TEST_F(PortDialog, EnterInAFailingFieldAddsNothing) {
  dev.Add("ttyUSB0");
  form.show();
  Pick(form.ComboBox_ComPort, "ttyUSB0");
  struct Case {
    QLineEdit* edit;
    const char* text;
    const char* warning;
    const char* after;
  } cases[] = {
      {form.Edit_ProtocolDelayTime, "5", "范围为10~10000", "50"},
      {form.Edit_ProtocolResponseTimeOut, "10001", "范围为10~10000", "1000"},
      {form.Edit_ProtocolResponseTimeOut, "9", "范围为10~10000", "1000"},
      {form.Edit_ExtHistoryRecSize, "0", "范围为1~10000", "100"},
  };
  for (const Case& c : cases) {
    msgs.Clear();
    c.edit->setText(c.text);
    QTest::keyClick(c.edit, Qt::Key_Return);
    EXPECT_EQ(msgs.Texts(), QStringList{c.warning}) << c.text;
    EXPECT_EQ(c.edit->text(), c.after) << c.text;
    EXPECT_TRUE(Ports().empty()) << c.text;
    EXPECT_TRUE(form.isVisible()) << c.text;
  }
  // A value that passes lets Enter add the port.
  msgs.Clear();
  form.Edit_ProtocolDelayTime->setText("20");
  QTest::keyClick(form.Edit_ProtocolDelayTime, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_TRUE(msgs.shown.empty());
  ASSERT_EQ(Ports().size(), 1u);
  EXPECT_EQ(Ports()[0]->ScanDelay(), 20u);
}

// A command that disables the button pressed leaves the focus on the port list, not on the next
// button of the row: after "修改" that would be "删除", which deletes on Space without a question.
TEST_F(PortDialog, FocusStaysOffDeleteAfterACommand) {
  dev.Add("ttyUSB0");
  AddTestPort("ttyUSB0");
  AddTestPort("ttyUSB1");
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

  form.ListBox_PortList->setCurrentRow(0);
  form.Edit_ExtNickName->setText("Renamed");
  form.Button_PortListEdit->setFocus();
  QTest::keyClick(form.Button_PortListEdit, Qt::Key_Space);
  ASSERT_EQ(Ports()[0]->NickName(), "Renamed");
  EXPECT_EQ(QApplication::focusWidget(), form.ListBox_PortList);

  form.ListBox_PortList->setCurrentRow(1);
  form.Button_PortListDel->setFocus();
  QTest::keyClick(form.Button_PortListDel, Qt::Key_Space);
  ASSERT_EQ(Ports().size(), 1u);
  EXPECT_EQ(QApplication::focusWidget(), form.ListBox_PortList);
}

TEST_F(PortDialog, DeleteClosesTheGap) {
  AddTestPort("ttyUSB0", 9600, "A");
  AddTestPort("ttyUSB1", 9600, "B");
  AddTestPort("ttyUSB2", 9600, "C");
  form.FormShow();
  form.Button_PortListDelClick();
  EXPECT_EQ(msgs.Texts(), QStringList{"请选择端口"});
  EXPECT_EQ(Ports().size(), 3u);

  form.ListBox_PortList->setCurrentRow(1);
  form.Button_PortListDelClick();
  ASSERT_EQ(Ports().size(), 2u);
  EXPECT_EQ(Ports()[1]->SerialPort(), "ttyUSB2");
  ASSERT_EQ(Lines().size(), 2);
  EXPECT_TRUE(Lines()[1].startsWith("C          ttyUSB2"));
  EXPECT_FALSE(form.Button_PortListDel->isEnabled());
  EXPECT_FALSE(form.Button_PortListEn->isEnabled());
}

TEST_F(PortDialog, SwitchingPollingOfAnOpenPort) {
  test::Pty pty;
  ASSERT_FALSE(pty.Name().isEmpty());
  const int i = AddTestPort(pty.Name(), 9600, "Pty");
  Ports()[i]->SetPoll(true);
  ASSERT_TRUE(Ports()[i]->GetPoll());
  form.FormShow();
  EXPECT_TRUE(Lines()[0].endsWith("Master Run "));

  form.Button_PortListEnClick();
  EXPECT_EQ(msgs.Texts(), QStringList{"请选择端口"});

  form.ListBox_PortList->setCurrentRow(0);
  EXPECT_EQ(form.Button_PortListEn->text(), "禁用");
  EXPECT_EQ(form.Button_PortListEn->property("imageIndex").toInt(), 7);
  form.Button_PortListEnClick();
  EXPECT_FALSE(Ports()[i]->GetPoll());
  EXPECT_TRUE(Lines()[0].endsWith("Master Stop"));

  form.ListBox_PortList->setCurrentRow(0);
  EXPECT_EQ(form.Button_PortListEn->text(), "启用");
  EXPECT_EQ(form.Button_PortListEn->property("imageIndex").toInt(), 6);
  form.Button_PortListEnClick();
  EXPECT_TRUE(Ports()[i]->GetPoll());
}

// The line settings offered, in the order the dialog has always listed them.
TEST_F(PortDialog, OffersTheSameLineSettings) {
  const auto items = [](const QComboBox* c) {
    QStringList l;
    for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
    return l;
  };
  EXPECT_EQ(items(form.ComboBox_ComSpeed),
            (QStringList{"4800", "9600", "19200", "38400", "57600", "115200"}));
  EXPECT_EQ(items(form.ComboBox_ComBits), (QStringList{"7", "8"}));
  EXPECT_EQ(items(form.ComboBox_ComStops), (QStringList{"1", "2"}));
  EXPECT_EQ(items(form.ComboBox_ComParity), (QStringList{"NONE", "ODD", "EVE"}));
}

TEST_F(PortDialog, RestoreDefaultsTouchesOnlyTheFields) {
  AddTestPort("ttyUSB0");
  form.FormShow();
  EXPECT_EQ(form.ComboBox_ComSpeed->currentText(), "9600");
  Pick(form.ComboBox_Protocol, "Modbus ASCII");
  Pick(form.ComboBox_ComParity, "ODD");
  form.Edit_ProtocolDelayTime->setText("70");
  form.Button_OK1Click();
  EXPECT_EQ(form.ComboBox_ComSpeed->currentText(), "19200");
  EXPECT_EQ(form.ComboBox_Protocol->currentIndex(), 0);
  EXPECT_EQ(form.ComboBox_ComParity->currentText(), "NONE");
  EXPECT_EQ(form.ComboBox_ComBits->currentText(), "8");
  EXPECT_EQ(form.ComboBox_ComStops->currentText(), "1");
  EXPECT_EQ(form.ComboBox_ComPort->currentIndex(), -1);
  EXPECT_EQ(form.Edit_ProtocolDelayTime->text(), "50");
  EXPECT_EQ(form.Edit_ProtocolResponseTimeOut->text(), "1000");
  EXPECT_EQ(form.Edit_ExtHistoryRecSize->text(), "100");
  EXPECT_EQ(form.Edit_ExtNickName->text(), "NewSerial");
  EXPECT_EQ(Lines().size(), 1);
}

TEST_F(PortDialog, ClosingAsksWhileChangesArePending) {
  QWidget window;
  window.setGeometry(200, 100, 600, 400);
  window.show();
  form.ShowFor(&window);
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(form.isModal());
  EXPECT_EQ(form.x(), window.x() + window.width() / 2 - form.width() / 2);
  EXPECT_EQ(form.y(), window.y() + window.height() / 2 - form.height() / 2);

  form.Edit_ExtNickName->setText("X");
  msgs.answers = {MsgAnswer::No};
  form.Button_OKClick();
  EXPECT_EQ(msgs.Texts(), QStringList{"退出将放弃未生效的修改，是否继续退出？"});
  EXPECT_EQ(msgs.shown[0].caption, "Question");
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.Edit_ExtNickName->text(), "X");

  msgs.answers = {MsgAnswer::Yes};
  form.Button_OKClick();
  EXPECT_FALSE(form.isVisible());
  form.ShowFor(&window);
  EXPECT_TRUE(form.Modified());  // the one flag outlives the showing
  EXPECT_EQ(form.Edit_ExtNickName->text(), "X");

  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
}

TEST_F(PortDialog, ShowingRebuildsTheList) {
  form.show();
  EXPECT_EQ(form.ListBox_PortList->count(), 0);
  form.hide();
  AddTestPort("ttyUSB0");
  form.show();
  EXPECT_EQ(Lines(), QStringList{"P          ttyUSB0  9600    8N1  RTU   Master Stop"});
}

// The list is read line by line: a port's whole line shows without scrolling sideways.
TEST_F(PortDialog, ListShowsWholeLines) {
  AddPort("ttyUSB15", 115200, 8, 2, 2, "NewSerial", mtASCII, 0, 1000, 50, 100);
  AddPort("pts/3", 9600, 8, 0, 1, "Line2", mtRTU, 0, 1000, 50, 100);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const QFontMetrics fm(form.ListBox_PortList->font());
  for (const QString& line : Lines())
    EXPECT_LE(fm.horizontalAdvance(line), form.ListBox_PortList->viewport()->width())
        << qPrintable(line);
}

// A network protocol takes a typed HOST:PORT and has no line settings; the list shows the address,
// and the port connects through a network device made for that address.
// The folded "高级" section holds the RS-485 line settings: what it shows goes to AddPort with the
// other fields, comes back when the port is selected, is applied by "修改" and restored by
// "恢复默认值"; its direction control shows for serial ports only.
TEST_F(PortDialog, AdvancedSectionCarriesTheLineSettings) {
  test::FakeLines lines;
  dev.Add("ttyUSB0");
  PortAdvancedBox& adv = *form.Advanced_Box;
  const int folded = form.height();
  EXPECT_FALSE(adv.Unfolded());
  adv.Button_Advanced->click();
  EXPECT_TRUE(adv.Unfolded());
  EXPECT_GT(form.height(), folded);
  EXPECT_FALSE(adv.Group_Rs485->isHidden());

  form.ComboBox_ComPortDropDown();
  Pick(form.ComboBox_ComPort, "ttyUSB0");
  Pick(adv.ComboBox_Echo, "自动");
  adv.Edit_Retries->setValue(3);
  EXPECT_TRUE(form.Modified());
  adv.Edit_OpenDelay->setValue(2500);
  adv.Edit_Gap->setValue(40);
  adv.Group_Rs485->setChecked(true);
  adv.Check_RtsOnSend->setChecked(false);
  adv.Check_RtsAfterSend->setChecked(true);
  adv.Edit_DelayBefore->setValue(2);
  adv.Edit_DelayAfter->setValue(3);
  adv.Edit_Gap->setValue(5000);  // the box keeps the range
  form.Button_PortListAddClick();
  ASSERT_EQ(Ports().size(), 1u);
  LineExtras want;
  want.echo = EchoMode::Auto;
  want.retries = 3;
  want.openDelayMs = 2500;
  want.gapMs = 1000;
  want.rs485 = {.enabled = true, .rtsOnSend = false, .rtsAfterSend = true, .delayBeforeMs = 2,
                .delayAfterMs = 3};
  EXPECT_EQ(Ports()[0]->Extras(), want);

  form.Button_OK1Click();
  EXPECT_EQ(adv.Extras(), LineExtras{});
  form.ListBox_PortList->setCurrentRow(0);
  EXPECT_EQ(adv.Extras(), want);
  EXPECT_FALSE(form.Modified());

  adv.Edit_Retries->setValue(0);
  Pick(adv.ComboBox_Echo, "关闭");
  adv.Group_Rs485->setChecked(false);
  EXPECT_TRUE(form.Button_PortListEdit->isEnabled());
  form.Button_PortListEditClick();
  want.retries = 0;
  want.echo = EchoMode::Off;
  want.rs485.enabled = false;
  EXPECT_EQ(Ports()[0]->Extras(), want);

  Pick(form.ComboBox_Protocol, "Modbus TCP");
  EXPECT_TRUE(adv.Group_Rs485->isHidden());
  Pick(form.ComboBox_Protocol, "Modbus RTU");
  EXPECT_FALSE(adv.Group_Rs485->isHidden());
  adv.Button_Advanced->click();
  EXPECT_EQ(form.height(), folded);
}

TEST_F(PortDialog, NetworkProtocolTakesATypedAddress) {
  test::FakeLines lines;
  dev.Add("ttyUSB0");
  form.ComboBox_ComPortDropDown();
  Pick(form.ComboBox_ComPort, "ttyUSB0");
  Pick(form.ComboBox_Protocol, "Modbus TCP");
  EXPECT_TRUE(form.ComboBox_ComPort->isEditable());
  EXPECT_EQ(form.ComboBox_ComPort->currentText(), "");  // a serial name is no address
  for (QComboBox* c : {form.ComboBox_ComSpeed, form.ComboBox_ComBits, form.ComboBox_ComParity,
                       form.ComboBox_ComStops})
    EXPECT_FALSE(c->isEnabled());

  form.ComboBox_ComPort->setEditText("plc.local");
  form.Button_PortListAddClick();
  EXPECT_EQ(msgs.Texts(), QStringList{"请输入网络地址 主机:端口，例如 192.168.1.20:502"});
  EXPECT_TRUE(Ports().empty());

  form.ComboBox_ComPort->setEditText("127.0.0.1:1502");
  form.Button_PortListAddClick();
  ASSERT_EQ(Ports().size(), 1u);
  EXPECT_EQ(Ports()[0]->SerialPort(), "127.0.0.1:1502");
  EXPECT_EQ(Ports()[0]->ProtocolType(), mtTCP);
  EXPECT_TRUE(Ports()[0]->GetPoll());  // connecting goes on in the background
  EXPECT_TRUE(lines["127.0.0.1:1502"].open);
  EXPECT_TRUE(lines["127.0.0.1:1502"].settings.network);
  ASSERT_EQ(Lines().size(), 1);
  EXPECT_TRUE(Lines()[0].contains("127.0.0.1:1502") && Lines()[0].contains("TCP   Master Run"))
      << qPrintable(Lines()[0]);

  // A serial protocol brings the serial device list and fields back; the address is remembered.
  Pick(form.ComboBox_Protocol, "Modbus RTU");
  EXPECT_EQ(form.ComboBox_ComPort->currentText(), "");  // an address is no device
  EXPECT_TRUE(form.ComboBox_ComSpeed->isEnabled());
  Pick(form.ComboBox_Protocol, "Modbus RTU over TCP");
  form.ComboBox_ComPortDropDown();
  EXPECT_GE(form.ComboBox_ComPort->findText("127.0.0.1:1502"), 0);

  // Selecting the port shows its protocol and address.
  Pick(form.ComboBox_Protocol, "Modbus RTU");
  form.ListBox_PortList->setCurrentRow(0);
  EXPECT_EQ(form.ComboBox_Protocol->currentText(), "Modbus TCP");
  EXPECT_EQ(form.ComboBox_ComPort->currentText(), "127.0.0.1:1502");
  EXPECT_FALSE(form.ComboBox_ComSpeed->isEnabled());
}

}  // namespace
}  // namespace vx
