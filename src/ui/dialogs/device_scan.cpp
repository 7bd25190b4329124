// Device scan over a machine's root folder: the fixed names with POSIX access() and open(), then
// what the kernel's terminal class and the udev by-id links add.
#include "ui/dialogs/device_scan.h"

#include "base/test_seams.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <array>

namespace vx {
namespace {

struct Family {
  const char* prefix;
  int last;
  bool probeOpen;
};

// USB adapters first, the standard serial ports last.
constexpr std::array<Family, 7> kFamilies{{
    {"ttyACM", 15, false},
    {"ttyUSB", 15, false},
    {"rfcomm", 15, false},
    {"cuaU", 15, false},
    {"cua", 15, false},
    {"pts/", 15, false},
    {"ttyS", 3, true},
}};

// ttyS nodes exist for every UART the kernel reserved, present or not; only a real one opens.
// Non-blocking so that a line waiting for carrier cannot hang the scan.
bool OpensReadWrite(const QByteArray& path) {
  const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool Exists(const QString& path) {
  const QFileInfo info(path);
  return info.exists() || info.isSymLink();
}

// Names ordered by their letters, then by their trailing number as a number: ttyAMA2 before
// ttyAMA10, and ttyS4 before ttySC0.
bool NameBefore(const QString& a, const QString& b) {
  auto split = [](const QString& s) {
    qsizetype i = s.size();
    while (i > 0 && s[i - 1].isDigit()) --i;
    return std::pair{s.left(i), s.mid(i).toULongLong()};
  };
  const auto [pa, na] = split(a);
  const auto [pb, nb] = split(b);
  if (pa != pb) return pa < pb;
  if (na != nb) return na < nb;
  return a < b;
}

// The 8250 driver registers a ttyS node for every UART slot it reserved; "type" 0 (PORT_UNKNOWN)
// says no UART answered there. A missing or unreadable type tells nothing, so no port is assumed.
bool RealSerialPort(const QString& sysEntry) {
  QFile type(sysEntry + QStringLiteral("/type"));
  if (!type.open(QIODevice::ReadOnly)) return false;
  bool ok = false;
  const int t = QString::fromLatin1(type.readAll()).trimmed().toInt(&ok);
  return ok && t != 0;
}

// The kernel's terminals with a device behind them (virtual consoles and pseudo terminals have
// none), other than the fixed names.
QStringList KernelSerialDevices(const DeviceTree& tree, const QSet<QString>& fixed) {
  static const QRegularExpression ttyS(QStringLiteral("^ttyS[0-9]+$"));
  const QString sys = tree.SysTtyPath();
  QStringList names;
  const QStringList entries =
      QDir(sys).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& entry : entries) {
    // sysfs writes a "/" of a device name as "!".
    const QString name = QString(entry).replace(u'!', u'/');
    if (fixed.contains(name) || !Exists(sys + entry + QStringLiteral("/device"))) continue;
    if (ttyS.match(name).hasMatch() && !RealSerialPort(sys + entry)) continue;
    if (!tree.writable(tree.DevPath(name).toLocal8Bit())) continue;
    names << name;
  }
  std::sort(names.begin(), names.end(), NameBefore);
  return names;
}

// udev's names that stay the same whichever order adapters are plugged in.
QStringList ByIdDevices(const DeviceTree& tree) {
  const QString folder = QStringLiteral("serial/by-id/");
  QStringList names;
  const QStringList entries =
      QDir(tree.DevPath(folder))
          .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& entry : entries)
    if (tree.writable(tree.DevPath(folder + entry).toLocal8Bit())) names << folder + entry;
  return names;
}

}  // namespace

bool DeviceTree::AccessWritable(const QByteArray& path) {
  return ::access(path.constData(), W_OK) == 0;
}

// Global because it is the machine's one device tree, the default of every scan; tests replace it.
DeviceTree& Devices() {
  static DeviceTree tree;
  return tree;
}
namespace {
[[maybe_unused]] const bool kDevicesSeam = RegisterSeam("device tree", &Devices);
}

QStringList ScanSerialDevices(const DeviceTree& tree) {
  QStringList names;
  QSet<QString> fixed;
  for (const Family& f : kFamilies) {
    for (int n = 0; n <= f.last; ++n) {
      const QString name = QString::fromLatin1(f.prefix) + QString::number(n);
      fixed.insert(name);
      const QByteArray path = tree.DevPath(name).toLocal8Bit();
      if (!tree.writable(path)) continue;
      if (f.probeOpen && !OpensReadWrite(path)) continue;
      names << name;
    }
  }
  names << KernelSerialDevices(tree, fixed) << ByIdDevices(tree);
  return names;
}

bool DeviceWritable(const QString& name, const DeviceTree& tree) {
  return tree.writable(tree.DevPath(name).toLocal8Bit());
}

QString TypedDeviceName(const QString& typed) {
  const QString name = typed.trimmed();
  const QString dev = QStringLiteral("/dev/");
  return name.startsWith(dev) ? name.mid(dev.size()) : name;
}

}  // namespace vx
