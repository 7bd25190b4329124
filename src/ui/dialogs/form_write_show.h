// Opening the write dialog of a row: the row's type family picks the dialog (binary, unsigned,
// signed, hexadecimal, coil or float), which is created anew for the row, owned by its window,
// and shown without waiting.
#pragma once

#include "model/view_reg.h"

class QWidget;

namespace vx {

class TFormWriteBase;

// The dialog for a copy of `reg`, centred on `window` and shown; nullptr for the user types, which
// have no write dialog.
TFormWriteBase* ShowWriteDialog(QWidget* window, const TViewReg& reg);

}  // namespace vx
