// Scripted lines behind the port registry: installs a device factory that gives every engine
// AddPort creates a FakeDevice on the line of its device name, for a serial line and a network
// connection alike (settings.network tells which one the engine opened), so tests reach the
// engines exactly as the program does and still see and script every byte. The guard around every
// test puts the previous factory back. Header-only.
#pragma once

#include <QString>
#include <map>
#include <memory>

#include "fake_device.h"
#include "registry/port_registry.h"

namespace vx::test {

class FakeLines {
 public:
  FakeLines() : lines_(std::make_shared<Lines>()) {
    // The factory shares the lines, so engines may outlive this object without dangling.
    SetDeviceFactory([lines = lines_](const QString& name, DeviceKind) {
      return std::make_unique<FakeDevice>(LineOf(*lines, name));
    });
  }

  // The line of a device name, made on first use (before or after its engine). An engine keeps the
  // line of the name it was added with, whatever its device is renamed to later.
  FakeLine& operator[](const QString& name) { return *LineOf(*lines_, name); }

 private:
  using Lines = std::map<QString, std::shared_ptr<FakeLine>>;

  static std::shared_ptr<FakeLine> LineOf(Lines& lines, const QString& name) {
    std::shared_ptr<FakeLine>& line = lines[name];
    if (!line) line = std::make_shared<FakeLine>();
    return line;
  }

  std::shared_ptr<Lines> lines_;
};

}  // namespace vx::test
