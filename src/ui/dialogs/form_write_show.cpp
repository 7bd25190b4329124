// The write dialog of each kind the type table names.
#include "ui/dialogs/form_write_show.h"

#include "ui/dialogs/form_write_bool.h"
#include "ui/dialogs/form_write_coil.h"
#include "ui/dialogs/form_write_text.h"

namespace vx {

TFormWriteBase* ShowWriteDialog(QWidget* window, const TViewReg& reg) {
  TFormWriteBase* dialog = nullptr;
  // WriteDialogOf decides the kind from the row's register type; every case except None builds a
  // new dialog of that kind on `window`.
  switch (WriteDialogOf(reg.RegType)) {
    case TWriteDialog::Bits: dialog = new TFormWriteRegBool(window); break;
    case TWriteDialog::Dec: dialog = new TFormWriteRegDec(window); break;
    case TWriteDialog::Int: dialog = new TFormWriteRegInt(window); break;
    case TWriteDialog::Hex: dialog = new TFormWriteRegHex(window); break;
    case TWriteDialog::Coil: dialog = new TFormWriteCoil(window); break;
    case TWriteDialog::Float: dialog = new TFormWriteRegFloat(window); break;
    case TWriteDialog::Bcd: dialog = new TFormWriteRegBcd(window); break;
    case TWriteDialog::Time: dialog = new TFormWriteRegTime(window); break;
    case TWriteDialog::Text: dialog = new TFormWriteRegString(window); break;
    // No dialog exists here, so the check that follows returns nullptr and nothing is shown.
    case TWriteDialog::None: break;
  }
  if (!dialog) return nullptr;
  // ShowFor runs only on a dialog that was just created, and the caller gets the same pointer
  // back.
  dialog->ShowFor(reg);
  return dialog;
}

}  // namespace vx
