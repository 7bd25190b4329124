// The installed port link; by default the program's port registry and register value access.
#include "ui/workspace/port_link.h"

#include "engine/mbm.h"
#include "registry/port_registry.h"
#include "registry/reg_access.h"
#include "registry/view_lists.h"

namespace vx {
namespace {

// Each call is forwarded to the program-wide registry functions of the same name.
class RegistryPorts : public PortLink {
 public:
  int PortCount() const override { return static_cast<int>(Ports().size()); }
  int FindPort(const QString& name) const override { return vx::FindPort(name); }
  bool GetRegValues(uint16_t Count, uint16_t* Values, uint32_t* Statuses, TDateTime& Time,
                    const TViewReg& Reg) const override {
    return vx::GetRegValues(Count, Values, Statuses, Time, Reg);
  }
  void AddItems(int port, const TViewReg& r) override {
    // An out-of-range port index is silently ignored. The register's width in words comes from its
    // type.
    if (port < 0 || port >= PortCount()) return;
    Ports()[static_cast<size_t>(port)]->AddItems(r.ID, r.FC, r.Addr,
                                                 static_cast<uint16_t>(RegWidth(r.RegType)),
                                                 r.MultiRd, r.MultiWr, r.NickName, true);
  }
  void RemoveViewReg(const TViewReg& Reg) override { vx::RemoveViewReg(Reg); }
  void ListWindow(TRegList* regs) override { AddViewRegList(regs); }
  void UnlistWindow(TRegList* regs) override { RemoveViewRegList(regs); }
};

// Stays null until SetWorkspacePorts installs a link; passing null again returns to the registry.
PortLink* g_link = nullptr;

}  // namespace

PortLink& WorkspacePorts() {
  // The registry-backed default is constructed on the first call and is used whenever no link is
  // installed.
  static RegistryPorts registry;
  return g_link ? *g_link : registry;
}

void SetWorkspacePorts(PortLink* link) { g_link = link; }

}  // namespace vx
