// Device scan over a device tree with POSIX access() and open().
#include "ui/dialogs/device_scan.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>

namespace vx {
namespace {

struct Family {
  const char* prefix;
  int last;
  bool probeOpen;
};

// USB adapters first, the standard serial ports last; higher numbers are never offered.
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

}  // namespace

bool DeviceTree::AccessWritable(const QByteArray& path) {
  return ::access(path.constData(), W_OK) == 0;
}

DeviceTree& Devices() {
  static DeviceTree tree;
  return tree;
}

QStringList ScanSerialDevices(const DeviceTree& tree) {
  QStringList names;
  for (const Family& f : kFamilies) {
    for (int n = 0; n <= f.last; ++n) {
      const QString name = QString::fromLatin1(f.prefix) + QString::number(n);
      const QByteArray path = (tree.root + name).toLocal8Bit();
      if (!tree.writable(path)) continue;
      if (f.probeOpen && !OpensReadWrite(path)) continue;
      names << name;
    }
  }
  return names;
}

bool DeviceWritable(const QString& name, const DeviceTree& tree) {
  return tree.writable((tree.root + name).toLocal8Bit());
}

}  // namespace vx
