// The bus scan dialog: fields to a scan plan, the scan's signals to the list and the progress bar,
// and the found slaves to a port and rows of the window.
#include "ui/dialogs/form_scan.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/user_message.h"
#include "engine/mbm.h"
#include "engine/net_address.h"
#include "engine/port_limits.h"
#include "model/reg_list.h"
#include "model/scan_text.h"
#include "registry/port_registry.h"
#include "ui/dialogs/device_scan.h"
#include "ui/dialogs/dialog_frame.h"

namespace vx {
namespace {

// Builds a line edit with a cap on typed characters: three covers the largest slave ID, 247, and
// eighty leaves room for a list of rates.
QLineEdit* Edit(const QString& text, int maxLength) {
  auto* e = new QLineEdit(text);
  e->setMaxLength(maxLength);
  return e;
}

// Auto-default is off, so pressing Enter in a field never starts, stops or adds by itself.
QPushButton* Button(const QString& caption, int image) {
  auto* b = new QPushButton(ImageListIcon(image), caption);
  b->setAutoDefault(false);
  return b;
}

// An ID field's value, or -1.
int IdOf(const QLineEdit* e) {
  // Trimming first lets " 12 " count; text that is not a number, or one outside 1 to 247 (for
  // example 0 or 248), gives -1.
  bool ok = false;
  const int v = e->text().trimmed().toInt(&ok);
  return ok && v >= 1 && v <= 247 ? v : -1;
}

}  // namespace

// Builds the fields with their defaults (IDs 1 to 247, four rates, no parity, one stop bit,
// automatic timeout), lays them out above the progress bar, the list and the buttons, and wires
// the buttons.
TFormScan::TFormScan(QWidget* parent) : QDialog(parent) {
  SetUpDialogWindow(this, tr("扫描总线"));

  ComboBox_Device = new DropDownComboBox;
  ComboBox_Device->setEditable(true);
  ComboBox_Device->setInsertPolicy(QComboBox::NoInsert);
  ComboBox_Device->setMinimumWidth(180);
  // The device list is rebuilt each time it drops down. The typed text is saved first and put
  // back, because clear() would otherwise wipe what the user entered.
  connect(ComboBox_Device, &DropDownComboBox::droppingDown, this, [this] {
    const QString typed = ComboBox_Device->currentText();
    ComboBox_Device->clear();
    ComboBox_Device->addItems(ScanSerialDevices());
    ComboBox_Device->setEditText(typed);
  });
  ComboBox_Protocol = new QComboBox;
  ComboBox_Protocol->addItems({QStringLiteral("Modbus RTU"), QStringLiteral("Modbus ASCII"),
                               QStringLiteral("Modbus TCP"),
                               QStringLiteral("Modbus RTU over TCP")});
  Edit_IdFrom = Edit(QStringLiteral("1"), 3);
  Edit_IdTo = Edit(QStringLiteral("247"), 3);
  Edit_Bauds = Edit(QStringLiteral("9600,19200,38400,115200"), 80);
  CheckBox_ParityN = new QCheckBox(tr("无"));
  CheckBox_ParityE = new QCheckBox(tr("偶"));
  CheckBox_ParityO = new QCheckBox(tr("奇"));
  CheckBox_ParityN->setChecked(true);
  CheckBox_Stop1 = new QCheckBox(QStringLiteral("1"));
  CheckBox_Stop2 = new QCheckBox(QStringLiteral("2"));
  CheckBox_Stop1->setChecked(true);
  Edit_Timeout = Edit(QString(), 5);
  Edit_Timeout->setPlaceholderText(tr("自动"));
  CheckBox_Identity = new QCheckBox(tr("读取设备标识"));

  auto* fields = new QGroupBox(tr("扫描参数："));
  auto* grid = new QGridLayout(fields);
  // Puts the label in column 0 and up to three widgets, followed by a stretch, in column 1. Null
  // widgets are skipped, so a row may hold one, two or three.
  auto row = [grid](int r, const QString& label, QWidget* a, QWidget* b = nullptr,
                    QWidget* c = nullptr) {
    grid->addWidget(new QLabel(label), r, 0);
    auto* line = new QHBoxLayout;
    for (QWidget* w : {a, b, c})
      if (w) line->addWidget(w);
    line->addStretch();
    grid->addLayout(line, r, 1);
  };
  row(0, tr("端口："), ComboBox_Device);
  row(1, tr("协议："), ComboBox_Protocol);
  auto* idTo = new QLabel(QStringLiteral("~"));
  row(2, tr("从站地址："), Edit_IdFrom, idTo, Edit_IdTo);
  row(3, tr("波特率："), Edit_Bauds);
  row(4, tr("校验："), CheckBox_ParityN, CheckBox_ParityE, CheckBox_ParityO);
  row(5, tr("停止位："), CheckBox_Stop1, CheckBox_Stop2);
  row(6, tr("响应超时(毫秒)："), Edit_Timeout);
  row(7, QString(), CheckBox_Identity);

  ProgressBar_Scan = new QProgressBar;
  // A range of 0 to 1 with value 0 shows an empty bar until the scan's first progress signal sets
  // the real total.
  ProgressBar_Scan->setRange(0, 1);
  ProgressBar_Scan->setValue(0);
  List_Found = new QTreeWidget;
  List_Found->setRootIsDecorated(false);
  List_Found->setHeaderLabels({QStringLiteral("ID"), tr("设置"), tr("应答"),
                               tr("响应时间"), tr("设备标识")});
  List_Found->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  List_Found->setMinimumHeight(160);

  Button_Start = Button(tr("开始扫描"), 0);
  Button_Stop = Button(tr("停止"), 2);
  Button_Add = Button(tr("添加到窗口"), 0);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Button_Start);
  buttons->addWidget(Button_Stop);
  buttons->addStretch();
  buttons->addWidget(Button_Add);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fields);
  layout->addWidget(ProgressBar_Scan);
  layout->addWidget(List_Found, 1);
  layout->addLayout(buttons);

  connect(Button_Start, &QPushButton::clicked, this, &TFormScan::Button_StartClick);
  connect(Button_Stop, &QPushButton::clicked, this, &TFormScan::Button_StopClick);
  connect(Button_Add, &QPushButton::clicked, this, &TFormScan::Button_AddClick);
  // The line settings mean nothing on a network: one connection is asked.
  connect(ComboBox_Protocol, &QComboBox::currentIndexChanged, this, [this] { Enable(); });
  // Run once here so the controls already match the default protocol before any change.
  Enable();
}

TFormScan::~TFormScan() = default;

// False before the first start and after a scan has stopped running.
bool TFormScan::Scanning() const { return scan_ && scan_->Running(); }

// Nothing that feeds the plan can change while a scan runs. The line settings also need a serial
// protocol. Adding needs slaves found, a target list and no scan running.
void TFormScan::Enable() {
  const bool scanning = Scanning();
  // The combo's index is cast straight to TMbType, so its items must stay in that enum's order.
  const bool serial = !IsNetworkType(TMbType(ComboBox_Protocol->currentIndex()));
  for (QWidget* w : std::initializer_list<QWidget*>{ComboBox_Device, ComboBox_Protocol, Edit_IdFrom,
                                                    Edit_IdTo, Edit_Timeout, CheckBox_Identity})
    w->setEnabled(!scanning);
  for (QWidget* w :
       std::initializer_list<QWidget*>{Edit_Bauds, CheckBox_ParityN, CheckBox_ParityE,
                                       CheckBox_ParityO, CheckBox_Stop1, CheckBox_Stop2})
    w->setEnabled(!scanning && serial);
  Button_Start->setEnabled(!scanning);
  Button_Stop->setEnabled(scanning);
  Button_Add->setEnabled(!scanning && !found_.empty() && regs_);
}

// Checks run in order and the first invalid field warns and returns false. Fields read before that
// point may already have been written into `plan`.
bool TFormScan::ReadPlan(ScanPlan& plan) {
  plan.device = TypedDeviceName(ComboBox_Device->currentText());
  plan.type = TMbType(ComboBox_Protocol->currentIndex());
  if (plan.device.isEmpty()) {
    ShowWarning(tr("请选择端口"), this);
    return false;
  }
  if (IsNetworkType(plan.type) && !ParseHostPort(plan.device)) {
    ShowWarning(tr("网络端口的格式为 主机:端口，例如 192.168.1.20:502"), this);
    return false;
  }
  const int from = IdOf(Edit_IdFrom), to = IdOf(Edit_IdTo);
  // A reversed range such as 10 to 5 is refused like an out-of-range ID.
  if (from < 0 || to < 0 || from > to) {
    ShowWarning(tr("从站地址范围为1~247"), this);
    return false;
  }
  plan.firstId = uint8_t(from);
  plan.lastId = uint8_t(to);
  plan.bauds.clear();
  // Empty pieces are skipped, so "9600,,19200" gives two rates. An empty field gives none, which
  // is an error only for serial protocols.
  for (const QString& b : Edit_Bauds->text().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    bool ok = false;
    const uint32_t v = b.trimmed().toUInt(&ok);
    if (!ok || v < 50 || v > 4000000) {
      ShowWarning(tr("波特率格式错误: ") + b.trimmed(), this);
      return false;
    }
    plan.bauds.push_back(v);
  }
  plan.parities.clear();
  if (CheckBox_ParityN->isChecked()) plan.parities.push_back(0);
  if (CheckBox_ParityE->isChecked()) plan.parities.push_back(2);
  if (CheckBox_ParityO->isChecked()) plan.parities.push_back(1);
  plan.stops.clear();
  if (CheckBox_Stop1->isChecked()) plan.stops.push_back(1);
  if (CheckBox_Stop2->isChecked()) plan.stops.push_back(2);
  // A network scan asks one connection, so no rate, parity or stop bit is needed.
  if (!IsNetworkType(plan.type) &&
      (plan.bauds.empty() || plan.parities.empty() || plan.stops.empty())) {
    ShowWarning(tr("请至少选择一个波特率、一种校验和一种停止位"), this);
    return false;
  }
  // 0 stands for the empty field, the automatic timeout.
  plan.timeoutMs = 0;
  if (!Edit_Timeout->text().trimmed().isEmpty()) {
    bool ok = false;
    const int v = Edit_Timeout->text().trimmed().toInt(&ok);
    if (!ok || !kRxTimeOutRangeMs.Holds(uint32_t(v))) {
      ShowWarning(
          tr("响应超时范围为%1~%2").arg(kRxTimeOutRangeMs.lo).arg(kRxTimeOutRangeMs.hi),
          this);
      return false;
    }
    plan.timeoutMs = v;
  }
  plan.identity = CheckBox_Identity->isChecked();
  return true;
}

void TFormScan::Button_StartClick() {
  // A second press during a scan does nothing.
  if (Scanning()) return;
  ScanPlan plan;
  if (!ReadPlan(plan)) return;
  // A port that is polling owns its line: a scan beside it would garble both.
  const int32_t port = FindPort(plan.device);
  // The device is refused only when a registered port for it is open.
  if (port >= 0 && Ports()[size_t(port)]->IsOpen()) {
    ShowWarning(tr("端口正在使用，请先停止该端口再扫描!Port:") + plan.device, this);
    return;
  }
  // Replacing scan_ destroys the previous scan object, and its connections go with it.
  found_.clear();
  List_Found->clear();
  // Remembered so that "添加到窗口" uses the device that was scanned, even if the combo has changed
  // since.
  device_ = plan.device;
  scan_ = std::make_unique<BusScan>(NewPortDevice(plan.device));
  connect(scan_.get(), &BusScan::found, this, &TFormScan::AddFound);
  // Each progress signal sets the range again, so the total can be reported while the scan runs.
  connect(scan_.get(), &BusScan::progress, this, [this](int done, int total) {
    ProgressBar_Scan->setRange(0, total);
    ProgressBar_Scan->setValue(done);
  });
  connect(scan_.get(), &BusScan::finished, this, &TFormScan::Finished);
  ProgressBar_Scan->setValue(0);
  scan_->Start(plan);
  // Called after Start, so Scanning() already reports the running scan and the buttons switch
  // over.
  Enable();
}

void TFormScan::Button_StopClick() {
  if (scan_) scan_->Stop();
}

// Slaves are appended to found_ and to the list in the same order, so a list row's index is also
// its index in found_. Button_AddClick relies on this.
void TFormScan::AddFound(const ScanSlave& s) {
  found_.push_back(s);
  auto* item =
      new QTreeWidgetItem(List_Found, {QString::number(s.id), ScanSettingText(s.setting),
                                       ScanAnswerText(s, TextFor::Screen), ScanTimeText(s.responseMs), s.identity});
  // Keeps the newest slave selected, which makes it the default setting for adding.
  List_Found->setCurrentItem(item);
}

void TFormScan::Finished() {
  if (!scan_->Error().isEmpty()) ShowWarning(scan_->Error(), this);
  // The bar is filled after an error, or when no real total was ever reported. A scan stopped
  // without error keeps its partial value, for example 30 of 247.
  if (!scan_->Error().isEmpty() || ProgressBar_Scan->maximum() <= 1)
    ProgressBar_Scan->setValue(ProgressBar_Scan->maximum());
  Enable();
}

// The port takes the setting of the slave selected in the list (the first found when none is);
// every slave found at that setting gets its row.
void TFormScan::Button_AddClick() {
  if (found_.empty() || !regs_ || Scanning()) return;
  // With no current item the index is -1, and max(0, …) picks the first slave found.
  const int selected = List_Found->indexOfTopLevelItem(List_Found->currentItem());
  const ScanSetting setting = found_[size_t(std::max(0, selected))].setting;
  const int32_t existing = FindPort(device_);
  // Checked again because a port for the device may have been opened since the scan.
  if (existing >= 0 && Ports()[size_t(existing)]->IsOpen()) {
    ShowWarning(tr("端口正在使用，请先停止该端口再扫描!Port:") + device_, this);
    return;
  }
  // Line and framing come from the chosen slave; timeout, scan delay and history size take their
  // defaults.
  const int32_t index = AddPort(device_, setting.line.speed, setting.line.bits, setting.line.parity,
                                setting.line.stops, QString(), setting.type, 0, kDefaultRxTimeOutMs,
                                kDefaultScanDelayMs, kDefaultHistoryRecSize);
  if (index < 0) return;  // the registry is full
  TMBm* port = Ports()[size_t(index)];
  // A port of that name that was already there, closed, takes the setting the slaves answered at.
  if (index == existing) port->SetLine(device_, setting.line, setting.type);
  for (const ScanSlave& s : found_) {
    // Slaves that answered at another type, speed, parity or stop setting are left out, because
    // this port can only talk at one setting.
    if (s.setting.type != setting.type || s.setting.line.speed != setting.line.speed ||
        s.setting.line.parity != setting.line.parity || s.setting.line.stops != setting.line.stops)
      continue;
    // Each slave gets one item at address 0, read with the function it answered to.
    port->AddItems(s.id, s.fc, 0, 1, false, false, QString(), true);
    AddRegisters(*regs_, device_, s.id, s.fc, 0, QString(), rtDec16, TRules{}, otLoByteFirst,
                 otLoRegFirst, false, false, 1);
  }
  // Polling starts only after all the items are in place.
  port->SetPoll(true);
  emit rowsAdded();
}

void TFormScan::closeEvent(QCloseEvent* e) {
  // Closing the dialog ends its scan: nothing talks on the line unseen.
  if (scan_) scan_->Stop();
  QDialog::closeEvent(e);
}

}  // namespace vx
