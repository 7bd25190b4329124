// The seam and end-check lists.
#include "base/test_seams.h"

#include <utility>

namespace vx {
namespace {
struct Named {
  const char* name;
  SeamSave save;
};
struct NamedCheck {
  const char* name;
  std::function<QString()> check;
};

// Global because the seams register themselves from namespace-scope initialisers of every layer,
// before any object could be handed to them; built on first use, whatever the order of those.
std::vector<Named>& Seams() {
  static std::vector<Named> seams;
  return seams;
}
// Global for the same reason as the seams.
std::vector<NamedCheck>& EndChecks() {
  static std::vector<NamedCheck> checks;
  return checks;
}
}  // namespace

bool RegisterSeam(const char* name, SeamSave save) {
  Seams().push_back({name, std::move(save)});
  return true;
}

bool RegisterEndCheck(const char* name, std::function<QString()> check) {
  EndChecks().push_back({name, std::move(check)});
  return true;
}

QStringList SeamNames() {
  QStringList names;
  for (const Named& s : Seams()) names << QString::fromUtf8(s.name);
  return names;
}

SavedSeams::SavedSeams() {
  restores_.reserve(Seams().size());
  for (const Named& s : Seams()) restores_.push_back(s.save());
}

void SavedSeams::Restore() {
  while (!restores_.empty()) {
    restores_.back()();
    restores_.pop_back();
  }
}

QStringList RunEndChecks() {
  QStringList found;
  for (const NamedCheck& c : EndChecks())
    if (const QString what = c.check(); !what.isEmpty())
      found << QString::fromUtf8(c.name) + QStringLiteral(": ") + what;
  return found;
}

}  // namespace vx
