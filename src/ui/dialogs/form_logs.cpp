// The traffic log window: batched display of the log list, clearing and saving it.
#include "ui/dialogs/form_logs.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

#include "base/user_message.h"
#include "registry/port_registry.h"
#include "ui/dialogs/dialog_frame.h"

namespace vx {

QString LogFileName(TDateTime t) {
  return FromDateTime(t).toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".log");
}

TFormLogs::TFormLogs(QWidget* owner, LineList* lines)
    : QWidget(owner, Qt::Window), lines_(lines ? lines : &ProgramLog()) {
  setObjectName(QStringLiteral("FormLogs"));
  setWindowTitle(QStringLiteral("日志"));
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
  Button_Clear = button(QStringLiteral("清除"), 3);
  Button_SaveTo = button(QStringLiteral("保存"), 4);
  Button_Clear->setObjectName(QStringLiteral("Button_Clear"));
  Button_SaveTo->setObjectName(QStringLiteral("Button_SaveTo"));

  Memo_Log = new QPlainTextEdit(this);
  Memo_Log->setObjectName(QStringLiteral("Memo_Log"));
  Memo_Log->setReadOnly(true);
  Memo_Log->setFrameShape(QFrame::NoFrame);
  Memo_Log->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo_Log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo_Log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo_Log->setMaximumBlockCount(static_cast<int>(lines_->MaxLines()));
  // The text may shrink to nothing: minimised beside the workspace windows, the window is a strip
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
  connect(lines_, &LineList::cleared, this, &TFormLogs::Cleared);
  Reload();
}

void TFormLogs::LineAdded(const QString& line) {
  pending_.append(line);
  if (!batch_.isActive()) batch_.start();
}

void TFormLogs::FlushLines() {
  batch_.stop();
  if (pending_.isEmpty()) return;
  // One call for the whole batch; it keeps the view at the end when it was there.
  Memo_Log->appendPlainText(pending_.join(u'\n'));
  pending_.clear();
}

void TFormLogs::Reload() {
  batch_.stop();
  pending_.clear();
  Memo_Log->setPlainText(lines_->Lines().join(u'\n'));
  Memo_Log->verticalScrollBar()->setValue(Memo_Log->verticalScrollBar()->maximum());
}

void TFormLogs::Cleared() {
  batch_.stop();
  pending_.clear();
  Memo_Log->clear();
}

void TFormLogs::Button_ClearClick() { lines_->Clear(); }

void TFormLogs::Button_SaveToClick() {
  SaveDialog1->selectFile(LogFileName(Now()));
  const QString path = FileDialogRunner()(SaveDialog1);
  if (path.isEmpty()) return;
  ShowInfo(path, this);
  // The file gets what the window shows, lines that came while the notice was up included.
  FlushLines();
  QByteArray text;
  for (const QString& line : lines_->Lines()) {
    text += line.toUtf8();
    text += '\n';
  }
  // Written beside the target and renamed into place, so a failure leaves no half-written file.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
    ShowError(QStringLiteral("文件保存失败!") + path + u'\n' + file.errorString(), this);
}

void TFormLogs::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!e->spontaneous()) emit visibilityChanged(true);
}

void TFormLogs::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  if (!e->spontaneous()) emit visibilityChanged(false);
}

}  // namespace vx
