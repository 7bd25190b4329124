// What the workspace windows read from and ask of the program's ports: the port registry and the
// register value access behind one small interface, so that the list layout and the window tests
// run on a fake without engines or devices.
#pragma once

#include <QString>
#include <cstdint>

#include "base/clock.h"
#include "model/view_reg.h"

namespace vx {

class PortLink {
 public:
  virtual ~PortLink() = default;

  virtual int PortCount() const = 0;
  // Index of the port with this device name (exact, case-sensitive), -1 when there is none.
  virtual int FindPort(const QString& name) const = 0;
  // Count words of the register from Addr on; true when the port is unknown, Count is 0 or some
  // address is not registered with the engine. Time becomes the update time of the values.
  virtual bool GetRegValues(uint16_t Count, uint16_t* Values, uint32_t* Statuses, TDateTime& Time,
                            const TViewReg& Reg) const = 0;
  // Enters the row's RegWidth addresses into the poll table of port `port`, enabled.
  virtual void AddItems(int port, const TViewReg& Reg) = 0;
  // Drops the engine requests of the row's addresses that no listed window covers any more.
  virtual void RemoveViewReg(const TViewReg& Reg) = 0;
  // The windows' register lists that the access functions count over.
  virtual void ListWindow(TRegList* regs) = 0;
  virtual void UnlistWindow(TRegList* regs) = 0;
};

// The link the windows use: the port registry unless a test installed a fake (null restores it).
PortLink& WorkspacePorts();
void SetWorkspacePorts(PortLink* link);

}  // namespace vx
