// The traffic log window: batched display of the log list, clearing and saving it.
#include "ui/dialogs/form_logs.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QShowEvent>
#include <QVBoxLayout>

#include "base/user_message.h"
#include "registry/port_registry.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/dialogs/log_view.h"

namespace vx {

QString LogFileName(TDateTime t) {
  return FromDateTime(t).toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".log");
}

QString DroppedText(qint64 dropped) { return QCoreApplication::translate("vx::TFormLogs", "已丢弃 %1 行").arg(dropped); }

TFormLogs::TFormLogs(QWidget* owner, LineList* lines)
    : QWidget(owner, Qt::Window), lines_(lines ? lines : &ProgramLog()) {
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

  Memo_Log = new TLogView(lines_, this);
  Memo_Log->setObjectName(QStringLiteral("Memo_Log"));
  Memo_Log->setFrameShape(QFrame::NoFrame);
  Memo_Log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo_Log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The list may shrink to nothing: minimised beside the workspace windows, the window is a strip
  // of its buttons 32 pixels high.
  Memo_Log->setMinimumHeight(1);
  QPalette pal = Memo_Log->palette();
  pal.setColor(QPalette::Base, pal.color(QPalette::Window));
  Memo_Log->setPalette(pal);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(0);
  buttons->addWidget(Button_Clear);
  buttons->addWidget(Button_SaveTo);
  buttons->addSpacing(8);
  buttons->addWidget(Label_Dropped);
  buttons->addStretch();
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  lay->addLayout(buttons);
  lay->addWidget(Memo_Log);

  SaveDialog1 = new QFileDialog(this);
  SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);

  connect(Button_Clear, &QPushButton::clicked, this, &TFormLogs::Button_ClearClick);
  connect(Button_SaveTo, &QPushButton::clicked, this, &TFormLogs::Button_SaveToClick);

  batch_.setSingleShot(true);
  batch_.setInterval(kBatchMs);
  connect(&batch_, &QTimer::timeout, this, &TFormLogs::FlushLines);
  connect(lines_, &LineList::lineAdded, this, &TFormLogs::LineAdded);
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
  ShowDropped();
}

void TFormLogs::ShowDropped() {
  const qint64 dropped = lines_->Dropped();
  if (dropped > 0) Label_Dropped->setText(DroppedText(dropped));
  Label_Dropped->setVisible(dropped > 0);
}

void TFormLogs::Button_ClearClick() { lines_->Clear(); }

void TFormLogs::Button_SaveToClick() {
  SaveDialog1->selectFile(LogFileName(Now()));
  const QString path = FileDialogRunner()(SaveDialog1);
  if (path.isEmpty()) return;
  ShowInfo(path, this);
  // The file gets what the log holds, lines that came while the notice was up included, and the
  // window shows the same.
  FlushLines();
  QByteArray text;
  for (const QString& line : lines_->Lines()) {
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
  FlushLines();
  if (!e->spontaneous()) emit visibilityChanged(true);
}

void TFormLogs::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  batch_.stop();
  if (!e->spontaneous()) emit visibilityChanged(false);
}

}  // namespace vx
