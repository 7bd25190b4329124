// TFormWriteRegBool: writes a binary row (Bin16, Bin32, Bin64) bit by bit. One check group per
// byte of the value, byte 7 on top; in each, item k is bit k of that byte, item 0 rightmost, and
// under every box the number of its bit in the value, lit while the bit is set.
#pragma once

#include <QGroupBox>
#include <array>

#include "ui/dialogs/form_write_base.h"

class QCheckBox;

namespace vx {

class TCheckGroup : public QGroupBox {
  Q_OBJECT

 public:
  // The group of byte `byte` (0..7); its labels read 8 * byte + k.
  explicit TCheckGroup(int byte, QWidget* parent = nullptr);

  bool Checked(int item) const;
  void SetChecked(int item, bool on);

  std::array<QCheckBox*, 8> Items;
  std::array<QLabel*, 8> BitLabels;

 signals:
  // An item was checked or cleared, by the user or by the program.
  void itemClick(int item);
};

class TFormWriteRegBool : public TFormWriteReg {
  Q_OBJECT

 public:
  explicit TFormWriteRegBool(QWidget* window);

  std::array<TCheckGroup*, 8> CheckGroup_Byte;  // [b] is CheckGroup_Byteb, byte 0 at the bottom
  std::array<QLabel*, 64> Label_Bit;            // [n] is Label_Bitnn, the label under bit n

 public slots:
  void FormShow() override;
  // CheckGroup_Byte0ItemClick … CheckGroup_Byte7ItemClick: the group's labels follow its items.
  void CheckGroup_ByteItemClick(int byte);
  void Button_OKClick() override;
};

}  // namespace vx
