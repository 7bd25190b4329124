// The write-value dialogs against engines on scripted lines: captions and address labels, the
// present value each family shows, the check that enables OK a timer tick later, the notice of a
// value that cannot be read, the write queued (or refused, and said so), the bit and coil dialogs,
// and the dialog's life: one per opening, gone when closed, closed with its window.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>

#include "dialogs_support.h"
#include "fake_lines.h"
#include "model/reg_list.h"
#include "ui/dialogs/form_write_bool.h"
#include "ui/dialogs/form_write_coil.h"
#include "ui/dialogs/form_write_show.h"
#include "ui/dialogs/form_write_text.h"
#include "wait.h"

namespace vx {
namespace {

using test::WaitFor;

class WriteDialogs : public ::testing::Test {
 protected:
  WriteDialogs() {
    window.setGeometry(300, 200, 507, 360);
    window.show();
    port = Ports()[size_t(AddPort("ttyUSB0", 9600, 8, 0, 1, "Nick", mtRTU, 0, 1000, 50, 100))];
    port->OpenPort();  // open, not polling: queued writes stay in the queue to be looked at
  }
  ~WriteDialogs() override { ClearPorts(); }

  // A row of slave 1 on the port; with words (address order) its registers are in the engine.
  static TViewReg Row(TRegType type, uint32_t addr, std::vector<uint16_t> words = {},
                      uint8_t fc = 3) {
    TViewReg r;
    r.PortName = "ttyUSB0";
    r.ID = 1;
    r.FC = fc;
    r.Addr = addr;
    r.RegType = type;
    if (!words.empty()) {
      TMBm* m = Ports()[0];
      m->AddItems(1, fc, addr, uint16_t(words.size()), false, false, "", true);
      m->StoreRange(1, fc, addr, uint16_t(words.size()), words.data(), stOk);
    }
    return r;
  }

  template <typename Dialog>
  Dialog* Open(const TViewReg& r) {
    auto* d = dynamic_cast<Dialog*>(ShowWriteDialog(&window, r));
    EXPECT_NE(d, nullptr) << "wrong dialog for type " << int(r.RegType);
    return d;
  }

  // The frames waiting in the write queue, as hexadecimal without their CRC, blank-separated.
  std::string Queued() const {
    QStringList frames;
    for (const TWriteSlot& s : port->WriteQueue())
      if (s.Pending)
        frames << QByteArray(reinterpret_cast<const char*>(s.Data.data()), s.Len - 2)
                      .toHex()
                      .toUpper();
    return frames.join(' ').toStdString();
  }

  test::Messages msgs;
  test::FakeLines lines;
  QWidget window;  // owns the dialogs
  TMBm* port = nullptr;
};

TEST_F(WriteDialogs, FamilyChoosesDialogCaptionAndAddressLabel) {
  struct Case {
    TRegType type;
    uint32_t addr;
    const char* caption;
    const char* label;
  };
  const Case cases[] = {
      {rtBin32, 100, "Bool", "100(0064H)"},
      {rtDec16, 100, "Dec", "100  (0064H)"},
      {rtInt64, 100, "Int", "100(0064H)"},
      {rtHex16, 65535, "Hex", "65535  (FFFFH)"},
      {rtBoolean, 7, "Coil", "7(0007H)"},
      {rtFloat64, 7, "Float", "7(0007H)"},
      {rtDec32, FileRecordAddr(3, 7), "Dec", "196615  (30007H)"},  // file 3, record 7
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    TFormWriteBase* d = ShowWriteDialog(&window, Row(c.type, c.addr));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), c.caption);
    EXPECT_EQ(d->Label_Addr->text(), c.label);
    EXPECT_EQ(d->parentWidget(), &window);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(d->x(), window.x() + window.width() / 2 - d->width() / 2);
  }
  EXPECT_EQ(ShowWriteDialog(&window, Row(rtUserValue16, 1)), nullptr);  // no dialog for user types
}

TEST_F(WriteDialogs, TextDialogsShowThePresentValueInOrder) {
  struct Case {
    TRegType type;
    std::vector<uint16_t> words;  // as the engine holds them, address order
    TByteOrder bytes;
    TRegOrder regs;
    uint8_t fc;
    const char* text;
    const char* echo;
  };
  const Case cases[] = {
      {rtDec64, {0xFFFF, 0x0001, 0x0002, 0x8003}, otLoByteFirst, otLoRegFirst, 3,
       "9224216470374973439", "800300020001FFFFH"},
      {rtDec16, {0x3412}, otHiByteFirst, otLoRegFirst, 3, "4660", "1234H"},
      {rtInt16, {0xFFFE}, otLoByteFirst, otLoRegFirst, 4, "-2", "FFFEH"},
      {rtHex32, {0x1234, 0xABCD}, otLoByteFirst, otHiRegFirst, 3, "1234ABCD", "1234ABCDH"},
      {rtFloat32, {0x0000, 0x4060}, otLoByteFirst, otLoRegFirst, 3, "3.5", "40600000H"},
      {rtDec16, {42}, otLoByteFirst, otLoRegFirst, 20, "42", "002AH"},
  };
  uint32_t addr = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TViewReg r = Row(c.type, addr, c.words, c.fc);
    addr += 10;
    r.ByteOrder = c.bytes;
    r.RegOrder = c.regs;
    auto* d = Open<TFormWriteRegText>(r);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Edit_Val->text(), c.text);
    EXPECT_EQ(d->Label_ValHex->text(), c.echo);
    EXPECT_TRUE(d->InputValid);
    // Records are always written with function 21: no option to offer.
    EXPECT_EQ(d->CheckBox_ForceFC16->isVisibleTo(d), c.fc != 20);
  }
}

TEST_F(WriteDialogs, AValueThatCannotBeReadShowsErrorUntilTheUserTypes) {
  TViewReg unknownPort = Row(rtDec32, 0);
  unknownPort.PortName = "ttyUSB9";
  TViewReg halfRegistered = Row(rtFloat32, 10, {0x1234});  // 11 is not in the engine
  for (const TViewReg& r : {Row(rtDec16, 5), unknownPort, halfRegistered}) {
    auto* d = Open<TFormWriteRegText>(r);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Edit_Val->text(), "0");
    EXPECT_EQ(d->Label_ValHex->text(), "Error");
    d->Edit_Val->setFocus();
    d->Edit_Val->selectAll();
    QTest::keyClicks(d->Edit_Val, "5");
    EXPECT_NE(d->Label_ValHex->text(), "Error");
    EXPECT_TRUE(d->InputValid);
  }
}

TEST_F(WriteDialogs, OkFollowsTheCheckOneTimerTickLate) {
  auto* d = Open<TFormWriteRegDec>(Row(rtDec16, 100, {7}));
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->Button_OK->isEnabled());  // until the first tick
  ASSERT_TRUE(WaitFor([&] { return d->Button_OK->isEnabled(); }));

  d->Edit_Val->clear();
  QTest::keyClicks(d->Edit_Val, "6553x6");  // only digits can be typed
  EXPECT_EQ(d->Edit_Val->text(), "65536");
  EXPECT_EQ(d->Label_ValHex->text(), "值太大;");
  EXPECT_FALSE(d->InputValid);
  // The button has not caught up yet: OK writes nothing and the dialog stays.
  ASSERT_TRUE(d->Button_OK->isEnabled());
  d->Button_OK->click();
  EXPECT_EQ(Queued(), "");
  EXPECT_TRUE(d->isVisible());
  EXPECT_TRUE(WaitFor([&] { return !d->Button_OK->isEnabled(); }));

  d->Edit_Val->setText("65535");
  EXPECT_EQ(d->Label_ValHex->text(), "FFFFH");
  EXPECT_TRUE(WaitFor([&] { return d->Button_OK->isEnabled(); }));
  QPointer<QDialog> alive(d);
  d->Button_OK->click();
  EXPECT_EQ(Queued(), "01060064FFFF");
  EXPECT_TRUE(msgs.shown.empty());
  EXPECT_TRUE(WaitFor([&] { return alive.isNull(); }));  // closed and released
}

TEST_F(WriteDialogs, AWriteThatCannotBeQueuedIsReportedAndTheDialogStays) {
  struct Case {
    const char* what;
    std::function<void()> spoil;
  };
  const Case cases[] = {
      {"port closed",
       [this] {
         lines["ttyUSB0"].refuseOpen = true;  // so that closing does not open it again
         port->ClosePort();
       }},
      {"queue full",
       [this] {
         const uint16_t v = 0;
         int queued = 0;
         while (queued <= kWriteQueueSlots && !port->WriteRegister(1, 0, 1, &v)) ++queued;
       }},
      {"port deleted", [] { RemovePort(0); }},  // last: the port does not come back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lines["ttyUSB0"].refuseOpen = false;
    port->OpenPort();
    auto* reg = Open<TFormWriteRegInt>(Row(rtInt16, 1, {5}));
    auto* coil = Open<TFormWriteCoil>(Row(rtBoolean, 2, {1}, 1));
    ASSERT_TRUE(reg && coil);
    c.spoil();
    msgs.Clear();
    reg->Button_OKClick();
    coil->Button_OKClick();
    ASSERT_EQ(msgs.shown.size(), 2u);
    for (const UserMessage& m : msgs.shown) {
      EXPECT_EQ(m.caption, "Error");
      EXPECT_EQ(m.text, WriteNotQueuedText());
    }
    EXPECT_TRUE(reg->isVisible());
    EXPECT_TRUE(coil->isVisible());
  }
}

TEST_F(WriteDialogs, BitDialogForBin32) {
  TViewReg r = Row(rtBin32, 0, {0x8005, 0x0000});
  r.MultiWr = true;
  auto* d = Open<TFormWriteRegBool>(r);
  ASSERT_NE(d, nullptr);
  for (int b = 0; b < 8; ++b) EXPECT_EQ(d->CheckGroup_Byte[size_t(b)]->isEnabled(), b < 4) << b;
  EXPECT_EQ(d->Label_Bit[16]->objectName(), "Label_Bit16");
  EXPECT_EQ(d->CheckGroup_Byte[2]->objectName(), "CheckGroup_Byte2");
  for (int bit = 0; bit < 64; ++bit)
    EXPECT_EQ(d->Label_Bit[size_t(bit)]->isEnabled(), bit == 0 || bit == 2 || bit == 15) << bit;
  EXPECT_TRUE(d->CheckGroup_Byte[1]->Checked(7));

  QTest::mouseClick(d->CheckGroup_Byte[2]->Items[0], Qt::LeftButton);
  EXPECT_TRUE(d->CheckGroup_Byte[2]->Checked(0));
  EXPECT_TRUE(d->Label_Bit[16]->isEnabled());
  QTest::mouseClick(d->CheckGroup_Byte[0]->Items[2], Qt::LeftButton);
  EXPECT_FALSE(d->Label_Bit[2]->isEnabled());

  ASSERT_TRUE(WaitFor([&] { return d->Button_OK->isEnabled(); }));
  d->Button_OK->click();
  EXPECT_EQ(Queued(), "0110000000020480010001");  // words 8001, 0001 in one request
}

TEST_F(WriteDialogs, CoilDialogShowsTheCoilAndWritesWithFunction5Or15) {
  auto* on = Open<TFormWriteCoil>(Row(rtBoolean, 7, {1}, 1));
  ASSERT_NE(on, nullptr);
  EXPECT_TRUE(on->RadioButton_ValTrue->isChecked());
  EXPECT_TRUE(on->Button_OK->isEnabled());
  on->Button_OK->click();

  auto* off = Open<TFormWriteCoil>(Row(rtBoolean, 8, {0}, 1));
  ASSERT_NE(off, nullptr);
  EXPECT_TRUE(off->RadioButton_ValFalse->isChecked());
  off->CheckBox_ForceFC15->setChecked(true);
  off->Button_OK->click();

  auto* unread = Open<TFormWriteCoil>(Row(rtBoolean, 9));
  ASSERT_NE(unread, nullptr);
  EXPECT_TRUE(unread->RadioButton_ValFalse->isChecked());
  EXPECT_EQ(Queued(), "01050007FF00 010F000800010100");
}

TEST_F(WriteDialogs, EachOpeningMakesADialogThatGoesWhenClosedOrWithItsWindow) {
  const TViewReg r = Row(rtHex16, 3, {0xBEEF});
  QPointer<TFormWriteBase> first = ShowWriteDialog(&window, r);
  QPointer<TFormWriteBase> second = ShowWriteDialog(&window, r);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);

  QTest::keyClick(first, Qt::Key_Escape);
  EXPECT_TRUE(WaitFor([&] { return first.isNull(); }));
  EXPECT_TRUE(second->isVisible());
  EXPECT_EQ(Queued(), "");  // closing without OK writes nothing

  window.showMinimized();  // a minimised window keeps its dialogs
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(second.isNull());
  window.hide();  // a closed workspace window is hidden
  EXPECT_TRUE(WaitFor([&] { return second.isNull(); }));
}

}  // namespace
}  // namespace vx
