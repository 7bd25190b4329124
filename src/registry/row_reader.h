// One row of the register list as a window draws it: reads the row's words from its engine,
// stores the ordered words and the failure flag in the row, registers a row its engine does not
// know yet, and returns the row's text. The desktop list and the command-line poller share it.
#pragma once

#include <QString>

#include "model/display_modes.h"
#include "model/row_text.h"

namespace vx {

// Address text followed by the value part, fresh against the clock's time.
QString RefreshRow(TViewReg& Reg, TDispAddr DispAddr);

// The value part only (after the address text), with the same effects. A caller that reads many
// rows in one pass reads the clock once and passes the time in.
TRowValue RefreshRowValue(TViewReg& Reg, TDateTime now = Now());

}  // namespace vx
