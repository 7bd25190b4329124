// Port list, lookups and port creation.
#include "registry/port_registry.h"

#include <QPointer>
#include <algorithm>

#include "registry/view_lists.h"

namespace vx {
namespace {
QPointer<QObject>& Owner() {
  static QPointer<QObject> owner;
  return owner;
}
}  // namespace

std::vector<TMBm*>& Ports() {
  static std::vector<TMBm*> ports;
  return ports;
}

int32_t FindPort(const QString& SerialPort) {
  const auto& ports = Ports();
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
                uint16_t ScanDelay, uint16_t HistoryRecSize) {
  const int32_t found = FindPort(SerialPort);
  if (found >= 0) return found;
  if (Ports().size() >= size_t(kMaxPorts)) return -1;

  auto* m = new TMBm(Owner().data());
  // The owner may destroy the engine at program end; the list must not keep a dangling entry.
  QObject::connect(m, &QObject::destroyed, [m] {
    auto& v = Ports();
    v.erase(std::remove(v.begin(), v.end(), m), v.end());
  });
  Ports().push_back(m);
  m->SetSerialPort(SerialPort);
  m->SetSerialSpeed(SerialSpeed);
  m->SetSerialBits(SerialBits);
  m->SetSerialParity(SerialParity);
  m->SetSerialStops(SerialStops);
  m->SetNickName(NickName);
  m->SetProtocolType(ProtocolType);
  m->SetRxTimeOut(RxTimeOut);
  m->SetScanDelay(ScanDelay);
  m->SetHistoryRecSize(HistoryRecSize);
  m->SetLogLines(&ProgramLog());
  return static_cast<int32_t>(Ports().size() - 1);
}

void RemovePort(int32_t Index) {
  auto& v = Ports();
  if (Index < 0 || size_t(Index) >= v.size()) return;
  TMBm* m = v[size_t(Index)];
  v.erase(v.begin() + Index);
  // Stopping a closed port would open its device only to close it again.
  if (m->IsOpen()) m->SetPoll(false);
  delete m;
}

void ClearPorts() {
  while (!Ports().empty()) RemovePort(static_cast<int32_t>(Ports().size() - 1));
}

void SetPortOwner(QObject* owner) { Owner() = owner; }

LineList& ProgramLog() {
  static LineList log;
  return log;
}

void RenamePortInViews(const QString& OldName, const QString& NewName) {
  for (TRegList* regs : ViewRegLists())
    for (TViewReg& r : *regs)
      if (r.PortName == OldName) r.PortName = NewName;
}

}  // namespace vx
