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

// start_ and stop_ are the caller's: the dialog never starts or stops a recording itself, it only
// calls them from the buttons.
TFormRecord::TFormRecord(QWidget* parent, std::function<bool(const RecordSettings&)> start,
                         std::function<void()> stop)
    : QDialog(parent), start_(std::move(start)), stop_(std::move(stop)) {
  setObjectName(QStringLiteral("FormRecord"));
  setWindowTitle(tr("记录"));

  Edit_File = Named(new QLineEdit(this), "Edit_File");
  Button_File = Named(new QPushButton(QStringLiteral("..."), this), "Button_File");
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(new QLabel(tr("文件:"), this));
  fileRow->addWidget(Edit_File, 1);
  fileRow->addWidget(Button_File);

  auto* interval = new QGroupBox(tr("间隔"), this);
  Radio_EveryRefresh =
      Named(new QRadioButton(tr("每次刷新"), interval), "Radio_EveryRefresh");
  Radio_EveryMs = Named(new QRadioButton(tr("每"), interval), "Radio_EveryMs");
  SpinBox_Ms = Named(new QSpinBox(interval), "SpinBox_Ms");
  // From 10 ms up to one day (86 400 000 ms), which still fits the spin box's int.
  SpinBox_Ms->setRange(10, 24 * 3600 * 1000);
  SpinBox_Ms->setValue(1000);
  SpinBox_Ms->setSuffix(QStringLiteral(" ms"));
  // The checked defaults match RecordSettings' defaults: every refresh (IntervalMs 0), all rows
  // and no rotation.
  Radio_EveryRefresh->setChecked(true);
  auto* intervalLay = new QGridLayout(interval);
  intervalLay->addWidget(Radio_EveryRefresh, 0, 0, 1, 2);
  intervalLay->addWidget(Radio_EveryMs, 1, 0);
  intervalLay->addWidget(SpinBox_Ms, 1, 1);

  auto* rows = new QGroupBox(tr("行"), this);
  Radio_AllRows = Named(new QRadioButton(tr("全部"), rows), "Radio_AllRows");
  Radio_SelectedRows =
      Named(new QRadioButton(tr("选中的行"), rows), "Radio_SelectedRows");
  Radio_AllRows->setChecked(true);
  auto* rowsLay = new QVBoxLayout(rows);
  rowsLay->addWidget(Radio_AllRows);
  rowsLay->addWidget(Radio_SelectedRows);

  auto* rotation = Named(new QGroupBox(tr("轮换"), this), "Group_Rotation");
  Radio_RotateNone =
      Named(new QRadioButton(tr("不轮换"), rotation), "Radio_RotateNone");
  Radio_RotateSize =
      Named(new QRadioButton(tr("按大小"), rotation), "Radio_RotateSize");
  SpinBox_RotateMB = Named(new QSpinBox(rotation), "SpinBox_RotateMB");
  SpinBox_RotateMB->setRange(1, 10000);
  // Taken from RecordSettings so the dialog's starting size (10 MB) and the struct's default
  // cannot drift apart.
  SpinBox_RotateMB->setValue(RecordSettings{}.RotateMB);
  SpinBox_RotateMB->setSuffix(QStringLiteral(" MB"));
  Radio_RotateDay = Named(new QRadioButton(tr("按日期"), rotation), "Radio_RotateDay");
  Radio_RotateNone->setChecked(true);
  // The naming is told where it is chosen; the guide says the same.
  rotation->setToolTip(tr("按大小：所选文件再写入一次采样就会超过设定大小（1 MB = 1048576 字节）时，先把它改名为"
      "“名称-年月日-时分秒.csv”（轮换的时刻，如 plant-20260304-081500.csv；已有同名文件时再加 "
      "-1、-2…），"
      "再从所选文件重新开始。\n"
      "按日期：每次采样写入“名称-年-月-日.csv”（采样的日期，如 "
      "plant-2026-03-04.csv），日期变了就换文件。\n"
      "每个新文件都以表头行开始；已有的文件只会被追加，不会被覆盖；一次采样的记录总在同一个文件中"
      "。"));
  auto* rotationLay = new QGridLayout(rotation);
  rotationLay->addWidget(Radio_RotateNone, 0, 0, 1, 2);
  rotationLay->addWidget(Radio_RotateSize, 1, 0);
  rotationLay->addWidget(SpinBox_RotateMB, 1, 1);
  rotationLay->addWidget(Radio_RotateDay, 2, 0, 1, 2);

  Button_Start = Named(new QPushButton(tr("开始"), this), "Button_Start");
  Button_Stop = Named(new QPushButton(tr("停止"), this), "Button_Stop");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button_Start);
  buttons->addWidget(Button_Stop);

  auto* lay = new QVBoxLayout(this);
  lay->addLayout(fileRow);
  lay->addWidget(interval);
  lay->addWidget(rows);
  lay->addWidget(rotation);
  lay->addLayout(buttons);

  RecordFile1 = Named(new QFileDialog(this), "RecordFile1");
  RecordFile1->setWindowTitle(tr("记录到文件"));
  RecordFile1->setNameFilter(tr("CSV文件 (*.csv)"));
  RecordFile1->setDefaultSuffix(QStringLiteral("csv"));
  RecordFile1->setAcceptMode(QFileDialog::AcceptSave);
  // A recording appends to a file that is there: no question about replacing it.
  RecordFile1->setOption(QFileDialog::DontConfirmOverwrite);

  connect(Button_File, &QPushButton::clicked, this, &TFormRecord::ChooseFile);
  connect(Button_Start, &QPushButton::clicked, this, &TFormRecord::StartClick);
  // Stop is called without checking that a recording runs; the button is enabled only while
  // ShowRecording(true) holds.
  connect(Button_Stop, &QPushButton::clicked, this, [this] { stop_(); });
  // Starts in the idle state: the settings are editable and only Start is enabled.
  ShowRecording(false);
}

RecordSettings TFormRecord::Settings() const {
  RecordSettings s;
  s.Path = Edit_File->text().trimmed();
  // Only "每" keeps the spin box's milliseconds, e.g. 250; "每次刷新" gives 0, which means every
  // refresh.
  s.IntervalMs = Radio_EveryMs->isChecked() ? SpinBox_Ms->value() : 0;
  s.SelectedOnly = Radio_SelectedRows->isChecked();
  // With no rotation radio matched, the result falls back to None.
  s.Rotation = Radio_RotateSize->isChecked()  ? TRecordRotation::BySize
               : Radio_RotateDay->isChecked() ? TRecordRotation::ByDay
                                              : TRecordRotation::None;
  // Read whatever rotation is chosen; DecideRotation looks at RotateMB only for BySize.
  s.RotateMB = SpinBox_RotateMB->value();
  return s;
}

void TFormRecord::ShowRecording(bool recording) {
  // Every widget that shapes the settings is disabled, Start included, while a recording runs, so
  // Settings() cannot change under it.
  for (QWidget* w : std::initializer_list<QWidget*>{
           Edit_File, Button_File, Radio_EveryRefresh, Radio_EveryMs, SpinBox_Ms, Radio_AllRows,
           Radio_SelectedRows, Radio_RotateNone, Radio_RotateSize, SpinBox_RotateMB,
           Radio_RotateDay, Button_Start})
    w->setEnabled(!recording);
  Button_Stop->setEnabled(recording);
}

void TFormRecord::ChooseFile() {
  // Preselects the typed path, so the dialog opens at the current file.
  if (!Edit_File->text().isEmpty()) RecordFile1->selectFile(Edit_File->text());
  // An empty path means the dialog was cancelled, and the typed text is then kept.
  const QString path = TFormView::RunFileDialog()(RecordFile1);
  if (!path.isEmpty()) Edit_File->setText(path);
}

void TFormRecord::StartClick() {
  const RecordSettings s = Settings();
  // The path is trimmed first, so a path of blanks counts as empty and start_ is never called with
  // it.
  if (s.Path.isEmpty()) {
    ShowWarning(tr("请选择记录文件!"), this);
    return;
  }
  // The returned bool is not used here: the dialog switches to the recording state only when the
  // owner calls ShowRecording.
  start_(s);
}

}  // namespace vx
