// The names of the echo modes.
#include "engine/line_extras.h"

#include <cstring>

namespace vx {

const char* EchoModeName(EchoMode m) {
  switch (m) {
    case EchoMode::On:
      return "on";
    case EchoMode::Auto:
      return "auto";
    // Any value other than On and Auto, Off included, is named "off".
    default:
      return "off";
  }
}

int EchoModeFromName(const char* name) {
  // Matches through EchoModeName, so names and parsing stay in step; "auto" yields 2, as
  // int(Auto).
  for (EchoMode m : {EchoMode::Off, EchoMode::On, EchoMode::Auto})
    if (std::strcmp(name, EchoModeName(m)) == 0) return int(m);
  return -1;
}

}  // namespace vx
