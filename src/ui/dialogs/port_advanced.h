// The port dialog's "高级" section: a port's RS-485 line settings (echo removal, retries, the pause
// after opening, the least gap between an answer and the next request, and the kernel's RS-485
// direction control). Folded away until the user opens it; the direction control shows for serial
// ports only. The fields hold one LineExtras value, read and set whole.
#pragma once

#include <QWidget>

#include "engine/line_extras.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QSpinBox;
class QToolButton;

namespace vx {

class PortAdvancedBox : public QWidget {
  Q_OBJECT

 public:
  explicit PortAdvancedBox(QWidget* parent = nullptr);

  LineExtras Extras() const;
  // Shows `e` without raising changed().
  void SetExtras(const LineExtras& e);
  // Serial ports have direction control; network ports do not, and do not show it.
  void SetSerial(bool serial);
  bool Unfolded() const;

  QToolButton* Button_Advanced;  // "高级": unfolds and folds the section
  QComboBox* ComboBox_Echo;      // "回显抑制："
  QSpinBox* Edit_Retries;        // "重试次数："
  QSpinBox* Edit_OpenDelay;      // "打开后等待："
  QSpinBox* Edit_Gap;            // "最小间隔："
  QGroupBox* Group_Rs485;        // "RS-485 方向控制", checkable: on or off
  QCheckBox* Check_RtsOnSend;
  QCheckBox* Check_RtsAfterSend;
  QSpinBox* Edit_DelayBefore;
  QSpinBox* Edit_DelayAfter;

 signals:
  // The user changed a field.
  void changed();
  // The section was unfolded or folded: the dialog fits its height.
  void folded();

 private:
  QWidget* body_;
};

}  // namespace vx
