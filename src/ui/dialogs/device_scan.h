// Which serial device nodes the user may pick: the scan behind the port dialog's device list and
// the write-access test behind the add dialog's port list. The machine's root folder is a
// parameter, so tests point it at a fake tree holding a "dev" and a "sys/class/tty" of their own.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vx {

struct DeviceTree {
  // Ends with "/": device nodes are under root + "dev/", the kernel's terminal devices under
  // root + "sys/class/tty/".
  QString root = QStringLiteral("/");
  // May the user write to this path? False when it does not exist.
  bool (*writable)(const QByteArray& path) = &AccessWritable;

  QString DevPath(const QString& name) const { return root + QStringLiteral("dev/") + name; }
  QString SysTtyPath() const { return root + QStringLiteral("sys/class/tty/"); }

  static bool AccessWritable(const QByteArray& path);
};

// The tree the dialogs use; tests replace it and put it back. Global: the machine has one device
// tree, read by the port dialog and by the add and edit dialogs each window makes on first use.
DeviceTree& Devices();

// Device names (without "/dev/") in offer order, each only when its node is writable:
// 1. the fixed list: ttyACM0..15, ttyUSB0..15, rfcomm0..15, cuaU0..15, cua0..15, pts/0..15,
//    ttyS0..3 (a ttyS node must also open for reading and writing);
// 2. every other terminal the kernel lists with a device behind it (ttyAMA0, ttySC0, ttyXRUSB0,
//    ttyUSB16, ...), a ttyS one only when its driver reports a real port (its "type" is not 0),
//    in name order with numbers compared as numbers;
// 3. the stable names under dev/serial/by-id, as "serial/by-id/NAME", in name order.
QStringList ScanSerialDevices(const DeviceTree& tree = Devices());

// True when the device node of `name` exists and may be written.
bool DeviceWritable(const QString& name, const DeviceTree& tree = Devices());

// A device name as the user typed it, as a port carries it: blanks around it and a leading
// "/dev/" removed.
QString TypedDeviceName(const QString& typed);

}  // namespace vx
