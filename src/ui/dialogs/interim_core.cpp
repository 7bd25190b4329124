// Minimal port registry for the dialogs until the registry library lands; replaced by it, not
// extended.
#include <QtGlobal>

#include "engine/mbm.h"
#include "ui/dialogs/core_calls.h"

namespace vx {

// A function-local static: built on the first call and shared by every caller. The ports are held
// by raw pointer, and RemovePort deletes them.
std::vector<TMBm*>& Ports() {
  static std::vector<TMBm*> ports;
  return ports;
}

// Linear search on the exact port name; the first match wins, and -1 means none.
int FindPort(const QString& SerialPort) {
  const auto& ports = Ports();
  for (size_t i = 0; i < ports.size(); ++i)
    if (ports[i]->SerialPort() == SerialPort) return static_cast<int>(i);
  return -1;
}

int AddPort(const QString& SerialPort, uint32_t SerialSpeed, uint8_t SerialBits,
            uint8_t SerialParity, uint8_t SerialStops, const QString& NickName,
            TMbType ProtocolType, uint8_t ProtocolClass, uint16_t RxTimeOut, uint16_t ScanDelay,
            uint16_t HistoryRecSize) {
  // ProtocolClass is taken but not stored on the port.
  Q_UNUSED(ProtocolClass);
  const int found = FindPort(SerialPort);
  // A name already present returns the existing index and leaves that port's settings unchanged.
  if (found >= 0) return found;
  auto* port = new TMBm();
  port->SetSerialPort(SerialPort);
  port->SetSerialSpeed(SerialSpeed);
  port->SetSerialBits(SerialBits);
  port->SetSerialParity(SerialParity);
  port->SetSerialStops(SerialStops);
  port->SetNickName(NickName);
  port->SetProtocolType(ProtocolType);
  port->SetRxTimeOut(RxTimeOut);
  port->SetScanDelay(ScanDelay);
  port->SetHistoryRecSize(HistoryRecSize);
  Ports().push_back(port);
  // The new port is appended, so its index is the last position.
  return static_cast<int>(Ports().size()) - 1;
}

void RemovePort(int index) {
  auto& ports = Ports();
  // An index out of range is ignored.
  if (index < 0 || index >= static_cast<int>(ports.size())) return;
  TMBm* port = ports[static_cast<size_t>(index)];
  // Polling stops before the port leaves the list and is deleted.
  port->SetPoll(false);
  // Erasing shifts every later port down one place, so indices returned before this call for those
  // ports now point one too far.
  ports.erase(ports.begin() + index);
  delete port;
}

// The lists are held by pointer; nothing here adds them or deletes them.
std::vector<TRegList*>& ViewRegLists() {
  static std::vector<TRegList*> lists;
  return lists;
}

// Every row of every list whose port name matches exactly takes the new name.
void RenamePortInViews(const QString& oldName, const QString& newName) {
  for (TRegList* regs : ViewRegLists())
    for (TViewReg& r : *regs)
      if (r.PortName == oldName) r.PortName = newName;
}

}  // namespace vx
