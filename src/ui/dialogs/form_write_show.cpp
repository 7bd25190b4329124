// The choice of write dialog by type family.
#include "ui/dialogs/form_write_show.h"

#include "ui/dialogs/form_write_bool.h"
#include "ui/dialogs/form_write_coil.h"
#include "ui/dialogs/form_write_text.h"

namespace vx {

TFormWriteBase* ShowWriteDialog(QWidget* window, const TViewReg& reg) {
  TFormWriteBase* dialog = nullptr;
  switch (RegFamily(reg.RegType)) {
    case 0: dialog = new TFormWriteRegBool(window); break;
    case 1: dialog = new TFormWriteRegDec(window); break;
    case 2: dialog = new TFormWriteRegInt(window); break;
    case 3: dialog = new TFormWriteRegHex(window); break;
    case 4:
      if (reg.RegType == rtBoolean)
        dialog = new TFormWriteCoil(window);
      else
        dialog = new TFormWriteRegFloat(window);
      break;
    default: return nullptr;
  }
  dialog->ShowFor(reg);
  return dialog;
}

}  // namespace vx
