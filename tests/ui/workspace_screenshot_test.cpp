// Renders a workspace window with a few rows (values, a status, a missing port, a selected row
// under the pointer) to workspace_list.png, and the port and add dialogs, beside the test program,
// for a reviewer to look at.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QTest>

#include "fake_lines.h"
#include "registry/port_registry.h"
#include "ui/dialogs/form_add_reg.h"
#include "ui/dialogs/form_port.h"
#include "ui/workspace/form_view.h"
#include "ui/workspace/workspace_context.h"
#include "window_parts.h"

namespace vx {
namespace {

TViewReg Reg(const QString& port, uint8_t fc, uint32_t addr, TRegType t, const char* nick) {
  TViewReg r;
  r.PortName = port;
  r.ID = 1;
  r.FC = fc;
  r.Addr = addr;
  r.RegType = t;
  r.NickName = QString::fromUtf8(nick);
  return r;
}

TEST(Screenshot, ListWindowRendersToPng) {
  test::FakeLines lines;
  const int32_t index = AddPort("pts/3", 9600, 8, 0, 1, "", mtRTU, 0, 1000, 50, 10);
  TMBm* port = Ports()[static_cast<size_t>(index)];
  const uint16_t holding[4] = {1234, 0xFFFF, 0x0FD0, 0x4049};  // 3.14159 as float, low word first
  port->AddItems(1, 3, 0, 4, true, true, "", true);
  port->StoreRange(1, 3, 0, 4, holding, stOk);
  port->AddItems(1, 4, 0, 1, true, true, "", true);
  port->StoreItem(1, 4, 0, 0, stTimeOut);
  port->AddItems(1, 1, 0, 1, true, true, "", true);
  port->StoreItem(1, 1, 0, 1, stOk);
  WorkspaceContext workspace;
  TFormView v(workspace);
  v.RegList() = {Reg("pts/3", 3, 0, rtDec16, "Setpoint"), Reg("pts/3", 3, 1, rtInt16, "Offset"),
                 Reg("pts/3", 3, 2, rtFloat32, "Pi"),     Reg("pts/3", 4, 0, rtDec16, "Counter"),
                 Reg("pts/3", 1, 0, rtBoolean, "Pump"),   Reg("ttyUSB7", 3, 0, rtDec16, "Gone")};
  v.RegList()[1].Selected = true;
  v.RegList()[2].Style = {0x0000C0, clDefault};  // a rule's red text
  v.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
  // The pointer over the selected row (third line of the first group).
  v.PaintBox1MouseMove(20, v.LastLayout().RowHeight * 3 + 3);
  ASSERT_TRUE(QTest::qWaitFor([&] { return v.State().HoverIndex == 1; }, 5000));

  const QImage img = v.grab().toImage();
  const QString path = QDir(QCoreApplication::applicationDirPath()).filePath("workspace_list.png");
  ASSERT_TRUE(img.save(path));
  std::cout << "screenshot: " << path.toStdString() << "\n";

  // The selected row is filled in the highlight colour.
  const ListItem& sel = v.LastLayout().Items[3];
  ASSERT_EQ(sel.Row, 1);
  const QPoint inRow =
      test::PaintBox(&v)->mapTo(&v, QPoint(sel.X + sel.Width - 3, sel.Y + 2));  // a blank
  EXPECT_EQ(img.pixelColor(inRow * img.devicePixelRatio()).rgb(),
            test::PaintBox(&v)->palette().color(QPalette::Highlight).rgb());
  EXPECT_EQ(v.LastLayout().Items.back().Text, "[00000D]ttyUSB7不存在");
  ClearPorts();
}

bool SaveShot(QWidget& w, const char* name) {
  const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(name);
  std::cout << "screenshot: " << path.toStdString() << "\n";
  return w.grab().toImage().save(path);
}

// The port dialog with two ports, one selected, and the add dialog with its port list dropped
// down once: dialogs_port.png and dialogs_add.png beside the test program.
TEST(Screenshot, DialogsRenderToPng) {
  test::FakeLines lines;
  AddPort("pts/3", 9600, 8, 0, 1, "NewSerial", mtRTU, 0, 1000, 50, 100);
  AddPort("ttyUSB0", 115200, 7, 2, 2, "Line2", mtASCII, 0, 1000, 50, 100);
  {
    QWidget window;
    window.setGeometry(100, 100, 507, 360);
    window.show();
    TFormPort port;
    port.ShowFor(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&port));
    port.ListBox_PortList->setCurrentRow(0);
    EXPECT_TRUE(SaveShot(port, "dialogs_port.png"));
    TRegList regs;
    TFormAddReg* add = nullptr;
    TFormAddReg::ShowFor(&window, &regs, add, &port);
    ASSERT_TRUE(add && QTest::qWaitForWindowExposed(add));
    add->ComboBox_PortDropDown();
    EXPECT_TRUE(SaveShot(*add, "dialogs_add.png"));
  }
  ClearPorts();
}

}  // namespace
}  // namespace vx
