// The texts of the register list: group headers and a row's address and value part, as pure
// functions of the row, its words and statuses, the update time, the address format and the time
// now. The desktop list and the command-line poller both print these.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "base/clock.h"
#include "engine/mb_types.h"
#include "model/display_modes.h"
#include "model/reg_orders.h"
#include "model/view_reg.h"

namespace vx {

// " ttyUSB0      " and " ID:1   FC:3  ".
QString PortHeaderText(const QString& PortName);
QString SlaveHeaderText(uint8_t ID, uint8_t FC);

// A group begins at row i: the first row, or a row whose port (or slave and function code)
// differs from the row before it.
bool NeedsPortHeader(const TRegList& Regs, size_t i);
bool NeedsSlaveHeader(const TRegList& Regs, size_t i);

// "[00100D]", "[0064H]", "<NewReg    >", "[40101]"; function 20 shows file and record.
QString AddrText(const TViewReg& Reg, TDispAddr DispAddr);

// The 1-based reference a device manual prints for a register: the table's digit (0 coils,
// 1 discrete inputs, 3 input registers, 4 holding registers) and then address + 1 in four digits,
// five once it passes 9999: 40001 for holding register 0, 410000 for 9999, 465536 for 65535.
// Empty for a function with no such table (20, file records).
QString RefAddrText(uint8_t FC, uint32_t Addr);

// What the list shows for a BCD value with a digit above 9: its hexadecimal digits and "?".
QString InvalidBcdText(uint64_t packed, int digits);

// "*" for a value stored less than 100 ms before now, else " ".
QString FreshMark(TDateTime Time, TDateTime Now);
bool IsFresh(TDateTime Time, TDateTime Now);

// The formatted value of ordered words (w0 least significant) by the type's family and width.
QString ValueText(TRegType RegType, const TWords& Ordered);

// Whether the list shows a type's value scaled (TViewReg::Scale, Offset, Unit): the unsigned,
// signed, real and BCD types. Binary digits, hexadecimal, coils, text and times stay as they are.
bool ScalesValue(TRegType RegType);
// A row of such a type whose scale, offset or unit is not the default.
bool HasScaling(const TViewReg& Reg);

// A number a row shows after scaling: six significant digits, or as many as its whole part has
// (up to 15), so a large count keeps its units digit rather than turning into an exponent.
QString ScaledNumberText(double v);

// The value part of a row after its mark: ValueText, or for a row with scaling the number
// (value × Scale + Offset by ScaledNumberText; with only a unit the plain value, exactly), a blank
// and the unit. A BCD value with a digit above 9 is shown unscaled, as it is.
QString RowValueText(const TViewReg& Reg, const TWords& Ordered);

// The raw value of a row that shows its value scaled, from its last shown words, for the row's
// tooltip: "原始值: 123". Empty for a row without scaling or without a value.
QString RawValueTip(const TViewReg& Reg);

// Who reads a status text. Records (the command-line tool's output, files a window writes) keep
// the Chinese texts whatever the program's language, so that scripts reading them go on working;
// the screen (the desktop list, dialogs) shows them in the language of the run.
enum class TextFor { Record, Screen };

// The text shown instead of a value for an item status other than stOk.
QString StatusText(uint32_t Status, TextFor For = TextFor::Record);

// General float format: at most `precision` significant digits (15 for a double, 7 for a value
// that came from a single), trailing zeros dropped, exponent only when the value needs more than
// that many integer digits or is below 0.00001.
QString FloatText(double v, int precision = 15);

// What a read of the row's registers gave (the engine side of a row).
struct TRowReading {
  static constexpr std::array<uint32_t, kMaxRegWidth> AllOk() {
    std::array<uint32_t, kMaxRegWidth> s{};
    s.fill(stOk);
    return s;
  }
  bool NotAvailable = false;  // the read failed: port unknown or a register not in the engine
  bool PortExists = false;    // consulted only when NotAvailable
  TWords Words{};             // raw words, register at Addr first
  // Only the row's width is read; the rest stays as made.
  std::array<uint32_t, kMaxRegWidth> Statuses = AllOk();
  TDateTime Time = 0;
};

// The value part of a row and the row state it implies.
struct TRowValue {
  QString Text;        // follows AddrText directly
  TWords Words{};      // ordered words to store in the row, zero unless a value is shown
  bool ValueInvalid = false;
  bool NeedsPolling = false;  // port exists but the engine does not know the row yet
};

TRowValue RowValue(const TViewReg& Reg, const TRowReading& Reading, TDateTime Now,
                   TextFor For = TextFor::Record);

// A running rule with a display text shows that text in place of the value.
bool RuleTextShown(const TViewReg& Reg);

// The value alone as the row shows it: no fresh mark, no rule mark, no padding; empty when the row
// shows a status instead.
QString ShownValueText(const TRowValue& Value);

// The texts of a window's rows, as the screen shows them, each formatted again only when something
// it shows changed. A row
// whose words, statuses, fresh mark, definition, rule text and address format are those of the
// last call for its index gets the last call's text and value back as they were: on a live line
// most rows read the same from one refresh to the next, and formatting them was most of their cost.
class TRowTextMemo {
 public:
  struct Row {
    QString Text;  // AddrText followed by the value part
    TRowValue Value;
  };

  // The row at `index` of its list, read as `Reading` at `Now`, shown with `DispAddr`.
  const Row& Format(size_t index, const TViewReg& Reg, const TRowReading& Reading,
                    TDispAddr DispAddr, TDateTime Now);
  // Forgets the rows from `rows` on (the list got shorter).
  void Trim(size_t rows);
  // Rows formatted since the memo was made.
  size_t Formatted() const { return formatted_; }

 private:
  // Everything a row's text and value depend on.
  struct Key {
    QString PortName;  // in the text of a port that does not exist
    QString NickName;
    QString RuleText;  // empty unless the rule's text replaces the value
    uint32_t Addr = 0;
    uint8_t FC = 0;
    TRegType RegType = rtDec16;
    TByteOrder ByteOrder = otLoByteFirst;
    TRegOrder RegOrder = otLoRegFirst;
    double Scale = 1;
    double Offset = 0;
    QString Unit;
    TDispAddr DispAddr = daDec;
    bool NotAvailable = false;
    bool PortExists = false;
    bool Fresh = false;
    TWords Words{};
    std::array<uint32_t, kMaxRegWidth> Statuses{};
    // Compared field by field against the row as it is: a row that did not change costs a few
    // compares and no copy.
    bool Matches(const TViewReg& Reg, const TRowReading& Reading, TDispAddr dispAddr,
                 bool fresh) const;
  };
  struct Entry {
    bool Set = false;
    Key K;
    Row R;
  };
  std::vector<Entry> entries_;
  size_t formatted_ = 0;
};

}  // namespace vx
