// The validation label: runs the check on its linked field and paints the verdict.
#include "ui/widgets/data_valid.h"

#include <QApplication>

namespace vx {

TDataValid::TDataValid(QWidget* parent) : QLabel(parent) { SetTextColour(Qt::red); }

bool TDataValid::IsValid() {
  if (!edit_) return false;
  const DataVerdict v = CheckDataText(edit_->text(), type_, limits_);
  SetErrorMsg(v.message);
  return v.ok;
}

// Only the exact text "OK" counts as a pass. It takes the application palette's window text colour
// and is shown only when dispOk_ is set; any other message shows in red.
void TDataValid::SetErrorMsg(const QString& v) {
  msg_ = v;
  const bool ok = v == QLatin1String("OK");
  SetTextColour(ok ? QApplication::palette(this).color(QPalette::WindowText) : QColor(Qt::red));
  setText(ok ? (dispOk_ ? v : QString()) : v);
}

// The limits the type sets overwrite any set earlier through the properties; a hexadecimal type
// leaves them all as they were.
void TDataValid::SetDataType(TDataType v) {
  type_ = v;
  limits_ = LimitsForType(v, limits_);
}

void TDataValid::SetTextColour(const QColor& c) {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, c);
  setPalette(p);
}

}  // namespace vx
