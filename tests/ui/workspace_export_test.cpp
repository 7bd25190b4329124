// What a workspace window gives away, through a window whose rows a simulated slave answers on a
// pseudo terminal (the port made by AddPort, as the port dialog makes it): the selected rows on the
// clipboard as the list shows them, the chart as a PNG of the paint box's size, the chart's history
// as CSV read back, and a file that cannot be written reported instead of lost.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "csv_fields.h"
#include "slave_window.h"
#include "dialogs_support.h"
#include "registry/port_registry.h"
#include "registry/row_reader.h"
#include "sim/pty_slave.h"
#include "ui/workspace/chart_export.h"
#include "ui/workspace/form_view.h"
#include "ui/workspace/workspace_context.h"
#include "wait.h"
#include "window_parts.h"

namespace vx {
namespace {

using test::CsvFields;
using test::SlaveReg;
using test::WaitFor;


QByteArray FileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class WindowExport : public test::SlaveWindow {
 protected:
  // The next export goes to `path`; the dialog's name is kept.
  void ExportTo(const QString& path) {
    TFormView::RunFileDialog() = [this, path](QFileDialog* d) {
      dialogs_ << d->objectName();
      return path;
    };
  }

  QStringList dialogs_;
};

TEST_F(WindowExport, CopyPutsTheSelectedRowsOnTheClipboardAsTheListShowsThem) {
  slave_.Data(1).SetHolding(10, 1234);
  slave_.Data(1).SetHolding(11, 5678);
  slave_.Data(1).SetHolding(12, 42);
  TFormView* v = Show({SlaveReg(10, true), SlaveReg(11), SlaveReg(12, true, QStringLiteral("Pump, B"))});
  ASSERT_TRUE(Painted(0, "1234") && Painted(1, "5678") && Painted(2, "42"));

  // The list's context menu has it, and Ctrl+C still closes the window rather than copying.
  EXPECT_TRUE(test::Menu(v, "PopupMenu_Paint")->actions().contains(test::Action(v, "MenuItem_Copy")));
  EXPECT_EQ(test::Action(v, "MenuItem_CloseWindow")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));

  const struct {
    TDispAddr format;
    QString text;
  } cases[] = {
      {daDec, "[00010D]\t1234\n[00012D]\t42\n"},
      {daHex, "[000AH]\t1234\n[000CH]\t42\n"},
      {daNickName, "<          >\t1234\n<Pump, B   >\t42\n"},
  };
  v->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(v));
  for (const auto& c : cases) {
    v->SetDispAddr(c.format);
    ASSERT_TRUE(WaitFor([&] {
      for (const ListItem& it : v->LastLayout().Items)
        if (it.Kind == ListItemKind::Row && it.Row == 2)
          return it.Text.startsWith(c.text.section('\n', 1, 1).section('\t', 0, 0));
      return false;
    }));
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(test::PaintBox(v), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(WaitFor([&] { return QGuiApplication::clipboard()->text() == c.text; }))
        << "format " << c.format << ": " << QGuiApplication::clipboard()->text().toStdString();
  }
  EXPECT_TRUE(v->isVisible());
}

TEST_F(WindowExport, ExportDataWritesTheChartHistoryOldestFirstWithQuotedNames) {
  const QDateTime start = QDateTime::currentDateTime().addMSecs(-1);
  slave_.Data(1).SetHolding(20, 7);
  TFormView* v = Show({SlaveReg(20, false, QStringLiteral("Boiler, \"north\""))});
  v->SetDispAddr(daNickName);
  test::Action(v, "MenuItem_DispModeChartLine")->trigger();
  // Some samples of 7, then some of 9, then the line goes quiet so the history stands still. A
  // sample is a value as it stood until the next answer replaced it, so the first may be the 0 the
  // row held before any answer.
  const auto samples = [&](uint64_t value) {
    const std::optional<TChartRow> row = ReadChartRow(v->RegList(), 0);
    int n = 0;
    for (size_t k = 0; row && k < row->History.size(); ++k)
      n += row->Times[k] != 0 && row->History[k] == value;
    return n;
  };
  ASSERT_TRUE(WaitFor([&] { return samples(7) >= 3; }));
  slave_.Data(1).SetHolding(20, 9);
  ASSERT_TRUE(WaitFor([&] { return samples(9) >= 3; }));
  port_->SetPoll(false);
  ASSERT_TRUE(WaitFor([&] { return !port_->Busy(); }));  // a reply on its way is stored first
  const std::optional<TChartRow> row = ReadChartRow(v->RegList(), 0);
  ASSERT_TRUE(row);
  const QDateTime end = QDateTime::currentDateTime().addMSecs(1);

  const QString path = dir_.filePath("boiler.csv");
  ExportTo(path);
  test::Action(v, "MenuItem_ExportData")->trigger();
  EXPECT_EQ(dialogs_, QStringList{"ExportData1"});
  const QByteArray bytes = FileBytes(path);
  ASSERT_FALSE(bytes.isEmpty());
  EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));  // no byte order mark
  QStringList lines = QString::fromUtf8(bytes).split("\r\n");
  ASSERT_EQ(lines.takeLast(), "");  // the last line is ended too
  EXPECT_EQ(lines.takeFirst(), "时间,\"Boiler, \"\"north\"\"\"");

  // A line per sample taken, oldest first: every 7 before every 9, times in order within the
  // test's run, in local time with milliseconds.
  std::vector<QString> expected;
  for (size_t k = row->History.size(); k-- > 0;)
    if (row->Times[k] != 0) expected.push_back(QString::number(row->History[k]));
  ASSERT_EQ(size_t(lines.size()), expected.size());
  QDateTime last = start;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QStringList f = CsvFields(lines[i]);
    ASSERT_EQ(f.size(), 2) << lines[i].toStdString();
    EXPECT_EQ(f[1], expected[size_t(i)]) << "line " << i;
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$")
                    .match(f[0]).hasMatch())
        << f[0].toStdString();
    const QDateTime t = QDateTime::fromString(f[0], Qt::ISODateWithMs);
    EXPECT_TRUE(t >= last && t <= end) << f[0].toStdString();
    last = t;
  }
  const QString values = [&] {
    QString s;
    for (const QString& e : expected) s += e;
    return s;
  }();
  EXPECT_TRUE(QRegularExpression("^0?7+9+$").match(values).hasMatch()) << values.toStdString();
}

TEST_F(WindowExport, ExportImageIsTheChartAtThePaintBoxSize) {
  slave_.Data(1).SetHolding(30, 500);
  TFormView* v = Show({SlaveReg(30)});
  test::Action(v, "MenuItem_DispModeChartLine")->trigger();
  ASSERT_TRUE(WaitFor([&] { return v->LastChart().Samples > 0; }));
  const QString path = dir_.filePath("chart.png");
  ExportTo(path);
  test::Action(v, "MenuItem_ExportImage")->trigger();
  EXPECT_EQ(dialogs_, QStringList{"ExportImage1"});
  QImage image;
  ASSERT_TRUE(image.load(path, "PNG"));
  EXPECT_EQ(image.size(), test::PaintBox(v)->size());
  // Not an empty page: the axes and the title are drawn in another colour than the background.
  const QRgb background = image.pixel(image.width() - 1, image.height() / 3);
  bool drawn = false;
  for (int y = 0; y < image.height() && !drawn; ++y)
    drawn = image.pixel(10, y) != background;
  EXPECT_TRUE(drawn);
  EXPECT_TRUE(messages_.shown.empty()) << messages_.Last().toStdString();
}

TEST_F(WindowExport, AFileThatCannotBeWrittenIsReported) {
  TFormView* v = Show({SlaveReg(40)});
  test::Action(v, "MenuItem_DispModeChartLine")->trigger();
  const QString path = dir_.filePath("gone/out.file");  // a folder that is not there
  for (const char* action : {"MenuItem_ExportImage", "MenuItem_ExportData"}) {
    messages_.Clear();
    ExportTo(path);
    test::Action(v, action)->trigger();
    ASSERT_EQ(messages_.shown.size(), 1u) << action;
    EXPECT_TRUE(messages_.Last().startsWith("文件保存失败!" + path)) << action;
    EXPECT_EQ(messages_.shown[0].icon, MsgIcon::Error) << action;
    EXPECT_FALSE(QFile::exists(path)) << action;
  }
}

// Pure pieces: the quoting a spreadsheet needs, and a painted row split into its two cells.
TEST(ExportText, CsvFieldsAndTabLines) {
  const struct {
    QString in, out;
  } fields[] = {{"plain", "plain"},
                {"a,b", "\"a,b\""},
                {"say \"hi\"", "\"say \"\"hi\"\"\""},
                {"two\nlines", "\"two\nlines\""},
                {" padded ", "\" padded \""},
                {"", ""},
                {"温度", "温度"}};
  for (const auto& c : fields) EXPECT_EQ(CsvField(c.in), c.out) << c.in.toStdString();

  const struct {
    QString text;
    int addr;
    QString line;
  } rows[] = {{"[00010D]*  1234", 8, "[00010D]\t1234"},
              {"[00010D]   -5", 8, "[00010D]\t-5"},
              {"<Pump      >R Running", 12, "<Pump      >\tR Running"},
              {"[000AH]读取失败", 7, "[000AH]\t读取失败"}};
  for (const auto& c : rows) EXPECT_EQ(TabLine(c.text, c.addr), c.line) << c.text.toStdString();
}

}  // namespace
}  // namespace vx
