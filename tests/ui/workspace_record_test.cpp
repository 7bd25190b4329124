// Recording a workspace window's rows to CSV, through a window whose rows a simulated slave answers
// on a pseudo terminal (the port made by AddPort, as the port dialog makes it), driven through
// "记录..." and its dialog as a user would: samples appended and read back, the caption's mark,
// stop, a second recording appended to the first, a folder that vanished reported, and the
// rotation by size and by day; the rotation's decision and names as a table beside them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "csv_fields.h"
#include "dialogs_support.h"
#include "registry/port_registry.h"
#include "sim/pty_slave.h"
#include "slave_window.h"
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

  // "记录..." in "文件", the file picked through the file dialog, the interval (0: every refresh),
  // the rows and the rotation set, then "开始".
  void StartThroughDialog(const QString& path, int everyMs, bool selectedOnly,
                          TRecordRotation rotation = TRecordRotation::None, int rotateMB = 1) {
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
    test::Part<QRadioButton>(d, rotation == TRecordRotation::BySize  ? "Radio_RotateSize"
                                : rotation == TRecordRotation::ByDay ? "Radio_RotateDay"
                                                                     : "Radio_RotateNone")
        ->setChecked(true);
    test::Part<QSpinBox>(d, "SpinBox_RotateMB")->setValue(rotateMB);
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

  // The records of these files counted per sample (their common time stamp).
  static QMap<QString, int> Samples(const QStringList& paths) {
    QMap<QString, int> n;
    for (const QString& path : paths)
      for (const QString& line : FileLines(path)) {
        const QStringList f = CsvFields(line);
        if (f.size() == 9 && f[0] != "time") ++n[f[0]];
      }
    return n;
  }

  // The folder's files named as a size rotation names a file it moved aside, by name.
  QStringList RotatedFiles() const {
    QStringList out;
    const QRegularExpression name("^plant-\\d{8}-\\d{6}(-\\d+)?\\.csv$");
    for (const QString& f : QDir(dir_.path()).entryList(QDir::Files, QDir::Name))
      if (name.match(f).hasMatch()) out << dir_.filePath(f);
    return out;
  }

  QString chosen_;
  QStringList dialogs_;
};

// A file of exactly `size` bytes as an earlier recording left it: the header, then filler.
QByteArray Earlier(qint64 size) {
  QByteArray b = (kHeader + '\n').toUtf8();
  b += QByteArray(size - b.size() - 1, '#') + '\n';
  return b;
}

bool Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(RecordRotation, DecidesTheFileOfEachSample) {
  using R = TRecordRotation;
  constexpr qint64 kMiB = 1024 * 1024;
  const QDate d1(2026, 3, 4), d2(2026, 3, 5);
  const QString base = "/data/plant.csv", day1 = "/data/plant-2026-03-04.csv",
                day2 = "/data/plant-2026-03-05.csv";
  struct Case {
    const char* what;
    R rotation;
    qint64 size, bytes;  // of the chosen file now, of this sample's records (limit: 2 MiB)
    QDate last, now;
    TRotationStep step;
  };
  const Case cases[] = {
      {"none: any size, any day", R::None, 9 * kMiB, 100, d1, d2, {base, false}},
      {"size: under", R::BySize, 2 * kMiB - 200, 100, d1, d1, {base, false}},
      {"size: at the limit", R::BySize, 2 * kMiB - 100, 100, d1, d1, {base, false}},
      {"size: one byte over", R::BySize, 2 * kMiB - 99, 100, d1, d1, {base, true}},
      {"size: empty file, large sample", R::BySize, 0, 3 * kMiB, d1, d1, {base, false}},
      {"size: a new day is no reason", R::BySize, 10, 100, d1, d2, {base, false}},
      {"day: first sample", R::ByDay, 0, 100, QDate(), d1, {day1, false}},
      {"day: same day, any size", R::ByDay, 9 * kMiB, 100, d1, d1, {day1, false}},
      {"day: next day", R::ByDay, 0, 100, d1, d2, {day2, true}},
  };
  for (const Case& c : cases) {
    RecordSettings s;
    s.Path = base;
    s.Rotation = c.rotation;
    s.RotateMB = 2;
    EXPECT_EQ(DecideRotation(s, c.size, c.bytes, c.last, c.now), c.step) << c.what;
  }
}

TEST(RecordRotation, NamesTheDayAndTheMovedFileBesideTheChosenOne) {
  const QDate day(2026, 3, 4);
  EXPECT_EQ(DayFilePath("/d/plant.csv", day), "/d/plant-2026-03-04.csv");
  EXPECT_EQ(DayFilePath("/d.x/plant", day), "/d.x/plant-2026-03-04");
  EXPECT_EQ(DayFilePath("/d/a.b.csv", day), "/d/a.b-2026-03-04.csv");
  EXPECT_EQ(DayFilePath("/d/.csv", day), "/d/.csv-2026-03-04");

  const QDateTime at(day, QTime(8, 15, 0, 999));
  QStringList there;
  auto exists = [&](const QString& p) { return there.contains(p); };
  EXPECT_EQ(RotatedFilePath("/d/plant.csv", at, exists), "/d/plant-20260304-081500.csv");
  there << "/d/plant-20260304-081500.csv"
        << "/d/plant-20260304-081500-1.csv";
  EXPECT_EQ(RotatedFilePath("/d/plant.csv", at, exists), "/d/plant-20260304-081500-2.csv");
}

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

TEST_F(WindowRecord, BySizeTheFullFileIsMovedAsideAndNoSampleIsLost) {
  slave_.Data(1).SetHolding(10, 1234);
  slave_.Data(1).SetHolding(12, 42);
  TFormView* v = Show({SlaveReg(10), SlaveReg(12)});
  ASSERT_TRUE(Painted(0, "1234") && Painted(1, "42"));
  const QString path = dir_.filePath("plant.csv");
  constexpr qint64 kLimit = 1024 * 1024;

  // A file a few samples short of 1 MB: the rotation comes while recording.
  const QByteArray earlier = Earlier(kLimit - 600);
  ASSERT_TRUE(Write(path, earlier));
  StartThroughDialog(path, 20, false, TRecordRotation::BySize, 1);
  ASSERT_TRUE(v->Recording());
  ASSERT_TRUE(WaitFor([&] { return RotatedFiles().size() == 1 && Records(path, "1234") >= 3; }));
  StopThroughDialog();
  const QString moved = RotatedFiles().value(0);
  const QByteArray old = Read(moved);
  EXPECT_TRUE(old.startsWith(earlier));
  EXPECT_LE(old.size(), kLimit);
  EXPECT_GT(old.size(), earlier.size()) << "the samples before the rotation went to the old file";
  const QStringList fresh = FileLines(path);
  ASSERT_FALSE(fresh.isEmpty());
  EXPECT_EQ(fresh[0], kHeader);
  EXPECT_EQ(fresh.count(kHeader), 1);

  // Every sample whole in one file or the other, the old file's before the new one's.
  const QMap<QString, int> samples = Samples({moved, path});
  int records = 0;
  for (auto it = samples.begin(); it != samples.end(); ++it) {
    EXPECT_EQ(it.value(), 2) << it.key().toStdString();
    records += it.value();
  }
  EXPECT_EQ(records, samples.size() * 2);
  EXPECT_EQ(records, Samples({moved}).size() * 2 + (fresh.size() - 1));
  EXPECT_LT(Samples({moved}).lastKey(), Samples({path}).firstKey());

  // A file at the limit moves aside at the first sample, beside the first moved file, and the
  // sample that moved it opens the new file.
  const QByteArray full = Earlier(kLimit);
  ASSERT_TRUE(Write(path, full));
  StartThroughDialog(path, 60000, false, TRecordRotation::BySize, 1);
  ASSERT_TRUE(v->Recording());
  QDialog* d = test::Part<QDialog>(v, "FormRecord");
  for (const char* fixed : {"Radio_RotateNone", "Radio_RotateSize", "Radio_RotateDay"})
    EXPECT_FALSE(test::Part<QRadioButton>(d, fixed)->isEnabled()) << fixed;
  EXPECT_FALSE(test::Part<QSpinBox>(d, "SpinBox_RotateMB")->isEnabled());
  const QStringList both = RotatedFiles();
  ASSERT_EQ(both.size(), 2) << both.join(' ').toStdString();
  EXPECT_EQ(Read(moved), old);
  EXPECT_EQ(Read(both[0] == moved ? both[1] : both[0]), full);
  const QStringList first = FileLines(path);
  ASSERT_EQ(first.size(), 3) << Read(path).toStdString();
  EXPECT_EQ(first[0], kHeader);
  EXPECT_EQ(CsvFields(first[1]).value(6), "1234");
  EXPECT_EQ(CsvFields(first[2]).value(6), "42");
  StopThroughDialog();
  EXPECT_TRUE(messages_.shown.empty()) << messages_.Last().toStdString();
}

TEST_F(WindowRecord, ByDayEachDateHasItsOwnFile) {
  // The program's clock set to noon of a known day, running on; a step of one day moves it to the
  // next date while the recording runs.
  auto shift = std::make_shared<double>(ToDateTime(QDateTime(QDate(2031, 3, 4), QTime(12, 0))) -
                                        ToDateTime(QDateTime::currentDateTime()));
  SetClockForTesting([shift] { return ToDateTime(QDateTime::currentDateTime()) + *shift; });
  slave_.Data(1).SetHolding(10, 1234);
  slave_.Data(1).SetHolding(12, 42);
  TFormView* v = Show({SlaveReg(10), SlaveReg(12)});
  ASSERT_TRUE(Painted(0, "1234") && Painted(1, "42"));
  const QString path = dir_.filePath("plant.csv");
  const QString day1 = dir_.filePath("plant-2031-03-04.csv");
  const QString day2 = dir_.filePath("plant-2031-03-05.csv");

  StartThroughDialog(path, 20, false, TRecordRotation::ByDay);
  ASSERT_TRUE(v->Recording());
  ASSERT_TRUE(WaitFor([&] { return Records(day1, "1234") >= 3; }));
  *shift += 1.0;
  ASSERT_TRUE(WaitFor([&] { return Records(day2, "1234") >= 3; }));
  StopThroughDialog();

  EXPECT_FALSE(QFile::exists(path));
  for (const auto& [file, date] :
       {std::pair{day1, QString("2031-03-04T")}, std::pair{day2, QString("2031-03-05T")}}) {
    const QStringList lines = FileLines(file);
    ASSERT_GE(lines.size(), 7);
    EXPECT_EQ(lines[0], kHeader);
    EXPECT_EQ(lines.count(kHeader), 1);
    for (qsizetype i = 1; i < lines.size(); ++i)
      EXPECT_TRUE(lines[i].startsWith(date))
          << file.toStdString() << ": " << lines[i].toStdString();
  }
  const QMap<QString, int> samples = Samples({day1, day2});
  for (auto it = samples.begin(); it != samples.end(); ++it)
    EXPECT_EQ(it.value(), 2) << it.key().toStdString();
  EXPECT_TRUE(messages_.shown.empty()) << messages_.Last().toStdString();
}

}  // namespace
}  // namespace vx
