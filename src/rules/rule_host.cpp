// Host-function binding sets.
#include "rules/rule_host.h"

#include "rules/rule_compiler.h"

namespace vx::rules {

// ParseDeclaration is used with the same true-on-failure convention as Add itself. A name that is
// already bound is refused before anything is stored, so every index kept in byName_ always
// matches the entry's place in entries_.
bool RuleBindings::Add(const QString& declaration, HostFn fn, QString* error, bool waitsForUser) {
  Entry e;
  QString err;
  if (ParseDeclaration(declaration, &e.sig, &err)) {
    if (error) *error = err;
    return true;
  }
  if (byName_.contains(e.sig.name)) {
    if (error) *error = QStringLiteral("Duplicate identifier '%1'").arg(e.sig.name);
    return true;
  }
  e.declaration = declaration;
  e.canonical = e.sig.Canonical();
  e.fn = std::move(fn);
  e.waitsForUser = waitsForUser;
  // The index is taken before push_back, so it is the position the new entry is about to occupy.
  byName_.insert(e.sig.name, static_cast<int>(entries_.size()));
  entries_.push_back(std::move(e));
  return false;
}

// The lookup is an exact hash match on the key stored from sig.name. The returned pointer points
// into entries_ and is invalidated by any later Add that makes the vector grow.
const RuleBindings::Entry* RuleBindings::FindByName(const QString& upperName) const {
  const auto it = byName_.find(upperName);
  return it == byName_.end() ? nullptr : &entries_[static_cast<size_t>(it.value())];
}

// A linear scan that returns the first entry, in registration order, whose canonical text matches,
// or null.
const RuleBindings::Entry* RuleBindings::FindByCanonical(const QString& canonical) const {
  for (const Entry& e : entries_)
    if (e.canonical == canonical) return &e;
  return nullptr;
}

}  // namespace vx::rules
