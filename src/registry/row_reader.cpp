// Reading one row for display.
#include "registry/row_reader.h"

#include "registry/port_registry.h"
#include "registry/reg_access.h"

namespace vx {

TRowValue RefreshRowValue(TViewReg& Reg) {
  const int n = RegWidth(Reg.RegType);
  TRowReading in;
  in.NotAvailable = GetRegValues(uint16_t(n), in.Words.data(), in.Statuses.data(), in.Time, Reg);
  const int32_t port = FindPort(Reg.PortName);
  in.PortExists = port >= 0;
  TRowValue v = RowValue(Reg, in, Now());
  if (v.NeedsPolling)
    Ports()[size_t(port)]->AddItems(Reg.ID, Reg.FC, Reg.Addr, uint16_t(n), Reg.MultiRd,
                                    Reg.MultiWr, Reg.NickName, true);
  Reg.Words = v.Words;
  Reg.ValueInvalid = v.ValueInvalid;
  return v;
}

QString RefreshRow(TViewReg& Reg, TDispAddr DispAddr) {
  return AddrText(Reg, DispAddr) + RefreshRowValue(Reg).Text;
}

}  // namespace vx
