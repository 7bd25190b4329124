// The file-record dialog: its layout, the transfers with the device as a chain of requests each
// sent when the last one's answer came, and the binary file.
#include "ui/dialogs/form_edit_file.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSaveFile>
#include <QStyle>
#include <QVBoxLayout>

#include "base/user_message.h"
#include "engine/device_query.h"
#include "engine/function_codes.h"
#include "engine/port_query.h"
#include "engine/reply_decoders.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/dialogs/query_port.h"

namespace vx {
namespace {

// A field that accepts only digits, up to `maxLength` of them. Empty text is allowed, and toInt()
// then reads it as 0, which the range checks in JobFromFields and the click handlers refuse where
// 0 is not valid.
QLineEdit* DigitsEdit(const QString& text, int maxLength, bool enabled) {
  auto* e = new QLineEdit(text);
  e->setAlignment(Qt::AlignCenter);
  e->setMaxLength(maxLength);
  e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
  e->setEnabled(enabled);
  return e;
}

// A label that names `field`: its buddy, so the pair is known to accessibility and to the tests.
QLabel* LabelFor(const QString& text, QWidget* field) {
  auto* l = new QLabel(text);
  l->setBuddy(field);
  return l;
}

// Exchanges the two bytes of a record, e.g. 0x1234 becomes 0x3412; the open and save handlers
// apply it when "交换高低字节" is checked.
uint16_t Swapped(uint16_t w) { return uint16_t(w << 8 | w >> 8); }

}  // namespace

TFormEditFile::TFormEditFile(QWidget* parent, PortList ports)
    : QDialog(parent), ports_(ports), query_(new PortQuery(this)) {
  setObjectName(QStringLiteral("FormEditFile"));
  SetUpDialogWindow(this, tr("文件"));

  auto* portList = new DropDownComboBox;
  ComboBox_Port = portList;
  Edit_ID = DigitsEdit(QStringLiteral("1"), 3, true);
  // The file fields and the count field are created disabled, so the file number sent is whatever
  // Edit_FileNum holds, "1" from here.
  Edit_FileNum = DigitsEdit(QStringLiteral("1"), 5, false);
  Edit_Addr = DigitsEdit(QStringLiteral("0"), 5, true);
  Edit_FileNum1 = DigitsEdit(QStringLiteral("1"), 5, false);
  Edit_Addr2 = DigitsEdit(QStringLiteral("0"), 5, true);
  Edit_Num = DigitsEdit(QStringLiteral("1"), 3, false);
  Edit_Num->setReadOnly(true);
  CheckBox1 = new QCheckBox(tr("尝试最大有效地址"));
  ProgressBar1 = new QProgressBar;  // no value yet: drawn empty
  CheckBox_ByteOrder = new QCheckBox(tr("交换高低字节"));

  auto* group = new QGroupBox;
  auto* grid = new QGridLayout(group);
  const QString file = tr("文件：");
  const QString addr = tr("地址：");
  grid->addWidget(LabelFor(tr("端口："), ComboBox_Port), 0, 0);
  grid->addWidget(ComboBox_Port, 0, 1, 1, 4);
  grid->addWidget(LabelFor(tr("设备ID："), Edit_ID), 1, 0);
  grid->addWidget(Edit_ID, 1, 2);
  grid->addWidget(LabelFor(tr("起始："), Edit_FileNum), 2, 0);
  grid->addWidget(LabelFor(file, Edit_FileNum), 2, 1);
  grid->addWidget(Edit_FileNum, 2, 2);
  grid->addWidget(LabelFor(addr, Edit_Addr), 2, 3);
  grid->addWidget(Edit_Addr, 2, 4);
  grid->addWidget(LabelFor(tr("终止："), Edit_FileNum1), 3, 0);
  grid->addWidget(LabelFor(file, Edit_FileNum1), 3, 1);
  grid->addWidget(Edit_FileNum1, 3, 2);
  grid->addWidget(LabelFor(addr, Edit_Addr2), 3, 3);
  grid->addWidget(Edit_Addr2, 3, 4);
  grid->addWidget(LabelFor(tr("数量/长度："), Edit_Num), 4, 0);
  grid->addWidget(Edit_Num, 4, 2);
  grid->addWidget(CheckBox1, 4, 3, 1, 2);
  grid->addWidget(LabelFor(tr("进度："), ProgressBar1), 5, 0);
  grid->addWidget(ProgressBar1, 5, 1, 1, 4);
  grid->addWidget(CheckBox_ByteOrder, 6, 1, 1, 4);

  auto button = [this](QStyle::StandardPixmap icon, const QString& caption) {
    auto* b = new QPushButton(style()->standardIcon(icon), caption);
    b->setAutoDefault(false);  // Enter in a field presses nothing
    return b;
  };
  BitBtn1 = button(QStyle::SP_ArrowDown, tr("读取设备"));
  BitBtn2 = button(QStyle::SP_ArrowUp, tr("写入设备"));
  BitBtn3 = button(QStyle::SP_DialogOpenButton, tr("打开文件"));
  BitBtn4 = button(QStyle::SP_DialogSaveButton, tr("保存文件"));
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4}) buttons->addWidget(b);

  auto* top = new QVBoxLayout(this);
  top->addWidget(group);
  top->addLayout(buttons);
  // Fixed to the size the finished layout asks for, so it is set only after every widget has been
  // added.
  setFixedSize(sizeHint());

  OpenDialog1 = new QFileDialog(this);
  OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
  OpenDialog1->setWindowTitle(tr("打开文件"));
  OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
  OpenDialog1->setFileMode(QFileDialog::ExistingFile);
  SaveDialog1 = new QFileDialog(this);
  SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
  SaveDialog1->setWindowTitle(tr("保存文件"));
  SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
  SaveDialog1->setDefaultSuffix(QStringLiteral("bin"));
  for (QFileDialog* d : {OpenDialog1, SaveDialog1})
    d->setNameFilters({tr("二进制文件 (*.bin)"), tr("所有文件 (*)")});

  // The port list is refilled each time its drop-down opens as well as on each show, so ports
  // opened or closed meanwhile appear.
  connect(portList, &DropDownComboBox::droppingDown, this, &TFormEditFile::FillPorts);
  connect(BitBtn1, &QPushButton::clicked, this, &TFormEditFile::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TFormEditFile::BitBtn2Click);
  connect(BitBtn3, &QPushButton::clicked, this, &TFormEditFile::BitBtn3Click);
  connect(BitBtn4, &QPushButton::clicked, this, &TFormEditFile::BitBtn4Click);
  connect(query_, &PortQuery::answered, this, &TFormEditFile::Answered);
  // A timeout reaches Failed without a reply, and QueryFailureText gets nullopt to describe it.
  connect(query_, &PortQuery::timedOut, this, [this] { Failed(std::nullopt); });
}

void TFormEditFile::showEvent(QShowEvent* e) {
  FillPorts();
  QDialog::showEvent(e);
}

// The registry's ports by name, the chosen one kept when it is still there.
void TFormEditFile::FillPorts() {
  const QString chosen = ComboBox_Port->currentText();
  ComboBox_Port->clear();
  for (TMBm* m : ports_) ComboBox_Port->addItem(m->SerialPort());
  const int at = ComboBox_Port->findText(chosen);
  // Keeps the previous choice when that port is still listed, otherwise picks the first entry, or
  // no entry (-1) when the registry has no ports.
  ComboBox_Port->setCurrentIndex(at >= 0 ? at : ComboBox_Port->count() > 0 ? 0 : -1);
}

std::optional<TFormEditFile::Job> TFormEditFile::JobFromFields(bool write) {
  Job job;
  job.write = write;
  job.port = QueryPort(ports_, ComboBox_Port->currentText(), this);
  if (!job.port) return std::nullopt;
  const int id = Edit_ID->text().toInt();
  // An empty ID field reads as 0 and is refused here, as is anything above 247.
  if (id < 1 || id > 247) {
    ShowWarning(tr("设备ID无效(1-247)"), this);
    return std::nullopt;
  }
  job.id = uint8_t(id);
  // The file number is cut to 16 bits.
  job.file = uint16_t(Edit_FileNum->text().toUInt());
  job.first = Edit_Addr->text().toInt();
  // Only the upper bound needs checking: the digit validator keeps the start record from being
  // negative.
  if (job.first > kMaxRecordNumber) {
    ShowWarning(tr("地址无效(0-%1)").arg(kMaxRecordNumber), this);
    return std::nullopt;
  }
  return job;
}

void TFormEditFile::BitBtn1Click() {
  // A second click while a transfer runs is ignored; Start also disables the buttons.
  if (job_) return;
  std::optional<Job> job = JobFromFields(false);
  if (!job) return;
  const int last = Edit_Addr2->text().toInt();
  // Inclusive range, e.g. start 10 and end 19 give 10 records; an end below the start gives a
  // count below 1, which is refused.
  job->count = last - job->first + 1;
  if (last > kMaxRecordNumber || job->count < 1 || job->count > kMaxRecords) {
    ShowWarning(
        tr("地址范围无效: 终止地址不小于起始地址, 至多%1个记录").arg(kMaxRecords),
        this);
    return;
  }
  Start(std::move(*job));
}

void TFormEditFile::BitBtn2Click() {
  if (job_) return;
  if (records_.empty()) {
    ShowWarning(tr("没有可写入的数据"), this);
    return;
  }
  std::optional<Job> job = JobFromFields(true);
  if (!job) return;
  job->count = int(records_.size());
  // The last record written must still be a valid number, e.g. start 9500 with 999 held records
  // would end at 10498 and is refused.
  if (job->first + job->count - 1 > kMaxRecordNumber) {
    ShowWarning(tr("地址无效(0-%1)").arg(kMaxRecordNumber), this);
    return;
  }
  job->words = records_;
  Start(std::move(*job));
}

// Takes over the job, shows its size and resets the progress bar. It sends the first request; each
// later one is sent from Answered.
void TFormEditFile::Start(Job job) {
  job_ = std::move(job);
  Edit_Num->setText(QString::number(job_->count));
  ProgressBar1->setRange(0, job_->count);
  ProgressBar1->setValue(0);
  for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4}) b->setEnabled(false);
  SendNext();
}

// Called once per request. It reads `done` to pick the next slice, so Answered must add `pending`
// to `done` before calling it again.
void TFormEditFile::SendNext() {
  Job& j = *job_;
  if (j.done >= j.count) {
    // Only a read that moved every record replaces records_; a failed read leaves the records held
    // before it untouched.
    if (!j.write) records_ = std::move(j.words);
    return End();
  }
  // The request size is capped by the function-code table's row for 20 or 21, so the table must
  // hold both rows.
  const FunctionCodeRow& row = *FindFunctionCode(j.write ? 0x15 : 0x14);
  // The slice is the smaller of what remains and the function's limit; with a limit of 100, 250
  // records would go as 100, 100 and 50.
  j.pending = std::min(j.count - j.done, int(j.write ? row.maxWrite : row.maxRead));
  const uint16_t record = uint16_t(j.first + j.done);
  const QByteArray request =
      j.write
          ? WriteFileRecordRequest(j.id, j.file, record,
                                   std::span(j.words).subspan(size_t(j.done), size_t(j.pending)))
          : ReadFileRecordRequest(j.id, j.file, record, uint16_t(j.pending));
  // Refused only when the port closed since it was chosen: the user learns it as a port not open.
  if (query_->Ask(j.port, request)) {
    // Ended before the warning so the buttons are usable again when the message box closes.
    End();
    ShowWarning(tr("端口未打开"), this);
  }
}

void TFormEditFile::Answered(const QByteArray& reply) {
  // An answer arriving after End (failure, refusal or completion) finds no job and is dropped.
  if (!job_) return;
  Job& j = *job_;
  // An exception reply goes to Failed whole so its code can be reported. For a write, any other
  // reply counts as success.
  if (ExceptionCode(reply)) return Failed(reply);
  if (!j.write) {
    const auto words = DecodeFileRecord(
        {reinterpret_cast<const uint8_t*>(reply.constData()), size_t(reply.size())});
    // A read reply that does not decode, or holds a different number of records than asked for, is
    // reported with only its first two bytes.
    if (!words || int(words->size()) != j.pending) return Failed(reply.left(2));  // not an answer
    j.words.insert(j.words.end(), words->begin(), words->end());
  }
  j.done += j.pending;
  ProgressBar1->setValue(j.done);
  SendNext();
}

void TFormEditFile::Failed(const std::optional<QByteArray>& reply) {
  if (!job_) return;
  // Read before End, which destroys the job.
  const bool write = job_->write;
  End();
  ShowWarning((write ? tr("写入失败: ") : tr("读取失败: ")) +
                  QueryFailureText(reply),
              this);
}

void TFormEditFile::End() {
  // Cancels what is still outstanding before the job is dropped, so a late answer cannot continue
  // a job that has ended.
  query_->Cancel();
  job_.reset();
  for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4}) b->setEnabled(true);
}

void TFormEditFile::BitBtn3Click() {
  const QString path = FileDialogRunner()(OpenDialog1);
  if (path.isEmpty()) return;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    ShowError(tr("文件打开失败!") + path + u'\n' + file.errorString(), this);
    return;
  }
  // One byte more than the largest valid file is read. A full read of 1999 bytes therefore shows
  // the file is too long, without reading a large file in full.
  const QByteArray bytes = file.read(2 * kMaxRecords + 1);
  // Empty, odd-sized or oversized files are refused before records_ is touched, so the records
  // held before stay.
  if (bytes.isEmpty() || bytes.size() % 2 || bytes.size() > 2 * kMaxRecords) {
    ShowWarning(tr("文件格式异常: 须为1至%1个记录, 每个记录两个字节").arg(kMaxRecords),
                this);
    return;
  }
  const bool swap = CheckBox_ByteOrder->isChecked();
  records_.resize(size_t(bytes.size() / 2));
  for (size_t k = 0; k < records_.size(); ++k) {
    const uint16_t w =
        uint16_t(uint8_t(bytes[qsizetype(2 * k)]) << 8 | uint8_t(bytes[qsizetype(2 * k + 1)]));
    records_[k] = swap ? Swapped(w) : w;
  }
  // The fields show the range a write would cover.
  Edit_Num->setText(QString::number(records_.size()));
  // E.g. a start record of 100 and 50 loaded records set the end record to 149.
  Edit_Addr2->setText(QString::number(Edit_Addr->text().toInt() + int(records_.size()) - 1));
}

void TFormEditFile::BitBtn4Click() {
  if (records_.empty()) {
    ShowWarning(tr("没有可保存的数据"), this);
    return;
  }
  const QString path = FileDialogRunner()(SaveDialog1);
  if (path.isEmpty()) return;
  const bool swap = CheckBox_ByteOrder->isChecked();
  QByteArray bytes;
  for (uint16_t w : records_) {
    const uint16_t v = swap ? Swapped(w) : w;
    // Written high byte first, mirroring the open handler, so a saved file loads back with the
    // same records under the same byte-order setting.
    bytes += char(v >> 8);
    bytes += char(v & 0xFF);
  }
  // Written beside the target and renamed into place, so a failure leaves no half-written file.
  QSaveFile file(path);
  // Any of the three steps failing reports the file's error text, and commit is never reached
  // after a short write.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    ShowError(tr("文件保存失败!") + path + u'\n' + file.errorString(), this);
}

}  // namespace vx
