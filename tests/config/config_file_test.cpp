// Loading a file into the port registry and a window, and saving a window: messages, the order
// of effects, ports already present, missing ports, the geometry bounds.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryFile>

#include <QTemporaryDir>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "base/file_read.h"
#include "base/user_message.h"
#include "config/config_file.h"
#include "model/reg_list.h"
#include "qcf_example.h"
#include "registry/port_registry.h"
#include "registry/row_reader.h"
#include "registry/view_lists.h"
#include "base/clock.h"

namespace vx {
namespace {

using test::ExampleLines;
using test::JoinLines;

// A pseudo terminal whose slave side an engine can open as "pts/N".
class Pty {
 public:
  Pty() {
    fd_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (fd_ >= 0 && grantpt(fd_) == 0 && unlockpt(fd_) == 0)
      name_ = QString::fromLocal8Bit(ptsname(fd_)).mid(5);  // without "/dev/"
  }
  ~Pty() {
    if (fd_ >= 0) close(fd_);
  }
  const QString& Name() const { return name_; }

 private:
  int fd_ = -1;
  QString name_;
};

const TDesktopSize kDesktop{1920, 1080};

class ConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessageHandler([this](const UserMessage& m) {
      messages << m.caption + ":" + m.text;
      if (m.buttons == MsgButtons::YesNo) return answerYes ? MsgAnswer::Yes : MsgAnswer::No;
      return MsgAnswer::Ok;
    });
    ASSERT_TRUE(dir.isValid());
  }
  void TearDown() override { ClearPorts(); }
  QString Write(const QByteArray& bytes, const QString& name = "w.qcf") {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  // The example with its port moved to the pty and the given response timeout.
  QStringList ExampleOn(const QString& port) {
    QStringList l = ExampleLines();
    l[6] = l[24] = l[37] = port;
    return l;
  }

  QTemporaryDir dir;
  QStringList messages;
  bool answerYes = true;
};

TEST_F(ConfigFileTest, WorkedExampleLoadsAndSavesBackByteForByte) {
  Pty pty;
  ASSERT_FALSE(pty.Name().isEmpty());
  const QByteArray text = JoinLines(ExampleOn(pty.Name()));
  TRegList regs;
  TFormGeometry form{1, 2, 3, 4};
  ASSERT_FALSE(LoadConfigFile(Write(text), regs, form, kDesktop));
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

  ASSERT_EQ(Ports().size(), 1u);
  const TMBm* m = Ports()[0];
  EXPECT_TRUE(m->GetPoll());
  EXPECT_EQ(m->NickName(), "PLC");
  EXPECT_EQ(m->RxTimeOut(), 3000u);
  EXPECT_EQ(m->ScanDelay(), 50u);
  ASSERT_EQ(regs.size(), 2u);
  EXPECT_EQ(regs[1].RegType, rtFloat32);
  EXPECT_EQ(regs[1].NickName, "Temp");
  EXPECT_TRUE(regs[1].MultiRd && regs[1].MultiWr);
  EXPECT_FALSE(regs[0].Rules.Enabled);
  EXPECT_EQ(form.Top, 198);
  EXPECT_EQ(form.Left, 283);
  EXPECT_EQ(form.Height, 360);
  EXPECT_EQ(form.Width, 507);

  const TDateTime saved = ToDateTime(QDateTime(QDate(2026, 12, 16), QTime(9, 30, 15)));
  EXPECT_EQ(FormatQcf(CollectConfig(regs, form, "1.0.0.1", saved)), text);

  // Through the file, with the program's clock and version.
  SetClockForTesting([&] { return saved; });
  const QString out = dir.filePath("out.qcf");
  ASSERT_FALSE(SaveConfigFile(out, regs, form));
  QFile f(out);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QStringList expected = ExampleOn(pty.Name());
  expected[1] = ProgramFileVersion();
  EXPECT_EQ(f.readAll(), JoinLines(expected));
}

TEST_F(ConfigFileTest, SaveMessagesAndAFailedWrite) {
  const QString path = Write("old");
  answerYes = false;
  EXPECT_FALSE(ConfirmSaveTarget(path));
  answerYes = true;
  EXPECT_TRUE(ConfirmSaveTarget(path));
  EXPECT_TRUE(ConfirmSaveTarget(dir.filePath("new.qcf")));  // no question for a new file
  EXPECT_EQ(messages, (QStringList{"Question:文件已存在，是否覆盖？", "Question:文件已存在，是否覆盖？"}));

  // A target that cannot be written is reported, not passed off as saved.
  messages.clear();
  const QString unwritable = dir.filePath("no/such/dir/x.qcf");
  EXPECT_TRUE(SaveConfigFile(unwritable, {}, {}));
  EXPECT_EQ(messages, QStringList{"Error:文件保存失败!" + unwritable});
}

TEST_F(ConfigFileTest, SavingCollectsEachRegisteredPortOnceAndSkipsMissingOnes) {
  AddPort("ttyA", 19200, 7, 2, 2, "a", mtASCII, 0, 1000, 10, 20);
  AddPort("ttyB", 9600, 8, 0, 1, "b", mtRTU, 0, 1000, 10, 20);
  TRegList regs;
  for (const char* port : {"ttyB", "gone", "ttyA", "ttyB"})
    AddRegisters(regs, port, 1, 3, 0, "r", rtDec16, {}, otLoByteFirst, otLoRegFirst, 0, 0, 1);
  const TQcfFile f = CollectConfig(regs, {}, "v", 0);
  ASSERT_EQ(f.Ports.size(), 2u);
  EXPECT_EQ(f.Ports[0].SerialPort, "ttyB");
  EXPECT_EQ(f.Ports[1].SerialPort, "ttyA");
  EXPECT_EQ(f.Ports[1].SerialParity, 2);
  EXPECT_EQ(f.Ports[1].ProtocolType, mtASCII);
  ASSERT_EQ(f.Regs.size(), 4u);
  EXPECT_EQ(f.Regs[1].PortName, "gone");

  // The register of the missing port comes back and shows its port as missing.
  ClearPorts();
  TRegList loaded;
  TFormGeometry form;
  ASSERT_FALSE(LoadConfigBytes(FormatQcf(f), loaded, form, kDesktop));
  ASSERT_EQ(loaded.size(), 4u);
  EXPECT_EQ(RefreshRow(loaded[1], daDec), "[00000D]gone不存在");
}

TEST_F(ConfigFileTest, PortsThatFailToOpenStay) {
  TRegList regs;
  TFormGeometry form;
  ASSERT_FALSE(LoadConfigBytes(JoinLines(ExampleOn("no-such-device0")), regs, form, kDesktop));
  ASSERT_EQ(FindPort("no-such-device0"), 0);
  EXPECT_EQ(Ports()[0]->RxTimeOut(), 3000u);
  EXPECT_FALSE(Ports()[0]->GetPoll());
  EXPECT_EQ(messages, QStringList{"Error:端口打开异常!Port:no-such-device0"});
  EXPECT_EQ(regs.size(), 2u);  // the load goes on after a port that failed
}

// A file that names a node which is not a terminal (here a regular file reached as one of our
// own descriptors, as a disk would be) is refused like a missing device, and nothing reaches it.
TEST_F(ConfigFileTest, APortThatIsNotATerminalIsRefusedWithNothingWritten) {
  QTemporaryFile target;
  ASSERT_TRUE(target.open());
  const QString name = QStringLiteral("fd/%1").arg(target.handle());
  TRegList regs;
  TFormGeometry form;
  ASSERT_FALSE(LoadConfigBytes(JoinLines(ExampleOn(name)), regs, form, kDesktop));
  EXPECT_EQ(messages, QStringList{"Error:端口打开异常!Port:" + name});
  ASSERT_EQ(FindPort(name), 0);
  EXPECT_FALSE(Ports()[0]->GetPoll());
  EXPECT_EQ(QFileInfo(target.fileName()).size(), 0);
}

TEST_F(ConfigFileTest, PortAlreadyPresentKeepsItsSettingsAndStartsPolling) {
  Pty pty;
  ASSERT_EQ(AddPort(pty.Name(), 115200, 8, 0, 1, "mine", mtRTU, 0, 500, 20, 7), 0);
  ASSERT_FALSE(Ports()[0]->GetPoll());
  TRegList regs;
  TFormGeometry form;
  ASSERT_FALSE(LoadConfigBytes(JoinLines(ExampleOn(pty.Name())), regs, form, kDesktop));
  EXPECT_EQ(messages, QStringList{"Info:端口\"" + pty.Name() + "\"已存在，将沿用现有参数。"});
  ASSERT_EQ(Ports().size(), 1u);
  EXPECT_EQ(Ports()[0]->SerialSpeed(), 115200u);
  EXPECT_EQ(Ports()[0]->NickName(), "mine");
  EXPECT_EQ(Ports()[0]->RxTimeOut(), 500u);
  EXPECT_EQ(Ports()[0]->HistoryRecSize(), 7);
  EXPECT_TRUE(Ports()[0]->GetPoll());
}

TEST_F(ConfigFileTest, FaultyFileLeavesTheWindowAsItWas) {
  Pty pty;
  AddPort(pty.Name(), 9600, 8, 0, 1, "", mtRTU, 0, 1000, 10, 5);
  TMBm* m = Ports()[0];
  TRegList regs;
  AddRegisters(regs, pty.Name(), 9, 3, 40, "keep", rtDec16, {}, otLoByteFirst, otLoRegFirst, 0, 0, 1);
  m->AddItems(9, 3, 40, 1, false, false, "keep", true);
  AddViewRegList(&regs);
  TFormGeometry form{5, 6, 7, 8};

  QStringList l = ExampleLines();
  l[40] = "x";  // a register ordinal late in the file
  ASSERT_TRUE(LoadConfigFile(Write(JoinLines(l)), regs, form, kDesktop));
  EXPECT_EQ(messages, (QStringList{"Question:是否覆盖当前窗口设置？", "Error:文件格式异常!LineIndex:40"}));
  ASSERT_EQ(regs.size(), 1u);
  EXPECT_EQ(regs[0].NickName, "keep");
  EXPECT_TRUE(m->ItemExists(9, 3, 40));
  EXPECT_EQ(Ports().size(), 1u);  // the file's port was not added
  EXPECT_EQ(form.Top, 5);

  // "No" leaves everything; a missing file says so.
  messages.clear();
  answerYes = false;
  EXPECT_TRUE(LoadConfigFile(Write(JoinLines(ExampleLines()), "ok.qcf"), regs, form, kDesktop));
  EXPECT_TRUE(LoadConfigFile(dir.filePath("missing.qcf"), regs, form, kDesktop));
  EXPECT_EQ(messages, (QStringList{"Question:是否覆盖当前窗口设置？", "Error:所选文件不存在!"}));
  EXPECT_EQ(regs.size(), 1u);

  // "Yes" on a sound file replaces the registers and releases what no other window shows.
  messages.clear();
  answerYes = true;
  ASSERT_FALSE(LoadConfigFile(Write(JoinLines(ExampleOn(pty.Name())), "pty.qcf"), regs, form, kDesktop));
  EXPECT_EQ(regs.size(), 2u);
  EXPECT_EQ(regs[0].NickName, "NewReg");
  EXPECT_FALSE(m->ItemExists(9, 3, 40));
}

// A file no saved window comes near in size is refused without being read whole, whatever it is:
// a sparse file far larger than memory, a device without end. A directory is no file.
TEST_F(ConfigFileTest, FilesBeyondTheSizeLimitAreRefused) {
  // A sound file padded to the limit (in the "[Form]" line, which is not read) loads; one byte
  // more does not.
  QStringList l = ExampleOn("no-such-device0");
  l[45] += QString(qsizetype(kMaxInputFileBytes - JoinLines(l).size()), u'x');
  const QByteArray atLimit = JoinLines(l);
  ASSERT_EQ(atLimit.size(), kMaxInputFileBytes);

  const QString sparse = dir.filePath("sparse.qcf");
  const int fd = ::open(QFile::encodeName(sparse).constData(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, off_t(64) << 30), 0);  // 64 GiB
  ::close(fd);

  struct Case {
    const char* name;
    QString path;
    bool loads;
    QString message;  // the first one
    QString why;      // the reason a terminal is given
  };
  const QString over = dir.filePath("over.qcf");
  const Case cases[] = {
      {"at the limit", Write(atLimit, "limit.qcf"), true, "Error:端口打开异常!Port:no-such-device0", ""},
      {"one byte more", Write(atLimit + '\n', "over.qcf"), false, "Error:文件大小异常!",
       over + " is larger than the limit of 16 MiB"},
      {"sparse", sparse, false, "Error:文件大小异常!", sparse + " is larger than the limit of 16 MiB"},
      {"endless device", "/dev/zero", false, "Error:文件大小异常!", "/dev/zero is larger than the limit of 16 MiB"},
      {"directory", dir.path(), false, "Error:所选文件不存在!", dir.path() + ": is a directory"},
  };
  for (const Case& c : cases) {
    messages.clear();
    ClearPorts();
    TRegList regs;
    TFormGeometry form;
    QString why;
    EXPECT_EQ(!LoadConfigFile(c.path, regs, form, kDesktop, &why), c.loads) << c.name;
    EXPECT_EQ(regs.size(), c.loads ? 2u : 0u) << c.name;
    ASSERT_FALSE(messages.isEmpty()) << c.name;
    EXPECT_EQ(messages[0], c.message) << c.name;
    EXPECT_EQ(why, c.why) << c.name;
  }
}

// The box keeps its text, naming the line only; the reason for a terminal comes beside it.
TEST_F(ConfigFileTest, RefusedFileSaysWhyBesideItsMessage) {
  QStringList l = ExampleLines();
  l[15] = "2";  // Modbus TCP on a device line that is no HOST:PORT
  l[6] = "plc.local:0";
  TRegList regs;
  TFormGeometry form;
  QString why;
  EXPECT_TRUE(LoadConfigFile(Write(JoinLines(l)), regs, form, kDesktop, &why));
  EXPECT_EQ(messages, QStringList{"Error:文件格式异常!LineIndex:6"});
  EXPECT_EQ(why, "line 6: the port of a network device is a number from 1 to 65535, such as 192.168.1.20:502, "
                 "not \"plc.local:0\"");
  EXPECT_TRUE(Ports().empty());

  messages.clear();
  const QString missing = dir.filePath("missing.qcf");
  EXPECT_TRUE(LoadConfigFile(missing, regs, form, kDesktop, &why));
  EXPECT_EQ(messages, QStringList{"Error:所选文件不存在!"});
  EXPECT_EQ(why, missing + ": No such file or directory");
}

// Every message of the file commands with its caption, icon and buttons: errors and notices are
// confirmed with one Yes button, questions offer Yes and No.
TEST_F(ConfigFileTest, EachMessageHasItsCaptionIconAndButtons) {
  std::vector<UserMessage> shown;
  SetMessageHandler([&](const UserMessage& m) {
    shown.push_back(m);
    return m.buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
  });
  Pty pty;
  AddPort(pty.Name(), 9600, 8, 0, 1, "", mtRTU, 0, 1000, 10, 5);
  TRegList regs;
  TFormGeometry form;
  QStringList bad = ExampleLines();
  bad[8] = "x";
  QStringList failing = ExampleLines();
  failing[6] = "no-such-device0";

  struct Case {
    const char* name;
    std::function<void()> run;
    const char* caption;
    QString text;
    MsgIcon icon;
    MsgButtons buttons;
  };
  const Case cases[] = {
      {"overwrite", [&] { ConfirmSaveTarget(Write("old")); }, "Question", "文件已存在，是否覆盖？",
       MsgIcon::Question, MsgButtons::YesNo},
      {"save failed", [&] { SaveConfigFile(dir.filePath("no/dir/x.qcf"), {}, {}); }, "Error",
       "文件保存失败!" + dir.filePath("no/dir/x.qcf"), MsgIcon::Error, MsgButtons::Yes},
      {"missing file", [&] { LoadConfigFile(dir.filePath("none.qcf"), regs, form, kDesktop); },
       "Error", "所选文件不存在!", MsgIcon::Error, MsgButtons::Yes},
      {"size", [&] { LoadConfigBytes("[veltrapax]\n", regs, form, kDesktop); }, "Error",
       "文件大小异常!", MsgIcon::Error, MsgButtons::Yes},
      {"number", [&] { LoadConfigBytes(JoinLines(bad), regs, form, kDesktop); }, "Error",
       "文件格式异常!LineIndex:8", MsgIcon::Error, MsgButtons::Yes},
      {"port present", [&] { LoadConfigBytes(JoinLines(ExampleOn(pty.Name())), regs, form, kDesktop); },
       "Info", "端口\"" + pty.Name() + "\"已存在，将沿用现有参数。", MsgIcon::Question, MsgButtons::Yes},
      {"port not opened", [&] { LoadConfigBytes(JoinLines(failing), regs, form, kDesktop); },
       "Error", "端口打开异常!Port:no-such-device0", MsgIcon::Error, MsgButtons::Yes},
      {"replace window", [&] { LoadConfigFile(Write("[veltrapax]\n"), regs, form, kDesktop); },
       "Question", "是否覆盖当前窗口设置？", MsgIcon::Question, MsgButtons::YesNo},
  };
  for (const Case& c : cases) {
    shown.clear();
    c.run();
    ASSERT_FALSE(shown.empty()) << c.name;
    EXPECT_EQ(shown[0].caption, c.caption) << c.name;
    EXPECT_EQ(shown[0].text, c.text) << c.name;
    EXPECT_EQ(shown[0].icon, c.icon) << c.name;
    EXPECT_EQ(shown[0].buttons, c.buttons) << c.name;
  }
}

TEST_F(ConfigFileTest, StoredCoordinatesOutsideTheDesktopAreIgnored) {
  struct Case { int top, left, height, width; TFormGeometry expected; };
  const Case cases[] = {
      {198, 283, 360, 507, {198, 283, 360, 507}},
      {0, 1920, 1080, 0, {0, 1920, 1080, 0}},
      {1081, 1921, -1, 2000, {1, 2, 3, 4}},
      {-5, 100, 1081, 1920, {1, 100, 3, 1920}},
  };
  for (const Case& c : cases) {
    QStringList l = ExampleLines();
    l[6] = l[24] = l[37] = "no-such-device0";
    l[46] = QString::number(c.top);
    l[47] = QString::number(c.left);
    l[48] = QString::number(c.height);
    l[49] = QString::number(c.width);
    TRegList regs;
    TFormGeometry form{1, 2, 3, 4};
    ASSERT_FALSE(LoadConfigBytes(JoinLines(l), regs, form, kDesktop));
    EXPECT_EQ(form.Top, c.expected.Top);
    EXPECT_EQ(form.Left, c.expected.Left);
    EXPECT_EQ(form.Height, c.expected.Height);
    EXPECT_EQ(form.Width, c.expected.Width);
  }
}

}  // namespace
}  // namespace vx
