// Recording a workspace window's rows to CSV, through a window whose rows a simulated slave answers
// on a pseudo terminal (the port made by AddPort, as the port dialog makes it), driven through
// "记录..." and its dialog as a user would: samples appended and read back, the caption's mark,
// stop, a second recording appended to the first, and a folder that vanished reported.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "csv_fields.h"
#include "slave_window.h"
#include "dialogs_support.h"
#include "registry/port_registry.h"
#include "sim/pty_slave.h"
#include "ui/workspace/form_view.h"
#include "ui/workspace/workspace_context.h"
#include "wait.h"
#include "window_parts.h"

namespace vx {
namespace {

using test::CsvFields;
using test::SlaveReg;
using test::WaitFor;

const QString kHeader = "time,port,id,fc,address,nickname,value,raw,status";
const QString kMark = "Veltrapax [记录中]";


// The file's lines, without the empty one after the last line feed.
QStringList FileLines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

class WindowRecord : public test::SlaveWindow {
 protected:
  void SetUp() override {
    SlaveWindow::SetUp();
    TFormView::RunFileDialog() = [this](QFileDialog* d) {
      dialogs_ << d->objectName();
      return chosen_;
    };
  }

  // "记录..." in "文件", the file picked through the file dialog, the interval (0: every refresh)
  // and the rows set, then "开始".
  void StartThroughDialog(const QString& path, int everyMs, bool selectedOnly) {
    TFormView* v = view_.get();
    ASSERT_TRUE(test::Menu(v, "MenuItem_File")->actions().contains(test::Action(v, "MenuItem_Record")));
    test::Action(v, "MenuItem_Record")->trigger();
    QDialog* d = test::Part<QDialog>(v, "FormRecord");
    ASSERT_TRUE(d && d->isVisible());
    chosen_ = path;
    test::Part<QPushButton>(d, "Button_File")->click();
    EXPECT_EQ(test::Part<QLineEdit>(d, "Edit_File")->text(), path);
    test::Part<QRadioButton>(d, everyMs ? "Radio_EveryMs" : "Radio_EveryRefresh")->setChecked(true);
    if (everyMs) test::Part<QSpinBox>(d, "SpinBox_Ms")->setValue(everyMs);
    test::Part<QRadioButton>(d, selectedOnly ? "Radio_SelectedRows" : "Radio_AllRows")
        ->setChecked(true);
    test::Part<QPushButton>(d, "Button_Start")->click();
  }
  void StopThroughDialog() {
    test::Part<QPushButton>(test::Part<QDialog>(view_.get(), "FormRecord"), "Button_Stop")->click();
  }

  // The records of the file whose value is `value`.
  static int Records(const QString& path, const QString& value) {
    int n = 0;
    for (const QString& line : FileLines(path)) n += CsvFields(line).value(6) == value;
    return n;
  }

  QString chosen_;
  QStringList dialogs_;
};

TEST_F(WindowRecord, SamplesAreAppendedAsCsvRecordsUntilStopped) {
  slave_.Data(1).SetHolding(10, 1234);
  slave_.Data(1).SetHolding(11, 0xBEEF);
  slave_.Data(1).SetHolding(12, 42);
  TFormView* v = Show({SlaveReg(10, true, QStringLiteral("Pump, \"A\"")), SlaveReg(11), SlaveReg(12, true)});
  ASSERT_TRUE(Painted(0, "1234") && Painted(2, "42"));
  const QString path = dir_.filePath("plant.csv");

  // Every refresh, the selected rows: several samples of both, then a change seen in the file.
  StartThroughDialog(path, 0, true);
  EXPECT_EQ(dialogs_, QStringList{"RecordFile1"});
  EXPECT_TRUE(v->Recording());
  EXPECT_EQ(v->windowTitle(), kMark);
  ASSERT_TRUE(WaitFor([&] { return Records(path, "1234") >= 3 && Records(path, "42") >= 3; }));
  slave_.Data(1).SetHolding(12, 43);
  ASSERT_TRUE(WaitFor([&] { return Records(path, "43") >= 2; }));
  StopThroughDialog();
  EXPECT_FALSE(v->Recording());
  EXPECT_EQ(v->windowTitle(), "Veltrapax");

  // Nothing after the stop: the list shows the next value, the file does not.
  const QStringList first = FileLines(path);
  slave_.Data(1).SetHolding(10, 777);
  ASSERT_TRUE(Painted(0, "777"));
  EXPECT_EQ(FileLines(path), first);

  ASSERT_FALSE(first.isEmpty());
  EXPECT_EQ(first[0], kHeader);
  const QDateTime earliest = QDateTime::currentDateTime().addSecs(-600);
  for (qsizetype i = 1; i < first.size(); ++i) {
    const QStringList f = CsvFields(first[i]);
    ASSERT_EQ(f.size(), 9) << first[i].toStdString();
    EXPECT_GE(QDateTime::fromString(f[0], Qt::ISODateWithMs), earliest) << f[0].toStdString();
    EXPECT_EQ(f[1], slave_.DeviceName());
    EXPECT_EQ(f.mid(2, 2), QStringList({"1", "3"}));
    EXPECT_EQ(f[8], "ok") << first[i].toStdString();
    if (f[4] == "10")
      EXPECT_EQ(f.mid(5, 3), QStringList({"Pump, \"A\"", "1234", "04D2"}));
    else if (f[4] == "12")
      EXPECT_TRUE(f.mid(5, 3) == QStringList({"", "42", "002A"}) ||
                  f.mid(5, 3) == QStringList({"", "43", "002B"}))
          << first[i].toStdString();
    else
      ADD_FAILURE() << "a row not selected was recorded: " << first[i].toStdString();
  }

  // A second recording, every 100 ms of all rows, appends to the same file with no second header.
  StartThroughDialog(path, 100, false);
  EXPECT_EQ(v->windowTitle(), kMark);
  ASSERT_TRUE(WaitFor([&] { return Records(path, "777") >= 2 && Records(path, "48879") >= 2; }));
  StopThroughDialog();
  const QStringList all = FileLines(path);
  EXPECT_EQ(all.mid(0, first.size()), first);
  EXPECT_EQ(all.count(kHeader), 1);
  EXPECT_TRUE(messages_.shown.empty()) << messages_.Last().toStdString();
}

TEST_F(WindowRecord, AFolderThatVanishesStopsTheRecordingWithAMessage) {
  slave_.Data(1).SetHolding(20, 5);
  TFormView* v = Show({SlaveReg(20)});
  ASSERT_TRUE(Painted(0, "5"));

  // A folder that is not there is told at the start, and nothing records.
  const QString missing = dir_.filePath("none/rec.csv");
  StartThroughDialog(missing, 0, false);
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_TRUE(messages_.Last().startsWith("记录失败，已停止记录!" + missing)) << messages_.Last().toStdString();
  EXPECT_FALSE(v->Recording());
  EXPECT_EQ(v->windowTitle(), "Veltrapax");

  // A folder that goes away while recording stops it at the next sample.
  messages_.Clear();
  ASSERT_TRUE(QDir(dir_.path()).mkdir("day"));
  const QString path = dir_.filePath("day/rec.csv");
  StartThroughDialog(path, 0, false);
  ASSERT_TRUE(WaitFor([&] { return Records(path, "5") >= 1; }));
  ASSERT_TRUE(QDir(dir_.filePath("day")).removeRecursively());
  ASSERT_TRUE(WaitFor([&] { return !messages_.shown.empty(); }));
  EXPECT_TRUE(messages_.Last().startsWith("记录失败，已停止记录!" + path)) << messages_.Last().toStdString();
  EXPECT_EQ(messages_.shown[0].icon, MsgIcon::Error);
  EXPECT_FALSE(v->Recording());
  EXPECT_EQ(v->windowTitle(), "Veltrapax");
  EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
}  // namespace vx
