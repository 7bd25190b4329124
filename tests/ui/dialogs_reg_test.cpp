// The add and edit register dialogs: opening, port lists, function code and type interplay, range
// warnings and Enter, runs that would pass 65535, adding with the duplicate question, function-20
// addresses and editing in place.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "dialogs_support.h"
#include "model/reg_list.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/dialogs/form_add_reg.h"
#include "ui/dialogs/form_edit_reg.h"
#include "ui/dialogs/form_port.h"
#include "ui/dialogs/port_line.h"

namespace vx {
namespace {

using test::Pick;

// Collects every item text of the combo in index order so a test can compare a whole list at once;
// an empty combo gives an empty list.
QStringList Items(const QComboBox* c) {
  QStringList l;
  for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
  return l;
}

// Each test gets a shown parent window, a fake device tree, a message recorder that also hands out
// queued answers, a port dialog and an empty register list; the ports that NewPort creates are
// cleared again in the destructor.
class RegDialogs : public ::testing::Test {
 protected:
  RegDialogs() {
    // A fixed geometry lets a test compare the add dialog's x position with the window's centre
    // exactly.
    window.setGeometry(300, 200, 507, 360);
    window.show();
  }
  ~RegDialogs() override { ClearPorts(); }

  // Only a port whose device is put in the fake tree is offered by the add dialog; with inTree
  // false the port exists but is left out of that list. AddPort returns the new port's index into
  // Ports(), and that index picks the port returned.
  TMBm* NewPort(const QString& dev, const QString& nick = "Nick", bool inTree = true) {
    if (inTree) dev_.Add(dev);
    return Ports()[static_cast<size_t>(AddPort(dev, 9600, 8, 0, 1, nick, mtRTU, 0, 1000, 50, 100))];
  }
  // ShowFor fills the add member itself on the first open and shows the same dialog on later
  // opens; it returns nullptr, leaving add untouched, when it sends the user to the port dialog
  // instead.
  TFormAddReg* OpenAdd() { return TFormAddReg::ShowFor(&window, &regs, add, &portForm); }
  // Returns nullptr when no register is selected, including when the list is empty; otherwise it
  // fills the edit member.
  TFormEditReg* OpenEdit() { return TFormEditReg::ShowFor(&window, &regs, edit); }

  // Fills the add dialog for one block of registers on the first listed port.
  void FillAdd(const char* fc, const char* type, const char* addr, const char* num) {
    // The handlers are called by hand after each Pick, and in this order: the function code first,
    // because its change rebuilds and resets the type list; a type picked before it would be
    // replaced, for example by Coil under function 01.
    add->ComboBox_PortDropDown();
    Pick(add->ComboBox_FC, fc);
    add->ComboBox_FCChange();
    Pick(add->ComboBox_Type, type);
    add->ComboBox_TypeChange();
    add->Edit_Addr->setText(addr);
    add->Edit_Num->setText(num);
  }

  // Records each message box the dialogs raise and answers them from the answers list in turn.
  test::Messages msgs;
  test::FakeDevTree dev_;
  // Handed to ShowFor, which shows it when no port exists yet.
  TFormPort portForm;
  QWidget window;  // owns the dialogs; destroyed before the registry is cleared
  TRegList regs;
  TFormAddReg* add = nullptr;
  TFormEditReg* edit = nullptr;
};

TEST_F(RegDialogs, AddWithoutPortsOffersThePortDialog) {
  msgs.answers = {MsgAnswer::Yes};
  EXPECT_EQ(OpenAdd(), nullptr);
  EXPECT_EQ(msgs.Texts(), QStringList{"当前没有可用端口，是否立刻添加？"});
  EXPECT_TRUE(portForm.isVisible());
  EXPECT_EQ(add, nullptr);

  // The queued Yes was used up, so the second open gets a No to the same question.
  msgs.Clear();
  ASSERT_NE(OpenAdd(), nullptr);  // No: the dialog opens anyway, and its OK refuses
  EXPECT_TRUE(add->isVisible());
  EXPECT_EQ(add->parentWidget(), &window);
  // Centred horizontally on the parent: the dialog's half width is taken from the window's centre.
  EXPECT_EQ(add->x(), window.x() + window.width() / 2 - add->width() / 2);
  add->Button_OKClick();
  // The port question is asked again by the second open, then OK refuses because no port can be
  // chosen.
  EXPECT_EQ(msgs.Texts(), QStringList({"当前没有可用端口，是否立刻添加？", "请选择端口"}));
  EXPECT_TRUE(regs.empty());
}

TEST_F(RegDialogs, OpeningTheAddDialogAgainKeepsItsFieldsButChecksTheMultiBoxes) {
  NewPort("ttyUSB0");
  TFormAddReg* first = OpenAdd();
  first->Edit_NickName->setText("Kept");
  first->CheckBox_MultiRd->setChecked(false);
  first->CheckBox_MultiWr->setChecked(false);
  first->close();
  // The closed dialog is reused rather than rebuilt, so text fields keep what was typed while both
  // multi boxes are checked again.
  EXPECT_EQ(OpenAdd(), first);
  EXPECT_EQ(first->Edit_NickName->text(), "Kept");
  EXPECT_TRUE(first->CheckBox_MultiRd->isChecked());
  EXPECT_TRUE(first->CheckBox_MultiWr->isChecked());
}

TEST_F(RegDialogs, FunctionCodeAndTypeInterplay) {
  NewPort("ttyUSB0");
  OpenAdd();
  // The functions a poll may use, as the list has always shown them.
  EXPECT_EQ(Items(add->ComboBox_FC), (QStringList{"01", "02", "03", "04", "20"}));
  // With no function code chosen yet, neither register order nor file number can be set.
  EXPECT_FALSE(add->CheckBox_RegOrder->isEnabled());
  EXPECT_FALSE(add->Edit_FileNum->isEnabled());

  // Bit functions fix the type to Coil and lock the list; a register function unlocks it and
  // starts at Dec16.
  Pick(add->ComboBox_FC, "01");
  EXPECT_EQ(add->ComboBox_Type->currentText(), "Coil");
  EXPECT_FALSE(add->ComboBox_Type->isEnabled());
  Pick(add->ComboBox_FC, "03");
  EXPECT_EQ(add->ComboBox_Type->currentText(), "Dec16");
  EXPECT_TRUE(add->ComboBox_Type->isEnabled());

  // Register order matters only for a type spanning several registers; going back to a
  // one-register type both disables and unchecks the box, so a stale order is not kept.
  Pick(add->ComboBox_Type, "Float32");
  EXPECT_TRUE(add->CheckBox_RegOrder->isEnabled());
  add->CheckBox_RegOrder->setChecked(true);
  Pick(add->ComboBox_Type, "Dec16");
  EXPECT_FALSE(add->CheckBox_RegOrder->isEnabled());
  EXPECT_FALSE(add->CheckBox_RegOrder->isChecked());
  // Coil is in the list but refused under a register function: Dec16 stays selected.
  Pick(add->ComboBox_Type, "Coil");  // no coil among registers
  EXPECT_EQ(add->ComboBox_Type->currentText(), "Dec16");

  // Only function 20 needs a file number, so the field and its label are enabled for it alone;
  // leaving for 02 disables them and forces Coil again.
  Pick(add->ComboBox_FC, "20");
  EXPECT_TRUE(add->Edit_FileNum->isEnabled());
  EXPECT_TRUE(add->Label9->isEnabled());
  Pick(add->ComboBox_FC, "02");
  EXPECT_FALSE(add->Edit_FileNum->isEnabled());
  EXPECT_EQ(add->ComboBox_Type->currentText(), "Coil");
}

// Each item of the type list adds a register of the type the table lists at that place, two
// registers of it step by its width, and the edit dialog shows the register's item again; the
// register-order box follows the width.
TEST_F(RegDialogs, TypeListItemsAreTheTypesOfTheTable) {
  TMBm* port = NewPort("ttyUSB0");
  OpenAdd();
  EXPECT_EQ(Items(add->ComboBox_Type),
            QStringList({"Bin16", "Bin32", "Bin64", "Dec16", "Dec32", "Dec64", "Int16", "Int32",
                         "Int64", "Hex16", "Hex32", "Hex64", "Coil", "Float32", "Float64",
                         "BCD16", "BCD32", "UnixTime32", "String4", "String8", "String16"}));
  EXPECT_EQ(add->ComboBox_Type->currentText(), "Dec16");
  ASSERT_EQ(size_t(add->ComboBox_Type->count()), kListedRegTypes.size());
  // Each item's pair starts right after the previous pair, so no run overlaps an earlier one and
  // the duplicate question never appears; a width-1 type at 0 takes 0 and 1, and the next item
  // starts at 2.
  uint32_t addr = 0;
  for (int i = 0; i < add->ComboBox_Type->count(); ++i) {
    const TRegType t = kListedRegTypes[size_t(i)];
    const QString text = add->ComboBox_Type->itemText(i);
    SCOPED_TRACE(text.toStdString());
    // OK closes the dialog on success, so it is opened again for each item.
    OpenAdd();
    // Coil types need a bit function (01), every other type a register function (03).
    FillAdd(IsCoilType(t) ? "01" : "03", qPrintable(text), qPrintable(QString::number(addr)), "2");
    // Text keeps its registers in address order: no register order to choose.
    EXPECT_EQ(add->CheckBox_RegOrder->isEnabled(), RegWidth(t) > 1 && RegFamily(t) != int(TRegFamily::String));
    add->Button_OKClick();
    // Two rows per item, so the rows of item i are at 2i and 2i+1.
    ASSERT_EQ(regs.size(), size_t(2 * i + 2));
    const uint32_t width = uint32_t(RegWidth(t));
    EXPECT_EQ(regs[size_t(2 * i)].RegType, t);
    // The second row starts one type width after the first: a width-2 type at 10 gives rows at 10
    // and 12 and polls 10 to 13.
    EXPECT_EQ(regs[size_t(2 * i + 1)].Addr, addr + width);
    // The last polled address, addr + 2 × width − 1, proves the whole run reached the port under
    // the default ID 1.
    EXPECT_TRUE(port->ItemExists(1, IsCoilType(t) ? 1 : 3, addr + 2 * width - 1));

    // The edit dialog loads the highest selected row, so only the newest row is left selected.
    for (TViewReg& r : regs) r.Selected = false;
    regs[size_t(2 * i + 1)].Selected = true;
    ASSERT_NE(OpenEdit(), nullptr);
    EXPECT_EQ(edit->ComboBox_Type->currentText(), text);
    edit->close();
    addr += 2 * width;
  }
  // No item of the list raised any message across the whole loop.
  EXPECT_TRUE(msgs.shown.empty());
}

// Leaving a field checks it at once; a failing value warns and puts the field's default back: 1
// for ID, number and file number, 0 for address.
TEST_F(RegDialogs, AddFieldsWarnAndResetWhenLeft) {
  NewPort("ttyUSB0");
  OpenAdd();
  struct Case {
    QLineEdit* edit;
    const char* text;
    const char* warning;  // nullptr: accepted
    const char* after;
  } cases[] = {
      {add->Edit_ID, "0", "ID范围为1~255", "1"},
      {add->Edit_ID, "", "ID不允许为空", "1"},
      {add->Edit_ID, "x1", "ID仅允许输入数字", "1"},
      {add->Edit_ID, "255", nullptr, "255"},
      {add->Edit_Addr, "65536", "Addr范围为0~65535", "0"},
      {add->Edit_Addr, "", "Addr不允许为空", "0"},
      {add->Edit_Addr, "0", nullptr, "0"},
      {add->Edit_Num, "0", "Num范围为1~65535", "1"},
      {add->Edit_Num, "999", nullptr, "999"},
      {add->Edit_FileNum, "0", "文件号范围为1~65535", "1"},
      {add->Edit_FileNum, "", "文件号不允许为空", "1"},
      {add->Edit_FileNum, "65535", nullptr, "65535"},
  };
  for (const Case& c : cases) {
    msgs.Clear();
    c.edit->setText(c.text);
    // Emitting editingFinished stands in for the user leaving the field.
    emit c.edit->editingFinished();
    EXPECT_EQ(msgs.Texts(), c.warning ? QStringList{c.warning} : QStringList{}) << c.text;
    EXPECT_EQ(c.edit->text(), c.after) << c.text;
  }
}

// Enter in a field that fails its check warns and puts the default back, and goes no further:
// "&OK", the default button, does not add on the value put back.
TEST_F(RegDialogs, EnterInAFailingFieldAddsNothing) {
  TMBm* port = NewPort("ttyUSB0");
  OpenAdd();
  struct Case {
    const char* fc;
    QLineEdit* edit;
    const char* text;
    const char* warning;
    const char* after;
  } cases[] = {
      {"03", add->Edit_Addr, "99999", "Addr范围为0~65535", "0"},
      {"03", add->Edit_Addr, "", "Addr不允许为空", "0"},
      {"03", add->Edit_Num, "", "Num不允许为空", "1"},
      {"03", add->Edit_Num, "0", "Num范围为1~65535", "1"},
      {"03", add->Edit_ID, "256", "ID范围为1~255", "1"},
      {"20", add->Edit_FileNum, "0", "文件号范围为1~65535", "1"},
  };
  for (const Case& c : cases) {
    // Valid values are refilled each round, since the previous case put a default back; function
    // 20 is chosen for the file-number case so that field is enabled.
    FillAdd(c.fc, "Dec16", "7", "2");
    msgs.Clear();
    c.edit->setText(c.text);
    // Return both checks the field and would press the default OK button; the dialog must stop
    // after the warning.
    QTest::keyClick(c.edit, Qt::Key_Return);
    EXPECT_EQ(msgs.Texts(), QStringList{c.warning}) << c.text;
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].origin, add) << "the box belongs over the dialog that raised it";
    EXPECT_EQ(c.edit->text(), c.after) << c.text;
    EXPECT_TRUE(regs.empty()) << c.text;
    EXPECT_TRUE(add->isVisible()) << c.text;
  }
  // Neither the reset address 0 nor the function-20 record of file 1, address 7 (65536 + 7 =
  // 65543) was polled.
  EXPECT_FALSE(port->ItemExists(1, 3, 0));
  EXPECT_FALSE(port->ItemExists(1, 20, 65536 + 7));
  // A value that passes lets Enter add.
  FillAdd("03", "Dec16", "7", "2");
  msgs.Clear();
  // Enter on a valid address goes on to OK, which adds two rows for the number 2 and closes the
  // dialog.
  QTest::keyClick(add->Edit_Addr, Qt::Key_Return);
  EXPECT_TRUE(msgs.shown.empty());
  EXPECT_EQ(regs.size(), 2u);
  EXPECT_FALSE(add->isVisible());
}

// Addresses past 65535 would wrap in the requests while the rows showed them unwrapped and never
// got a value: a run must end at 65535 (record 65535 for function 20).
TEST_F(RegDialogs, AddRefusesARunPast65535) {
  TMBm* port = NewPort("ttyUSB0");
  // The last address is start + number × width − 1 and must not pass 65535: Dec16 at 65535 × 2
  // ends at 65536 and is refused while × 1 ends at 65535; Coil at 65530 × 7 ends at 65536, × 6 at
  // 65535.
  struct Case {
    const char* fc;
    const char* type;
    const char* addr;
    const char* num;
    const char* warning;  // nullptr: added
  } cases[] = {
      {"03", "Int64", "65000", "999", "末地址范围为0~65535"},
      {"03", "Dec16", "65535", "2", "末地址范围为0~65535"},
      {"03", "Float32", "65535", "1", "末地址范围为0~65535"},
      {"20", "Dec64", "65533", "1", "末地址范围为0~65535"},
      {"01", "Coil", "65530", "7", "末地址范围为0~65535"},
      // the field itself, sent by "&OK" without leaving it
      {"03", "Dec16", "99999", "1", "Addr范围为0~65535"},
      {"03", "Dec16", "65535", "1", nullptr},
      {"04", "Int32", "65534", "1", nullptr},
      {"20", "Dec64", "65532", "1", nullptr},
      {"02", "Coil", "65530", "6", nullptr},
  };
  for (const Case& c : cases) {
    // Emptied each round so an accepted case cannot make the next one ask about duplicates.
    regs.clear();
    // An accepted case closes the dialog, so it is opened for every case.
    OpenAdd();
    FillAdd(c.fc, c.type, c.addr, c.num);
    msgs.Clear();
    // OK checks the address field itself as well, so 99999 gets the field's own warning before any
    // run check.
    add->Button_OKClick();
    const QString label = QStringLiteral("%1 %2 %3×%4").arg(c.fc, c.type, c.addr, c.num);
    if (c.warning) {
      EXPECT_EQ(msgs.Texts(), QStringList{c.warning}) << qPrintable(label);
      EXPECT_TRUE(regs.empty()) << qPrintable(label);
      EXPECT_TRUE(add->isVisible()) << qPrintable(label);
    } else {
      EXPECT_TRUE(msgs.shown.empty()) << qPrintable(label);
      EXPECT_FALSE(regs.empty()) << qPrintable(label);
    }
  }
  // Refused runs asked the engine for nothing: a wrapped request would start at 0.
  for (uint8_t fc : {1, 3, 20}) EXPECT_FALSE(port->ItemExists(1, fc, 0)) << int(fc);
  EXPECT_FALSE(port->ItemExists(1, 3, 65000));
}

TEST_F(RegDialogs, AddingThreeInt32AppendsRowsAndPollsSixAddresses) {
  TMBm* port = NewPort("ttyUSB0");
  OpenAdd();
  // Counts the signal to show that one OK emits it once, not once per row.
  QSignalSpy added(add, &TFormAddReg::registersAdded);
  FillAdd("03", "Int32", "100", "3");
  add->Edit_ID->setText("7");
  add->CheckBox_MultiWr->setChecked(false);
  // Byte order checked gives high byte first; register order left unchecked gives low register
  // first.
  add->CheckBox_ByteOrder->setChecked(true);
  add->Edit_NickName->setText("Flow");
  add->Button_OKClick();

  EXPECT_TRUE(msgs.shown.empty());
  ASSERT_EQ(regs.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const TViewReg& r = regs[i];
    // Three Int32 rows step by two: 100, 102, 104, so addresses 100 to 105 are polled and nothing
    // on either side.
    EXPECT_EQ(r.Addr, 100 + 2 * i);
    EXPECT_EQ(r.PortName, "ttyUSB0");
    EXPECT_EQ(r.ID, 7);
    EXPECT_EQ(r.FC, 3);
    EXPECT_EQ(r.RegType, rtInt32);
    EXPECT_EQ(r.ByteOrder, otHiByteFirst);
    EXPECT_EQ(r.RegOrder, otLoRegFirst);
    EXPECT_TRUE(r.MultiRd);
    EXPECT_FALSE(r.MultiWr);
    EXPECT_EQ(r.NickName, "Flow");
    EXPECT_FALSE(r.Rules.Enabled);
  }
  // Polled under the station ID typed in, 7, not the default 1.
  for (uint32_t a = 100; a < 106; ++a) EXPECT_TRUE(port->ItemExists(7, 3, a)) << a;
  EXPECT_FALSE(port->ItemExists(7, 3, 106));
  EXPECT_FALSE(port->ItemExists(7, 3, 99));
  EXPECT_FALSE(add->isVisible());
  EXPECT_EQ(added.count(), 1);
}

TEST_F(RegDialogs, AddingADuplicateAsksFirst) {
  NewPort("ttyUSB0");
  OpenAdd();
  FillAdd("04", "Dec16", "5", "1");
  add->Button_OKClick();
  ASSERT_EQ(regs.size(), 1u);

  // The dialog keeps its fields, so the second OK tries the same register again.
  OpenAdd();
  msgs.answers = {MsgAnswer::No};
  // No leaves the list and the open dialog as they were.
  add->Button_OKClick();
  EXPECT_EQ(msgs.Texts(), QStringList{"发现待添加的寄存器已存在，是否继续重复添加？"});
  EXPECT_EQ(regs.size(), 1u);
  EXPECT_TRUE(add->isVisible());

  // Yes adds an identical second row and closes the dialog.
  msgs.answers = {MsgAnswer::Yes};
  add->Button_OKClick();
  ASSERT_EQ(regs.size(), 2u);
  EXPECT_EQ(regs[0].Addr, regs[1].Addr);
  EXPECT_EQ(regs[0].FC, regs[1].FC);
  EXPECT_FALSE(add->isVisible());
}

TEST_F(RegDialogs, OkRefusesWithoutFunctionCode) {
  NewPort("ttyUSB0");
  OpenAdd();
  // A port is chosen but no function code, so OK has one thing left to refuse.
  add->ComboBox_PortDropDown();
  add->Button_OKClick();
  EXPECT_EQ(msgs.Texts(), QStringList{"请选择功能码"});
  EXPECT_TRUE(regs.empty());
}

TEST_F(RegDialogs, AddListsWritableDevicesAndUsesThePortOfTheEntry) {
  TMBm* gone = NewPort("ttyUSB5", "Gone", /*inTree=*/false);
  TMBm* here = NewPort("ttyUSB0", "Here");
  OpenAdd();
  add->ComboBox_PortDropDown();
  // The port whose device is not in the tree is not offered, so entry 0 is ttyUSB0 and the row
  // goes to that port alone.
  EXPECT_EQ(Items(add->ComboBox_Port), QStringList{PortEntryText("ttyUSB0", "Here")});
  FillAdd("03", "Dec16", "1", "1");
  add->Button_OKClick();
  ASSERT_EQ(regs.size(), 1u);
  EXPECT_EQ(regs[0].PortName, "ttyUSB0");
  EXPECT_TRUE(here->ItemExists(1, 3, 1));
  EXPECT_FALSE(gone->ItemExists(1, 3, 1));

  regs[0].Selected = true;
  OpenEdit();  // the edit dialog lists every port, entry i = port i
  EXPECT_EQ(Items(edit->ComboBox_Port),
            QStringList({PortEntryText("ttyUSB5", "Gone"), PortEntryText("ttyUSB0", "Here")}));
  // Entry i is port i, so the register's port ttyUSB0, created second, is entry 1.
  EXPECT_EQ(edit->ComboBox_Port->currentIndex(), 1);
}

TEST_F(RegDialogs, RuleStoredFromAnEditorGoesIntoTheAddedRows) {
  NewPort("ttyUSB0");
  OpenAdd();
  // The rule box stays disabled until a rule has been stored.
  EXPECT_FALSE(add->CheckBox_Rule->isEnabled());
  auto source = std::make_shared<QStringList>(QStringList{"begin", "end."});
  // Storing a rule enables and checks the box, so the next OK puts the rule into the rows.
  add->StoreRule(source, QByteArray("\x01\x02", 2));
  EXPECT_TRUE(add->CheckBox_Rule->isEnabled());
  EXPECT_TRUE(add->CheckBox_Rule->isChecked());
  FillAdd("03", "Dec16", "0", "2");
  add->Button_OKClick();
  ASSERT_EQ(regs.size(), 2u);
  EXPECT_TRUE(regs[1].Rules.Enabled);
  EXPECT_FALSE(regs[1].Rules.Started);
  // shared_ptr equality compares pointers: the row holds the very source object that was stored.
  EXPECT_EQ(regs[1].Rules.Source, source);
  EXPECT_EQ(regs[1].Rules.Compiled, QByteArray("\x01\x02", 2));
}

TEST_F(RegDialogs, FileRecordAddressesCarryTheFileNumber) {
  TMBm* port = NewPort("ttyUSB0");
  OpenAdd();
  FillAdd("20", "Dec16", "7", "1");
  add->Edit_FileNum->setText("3");
  add->Button_OKClick();
  ASSERT_EQ(regs.size(), 1u);
  // A function-20 address packs the file number above the record: 3 × 65536 + 7 = 196615.
  EXPECT_EQ(regs[0].Addr, 3u * 65536 + 7);
  EXPECT_TRUE(port->ItemExists(1, 20, 3u * 65536 + 7));

  regs[0].Selected = true;
  OpenEdit();
  // The edit dialog splits the packed address back into record 7 and file 3, while its key keeps
  // the packed value so the old item can be found.
  EXPECT_EQ(edit->Edit_Addr->text(), "7");
  EXPECT_EQ(edit->Edit_FileNum->text(), "3");
  EXPECT_TRUE(edit->Edit_FileNum->isEnabled());
  EXPECT_EQ(edit->ComboBox_FC->currentText(), "20");
  EXPECT_EQ(edit->EditKey().Addr, 3u * 65536 + 7);

  edit->Edit_Addr->setText("9");
  // Moving the record removes the item at the old packed address and polls the new one.
  edit->Button_OKClick();
  EXPECT_EQ(regs[0].Addr, 3u * 65536 + 9);
  EXPECT_FALSE(port->ItemExists(1, 20, 3u * 65536 + 7));  // the former file record is dropped
  EXPECT_TRUE(port->ItemExists(1, 20, 3u * 65536 + 9));
}

TEST_F(RegDialogs, EditChangesOnlyTheHighestSelectedRow) {
  TMBm* port = NewPort("ttyUSB0");
  TRules rule;
  rule.Enabled = true;
  rule.Source = std::make_shared<QStringList>(QStringList{"x"});
  for (uint32_t a : {10u, 20u, 30u}) {
    // One Float32 row per address; the engine item gets two addresses, the type's width.
    AddRegisters(regs, "ttyUSB0", 1, 3, a, "R", rtFloat32, rule, otLoByteFirst, otHiRegFirst, true,
                 true, 1);
    port->AddItems(1, 3, a, 2, true, false, "R", true);
  }
  // A custom style is set so editing can be seen to put the default colours back.
  regs[2].Style = {0xFF, 0xFF00};

  EXPECT_EQ(OpenEdit(), nullptr);  // nothing selected
  EXPECT_EQ(edit, nullptr);
  regs[0].Selected = regs[2].Selected = true;
  ASSERT_NE(OpenEdit(), nullptr);
  // Rows 0 and 2 are selected and the higher one, at 30, is loaded.
  EXPECT_EQ(edit->Edit_Addr->text(), "30");
  EXPECT_EQ(edit->ComboBox_Type->currentText(), "Float32");
  EXPECT_TRUE(edit->CheckBox_RegOrder->isChecked());
  EXPECT_TRUE(edit->CheckBox_Rule->isChecked());
  // The multi boxes show the engine item's flags, read on while multi write is unchecked yet
  // enabled.
  EXPECT_TRUE(edit->CheckBox_MultiRd->isChecked());  // from the engine's flags
  EXPECT_FALSE(edit->CheckBox_MultiWr->isChecked());
  EXPECT_TRUE(edit->CheckBox_MultiWr->isEnabled());
  // The number of registers cannot be changed when editing.
  EXPECT_FALSE(edit->Edit_Num->isEnabled());

  QSignalSpy changed(edit, &TFormEditReg::registerChanged);
  // 300 keeps its low 8 bits: 300 − 256 = 44.
  edit->Edit_ID->setText("300");  // no check here: the low 8 bits are kept
  edit->Edit_Addr->setText("40");
  edit->CheckBox_Rule->setChecked(false);
  edit->Edit_NickName->setText("Edited");
  edit->Button_OKClick();

  EXPECT_TRUE(msgs.shown.empty());
  EXPECT_EQ(regs[2].ID, 44);
  EXPECT_EQ(regs[2].Addr, 40u);
  EXPECT_EQ(regs[2].NickName, "Edited");
  // Unchecking the rule disables it but keeps its source.
  EXPECT_FALSE(regs[2].Rules.Enabled);
  EXPECT_EQ(regs[2].Rules.Source, rule.Source);
  EXPECT_EQ(regs[2].Style.FontColor, clDefault);
  EXPECT_EQ(regs[2].Style.BrushColor, clDefault);
  EXPECT_EQ(regs[0].Addr, 10u);
  EXPECT_EQ(regs[0].ID, 1);
  EXPECT_EQ(regs[1].Addr, 20u);
  // The item at the old place is gone and the new one is polled under ID 44 over both addresses of
  // the Float32.
  EXPECT_FALSE(port->ItemExists(1, 3, 30));  // the first address of the former place
  EXPECT_TRUE(port->ItemExists(44, 3, 40));
  EXPECT_TRUE(port->ItemExists(44, 3, 41));
  EXPECT_EQ(changed.count(), 1);
  EXPECT_FALSE(edit->isVisible());

  // With the list empty nothing can be selected, so no edit dialog opens.
  regs.clear();
  EXPECT_EQ(OpenEdit(), nullptr);
}

// "比例", "偏移" and "单位": refused values warn, keep the dialog open and add nothing; good ones go
// into every added row; the edit dialog shows a row's values and writes changed ones back.
TEST_F(RegDialogs, ScaleOffsetAndUnitFields) {
  NewPort("ttyUSB0");
  OpenAdd();
  // Fresh dialog defaults: scale 1, offset 0, empty unit of at most 10 characters.
  EXPECT_EQ(add->Edit_Scale->text(), "1");
  EXPECT_EQ(add->Edit_Offset->text(), "0");
  EXPECT_EQ(add->Edit_Unit->text(), "");
  EXPECT_EQ(add->Edit_Unit->maxLength(), 10);
  FillAdd("03", "Int16", "100", "2");
  struct Case {
    const char *scale, *offset, *unit, *warning;
  };
  const Case refused[] = {
      {"x", "0", "", "比例仅允许输入数字"},
      {"0", "0", "", "比例不能为0"},
      {"-0.0", "0", "", "比例不能为0"},
      {"1,5", "0", "", "比例仅允许输入数字"},  // the decimal point is a point
      {"0.1", "", "", "偏移仅允许输入数字"},
      {"0.1", "inf", "", "偏移仅允许输入数字"},
  };
  for (const Case& c : refused) {
    msgs.Clear();
    add->Edit_Scale->setText(c.scale);
    add->Edit_Offset->setText(c.offset);
    add->Edit_Unit->setText(QString::fromUtf8(c.unit));
    add->Button_OKClick();
    EXPECT_EQ(msgs.Texts(), QStringList{QString::fromUtf8(c.warning)}) << c.scale << " " << c.offset;
    EXPECT_TRUE(regs.empty());
    EXPECT_TRUE(add->isVisible());
  }

  msgs.Clear();
  // Spaces around the scale are trimmed before parsing.
  add->Edit_Scale->setText(" 0.1 ");
  add->Edit_Offset->setText("-40");
  add->Edit_Unit->setText("°C");
  add->Button_OKClick();
  EXPECT_TRUE(msgs.shown.empty());
  ASSERT_EQ(regs.size(), 2u);
  for (const TViewReg& r : regs) {
    // Exact double comparison: the parsed text gives the same double as the literal.
    EXPECT_EQ(r.Scale, 0.1);
    EXPECT_EQ(r.Offset, -40.0);
    EXPECT_EQ(r.Unit, "°C");
  }

  regs[1].Selected = true;
  ASSERT_NE(OpenEdit(), nullptr);
  // The edit dialog writes the numbers back in short form, 0.1 and −40.
  EXPECT_EQ(edit->Edit_Scale->text(), "0.1");
  EXPECT_EQ(edit->Edit_Offset->text(), "-40");
  EXPECT_EQ(edit->Edit_Unit->text(), "°C");
  // Exponent notation is accepted: 1e-3 is 0.001; an empty unit is accepted too.
  edit->Edit_Scale->setText("1e-3");
  edit->Edit_Offset->setText("0");
  edit->Edit_Unit->setText("");
  edit->Button_OKClick();
  EXPECT_TRUE(msgs.shown.empty());
  EXPECT_EQ(regs[1].Scale, 0.001);
  EXPECT_EQ(regs[1].Offset, 0.0);
  EXPECT_EQ(regs[1].Unit, "");
  // Only the edited row changes; row 0 keeps its scale.
  EXPECT_EQ(regs[0].Scale, 0.1);
}

TEST_F(RegDialogs, EditShowsTheRegistersPortAndKeepsIt) {
  NewPort("ttyUSB0");
  NewPort("ttyUSB1");
  TMBm* third = NewPort("ttyUSB2");
  AddRegisters(regs, "ttyUSB2", 4, 4, 8, "R", rtDec16, {}, otLoByteFirst, otLoRegFirst, true, true,
               1);
  regs[0].Selected = true;
  OpenEdit();
  // The port combo lists every port in creation order, so the third port is entry 2.
  EXPECT_EQ(edit->ComboBox_Port->currentIndex(), 2);
  // Without an engine item the multi boxes have nothing to show, so multi read is disabled and
  // unchecked.
  EXPECT_FALSE(edit->CheckBox_MultiRd->isEnabled());  // not registered with the engine yet
  EXPECT_FALSE(edit->CheckBox_MultiRd->isChecked());
  edit->Button_OKClick();
  EXPECT_EQ(regs[0].PortName, "ttyUSB2");
  // OK keeps the port and puts the register into that port's engine (ID 4, function 4, address 8).
  EXPECT_TRUE(third->ItemExists(4, 4, 8));
}

TEST_F(RegDialogs, EditCommandOnAnOpenDialogRefillsAndRekeys) {
  TMBm* port = NewPort("ttyUSB0");
  for (uint32_t a : {1u, 2u}) {
    AddRegisters(regs, "ttyUSB0", 1, 3, a, "R", rtDec16, {}, otLoByteFirst, otLoRegFirst, true,
                 true, 1);
    port->AddItems(1, 3, a, 1, true, true, "R", true);
  }
  regs[0].Selected = true;
  OpenEdit();
  regs[0].Selected = false;
  regs[1].Selected = true;
  // Opening again on a visible dialog reloads it from the new selection and takes the new row's
  // key.
  OpenEdit();  // still visible: the key must follow the register now shown
  EXPECT_EQ(edit->EditKey().Addr, 2u);
  edit->Edit_Addr->setText("5");
  edit->Button_OKClick();
  // Only the row now shown moves, from 2 to 5; address 1 stays polled.
  EXPECT_TRUE(port->ItemExists(1, 3, 1));
  EXPECT_FALSE(port->ItemExists(1, 3, 2));
  EXPECT_TRUE(port->ItemExists(1, 3, 5));
}

TEST_F(RegDialogs, EditRefusalChangesNothing) {
  TMBm* port = NewPort("ttyUSB0");
  AddRegisters(regs, "ttyUSB0", 1, 3, 1, "R", rtDec16, {}, otLoByteFirst, otLoRegFirst, true, true,
               1);
  port->AddItems(1, 3, 1, 1, true, true, "R", true);
  regs[0].Selected = true;
  OpenEdit();
  edit->Edit_ID->clear();
  // An empty ID is refused by OK with one error box; the row and its engine item stay as they
  // were.
  edit->Button_OKClick();
  ASSERT_EQ(msgs.shown.size(), 1u);
  EXPECT_EQ(msgs.shown[0].caption, "Error");
  EXPECT_TRUE(port->ItemExists(1, 3, 1));
  EXPECT_EQ(regs[0].ID, 1);
  EXPECT_TRUE(edit->isVisible());
}

// The edit dialog checks no field on leaving but the file number; OK refuses an address whose
// register would pass 65535, and Enter on a failing file number changes nothing.
TEST_F(RegDialogs, EditRefusesAnAddressPast65535) {
  TMBm* port = NewPort("ttyUSB0");
  AddRegisters(regs, "ttyUSB0", 1, 3, 100, "R", rtFloat64, {}, otLoByteFirst, otLoRegFirst, true,
               true, 1);
  port->AddItems(1, 3, 100, 4, true, true, "R", true);
  regs[0].Selected = true;
  // Float64 spans four registers, so 65533 would end at 65536 while 65532 ends at 65535; under
  // function 20 record 65535 of file 2 also ends past 65535.
  struct Case {
    const char* fc;
    const char* addr;
    const char* file;
    const char* warning;
  } cases[] = {
      {"03", "99999", "1", "Addr范围为0~65535"},
      {"03", "65533", "1", "末地址范围为0~65535"},
      {"20", "65535", "2", "末地址范围为0~65535"},
  };
  for (const Case& c : cases) {
    // Each round reloads the row, whose function code is still 03 after a refusal.
    OpenEdit();
    Pick(edit->ComboBox_FC, c.fc);
    edit->ComboBox_FCChange();
    edit->Edit_Addr->setText(c.addr);
    edit->Edit_FileNum->setText(c.file);
    msgs.Clear();
    edit->Button_OKClick();
    EXPECT_EQ(msgs.Texts(), QStringList{c.warning}) << c.addr;
    EXPECT_EQ(regs[0].Addr, 100u) << c.addr;
    EXPECT_EQ(regs[0].FC, 3) << c.addr;
    EXPECT_TRUE(port->ItemExists(1, 3, 100)) << c.addr;
    EXPECT_TRUE(edit->isVisible()) << c.addr;
  }

  Pick(edit->ComboBox_FC, "20");
  edit->ComboBox_FCChange();
  edit->Edit_Addr->setText("5");
  edit->Edit_FileNum->setText("0");
  msgs.Clear();
  // The file number alone is checked on Enter in the edit dialog: it warns, puts 1 back and does
  // not apply the change to function 20.
  QTest::keyClick(edit->Edit_FileNum, Qt::Key_Return);
  EXPECT_EQ(msgs.Texts(), QStringList{"文件号范围为1~65535"});
  EXPECT_EQ(edit->Edit_FileNum->text(), "1");
  EXPECT_EQ(regs[0].FC, 3);
  EXPECT_TRUE(edit->isVisible());

  // Reloading puts the row's function code 03 back before the last, valid address is tried.
  OpenEdit();
  edit->Edit_Addr->setText("65532");  // the last of its four registers is 65535
  edit->Button_OKClick();
  EXPECT_EQ(regs[0].Addr, 65532u);
  EXPECT_TRUE(port->ItemExists(1, 3, 65535));
}

TEST_F(RegDialogs, EditKeepsATypeTheListDoesNotOffer) {
  TMBm* port = NewPort("ttyUSB0");
  AddRegisters(regs, "ttyUSB0", 1, 3, 10, "R", rtUserValue32, {}, otLoByteFirst, otLoRegFirst, true,
               true, 1);
  regs[0].Selected = true;
  OpenEdit();
  // A type missing from the list shows no item rather than a wrong one.
  EXPECT_EQ(edit->ComboBox_Type->currentIndex(), -1);
  edit->Edit_NickName->setText("Kept");
  edit->Button_OKClick();
  // With no item picked, OK keeps the register's own type.
  EXPECT_EQ(regs[0].RegType, rtUserValue32);
  EXPECT_EQ(regs[0].NickName, "Kept");
  EXPECT_TRUE(port->ItemExists(1, 3, 11));  // polled with the width of its own type
}

}  // namespace
}  // namespace vx
