// The write dialogs that take the value as text: unsigned decimal (TFormWriteRegDec), signed
// decimal (TFormWriteRegInt), hexadecimal (TFormWriteRegHex), real (TFormWriteRegFloat), BCD
// digits (TFormWriteRegBcd), a date-time or seconds (TFormWriteRegTime) and text
// (TFormWriteRegString). They
// differ only in the text family, which the shared checks of model/write_checks.h know, in the
// edit's limits and in the separator of the address label.
#pragma once

#include "model/write_checks.h"
#include "ui/dialogs/form_write_base.h"

class QLineEdit;

namespace vx {

class TFormWriteRegText : public TFormWriteReg {
  Q_OBJECT

 public:
  QLineEdit* Edit_Val;
  QLabel* Label_ValHex;  // the check's message, or the value in hexadecimal

  TWriteText Family() const { return family_; }

 public slots:
  void FormShow() override;
  void Edit_ValChange();
  void Button_OKClick() override;

 protected:
  TFormWriteRegText(QWidget* window, const QString& caption, const QString& addrSeparator,
                    TWriteText family);

 private:
  TWriteText family_;
};

class TFormWriteRegDec : public TFormWriteRegText {
  Q_OBJECT
 public:
  explicit TFormWriteRegDec(QWidget* window);
};

class TFormWriteRegInt : public TFormWriteRegText {
  Q_OBJECT
 public:
  explicit TFormWriteRegInt(QWidget* window);
};

class TFormWriteRegHex : public TFormWriteRegText {
  Q_OBJECT
 public:
  explicit TFormWriteRegHex(QWidget* window);
};

class TFormWriteRegFloat : public TFormWriteRegText {
  Q_OBJECT
 public:
  explicit TFormWriteRegFloat(QWidget* window);
};

class TFormWriteRegBcd : public TFormWriteRegText {
  Q_OBJECT
 public:
  explicit TFormWriteRegBcd(QWidget* window);
};

class TFormWriteRegTime : public TFormWriteRegText {
  Q_OBJECT
 public:
  explicit TFormWriteRegTime(QWidget* window);
};

class TFormWriteRegString : public TFormWriteRegText {
  Q_OBJECT
 public:
  explicit TFormWriteRegString(QWidget* window);
};

}  // namespace vx
