// The installed port link; without one the windows see a program with no ports.
#include "ui/workspace/port_link.h"

namespace vx {
namespace {

class NoPorts : public PortLink {
 public:
  int PortCount() const override { return 0; }
  int FindPort(const QString&) const override { return -1; }
  bool GetRegValues(uint16_t, uint16_t*, uint32_t*, TDateTime&, const TViewReg&) const override {
    return true;
  }
  void AddItems(int, const TViewReg&) override {}
  void RemoveViewReg(const TViewReg&) override {}
  void ListWindow(TRegList*) override {}
  void UnlistWindow(TRegList*) override {}
};

PortLink* g_link = nullptr;

}  // namespace

PortLink& WorkspacePorts() {
  static NoPorts none;
  return g_link ? *g_link : none;
}

void SetWorkspacePorts(PortLink* link) { g_link = link; }

}  // namespace vx
