// Reading rows for display: the one place where a window's list and chart, and the command-line
// poller, take a row's words from its engine and where a row the engine does not know yet is
// registered with it. What the layouts get are plain values (model/shown_rows.h).
#pragma once

#include <QString>
#include <optional>

#include "model/display_modes.h"
#include "model/row_text.h"
#include "model/shown_rows.h"

namespace vx {

// What the row's engine holds for it at `now`: raw words and statuses of its RegWidth registers,
// their update time, and, when that read failed, whether the row's port exists at all.
TRowReading ReadRow(const TViewReg& Reg, TDateTime now);

// Reads up to `count` rows of `regs` from index `first` on into `out` (its storage is reused from
// call to call), texts made through `memo` with the address format `dispAddr` and fresh against
// `now`. Changes no row and no engine: what a read means for a row happens when the list shows it.
void ReadRows(const TRegList& regs, int first, int count, TDispAddr dispAddr, TDateTime now,
              TRowTextMemo& memo, TShownRows& out);

// The list showed the first `shown` rows of `rows`: each of them stores its ordered words and
// validity in its entry of `regs`, and one whose port exists but whose engine does not know its
// addresses yet is registered with that engine, which polls it from then on.
void KeepShownRows(TRegList& regs, const TShownRows& rows, int shown);

// The chart's row `index` of `regs` with its history as its port keeps it now; nothing when there
// is no such row. Reads only: no row and no engine changes. A copy rather than a reader the layout
// would call: the chart shows one row, its history is at most the port's HistoryRecSize samples
// (each paint copied them before as well), and a copy keeps the layout a function of values.
std::optional<TChartRow> ReadChartRow(const TRegList& regs, int index);

// One row on its own, as the command-line poller reads it: the value part (after the address
// text) with the effects of KeepShownRows on the row. A caller that reads many rows in one pass
// reads the clock once and passes the time in.
TRowValue RefreshRowValue(TViewReg& Reg, TDateTime now = Now());

// Address text followed by the value part, fresh against the clock's time, with the same effects.
QString RefreshRow(TViewReg& Reg, TDispAddr DispAddr);

}  // namespace vx
