// The port dialog's "高级" section.
#include "ui/dialogs/port_advanced.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx {
namespace {

// Only the range and alignment are set, so the retry count uses this helper too.
QSpinBox* MsBox(const PortRange& r) {
  auto* box = new QSpinBox;
  box->setRange(int(r.lo), int(r.hi));
  box->setAlignment(Qt::AlignCenter);
  return box;
}

// The label goes in `column`, the field in the next column, and the unit after that only when one
// is given.
void AddRow(QGridLayout* grid, int row, int column, const QString& label, QWidget* field,
            const QString& unit = QString()) {
  grid->addWidget(new QLabel(label), row, column);
  grid->addWidget(field, row, column + 1);
  if (!unit.isEmpty()) grid->addWidget(new QLabel(unit), row, column + 2);
}

}  // namespace

PortAdvancedBox::PortAdvancedBox(QWidget* parent) : QWidget(parent) {
  Button_Advanced = new QToolButton;
  Button_Advanced->setText(tr("高级"));
  Button_Advanced->setCheckable(true);
  Button_Advanced->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  Button_Advanced->setArrowType(Qt::RightArrow);
  Button_Advanced->setAutoRaise(true);

  // The order of the items is EchoMode's.
  ComboBox_Echo = new QComboBox;
  ComboBox_Echo->addItems({tr("关闭"), tr("开启"), tr("自动")});
  Edit_Retries = MsBox(kRetriesRange);
  Edit_OpenDelay = MsBox(kOpenDelayRangeMs);
  Edit_Gap = MsBox(kGapRangeMs);
  Check_RtsOnSend = new QCheckBox(tr("发送时 RTS 有效"));
  Check_RtsAfterSend = new QCheckBox(tr("发送后 RTS 有效"));
  Edit_DelayBefore = MsBox(kRs485DelayRangeMs);
  Edit_DelayAfter = MsBox(kRs485DelayRangeMs);

  Group_Rs485 = new QGroupBox(tr("RS-485 方向控制"));
  // The group's own check is the enabled flag of the RS-485 settings.
  Group_Rs485->setCheckable(true);
  auto* rsGrid = new QGridLayout(Group_Rs485);
  rsGrid->addWidget(Check_RtsOnSend, 0, 0, 1, 3);
  rsGrid->addWidget(Check_RtsAfterSend, 1, 0, 1, 3);
  AddRow(rsGrid, 2, 0, tr("发送前延时："), Edit_DelayBefore, tr("毫秒"));
  AddRow(rsGrid, 3, 0, tr("发送后延时："), Edit_DelayAfter, tr("毫秒"));

  auto* lineGrid = new QGridLayout;
  AddRow(lineGrid, 0, 0, tr("回显抑制："), ComboBox_Echo);
  AddRow(lineGrid, 1, 0, tr("重试次数："), Edit_Retries, tr("次"));
  AddRow(lineGrid, 2, 0, tr("打开后等待："), Edit_OpenDelay, tr("毫秒"));
  AddRow(lineGrid, 3, 0, tr("最小间隔："), Edit_Gap, tr("毫秒"));

  body_ = new QWidget;
  auto* bodyLayout = new QHBoxLayout(body_);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  bodyLayout->addLayout(lineGrid);
  bodyLayout->addWidget(Group_Rs485);
  // Hidden at the start to match the button, which starts unchecked with its arrow to the right.
  body_->hide();

  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(0, 0, 0, 0);
  top->addWidget(Button_Advanced, 0, Qt::AlignLeft);
  top->addWidget(body_);

  connect(Button_Advanced, &QToolButton::toggled, this, [this](bool open) {
    Button_Advanced->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    body_->setVisible(open);
    updateGeometry();  // the dialog's layout keeps this box's old size hint until told
    // Emitted after the visibility and size hint change, so the dialog fits the new height.
    emit folded();
  });
  // Only the user's changes count: SetExtras blocks the fields' signals.
  connect(ComboBox_Echo, &QComboBox::activated, this, &PortAdvancedBox::changed);
  // valueChanged fires for typed and arrow changes alike; SetExtras keeps it quiet with its
  // blockers.
  for (QSpinBox* box : {Edit_Retries, Edit_OpenDelay, Edit_Gap, Edit_DelayBefore, Edit_DelayAfter})
    connect(box, &QSpinBox::valueChanged, this, &PortAdvancedBox::changed);
  for (QCheckBox* box : {Check_RtsOnSend, Check_RtsAfterSend})
    connect(box, &QCheckBox::toggled, this, &PortAdvancedBox::changed);
  connect(Group_Rs485, &QGroupBox::toggled, this, &PortAdvancedBox::changed);
  // Fills the fields from a default LineExtras and sets the RS-485 children's enabled state
  // without raising changed().
  SetExtras({});
}

LineExtras PortAdvancedBox::Extras() const {
  LineExtras e;
  e.echo = EchoMode(ComboBox_Echo->currentIndex());
  e.retries = uint8_t(Edit_Retries->value());
  e.openDelayMs = uint32_t(Edit_OpenDelay->value());
  e.gapMs = uint32_t(Edit_Gap->value());
  e.rs485.enabled = Group_Rs485->isChecked();
  e.rs485.rtsOnSend = Check_RtsOnSend->isChecked();
  e.rs485.rtsAfterSend = Check_RtsAfterSend->isChecked();
  e.rs485.delayBeforeMs = uint32_t(Edit_DelayBefore->value());
  e.rs485.delayAfterMs = uint32_t(Edit_DelayAfter->value());
  return e;
}

void PortAdvancedBox::SetExtras(const LineExtras& e) {
  // Each blocker re-enables its widget's signals when the function returns, after all the fields
  // are set.
  const QSignalBlocker blocks[] = {
      QSignalBlocker(ComboBox_Echo),   QSignalBlocker(Edit_Retries),     QSignalBlocker(Edit_OpenDelay),
      QSignalBlocker(Edit_Gap),        QSignalBlocker(Group_Rs485),      QSignalBlocker(Check_RtsOnSend),
      QSignalBlocker(Check_RtsAfterSend), QSignalBlocker(Edit_DelayBefore), QSignalBlocker(Edit_DelayAfter)};
  // The combo index follows EchoMode's order, the same order Extras casts back from.
  ComboBox_Echo->setCurrentIndex(int(e.echo));
  Edit_Retries->setValue(e.retries);
  Edit_OpenDelay->setValue(int(e.openDelayMs));
  Edit_Gap->setValue(int(e.gapMs));
  Group_Rs485->setChecked(e.rs485.enabled);
  Check_RtsOnSend->setChecked(e.rs485.rtsOnSend);
  Check_RtsAfterSend->setChecked(e.rs485.rtsAfterSend);
  Edit_DelayBefore->setValue(int(e.rs485.delayBeforeMs));
  Edit_DelayAfter->setValue(int(e.rs485.delayAfterMs));
  // A checkable group box enables its children by its own state, signals blocked or not.
  for (QWidget* w : Group_Rs485->findChildren<QWidget*>()) w->setEnabled(e.rs485.enabled);
}

void PortAdvancedBox::SetSerial(bool serial) {
  // Only the RS-485 group is hidden; Extras still reads its fields as they are.
  Group_Rs485->setVisible(serial);
  updateGeometry();
}

// Reports the button's check state, which the toggle keeps in step with the body's visibility.
bool PortAdvancedBox::Unfolded() const { return Button_Advanced->isChecked(); }

}  // namespace vx
