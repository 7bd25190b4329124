// The traffic log window: batched display of the log list, clearing and saving it.
#include "ui/dialogs/form_logs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QShowEvent>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "base/user_message.h"
#include "registry/port_registry.h"
#include "ui/dialogs/decoded_lines.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/dialogs/log_view.h"

namespace vx {

QString LogFileName(TDateTime t) {
  return FromDateTime(t).toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".log");
}

QString DroppedText(qint64 dropped) {
  return QCoreApplication::translate("vx::TFormLogs", "已丢弃 %1 行").arg(dropped);
}

TFormLogs::TFormLogs(QWidget* owner, LineList* lines, TrafficLog* traffic)
    : QWidget(owner, Qt::Window),
      lines_(lines ? lines : &ProgramLog()),
      traffic_(traffic ? traffic : &ProgramTraffic()),
      decoded_(new DecodedLines(traffic_, this)) {
  setObjectName(QStringLiteral("FormLogs"));
  setWindowTitle(tr("日志"));
  QFont f(QStringLiteral("Monospace"));
  f.setStyleHint(QFont::Monospace);
  f.setPixelSize(12);
  setFont(f);
  resize(400, 220);

  auto button = [this](const QString& text, int image) {
    auto* b = new QPushButton(ImageListIcon(image), text, this);
    b->setFixedSize(60, 26);
    return b;
  };
  Button_Clear = button(tr("清除"), 3);
  Button_SaveTo = button(tr("保存"), 4);
  Button_Clear->setObjectName(QStringLiteral("Button_Clear"));
  Button_SaveTo->setObjectName(QStringLiteral("Button_SaveTo"));
  Label_Dropped = new QLabel(this);
  Label_Dropped->setObjectName(QStringLiteral("Label_Dropped"));
  Label_Dropped->hide();

  // Both views look alike: no frame, the form's colour, both scroll bars, and may shrink to
  // nothing (minimised beside the workspace windows, the window is a strip of its buttons).
  const auto view = [this](const LineList* list, const QString& name) {
    auto* v = new TLogView(list, this);
    v->setObjectName(name);
    v->setFrameShape(QFrame::NoFrame);
    v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    v->setMinimumHeight(1);
    QPalette pal = v->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Window));
    v->setPalette(pal);
    return v;
  };
  Memo_Log = view(lines_, QStringLiteral("Memo_Log"));
  Memo_Decoded = view(&decoded_->Lines(), QStringLiteral("Memo_Decoded"));
  Stack_Views = new QStackedWidget(this);
  Stack_Views->setMinimumHeight(1);
  Stack_Views->addWidget(Memo_Log);
  Stack_Views->addWidget(Memo_Decoded);
  decoded_->SetLive(false);  // not in sight until the window is shown on its decoded view

  const auto toggle = [this](const QString& text, const QString& name) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setCheckable(true);
    b->setFixedHeight(26);
    // Minimised, the window is a strip of 180 pixels: the clear and save buttons stay whole and
    // these give way.
    b->setMinimumWidth(1);
    return b;
  };
  Button_Raw = toggle(tr("原始"), QStringLiteral("Button_Raw"));
  Button_Decoded = toggle(tr("解析"), QStringLiteral("Button_Decoded"));
  Button_Raw->setChecked(true);
  auto* views = new QButtonGroup(this);
  views->addButton(Button_Raw);
  views->addButton(Button_Decoded);
  connect(Button_Decoded, &QPushButton::toggled, this, &TFormLogs::ShowDecoded);

  Panel_Filter = new QWidget(this);
  Panel_Filter->setObjectName(QStringLiteral("Panel_Filter"));
  Combo_Port = new QComboBox(Panel_Filter);
  Combo_Port->setObjectName(QStringLiteral("Combo_Port"));
  Combo_Port->addItem(tr("全部端口"));
  for (const QString& port : decoded_->PortsSeen()) Combo_Port->addItem(port);
  Spin_Slave = new QSpinBox(Panel_Filter);
  Spin_Slave->setObjectName(QStringLiteral("Spin_Slave"));
  Spin_Slave->setRange(-1, 255);
  Spin_Slave->setValue(-1);
  Spin_Slave->setSpecialValueText(tr("全部从站"));
  Spin_Slave->setPrefix(tr("从站 "));
  Check_Errors = new QCheckBox(tr("仅错误"), Panel_Filter);
  Check_Errors->setObjectName(QStringLiteral("Check_Errors"));
  auto* filter = new QHBoxLayout(Panel_Filter);
  filter->setContentsMargins(2, 0, 2, 0);
  filter->addWidget(Combo_Port);
  filter->addWidget(Spin_Slave);
  filter->addWidget(Check_Errors);
  filter->addStretch();
  Panel_Filter->setMinimumSize(1, 1);  // gives way too in the minimised strip
  Panel_Filter->hide();
  connect(decoded_, &DecodedLines::portSeen, Combo_Port,
          [this](const QString& port) { Combo_Port->addItem(port); });
  connect(Combo_Port, &QComboBox::currentIndexChanged, this, &TFormLogs::FilterChanged);
  connect(Spin_Slave, &QSpinBox::valueChanged, this, &TFormLogs::FilterChanged);
  connect(Check_Errors, &QCheckBox::toggled, this, &TFormLogs::FilterChanged);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(0);
  buttons->addWidget(Button_Clear);
  buttons->addWidget(Button_SaveTo);
  buttons->addSpacing(8);
  buttons->addWidget(Button_Raw);
  buttons->addWidget(Button_Decoded);
  buttons->addSpacing(8);
  buttons->addWidget(Label_Dropped);
  buttons->addStretch();
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  lay->addLayout(buttons);
  lay->addWidget(Panel_Filter);
  lay->addWidget(Stack_Views);

  SaveDialog1 = new QFileDialog(this);
  SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);

  connect(Button_Clear, &QPushButton::clicked, this, &TFormLogs::Button_ClearClick);
  connect(Button_SaveTo, &QPushButton::clicked, this, &TFormLogs::Button_SaveToClick);

  batch_.setSingleShot(true);
  batch_.setInterval(kBatchMs);
  connect(&batch_, &QTimer::timeout, this, &TFormLogs::FlushLines);
  connect(lines_, &LineList::lineAdded, this, &TFormLogs::LineAdded);
  connect(&decoded_->Lines(), &LineList::lineAdded, this, &TFormLogs::LineAdded);
  connect(lines_, &LineList::cleared, this, &TFormLogs::ShowDropped);
  FlushLines();
}

// Called for every line: it only makes sure a batch is due, and only while the window is shown.
void TFormLogs::LineAdded() {
  if (!batch_.isActive() && isVisible()) batch_.start();
}

void TFormLogs::FlushLines() {
  batch_.stop();
  Memo_Log->Sync();
  Memo_Decoded->Sync();
  ShowDropped();
}

void TFormLogs::ShowDecoded(bool decoded) {
  Button_Decoded->setChecked(decoded);
  Button_Raw->setChecked(!decoded);
  Stack_Views->setCurrentWidget(decoded ? Memo_Decoded : Memo_Log);
  Panel_Filter->setVisible(decoded);
  FollowDecoded();
}

// The decoded lines are made only while they can be seen: the window shown on its decoded view.
void TFormLogs::FollowDecoded() {
  decoded_->SetLive(isVisible() && DecodedShown());
  Memo_Decoded->Sync();
}

bool TFormLogs::DecodedShown() const { return Stack_Views->currentWidget() == Memo_Decoded; }

void TFormLogs::FilterChanged() {
  TrafficFilter f;
  if (Combo_Port->currentIndex() > 0) f.port = Combo_Port->currentText();
  f.slave = Spin_Slave->value();
  f.errorsOnly = Check_Errors->isChecked();
  decoded_->SetFilter(f);
  Memo_Decoded->Sync();
}

void TFormLogs::ShowDropped() {
  const qint64 dropped = lines_->Dropped();
  if (dropped > 0) Label_Dropped->setText(DroppedText(dropped));
  Label_Dropped->setVisible(dropped > 0);
}

void TFormLogs::Button_ClearClick() {
  lines_->Clear();
  traffic_->Clear();
}

void TFormLogs::Button_SaveToClick() {
  SaveDialog1->selectFile(LogFileName(Now()));
  const QString path = FileDialogRunner()(SaveDialog1);
  if (path.isEmpty()) return;
  ShowInfo(path, this);
  // The file gets what the log holds, lines that came while the notice was up included, and the
  // window shows the same.
  FlushLines();
  // The view in sight: the raw log, or the decoded lines as filtered.
  QByteArray text;
  for (const QString& line : (DecodedShown() ? decoded_->Lines() : *lines_).Lines()) {
    text += line.toUtf8();
    text += '\n';
  }
  // Written beside the target and renamed into place, so a failure leaves no half-written file.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
    ShowError(tr("文件保存失败!") + path + u'\n' + file.errorString(), this);
}

void TFormLogs::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Closed, the window let the log run on without it: it catches up before its first paint.
  FollowDecoded();
  FlushLines();
  if (!e->spontaneous()) emit visibilityChanged(true);
}

void TFormLogs::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  batch_.stop();
  // Minimised, the window keeps following: only a close stops the decoded lines.
  if (!e->spontaneous()) FollowDecoded();
  if (!e->spontaneous()) emit visibilityChanged(false);
}

}  // namespace vx
