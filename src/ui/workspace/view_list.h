// ViewList: the open workspace windows in opening order. A window's number (its Tag) is one more
// than the highest number among the listed windows, so only the highest closed number is reused.
#pragma once

#include <vector>

namespace vx {

class TFormView;

std::vector<TFormView*>& ViewList();
int NextWindowNumber();

}  // namespace vx
