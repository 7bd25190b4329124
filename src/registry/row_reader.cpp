// Reading one row for display.
#include "registry/row_reader.h"

#include "registry/port_registry.h"
#include "registry/reg_access.h"

namespace vx {

TRowValue RefreshRowValue(TViewReg& Reg, TDateTime now) {
  const int n = RegWidth(Reg.RegType);
  TRowReading in;
  in.NotAvailable =
      GetRegValues(uint16_t(n), in.Words.data(), in.Statuses.data(), in.Time, Reg, now);
  // Only a failed read asks which of the two failures it was; a row that reads is the common case.
  const int32_t port = in.NotAvailable ? FindPort(Reg.PortName) : -1;
  in.PortExists = port >= 0;
  TRowValue v = RowValue(Reg, in, now);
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
