// What a workspace window shows of its rows, read from the ports once per refresh into plain
// values: the list and chart layouts are functions of these and the font alone, so nothing that
// lays out a page reaches a port, and a test lays a page out with no port at all.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "model/reg_orders.h"
#include "model/row_text.h"
#include "model/view_reg.h"

namespace vx {

// One row of the list as read at one moment.
struct TShownRow {
  // Its group: a port header, and a slave header, open it where the row before it differs.
  QString PortName;
  uint8_t ID = 0;
  uint8_t FC = 0;
  bool PortHeader = false;
  bool SlaveHeader = false;
  // Its look: the address text followed by the value part, and the colours a rule or the
  // selection gives it.
  QString Text;
  TFontStyle Style;
  bool Selected = false;
  // What the read gave, and what it means for the row once the list shows it.
  TRowReading Reading;  // raw words, statuses, update time
  TWords Words{};       // the ordered words to store in the row, zero unless a value is shown
  bool ValueInvalid = false;
  bool NeedsPolling = false;  // the port exists but its engine does not know the row yet
};

// Rows First, First + 1, ... of a window's list, as many as were read.
struct TShownRows {
  int First = 0;
  std::vector<TShownRow> Rows;
};

// The charted row and its history as read at one moment.
struct TChartRow {
  TViewReg Reg;
  // Raw samples, newest first, the register at Addr in the low 16 bits; as many as the port
  // keeps, none when the port is gone or keeps no history.
  std::vector<uint64_t> History;
  // When each sample was taken, in the same order; 0 for a slot no sample has filled yet. Empty
  // when only the values were read.
  std::vector<TDateTime> Times;
};

}  // namespace vx
