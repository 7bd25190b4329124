// The port settings dialog: layout and handlers.
#include "ui/dialogs/form_port.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

#include "base/user_message.h"
#include "engine/mbm.h"
#include "engine/net_address.h"
#include "engine/serial_line.h"
#include "engine/port_limits.h"
#include "registry/port_registry.h"
#include "registry/view_lists.h"
#include "ui/dialogs/device_scan.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/dialogs/field_checks.h"
#include "ui/dialogs/port_advanced.h"
#include "ui/dialogs/port_line.h"

namespace vx {
namespace {

const QString kDefTimeOut = QString::number(kDefaultRxTimeOutMs);
const QString kDefDelay = QString::number(kDefaultScanDelayMs);
const QString kDefHistory = QString::number(kDefaultHistoryRecSize);
const QString kDefNickName = QStringLiteral("NewSerial");
// Functions, not constants: a translation is looked up after the catalogue is installed.
QString DisableText() { return QCoreApplication::translate("vx::TFormPort", "禁用"); }
QString EnableText() { return QCoreApplication::translate("vx::TFormPort", "启用"); }

QLineEdit* NumberEdit(const QString& text, int maxLength) {
  auto* e = new QLineEdit(text);
  e->setAlignment(Qt::AlignCenter);
  e->setMaxLength(maxLength);
  return e;
}

QComboBox* DropDownList(const QStringList& items, int index) {
  auto* c = new QComboBox;
  c->addItems(items);
  c->setCurrentIndex(index);
  return c;
}

template <typename T, size_t n>
QStringList NumberItems(const std::array<T, n>& values) {
  QStringList items;
  for (T v : values) items << QString::number(v);
  return items;
}

// "范围为10~10000"
QString RangeText(const PortRange& r) {
  return QCoreApplication::translate("vx::TFormPort", "范围为%1~%2").arg(r.lo).arg(r.hi);
}

QPushButton* ImageButton(const QString& caption, int image) {
  auto* b = new QPushButton(ImageListIcon(image), caption);
  b->setProperty("imageIndex", image);
  b->setAutoDefault(false);
  return b;
}

// Label, field and optional unit in one grid row.
void AddRow(QGridLayout* grid, int row, const QString& label, QWidget* field,
            const QString& unit = QString()) {
  grid->addWidget(new QLabel(label), row, 0);
  grid->addWidget(field, row, 1);
  if (!unit.isEmpty()) grid->addWidget(new QLabel(unit), row, 2);
}

// A conversion failure reads as the toolkit's standard message for an invalid integer.
bool ReadNumber(const QString& text, uint32_t& value, const QObject* origin) {
  if (ParseUnsigned(text, value)) return true;
  // The toolkit's own conversion message: an error box with OK.
  ShowMessage({QStringLiteral("Error"), QStringLiteral("\"%1\" is an invalid integer").arg(text),
               MsgIcon::Error, MsgButtons::Ok, origin});
  return false;
}

}  // namespace

TFormPort::TFormPort(QWidget* parent) : QDialog(parent) {
  SetUpDialogWindow(this, tr("端口"));

  // Port list.
  ListBox_PortList = new QListWidget;
  ListBox_PortList->setSelectionMode(QAbstractItemView::SingleSelection);
  Button_PortListEdit = ImageButton(tr("修改"), 1);
  Button_PortListDel = ImageButton(tr("删除"), 2);
  Button_PortListEn = ImageButton(DisableText(), 7);
  for (QPushButton* b : {Button_PortListEdit, Button_PortListDel, Button_PortListEn})
    b->setEnabled(false);
  auto* listGroup = new QGroupBox(tr("端口列表："));
  // The list takes the group's whole width, so a full port line fits without scrolling; its
  // buttons sit below it.
  auto* listButtons = new QHBoxLayout;
  listButtons->addStretch();
  listButtons->addWidget(Button_PortListEdit);
  listButtons->addWidget(Button_PortListDel);
  listButtons->addWidget(Button_PortListEn);
  auto* listLayout = new QVBoxLayout(listGroup);
  listLayout->addWidget(ListBox_PortList, 1);
  listLayout->addLayout(listButtons);

  // Protocol parameters.
  ComboBox_Protocol =
      DropDownList({QStringLiteral("Modbus RTU"), QStringLiteral("Modbus ASCII"),
                    QStringLiteral("Modbus TCP"), QStringLiteral("Modbus RTU over TCP")},
                   0);
  ComboBox_ProtocolSpec = DropDownList({tr("Slave(PC为控制器)")}, 0);
  ComboBox_ProtocolSpec->setEnabled(false);
  Edit_ProtocolResponseTimeOut = NumberEdit(kDefTimeOut, 5);
  Edit_ProtocolDelayTime = NumberEdit(kDefDelay, 4);
  Edit_ExtHistoryRecSize = NumberEdit(kDefHistory, 4);
  auto* protoGroup = new QGroupBox(tr("协议参数："));
  auto* protoGrid = new QGridLayout(protoGroup);
  protoGrid->addWidget(ComboBox_Protocol, 0, 0, 1, 3);
  protoGrid->addWidget(ComboBox_ProtocolSpec, 1, 0, 1, 3);
  AddRow(protoGrid, 2, tr("响应超时："), Edit_ProtocolResponseTimeOut,
         tr("毫秒"));
  AddRow(protoGrid, 3, tr("指令间隔："), Edit_ProtocolDelayTime,
         tr("毫秒"));
  AddRow(protoGrid, 4, tr("历史记录："), Edit_ExtHistoryRecSize, tr("条"));

  // Communication parameters.
  ComboBox_ComPort = new DropDownComboBox;
  // Any device may be typed (ttyAMA0, serial/by-id/...), not only those the scan finds; the
  // engine opens nothing but a terminal. The list is the scan's alone: typing adds no item.
  ComboBox_ComPort->setEditable(true);
  ComboBox_ComPort->setInsertPolicy(QComboBox::NoInsert);
  // Wide enough for a whole address such as 255.255.255.255:65535 and for the longer device names.
  ComboBox_ComPort->setMinimumContentsLength(22);
  ComboBox_ComPort->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  ComboBox_ComSpeed = DropDownList(NumberItems(kOfferedSpeeds), 1);
  ComboBox_ComBits = DropDownList(NumberItems(kDataBits), 1);
  ComboBox_ComParity =
      DropDownList({QStringLiteral("NONE"), QStringLiteral("ODD"), QStringLiteral("EVE")}, 0);
  ComboBox_ComStops = DropDownList(NumberItems(kStopBits), 0);
  auto* comGroup = new QGroupBox(tr("通讯参数："));
  auto* comGrid = new QGridLayout(comGroup);
  AddRow(comGrid, 0, tr("端口："), ComboBox_ComPort);
  AddRow(comGrid, 1, tr("波特率："), ComboBox_ComSpeed);
  AddRow(comGrid, 2, tr("数据位："), ComboBox_ComBits);
  AddRow(comGrid, 3, tr("校验位："), ComboBox_ComParity);
  AddRow(comGrid, 4, tr("停止位："), ComboBox_ComStops);

  // Other parameters and the button row.
  Edit_ExtNickName = NumberEdit(kDefNickName, 10);
  auto* otherGroup = new QGroupBox(tr("其他参数："));
  auto* otherGrid = new QGridLayout(otherGroup);
  AddRow(otherGrid, 0, tr("备注："), Edit_ExtNickName);
  Button_PortListAdd = ImageButton(tr("添加"), 0);
  Button_PortListAdd->setDefault(true);  // Enter adds
  Button_OK1 = ImageButton(tr("恢复默认值"), -1);
  Button_OK = ImageButton(tr("关闭"), -1);
  Button_OK->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(otherGroup, 1);
  bottom->addWidget(Button_PortListAdd);
  bottom->addWidget(Button_OK1);
  bottom->addWidget(Button_OK);
  auto* middle = new QHBoxLayout;
  middle->addWidget(protoGroup);
  middle->addWidget(comGroup);
  Advanced_Box = new PortAdvancedBox;
  auto* top = new QVBoxLayout(this);
  top->addWidget(listGroup, 1);
  top->addLayout(middle);
  top->addWidget(Advanced_Box);
  top->addLayout(bottom);
  // Wide enough for a line of a port with the longest names the scan offers, whatever the width
  // of the platform's "Monospace" glyphs; a few lines high.
  PortSummary widest;
  widest.nickName = kDefNickName;
  widest.device = QStringLiteral("ttyUSB15");
  widest.speed = 115200;
  widest.protocol = mtASCII;
  const QFontMetrics fm(font());
  const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  ListBox_PortList->setMinimumWidth(fm.horizontalAdvance(PortListLine(widest) + u' ') +
                                    2 * ListBox_PortList->frameWidth() + scrollBar);
  ListBox_PortList->setMaximumHeight(fm.lineSpacing() * 8 + 2 * ListBox_PortList->frameWidth());
  resize(471, 365);
  setFixedSize(size().expandedTo(sizeHint()));
  foldedHeight_ = height();
  connect(Advanced_Box, &PortAdvancedBox::folded, this, &TFormPort::FitHeight);
  connect(Advanced_Box, &PortAdvancedBox::changed, this, &TFormPort::MarkModified);

  // Combo boxes mark a change only when the user picks an item.
  connect(ComboBox_ComPort, &DropDownComboBox::droppingDown, this,
          &TFormPort::ComboBox_ComPortDropDown);
  // Every change of protocol, the user's or the dialog's own, switches the device box between
  // serial devices and HOST:PORT addresses.
  connect(ComboBox_Protocol, &QComboBox::currentIndexChanged, this, [this] {
    if (NetworkChosen() == networkShown_) return;  // RTU <-> ASCII: no change
    ShowTransportFields();
    FillDeviceList(QString());
  });
  // Typing is a change of the user's; the dialog's own updates of the box are not.
  connect(ComboBox_ComPort, &QComboBox::editTextChanged, this, [this] {
    if (ComboBox_ComPort->hasFocus()) MarkModified();
  });
  for (QComboBox* c :
       {static_cast<QComboBox*>(ComboBox_ComPort), ComboBox_ComSpeed, ComboBox_ComBits,
        ComboBox_ComParity, ComboBox_ComStops, ComboBox_Protocol, ComboBox_ProtocolSpec})
    connect(c, &QComboBox::activated, this, &TFormPort::MarkModified);
  // Edits react to every change of their text, also the ones the dialog makes itself.
  connect(Edit_ProtocolResponseTimeOut, &QLineEdit::textChanged, this,
          &TFormPort::Edit_ProtocolResponseTimeOutChange);
  connect(Edit_ProtocolDelayTime, &QLineEdit::textChanged, this,
          &TFormPort::Edit_ProtocolDelayTimeChange);
  connect(Edit_ExtHistoryRecSize, &QLineEdit::textChanged, this,
          &TFormPort::Edit_ExtHistoryRecSizeChange);
  connect(Edit_ExtNickName, &QLineEdit::textChanged, this, &TFormPort::Edit_ExtNickNameChange);
  connect(Edit_ProtocolResponseTimeOut, &QLineEdit::editingFinished, this,
          &TFormPort::Edit_ProtocolResponseTimeOutEditingDone);
  connect(Edit_ProtocolDelayTime, &QLineEdit::editingFinished, this,
          &TFormPort::Edit_ProtocolDelayTimeEditingDone);
  connect(Edit_ExtHistoryRecSize, &QLineEdit::editingFinished, this,
          &TFormPort::Edit_ExtHistoryRecSizeEditingDone);
  for (QLineEdit* e : {Edit_ProtocolResponseTimeOut, Edit_ProtocolDelayTime, Edit_ExtHistoryRecSize,
                       Edit_ExtNickName})
    e->installEventFilter(this);
  CheckBeforeEnter(Edit_ProtocolResponseTimeOut, [this] { return TimeOutPasses(); });
  CheckBeforeEnter(Edit_ProtocolDelayTime, [this] { return DelayPasses(); });
  CheckBeforeEnter(Edit_ExtHistoryRecSize, [this] { return HistoryPasses(); });
  connect(ListBox_PortList, &QListWidget::itemSelectionChanged, this,
          &TFormPort::ListBox_PortListSelectionChange);
  connect(Button_PortListAdd, &QPushButton::clicked, this, &TFormPort::Button_PortListAddClick);
  connect(Button_PortListEdit, &QPushButton::clicked, this, &TFormPort::Button_PortListEditClick);
  connect(Button_PortListDel, &QPushButton::clicked, this, &TFormPort::Button_PortListDelClick);
  connect(Button_PortListEn, &QPushButton::clicked, this, &TFormPort::Button_PortListEnClick);
  connect(Button_OK1, &QPushButton::clicked, this, &TFormPort::Button_OK1Click);
  connect(Button_OK, &QPushButton::clicked, this, &TFormPort::Button_OKClick);
}

void TFormPort::ShowFor(QWidget* window) {
  shownFor_ = window;
  ShowCentredOver(this, window);
}

void TFormPort::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
  // The device box shows what the machine offers from the start, not only once dropped down, so
  // the device a port line loads is there to be shown.
  FillDeviceList(ComboBox_ComPort->currentText());
}

// A click selects the whole text, so that typing replaces it.
bool TFormPort::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && !edit->text().isEmpty()) edit->selectAll();
  }
  return QDialog::eventFilter(watched, event);
}

int TFormPort::SelectedIndex() const {
  const auto selected = ListBox_PortList->selectedItems();
  return selected.isEmpty() ? -1 : ListBox_PortList->row(selected.first());
}

// Line i stands for port i of the registry; the rebuild itself is no selection by the user.
void TFormPort::FormShow() {
  const QSignalBlocker block(ListBox_PortList);
  ListBox_PortList->clear();
  for (TMBm* port : Ports()) ListBox_PortList->addItem(PortListLine(SummaryOf(*port)));
}

void TFormPort::ComboBox_ComPortDropDown() { FillDeviceList(ComboBox_ComPort->currentText()); }

bool TFormPort::NetworkChosen() const {
  return IsNetworkType(static_cast<TMbType>(ComboBox_Protocol->currentIndex()));
}

void TFormPort::ShowTransportFields() {
  const bool network = NetworkChosen();
  networkShown_ = network;
  for (QComboBox* c : {ComboBox_ComSpeed, ComboBox_ComBits, ComboBox_ComParity, ComboBox_ComStops})
    c->setEnabled(!network);
  Advanced_Box->SetSerial(!network);
  FitHeight();
}

void TFormPort::FitHeight() {
  // A hidden dialog gets no layout request when a child shows: the hint is worked out afresh.
  layout()->invalidate();
  const int wanted = Advanced_Box->Unfolded() ? std::max(foldedHeight_, sizeHint().height())
                                              : foldedHeight_;
  if (wanted > 0) setFixedHeight(wanted);
}

void TFormPort::RememberAddress(const QString& address) {
  recentAddresses_.removeAll(address);
  recentAddresses_.prepend(address);
  while (recentAddresses_.size() > 8) recentAddresses_.removeLast();
}

void TFormPort::FillDeviceList(const QString& shown) {
  if (NetworkChosen()) {
    // The addresses typed before and those of the network ports there are; the box keeps what is
    // typed in it.
    QStringList addresses = recentAddresses_;
    for (TMBm* port : Ports())
      if (IsNetworkType(port->ProtocolType()) && !addresses.contains(port->SerialPort()))
        addresses << port->SerialPort();
    const QString text = shown.isEmpty() ? ComboBox_ComPort->currentText() : shown;
    const QSignalBlocker block(ComboBox_ComPort);
    ComboBox_ComPort->clear();
    ComboBox_ComPort->addItems(addresses);
    ComboBox_ComPort->setCurrentIndex(ComboBox_ComPort->findText(text));
    ComboBox_ComPort->setEditText(ParseHostPort(text) ? text : QString());
    return;
  }
  QStringList devices = ScanSerialDevices();
  // A port's own device stays choosable for its line even when the scan no longer offers it (the
  // adapter was pulled), so changing the port's other settings does not mean moving it.
  const int selected = SelectedIndex();
  if (selected >= 0 && selected < static_cast<int>(Ports().size())) {
    const QString own = Ports()[static_cast<size_t>(selected)]->SerialPort();
    if (!own.isEmpty() && !devices.contains(own)) devices << own;
  }
  const QSignalBlocker block(ComboBox_ComPort);
  ComboBox_ComPort->clear();
  ComboBox_ComPort->addItems(devices);
  // The list opens as wide as its longest name (the by-id names are long), the box keeps its width.
  QAbstractItemView* view = ComboBox_ComPort->view();
  view->setMinimumWidth(view->sizeHintForColumn(0) +
                        view->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  ComboBox_ComPort->setCurrentIndex(shown.isEmpty() ? -1 : ComboBox_ComPort->findText(shown));
  // A typed device the scan does not find stays in the box.
  if (ComboBox_ComPort->currentIndex() < 0) ComboBox_ComPort->setEditText(shown);
}

QString TFormPort::ChosenDevice() const {
  return NetworkChosen() ? ComboBox_ComPort->currentText().trimmed()
                         : TypedDeviceName(ComboBox_ComPort->currentText());
}

// Without a device the port would be renamed to "" along with every register that reads through
// it, and stop polling while its list line still said "Run".
bool TFormPort::DeviceChosen() {
  if (NetworkChosen()) {
    const QString address = ComboBox_ComPort->currentText().trimmed();
    if (ParseHostPort(address)) {
      RememberAddress(address);
      return true;
    }
    ShowWarning(tr("请输入网络地址 主机:端口，例如 192.168.1.20:502"), this);
    return false;
  }
  // A name that would reach outside "/dev/" is no device; whether a name is a terminal shows
  // when the port opens it.
  if (IsSafeDeviceName(ChosenDevice())) return true;
  ShowWarning(tr("请选择需要打开的端口"), this);
  return false;
}

// Disabling the focused button would hand the focus on to the next button in the row, "删除"
// after "修改", where Space deletes a port unasked; the list is where the user picked the port.
void TFormPort::DisableListButton(QPushButton* button) {
  if (button->hasFocus()) ListBox_PortList->setFocus(Qt::OtherFocusReason);
  button->setEnabled(false);
}

void TFormPort::MarkModified() {
  modified_ = true;
  if (SelectedIndex() >= 0) Button_PortListEdit->setEnabled(true);
}

void TFormPort::FilterDigits(QLineEdit* edit, const QString& fallback) {
  const QString kept = KeepDigits(edit->text(), fallback);
  if (kept != edit->text()) edit->setText(kept);  // raises the change once more, finding nothing
  MarkModified();
}

void TFormPort::Edit_ProtocolResponseTimeOutChange() {
  FilterDigits(Edit_ProtocolResponseTimeOut, kDefTimeOut);
}
void TFormPort::Edit_ProtocolDelayTimeChange() { FilterDigits(Edit_ProtocolDelayTime, kDefDelay); }
void TFormPort::Edit_ExtHistoryRecSizeChange() {
  FilterDigits(Edit_ExtHistoryRecSize, kDefHistory);
}

void TFormPort::Edit_ExtNickNameChange() {
  const QString kept = KeepLettersAndDigits(Edit_ExtNickName->text(), kDefNickName);
  if (kept != Edit_ExtNickName->text()) Edit_ExtNickName->setText(kept);
  MarkModified();
}

bool TFormPort::CheckRange(QLineEdit* edit, const PortRange& range, const QString& fallback) {
  const FieldCheck c = CheckUnsignedField(edit->text(), uint32_t(range.lo), uint32_t(range.hi));
  if (c.fault == FieldFault::None) return true;
  ShowWarning(
      c.fault == FieldFault::OutOfRange ? RangeText(range) : tr("仅允许输入数字"),
      this);
  edit->setText(fallback);
  return false;
}

bool TFormPort::TimeOutPasses() {
  return CheckRange(Edit_ProtocolResponseTimeOut, kRxTimeOutRangeMs, kDefTimeOut);
}
bool TFormPort::DelayPasses() {
  return CheckRange(Edit_ProtocolDelayTime, kScanDelayRangeMs, kDefDelay);
}
bool TFormPort::HistoryPasses() {
  return CheckRange(Edit_ExtHistoryRecSize, kHistoryRecSizeRange, kDefHistory);
}
// The buttons may run without the field being left, so they check the fields again; a field
// already checked passes silently.
bool TFormPort::FieldsPass() { return TimeOutPasses() && DelayPasses() && HistoryPasses(); }

void TFormPort::Edit_ProtocolResponseTimeOutEditingDone() { TimeOutPasses(); }
void TFormPort::Edit_ProtocolDelayTimeEditingDone() { DelayPasses(); }
void TFormPort::Edit_ExtHistoryRecSizeEditingDone() { HistoryPasses(); }

void TFormPort::SetEnButton(bool poll) {
  Button_PortListEn->setText(poll ? DisableText() : EnableText());
  Button_PortListEn->setProperty("imageIndex", poll ? 7 : 6);
  Button_PortListEn->setIcon(ImageListIcon(poll ? 7 : 6));
}

void TFormPort::ListBox_PortListSelectionChange() {
  if (modified_) {
    ShowWarning(tr("修改已被丢弃，未保存"), this);
    modified_ = false;
    Button_PortListEdit->setEnabled(false);
  }
  const int index = SelectedIndex();
  if (index < 0 || index >= static_cast<int>(Ports().size())) {
    Button_PortListEdit->setEnabled(false);
    Button_PortListDel->setEnabled(false);
    Button_PortListEn->setEnabled(false);
    return;
  }
  Button_PortListEdit->setEnabled(true);
  Button_PortListDel->setEnabled(true);
  Button_PortListEn->setEnabled(true);
  const TMBm& port = *Ports()[static_cast<size_t>(index)];
  SetEnButton(port.GetPoll());

  ComboBox_Protocol->setCurrentIndex(static_cast<int>(port.ProtocolType()));
  FillDeviceList(port.SerialPort());
  ComboBox_ComSpeed->setCurrentIndex(
      ComboBox_ComSpeed->findText(QString::number(port.SerialSpeed())));
  ComboBox_ComBits->setCurrentIndex(port.SerialBits() - 7);
  ComboBox_ComParity->setCurrentIndex(port.SerialParity());
  ComboBox_ComStops->setCurrentIndex(port.SerialStops() - 1);
  Edit_ExtNickName->setText(port.NickName());
  Edit_ProtocolResponseTimeOut->setText(QString::number(port.RxTimeOut()));
  Edit_ProtocolDelayTime->setText(QString::number(port.ScanDelay()));
  Edit_ExtHistoryRecSize->setText(QString::number(port.HistoryRecSize()));
  Advanced_Box->SetExtras(port.Extras());

  // Filling the edits marked a change; what the fields hold now is the port itself.
  modified_ = false;
  Button_PortListEdit->setEnabled(false);
}

void TFormPort::Button_PortListAddClick() {
  if (!DeviceChosen()) return;
  const QString device = ChosenDevice();
  if (FindPort(device) >= 0) {
    ShowWarning(tr("端口") + device + tr("已打开，无法重复添加"), this);
    return;
  }
  if (!FieldsPass()) return;
  uint32_t speed = 0, bits = 0, timeOut = 0, delay = 0, history = 0;
  if (!ReadNumber(ComboBox_ComSpeed->currentText(), speed, this) ||
      !ReadNumber(ComboBox_ComBits->currentText(), bits, this) ||
      !ReadNumber(Edit_ProtocolResponseTimeOut->text(), timeOut, this) ||
      !ReadNumber(Edit_ProtocolDelayTime->text(), delay, this) ||
      !ReadNumber(Edit_ExtHistoryRecSize->text(), history, this))
    return;
  const int index = AddPort(
      device, speed, static_cast<uint8_t>(bits),
      static_cast<uint8_t>(ComboBox_ComParity->currentIndex()),
      static_cast<uint8_t>(ComboBox_ComStops->currentIndex() + 1), Edit_ExtNickName->text(),
      static_cast<TMbType>(ComboBox_Protocol->currentIndex()),
      static_cast<uint8_t>(ComboBox_ProtocolSpec->currentIndex()), static_cast<uint16_t>(timeOut),
      static_cast<uint16_t>(delay), static_cast<uint16_t>(history), Advanced_Box->Extras());
  if (index < 0) return;  // the registry is full
  TMBm* port = Ports()[static_cast<size_t>(index)];
  port->SetPoll(true);
  FormShow();
  modified_ = false;
  DisableListButton(Button_PortListEdit);
  emit portsChanged();
  port->SetPoll(true);
  emit portAdded(shownFor_, port->SerialPort());
}

void TFormPort::Button_PortListEditClick() {
  const int index = SelectedIndex();
  if (index < 0 || index >= static_cast<int>(Ports().size())) {
    modified_ = false;
    DisableListButton(Button_PortListEdit);
    return;
  }
  // A refusal keeps the pending changes and the button, so the user can correct and apply them.
  if (!DeviceChosen() || !FieldsPass()) return;
  TMBm* port = Ports()[static_cast<size_t>(index)];
  // Every value is read before anything changes, so a field that does not convert leaves the port
  // and the windows as they were.
  uint32_t speed = 0, timeOut = 0, delay = 0, history = 0;
  if (!ReadNumber(ComboBox_ComSpeed->currentText(), speed, this) ||
      !ReadNumber(Edit_ProtocolResponseTimeOut->text(), timeOut, this) ||
      !ReadNumber(Edit_ProtocolDelayTime->text(), delay, this) ||
      !ReadNumber(Edit_ExtHistoryRecSize->text(), history, this))
    return;
  modified_ = false;
  DisableListButton(Button_PortListEdit);
  const QString device = ChosenDevice();
  RenamePortInViews(port->SerialPort(), device);
  // All line settings at once: an open port reopens once for the whole change, not per field.
  LineSettings line;
  line.speed = speed;
  line.bits = static_cast<uint8_t>(ComboBox_ComBits->currentIndex() + 7);
  line.parity = static_cast<uint8_t>(ComboBox_ComParity->currentIndex());
  line.stops = static_cast<uint8_t>(ComboBox_ComStops->currentIndex() + 1);
  port->SetLine(device, line, static_cast<TMbType>(ComboBox_Protocol->currentIndex()));
  port->SetNickName(Edit_ExtNickName->text());
  port->SetRxTimeOut(timeOut);
  port->SetScanDelay(delay);
  port->SetHistoryRecSize(static_cast<uint16_t>(history));
  port->SetExtras(Advanced_Box->Extras());
  port->SetPoll(true);
  FormShow();
  emit portsChanged();
}

void TFormPort::Button_PortListDelClick() {
  const int index = SelectedIndex();
  if (index < 0) {
    ShowWarning(tr("请选择端口"), this);
    return;
  }
  if (index < static_cast<int>(Ports().size())) RemovePort(index);
  DisableListButton(Button_PortListDel);
  DisableListButton(Button_PortListEn);
  FormShow();
  emit portsChanged();
}

void TFormPort::Button_PortListEnClick() {
  const int index = SelectedIndex();
  if (index < 0) {
    ShowWarning(tr("请选择端口"), this);
    return;
  }
  if (index < static_cast<int>(Ports().size()))
    Ports()[static_cast<size_t>(index)]->SetPoll(Button_PortListEn->text() != DisableText());
  FormShow();
  emit portsChanged();
}

void TFormPort::Button_OK1Click() {
  ComboBox_Protocol->setCurrentIndex(0);
  ComboBox_ComPort->setCurrentIndex(-1);
  ComboBox_ComSpeed->setCurrentIndex(2);
  ComboBox_ComBits->setCurrentIndex(1);
  ComboBox_ComParity->setCurrentIndex(0);
  ComboBox_ComStops->setCurrentIndex(0);
  Edit_ExtNickName->setText(kDefNickName);
  Edit_ProtocolResponseTimeOut->setText(kDefTimeOut);
  Edit_ProtocolDelayTime->setText(kDefDelay);
  Edit_ExtHistoryRecSize->setText(kDefHistory);
  ComboBox_ProtocolSpec->setCurrentIndex(0);
  Advanced_Box->SetExtras({});
}

void TFormPort::Button_OKClick() {
  if (modified_ && !AskQuestion(tr("退出将放弃未生效的修改，是否继续退出？"), this))
    return;
  close();
}

}  // namespace vx
