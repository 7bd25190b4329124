// Opening the write dialog of a row: the row's type names the dialog (binary, unsigned, signed,
// hexadecimal, coil or float) in the type table, which is created anew for the row, owned by its
// window, and shown without waiting.
#pragma once

#include "model/view_reg.h"

class QWidget;

namespace vx {

class TFormWriteBase;

// The dialog for a copy of `reg`, centred on `window` and shown; nullptr for a type without a
// write dialog (the user types).
TFormWriteBase* ShowWriteDialog(QWidget* window, const TViewReg& reg);

}  // namespace vx
