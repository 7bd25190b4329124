// The program's port list: every engine, found by its device name. Register definitions, dialogs
// and configuration files refer to a port only by that name.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "engine/line_sink.h"
#include "engine/mbm.h"
#include "engine/port_device.h"
#include "engine/serial_line.h"

namespace vx {

// Lookups count ports with an 8-bit counter; the registry serves at most this many ports.
constexpr int kMaxPorts = 255;

// The engines in the order they were added; a port's index is its position in the dialogs' lists.
// The registry owns every engine; callers index and iterate it as a list of engine pointers but
// cannot add or drop entries other than through AddPort, RemovePort and ClearPorts.
class PortList {
 public:
  using Engines = std::vector<std::unique_ptr<TMBm>>;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TMBm*;
    using difference_type = std::ptrdiff_t;
    using pointer = TMBm* const*;
    using reference = TMBm*;

    const_iterator() = default;
    explicit const_iterator(Engines::const_iterator it) : it_(it) {}
    TMBm* operator*() const { return it_->get(); }
    const_iterator& operator++() {
      ++it_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator was = *this;
      ++it_;
      return was;
    }
    bool operator==(const const_iterator&) const = default;

   private:
    Engines::const_iterator it_;
  };

  explicit PortList(const Engines& engines) : engines_(&engines) {}
  size_t size() const { return engines_->size(); }
  bool empty() const { return engines_->empty(); }
  TMBm* operator[](size_t i) const { return (*engines_)[i].get(); }
  const_iterator begin() const { return const_iterator(engines_->begin()); }
  const_iterator end() const { return const_iterator(engines_->end()); }

 private:
  const Engines* engines_;
};

// Global: the one registry of open ports, whose engines live as long as the program; the dialogs,
// the file reader and the CLI use it, and windows get this list through their WorkspaceContext.
PortList Ports();

// Index of the port whose SerialPort equals the name byte for byte, or -1.
int32_t FindPort(const QString& SerialPort);

// HistoryRecSize of the named port, or -1.
int32_t GetPortHistorySize(const QString& SerialPort);

// Creates and configures an engine (closed, not polling) on a device from the installed factory
// and returns its index. A name already registered returns the existing port unchanged. Returns -1
// only when kMaxPorts ports exist. ProtocolClass is accepted and not used. Extras: the RS-485
// line settings (echo, direction control, retries, pauses); the default is a plain line.
int32_t AddPort(const QString& SerialPort, uint32_t SerialSpeed, uint8_t SerialBits,
                uint8_t SerialParity, uint8_t SerialStops, const QString& NickName,
                TMbType ProtocolType, uint8_t ProtocolClass, uint16_t RxTimeOut,
                uint16_t ScanDelay, uint16_t HistoryRecSize, const LineExtras& Extras = {});

// The program-wide fast end of frame: applied to every port now and to every port AddPort makes
// from now on. Off by default.
void SetPortsFastFrame(bool On);
bool PortsFastFrame();

// Stops polling, destroys the engine and closes the gap. Out-of-range indices are ignored.
void RemovePort(int32_t Index);

// Destroys every port (program end, tests).
void ClearPorts();

// Makes the devices of each engine AddPort creates, serial lines and network connections alike,
// given the port's device name as it was added (a terminal such as pts/7, or HOST:PORT) and the
// kind of device its protocol needs. Tests put in scripted devices here rather than replacing
// anything above the registry.
using DeviceFactory =
    std::function<std::unique_ptr<SerialDevice>(const QString& SerialPort, DeviceKind Kind)>;

// Installs the factory for engines created from now on and returns the previous one. An empty
// factory, or one that returns no device, means the program's own device of that kind (the POSIX
// serial line, the TCP connection). Engines already created keep the factory they were made with.
DeviceFactory SetDeviceFactory(DeviceFactory Factory);

// A device for `SerialPort` from the installed factory, as AddPort gives one to its engine (the
// network connection included): for what talks to a line without a polling engine, the bus scan.
std::unique_ptr<SerialDevice> NewPortDevice(const QString& SerialPort);

// The one traffic log every engine writes into; the log window shows it.
LineList& ProgramLog();

// The one decoded traffic log every engine hands its events to; the log window's decoded view
// and `poll --traffic=decoded` show it.
TrafficLog& ProgramTraffic();

// Sets PortName to NewName in every register definition of every open window that names OldName.
void RenamePortInViews(const QString& OldName, const QString& NewName);

}  // namespace vx
