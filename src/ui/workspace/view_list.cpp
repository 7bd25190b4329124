// The global window list and the numbering of new windows; also the dialog hooks and centring.
#include "ui/workspace/view_list.h"

#include <algorithm>

#include "ui/workspace/dialog_calls.h"
#include "ui/workspace/form_view.h"

namespace vx {

std::vector<TFormView*>& ViewList() {
  static std::vector<TFormView*> list;
  return list;
}

int NextWindowNumber() {
  int highest = 0;
  for (const TFormView* v : ViewList()) highest = std::max(highest, v->Tag);
  return highest + 1;
}

DialogCalls& Dialogs() {
  static DialogCalls calls;
  return calls;
}

void CentreOver(QWidget* dialog, const QWidget* window) {
  const QRect w = window->frameGeometry();
  const QRect d = dialog->frameGeometry();
  dialog->move(w.left() + w.width() / 2 - d.width() / 2, w.top() + w.height() / 2 - d.height() / 2);
}

}  // namespace vx
