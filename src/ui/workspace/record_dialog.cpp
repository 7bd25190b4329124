// The recording dialog's widgets and the checks made before a recording starts.
#include "ui/workspace/record_dialog.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "base/user_message.h"
#include "ui/workspace/form_view.h"

namespace vx {

namespace {
template <class T>
T* Named(T* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}
}  // namespace

TFormRecord::TFormRecord(QWidget* parent, std::function<bool(const RecordSettings&)> start,
                         std::function<void()> stop)
    : QDialog(parent), start_(std::move(start)), stop_(std::move(stop)) {
  setObjectName(QStringLiteral("FormRecord"));
  setWindowTitle(QStringLiteral("记录"));

  Edit_File = Named(new QLineEdit(this), "Edit_File");
  Button_File = Named(new QPushButton(QStringLiteral("..."), this), "Button_File");
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(new QLabel(QStringLiteral("文件:"), this));
  fileRow->addWidget(Edit_File, 1);
  fileRow->addWidget(Button_File);

  auto* interval = new QGroupBox(QStringLiteral("间隔"), this);
  Radio_EveryRefresh =
      Named(new QRadioButton(QStringLiteral("每次刷新"), interval), "Radio_EveryRefresh");
  Radio_EveryMs = Named(new QRadioButton(QStringLiteral("每"), interval), "Radio_EveryMs");
  SpinBox_Ms = Named(new QSpinBox(interval), "SpinBox_Ms");
  SpinBox_Ms->setRange(10, 24 * 3600 * 1000);
  SpinBox_Ms->setValue(1000);
  SpinBox_Ms->setSuffix(QStringLiteral(" ms"));
  Radio_EveryRefresh->setChecked(true);
  auto* intervalLay = new QGridLayout(interval);
  intervalLay->addWidget(Radio_EveryRefresh, 0, 0, 1, 2);
  intervalLay->addWidget(Radio_EveryMs, 1, 0);
  intervalLay->addWidget(SpinBox_Ms, 1, 1);

  auto* rows = new QGroupBox(QStringLiteral("行"), this);
  Radio_AllRows = Named(new QRadioButton(QStringLiteral("全部"), rows), "Radio_AllRows");
  Radio_SelectedRows =
      Named(new QRadioButton(QStringLiteral("选中的行"), rows), "Radio_SelectedRows");
  Radio_AllRows->setChecked(true);
  auto* rowsLay = new QVBoxLayout(rows);
  rowsLay->addWidget(Radio_AllRows);
  rowsLay->addWidget(Radio_SelectedRows);

  Button_Start = Named(new QPushButton(QStringLiteral("开始"), this), "Button_Start");
  Button_Stop = Named(new QPushButton(QStringLiteral("停止"), this), "Button_Stop");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button_Start);
  buttons->addWidget(Button_Stop);

  auto* lay = new QVBoxLayout(this);
  lay->addLayout(fileRow);
  lay->addWidget(interval);
  lay->addWidget(rows);
  lay->addLayout(buttons);

  RecordFile1 = Named(new QFileDialog(this), "RecordFile1");
  RecordFile1->setWindowTitle(QStringLiteral("记录到文件"));
  RecordFile1->setNameFilter(QStringLiteral("CSV文件 (*.csv)"));
  RecordFile1->setDefaultSuffix(QStringLiteral("csv"));
  RecordFile1->setAcceptMode(QFileDialog::AcceptSave);
  // A recording appends to a file that is there: no question about replacing it.
  RecordFile1->setOption(QFileDialog::DontConfirmOverwrite);

  connect(Button_File, &QPushButton::clicked, this, &TFormRecord::ChooseFile);
  connect(Button_Start, &QPushButton::clicked, this, &TFormRecord::StartClick);
  connect(Button_Stop, &QPushButton::clicked, this, [this] { stop_(); });
  ShowRecording(false);
}

RecordSettings TFormRecord::Settings() const {
  RecordSettings s;
  s.Path = Edit_File->text().trimmed();
  s.IntervalMs = Radio_EveryMs->isChecked() ? SpinBox_Ms->value() : 0;
  s.SelectedOnly = Radio_SelectedRows->isChecked();
  return s;
}

void TFormRecord::ShowRecording(bool recording) {
  for (QWidget* w : std::initializer_list<QWidget*>{Edit_File, Button_File, Radio_EveryRefresh,
                                                   Radio_EveryMs, SpinBox_Ms, Radio_AllRows,
                                                   Radio_SelectedRows, Button_Start})
    w->setEnabled(!recording);
  Button_Stop->setEnabled(recording);
}

void TFormRecord::ChooseFile() {
  if (!Edit_File->text().isEmpty()) RecordFile1->selectFile(Edit_File->text());
  const QString path = TFormView::RunFileDialog()(RecordFile1);
  if (!path.isEmpty()) Edit_File->setText(path);
}

void TFormRecord::StartClick() {
  const RecordSettings s = Settings();
  if (s.Path.isEmpty()) {
    ShowWarning(QStringLiteral("请选择记录文件!"), this);
    return;
  }
  start_(s);
}

}  // namespace vx
