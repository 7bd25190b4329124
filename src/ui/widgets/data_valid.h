// A label that checks the text of a linked edit field against the length and value limits of a
// data type and shows the verdict: red text for a refusal, nothing or "OK" for a pass. A reusable
// form of the checks the register and write dialogs do by hand.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include "ui/widgets/data_check.h"

namespace vx {

class TDataValid : public QLabel {
  Q_OBJECT
  Q_PROPERTY(QLineEdit* LinKEdit READ LinKEdit WRITE SetLinKEdit)
  Q_PROPERTY(bool IsValid READ IsValid STORED false DESIGNABLE false)
  Q_PROPERTY(QString ErrorMsg READ ErrorMsg WRITE SetErrorMsg)
  Q_PROPERTY(bool IsDispOK READ IsDispOK WRITE SetIsDispOK)
  Q_PROPERTY(int AllowLengthMax READ AllowLengthMax WRITE SetAllowLengthMax)
  Q_PROPERTY(int AllowLengthMin READ AllowLengthMin WRITE SetAllowLengthMin)
  Q_PROPERTY(qint64 AllowValueMax READ AllowValueMax WRITE SetAllowValueMax)
  Q_PROPERTY(qint64 AllowValueMin READ AllowValueMin WRITE SetAllowValueMin)
  Q_PROPERTY(vx::TDataType DataType READ DataType WRITE SetDataType)

 public:
  explicit TDataValid(QWidget* parent = nullptr);

  // The field whose text is checked; a QPointer, so it empties itself when the field goes.
  QLineEdit* LinKEdit() const { return edit_; }
  void SetLinKEdit(QLineEdit* v) { edit_ = v; }

  // Runs the check and leaves its verdict in ErrorMsg; false without a linked field, and then
  // the label is left as it was.
  bool IsValid();

  QString ErrorMsg() const { return msg_; }
  void SetErrorMsg(const QString& v);

  bool IsDispOK() const { return dispOk_; }
  void SetIsDispOK(bool v) { dispOk_ = v; }

  int32_t AllowLengthMax() const { return limits_.lengthMax; }
  void SetAllowLengthMax(int32_t v) { limits_.lengthMax = v; }
  int32_t AllowLengthMin() const { return limits_.lengthMin; }
  void SetAllowLengthMin(int32_t v) { limits_.lengthMin = v; }
  int64_t AllowValueMax() const { return limits_.valueMax; }
  void SetAllowValueMax(int64_t v) { limits_.valueMax = v; }
  int64_t AllowValueMin() const { return limits_.valueMin; }
  void SetAllowValueMin(int64_t v) { limits_.valueMin = v; }

  // Also sets the limits the type brings; the others keep their values.
  TDataType DataType() const { return type_; }
  void SetDataType(TDataType v);

  // The bounds of the float types; not properties, as they are only ever set through DataType.
  double FloatMax() const { return limits_.floatMax; }
  void SetFloatMax(double v) { limits_.floatMax = v; }
  double FloatMin() const { return limits_.floatMin; }
  void SetFloatMin(double v) { limits_.floatMin = v; }

 private:
  void SetTextColour(const QColor& c);

  QPointer<QLineEdit> edit_;
  QString msg_;
  bool dispOk_ = false;
  TDataType type_ = dtBin08;
  DataLimits limits_;
};

}  // namespace vx

Q_DECLARE_METATYPE(vx::TDataType)
