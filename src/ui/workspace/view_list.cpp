// The global window list and the numbering of new windows; also the windows' dialog calls.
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

}  // namespace vx
