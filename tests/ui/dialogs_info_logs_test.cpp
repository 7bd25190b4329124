// The statistics window (counter table, the notice without ports, the reset by double click) and
// the log window (live lines capped like their list, caught up when shown again, the count of
// dropped lines, following a list that drops from its front, copy, clear, save under the proposed
// name, a failed save), with ports on scripted lines and file dialogs and message boxes replaced.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "base/clock.h"
#include "base/user_message.h"
#include "engine/frame_codec.h"
#include "fake_lines.h"
#include "registry/port_registry.h"
#include "sim/pty_slave.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/dialogs/form_info.h"
#include "ui/dialogs/form_logs.h"
#include "ui/dialogs/log_view.h"
#include "wait.h"

namespace vx {
namespace {

using test::WithCrc;


TMBm* AddTestPort(const QString& name) {
  return Ports()[static_cast<size_t>(AddPort(name, 9600, 8, 0, 1, "", mtRTU, 0, 1000, 50, 10))];
}

// Sends `frames` requests of 8 bytes and takes in `replies` good replies of 7 bytes, as the cycle
// would on the line.
void Traffic(TMBm* m, int frames, int replies) {
  const QByteArray request = WithCrc(QByteArray::fromHex("010300000001"));
  const QByteArray reply = WithCrc(QByteArray::fromHex("010302002a"));
  for (int i = 0; i < frames; ++i)
    m->SendFrame(reinterpret_cast<const uint8_t*>(request.data()), request.size());
  for (int i = 0; i < replies; ++i) {
    m->InjectReceived(reinterpret_cast<const uint8_t*>(reply.data()), reply.size());
    m->DealFrame();
  }
}

class ToolWindowTest : public ::testing::Test {
 protected:
  ToolWindowTest() {
    SetMessageHandler([this](const UserMessage& m) {
      messages_.push_back(m);
      return MsgAnswer::Ok;
    });
  }
  ~ToolWindowTest() override { ClearPorts(); }

  test::FakeLines lines_;
  std::vector<UserMessage> messages_;
};

// ---- Statistics ----------------------------------------------------------------------------

using Statistics = ToolWindowTest;

TEST_F(Statistics, TwoPortsGiveTheirRowsAndTheHintAfterAnEmptyRow) {
  Traffic(AddTestPort("ttyS0"), 3, 2);
  AddTestPort("ttyUSB12");
  const int h = 14, w = 7;
  const std::vector<InfoText> expected = {
      {0, 0, "端口"},
      {70, 0, "发送帧"},
      {154, 0, "发送字节"},
      {238, 0, "接受帧"},
      {322, 0, "接受字节"},
      {0, h, "ttyS0    "},
      {70, h, "3          "},
      {154, h, "24         "},
      {238, h, "2          "},
      {322, h, "14         "},
      {0, 2 * h, "ttyUSB12 "},
      {70, 2 * h, "0          "},
      {154, 2 * h, "0          "},
      {238, 2 * h, "0          "},
      {322, 2 * h, "0          "},
      {0, 4 * h, "双击界面将统计信息清零"},
  };
  // The port counters come first, as they always were; the slaves' rows follow below.
  const std::vector<InfoText> t = LayoutInfo(Ports(), h, w);
  ASSERT_GE(t.size(), expected.size());
  EXPECT_EQ(std::vector<InfoText>(t.begin(), t.begin() + qsizetype(expected.size())), expected);
  for (const InfoText& text : std::vector<InfoText>(t.begin() + qsizetype(expected.size()), t.end()))
    EXPECT_GE(text.Y, 6 * h) << text.Text.toStdString();
}

// Below the port counters and the reset hint, after an empty row: a header and one row per slave
// of every port (requests, answers, timeouts, checksum errors, exceptions, response times), then
// the port's hints; a double click resets them with the port counters.
TEST_F(Statistics, PerSlaveRowsAndHintsFollowThePortCounters) {
  TMBm* a = AddTestPort("ttyS0");
  TMBm* b = AddTestPort("ttyS1");
  Traffic(a, 1, 1);  // slave 1: asked once, answered
  // Slave 2 of ttyS1: asked twice, no answer, then answered with an exception.
  const QByteArray ask2 = WithCrc(QByteArray::fromHex("020300000001"));
  for (int i = 0; i < 2; ++i) {
    b->SendFrame(reinterpret_cast<const uint8_t*>(ask2.data()), int(ask2.size()));
    b->RxTimeOutTick();
  }
  b->SendFrame(reinterpret_cast<const uint8_t*>(ask2.data()), int(ask2.size()));
  const QByteArray exception = WithCrc(QByteArray::fromHex("028302"));
  b->InjectReceived(reinterpret_cast<const uint8_t*>(exception.data()), int(exception.size()));
  b->DealFrame();
  // Three blocks of noise in reply to requests give ttyS1 its hint.
  for (int i = 0; i < 3; ++i) {
    b->SendFrame(reinterpret_cast<const uint8_t*>(ask2.data()), int(ask2.size()));
    const QByteArray noise = QByteArray::fromHex("55AA1337");
    b->InjectReceived(reinterpret_cast<const uint8_t*>(noise.data()), int(noise.size()));
    b->DealFrame();
  }
  const int h = 14, w = 7;
  const std::vector<InfoText> t = LayoutInfo(Ports(), h, w);
  const auto at = [&](int x, int y) {
    for (const InfoText& text : t)
      if (text.X == x && text.Y == y) return text.Text.trimmed();
    return QString("(none)");
  };
  EXPECT_EQ(at(0, 5 * h), "(none)");  // the empty row
  const int cols[] = {0, 10 * w, 16 * w, 24 * w, 32 * w, 40 * w, 48 * w, 56 * w};
  const QStringList header = {"端口", "从站", "请求", "应答", "超时", "校验错", "异常",
                              "响应ms 最小/平均/最大"};
  for (int c = 0; c < 8; ++c) EXPECT_EQ(at(cols[c], 6 * h), header[c]);
  const QStringList one = {"ttyS0", "1", "1", "1", "0", "0", "0"};
  const QStringList two = {"ttyS1", "2", "6", "1", "2", "3", "1"};
  for (int c = 0; c < 7; ++c) {
    EXPECT_EQ(at(cols[c], 7 * h), one[c]) << c;
    EXPECT_EQ(at(cols[c], 8 * h), two[c]) << c;
  }
  EXPECT_TRUE(at(cols[7], 7 * h).contains(QRegularExpression("^\\d+/\\d+/\\d+$")));
  EXPECT_EQ(at(cols[7], 8 * h).count('/'), 2);
  EXPECT_TRUE(at(0, 9 * h).startsWith("[ttyS1] 提示：可能波特率、校验位或协议不匹配"))
      << at(0, 9 * h).toStdString();

  TFormInfo info;
  info.show();
  ASSERT_TRUE(test::WaitFor([&] { return info.LastTexts().size() == t.size(); }));
  QTest::mouseDClick(&info, Qt::LeftButton);
  EXPECT_TRUE(a->Watch().Slaves().empty());
  EXPECT_TRUE(b->Watch().Slaves().empty());
  EXPECT_TRUE(b->Watch().Hints().empty());
  // Back to the port counters alone.
  EXPECT_TRUE(test::WaitFor([&] { return info.LastTexts().size() == 16; }));
}

// A port whose line settings acted says how often: requests sent again, echoes removed.
TEST_F(Statistics, RetriesAndRemovedEchoesShowUnderTheSlaveRows) {
  sim::PtySlave slave(mtRTU);
  ASSERT_FALSE(slave.Open()) << slave.ErrorString().toStdString();
  slave.Faults().echo = true;
  slave.Faults().drop_every = 2;
  LineExtras extras;
  extras.echo = EchoMode::On;
  extras.retries = 1;
  const int32_t i = AddPort(slave.DeviceName(), 9600, 8, 0, 1, "", mtRTU, 0, 200, 10, 10, extras);
  ASSERT_GE(i, 0);
  TMBm* m = Ports()[size_t(i)];
  m->AddItems(1, 3, 0, 1, true, false, "", true);
  m->SetPoll(true);
  ASSERT_TRUE(test::WaitFor([&] { return m->CntRetries() > 0 && m->CntEchoes() > 0; }));
  m->SetPoll(false);
  const QString want = QStringLiteral("[%1] 重发：%2  去除回显：%3")
                           .arg(slave.DeviceName())
                           .arg(m->CntRetries())
                           .arg(m->CntEchoes());
  int found = 0;
  for (const InfoText& text : LayoutInfo(Ports(), 14, 7)) found += text.Text == want;
  EXPECT_EQ(found, 1) << want.toStdString();
}

// A HOST:PORT longer than a device name moves the counter columns right, past the address.
TEST_F(Statistics, ANetworkPortWidensThePortColumn) {
  AddTestPort("ttyS0");
  AddPort("192.168.100.200:5020", 9600, 8, 0, 1, "PLC", mtTCP, 0, 1000, 50, 100);
  const int h = 14, w = 7;
  const std::vector<InfoText> t = LayoutInfo(Ports(), h, w);
  ASSERT_GE(t.size(), 11u);
  EXPECT_EQ(t[1].X, 22 * w);  // "发送帧": 20 characters of address and 2 of space first
  EXPECT_EQ(t[10].Text, "192.168.100.200:5020 ");
  EXPECT_EQ(t[11].X, 22 * w);
}

TEST_F(Statistics, WithoutPortsOnlyTheNoticeIsShownAndADoubleClickChangesNothing) {
  TFormInfo info;
  info.show();
  ASSERT_TRUE(test::WaitFor([&] { return !info.LastTexts().empty(); }));
  const std::vector<InfoText> notice = {{0, 0, "尚未打开任何端口，统计信息不可用"}};
  EXPECT_EQ(info.LastTexts(), notice);
  QTest::mouseDClick(&info, Qt::LeftButton);
  EXPECT_EQ(info.LastTexts(), notice);
}

TEST_F(Statistics, TheWindowFollowsTheCountersAndADoubleClickResetsEveryPort) {
  TMBm* a = AddTestPort("ttyS0");
  TMBm* b = AddTestPort("ttyS1");
  TFormInfo info;
  EXPECT_EQ(info.size(), QSize(400, 100));
  EXPECT_EQ(info.Timer_Count.interval(), 100);
  info.show();
  // The number under "发送帧" in the row of port `row` (from 1), as last painted.
  auto sentFrames = [&](int row) {
    const QFontMetrics fm(info.font());
    for (const InfoText& t : info.LastTexts())
      if (t.X == 10 * fm.horizontalAdvance(u'A') && t.Y == row * fm.height())
        return t.Text.trimmed();
    return QString();
  };
  Traffic(a, 3, 2);
  Traffic(b, 1, 0);
  // No event but the timer's repaint brings the new numbers.
  EXPECT_TRUE(test::WaitFor([&] { return sentFrames(1) == "3" && sentFrames(2) == "1"; }));

  QTest::mouseDClick(&info, Qt::LeftButton);
  for (const TMBm* m : {a, b}) {
    EXPECT_EQ(m->CntSendFrames(), 0u);
    EXPECT_EQ(m->CntSendBytes(), 0u);
    EXPECT_EQ(m->CntRecvFrames(), 0u);
    EXPECT_EQ(m->CntRecvBytes(), 0u);
  }
  EXPECT_TRUE(test::WaitFor([&] { return sentFrames(1) == "0" && sentFrames(2) == "0"; }));
}

// ---- Log -----------------------------------------------------------------------------------

// The rows of a log window's list, one text line each.
QString ShownIn(const TFormLogs& logs) {
  QStringList rows;
  for (int r = 0; r < logs.Memo_Log->RowCount(); ++r) rows << logs.Memo_Log->RowText(r);
  return rows.join(u'\n');
}

class Log : public ToolWindowTest {
 protected:
  QString Shown() { return ShownIn(logs_); }
  LineList list_{nullptr, 3};
  TFormLogs logs_{nullptr, &list_};
  QTemporaryDir dir_;
};

TEST_F(Log, ShowsNewLinesLiveCappedLikeItsListAndCatchesUpWhenShownAgain) {
  EXPECT_EQ(logs_.size(), QSize(400, 220));
  logs_.show();
  for (const char* l : {"a", "b", "c", "d"}) list_.AddLine(l);
  EXPECT_TRUE(test::WaitFor([&] { return Shown() == "b\nc\nd"; })) << Shown().toStdString();

  // Closed, it does nothing; shown again, it shows the list before anything else runs.
  logs_.close();
  EXPECT_FALSE(logs_.isVisible());
  list_.AddLine("e");
  list_.AddLine("f");
  logs_.show();
  EXPECT_EQ(Shown(), "d\ne\nf");
  list_.AddLine("g");
  EXPECT_TRUE(test::WaitFor([&] { return Shown() == "e\nf\ng"; })) << Shown().toStdString();
}

// Lines the list dropped are said beside the buttons, counted since the last clear; the traffic
// lines themselves are kept as written.
TEST_F(Log, SaysHowManyLinesTheListDropped) {
  logs_.show();
  list_.AddLine("a");
  logs_.FlushLines();
  EXPECT_FALSE(logs_.Label_Dropped->isVisible());
  for (const char* l : {"b", "c", "d", "e"}) list_.AddLine(l);
  EXPECT_TRUE(test::WaitFor([&] { return logs_.Label_Dropped->isVisible(); }));
  EXPECT_EQ(logs_.Label_Dropped->text(), "已丢弃 2 行");
  EXPECT_EQ(Shown(), "c\nd\ne");
  QTest::mouseClick(logs_.Button_Clear, Qt::LeftButton);
  EXPECT_FALSE(logs_.Label_Dropped->isVisible());
}

// Through the program: a port flooding the program's log with long frames. The window shows the
// newest lines the log kept within its byte bound, and says how many it dropped.
using ProgramLogWindow = ToolWindowTest;

TEST_F(ProgramLogWindow, ShowsWhatAFloodLeftInTheProgramLog) {
  TFormLogs logs;
  logs.show();
  TMBm* m = AddTestPort("ttyS0");
  const QByteArray block(250, '\x11');
  const int blocks = int(LineList::kMaxBytes / (2 * (25 + 500))) + 500;
  for (int i = 0; i < blocks; ++i) {
    m->InjectReceived(reinterpret_cast<const uint8_t*>(block.data()), int(block.size()));
    m->DealFrame();
  }
  const LineList& log = ProgramLog();
  ASSERT_GT(log.Dropped(), 0);
  ASSERT_EQ(log.Dropped() + log.Lines().size(), blocks);
  EXPECT_TRUE(test::WaitFor([&] {
    return logs.Memo_Log->RowCount() == log.Lines().size() &&
           logs.Label_Dropped->text() == QString("已丢弃 %1 行").arg(log.Dropped());
  }));
  EXPECT_EQ(ShownIn(logs), log.Lines().join(u'\n'));
}

// A list that drops from its front: a view at the end stays at the end; a view scrolled back keeps
// the same lines in sight while the list holds them, then shows the oldest the list has.
TEST_F(Log, FollowsAListThatDropsFromItsFront) {
  LineList list(nullptr, 50);
  TFormLogs logs(nullptr, &list);
  logs.show();
  TLogView* view = logs.Memo_Log;
  QScrollBar* bar = view->verticalScrollBar();
  auto add = [&](int from, int to) {
    for (int i = from; i < to; ++i) list.AddLine(QString("line %1").arg(i));
    logs.FlushLines();
  };
  auto top = [&] { return view->RowText(view->RowAt(0)); };
  auto lastInSight = [&] { return view->TopRow() + view->RowsInSight() >= view->RowCount(); };

  add(0, 55);
  ASSERT_GT(bar->maximum(), 20) << "the window shows too many rows for this test";
  EXPECT_EQ(ShownIn(logs), list.Lines().join(u'\n'));
  EXPECT_TRUE(lastInSight());
  add(55, 60);
  EXPECT_EQ(view->RowCount(), 50);
  EXPECT_TRUE(lastInSight());
  EXPECT_EQ(bar->value(), bar->maximum());

  bar->setValue(10);
  EXPECT_EQ(top(), "line 20");
  add(60, 65);  // lines 10 to 14 leave the front
  EXPECT_EQ(top(), "line 20");
  EXPECT_FALSE(lastInSight());
  add(65, 90);  // line 20 leaves too
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(top(), "line 40");
}

// A click picks a line, a shift-click extends to another, Ctrl+C copies them in order, Ctrl+A
// picks all; lines the list has dropped meanwhile are not copied.
TEST_F(Log, CopiesTheSelectedLines) {
  logs_.show();
  for (const char* l : {"a", "b", "c"}) list_.AddLine(l);
  logs_.FlushLines();
  TLogView* view = logs_.Memo_Log;
  auto rowMiddle = [&](int row) { return QPoint(5, (2 * row + 1) * view->RowHeight() / 2); };
  auto copied = [&] {
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    return QGuiApplication::clipboard()->text();
  };
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowMiddle(2));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowMiddle(1));
  EXPECT_EQ(copied(), "b\nc");
  QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(copied(), "a\nb\nc");
  list_.AddLine("d");
  EXPECT_EQ(copied(), "b\nc");
}

TEST_F(Log, ClearEmptiesTheListAndTheWindow) {
  logs_.show();
  list_.AddLine("a");
  logs_.FlushLines();
  list_.AddLine("b");  // still waiting for its batch
  QTest::mouseClick(logs_.Button_Clear, Qt::LeftButton);
  EXPECT_TRUE(list_.Lines().isEmpty());
  EXPECT_EQ(Shown(), "");
  logs_.FlushLines();
  EXPECT_EQ(Shown(), "") << "a line from before the clear came back";
}

TEST_F(Log, SaveProposesTheTimeAsNameTellsTheNameAndWritesTheLines) {
  SetClockForTesting([] { return ToDateTime(QDateTime(QDate(2022, 2, 1), QTime(9, 5, 3))); });
  const QString path = dir_.filePath("traffic.log");
  QString proposed;
  QString answer;
  FileDialogRunner() = [&](QFileDialog* d) {
    EXPECT_EQ(d, logs_.SaveDialog1);
    proposed = d->selectedFiles().value(0).section('/', -1);
    return answer;
  };
  logs_.show();
  list_.AddLine("[09:05:01.000][ttyS0][T] 01 03 00 00 00 01 84 0A");
  list_.AddLine("[09:05:01.030][ttyS0][R] 01 03 02 00 2A 39 9B");

  // Cancelled: nothing is said or written.
  QTest::mouseClick(logs_.Button_SaveTo, Qt::LeftButton);
  EXPECT_EQ(proposed, "20220201090503.log");
  EXPECT_TRUE(messages_.empty());

  answer = path;
  logs_.Button_SaveToClick();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text, path);
  EXPECT_EQ(messages_[0].buttons, MsgButtons::Ok);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(),
            "[09:05:01.000][ttyS0][T] 01 03 00 00 00 01 84 0A\n"
            "[09:05:01.030][ttyS0][R] 01 03 02 00 2A 39 9B\n");
}

// The decoded view beside the raw one: the same traffic in words, filtered by port, by slave and
// to errors only; the raw view keeps its lines.
TEST_F(ProgramLogWindow, TheDecodedViewShowsTheTrafficInWordsFilteredByPortSlaveAndErrors) {
  TFormLogs logs;
  logs.show();
  TMBm* a = AddTestPort("ttyS0");
  TMBm* b = AddTestPort("ttyS1");
  Traffic(a, 1, 1);
  const QByteArray ask2 = WithCrc(QByteArray::fromHex("020300000001"));
  b->SendFrame(reinterpret_cast<const uint8_t*>(ask2.data()), int(ask2.size()));
  QByteArray bad = WithCrc(QByteArray::fromHex("020302002a"));
  bad[bad.size() - 1] = char(bad[bad.size() - 1] ^ 1);
  b->InjectReceived(reinterpret_cast<const uint8_t*>(bad.data()), int(bad.size()));
  b->DealFrame();
  logs.FlushLines();
  const QString raw = ShownIn(logs);
  EXPECT_EQ(logs.Memo_Log->RowCount(), 4);

  const auto decoded = [&] {
    logs.FlushLines();
    QStringList rows;
    for (int r = 0; r < logs.Memo_Decoded->RowCount(); ++r) rows << logs.Memo_Decoded->RowText(r);
    return rows;
  };
  EXPECT_FALSE(logs.Panel_Filter->isVisible());
  QTest::mouseClick(logs.Button_Decoded, Qt::LeftButton);
  EXPECT_TRUE(logs.DecodedShown());
  EXPECT_TRUE(logs.Panel_Filter->isVisible());
  // With its filter row too, the window still shrinks to the 180 x 32 strip of a minimised one.
  EXPECT_LE(logs.minimumSizeHint().width(), 180);
  EXPECT_LE(logs.minimumSizeHint().height(), 32);
  QStringList rows = decoded();
  ASSERT_EQ(rows.size(), 4) << rows.join('\n').toStdString();
  EXPECT_TRUE(rows[0].contains("[ttyS0][T] 从站1 功能03 Read Holding Registers 地址0 数量1 CRC正确"))
      << rows[0].toStdString();
  EXPECT_TRUE(rows[1].contains("[ttyS0][R] 从站1 功能03 Read Holding Registers 地址0 数量1 值 42 "
                               "CRC正确 响应"))
      << rows[1].toStdString();
  EXPECT_TRUE(rows[3].contains("[ttyS1][R] 从站2") && rows[3].contains("CRC错误"));

  logs.Combo_Port->setCurrentText("ttyS1");
  rows = decoded();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_TRUE(rows[0].contains("[ttyS1][T]"));
  logs.Combo_Port->setCurrentIndex(0);
  logs.Spin_Slave->setValue(1);
  rows = decoded();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_TRUE(rows[0].contains("[ttyS0][T] 从站1"));
  logs.Spin_Slave->setValue(-1);
  logs.Check_Errors->setChecked(true);
  rows = decoded();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_TRUE(rows[0].contains("CRC错误"));
  // New traffic passes the filter as it comes.
  b->SendFrame(reinterpret_cast<const uint8_t*>(ask2.data()), int(ask2.size()));
  b->RxTimeOutTick();
  rows = decoded();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_TRUE(rows[1].contains("[ttyS1][超时] 从站2 功能03 Read Holding Registers 地址0 数量1 无应答"))
      << rows[1].toStdString();

  // The raw view is as it was, and "清除" empties both.
  QTest::mouseClick(logs.Button_Raw, Qt::LeftButton);
  EXPECT_FALSE(logs.DecodedShown());
  logs.FlushLines();
  EXPECT_TRUE(ShownIn(logs).startsWith(raw));
  QTest::mouseClick(logs.Button_Clear, Qt::LeftButton);
  logs.FlushLines();
  EXPECT_EQ(logs.Memo_Log->RowCount(), 0);
  EXPECT_EQ(logs.Memo_Decoded->RowCount(), 0);
}

TEST_F(Log, AFileThatCannotBeWrittenIsReportedAndTheLogKept) {
  const QString path = dir_.filePath("no/such/dir/x.log");
  FileDialogRunner() = [&](QFileDialog*) { return path; };
  logs_.show();
  list_.AddLine("a");
  logs_.FlushLines();
  logs_.Button_SaveToClick();
  ASSERT_EQ(messages_.size(), 2u);  // the notice of the name, then the error
  EXPECT_EQ(messages_[1].caption, "Error");
  EXPECT_TRUE(messages_[1].text.startsWith("文件保存失败!" + path))
      << messages_[1].text.toStdString();
  EXPECT_EQ(list_.Lines(), QStringList{"a"});
  EXPECT_EQ(Shown(), "a");
  EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
}  // namespace vx
