// The rule scan of a workspace window: every 100 ms the enabled rules of its rows run one after
// the other in list order, each from a program kept loaded until the row's compiled form changes.
// Errors of a rule stay silent; the rule simply has no effect for that run.
#pragma once

#include <vector>

#include "model/view_reg.h"
#include "rules/rule_engine.h"

class QObject;

namespace vx {

class RuleScan {
 public:
  // `window` is the window whose rows are scanned; SHOWMESSAGE's boxes are shown over it.
  explicit RuleScan(const QObject* window = nullptr);
  RuleScan(const RuleScan&) = delete;  // the bindings refer to this object
  RuleScan& operator=(const RuleScan&) = delete;

  // One pass over the rows; ruleRegIndex names the row whose rule is running. A rule that shows
  // a message waits for its box, and the event loop runs meanwhile: the caller keeps its timer
  // stopped so the pass is not entered again. The rows and this object must outlive the pass;
  // windows go only after the program's event loop has ended.
  void Pass(TRegList& regs, int& ruleRegIndex);

 private:
  rules::RuleBindings bindings_;
  std::vector<rules::LoadedRule> loaded_;  // by row index
  bool boxShown_ = false;                  // during the current run
};

}  // namespace vx
