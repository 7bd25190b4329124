// Which serial device nodes the user may pick: the scan behind the port dialog's device list and
// the write-access test behind the add dialog's port list. The device tree is a parameter so tests
// can point it at a fake "/dev".
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vx {

struct DeviceTree {
  QString root = QStringLiteral("/dev/");  // ends with "/"
  // May the user write to this path? False when it does not exist.
  bool (*writable)(const QByteArray& path) = &AccessWritable;

  static bool AccessWritable(const QByteArray& path);
};

// The tree the dialogs use; tests replace it and put it back.
DeviceTree& Devices();

// Device names (without the root) in offer order: ttyACM0..15, ttyUSB0..15, rfcomm0..15,
// cuaU0..15, cua0..15, pts/0..15, ttyS0..3. A name is offered when its node is writable; a ttyS
// node must also open for reading and writing.
QStringList ScanSerialDevices(const DeviceTree& tree = Devices());

// True when root + name exists and may be written.
bool DeviceWritable(const QString& name, const DeviceTree& tree = Devices());

}  // namespace vx
