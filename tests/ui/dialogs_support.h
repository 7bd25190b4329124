// Shared fixtures of the dialog tests: captured user messages with scripted answers, a fake device
// tree and a pseudo terminal to stand in for a real serial device. The messages and the device
// tree are seams: the guard around every test puts the program's own back.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <deque>

#include "base/user_message.h"
#include "engine/mbm.h"
#include "registry/port_registry.h"
#include "registry/view_lists.h"
#include "ui/dialogs/device_scan.h"

namespace vx::test {

// A choice of the user in a drop-down list.
inline void Pick(QComboBox* c, const QString& text) {
  const int i = c->findText(text);
  ASSERT_GE(i, 0) << qPrintable(text);
  c->setCurrentIndex(i);
  emit c->activated(i);
}

// Every message shown, in order; questions (with or without Cancel) take the queued answers, then
// No.
class Messages {
 public:
  Messages() {
    SetMessageHandler([this](const UserMessage& m) {
      shown.push_back(m);
      if (m.buttons != MsgButtons::YesNo && m.buttons != MsgButtons::YesNoCancel)
        return MsgAnswer::Ok;
      if (answers.empty()) return MsgAnswer::No;
      const MsgAnswer a = answers.front();
      answers.pop_front();
      return a;
    });
  }
  QStringList Texts() const {
    QStringList t;
    for (const UserMessage& m : shown) t << m.text;
    return t;
  }
  QString Last() const { return shown.empty() ? QString() : shown.back().text; }
  void Clear() { shown.clear(); }

  std::vector<UserMessage> shown;
  std::deque<MsgAnswer> answers;
};

// Write access as a user without privileges sees it: the node exists and has a write bit. The
// tests run as root, who may write anything.
inline bool ModeWritable(const QByteArray& path) {
  struct stat st {};
  return ::stat(path.constData(), &st) == 0 && (st.st_mode & 0222) != 0;
}

// A machine's root folder in a temporary folder, in use from its creation: device nodes under
// dev/, the kernel's terminal devices under sys/class/tty/.
class FakeDevTree {
 public:
  FakeDevTree() {
    Devices().root = dir_.path() + u'/';
    Devices().writable = &ModeWritable;
  }

  // A node the user may write (mode 0666) or only read (0444).
  void Add(const QString& name, bool writable = true) {
    const QString path = Dev(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.close();
    f.setPermissions(writable ? QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadOther | QFileDevice::WriteOther
                              : QFileDevice::ReadOwner | QFileDevice::ReadOther);
  }
  // A node that exists and looks writable but does not open for reading and writing.
  void AddUnopenable(const QString& name) { QDir().mkpath(Dev(name)); }
  void Remove(const QString& name) { QFile::remove(Dev(name)); }
  // A symbolic link in dev/ (udev's by-id names) to `target`, relative to the link's folder.
  void AddLink(const QString& name, const QString& target) {
    QDir().mkpath(QFileInfo(Dev(name)).path());
    QFile::link(target, Dev(name));
  }
  // The kernel's entry of a terminal: with a device behind it (a "device" link) or virtual, and
  // with the "type" a serial driver reports when given.
  void AddSysTty(const QString& entry, bool withDevice, const char* type = nullptr) {
    const QString path = dir_.path() + QStringLiteral("/sys/class/tty/") + entry;
    QDir().mkpath(path);
    if (withDevice) QDir().mkpath(path + QStringLiteral("/device"));
    if (type) {
      QFile f(path + QStringLiteral("/type"));
      f.open(QIODevice::WriteOnly);
      f.write(type);
    }
  }

 private:
  QString Dev(const QString& name) const { return dir_.path() + QStringLiteral("/dev/") + name; }

  QTemporaryDir dir_;
};

// The master side of a pseudo terminal; Name() is the slave as a port names it ("pts/N").
class Pty {
 public:
  Pty() {
    fd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ >= 0 && ::grantpt(fd_) == 0 && ::unlockpt(fd_) == 0)
      name_ = QString::fromLocal8Bit(::ptsname(fd_)).mid(5);  // without "/dev/"
  }
  ~Pty() {
    if (fd_ >= 0) ::close(fd_);
  }
  const QString& Name() const { return name_; }

 private:
  int fd_ = -1;
  QString name_;
};

}  // namespace vx::test
