// Writing values end to end over a pseudo terminal: a window lists rows of every writable family on
// a simulated slave, a double click on each row opens its dialog, the user's input goes out with
// the function code, byte and register order the row calls for, and the slave ends up holding the
// value that was meant.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>

#include "base/user_message.h"
#include "model/reg_list.h"
#include "registry/port_registry.h"
#include "registry/reg_access.h"
#include "base/clock.h"
#include "sim/pty_slave.h"
#include "ui/dialogs/form_write_bool.h"
#include "ui/dialogs/form_write_coil.h"
#include "ui/dialogs/form_write_text.h"
#include "ui/workspace/app_start.h"
#include "ui/workspace/form_view.h"
#include "ui/workspace/list_layout.h"
#include "ui/workspace/workspace_context.h"
#include "wait.h"
#include "window_parts.h"

namespace vx {
namespace {

using test::WaitFor;

// What the user does in the dialog before OK.
using Input = std::function<void(TFormWriteBase*)>;

// Builds the input for rows that open the text dialog: it fails the case if a different dialog
// opened, clears the field so no earlier text stays, types the text as key presses, and sets
// ForceFC16, which the function 16 case below needs to send 0110 rather than 0106.
Input Type(const char* text, bool forceFC16 = false) {
  return [=](TFormWriteBase* d) {
    auto* t = qobject_cast<TFormWriteRegText*>(d);
    ASSERT_NE(t, nullptr);
    t->Edit_Val->clear();
    QTest::keyClicks(t->Edit_Val, text);
    t->CheckBox_ForceFC16->setChecked(forceFC16);
  };
}

// Clicks one checkbox in the bit dialog, picked by byte group and item. With holding 60 preset to
// 0x0101, clicking byte 0, item 3 adds 0x0008, so the expected frame carries 0x0109.
Input ClickBit(int byte, int item) {
  return [=](TFormWriteBase* d) {
    auto* b = qobject_cast<TFormWriteRegBool*>(d);
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b->CheckGroup_Byte[size_t(byte)]->Items[size_t(item)], Qt::LeftButton);
  };
}

// Picks the on or off radio button; ForceFC15 decides whether the request goes out as function 15
// or function 5, as the two coil cases show.
Input Coil(bool on, bool forceFC15) {
  return [=](TFormWriteBase* d) {
    auto* c = qobject_cast<TFormWriteCoil*>(d);
    ASSERT_NE(c, nullptr);
    (on ? c->RadioButton_ValTrue : c->RadioButton_ValFalse)->setChecked(true);
    c->CheckBox_ForceFC15->setChecked(forceFC15);
  };
}

// One row of the test: how the register is declared, what the user does, the exact request
// expected in the log, and a check of the slave's memory afterwards.
struct Case {
  const char* name;
  TRegType type;
  uint8_t fc;
  uint32_t addr;
  TByteOrder bytes;
  TRegOrder regs;
  Input input;
  const char* frame;  // the request on the line, without its CRC
  std::function<bool(const sim::SlaveData&)> written;
};

// The match needs the frame text right after "[T] " in a log line, so the upper-case hex in the
// cases must match how the log prints it.
bool LogHasRequest(const QString& frame) {
  for (const QString& line : ProgramLog().Lines())
    if (line.contains(QStringLiteral("[T] ") + frame)) return true;
  return false;
}

TEST(WriteEndToEnd, EachFamilyWritesTheMeantValueWithItsFunction) {
  std::vector<UserMessage> messages;
  // Records every user message and answers each with Ok so none of them blocks the run; the list
  // must still be empty at the end.
  SetMessageHandler([&](const UserMessage& m) {
    messages.push_back(m);
    return MsgAnswer::Ok;
  });
  sim::PtySlave slave(mtRTU);
  // A true return from Open means failure here, and ErrorString is streamed into the assertion
  // message.
  ASSERT_FALSE(slave.Open()) << slave.ErrorString().toStdString();
  slave.Data(1).SetHolding(60, 0x0101);  // the bit dialog keeps the bits already set
  slave.Data(1).SetCoil(6, true);

  // Row index i in the view equals the index in this array, because rows are appended in this
  // order. Worked values: 4660 is 0x1234 and goes out as 3412; 65538 is 0x00010002 and goes out as
  // 0001 then 0002; -12.5 as float is 0xC1480000, sent low register first as 0000 then C148.
  const Case cases[] = {
      {"Dec16, bytes exchanged", rtDec16, 3, 10, otHiByteFirst, otLoRegFirst, Type("4660"),
       "0106000A3412", [](const sim::SlaveData& s) { return s.Holding(10) == 0x3412; }},
      {"Dec32, registers reversed", rtDec32, 3, 20, otLoByteFirst, otHiRegFirst, Type("65538"),
       "0110001400020400010002",
       [](const sim::SlaveData& s) { return s.Holding(20) == 1 && s.Holding(21) == 2; }},
      {"Int16 negative, read with function 4", rtInt16, 4, 30, otLoByteFirst, otLoRegFirst,
       Type("-2"), "0106001EFFFE",
       [](const sim::SlaveData& s) { return s.Holding(30) == 0xFFFE; }},
      {"Hex64", rtHex64, 3, 40, otLoByteFirst, otLoRegFirst, Type("0123456789abcdef"),
       "01100028000408CDEF89AB45670123",
       [](const sim::SlaveData& s) {
         return s.Holding(40) == 0xCDEF && s.Holding(41) == 0x89AB && s.Holding(42) == 0x4567 &&
                s.Holding(43) == 0x0123;
       }},
      {"Float32", rtFloat32, 3, 50, otLoByteFirst, otLoRegFirst, Type("-12.5"),
       "01100032000204" "0000C148",
       [](const sim::SlaveData& s) { return s.Holding(50) == 0 && s.Holding(51) == 0xC148; }},
      {"Bin16 bit 3", rtBin16, 3, 60, otLoByteFirst, otLoRegFirst, ClickBit(0, 3), "0106003C0109",
       [](const sim::SlaveData& s) { return s.Holding(60) == 0x0109; }},
      {"Dec16 with function 16", rtDec16, 3, 70, otLoByteFirst, otLoRegFirst, Type("5", true),
       "01100046000102" "0005", [](const sim::SlaveData& s) { return s.Holding(70) == 5; }},
      {"coil on with function 5", rtBoolean, 1, 5, otLoByteFirst, otLoRegFirst, Coil(true, false),
       "01050005FF00", [](const sim::SlaveData& s) { return s.Coil(5); }},
      {"coil off with function 15", rtBoolean, 1, 6, otLoByteFirst, otLoRegFirst,
       Coil(false, true), "010F000600010100", [](const sim::SlaveData& s) { return !s.Coil(6); }},
      {"Dec32 record of file 1 with function 21", rtDec32, 20, FileRecordAddr(1, 3), otLoByteFirst,
       otLoRegFirst, Type("65539"), "01150B06000100030002" "00030001",
       [](const sim::SlaveData& s) { return s.FileRecord(1, 3) == 3 && s.FileRecord(1, 4) == 1; }},
  };

  WorkspaceContext workspace;
  const StartedForms forms = CreateForms(workspace, ProgramForms());
  TFormView* w = forms.FirstView;
  ASSERT_TRUE(workspace.Dialogs.ShowWriteValue);
  const QString device = slave.DeviceName();
  // A zero return means the port was added; it becomes the only port, which is why it is taken as
  // Ports()[0].
  ASSERT_EQ(AddPort(device, 9600, 8, 0, 1, "", mtRTU, 0, 1000, 20, 100), 0);
  TMBm* port = Ports()[0];
  port->SetPoll(true);
  ASSERT_TRUE(port->GetPoll());
  for (const Case& c : cases) {
    AppendRegister(w->RegList(), device, 1, c.fc, c.addr, "", c.type, {}, c.bytes, c.regs, true,
                   true);
    // Each row is also polled on the port, with the register count taken from its type, so the
    // waiting loop below can get live values.
    port->AddItems(1, c.fc, c.addr, uint16_t(RegWidth(c.type)), true, true, "", true);
  }
  // Every dialog shows the device's value, not a zero standing in for it.
  ASSERT_TRUE(WaitFor(
      [&] {
        for (const TViewReg& r : w->RegList()) {
          uint16_t v[4];
          uint32_t st[4] = {};
          TDateTime t = 0;
          // A nonzero return or a status other than stOk in the first slot means this row has no
          // good reading yet, so the wait goes on.
          if (GetRegValues(uint16_t(RegWidth(r.RegType)), v, st, t, r) || st[0] != stOk)
            return false;
        }
        return true;
      },
      10000));

  // The middle of a row's text as the last paint placed it.
  const auto rowPoint = [&](int row, QPoint& p) {
    // Only items laid out by the last paint count, so this returns false until the window has
    // painted the row; the caller waits for that.
    for (const ListItem& it : w->LastLayout().Items)
      if (it.Kind == ListItemKind::Row && it.Row == row) {
        p = {it.X + it.Width / 2, it.Y + w->LastLayout().RowHeight / 2};
        return true;
      }
    return false;
  };
  // A large window keeps all ten rows laid out at once, so every row has a point to click.
  w->resize(900, 700);  // every row in view
  w->show();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    QPoint p;
    ASSERT_TRUE(WaitFor([&] { return rowPoint(int(i), p); }));
    QTest::mouseMove(test::PaintBox(w), p);
    // The double click is sent only after the view reports the hover on this row, so it opens that
    // row's dialog.
    ASSERT_TRUE(WaitFor([&] { return w->State().HoverIndex == int(i); }));
    QTest::mouseClick(test::PaintBox(w), Qt::LeftButton, {}, p);
    QTest::mouseDClick(test::PaintBox(w), Qt::LeftButton, {}, p);
    QTest::mouseRelease(test::PaintBox(w), Qt::LeftButton, {}, p);
    // The double click must have opened exactly one write dialog as a child of the view.
    const auto open = w->findChildren<TFormWriteBase*>();
    ASSERT_EQ(open.size(), 1);
    // The QPointer turns null once the dialog is deleted, which the wait after OK relies on.
    QPointer<TFormWriteBase> d = open.front();
    ASSERT_TRUE(d->isVisible());
    c.input(d);
    ASSERT_TRUE(WaitFor([&] { return d->Button_OK->isEnabled(); }));
    d->Button_OK->click();
    EXPECT_TRUE(WaitFor([&] { return d.isNull(); }));  // queued, closed and released
    // The slave's memory is checked first, then the log, so the exact function code and byte order
    // are proven as well as the value.
    EXPECT_TRUE(WaitFor([&] { return c.written(slave.Data(1)); }, 10000));
    EXPECT_TRUE(WaitFor([&] { return LogHasRequest(c.frame); }))
        << "no request " << c.frame << " in the traffic log";
  }
  EXPECT_TRUE(messages.empty());

  // Releases the forms made by CreateForms before the workspace goes out of scope.
  DestroyForms(workspace);
}

}  // namespace
}  // namespace vx
