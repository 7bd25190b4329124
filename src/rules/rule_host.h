// Host functions of the rule language: a binding set maps declarations (parsed by the rule
// compiler, e.g. "function  GET_VALUE_U16(var Value:Word):boolean;") to C++ callables. A rule is
// compiled against one binding set and may run against another that declares the same routines.
#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <vector>

#include "rules/rule_types.h"
#include "rules/rule_value.h"

namespace vx {
struct TViewReg;
}

namespace vx::rules {

// One call of a host function as the callable sees it.
struct HostCall {
  Value* args = nullptr;     // arguments in declaration order; a var argument holds ref
  int argc = 0;
  Value* result = nullptr;   // the function result (null for a procedure)
  TViewReg* row = nullptr;   // the register whose rule is running (null when there is none)
  QString error;             // set to stop the rule with this run-time error
  int64_t work = 0;          // instruction units of work beyond the call itself (a float formatted)

  int64_t Int(int k) const { return args[k].i; }
  double Real(int k) const { return args[k].r; }
  const QString& Str(int k) const { return args[k].s; }
  Value& Var(int k) { return *args[k].ref; }
  // An open array argument, by value or by reference.
  ArrayStore& Array(int k) { return args[k].ref ? args[k].ref->a : args[k].a; }
  void Return(bool b) { if (result) result->i = b ? 1 : 0; }
};

using HostFn = std::function<void(HostCall&)>;

class RuleBindings {
 public:
  struct Entry {
    QString declaration;  // as registered
    Signature sig;
    QString canonical;
    HostFn fn;
    // The call waits for the user (a message box): its time is not counted against the run's
    // clock, and a run may make only a few such calls.
    bool waitsForUser = false;
  };

  // Parses the declaration with the rule compiler and binds fn to it. True on failure (the text
  // is not a valid declaration, or a routine of that name is already bound).
  bool Add(const QString& declaration, HostFn fn, QString* error = nullptr, bool waitsForUser = false);

  const std::vector<Entry>& Entries() const { return entries_; }
  const Entry* FindByName(const QString& upperName) const;
  const Entry* FindByCanonical(const QString& canonical) const;

 private:
  std::vector<Entry> entries_;
  QHash<QString, int> byName_;
};

}  // namespace vx::rules
