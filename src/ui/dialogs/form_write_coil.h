// TFormWriteCoil: writes one coil on or off, with function 5 or, when asked, function 15. No timer
// and no input check: either choice may be written at any time.
#pragma once

#include "ui/dialogs/form_write_base.h"

class QRadioButton;

namespace vx {

class TFormWriteCoil : public TFormWriteBase {
  Q_OBJECT

 public:
  explicit TFormWriteCoil(QWidget* window);

  QRadioButton* RadioButton_ValTrue;
  QRadioButton* RadioButton_ValFalse;
  QCheckBox* CheckBox_ForceFC15;
  QLabel* Label_ValHex;  // kept from the register dialogs' layout; shows nothing

 public slots:
  void FormShow() override;
  void Button_OKClick() override;
};

}  // namespace vx
