// The global window list and the numbering of new windows; also the windows' dialog calls.
#include "ui/workspace/view_list.h"

#include <algorithm>

#include "base/test_seams.h"
#include "ui/workspace/dialog_calls.h"
#include "ui/workspace/form_view.h"

namespace vx {

// Global because windows are made by menus, files and the command line alike, and each finds the
// others here to number itself.
std::vector<TFormView*>& ViewList() {
  static std::vector<TFormView*> list;
  return list;
}

int NextWindowNumber() {
  int highest = 0;
  for (const TFormView* v : ViewList()) highest = std::max(highest, v->Tag);
  return highest + 1;
}

// Global because every window opens its dialogs through these calls; tests replace them.
DialogCalls& Dialogs() {
  static DialogCalls calls;
  return calls;
}

namespace {
[[maybe_unused]] const bool kViewListSeam = RegisterSeam("window list", &ViewList);
[[maybe_unused]] const bool kDialogsSeam = RegisterSeam("window dialog calls", &Dialogs);
}  // namespace

}  // namespace vx
