// The coil write dialog.
#include "ui/dialogs/form_write_coil.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "registry/reg_access.h"

namespace vx {

TFormWriteCoil::TFormWriteCoil(QWidget* window)
    : TFormWriteBase(window, QStringLiteral("Coil"), QStringLiteral("(")) {
  RadioButton_ValTrue = new QRadioButton(QStringLiteral("True(1)"));
  RadioButton_ValFalse = new QRadioButton(QStringLiteral("False(0)"));
  // False starts checked, so one of the two choices is already set before any read.
  RadioButton_ValFalse->setChecked(true);
  CheckBox_ForceFC15 = new QCheckBox(tr("使用FC15代替FC05"));
  Label_ValHex = new QLabel;

  auto* grid = new QGridLayout;
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(Label_Addr, 0, 1, 1, 2);
  grid->addWidget(Label3, 1, 0);
  grid->addWidget(RadioButton_ValTrue, 1, 1);
  grid->addWidget(RadioButton_ValFalse, 1, 2);
  grid->addWidget(Label_ValHex, 2, 1, 1, 2);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(CheckBox_ForceFC15, 1);
  bottom->addWidget(Button_OK);
  auto* top = new QVBoxLayout(this);
  top->addLayout(grid);
  top->addLayout(bottom);
  setFixedSize(sizeHint());
}

void TFormWriteCoil::FormShow() {
  SetAddrLabel();
  uint16_t word = 0;
  uint32_t status = 0;
  TDateTime time = 0;
  // A failed read keeps the choice the dialog was made with.
  if (!GetRegValues(1, &word, &status, time, Reg)) {
    // Any nonzero word counts as on.
    RadioButton_ValTrue->setChecked(word != 0);
    RadioButton_ValFalse->setChecked(word == 0);
  }
}

void TFormWriteCoil::Button_OKClick() {
  const uint8_t on = RadioButton_ValTrue->isChecked() ? 1 : 0;
  // With the box checked, the one value goes as a one-element array to WriteRegCoils; otherwise
  // WriteRegCoil writes it alone. Finish gets the result of whichever call was made.
  Finish(CheckBox_ForceFC15->isChecked() ? WriteRegCoils(1, &on, Reg) : WriteRegCoil(on, Reg));
}

}  // namespace vx
