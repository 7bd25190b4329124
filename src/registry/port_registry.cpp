// Port list, lookups and port creation.
#include "registry/port_registry.h"

#include "base/test_seams.h"
#include "engine/port_device.h"
#include "registry/view_lists.h"

namespace vx {
namespace {
// The program's port list is global by the program's design: windows, dialogs and files name a
// port, and every one of them finds it here.
PortList::Engines& Engines() {
  static PortList::Engines engines;
  return engines;
}

// Global because AddPort, the one place engines are made, takes no device: the factory is the seam
// tests replace to run real engines on scripted lines, and nothing above the registry can tell.
DeviceFactory& InstalledFactory() {
  static DeviceFactory factory;
  return factory;
}

// Global as the setting it holds: one for the whole program, as the menu item that switches it;
// ports made later follow it.
bool& FastFrame() {
  static bool on = false;
  return on;
}

[[maybe_unused]] const bool kFactorySeam = RegisterSeam("device factory", &InstalledFactory);
[[maybe_unused]] const bool kFastFrameSeam = RegisterSeam("fast frame", &FastFrame);
// What a test wrote to the traffic log is no other test's traffic: the log's lines are put back.
[[maybe_unused]] const bool kLogSeam = RegisterSeam("traffic log", [] {
  return std::function<void()>([was = ProgramLog().Lines()] {
    if (ProgramLog().Lines().isSharedWith(was)) return;  // nothing was written
    ProgramLog().Clear();
    for (const QString& line : was) ProgramLog().AddLine(line);
  });
});

[[maybe_unused]] const bool kTrafficSeam = RegisterSeam("decoded traffic log", [] {
  return std::function<void()>([] { ProgramTraffic().Clear(); });
});

// A test ends the ports it made; those left behind are named and destroyed, so that the next test
// starts without them.
[[maybe_unused]] const bool kPortsCheck = RegisterEndCheck("ports", [] {
  if (Ports().empty()) return QString();
  QStringList names;
  for (const TMBm* m : Ports()) names << m->SerialPort();
  ClearPorts();
  return QStringLiteral("the test left ports behind: ") + names.join(QStringLiteral(", "));
});

// The engine asks for each kind of device when it first opens on it, from the factory installed
// when the port was added and by the name it was added with.
DeviceMaker MakerFor(const QString& SerialPort) {
  return [factory = InstalledFactory(), SerialPort](DeviceKind kind) {
    return factory ? factory(SerialPort, kind) : nullptr;
  };
}
}  // namespace

PortList Ports() { return PortList(Engines()); }

int32_t FindPort(const QString& SerialPort) {
  const PortList ports = Ports();
  for (size_t i = 0; i < ports.size(); ++i)
    if (ports[i]->SerialPort() == SerialPort) return static_cast<int32_t>(i);
  return -1;
}

int32_t GetPortHistorySize(const QString& SerialPort) {
  const int32_t i = FindPort(SerialPort);
  return i < 0 ? -1 : Ports()[size_t(i)]->HistoryRecSize();
}

int32_t AddPort(const QString& SerialPort, uint32_t SerialSpeed, uint8_t SerialBits,
                uint8_t SerialParity, uint8_t SerialStops, const QString& NickName,
                TMbType ProtocolType, uint8_t /*ProtocolClass*/, uint16_t RxTimeOut,
                uint16_t ScanDelay, uint16_t HistoryRecSize, const LineExtras& Extras) {
  const int32_t found = FindPort(SerialPort);
  if (found >= 0) return found;
  if (Ports().size() >= size_t(kMaxPorts)) return -1;

  Engines().push_back(std::make_unique<TMBm>(MakerFor(SerialPort)));
  TMBm* m = Engines().back().get();
  LineSettings line;
  line.speed = SerialSpeed;
  line.bits = SerialBits;
  line.parity = SerialParity;
  line.stops = SerialStops;
  m->SetLine(SerialPort, line, ProtocolType);  // a new engine is closed: nothing opens yet
  m->SetNickName(NickName);
  m->SetRxTimeOut(RxTimeOut);
  m->SetScanDelay(ScanDelay);
  m->SetHistoryRecSize(HistoryRecSize);
  m->SetExtras(Extras);
  m->SetLogLines(&ProgramLog());
  m->SetTrafficSink(&ProgramTraffic());
  m->SetFastFrame(FastFrame());
  return static_cast<int32_t>(Ports().size() - 1);
}

void SetPortsFastFrame(bool On) {
  FastFrame() = On;
  for (TMBm* m : Ports()) m->SetFastFrame(On);
}

bool PortsFastFrame() { return FastFrame(); }

void RemovePort(int32_t Index) {
  auto& v = Engines();
  if (Index < 0 || size_t(Index) >= v.size()) return;
  const std::unique_ptr<TMBm> m = std::move(v[size_t(Index)]);
  v.erase(v.begin() + Index);
  // Stopping a closed port would open its device only to close it again.
  if (m->IsOpen()) m->SetPoll(false);
}

void ClearPorts() {
  while (!Engines().empty()) RemovePort(static_cast<int32_t>(Engines().size() - 1));
}

DeviceFactory SetDeviceFactory(DeviceFactory Factory) {
  DeviceFactory previous = std::move(InstalledFactory());
  InstalledFactory() = std::move(Factory);
  return previous;
}

std::unique_ptr<SerialDevice> NewPortDevice(const QString& SerialPort) {
  return std::make_unique<PortDevice>(MakerFor(SerialPort));
}

// Global because every port writes into the one log the log window shows.
LineList& ProgramLog() {
  static LineList log;
  return log;
}

// Global for the same reason as ProgramLog.
TrafficLog& ProgramTraffic() {
  static TrafficLog log;
  return log;
}

void RenamePortInViews(const QString& OldName, const QString& NewName) {
  for (TRegList* regs : ViewRegLists())
    for (TViewReg& r : *regs)
      if (r.PortName == OldName) r.PortName = NewName;
}

}  // namespace vx
